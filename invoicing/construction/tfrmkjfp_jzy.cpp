/*
 * Runs the entry window for construction invoices in three modes: self-issue, agent issue and
 * voiding. On first show SetupForMode arranges the controls for InvoiceFormMode, and picks then
 * fill the number, the parties and the grid lines. Every grid edit goes through the model's
 * itemChanged handler, which checks the amounts and rebuilds AmountList, the total, its wording
 * and, for agent issue, the tax. Code that writes cells silently holds updating_ meanwhile.
 * Parties, picked receipts and search parameters live in shared globals, so they are cleared
 * between entries. The OK button hands the whole form to IssueHook.
 */
#include "tfrmkjfp_jzy.h"
#include "ui_tfrmkjfp_jzy.h"

#include "constructionissue.h"

#include <algorithm>
#include <array>

#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QShowEvent>
#include <QStandardItemModel>
#include <QStyledItemDelegate>

#include "datamodule.h"
#include "formopeners.h"
#include "grideditbutton.h"
#include "gridrows.h"
#include "globals.h"
#include "messages.h"
#include "mysqlquery.h"
#include "publicfunctions.h"
#include "registrationforms.h"
#include "servertime.h"
#include "sysparams.h"
#include "tfrkpaddzrr.h"
#include "tfrmpopup.h"
#include "tfrmqkpqyxx.h"
#include "tfrmselect.h"
#include "tfrmselectfskf.h"

// The single open instance, or null. The form opener sets it and destruction of the form clears
// it, so check it before use.
TFrmkjfp_JZY *FrmKjfp_JZY = nullptr;
// Called by btnOKClick with the form in every mode. It is a plain variable, so another function
// can be put in its place.
std::function<void(TFrmkjfp_JZY &form)> TFrmkjfp_JZY::IssueHook = ConstructionOkClick;

namespace {

// Header texts by column number, so their order must follow the Column enum. The empty ones belong
// to columns that PrepareLineDataset hides.
const char *const kCaptions[TFrmkjfp_JZY::colCount] = {"工程项目名称", "", "结算项目", "金额(元)", "代征\n计税金额",
                                                       "票据名称", "票证字轨", "号码", "", "", "", "", ""};
// More than a title: ResetEntry compares the window title with this text to decide whether line
// events stay off. Changing the title in void mode would switch them on.
const QString kVoidCaption = QStringLiteral("发票作废");

// Opens sql with its values bound; a database error is shown and gives false.
bool openBound(TMySQLQuery &q, const QString &sql, const QList<std::pair<QString, QVariant>> &values = {})
{
    // True means only that the query ran. An empty result also gives true, so callers that need a
    // row test IsEmpty as well.
    try {
        q.SetSQL(sql);
        for (const auto &[name, value] : values)
            q.SetParam(name, value);
        q.Open();
        return true;
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
        return false;
    }
}

// The value of field in a selection result "|F|v|G|w".
QString resultValue(const QString &result, const QString &field)
{
    // The leading bar makes parts[0] empty, so names sit at odd indexes and values right after
    // them. "|QYNM|7|DZ|x" splits into "", QYNM, 7, DZ, x, and asking for dz gives x. A name
    // without a value after it is ignored, and an unknown field gives an empty string.
    const QStringList parts = result.split(QLatin1Char('|'));
    for (int i = 1; i + 1 < parts.size(); i += 2)
        if (parts[i].compare(field, Qt::CaseInsensitive) == 0)
            return parts[i + 1];
    return QString();
}

// Expects one to seven fields, because the popup works with exactly seven columns. Unused places
// repeat the first field with width 0. A field without a caption is hidden, yet its value still
// comes back in values, which is how callers receive codes along with a visible name.
bool defaultPickOne(QWidget *under, TMySQLQuery &query, const QStringList &fields, const QStringList &captions,
                    QStringList &values)
{
    if (!frmPopup)
        frmPopup = new TfrmPopup;
    std::array<QString, 7> f, c, v;
    std::array<int, 7> w;
    std::array<bool, 7> visible;
    for (int i = 0; i < 7; ++i) {
        const bool used = i < fields.size();
        f[i] = used ? fields[i] : fields.first();
        c[i] = used ? captions.value(i) : QString();
        w[i] = used ? 100 : 0;
        visible[i] = used && !c[i].isEmpty();
    }
    if (!frmPopup->SelectSeven(under, query, f, c, w, visible, v))
        return false;
    // Reached only after an accepted pick, so a cancelled one leaves the caller's list as it was.
    values.clear();
    for (int i = 0; i < fields.size(); ++i)
        values << v[i];
    return true;
}

// The multi-row counterpart of defaultPickOne, with six columns. Here a missing or empty caption
// is expressed by width 0 alone, as SelectSixMulti takes no visibility flags.
bool defaultPickMany(QWidget *under, TMySQLQuery &query, const QStringList &fields, const QStringList &captions,
                     QList<QStringList> &rows)
{
    if (!frmPopup)
        frmPopup = new TfrmPopup;
    std::array<QString, 6> f, c, v;
    std::array<int, 6> w;
    for (int i = 0; i < 6; ++i) {
        f[i] = fields.value(i, fields.first());
        c[i] = captions.value(i);
        w[i] = i < captions.size() && !captions[i].isEmpty() ? 100 : 0;
    }
    if (!frmPopup->SelectSixMulti(under, query, f, c, w, v))
        return false;
    rows.clear();
    // The popup's rows have six places whatever was asked for, so each is cut to the number of
    // requested fields and the padding does not reach the caller.
    for (const auto &row : frmPopup->PickedRows)
        rows << QStringList(row.begin(), row.begin() + qMin<qsizetype>(6, fields.size()));
    return true;
}

// The amount and collection base cells take what an amount may hold: digits,
// one leading "-", one "." and two decimals.
class AmountKeyDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // Qt routes the cell editor's events through its delegate, so keys can be refused before the
    // editor sees them. Returning true swallows the key. Backspace and other unprintable keys skip
    // the money filter, otherwise the cell could not be corrected.
    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *edit = qobject_cast<QLineEdit *>(object);
        if (edit && event->type() == QEvent::KeyPress && edit->property("amountCell").toBool()) {
            const QString text = static_cast<QKeyEvent *>(event)->text();
            if (!text.isEmpty() && text.at(0).isPrint() && FilterMoneyKey(edit, text.at(0)).isNull())
                return true;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        // One delegate serves the whole grid, and the event filter knows only the editor, not its
        // column. The property carries that fact from here to there.
        editor->setProperty("amountCell",
                            index.column() == TFrmkjfp_JZY::colJE || index.column() == TFrmkjfp_JZY::colPjje);
        return editor;
    }
};

// A works project hangs below another one when its parent key names another
// project; an empty key names none, so such a project is a contract of its
// own, as one whose key names itself.
bool IsSubContract(const QString &project, const QString &parent)
{
    // For project "12" a parent of "" or "12" gives false, and a parent of "7" gives true.
    return !parent.trimmed().isEmpty() && parent != project;
}
// The same distinction in SQL, for use in a where clause. The project table must have the alias a
// there. The second text keeps its parentheses because it is joined to further conditions with
// "and", which binds tighter than "or".
const char *const kSubContractSql = "a.jzxmnm_sj<>'' and a.jzxmnm<>a.jzxmnm_sj";
const char *const kOwnContractSql = "(a.jzxmnm=a.jzxmnm_sj or a.jzxmnm_sj='')";

}  // namespace

// The handlers reach their pick and registration dialogs through this table, so an entry can be
// replaced without touching them. The initialisers go by position: select, parties, addEnterprise,
// addPerson, pickOne, pickMany.
TFrmkjfp_JZY::TDialogs TFrmkjfp_JZY::Dialogs = {
    [] { return ShowSelectForm(); },
    [](const QString &caption) {
        auto *dialog = new TFrmselectfskf;
        dialog->setWindowTitle(caption);
        dialog->exec();
    },
    [](QWidget *owner) { return OpenQuickEnterpriseRegistration(owner); },
    [](QWidget *owner) { return OpenPersonQuickAdd(owner); },
    defaultPickOne,
    defaultPickMany,
};

