/*
 * Puts one run of invoice numbers into stock and lists the stock held. Choosing an invoice kind
 * sets PJBM and fills two parallel combo boxes, one shown and one hidden; the start number and the
 * count then give the end number. The store button checks these inputs in turn, passes the run to
 * StorePartlyCancelledRun and reloads the grid only when the run was stored. PJBM carries the
 * choice between the two buttons, so a kind must be chosen before a run can be stored.
 */
#include "tfrmsgpjrk.h"

#include "ui_tfrmsgpjrk.h"

#include <QKeyEvent>

#include "datamodule.h"
#include "dictionary.h"
#include "messages.h"
#include "publicfunctions.h"
#include "selectlist.h"
#include "servertime.h"
#include "stockvoucher.h"
#include "tfrmselect.h"

Tfrmsgpjrk *frmsgpjrk = nullptr;

namespace {

// The value of one field in the selection dialog's result "|F|v|F|v".
QString resultField(const QString &result, const QString &field)
{
    // The leading separator makes parts[0] empty, so names sit at odd indexes and values at even
    // ones: "|PJMC|A|PJBM|12" splits into "", PJMC, A, PJBM, 12, and PJBM is found at 3 with its
    // value at 4.
    const QStringList parts = result.split(QLatin1Char('|'));
    // The bound i + 1 skips a last name that has no value after it.
    for (int i = 1; i + 1 < parts.size(); i += 2)
        if (parts[i].compare(field, Qt::CaseInsensitive) == 0)
            return parts[i + 1];
    // A missing field gives a null string, which toInt turns into 0, the "none chosen" value of
    // PJBM.
    return QString();
}

}  // namespace

Tfrmsgpjrk::Tfrmsgpjrk(QWidget *parent) : QWidget(parent)
{
    ui = new Ui::Tfrmsgpjrk;
    ui->setupUi(this);
    setWindowFlag(Qt::Window);
    // Closing destroys the form, which is why the destructor has to clear the global pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    // Hidden because it only holds the series code for each entry of cmbFPDM; btnRKClick reads it
    // by the same index.
    ui->cmbZGBM->hide();
    ui->grdKC->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->edtQSHM->installEventFilter(this);
    ui->edtFS->installEventFilter(this);
    connect(ui->btnSelect, &QPushButton::clicked, this, &Tfrmsgpjrk::btnSelectClick);
    connect(ui->edtQSHM, &QLineEdit::editingFinished, this, &Tfrmsgpjrk::ComputeEnd);
    connect(ui->edtFS, &QLineEdit::editingFinished, this, &Tfrmsgpjrk::ComputeEnd);
    connect(ui->btnRK, &QPushButton::clicked, this, &Tfrmsgpjrk::btnRKClick);
    connect(ui->btnClose, &QPushButton::clicked, this, &QWidget::close);
    RefreshStock();
}

Tfrmsgpjrk::~Tfrmsgpjrk()
{
    delete ui;
    // The pointer is cleared only if it still names this form, so another instance registered
    // there stays reachable.
    if (frmsgpjrk == this)
        frmsgpjrk = nullptr;
}

bool Tfrmsgpjrk::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Keys without text, such as the arrows, go through untouched. A null character from
        // FilterNumberKey means the key is refused, and returning true keeps it from reaching the
        // edit.
        if (!key->text().isEmpty() && FilterNumberKey(qobject_cast<QWidget *>(watched), 0, key->text().at(0)).isNull())
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void Tfrmsgpjrk::btnSelectClick()
{
    // SelectParams is shared with the dialog: it must be filled before exec, and the choice is
    // read back from its Result.
    SelectParams.Title = QStringLiteral("选择发票");
    SelectParams.TableName = QStringLiteral("BM_PJBM");
    SelectParams.SearchCaptions = QStringLiteral("票据名称");
    SelectParams.SearchCount = 1;
    SelectParams.Fields = QStringLiteral(",PJMC,PJBM,");
    SelectParams.Where = QStringLiteral(" PJLX=1 ");
    auto *dialog = new TFrmselect(this);
    dialog->PageId = 2003;
    // Cancelling leaves the earlier invoice kind and its codes as they were.
    if (dialog->exec() != QDialog::Accepted)
        return;
    ui->edtFPMC->setText(resultField(SelectParams.Result, QStringLiteral("PJMC")));
    PJBM = resultField(SelectParams.Result, QStringLiteral("PJBM")).toInt();
    FillFormCodeCombos(ui->cmbFPDM, ui->cmbZGBM, QString::number(PJBM));
}

