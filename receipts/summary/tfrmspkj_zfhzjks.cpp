/*
 * Prepares a summary-payment voiding window with today's date, the operator's name and no summary
 * groups.
 */
#include "tfrmspkj_zfhzjks.h"

#include <QDate>

#include "globals.h"
#include "summarygrid.h"
#include "ui_tfrmspkj_zfhzjks.h"

TfrmSPKJ_ZFHZJKS *frmSPKJ_ZFHZJKS = nullptr;

TfrmSPKJ_ZFHZJKS::TfrmSPKJ_ZFHZJKS(QWidget *parent) : QWidget(parent), ui(new Ui::TfrmSPKJ_ZFHZJKS)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    ui->dtpZFRQ->setDate(QDate::currentDate());
    ui->lblTPR->setText(OperatorName);
    ShowSummaryGroups(ui->dbgrdhWare, {}, ui->lblDXValue, ui->lblXXValue);
    connect(ui->btnExit, &QPushButton::clicked, this, &QWidget::close);
}

TfrmSPKJ_ZFHZJKS::~TfrmSPKJ_ZFHZJKS()
{
    // Closing deletes the window, so the global pointer is cleared, but only if it still names
    // this instance.
    if (frmSPKJ_ZFHZJKS == this)
        frmSPKJ_ZFHZJKS = nullptr;
    delete ui;
}
