/*
 * Builds the search dialog: its three grids get columns and captions but no rows here, and Button3
 * closes the form.
 */
#include "tfrmblfpxg.h"

#include <QPushButton>

#include "ui_tfrmblfpxg.h"

Tfrmblfpxg *frmblfpxg = nullptr;

Tfrmblfpxg::Tfrmblfpxg(QWidget *parent) : QDialog(parent), ui(new Ui::Tfrmblfpxg)
{
    ui->setupUi(this);
    // Closing deletes the dialog, so the destructor has to reset the global, or it would point at
    // freed memory.
    setAttribute(Qt::WA_DeleteOnClose);
    ui->DBGridEh1->setColumnCount(1);
    ui->DBGridEh1->setHorizontalHeaderLabels({QStringLiteral("项目名称")});
    ui->DBGridEh2->setColumnCount(4);
    ui->DBGridEh2->setHorizontalHeaderLabels(
        {QStringLiteral("工程项目名称"), QStringLiteral("票证字轨"), QStringLiteral("号码"), QStringLiteral("金额")});
    ui->DBGridEh3->setColumnCount(7);
    ui->DBGridEh3->setHorizontalHeaderLabels({QStringLiteral("发票名称"), QStringLiteral("发票代码"),
                                              QStringLiteral("发票号码"), QStringLiteral("开票时间"),
                                              QStringLiteral("开票金额"), QStringLiteral("开票标记"),
                                              QStringLiteral("作废标记")});
    connect(ui->Button3, &QPushButton::clicked, this, &Tfrmblfpxg::Button3Click);
}

Tfrmblfpxg::~Tfrmblfpxg()
{
    // Another instance may be the one in the global, which then stays as it is.
    if (frmblfpxg == this)
        frmblfpxg = nullptr;
    delete ui;
}

void Tfrmblfpxg::Button3Click()
{
    close();
}
