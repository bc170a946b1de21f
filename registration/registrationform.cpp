/*
 * Asks about unsaved changes and runs dialogs modally.
 */
#include "registrationform.h"

#include <QDialog>

#include "messages.h"

bool MayCloseChanged(bool &ask, bool changed)
{
    if (ask && changed) {
        if (!ConfirmYesNo(QStringLiteral("数据已经被修改，是否确认退出！")))
            return false;
        ask = false;
    }
    return true;
}

bool ExecCentredOn(QDialog *dialog, QWidget *owner)
{
    // The move precedes exec, which returns only after the dialog has ended.
    if (QWidget *top = owner ? owner->window() : nullptr)
        dialog->move(top->geometry().center() - dialog->rect().center());
    return dialog->exec() == QDialog::Accepted;
}