// Only wiring happens here. The set-up that depends on the mode waits for the first show event, so
// InvoiceFormMode may still be set between construction and show. Closing the window deletes the
// object.
TFrmkjfp_JZY::TFrmkjfp_JZY(QWidget *parent) : QWidget(parent), ui(new Ui::TFrmkjfp_JZY), lines_(new QStandardItemModel(this))
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    connect(this, &QObject::destroyed, [] { FrmKjfp_JZY = nullptr; });
    FormCreate();
}

TFrmkjfp_JZY::~TFrmkjfp_JZY()
{
    if (FrmKjfp_JZY == this)
        FrmKjfp_JZY = nullptr;
    // Frees only the struct of widget pointers. The widgets and lines_ are children of the form
    // and go with it.
    delete ui;
}

void TFrmkjfp_JZY::FormCreate()
{
    try {
        // The model must be set first: PrepareLineDataset hides grid columns, and the view has no
        // columns to hide before it has a model.
        ui->dgeWare_BDC->setModel(lines_);
        ui->dgeWare_BDC->setItemDelegate(new AmountKeyDelegate(ui->dgeWare_BDC));
        PrepareLineDataset();
        connect(ui->btnclose, &QPushButton::clicked, this, &TFrmkjfp_JZY::btncloseClick);
        connect(ui->btnOK, &QPushButton::clicked, this, &TFrmkjfp_JZY::btnOKClick);
        connect(ui->BitBtn4, &QPushButton::clicked, this, &TFrmkjfp_JZY::BitBtn4Click);
        connect(ui->SpeedButton5, &QPushButton::clicked, this, &TFrmkjfp_JZY::SpeedButton5Click);
        connect(ui->btnaddfkf, &QPushButton::clicked, this, &TFrmkjfp_JZY::btnaddfkfClick);
        connect(ui->SpeedButton2, &QPushButton::clicked, this, &TFrmkjfp_JZY::SpeedButton2Click);
        connect(ui->btnAddslf, &QPushButton::clicked, this, &TFrmkjfp_JZY::btnAddslfClick);
        connect(ui->btnBitBtn5, &QPushButton::clicked, this, &TFrmkjfp_JZY::btnBitBtn5Click);
        connect(ui->edtFKFMC_BDC, &QLineEdit::textChanged, this, &TFrmkjfp_JZY::edtFKFMC_BDCChange);
        connect(ui->edtSKFMC_BDC, &QLineEdit::textChanged, this, &TFrmkjfp_JZY::edtSKFMC_BDCChange);
        connect(ui->edtKPJE_BDC, &QLineEdit::textChanged, this, &TFrmkjfp_JZY::edtKPJE_BDCChange);
        connect(ui->chk1, &QCheckBox::toggled, ui->edtckfphm, &QWidget::setVisible);
        // The key rules for the two number boxes are applied in eventFilter below.
        ui->edtFPHM->installEventFilter(this);
        ui->edtckfphm->installEventFilter(this);
        ui->dgeWare_BDC->installEventFilter(this);
        // A double click opens the cell's pick too, as in the original grid.
        connect(ui->dgeWare_BDC, &QAbstractItemView::doubleClicked, this,
                [this](const QModelIndex &index) { dgeWare_BDCEditButtonClick(index.column()); });
        TGridRows::Hooks rows;
        rows.append = [this] { AppendLine(); };
        // A line without its project is not finished: the next one would have
        // no project to take.
        rows.rowValid = [this](int row) {
            if (!Cell(row, colGcxmnm).trimmed().isEmpty())
                return true;
            ShowInfo(QStringLiteral("当前行输入不完整或非法！"));
            return false;
        };
        // dgeWare_BDCDelete works on the current line, so the row the grid helper names is made
        // current first.
        rows.remove = [this](int row) {
            SetCurrentLine(row);
            dgeWare_BDCDelete();
        };
        rows.plainDelete = true;
        TGridRows::Attach(ui->dgeWare_BDC, TGridRows::Rows::Editable, rows);
        // The four columns filled by picking. They match the cases of dgeWare_BDCEditButtonClick,
        // so a new pick column needs an entry in both places.
        TGridEditButton::Attach(ui->dgeWare_BDC, {colGcxmmc, colJsxmmc, colPjmc, colPJZGMC},
                                [this](int column) { dgeWare_BDCEditButtonClick(column); });
        // A paste into the re-issue box keeps only what typing could give.
        connect(ui->edtckfphm, &QLineEdit::textChanged, this, [this](const QString &text) {
            QString digits;
            for (QChar c : text)
                if (c.isDigit() && c.unicode() < 128)
                    digits += c;
            // Setting the text fires textChanged again. The second run finds nothing to remove and
            // stops. Pasting "12a3" gives "123", and the Unicode test drops digits of other
            // scripts that isDigit accepts.
            if (digits != text)
                ui->edtckfphm->setText(digits);
        });
        connect(lines_, &QStandardItemModel::itemChanged, this, [this](QStandardItem *item) {
            // Writes made by the form itself are not user input: without this test a refused value
            // being replaced by 0.00 would be checked all over again.
            if (updating_)
                return;
            const auto column = Column(item->column());
            // A refused value has been replaced by 0.00 by the time the check returns false, and
            // for the amount LineFieldChange has already run, so nothing is left to do here. Both
            // checks look at the current line rather than the item's row, so a write to another
            // row needs updating_ held or that row made current first.
            if (column == colJE && !dgeWare_BDCColumns3UpdateData(item->text()))
                return;
            if (column == colPjje && !dgeWare_BDCColumns4UpdateData(item->text()))
                return;
            // The project is watched through its name and the settlement item through its code.
            // The picks therefore write their other cells silently and the watched cell last, so
            // that LineFieldChange sees a complete line.
            if (lineEventsBound_ && (column == colGcxmmc || column == colJE || column == colJsxmbm))
                LineFieldChange(column, item->row());
        });
    } catch (...) {
        // Keeps the failure inside the constructor: the form still exists, but connections after
        // the failing step are not made.
        ShowError(QStringLiteral("界面初始化出错！"));
    }
}

QWidget *TFrmkjfp_JZY::Control(const char *name) const
{
    // Looks through all nested children by object name and gives null when there is none. This
    // lets outside code reach widgets although ui is private.
    return findChild<QWidget *>(QString::fromLatin1(name));
}

// ---- lines -----------------------------------------------------------------

void TFrmkjfp_JZY::PrepareLineDataset()
{
    updating_ = true;
    // Clearing the model drops its columns and headers along with the rows, so all three are built
    // again. This makes the method fit for both the first set-up and a later reset.
    lines_->clear();
    lines_->setColumnCount(colCount);
    for (int c = 0; c < colCount; ++c)
        lines_->setHeaderData(c, Qt::Horizontal, QString::fromUtf8(kCaptions[c]));
    updating_ = false;
    // These columns hold codes that accompany a pick. They stay in the model for later reading but
    // are not shown.
    for (int c = colPjDM; c < colCount; ++c)
        ui->dgeWare_BDC->setColumnHidden(c, true);
    ui->dgeWare_BDC->setColumnHidden(colGcxmnm, true);
    // The list has to be empty before the total is refreshed, because edtKPJE_BDCChange blanks the
    // words only when no entry in it holds text.
    AmountList.clear();
    ui->edtKPJE_BDC->setText(QStringLiteral("0.00"));
    edtKPJE_BDCChange();  // also when the total read 0.00 before: the words go with the lines
}

QString TFrmkjfp_JZY::Cell(int row, Column column) const
{
    // A cell that was never created reads as an empty string, so callers need no null test.
    const QStandardItem *item = lines_->item(row, column);
    return item ? item->text() : QString();
}

// Unless updating_ is set, the write counts as user input and goes through the itemChanged handler
// with its checks. Set updating_ around any write that is only bookkeeping.
void TFrmkjfp_JZY::SetCell(int row, Column column, const QString &text)
{
    QStandardItem *item = lines_->item(row, column);
    if (!item) {
        item = new QStandardItem;
        item->setEditable(ColumnEditable(column));
        lines_->setItem(row, column, item);
    }
    item->setText(text);
}

int TFrmkjfp_JZY::LineCount() const
{
    return lines_->rowCount();
}

// With nothing selected the first line counts as current. The result is -1 only when the grid has
// no lines, and callers then append one or give up.
int TFrmkjfp_JZY::CurrentLine() const
{
    const QModelIndex index = ui->dgeWare_BDC->currentIndex();
    return index.isValid() ? index.row() : (LineCount() > 0 ? 0 : -1);
}

