/*
 * Lists the construction contracts of one real-estate project and shows the totals of the contract
 * and invoiced amounts below the grid. Each show event reads the rows again for the current
 * ProjectCode, so the code has to be set before the dialog is shown. Amounts come from the
 * database in yuan, are converted row by row to ten thousand yuan, and are cut to two decimals
 * only as text.
 */
#include "tfrmjacbcjb.h"

#include "ui_tfrmjacbcjb.h"

#include <QHeaderView>
#include <QStandardItemModel>

#include "datamodule.h"
#include "messages.h"
#include "money.h"
#include "mysqlquery.h"
#include "publicfunctions.h"

Tfrmjacbcjb *frmjacbcjb = nullptr;

namespace {

// An amount in yuan as ten thousand yuan, exactly: a cent is a millionth of
// ten thousand, so a total times 10000 gives back the yuan.
Rate tenThousands(const Money &yuan)
{
    // Rounding to cents first leaves the division by 100 without a remainder. Example: 12,345.67
    // yuan is 1,234,567 cents, which become 1,234,567 millionths, that is 1.234567 ten thousand
    // yuan.
    return Rate::fromMillionths(yuan.roundedToCents().units() / 100);
}

}  // namespace

Tfrmjacbcjb::Tfrmjacbcjb(QWidget *parent) : QDialog(parent)
{
    ui = new Ui::Tfrmjacbcjb;
    ui->setupUi(this);
    model_ = new QStandardItemModel(0, 7, this);
    model_->setHorizontalHeaderLabels({QStringLiteral("对方企业名称"), QStringLiteral("项目内容"), QStringLiteral("建安项目类型"),
                                       QStringLiteral("建筑面积"), QStringLiteral("合同金额"), QStringLiteral("票据金额"),
                                       QStringLiteral("备注")});
    ui->DBGridEh1->setModel(model_);
    ui->DBGridEh1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    connect(ui->Button1, &QPushButton::clicked, this, &Tfrmjacbcjb::Button1Click);
}

Tfrmjacbcjb::~Tfrmjacbcjb()
{
    delete ui;
    if (frmjacbcjb == this)
        frmjacbcjb = nullptr;
}

void Tfrmjacbcjb::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    LoadRows();
}

void Tfrmjacbcjb::LoadRows()
{
    // The old rows go before the query runs, so after a failed query the grid does not show the
    // contracts of the project opened before.
    model_->removeRows(0, model_->rowCount());
    Rate contracts, invoiced;
    try {
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        // The bill lines are summed in a subquery, not joined, because a join would repeat a
        // contract for each of its lines and count XMYS several times. The left joins keep
        // projects without a matching enterprise or type; the name then falls back to SGDW.
        q.SetSQL(QStringLiteral(
            "SELECT IFNULL(e.QYMC, j.SGDW) AS QYMC, j.JZXMMC, g.GCLX AS XMLX, j.JZMJ, j.XMYS,"
            " (SELECT IFNULL(SUM(m.JE), 0) FROM fp_bdc_pmmx m JOIN fp_bdc_zb z"
            "   ON z.FPHM = m.FPHM AND z.FPBM = m.FPBM AND z.ZGBM = m.ZGBM"
            "   WHERE m.xmnm = j.JZXMNM AND z.XMLB >= 200 AND z.ZFBJ = 0) AS PJJE "
            "FROM bdc_jsxmdjb s JOIN bdc_jzxmdjb j ON j.JSXMNM = s.JSXMNM "
            "LEFT JOIN bdc_swdjzb e ON e.QYNM = j.QYNM_SGDW LEFT JOIN bm_gclx g ON g.GCLXBM = j.GCLXBM "
            "WHERE s.BDCXMNM = :BDCXMNM AND j.XMZTBM <> 4 ORDER BY j.JZXMNM"));
        q.SetParam(QStringLiteral("BDCXMNM"), ProjectCode);
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) {
            const Rate contract = tenThousands(Money::parseOrZero(q.FieldByName(QStringLiteral("XMYS")).AsString()));
            const Rate bills = tenThousands(Money::parseOrZero(q.FieldByName(QStringLiteral("PJJE")).AsString()));
            // The totals add the exact millionths, not the displayed texts, so they can differ
            // from the sum of the visible figures: three contracts of 10,040 yuan each show 1.00,
            // while their total of 3.012 shows 3.01.
            contracts = Rate::fromMillionths(contracts.millionths() + contract.millionths());
            invoiced = Rate::fromMillionths(invoiced.millionths() + bills.millionths());
            QList<QStandardItem *> row{new QStandardItem(q.FieldByName(QStringLiteral("QYMC")).AsString()),
                                       new QStandardItem(q.FieldByName(QStringLiteral("JZXMMC")).AsString()),
                                       new QStandardItem(q.FieldByName(QStringLiteral("XMLX")).AsString()),
                                       new QStandardItem(PlainMoneyText(Money::parseOrZero(q.FieldByName(QStringLiteral("JZMJ")).AsString()))),
                                       new QStandardItem(contract.toText(2)), new QStandardItem(bills.toText(2)),
                                       new QStandardItem()};
            for (int c = 3; c <= 5; ++c)
                row.at(c)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            model_->appendRow(row);
        }
    } catch (const DbError &e) {
        ShowInfo(e.Message());
    }
    // Also reached after a database error: the footer then holds the totals added up before it,
    // zero if the query itself failed.
    ui->lblFooter->setText(QStringLiteral("合计    合同金额 %1    票据金额 %2").arg(contracts.toText(2), invoiced.toText(2)));
}

QString Tfrmjacbcjb::FooterText() const
{
    return ui->lblFooter->text();
}

void Tfrmjacbcjb::Button1Click()
{
    hide();
}
