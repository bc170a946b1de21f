/*
 * Runs a modal dialog around a PersonEditor, which does the checking, saving and key handling
 * while the dialog forwards clicks, keys and close requests to it. A successful save copies the
 * person from the fields into the AddedParty globals before accept ends the dialog, so the caller
 * finds them filled. Leaving by the quit button or the window frame first asks the editor's
 * CloseQuery.
 */
#include "tfrkpaddzrr.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

#include "personeditor.h"
#include "registrationform.h"
#include "registrationforms.h"
#include "ui_tfrkpaddzrr.h"

TfrKPAddzrr *FrKPAddzrr = nullptr;

TfrKPAddzrr::TfrKPAddzrr(QWidget *parent) : QDialog(parent), ui(new Ui::TfrKPAddzrr)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    editor_ = new PersonEditor(this, PersonEditor::Kind::QuickAdd);
    connect(ui->btnsave, &QPushButton::clicked, this, &TfrKPAddzrr::btnsaveClick);
    connect(ui->btnquit, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->btn6, &QPushButton::clicked, this, &TfrKPAddzrr::btn6Click);
    // Key presses in line edits and combo boxes pass through eventFilter, so the editor's
    // HandleKey sees them before the widget does.
    for (QWidget *w : findChildren<QWidget *>())
        if (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w))
            w->installEventFilter(this);
}

TfrKPAddzrr::~TfrKPAddzrr()
{
    if (FrKPAddzrr == this)
        FrKPAddzrr = nullptr;
    delete ui;
}

QWidget *TfrKPAddzrr::Control(const char *name) const
{
    return findChild<QWidget *>(QLatin1String(name));
}

void TfrKPAddzrr::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Qt sends a show event each time the dialog reappears after being hidden; the flag limits
    // FormShow to the first one.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TfrKPAddzrr::FormShow()
{
    editor_->FormShow();
}

void TfrKPAddzrr::btn6Click()
{
    editor_->ChooseClicked();
}

void TfrKPAddzrr::edtzjhExit()
{
    editor_->IdNoExit();
}

void TfrKPAddzrr::btnsaveClick()
{
    // A refused save keeps the dialog open and leaves the AddedParty globals untouched.
    if (!editor_->Save())
        return;
    AddedPartyIdType = editor_->CurrentIdType;
    AddedPartyIdNo = ui->edtzjh->text();
    AddedPartyName = ui->edtxm->text();
    AddedPartyAddress = ui->edtjtzz->text();
    accept();
}

void TfrKPAddzrr::reject()
{
    if (!editor_->CloseQuery())
        return;
    QDialog::reject();
}

void TfrKPAddzrr::closeEvent(QCloseEvent *e)
{
    if (!editor_->CloseQuery()) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

bool TfrKPAddzrr::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && editor_->HandleKey(watched, static_cast<QKeyEvent *>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

bool OpenPersonQuickAdd(QWidget *owner)
{
    if (!FrKPAddzrr)
        FrKPAddzrr = new TfrKPAddzrr(owner);
    return ExecCentredOn(FrKPAddzrr, owner);
}
