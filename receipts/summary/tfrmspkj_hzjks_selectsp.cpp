/*
 * Lets the user choose receipts for a summary by issue date, tax period and number ranges, and
 * previews them. A search checks the choice, turns it into SummaryListCondition, lists the
 * matching receipts and stores their numbers and count in shared state; a search that completes
 * enables OK. The range grid keeps codes behind the displayed names, and its pick lists narrow one
 * another. SelectSummaryConditions runs the dialog and reports the outcome through SummaryChosen,
 * not through the dialog's result code.
 */
#include "tfrmspkj_hzjks_selectsp.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>

#include "datamodule.h"
#include "gridrows.h"
#include "publicfunctions.h"
#include "summarygrid.h"
#include "tfrmpopup.h"
#include "ui_tfrmspkj_hzjks_selectsp.h"

namespace {
// The order must match the header labels set in the constructor. Kind and series cells carry a
// code in Qt::UserRole; the other three are read as plain text.
enum RangeColumn { ColKind, ColSeries, ColCount, ColFirst, ColLast };

// Pads with zeros on the left: 123 becomes 0000000123. Blank stays blank, so a missing number
// doesn't turn into zero, and longer numbers aren't cut.
QString tenDigits(const QString &n)
{
    return n.trimmed().isEmpty() ? QString() : n.trimmed().rightJustified(10, QLatin1Char('0'));
}

// The count of a range takes digits only (Enter ends the edit).
class CountDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        // The pattern also accepts an empty text, so a count can be cleared again. The validator
        // belongs to the editor and goes with it.
        auto *edit = new QLineEdit(parent);
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), edit));
        return edit;
    }
};

// A cell of the range grid; kind and series are picked, never typed.
QTableWidgetItem *rangeCell(int column, const QString &text, const QString &code = {})
{
    auto *item = new QTableWidgetItem(text);
    if (column == ColKind || column == ColSeries) {
        // The text is the name for the user; the code stored here is what rangeCode and Ranges
        // read back.
        item->setData(Qt::UserRole, code);
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    }
    return item;
}

// The shared pick list taken over while this modal dialog picks: a list
// another window made would be blocked by the dialog, so it is made modal for
// the pick and given back as it was.
class PickListLease {
public:
    explicit PickListLease(TfrmPopup *list) : list_(list), modality_(list->windowModality())
    {
        // Qt applies a new modality only when a window is next shown, so a list already on screen
        // is left as it is.
        if (!list_->isVisible())
            list_->setWindowModality(Qt::ApplicationModal);
    }
    ~PickListLease()
    {
        // The QPointer turns null if the list was destroyed during the pick, and then there is
        // nothing to restore.
        if (list_ && !list_->isVisible())
            list_->setWindowModality(modality_);
    }

private:
    QPointer<TfrmPopup> list_;
    Qt::WindowModality modality_;
};
}  // namespace

TfrmSPKJ_HZJKS_SelectSP::TfrmSPKJ_HZJKS_SelectSP(QWidget *parent)
    : QDialog(parent), ui(new Ui::TfrmSPKJ_HZJKS_SelectSP)
{
    ui->setupUi(this);
    const QDate today = QDate::currentDate();
    ui->dtpKPRQ1->setDate(today);
    ui->dtpKPRQ2->setDate(today);
    // The tax period is preset to the whole of last month but takes effect only once its box is
    // ticked.
    ui->dtpSSRQ1->setDate(FirstDayOfLastMonth().date());
    ui->dtpSSRQ2->setDate(LastDayOfLastMonth().date());
    ui->chkSSRQ->setChecked(false);
    ui->dbgrdhPJ->setColumnCount(5);
    ui->dbgrdhPJ->setHorizontalHeaderLabels({QStringLiteral("票据名称"), QStringLiteral("字轨"), QStringLiteral("份数"),
                                             QStringLiteral("起始号码"), QStringLiteral("终止号码")});
    ui->dbgrdhPJ->setRowCount(0);
    // A view doesn't take ownership of its delegate, so the grid is made its parent.
    ui->dbgrdhPJ->setItemDelegateForColumn(ColCount, new CountDelegate(ui->dbgrdhPJ));
    // A double click opens the column's pick list rather than the editor.
    ui->dbgrdhPJ->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
                                  QAbstractItemView::SelectedClicked);
    // A new range below the last one or in an empty grid; the Delete key
    // removes the current range.
    TGridRows::Hooks rows;
    rows.append = [this] { AppendEmptyRange(); };
    rows.remove = [this](int row) { ui->dbgrdhPJ->removeRow(row); };
    rows.plainDelete = true;
    TGridRows::Attach(ui->dbgrdhPJ, TGridRows::Rows::Editable, rows);
    connect(ui->dbgrdhPJ, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        if (column == ColKind)
            PickRangeKind(row);
        else if (column == ColSeries)
            PickRangeSeries(row);
        else if (column == ColFirst)
            PickRangeStart(row);
    });
    // Typed numbers are shown with ten digits like picked ones.
    connect(ui->dbgrdhPJ, &QTableWidget::itemChanged, this, [](QTableWidgetItem *item) {
        // setText raises itemChanged again; the second pass finds ten characters and stops, which
        // ends the recursion. Text that isn't a number, blank included, is left alone.
        const QString text = item->text().trimmed();
        bool number = false;
        text.toLongLong(&number);
        if ((item->column() == ColFirst || item->column() == ColLast) && number && text.size() < 10)
            item->setText(tenDigits(text));
    });
    // The pick list lives with the dialog when no other window made one.
    if (!frmPopup) {
        // ownsPickList_ records that this dialog made the shared list, so done() must take it
        // down; a list found already there is left to its maker.
        frmPopup = new TfrmPopup(this);
        ownsPickList_ = true;
    }
    // Stays off until a search completes, because OK relies on the shared condition and receipt
    // numbers which that search stores.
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

