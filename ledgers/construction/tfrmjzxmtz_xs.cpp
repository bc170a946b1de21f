/*
 * Puts the ledger, built in viewer mode, inside a borderless layout and loads the project only at
 * the first show, which leaves the caller time to set ProjectCode after construction.
 */
#include "tfrmjzxmtz_xs.h"

#include <QVBoxLayout>

#include "tfrmjzxmtz.h"

Tfrmjzxmtz_xs *frmjzxmtz_xs = nullptr;

Tfrmjzxmtz_xs::Tfrmjzxmtz_xs(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmjzxmtz_xs"));
    ledger_ = new Tfrmjzxmtz(this, true);
    setWindowTitle(ledger_->windowTitle());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ledger_);
    resize(1024, 700);
}

Tfrmjzxmtz_xs::~Tfrmjzxmtz_xs()
{
    // A global that already points to another dialog is left alone.
    if (frmjzxmtz_xs == this)
        frmjzxmtz_xs = nullptr;
}

void Tfrmjzxmtz_xs::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (shown_)
        return;
    shown_ = true;
    ledger_->OpenViewer(ProjectCode);
}
