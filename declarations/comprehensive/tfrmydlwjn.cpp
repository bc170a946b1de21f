/*
 * Builds the widgets from the form and resets the global pointer on destruction.
 */
#include "tfrmydlwjn.h"

#include "ui_tfrmydlwjn.h"

Tfrmydlwjn *frmydlwjn = nullptr;

Tfrmydlwjn::Tfrmydlwjn(QWidget *parent) : QWidget(parent), ui(new Ui::Tfrmydlwjn)
{
    ui->setupUi(this);
    setWindowFlag(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_DeleteOnClose);
}

Tfrmydlwjn::~Tfrmydlwjn()
{
    // A pointer to another instance stays untouched.
    if (frmydlwjn == this)
        frmydlwjn = nullptr;
    delete ui;
}
