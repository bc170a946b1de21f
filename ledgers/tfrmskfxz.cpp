/*
 * Builds the payee chooser on the shared party dialog; frmskfxz is cleared when the dialog it
 * names is destroyed.
 */
#include "tfrmskfxz.h"

#include "ui_tfrmskfxz.h"

Tfrmskfxz *frmskfxz = nullptr;

Tfrmskfxz::Tfrmskfxz(QWidget *parent)
    : TPartyChoiceDialog(TPartySide::Payees(), PayeeList, parent), ui(new Ui::Tfrmskfxz)
{
    ui->setupUi(this);
    bindDesign();
}

Tfrmskfxz::~Tfrmskfxz()
{
    if (frmskfxz == this)
        frmskfxz = nullptr;
    delete ui;
}
