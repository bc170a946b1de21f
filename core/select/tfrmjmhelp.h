#pragma once

#include <QMap>
#include <QWidget>

#include "fieldhelp.h"

namespace Ui {
class Tfrmjmhelp;
}
class QTimer;

// The field help pop-up of the registration forms: the help text of
// HelpNumber next to the hovered control, hidden again by its timer. A child
// of the form that shows it, shared through frmjmhelp.
class Tfrmjmhelp : public QWidget {
    Q_OBJECT
public:
    explicit Tfrmjmhelp(QWidget *parent = nullptr);
    ~Tfrmjmhelp() override;

    int HelpNumber = 0;
    // Shows the text of HelpNumber, or hides the pop-up when it has none.
    void ShowHelp();
    QString ShownText() const;
    QString HelpText(int number) const { return table_.value(number).Text; }
    QTimer *Timer() const { return tmr1_; }

private:
    Ui::Tfrmjmhelp *ui;
    QMap<int, THelpMessage> table_;
    QTimer *tmr1_;
};

extern Tfrmjmhelp *frmjmhelp;

// The hover step of a registration form: for an edit, combo box or button
// with a Tag other than 0 that is not the control of the last call, the
// shared pop-up (made a child of form when missing) moves next to it and
// shows the help of that Tag. last keeps the control between calls.
void ShowFieldHelpFor(QWidget *form, QWidget *hovered, QWidget *&last);
