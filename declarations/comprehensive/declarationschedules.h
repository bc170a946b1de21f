#pragma once

#include <functional>

class QWidget;

// The schedule sheets the declaration page shows in its schedule area, by
// mode: 1, 2, 3, 4, 5 from the main sheet, 7 (1-1) from schedule 1, 8 (2-1)
// and 10 (2-2) from schedule 2. Each schedule form registers itself at
// start-up; a mode nobody registered opens nothing.
struct DeclarationScheduleForm {
    // The form's global instance, null when it does not exist.
    std::function<QWidget *()> Existing;
    // Creates the form (owner: the page) into its global.
    std::function<QWidget *(QWidget *owner)> Create;
    // Makes its grid editable or read-only.
    std::function<void(QWidget *form, bool editable)> SetEditable;
    // The save "返回" runs first; false keeps the schedule shown. Empty for
    // a schedule that saves nothing.
    std::function<bool(QWidget *form)> Save;
};

void RegisterDeclarationSchedule(int mode, const DeclarationScheduleForm &form);
// Null when no form is registered for the mode.
const DeclarationScheduleForm *FindDeclarationSchedule(int mode);