void TFrmkjfp_JZY::SetCurrentLine(int row)
{
    ui->dgeWare_BDC->setCurrentIndex(lines_->index(row, colGcxmmc));
}

int TFrmkjfp_JZY::AppendLine()
{
    // Every cell gets an item at once, with the editable flag of its column, since a missing item
    // would take the view's default and be open for typing.
    QList<QStandardItem *> items;
    for (int c = 0; c < colCount; ++c) {
        auto *item = new QStandardItem;
        item->setEditable(ColumnEditable(Column(c)));
        items << item;
    }
    updating_ = true;
    lines_->appendRow(items);
    // This ends up false even when the caller had set it to true. A caller that fills several
    // lines silently has to set it again after each append.
    updating_ = false;
    // Later input goes to the current line, so the new one is selected at once.
    SetCurrentLine(LineCount() - 1);
    return LineCount() - 1;
}

bool TFrmkjfp_JZY::ColumnEditable(Column column) const
{
    switch (column) {
    case colJE:
        // Editable in every mode as far as the item goes. In void mode entry is stopped by
        // LockEntry, which disables the whole grid.
        return true;
    case colPjje:
    case colHm:
        // Typing here needs both self-issue mode and a sub-contract project. The flag comes from
        // the project pick through setCollectionEditable.
        return InvoiceFormMode == kJzModeSelf && collectionEditable_;
    default:
        return false;  // picked or hidden
    }
}

void TFrmkjfp_JZY::setCollectionEditable(bool subContract)
{
    // The editable flag is stored in each item, so existing lines are updated here, while lines
    // appended later pick it up through ColumnEditable.
    collectionEditable_ = subContract;
    for (int r = 0; r < LineCount(); ++r)
        for (Column c : {colPjje, colHm})
            if (QStandardItem *item = lines_->item(r, c))
                item->setEditable(ColumnEditable(c));
}

void TFrmkjfp_JZY::applyColumns(bool collectionColumns)
{
    // Shows or hides the run of columns from colPjje to colHm and shares out the width. The three
    // remaining columns grow from 210, 91 and 74 to 396, 179 and 161 when the others are hidden.
    QTableView *grid = ui->dgeWare_BDC;
    for (int c = colPjje; c <= colHm; ++c)
        grid->setColumnHidden(c, !collectionColumns);
    if (collectionColumns) {
        grid->setColumnWidth(colGcxmmc, 210);
        grid->setColumnWidth(colJsxmmc, 91);
        grid->setColumnWidth(colJE, 74);
        grid->setMinimumHeight(237);
    } else {
        grid->setColumnWidth(colGcxmmc, 396);
        grid->setColumnWidth(colJsxmmc, 179);
        grid->setColumnWidth(colJE, 161);
        grid->setMinimumHeight(InvoiceFormMode == kJzModeAgent ? 197 : 237);
    }
}

void TFrmkjfp_JZY::EnterAmount(const QString &text)
{
    // Enters an amount from code as if it had been typed. updating_ is not set, so the base check,
    // the red-letter check and the new total all follow. An empty grid gets its first line.
    const int row = CurrentLine() < 0 ? AppendLine() : CurrentLine();
    SetCell(row, colJE, text);
}

void TFrmkjfp_JZY::EnterCollectionBase(const QString &text)
{
    // Like EnterAmount, but for the collection base, which is checked against the line amount and
    // has no effect on the total.
    const int row = CurrentLine() < 0 ? AppendLine() : CurrentLine();
    SetCell(row, colPjje, text);
}

// Tests the amount just entered against the collection base of the same line. An empty message
// from the check means it is accepted. Returns false when the value was refused and replaced.
bool TFrmkjfp_JZY::dgeWare_BDCColumns3UpdateData(const QString &text)
{
    const int row = CurrentLine();
    const QString message = CheckLineAmountAgainstBase(text, Cell(row, colPjje));
    if (message.isEmpty())
        return true;
    ShowInfo(message);
    updating_ = true;
    SetCell(row, colJE, QStringLiteral("0.00"));
    updating_ = false;
    // The reset above was silent, so the total still contains the refused amount. This call
    // rebuilds it from the cells.
    LineFieldChange(colJE, row);
    return false;
}

// The reverse of the amount check, run when the base changes. No recalculation follows a refusal,
// since AmountList holds only line amounts.
bool TFrmkjfp_JZY::dgeWare_BDCColumns4UpdateData(const QString &text)
{
    const int row = CurrentLine();
    const QString message = CheckBaseAgainstLineAmount(text, Cell(row, colJE));
    if (message.isEmpty())
        return true;
    ShowInfo(message);
    updating_ = true;
    SetCell(row, colPjje, QStringLiteral("0.00"));
    updating_ = false;
    return false;
}

int TFrmkjfp_JZY::GetLineKind() const
{
    // The leading :: selects the free function. Inside the class the plain name means this method,
    // which takes no arguments. Editable collection columns tell it that the line belongs to a
    // sub-contract in self-issue mode.
    return ::GetLineKind(InvoiceFormMode, ColumnEditable(colPjje));
}

int TFrmkjfp_JZY::KindCode() const
{
    // The checked button is turned into its code by KindCodeOf, the counterpart of KindButtonOf
    // used when a stored invoice is loaded.
    if (ui->RadioButton1->isChecked())
        return KindCodeOf(TJzKindButton::Normal);
    if (ui->RadioButton2->isChecked())
        return KindCodeOf(TJzKindButton::NotInvoicedIncome);
    if (ui->rb1->isChecked())
        return KindCodeOf(TJzKindButton::Audit);
    return KindCodeOf(TJzKindButton::None);
}

void TFrmkjfp_JZY::setKindButton(TJzKindButton button)
{
    switch (button) {
    case TJzKindButton::Normal: ui->RadioButton1->setChecked(true); break;
    case TJzKindButton::NotInvoicedIncome: ui->RadioButton2->setChecked(true); break;
    case TJzKindButton::Audit: ui->rb1->setChecked(true); break;
    // Leaves the buttons as they are, so a kind without a button of its own does not alter the
    // present choice.
    case TJzKindButton::None: break;
    }
}

// Follows up a change of project, settlement item or amount. A negative amount is checked again on
// each of the three, because the check depends on all of them and the line may be filled in any
// order. When refused, only the field just entered is cleared and the rest of the line stays.
void TFrmkjfp_JZY::LineFieldChange(Column column, int row)
{
    const QString amount = Cell(row, colJE).trimmed();
    if (amount.startsWith(QLatin1Char('-'))
        && !CheckRedLetterLine(Cell(row, colGcxmnm), Cell(row, colJsxmbm), amount, KindCode())) {
        // clear what was just entered
        updating_ = true;
        // Name and key, or name and code, are emptied as pairs. Clearing only the visible half
        // would leave a hidden key on a line that looks blank.
        if (column == colGcxmmc) {
            SetCell(row, colGcxmmc, QString());
            SetCell(row, colGcxmnm, QString());
        } else if (column == colJsxmbm) {
            SetCell(row, colJsxmmc, QString());
            SetCell(row, colJsxmbm, QString());
        } else {
            SetCell(row, colJE, QString());
        }
        updating_ = false;
        // Clearing a project or an item changes no amount, so the total still holds. A cleared
        // amount goes on to the recalculation below.
        if (column != colJE)
            return;
    }
    if (column == colJE) {
        // Built afresh from all lines, one entry per row in row order, so it cannot drift from the
        // grid. Lines without an amount add an empty text.
        AmountList.clear();
        for (int r = 0; r < LineCount(); ++r)
            AmountList << Cell(r, colJE);
        dgeWare_BDCGetFooterParams();
        if (InvoiceFormMode == kJzModeAgent)
            ShowAgentTaxAmount(SumAmountList(AmountList));
    } else if (column == colGcxmmc && InvoiceFormMode == kJzModeAgent) {
        // The tax depends on the project as well as on the total, so a new project needs it worked
        // out again even with the same amounts.
        ShowAgentTaxAmount(SumAmountList(AmountList));
    }
}