// Adds a row at the end, showing the code where no name is given. An empty range gives a row with
// blank cells, which is how AppendEmptyRange uses it.
void TfrmSPKJ_HZJKS_SelectSP::AddRange(const SummaryStockRange &range, const QString &kindName,
                                       const QString &seriesName)
{
    QTableWidget *g = ui->dbgrdhPJ;
    const int r = g->rowCount();
    g->setRowCount(r + 1);
    g->setItem(r, ColKind, rangeCell(ColKind, kindName.isEmpty() ? range.PJBM : kindName, range.PJBM));
    g->setItem(r, ColSeries, rangeCell(ColSeries, seriesName.isEmpty() ? range.ZGBM : seriesName, range.ZGBM));
    // Both ends count: 101 to 150 gives 150 - 101 + 1 = 50. A blank number reads as 0, so an
    // incomplete or reversed range gets no count.
    const qint64 first = range.QSHM.toLongLong(), last = range.ZZHM.toLongLong();
    g->setItem(r, ColCount, new QTableWidgetItem(first > 0 && last >= first ? QString::number(last - first + 1) : QString()));
    g->setItem(r, ColFirst, new QTableWidgetItem(tenDigits(range.QSHM)));
    g->setItem(r, ColLast, new QTableWidgetItem(tenDigits(range.ZZHM)));
}

void TfrmSPKJ_HZJKS_SelectSP::AppendEmptyRange()
{
    AddRange({});
    ui->dbgrdhPJ->setCurrentCell(ui->dbgrdhPJ->rowCount() - 1, ColKind);
}

TfrmPopup *TfrmSPKJ_HZJKS_SelectSP::pickList()
{
    // Checked at each pick as well as in the constructor, so a pick doesn't depend on the list
    // found at opening still being there.
    if (!frmPopup) {
        frmPopup = new TfrmPopup(this);
        ownsPickList_ = true;
    }
    return frmPopup;
}

void TfrmSPKJ_HZJKS_SelectSP::setRangeCode(int row, int column, const QString &code, const QString &name)
{
    // setItem deletes the cell's former item, so an item pointer fetched before this call must not
    // be used after it.
    ui->dbgrdhPJ->setItem(row, column, rangeCell(column, name, code));
}

QString TfrmSPKJ_HZJKS_SelectSP::rangeCode(int row, int column) const
{
    const QTableWidgetItem *item = ui->dbgrdhPJ->item(row, column);
    return item ? item->data(Qt::UserRole).toString() : QString();
}

// The stock codes of one column of a range row in the pick list, narrowed
// by the row's code of the other column when it has one (an empty grid gets
// its first row); true with the code and name chosen.
bool TfrmSPKJ_HZJKS_SelectSP::pickRangeCode(int &row, int column, QString sql, const QString &narrowing,
                                            const QString &narrowingParam, const std::array<QString, 2> &fields,
                                            const std::array<QString, 2> &captions, const std::array<int, 2> &widths,
                                            std::array<QString, 2> &values)
{
    QTableWidget *g = ui->dbgrdhPJ;
    // row is a reference: on an empty grid it becomes 0, and the caller then writes the picked
    // code into the new row.
    if (g->rowCount() == 0) {
        AppendEmptyRange();
        row = 0;
    }
    if (row < 0 || row >= g->rowCount())
        return false;
    // Picking a kind looks at the row's series, and the other way round. The clause and its
    // parameter depend on the same test, so the SQL never names a parameter that isn't set.
    const QString other = rangeCode(row, column == ColKind ? ColSeries : ColKind);
    if (!other.isEmpty())
        sql += narrowing;
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    q.SetSQL(sql);
    if (!other.isEmpty())
        q.SetParam(narrowingParam, other.toLongLong());
    if (OpenSql(q, sql) == 0)
        return false;
    // The row's present code goes in with the call, and the chosen code and name are expected back
    // in the same array.
    values = {rangeCode(row, column), QString()};
    TfrmPopup *list = pickList();
    PickListLease lease(list);
    // The row is checked against the grid again because events run while the list is open and the
    // row count may have changed.
    return list->SelectTwo(g->viewport(), q, fields, captions, widths, values, false) && !values[0].isEmpty() &&
           row < g->rowCount();
}

