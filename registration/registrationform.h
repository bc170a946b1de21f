#pragma once

#include <QAbstractButton>
#include <QCloseEvent>
#include <QDateEdit>
#include <QLineEdit>
#include <QShowEvent>
#include <QWidget>

#include "formopeners.h"
#include "tepdatetimepickerfornull.h"

class QDialog;

// With ask set and changed, asks "数据已经被修改，是否确认退出！": No keeps the
// form open (false); Yes lets it close and clears ask, so that the close that
// follows (a dialog's reject after its close event) asks no more.
bool MayCloseChanged(bool &ask, bool changed);

// Shows dialog modally, centred on the owner's window when it has an owner;
// true when it ended with OK.
bool ExecCentredOn(QDialog *dialog, QWidget *owner);

// What the registration windows share. An input marks the record changed,
// which enables 保存, unless the form is filling its fields itself; the first
// show runs FormShow once; with askOnClose_ a close with unsaved changes asks
// first; Control finds a control by its object name for the pick handlers and
// the tests. Base is QWidget or QDialog.
template <class Base>
class RegistrationForm : public Base {
public:
    using Base::Base;

    bool Modified = false;

    virtual void FormShow() = 0;
    QWidget *Control(const char *name) const { return this->template findChild<QWidget *>(QLatin1String(name)); }

protected:
    void setModified(bool modified)
    {
        Modified = modified;
        if (saveButton_)
            saveButton_->setEnabled(modified);
    }
    void inputChanged()
    {
        if (!filling_)
            setModified(true);
    }
    // Every line edit below the form marks a change and passes its keys
    // through the form's eventFilter; with dates, so do the date pickers.
    void WatchInputs(bool dates)
    {
        for (QLineEdit *e : this->template findChildren<QLineEdit *>()) {
            QObject::connect(e, &QLineEdit::textChanged, this, [this] { inputChanged(); });
            e->installEventFilter(this);
        }
        if (!dates)
            return;
        for (TepDateTimePickerForNull *d : this->template findChildren<TepDateTimePickerForNull *>()) {
            QObject::connect(d, &QDateEdit::dateChanged, this, [this] { inputChanged(); });
            QObject::connect(d, &TepDateTimePickerForNull::checkedChanged, this, [this] { inputChanged(); });
        }
    }
    // What counts as unsaved when the form closes; read only while the form
    // asks on close.
    virtual bool unsavedChanges() { return Modified; }
    // Whether the form may close now (see MayCloseChanged).
    bool CloseQuery() { return !askOnClose_ || MayCloseChanged(askOnClose_, unsavedChanges()); }
    void closeEvent(QCloseEvent *e) override
    {
        if (!CloseQuery()) {
            e->ignore();
            return;
        }
        Base::closeEvent(e);
    }
    void showEvent(QShowEvent *e) override
    {
        Base::showEvent(e);
        if (!shown_) {
            shown_ = true;
            FormShow();
        }
    }

    QAbstractButton *saveButton_ = nullptr;  // 保存, set by the constructor
    bool filling_ = false;
    bool askOnClose_ = false;

private:
    bool shown_ = false;
};