void Tfrmsgpjrk::ComputeEnd()
{
    bool okStart = false, okCount = false;
    // The end number is inclusive, hence the minus 1: start 1001 with count 50 gives 1050.
    const qint64 start = ui->edtQSHM->text().trimmed().toLongLong(&okStart);
    const qint64 count = ui->edtFS->text().trimmed().toLongLong(&okCount);
    // A cleared start or count leaves no end behind: the store would take
    // the run of the earlier count.
    if (okStart && okCount)
        ui->edtZZHM->setText(QString::number(start + count - 1));
    else
        ui->edtZZHM->clear();
}

void Tfrmsgpjrk::btnRKClick()
{
    if (PJBM == 0 || ui->edtFPMC->text().isEmpty()) {
        ShowInfo(QStringLiteral("请选择发票！"));
        return;
    }
    if (ui->cmbFPDM->currentIndex() < 0) {
        ShowInfo(QStringLiteral("请选择发票代码！"));
        return;
    }
    if (ui->edtQSHM->text().trimmed().isEmpty()) {
        ShowInfo(QStringLiteral("请输入票据开始号码！！"));
        return;
    }
    // Derives the end again from the present fields, so that the checks below do not rely on an
    // earlier focus change.
    ComputeEnd();
    bool okStart = false, okEnd = false;
    const qint64 first = ui->edtQSHM->text().trimmed().toLongLong(&okStart);
    const qint64 last = ui->edtZZHM->text().trimmed().toLongLong(&okEnd);
    // A count of 0 puts the end one below the start and fails on last < first; a missing count has
    // cleared the end, so okEnd is false. The upper bound keeps the int casts of the store call
    // from overflowing.
    if (!okEnd || !okStart || last < first || first <= 0 || last > std::numeric_limits<int>::max()) {
        ShowInfo(QStringLiteral("请输入票据份数！"));
        return;
    }
    // Row n of the hidden combo belongs to row n of the visible one, so the two must be filled
    // together and in the same order.
    const int series = ui->cmbZGBM->itemText(ui->cmbFPDM->currentIndex()).toInt();
    int today = 0;
    try {
        today = GetServerDate().toInt();
    } catch (const DbError &e) {
        ShowInfo(e.Message());
        return;
    }
    const CancelledRunResult r = StorePartlyCancelledRun(DM->mysqlqryh1, PJBM, series, int(first), int(last), today);
    ShowInfo(r.message);
    if (r.stored)
        RefreshStock();
}

void Tfrmsgpjrk::RefreshStock()
{
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    // These are inner joins, so a stock row without a matching series or invoice kind is not
    // listed.
    const QString sql = QStringLiteral(
        "select P.PJMC, Z.PJDM, S.JCSJ, S.QSHM, S.ZZHM from BDC_PJJC S join BM_PZZGB Z on Z.PJBM = S.PJBM and "
        "Z.PJZGBM = S.ZGBM and Z.PJLXBM = S.PJLX join BM_PJBM P on P.PJBM = S.PJBM and P.PJLX = S.PJLX where S.PJLX = 1 "
        "order by S.PJBM, S.ZGBM, S.QSHM");
    // Emptied before the query runs, so that a result of no rows leaves the headings alone and no
    // stale stock.
    ui->grdKC->setRowCount(0);
    ui->grdKC->setColumnCount(5);
    ui->grdKC->setHorizontalHeaderLabels({QStringLiteral("票据名称"), QStringLiteral("发票代码"), QStringLiteral("份数"),
                                          QStringLiteral("起始号码"), QStringLiteral("终止号码")});
    if (OpenSqlGbk(q, sql) <= 0)
        return;
    for (q.First(); !q.Eof(); q.Next()) {
        const int r = ui->grdKC->rowCount();
        ui->grdKC->insertRow(r);
        // Both numbers are padded with zeros to ten digits: 1234 is shown as 0000001234.
        const QStringList cells{q.FieldByName(QStringLiteral("PJMC")).AsString(), q.FieldByName(QStringLiteral("PJDM")).AsString(),
                                q.FieldByName(QStringLiteral("JCSJ")).AsString(),
                                QStringLiteral("%1").arg(q.FieldByName(QStringLiteral("QSHM")).AsLargeInt(), 10, 10, QLatin1Char('0')),
                                QStringLiteral("%1").arg(q.FieldByName(QStringLiteral("ZZHM")).AsLargeInt(), 10, 10, QLatin1Char('0'))};
        for (int c = 0; c < cells.size(); ++c)
            ui->grdKC->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
}