void TfrmSPKJ_HZJKS_SelectSP::PickRangeKind(int row)
{
    std::array<QString, 2> values;
    if (!pickRangeCode(row, ColKind,
                       QStringLiteral(" select  distinct  a.PJBM,b.PJMC from BDC_PJJC  a  , BM_PJBM  b  where   a.PJBM = "
                                      "b.PJBM and a.PJLX =2 and a.PJLX = b.PJLX  and b.QYBJ = 1 "),
                       QStringLiteral(" and a.ZGBM = :ZGBM"), QStringLiteral("ZGBM"),
                       {QStringLiteral("PJBM"), QStringLiteral("PJMC")},
                       {QStringLiteral("票据编码"), QStringLiteral("票据名称")}, {64, 160}, values))
        return;
    setRangeCode(row, ColKind, values[0], values[1]);
    // Series, count and numbers belonged to the former kind, so they are emptied. A series picked
    // first therefore only narrows the list of kinds and has to be picked again.
    setRangeCode(row, ColSeries, QString(), QString());
    for (int c : {ColCount, ColFirst, ColLast})
        ui->dbgrdhPJ->setItem(row, c, rangeCell(c, QString()));
}

void TfrmSPKJ_HZJKS_SelectSP::PickRangeSeries(int row)
{
    std::array<QString, 2> values;
    if (!pickRangeCode(row, ColSeries,
                       QStringLiteral(" select distinct a.ZGBM, b.PJZGMC from BDC_PJJC a, BM_PZZGB b where a.PJLX = 2 "
                                      "and b.PJLXBM = a.PJLX and b.PJBM = a.PJBM and b.PJZGBM = a.ZGBM"),
                       QStringLiteral(" and a.PJBM = :PJBM"), QStringLiteral("PJBM"),
                       {QStringLiteral("ZGBM"), QStringLiteral("PJZGMC")},
                       {QStringLiteral("字轨编码"), QStringLiteral("字轨")}, {64, 120}, values))
        return;
    // Unlike a new kind, a new series leaves the count and numbers of the row in place.
    setRangeCode(row, ColSeries, values[0], values[1]);
}

