/*
 * Puts the ledger widget into a dialog and hands it the caller's fields on the first show, so they
 * must be set before exec().
 */
#include "tfrmbdcxmtz_xs.h"

#include <QVBoxLayout>

#include "tfrmbdcxmtz.h"

Tfrmbdcxmtz_xs *frmbdcxmtz_xs = nullptr;

Tfrmbdcxmtz_xs::Tfrmbdcxmtz_xs(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmbdcxmtz_xs"));
    ledger_ = new Tfrmbdcxmtz(this, true);
    setWindowTitle(ledger_->windowTitle());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ledger_);
    resize(1024, 700);
}

Tfrmbdcxmtz_xs::~Tfrmbdcxmtz_xs()
{
    if (frmbdcxmtz_xs == this)
        frmbdcxmtz_xs = nullptr;
}

void Tfrmbdcxmtz_xs::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (shown_)
        return;
    // Set before the call, so a later show event does not load the project again.
    shown_ = true;
    ledger_->OpenViewer(ProjectCode, HouseCode, EditEnabled);
}