void TFrmkjfp_JZY::dgeWare_BDCGetFooterParams()
{
    // Setting a different text fires textChanged, which is connected to edtKPJE_BDCChange, so the
    // words are refreshed on either branch.
    const QString total = TotalBoxText(PlainMoneyText(SumAmountList(AmountList)));
    // A total that reads as before ("0.00" for a first line of nothing)
    // changes no text: the words are brought up to date all the same.
    if (ui->edtKPJE_BDC->text() == total)
        edtKPJE_BDCChange();
    else
        ui->edtKPJE_BDC->setText(total);
}

void TFrmkjfp_JZY::edtKPJE_BDCChange()
{
    const TTotalWords words = TotalWordsOf(ui->edtKPJE_BDC->text());
    // A new or reset entry, no amount on any line yet, has no words either.
    const bool anyAmount = std::any_of(AmountList.cbegin(), AmountList.cend(),
                                       [](const QString &amount) { return !amount.trimmed().isEmpty(); });
    ui->edtHJDX_BDC->setText(anyAmount ? words.capital : QString());
    if (!words.grouped.isEmpty() && words.grouped != ui->edtKPJE_BDC->text()) {
        // Writing the grouped form of the number back would call this handler again from within
        // itself. The blocker stops the signal for this one write.
        const QSignalBlocker block(ui->edtKPJE_BDC);
        ui->edtKPJE_BDC->setText(words.grouped);
    }
}

void TFrmkjfp_JZY::ShowAgentTaxAmount(const Money &total)
{
    try {
        // Uses the project chosen last, so ChosenProjectKey must be current before any call. If
        // the database fails, the box keeps its earlier figure.
        ui->edt_SL_JZY->setText(PlainMoneyText(AgentTaxAmount(ChosenProjectKey, total)));
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
}

QString TFrmkjfp_JZY::AgentTaxText() const
{
    return ui->edt_SL_JZY->text();
}

void TFrmkjfp_JZY::dgeWare_BDCDelete()
{
    const int row = CurrentLine();
    if (row < 0 || LineCount() == 0)
        return;
    // Removing a row sends no itemChanged, so the list, the total and the agent tax are brought up
    // to date by hand below. After the last line goes, the list is empty and the words disappear.
    lines_->removeRow(row);
    AmountList.clear();
    for (int r = 0; r < LineCount(); ++r)
        AmountList << Cell(r, colJE);
    dgeWare_BDCGetFooterParams();
    if (InvoiceFormMode == kJzModeAgent)
        ShowAgentTaxAmount(SumAmountList(AmountList));
}

// ---- picks on the lines ----------------------------------------------------

bool TFrmkjfp_JZY::countProject(const QString &sql, const QString &taxNo)
{
    // Answers whether at least one row fits the chosen project. The query must name its count cnt
    // and use :XMNM. It must contain :NSRSBH exactly when a tax number is passed, a null string
    // meaning none. A database error counts as no.
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    QList<std::pair<QString, QVariant>> values{{QStringLiteral("XMNM"), ChosenProjectKey}};
    if (!taxNo.isNull())
        values.append({QStringLiteral("NSRSBH"), taxNo});
    return openBound(q, sql, values) && !q.IsEmpty() && q.FieldByName(QStringLiteral("cnt")).AsInteger() > 0;
}

void TFrmkjfp_JZY::dgeWare_BDCEditButtonClick(int column)
{
    // Double clicks and edit buttons both arrive here, so the lock for voiding is tested here and
    // not at each caller.
    if (InvoiceFormMode == kJzModeVoid || !ui->dgeWare_BDC->isEnabled())
        return;
    int row = CurrentLine();
    if (row < 0)
        row = AppendLine();
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    switch (column) {
    case colGcxmmc: {
        const QString payeeNo = ui->edtSKFSBH_BDC->text().trimmed();
        // The project search is limited to works of the payee, so there is nothing to search for
        // until one is entered.
        if (payeeNo.isEmpty()) {
            ShowInfo(QStringLiteral("对不起，请输入收款方信息！"));
            ui->edtSKFMC_BDC->setFocus();
            return;
        }
        SelectParams.Title = QStringLiteral("工程项目名称");
        SelectParams.TableName = QStringLiteral("BDC_JZXMDJB");
        SelectParams.SearchCaptions = QStringLiteral("建筑项目名称");
        SelectParams.SearchCount = 1;
        SelectParams.Fields = QStringLiteral("JZXMMC,XMZTBM,GCLXBM,DZ ");
        // Only when the grid has a single line may its project be changed freely. From the second
        // line on, the search offers nothing but ChosenProjectKey, for the first line too.
        if (row > 0 || LineCount() > 1) {
            // all lines of one invoice stay on one project
            SelectParams.Where = QStringLiteral(" BDC_JZXMDJB.jzxmnm=:CHOSENPROJECT ");
            SelectParams.WhereValues = {{QStringLiteral("CHOSENPROJECT"), ChosenProjectKey}};
        } else {
            // The payee's tax number is matched to an enterprise, whose key must be the project's
            // QYNM_SGDW. The number is bound as a parameter and not pasted into the text.
            SelectParams.Where = QStringLiteral(
                " BDC_JZXMDJB.xmztbm <> 4 AND (BDC_JZXMDJB.CSBJ=0 OR BDC_JZXMDJB.GCLXBM=2)  AND EXISTS(SELECT 1 FROM "
                "BDC_SWDJZB SW WHERE SW.NSRSBH=:PAYEENSRSBH AND BDC_JZXMDJB.QYNM_SGDW=SW.QYNM )");
            SelectParams.WhereValues = {{QStringLiteral("PAYEENSRSBH"), payeeNo}};
        }
        if (!Frmselect)
            Frmselect = new TFrmselect;
        Frmselect->PageId = 321;
        if (QWidget *chk = Frmselect->Control("chk1"))
            chk->setVisible(true);
        const int result = Dialogs.select();
        // SelectParams is shared by all searches. Bound values left in it would go along with the
        // next search, whose condition may not use them.
        SelectParams.WhereValues.clear();
        if (result != QDialog::Accepted)
            return;
        const QString key = resultValue(SelectParams.Result, QStringLiteral("JZXMNM"));
        if (key.isEmpty())
            return;
        TMySQLQuery p(&DM->mysqlsrvrSelect);
        // Read again by key, because the parent key and the category are needed as well and are
        // not among the requested search fields. If the project cannot be read, the line stays as
        // it was.
        if (!openBound(p, QStringLiteral("select JZXMNM,JZXMMC,XMLBBM,JZXMNM_SJ from BDC_JZXMDJB where JZXMNM=:XMNM"),
                       {{QStringLiteral("XMNM"), key}})
            || p.IsEmpty())
            return;
        // Set before any cell is written: the name cell below starts LineFieldChange, which works
        // out the agent tax from this key.
        ChosenProjectKey = key;
        ChosenProjectName = p.FieldByName(QStringLiteral("JZXMMC")).AsString();
        const bool subContract = IsSubContract(key, p.FieldByName(QStringLiteral("JZXMNM_SJ")).AsString());
        setCollectionEditable(subContract);
        // Key and category go in silently and first. The red-letter check started by the name cell
        // reads the key, and would otherwise see the previous project.
        updating_ = true;
        SetCell(row, colGcxmnm, key);
        SetCell(row, colXMLB, p.FieldByName(QStringLiteral("XMLBBM")).AsString());
        updating_ = false;
        SetCell(row, colGcxmmc, ChosenProjectName);  // runs the line change handler
        // Right after the pick both boxes follow the project alone: ticked for a sub-contract,
        // cleared for a contract of its own. A later change of a party name sets its own box
        // again, with that party's tax number included.
        const bool flags = countProject(
            QStringLiteral("select count(*) as cnt from bdc_jzxmdjb a where %1 and a.JZXMNM=:XMNM")
                .arg(QLatin1String(kSubContractSql)),
            QString());
        ui->ChkZBR->setChecked(flags);
        ui->chkFBR->setChecked(flags);
        break;
    }
    case colJsxmmc: {
        if (!openBound(q, QStringLiteral("SELECT JSXM,JSXMBM from BM_JSXM")))
            return;
        QStringList v;
        // Two fields but one caption: the code column is hidden in the popup and still returned as
        // v[1].
        if (!Dialogs.pickOne(ui->dgeWare_BDC, q, {QStringLiteral("JSXM"), QStringLiteral("JSXMBM")},
                             {QStringLiteral("结算项目")}, v))
            return;
        updating_ = true;
        SetCell(row, colJsxmmc, v.value(0));
        // A line begun with the settlement item takes over the project chosen earlier. This
        // happens silently and before the code is written, so that the line is checked once, with
        // its project in place.
        if (Cell(row, colGcxmnm).isEmpty() && !ChosenProjectKey.isEmpty()) {
            SetCell(row, colGcxmnm, ChosenProjectKey);
            SetCell(row, colGcxmmc, ChosenProjectName);
        }
        updating_ = false;
        SetCell(row, colJsxmbm, v.value(1));  // runs the line change handler
        break;
    }
    case colPjmc: {
        const QString code = Cell(row, colPjDM).trimmed();
        bool ok;
        if (code.isEmpty())
            ok = openBound(q, QStringLiteral(" select pjmc,pjbm from bm_pjbm where pjlx=2 and qybj=1"));
        else
            ok = openBound(q, QStringLiteral(" select b.pjmc,b.pjbm from bm_pzzgb a,bm_pjbm b where a.PJZGMC=:PJDM "
                                             "and b.pjlx=2 and a.qybj=1 and b.QYBJ=1 and a.pjlxbm=b.pjlx and "
                                             "a.pjbm=b.pjbm"),
                           {{QStringLiteral("PJDM"), code}});
        QStringList v;
        if (!ok || !Dialogs.pickOne(ui->dgeWare_BDC, q, {QStringLiteral("pjmc"), QStringLiteral("pjbm")},
                                    {QStringLiteral("票据名称")}, v))
            return;
        updating_ = true;
        SetCell(row, colPjmc, v.value(0));
        SetCell(row, colPjbm, v.value(1));
        if (Cell(row, colGcxmnm).isEmpty())
            SetCell(row, colGcxmnm, ChosenProjectKey);
        updating_ = false;
        break;
    }
    case colPJZGMC: {
        const QString kind = Cell(row, colPjmc).trimmed();
        bool ok;
        QStringList fields;
        // With no ticket name on the line all enabled series are offered, and PJDM is asked for
        // twice, to fill both the visible cell and the hidden code cell. With a name, the join
        // narrows the list to that ticket and PJZGMC is what shows.
        if (kind.isEmpty()) {
            ok = openBound(q, QStringLiteral(" select PJDM,PJZGBM from bm_pzzgb where pjlxbm=2 and qybj=1"));
            fields = {QStringLiteral("PJDM"), QStringLiteral("PJDM"), QStringLiteral("PJZGBM")};
        } else {
            ok = openBound(q, QStringLiteral(" select a.PJZGMC,a.PJDM,a.PJZGBM from bm_pzzgb a,bm_pjbm b where "
                                             "b.pjmc=:PJMC and b.pjlx=2 and a.qybj=1 and b.QYBJ=1 and "
                                             "a.pjlxbm=b.pjlx and a.pjbm=b.pjbm"),
                           {{QStringLiteral("PJMC"), kind}});
            fields = {QStringLiteral("PJZGMC"), QStringLiteral("PJDM"), QStringLiteral("PJZGBM")};
        }
        QStringList v;
        if (!ok || !Dialogs.pickOne(ui->dgeWare_BDC, q, fields, {QStringLiteral("票证字轨")}, v))
            return;
        // Silent because none of these cells affects the total or the red-letter check.
        updating_ = true;
        SetCell(row, colPJZGMC, v.value(0));
        SetCell(row, colPjDM, v.value(1));
        SetCell(row, colZgbm, v.value(2));
        if (Cell(row, colGcxmnm).isEmpty())
            SetCell(row, colGcxmnm, ChosenProjectKey);
        updating_ = false;
        break;
    }
    default:
        break;
    }
}

// ---- modes -----------------------------------------------------------------

void TFrmkjfp_JZY::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // The form sets itself up for its mode when it first appears, however
    // it was opened (menu, ledger or supplementary entry).
    if (!shown_) {
        // A window can be shown more than once, for instance after being hidden. Running the
        // set-up again would wipe what has been entered.
        shown_ = true;
        FormShow();
    }
}

