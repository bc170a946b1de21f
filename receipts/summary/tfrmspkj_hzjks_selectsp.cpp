#include "tfrmspkj_hzjks_selectsp.h"

#include <QKeyEvent>

#include "datamodule.h"
#include "publicfunctions.h"
#include "summarygrid.h"
#include "ui_tfrmspkj_hzjks_selectsp.h"

namespace {
enum RangeColumn { ColKind, ColSeries, ColCount, ColFirst, ColLast };

QString tenDigits(const QString &n)
{
    return n.trimmed().isEmpty() ? QString() : n.trimmed().rightJustified(10, QLatin1Char('0'));
}
}  // namespace

TfrmSPKJ_HZJKS_SelectSP::TfrmSPKJ_HZJKS_SelectSP(QWidget *parent)
    : QDialog(parent), ui(new Ui::TfrmSPKJ_HZJKS_SelectSP)
{
    ui->setupUi(this);
    const QDate today = QDate::currentDate();
    ui->dtpKPRQ1->setDate(today);
    ui->dtpKPRQ2->setDate(today);
    ui->dtpSSRQ1->setDate(FirstDayOfLastMonth().date());
    ui->dtpSSRQ2->setDate(LastDayOfLastMonth().date());
    ui->chkSSRQ->setChecked(false);
    ui->dbgrdhPJ->setColumnCount(5);
    ui->dbgrdhPJ->setHorizontalHeaderLabels({QStringLiteral("票据名称"), QStringLiteral("字轨"), QStringLiteral("份数"),
                                             QStringLiteral("起始号码"), QStringLiteral("终止号码")});
    ui->dbgrdhPJ->setRowCount(0);
    ui->dbgrdhPJ->installEventFilter(this);
    ui->btnOK->setEnabled(false);
    ui->lblBC->setVisible(false);
    connect(ui->btnSelect, &QPushButton::clicked, this, &TfrmSPKJ_HZJKS_SelectSP::btnSelectClick);
    connect(ui->btnOK, &QPushButton::clicked, this, &TfrmSPKJ_HZJKS_SelectSP::btnOKClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &TfrmSPKJ_HZJKS_SelectSP::btnCancelClick);
}

TfrmSPKJ_HZJKS_SelectSP::~TfrmSPKJ_HZJKS_SelectSP()
{
    delete ui;
}

void TfrmSPKJ_HZJKS_SelectSP::AddRange(const SummaryStockRange &range, const QString &kindName,
                                       const QString &seriesName)
{
    QTableWidget *g = ui->dbgrdhPJ;
    const int r = g->rowCount();
    g->setRowCount(r + 1);
    auto *kind = new QTableWidgetItem(kindName.isEmpty() ? range.PJBM : kindName);
    kind->setData(Qt::UserRole, range.PJBM);
    auto *series = new QTableWidgetItem(seriesName.isEmpty() ? range.ZGBM : seriesName);
    series->setData(Qt::UserRole, range.ZGBM);
    g->setItem(r, ColKind, kind);
    g->setItem(r, ColSeries, series);
    const qint64 first = range.QSHM.toLongLong(), last = range.ZZHM.toLongLong();
    g->setItem(r, ColCount, new QTableWidgetItem(first > 0 && last >= first ? QString::number(last - first + 1) : QString()));
    g->setItem(r, ColFirst, new QTableWidgetItem(tenDigits(range.QSHM)));
    g->setItem(r, ColLast, new QTableWidgetItem(tenDigits(range.ZZHM)));
}

QList<SummaryStockRange> TfrmSPKJ_HZJKS_SelectSP::Ranges() const
{
    QList<SummaryStockRange> ranges;
    const QTableWidget *g = ui->dbgrdhPJ;
    const auto text = [g](int r, int c, bool code) {
        const QTableWidgetItem *i = g->item(r, c);
        return i ? (code ? i->data(Qt::UserRole).toString() : i->text()) : QString();
    };
    for (int r = 0; r < g->rowCount(); ++r)
        ranges << SummaryStockRange{text(r, ColKind, true), text(r, ColSeries, true), text(r, ColFirst, false),
                                    text(r, ColLast, false)};
    return ranges;
}

SummaryChoice TfrmSPKJ_HZJKS_SelectSP::Choice() const
{
    SummaryChoice c;
    c.IssueFrom = ui->dtpKPRQ1->date();
    c.IssueTo = ui->dtpKPRQ2->date();
    c.UsePeriod = ui->chkSSRQ->isChecked();
    c.PeriodFrom = ui->dtpSSRQ1->date();
    c.PeriodTo = ui->dtpSSRQ2->date();
    c.Ranges = Ranges();
    return c;
}

