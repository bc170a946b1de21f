/*
 * Sets up the shared party dialog for the payer side, with PayerList as its list.
 */
#include "tfrmfkfxz.h"

#include "ui_tfrmfkfxz.h"

Tfrmfkfxz *frmfkfxz = nullptr;

Tfrmfkfxz::Tfrmfkfxz(QWidget *parent)
    : TPartyChoiceDialog(TPartySide::Payers(), PayerList, parent), ui(new Ui::Tfrmfkfxz)
{
    ui->setupUi(this);
    bindDesign();
    // No limit until setMaxPayers gives one.
    Rows()->MaxRows = 0;
    Rows()->LimitMessage = QStringLiteral("不允许继续新增多个付款方！");
}

Tfrmfkfxz::~Tfrmfkfxz()
{
    if (frmfkfxz == this)
        frmfkfxz = nullptr;
    delete ui;
}