void TFrmkjfp_JZY::FormShow()
{
    SetupForMode();
}

void TFrmkjfp_JZY::SetupForMode()
{
    QString date;
    try {
        // A failed read leaves date empty. The length test further down then skips the date box,
        // and the set-up goes on.
        date = GetServerDate();
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
    LoadUnitInfo();
    // Empties the shared party lists before the self-issue branch puts the own unit in as payee.
    // Clearing later would lose that payee again.
    ClearInvoiceParties();
    Number = TIssuerInvoiceNo();
    ZZHM.clear();
    ClearSelectedReceipts();
    // Expects eight digits: "20240315" is shown as 2024年03月15日.
    if (date.size() == 8)
        ui->edtdate->setText(date.left(4) + QStringLiteral("年") + date.mid(4, 2) + QStringLiteral("月") + date.mid(6, 2)
                             + QStringLiteral("日"));
    TIssuerInvoiceNo next;
    // The result goes into a separate variable first, so Number stays blank when the operator has
    // no current number. Voiding takes its number from a stored invoice instead.
    if (InvoiceFormMode != kJzModeVoid && GetIssuerCurrentInvoiceNo(OperatorId, QStringLiteral("3"), next)) {
        Number = next;
        ui->edtFPHM->setText(next.DQSYHM);
        ui->edtfpdm->setText(next.PJDM);
    }
    const bool self = InvoiceFormMode == kJzModeSelf;
    const bool agent = InvoiceFormMode == kJzModeAgent;
    switch (InvoiceFormMode) {
    case kJzModeSelf:
    case kJzModeAgent:
        lineEventsBound_ = true;
        ui->lbl_FPMC_BDC->setText(self ? QStringLiteral("建筑业统一发票 ( 自  开 )")
                                       : QStringLiteral("建筑业统一发票 ( 代  开 )  "));
        ui->pnl1->setVisible(self);
        ui->RadioButton1->setChecked(true);
        ui->chk1->setVisible(agent);
        // The box needs both agent mode and the tick. Afterwards the toggled signal of chk1 keeps
        // the two together.
        ui->edtckfphm->setVisible(agent && ui->chk1->isChecked());
        applyColumns(self);
        if (self) {
            SetOwnUnitAsPayee();
            // The number goes in before the name, because the name's change handler looks up the
            // project with the tax number from this box.
            ui->edtSKFSBH_BDC->setText(UnitInfo.NSRSBH);
            ui->edtSKFMC_BDC->setText(UnitInfo.QYMC);
        }
        for (QWidget *w : {static_cast<QWidget *>(ui->lblWSPZHM), static_cast<QWidget *>(ui->edt_WSPZHM_JZY),
                           static_cast<QWidget *>(ui->btnBitBtn5), static_cast<QWidget *>(ui->lblSL),
                           static_cast<QWidget *>(ui->edt_SL_JZY), static_cast<QWidget *>(ui->SpeedButton2),
                           static_cast<QWidget *>(ui->btnAddslf)})
            w->setVisible(agent);
        ui->edtFPHM->setReadOnly(false);
        ui->btnOK->setText(QStringLiteral("打印"));
        break;
    default:
        // Lines of a stored invoice are only displayed, so the line handler with its red-letter
        // check stays out of it.
        lineEventsBound_ = false;
        setWindowTitle(kVoidCaption);
        ui->lbl_FPMC_BDC->setText(QStringLiteral("建筑业统一发票"));
        ui->edtdate->clear();
        ui->edtFPHM->clear();
        ui->edtfpdm->clear();
        // An invoice to be voided can only come from the pick behind BitBtn4, which also loads its
        // parties and lines.
        ui->edtFPHM->setReadOnly(true);
        applyColumns(true);
        for (QWidget *w : {static_cast<QWidget *>(ui->lblWSPZHM), static_cast<QWidget *>(ui->edt_WSPZHM_JZY),
                           static_cast<QWidget *>(ui->btnBitBtn5), static_cast<QWidget *>(ui->lblSL),
                           static_cast<QWidget *>(ui->edt_SL_JZY), static_cast<QWidget *>(ui->chk1),
                           static_cast<QWidget *>(ui->edtckfphm)})
            w->setVisible(false);
        LockEntry();
        ui->btnOK->setText(QStringLiteral("作废"));
        break;
    }
    // The grid helper has its own row rules, separate from the enabled state of the grid, so they
    // are switched along with the mode.
    if (TGridRows *rows = TGridRows::Of(ui->dgeWare_BDC))
        rows->SetRows(InvoiceFormMode == kJzModeVoid ? TGridRows::Rows::ReadOnly : TGridRows::Rows::Editable);
}

void TFrmkjfp_JZY::ResetEntry()
{
    ui->RadioButton1->setChecked(true);
    // Everything in Number is dropped except the starting number of the block, which is carried
    // over into the blank record.
    const QString qshm = Number.QSHM;
    Number = TIssuerInvoiceNo();
    Number.QSHM = qshm;
    ZZHM.clear();
    ui->edtFPHM->clear();
    ui->edtfpdm->clear();
    ui->edtFKFMC_BDC->clear();
    ui->edtFKFSBH_BDC->clear();
    // In self-issue mode the payee is the own unit for every invoice, so it survives the reset.
    if (InvoiceFormMode != kJzModeSelf) {
        ui->edtSKFMC_BDC->clear();
        ui->edtSKFSBH_BDC->clear();
    }
    // Comes after the name boxes are cleared, since their change handlers can set these two boxes
    // themselves.
    ui->ChkZBR->setChecked(false);
    ui->chkFBR->setChecked(false);
    ui->edt_WSPZHM_JZY->clear();
    ui->edt_SL_JZY->clear();
    PrepareLineDataset();
    // Closed again until the next project pick shows a sub-contract.
    collectionEditable_ = false;
    lineEventsBound_ = windowTitle() != kVoidCaption;
    ClearSelectedReceipts();
}

void TFrmkjfp_JZY::LockEntry()
{
    // Leaves the number pick and the OK button usable, as voiding needs exactly these two. Text
    // boxes become read-only rather than disabled.
    ui->pnl1->setEnabled(false);
    for (QWidget *w : {static_cast<QWidget *>(ui->SpeedButton5), static_cast<QWidget *>(ui->btnaddfkf),
                       static_cast<QWidget *>(ui->SpeedButton2), static_cast<QWidget *>(ui->btnAddslf),
                       static_cast<QWidget *>(ui->dgeWare_BDC), static_cast<QWidget *>(ui->btnBitBtn5)})
        w->setEnabled(false);
    for (QLineEdit *e : {ui->edtFKFMC_BDC, ui->edtSKFMC_BDC, ui->edt_WSPZHM_JZY, ui->edt_BZ_BDC})
        e->setReadOnly(true);
}

void TFrmkjfp_JZY::UnlockEntry()
{
    ui->pnl1->setEnabled(true);
    for (QWidget *w : {static_cast<QWidget *>(ui->SpeedButton5), static_cast<QWidget *>(ui->btnaddfkf),
                       static_cast<QWidget *>(ui->SpeedButton2), static_cast<QWidget *>(ui->btnAddslf),
                       static_cast<QWidget *>(ui->dgeWare_BDC), static_cast<QWidget *>(ui->btnBitBtn5),
                       static_cast<QWidget *>(ui->RadioButton1), static_cast<QWidget *>(ui->RadioButton2),
                       static_cast<QWidget *>(ui->ChkZBR), static_cast<QWidget *>(ui->chkFBR)})
        w->setEnabled(true);
    for (QLineEdit *e : {ui->edtFKFMC_BDC, ui->edtSKFMC_BDC, ui->edt_WSPZHM_JZY, ui->edt_BZ_BDC})
        e->setReadOnly(false);
    // The kind buttons belong to self-issue only: an agent invoice's lines carry -1.
    ui->pnl1->setVisible(InvoiceFormMode == kJzModeSelf);
}

// ---- number ----------------------------------------------------------------

bool TFrmkjfp_JZY::edtFPHMKeyPress(QChar)
{
    // A number can be typed only when an invoice code is present, which comes from the set-up or
    // from a pick. Without the code the number would not identify an invoice.
    return !ui->edtfpdm->text().isEmpty();
}

bool TFrmkjfp_JZY::edtckfphmKeyPress(QChar key)
{
    // Character 8 is Backspace. Only ASCII digits pass, as in the paste handler in FormCreate.
    return key == QChar(8) || (key.isDigit() && key.unicode() < 128);
}

void TFrmkjfp_JZY::BitBtn4Click()
{
    // The form is emptied before the pick opens, so cancelling leaves a blank entry and not the
    // previous invoice.
    ResetEntry();
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    if (InvoiceFormMode != kJzModeVoid) {
        // Offers the enabled number blocks allotted to this operator. The integer division selects
        // by the leading part of the code: 30012 div 10000 is 3, 40012 gives 4 and drops out.
        if (!openBound(q, QStringLiteral(
                              " select a.pjmc,b.DQSYHM,c.pjdm,c.PJLXBM,b.PJBM,b.ZGBM,b.QSHM from BM_PJBM a, BDC_PJDT b,"
                              "BM_PZZGB c where a.qybj=1 and c.qybj=1 and a.PJLX=1 and a.PJLX=b.PJLX and "
                              "a.PJBM=b.PJBM and c.PJLXBM=b.PJLX and c.PJBM=b.PJBM and c.PJZGBM=b.ZGBM and "
                              "(b.pjbm div 10000=3) and b.KPYBM=:KPYBM"),
                       {{QStringLiteral("KPYBM"), OperatorId}}))
            return;
        QStringList v;
        if (!Dialogs.pickOne(ui->edtFPHM, q,
                             {QStringLiteral("DQSYHM"), QStringLiteral("pjdm"), QStringLiteral("pjmc"),
                              QStringLiteral("PJLXBM"), QStringLiteral("PJBM"), QStringLiteral("ZGBM"),
                              QStringLiteral("QSHM")},
                             {QStringLiteral("发票号码"), QStringLiteral("发票代码"), QStringLiteral("发票种类"),
                              QStringLiteral("发票种类编码"), QStringLiteral("发票编码"), QStringLiteral("字轨编码"),
                              QStringLiteral("起始号码")},
                             v))
            return;
        for (QString &s : v)
            s = s.toUpper();
        // The boxes and Number must describe the same invoice, so they are filled together. The
        // positions in v follow the field list of the pick above.
        ui->edtFPHM->setText(v.value(0));
        ui->edtfpdm->setText(v.value(1));
        Number.DQSYHM = v.value(0);
        Number.PJDM = v.value(1);
        Number.PJMC = v.value(2);
        Number.PJLXBM = v.value(3);
        Number.PJBM = v.value(4);
        Number.ZGBM = v.value(5);
        Number.QSHM = v.value(6);
        return;
    }
    if (!openBound(q, QStringLiteral(" select a.fphm,a.fpbm,a.zgbm,b.PJDM from FP_BDC_ZB a,BM_PZZGB b where "
                                     "(a.XMLB=200) and a.ZFBJ=0 and a.csbj=2 and a.blbj=0 and b.PJLXBM=1 and "
                                     "a.fpbm=b.PJBM and a.ZGBM=b.PJZGBM")))
        return;
    QStringList v;
    if (!Dialogs.pickOne(ui->edtFPHM, q,
                         {QStringLiteral("fphm"), QStringLiteral("PJDM"), QStringLiteral("fpbm"), QStringLiteral("zgbm")},
                         {QStringLiteral("发票号码"), QStringLiteral("发票代码"), QStringLiteral("发票编码"),
                          QStringLiteral("字轨编码")},
                         v))
        return;
    // Number, code and the two key parts are all needed to find the stored invoice again. If one
    // is blank, nothing is loaded and the form stays empty.
    if (v.size() < 4 || std::any_of(v.begin(), v.end(), [](const QString &s) { return s.trimmed().isEmpty(); }))
        return;
    ui->edtFPHM->setText(v[0]);
    ui->edtfpdm->setText(v[1]);
    Number.DQSYHM = v[0];
    Number.PJDM = v[1];
    Number.PJBM = v[2];
    Number.ZGBM = v[3];
    loadVoidable(v[0], v[2], v[3]);
}

void TFrmkjfp_JZY::loadVoidable(const QString &fphm, const QString &fpbm, const QString &zgbm)
{
    // Parties come before lines: their name handlers may set the two contract check boxes, and the
    // first invoice line then gives those boxes their final state.
    LoadInvoiceParties(fphm, fpbm, zgbm);
    LoadInvoiceLines(fphm, fpbm, zgbm);
    try {
        ui->edtdate->setText(GetInvoiceDateText(fphm, fpbm, zgbm));
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
}

void TFrmkjfp_JZY::LoadInvoiceParties(const QString &fphm, const QString &fpbm, const QString &zgbm)
{
    const QList<std::pair<QString, QVariant>> key{
        {QStringLiteral("FPHM"), fphm}, {QStringLiteral("FPBM"), fpbm}, {QStringLiteral("ZGBM"), zgbm}};
    // The same query runs for the payer (1) and then for the payee (0). Both left joins are always
    // made, because a party may be an enterprise or a natural person.
    for (int payer : {1, 0}) {
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        if (!openBound(q,
                       QStringLiteral("select a.QYNM_FKF,a.ZJLXBM_FKF,a.ZJH_FKF,s.QYMC,s.NSRSBH,z.XM,z.ZJH "
                                      "from FP_BDC_JYFXX a left join BDC_SWDJZB s on s.QYNM=a.QYNM_FKF "
                                      "left join BDC_ZRRXXB z on z.ZJLXBM=a.ZJLXBM_FKF and z.ZJH=a.ZJH_FKF "
                                      "where a.FPHM=:FPHM and a.FPBM=:FPBM and a.ZGBM=:ZGBM and a.FKFBJ=:FKFBJ order by a.XH"),
                       QList<std::pair<QString, QVariant>>(key) << std::pair<QString, QVariant>{QStringLiteral("FKFBJ"), payer}))
            return;
        QStringList names, ids;
        bool enterprise = true;
        for (q.First(); !q.Eof(); q.Next()) {
            // The kind of the first row holds for all rows of that side. Several parties are
            // joined with commas, names and ids in the same order.
            if (q.RecNo() == 1)  // the first row decides the join
                enterprise = !q.FieldByName(QStringLiteral("QYNM_FKF")).AsString().isEmpty();
            names << q.FieldByName(enterprise ? QStringLiteral("QYMC") : QStringLiteral("XM")).AsString();
            ids << q.FieldByName(enterprise ? QStringLiteral("NSRSBH") : QStringLiteral("ZJH")).AsString();
        }
        (payer ? ui->edtFKFMC_BDC : ui->edtSKFMC_BDC)->setText(names.join(QLatin1Char(',')));
        (payer ? ui->edtFKFSBH_BDC : ui->edtSKFSBH_BDC)->setText(ids.join(QLatin1Char(',')));
    }
}

void TFrmkjfp_JZY::LoadInvoiceLines(const QString &fphm, const QString &fpbm, const QString &zgbm)
{
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    if (!openBound(q,
                   QStringLiteral("select a.kxxzbm,a.je,b.JzXMNM,b.JzXMMC,c.JSXM,c.JSXMBM,B.XMLBBM,b.JZXMNM_SJ from "
                                  "FP_BDC_PMMX a,BDC_JZXMDJB b,BM_JSXM c where a.FPHM=:FPHM and a.FPBM=:FPBM and "
                                  "a.ZGBM=:ZGBM and a.xmnm=b.JZXMNM and c.JsXMBM=a.JsXMBM order by a.XH"),
                   {{QStringLiteral("FPHM"), fphm}, {QStringLiteral("FPBM"), fpbm}, {QStringLiteral("ZGBM"), zgbm}}))
        return;
    // Done only after the query has succeeded, so a database error leaves the grid as it is.
    PrepareLineDataset();
    updating_ = true;
    for (q.First(); !q.Eof(); q.Next()) {
        // The kind and the contract state are kept once for the whole form, so they are taken from
        // the first line.
        if (q.RecNo() == 1) {
            setKindButton(KindButtonOf(q.FieldByName(QStringLiteral("kxxzbm")).AsInteger()));
            const bool sub = IsSubContract(q.FieldByName(QStringLiteral("JzXMNM")).AsString(),
                                           q.FieldByName(QStringLiteral("JZXMNM_SJ")).AsString());
            ui->ChkZBR->setChecked(sub);
            ui->chkFBR->setChecked(sub);
        }
        const int row = AppendLine();
        updating_ = true;
        SetCell(row, colGcxmnm, q.FieldByName(QStringLiteral("JzXMNM")).AsString());
        SetCell(row, colGcxmmc, q.FieldByName(QStringLiteral("JzXMMC")).AsString());
        SetCell(row, colXMLB, q.FieldByName(QStringLiteral("XMLBBM")).AsString());
        SetCell(row, colJsxmmc, q.FieldByName(QStringLiteral("JSXM")).AsString());
        SetCell(row, colJsxmbm, q.FieldByName(QStringLiteral("JSXMBM")).AsString());
        SetCell(row, colJE, q.FieldByName(QStringLiteral("je")).AsString());
        // The line handler is silent during loading, so the amounts are collected here, and the
        // total is worked out once after the loop.
        AmountList << Cell(row, colJE);
    }
    updating_ = false;
    dgeWare_BDCGetFooterParams();
}

// ---- parties ---------------------------------------------------------------

void TFrmkjfp_JZY::showPayer(const Tjyfinfo &payer)
{
    // the id first: the name's change handler reads it
    ui->edtFKFSBH_BDC->setText(payer.isPerson() ? payer.ZJH : payer.NSRSBH);
    ui->edtFKFMC_BDC->setText(payer.isPerson() ? payer.XM : payer.QYMC);
}

void TFrmkjfp_JZY::SpeedButton5Click()
{
    // Kept because the dialog writes straight into the shared list. It is needed to undo a
    // selection of several payers.
    const Tjyfinfoarr before = InvoicePayers;
    Dialogs.parties(QStringLiteral("选择付款方信息"));
    // No list, or a first entry with neither enterprise name nor id type, means that no payer was
    // chosen, and the boxes keep their text.
    if (InvoicePayers.isEmpty() || (InvoicePayers.first().QYMC.isEmpty() && InvoicePayers.first().ZJLXBM.isEmpty()))
        return;
    if (InvoicePayers.size() > 1) {
        // only one payer: the array keeps the payer the boxes show
        InvoicePayers = before;
        ShowInfo(QStringLiteral("付款方只允许输入一个！"));
        return;
    }
    showPayer(InvoicePayers.first());
}

bool TFrmkjfp_JZY::takeQuickAdd(bool enterprise, Tjyfinfoarr &into, int mark)
{
    // The registration forms report through shared variables. Clearing the name first makes sure
    // that a name found afterwards comes from this call and not from an earlier one.
    AddedPartyName.clear();
    const bool accepted = enterprise ? Dialogs.addEnterprise(this) : Dialogs.addPerson(this);
    if (!accepted || AddedPartyName.isEmpty())
        return false;
    Tjyfinfo party;
    party.BL = QStringLiteral("100");
    party.mark = mark;
    if (enterprise) {
        party.QYMC = AddedPartyName;
        party.NSRSBH = AddedPartyIdNo;
        party.DZ = AddedPartyAddress;
        party.ZJLXBM = QStringLiteral("0");
        // The form returns name, number and address but not the internal key, so that is looked up
        // by tax number. If it is not found, QYNM stays empty and the party is used all the same.
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        if (openBound(q, QStringLiteral("select qymc,qynm,dz from bdc_swdjzb where nsrsbh=:NSRSBH"),
                      {{QStringLiteral("NSRSBH"), AddedPartyIdNo}})
            && !q.IsEmpty())
            party.QYNM = q.FieldByName(QStringLiteral("qynm")).AsString();
    } else {
        party.XM = AddedPartyName;
        party.ZJLXBM = AddedPartyIdType;
        party.ZJH = AddedPartyIdNo;
    }
    // Replaces the whole list, so exactly one party remains.
    into = {party};
    return true;
}

void TFrmkjfp_JZY::btnaddfkfClick()
{
    const ui::Answer a = ui::showMessage({QStringLiteral("选择"), QStringLiteral("选择是增加企业\r\n选择否增加自然人"),
                                          ui::Icon::Question, ui::Buttons::YesNo});
    // Every answer other than Yes leads to the form for natural persons.
    if (!takeQuickAdd(a == ui::Answer::Yes, InvoicePayers, 2))
        return;
    // The id box is filled first, as the name's handler reads it. Upper case applies to the boxes
    // only, the party record keeps the text as entered.
    ui->edtFKFSBH_BDC->setText(AddedPartyIdNo.toUpper());
    ui->edtFKFMC_BDC->setText(AddedPartyName.toUpper());
}

void TFrmkjfp_JZY::SpeedButton2Click()
{
    SelectParams.Title = QStringLiteral("选择收款企业");
    SelectParams.TableName = QStringLiteral("BDC_SWDJZB");
    SelectParams.SearchCaptions = QStringLiteral("企业名称,地税编码,纳税人识别号");
    SelectParams.SearchCount = 3;
    SelectParams.Fields = QStringLiteral("QYID,QYMC,NSRSBH,DZ,");
    SelectParams.Where = QStringLiteral(" (MZHBJ=4 or MZHBJ=2) ");
    // This search has no bound parameters, so leftovers of another one are removed from the shared
    // record.
    SelectParams.WhereValues.clear();
    if (!Frmselect)
        Frmselect = new TFrmselect;
    Frmselect->PageId = 100103;
    // On cancel the function ends before InvoicePayees is touched, and the payee chosen earlier
    // stays.
    if (Dialogs.select() != QDialog::Accepted)
        return;
    Tjyfinfo payee;
    payee.QYNM = resultValue(SelectParams.Result, QStringLiteral("QYNM"));
    payee.QYMC = resultValue(SelectParams.Result, QStringLiteral("QYMC"));
    payee.NSRSBH = resultValue(SelectParams.Result, QStringLiteral("NSRSBH"));
    payee.DZ = resultValue(SelectParams.Result, QStringLiteral("DZ"));
    payee.ZJLXBM = QStringLiteral("0");
    payee.BL = QStringLiteral("100");
    payee.mark = 1;
    InvoicePayees = {payee};
    ui->edtSKFSBH_BDC->setText(payee.NSRSBH);
    ui->edtSKFMC_BDC->setText(payee.QYMC);
}

void TFrmkjfp_JZY::btnAddslfClick()
{
    if (!takeQuickAdd(true, InvoicePayees, 2))
        return;
    ui->edtSKFSBH_BDC->setText(AddedPartyIdNo.toUpper());
    ui->edtSKFMC_BDC->setText(AddedPartyName.toUpper());
}

void TFrmkjfp_JZY::edtFKFMC_BDCChange()
{
    // Ticks ChkZBR when the payer, found by tax number, carries out the chosen project and that
    // project is a contract of its own. Until a project is chosen there is nothing to compare and
    // the box is left alone.
    if (ChosenProjectKey.isEmpty())
        return;
    ui->ChkZBR->setChecked(countProject(
        QStringLiteral("select count(*) as cnt from bdc_jzxmdjb a,BDC_SWDJZB B where %1 and "
                       "a.JZXMNM=:XMNM and a.QYNM_SGDW=B.QYNM and B.NSRSBH=:NSRSBH")
            .arg(QLatin1String(kOwnContractSql)),
        ui->edtFKFSBH_BDC->text().trimmed()));
}

void TFrmkjfp_JZY::edtSKFMC_BDCChange()
{
    // The counterpart for the payee: chkFBR is ticked when the payee carries out the chosen
    // project and that project is a sub-contract.
    if (ChosenProjectKey.isEmpty())
        return;
    ui->chkFBR->setChecked(countProject(
        QStringLiteral("select count(*) as cnt from bdc_jzxmdjb a,BDC_SWDJZB B where %1 and "
                       "a.JZXMNM=:XMNM and a.QYNM_SGDW=B.QYNM and B.NSRSBH=:NSRSBH")
            .arg(QLatin1String(kSubContractSql)),
        ui->edtSKFSBH_BDC->text().trimmed()));
}

// ---- receipts --------------------------------------------------------------

void TFrmkjfp_JZY::btnBitBtn5Click()
{
    // With a payee entered only that enterprise's receipts are offered, otherwise those of all
    // enterprises. The extra table, its join and its parameter have to be added together.
    const bool byPayee = !ui->edtSKFMC_BDC->text().trimmed().isEmpty();
    QString sql = QStringLiteral(
        " select a.pjbm,c.pjzgbm,a.PJMC,c.PJZGMC,b.sph,ifnull(sum(b.kpje),0) as je from BM_PJBM a,BDC_KP b,BM_PZZGB c");
    if (byPayee)
        sql += QStringLiteral(",bdc_swdjzb d");
    sql += QStringLiteral(" where a.qybj=1 and c.qybj=1 and a.PJLX=2 and a.PJBM=b.PZBM and b.csbj=2 and "
                          "c.PJLXBM=2 and c.PJBM=b.PZBM and c.PJZGBM=b.ZGBM and b.zt=0");
    QList<std::pair<QString, QVariant>> values;
    if (byPayee) {
        sql += QStringLiteral(" and b.QYNM=d.QYNM and d.NSRSBH=:NSRSBH");
        values.append({QStringLiteral("NSRSBH"), ui->edtSKFSBH_BDC->text().trimmed()});
    }
    // One receipt may be stored in several rows. Grouping shows it once with its amounts added, so
    // rows of 100 and 50 under one number appear as 150.
    sql += QStringLiteral(" group by a.pjbm,c.pjzgbm,a.PJMC,c.PJZGMC,b.sph");
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    if (!openBound(q, sql, values))
        return;
    QList<QStringList> rows;
    if (!Dialogs.pickMany(ui->edt_WSPZHM_JZY, q,
                          {QStringLiteral("sph"), QStringLiteral("PJMC"), QStringLiteral("PJZGMC"), QStringLiteral("je"),
                           QStringLiteral("pjbm"), QStringLiteral("pjzgbm")},
                          {QStringLiteral("税票号"), QStringLiteral("票据名称"), QStringLiteral("字轨名称"),
                           QStringLiteral("应征税金")},
                          rows))
        return;
    // The earlier selection is replaced only once the pick has been accepted, so cancelling keeps
    // it.
    PickedReceiptsConstruction.clear();
    QStringList numbers;
    for (const QStringList &r : rows) {
        // Filled by position: the member order of TSpinfo must match the field order passed to
        // pickMany above.
        TSpinfo s{r.value(0), r.value(1), r.value(2), r.value(3), r.value(4), r.value(5)};
        PickedReceiptsConstruction << s;
        numbers << r.value(0).toUpper();
    }
    ui->edt_WSPZHM_JZY->setText(numbers.join(QLatin1Char(',')));
}

// ---- buttons and events ----------------------------------------------------

void TFrmkjfp_JZY::btnOKClick()
{
    // With an empty hook the button does nothing.
    if (IssueHook)
        IssueHook(*this);
}

void TFrmkjfp_JZY::btncloseClick()
{
    close();
}

void TFrmkjfp_JZY::closeEvent(QCloseEvent *e)
{
    // The popup is shared by the whole program and may still be open over this window, so its pick
    // is ended before the form goes away.
    if (frmPopup && frmPopup->isVisible())
        frmPopup->Cancel();
    // The party lists outlive the form. Emptied here, they cannot turn up in the next invoice.
    ClearInvoiceParties();
    UnlockEntry();
    e->accept();
}

bool TFrmkjfp_JZY::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true swallows the key. Keys that carry no text, such as the arrows, are let
    // through, so moving within the boxes keeps working.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QChar c = key->text().isEmpty() ? QChar() : key->text().at(0);
        if (watched == ui->edtFPHM && !key->text().isEmpty() && !edtFPHMKeyPress(c))
            return true;
        if (watched == ui->edtckfphm && !key->text().isEmpty() && !edtckfphmKeyPress(c))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void RegisterConstructionInvoiceForms()
{
    // The first function gives the open form or null, the second creates a new one and records it
    // in FrmKjfp_JZY. Because destruction clears that pointer, the form can be opened again after
    // closing.
    RegisterFormOpener(QStringLiteral("TFrmkjfp_JZY"), {[]() -> QWidget * { return FrmKjfp_JZY; },
                                                        [](QWidget *owner) -> QWidget * {
                                                            FrmKjfp_JZY = new TFrmkjfp_JZY(owner);
                                                            FrmKjfp_JZY->setWindowState(Qt::WindowMaximized);
                                                            return FrmKjfp_JZY;
                                                        }});
}