bool TfrmSPKJ_HZJKS_SelectSP::BuildConditions()
{
    const QString problem = CheckSummaryChoice(Choice());
    if (!problem.isEmpty()) {
        ui::showMessage({QStringLiteral("系统提示"), problem, ui::Icon::Warning});
        return false;
    }
    SummaryListCondition = BuildListCondition(Choice());
    return true;
}

void TfrmSPKJ_HZJKS_SelectSP::btnSelectClick()
{
    if (!BuildConditions())
        return;
    try {
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        q.SetSQL(QStringLiteral(
                     "select a.SPH, j.PJMC, z.PJZGMC, a.KPXH, a.KPJE, b.SL, b.YZSJ, a.CZRQ, p.ZSPM as ZSPMMC, "
                     "s.ZSPM as SZMC, y.YSJC, o.CZYNAME, a.BZ from BDC_KP a join BDC_ZSQK b on a.CZRQ = b.CZRQ and "
                     "a.QYNM = b.QYNM and a.SBH = b.SBH and a.XH = b.XH left join BM_PJBM j on j.PJLX = 2 and "
                     "j.PJBM = a.PZBM left join BM_PZZGB z on z.PJLXBM = 2 and z.PJBM = a.PZBM and z.PJZGBM = a.ZGBM "
                     "left join BM_ZSPM p on p.ZSPMBM = b.ZSPMBM left join BM_ZSPM s on s.ZSPMBM = p.SZBM left join "
                     "BM_YSJC y on y.YSJCBM = b.YSJCBM left join BM_CZY o on o.CZYID = a.CZYBM_KPY where a.ZT = 0 and "
                     "a.CSBJ = 2 and a.PZBM <> 99999 and ") +
                 SummaryListCondition + QStringLiteral(" order by a.SPH, a.KPXH"));
        q.Open();
        Money total;
        for (q.First(); !q.Eof(); q.Next())
            total = total + Money::parseOrZero(q.FieldByName(QStringLiteral("YZSJ")).AsString());
        FillSummaryGrid(ui->dbgrdhEh_SP, q,
                 {"SPH", "PJMC", "PJZGMC", "KPXH", "KPJE", "SL", "YZSJ", "CZRQ", "ZSPMMC", "SZMC", "YSJC", "CZYNAME", "BZ"},
                 {QStringLiteral("税票号"), QStringLiteral("票证名称"), QStringLiteral("字轨名称"), QStringLiteral("序号"),
                  QStringLiteral("金额"), QStringLiteral("税率"), QStringLiteral("应纳税款"), QStringLiteral("操作日期"),
                  QStringLiteral("征收品目"), QStringLiteral("税种"), QStringLiteral("预算级次"),
                  QStringLiteral("开票人"), QStringLiteral("备注")},
                 {"KPJE", "YZSJ"});
        ui->lblHJSK->setText(GroupedMoneyText(total));
        ui->lblJLS->setText(QString::number(q.RecordCount()));
        int count = 0;
        const QList<qint64> numbers = FindSummaryReceipts(q, SummaryListCondition, count);
        SummaryReceiptCount = QString::number(count);
        ui->lblZS->setText(SummaryReceiptCount);
        SetSummaryConditions(Choice(), numbers, QDate::currentDate());
        invoicesWaiting_ = InvoicesWaitForSupplement(q);
        ui->lblBC->setVisible(invoicesWaiting_);
        ui->btnOK->setEnabled(true);
    } catch (const std::exception &e) {
        ShowWarning(QString::fromUtf8(e.what()));
    }
}

void TfrmSPKJ_HZJKS_SelectSP::btnOKClick()
{
    if (ui->dbgrdhEh_SP->rowCount() > 0 || invoicesWaiting_) {
        SummaryChosen = true;
        accept();
        return;
    }
    ui::showMessage({QStringLiteral("系统提示"), QStringLiteral("没有可汇总的税票记录和补传的发票信息！"),
                     ui::Icon::Information});
}

void TfrmSPKJ_HZJKS_SelectSP::btnCancelClick()
{
    SummaryChosen = false;
    reject();
}

bool TfrmSPKJ_HZJKS_SelectSP::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->dbgrdhPJ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete && ui->dbgrdhPJ->currentRow() >= 0) {
        ui->dbgrdhPJ->removeRow(ui->dbgrdhPJ->currentRow());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool SelectSummaryConditions()
{
    TfrmSPKJ_HZJKS_SelectSP dialog(qApp->activeWindow());
    SummaryChosen = false;
    dialog.exec();
    return SummaryChosen;
}
