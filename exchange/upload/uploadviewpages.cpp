/*
 * Builds two pages from their Ui forms, each deleted by Qt when it closes.
 */
#include "uploadviewpages.h"

#include "ui_tfrmdjxxbg.h"
#include "ui_tfrmfpsc.h"

Tfrmdjxxbg *frmdjxxbg = nullptr;
TFrmfpsc *Frmfpsc = nullptr;

Tfrmdjxxbg::Tfrmdjxxbg(QWidget *parent) : QWidget(parent), ui(new Ui::Tfrmdjxxbg)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
}

Tfrmdjxxbg::~Tfrmdjxxbg()
{
    // Another page may have taken over the global, so only the page it names clears it.
    if (frmdjxxbg == this)
        frmdjxxbg = nullptr;
    delete ui;
}

TFrmfpsc::TFrmfpsc(QWidget *parent) : QWidget(parent), ui(new Ui::TFrmfpsc)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
}

TFrmfpsc::~TFrmfpsc()
{
    if (Frmfpsc == this)
        Frmfpsc = nullptr;
    delete ui;
}