void TfrmSPKJ_HZJKS_SelectSP::PickRangeStart(int row)
{
    QTableWidget *g = ui->dbgrdhPJ;
    if (row < 0 || row >= g->rowCount())
        return;
    const QString kind = rangeCode(row, ColKind), series = rangeCode(row, ColSeries);
    // At least one code is needed, otherwise the list would run over the whole stock of this type.
    if (kind.isEmpty() && series.isEmpty())
        return;
    // Left joins keep a stock range in the list even when its kind or series has no name row.
    QString sql = QStringLiteral(
        " select a.QSHM, a.ZZHM, a.PJBM, b.PJMC, a.ZGBM, c.PJZGMC from BDC_PJJC a left join BM_PJBM b on b.PJLX = "
        "a.PJLX and b.PJBM = a.PJBM left join BM_PZZGB c on c.PJLXBM = a.PJLX and c.PJBM = a.PJBM and c.PJZGBM = "
        "a.ZGBM where a.PJLX = 2");
    if (!kind.isEmpty())
        sql += QStringLiteral(" and a.PJBM = :PJBM");
    if (!series.isEmpty())
        sql += QStringLiteral(" and a.ZGBM = :ZGBM");
    sql += QStringLiteral(" order by a.PJBM, a.ZGBM, a.QSHM");
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    q.SetSQL(sql);
    if (!kind.isEmpty())
        q.SetParam(QStringLiteral("PJBM"), kind.toLongLong());
    if (!series.isEmpty())
        q.SetParam(QStringLiteral("ZGBM"), series.toLongLong());
    if (OpenSql(q, sql) == 0)
        return;
    const QTableWidgetItem *first = g->item(row, ColFirst);
    // Converting through a number drops the padding: 0000000123 goes in as 123. A blank cell goes
    // in as 0.
    std::array<QString, 4> values{first ? QString::number(first->text().toLongLong()) : QString()};
    TfrmPopup *list = pickList();
    PickListLease lease(list);
    if (!list->SelectFour(g->viewport(), q,
                          {QStringLiteral("QSHM"), QStringLiteral("ZZHM"), QStringLiteral("PJMC"), QStringLiteral("PJZGMC")},
                          {QStringLiteral("起始号码"), QStringLiteral("终止号码"), QStringLiteral("票据名称"),
                           QStringLiteral("字轨")},
                          {80, 80, 120, 80}, {true, true, true, true}, values) ||
        values[0].isEmpty() || row >= g->rowCount())
        return;
    // A row picked by one code alone takes the other from the range, or the
    // range would be left out of the conditions.
    if (kind.isEmpty())
        setRangeCode(row, ColKind, q.FieldByName(QStringLiteral("PJBM")).AsString(),
                     q.FieldByName(QStringLiteral("PJMC")).AsString());
    if (series.isEmpty())
        setRangeCode(row, ColSeries, q.FieldByName(QStringLiteral("ZGBM")).AsString(),
                     q.FieldByName(QStringLiteral("PJZGMC")).AsString());
    const qint64 start = values[0].toLongLong();
    g->setItem(row, ColFirst, rangeCell(ColFirst, tenDigits(QString::number(start))));
    const QTableWidgetItem *count = g->item(row, ColCount);
    // The last number follows from the count: start 101 with 50 receipts ends at 101 + 50 - 1 =
    // 150. Without a count above zero the last number stays as it was.
    const qint64 n = count ? count->text().toLongLong() : 0;
    if (n > 0)
        g->setItem(row, ColLast, rangeCell(ColLast, tenDigits(QString::number(start + n - 1))));
}

QList<SummaryStockRange> TfrmSPKJ_HZJKS_SelectSP::Ranges() const
{
    QList<SummaryStockRange> ranges;
    const QTableWidget *g = ui->dbgrdhPJ;
    // Kind and series yield their codes, the number columns their text, and a missing cell yields
    // an empty string. Unfinished rows are passed on too, one range per grid row.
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
    // The shared condition is replaced only after the check finds no problem; a rejected choice
    // leaves the previous one in force.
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
        // The inner join gives a line per matching BDC_ZSQK row, so one receipt can fill several
        // lines. The name tables are left joined, so a missing name doesn't hide a receipt.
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
        // The total covers the lines of the list, and parseOrZero lets an unreadable amount count
        // as zero instead of ending the search.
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
        // Counts lines, while lblZS below takes the count reported by FindSummaryReceipts. It is
        // read here, before q is handed on to that function.
        ui->lblJLS->setText(QString::number(q.RecordCount()));
        int count = 0;
        // Uses the same condition as the list above, so the numbers stored for the build come from
        // the same choice the user sees.
        const QList<qint64> numbers = FindSummaryReceipts(q, SummaryListCondition, count);
        SummaryReceiptCount = QString::number(count);
        ui->lblZS->setText(SummaryReceiptCount);
        SetSummaryConditions(Choice(), numbers, QDate::currentDate());
        invoicesWaiting_ = InvoicesWaitForSupplement(q);
        ui->lblBC->setVisible(invoicesWaiting_);
        // Comes last in the try block, so a first search that throws leaves OK disabled.
        ui->btnOK->setEnabled(true);
    } catch (const std::exception &e) {
        ShowWarning(QString::fromUtf8(e.what()));
    }
}

void TfrmSPKJ_HZJKS_SelectSP::btnOKClick()
{
    // Waiting invoices are enough on their own: OK goes through with an empty receipt list when
    // invoicesWaiting_ is set.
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

void TfrmSPKJ_HZJKS_SelectSP::done(int result)
{
    // Accept, reject, Escape and the window's close button all end in done(), which makes it the
    // one place to give up the list. The dialog is its parent, so without the reset frmPopup would
    // point to a deleted object. Cancel comes first in case a pick is still open.
    if (ownsPickList_ && frmPopup) {
        frmPopup->Cancel();
        frmPopup->deleteLater();
        frmPopup = nullptr;
    }
    // Cleared so that a second call can't take down a list made later by another window.
    ownsPickList_ = false;
    QDialog::done(result);
}

bool SelectSummaryConditions()
{
    TfrmSPKJ_HZJKS_SelectSP dialog(qApp->activeWindow());
    // Reset before the dialog opens, because Escape and the close button bypass btnCancelClick and
    // would otherwise return the answer of an earlier run.
    SummaryChosen = false;
    dialog.exec();
    return SummaryChosen;
}
