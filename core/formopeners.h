#pragma once

#include <functional>
#include <utility>

#include <QList>
#include <QString>
#include <QVariant>

class QMdiArea;
class QMdiSubWindow;
class QWidget;

// The main menu opens forms of the libraries above the core (registration,
// receipts, invoicing, exchange, ledgers, declarations) and core forms that
// come later. The core never includes those libraries: each registers, at
// start-up, an opener per form class under the class's name, and the menu
// looks them up. A command whose form has no opener says so and does nothing.

struct FormOpener {
    // The form's global instance; nullptr while none is open.
    std::function<QWidget *()> instance;
    // Creates the form into its global and returns it, not yet shown. owner is
    // the main window, or nullptr for forms made without owner. A form opened
    // modally is a QDialog. The upload, download and vehicle-tax import forms
    // start their heartbeat thread here.
    std::function<QWidget *(QWidget *owner)> create;
};

// Registers (or replaces) the opener of a form class; an empty opener removes it.
void RegisterFormOpener(const QString &formClass, FormOpener opener);
// The opener of a form class; nullptr when none is registered.
const FormOpener *FindFormOpener(const QString &formClass);
// The form's open instance, else one its opener makes with owner; nullptr
// when the class has no opener.
QWidget *RegisteredForm(const QString &formClass, QWidget *owner = nullptr);
// Gives the registered form of formClass these properties and, when it is a
// dialog, shows it modally; nothing when the class has no opener.
void OpenRegisteredDialog(const QString &formClass, const QList<std::pair<const char *, QVariant>> &properties);
// Shows a business form in the work space, in a frame that lives as long as
// the form: the form closing itself (its own exit button) or being freed
// closes and frees the frame too, so no empty frame is left behind. A
// maximised form fills the work space (ShowMaximizedChild); any other opens at
// its design size in the work space's top-left corner, cut down to the work
// space when it is larger (the work space then scrolls to the rest). A form
// already in a frame is only shown and activated again.
QMdiSubWindow *ShowInWorkSpace(QMdiArea *workSpace, QWidget *form, bool maximised);
// Closes a form shown in the main window's work space together with its
// frame (the form is asked first); a form outside it closes itself.
void CloseFormWindow(QWidget *form);
// A form shown in the work space fills it, its frame without buttons; false
// (nothing done) for a form outside the work space.
bool ShowMaximizedChild(QWidget *form);
// What a command says when its form has no opener yet.
QString FormNotAvailableText(const QString &formClass, const QString &caption);

// Services of the exchange library that the menu calls. Unset until the
// exchange registers them.
struct ExchangeServices {
    // Takes the exchange lock through the operating-right dialog; true when it
    // is held and the other workstations have locked.
    std::function<bool()> AcquireOperatingRight;
};
ExchangeServices &RegisteredExchangeServices();

// Mode globals set by the menu before it opens a form; the form reads its own
// when it is created (or shown).
extern int InvoiceFormMode;    // 0 self-issue, 1 agent issue, 2 void, 3 agent issue, second-hand house
extern int ReceiptFormMode;    // 1 agent collection, 2 void, 3 general-contract collection
extern int FormStockOpKind;    // 1, 2, 11, 12 issue and return; 21, 22 write-off
extern int UploadKind;         // 1 registrations ... 5 general-contract collection
extern int SporadicWorksMode;  // 0 construction works, 1 sporadic works
extern int ReportNo;           // 3, 4, 41-46
extern int DictionaryKind;     // 1-16
// What the print buttons of the project forms hand the registration report
// viewer ("Tfrmdjbbcx") before they create it: the project key and the kind
// (1 real-estate project, 2 investment project, 3 construction works).
extern QString RegistrationReportProjectCode;
extern int RegistrationReportPrintKind;
