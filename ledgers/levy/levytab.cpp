/*
 * Runs the tab that lists a project's levy lines and takes supplementary ones. SetProject and
 * QueryClick load rows into lines_, and refreshGrid redraws the grid and footer from it, so the
 * buffer holds the data and the grid only shows it. A click moves the buffer's cursor and lays an
 * editor over the cell; leaving an income, rate or date editor writes to the current line, posts
 * it and redraws. btnaddClick adds pending lines and SaveLevyLines sends them to the server.
 * filling_ marks the tab's own widget changes so that handlers ignore them. FillLists has to run
 * before SetProject for names to show.
 */
#include "levytab.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

#include "datamodule.h"
#include "globals.h"
#include "gridrows.h"
#include "messages.h"
#include "money.h"
#include "projectledger.h"
#include "publicfunctions.h"
#include "selectlist.h"
#include "servertime.h"
#include "tfrmselect.h"

namespace {

// The values index the grid, its footer and the header labels set in the constructor, so a new
// column must take the same place in those labels. kColumns is the count and must stay last.
enum Column { kDate, kKind, kItem, kIncome, kRate, kTaxDue, kManner, kMark, kColumns };

const char *const kFields[kColumns] = {"CZRQ", "SZ", "ZSPMBM", "YSSR", "SL", "YZSJ", "DKDJBM", "BLBJ"};

QTableWidgetItem *cell(const QString &text, Qt::Alignment align)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(align | Qt::AlignVCenter);
    return item;
}

// An amount that cannot be parsed is shown as stored. Throwing instead would leave refreshGrid or
// placeEditor halfway, with filling_ still set and the handlers dead.
QString money(const QVariant &value)
{
    try {
        return PlainMoneyText(Money::parseOrZero(value.toString()));
    } catch (const std::exception &) {
        return value.toString();
    }
}

// Only BLBJ 1, the value AppendLevyLine sets, reads as supplementary; anything else, NULL
// included, reads as normal.
QString markText(const QVariant &value)
{
    return value.toInt() == 1 ? QStringLiteral("补录") : QStringLiteral("正常");
}

}  // namespace

// Settings not assigned here keep the defaults of LevyTabSettings.
LevyTabSettings LevyTabSettings::RealEstate()
{
    LevyTabSettings s;
    s.projectClass = 100;
    s.noProjectText = QStringLiteral("请先选择新增项目！");
    s.unconfirmedText = QStringLiteral("不动产项目未上传税务端确认，不能补录！");
    s.refusedText = QStringLiteral("保存数据出现错误！");
    s.rateTitle = QStringLiteral("税率");
    s.footerTitle = QStringLiteral("合计(元)：");
    return s;
}

LevyTabSettings LevyTabSettings::Construction()
{
    LevyTabSettings s;
    s.projectClass = 200;
    s.houseTypeZero = true;
    s.noProjectText = QStringLiteral("请选择需要新增的项目！");
    s.unconfirmedText = QStringLiteral("建筑项目未上传税务端确认，不能补录！");
    s.refusedText = QStringLiteral("提交数据出现错误！");
    s.rateTitle = QStringLiteral("税率(%)");
    s.footerTitle = QStringLiteral("合计(元):");
    s.queryButton = "btn13";
    s.pickButton = "btn6";
    // Used by SetProject only; QueryClick keeps the filter's default order, CZRQ.
    s.loadOrder = QStringLiteral("FCLXBM");
    // On a line lacking both, the missing DKDJBM is reported before the missing ZSPMBM.
    s.itemCheckedFirst = false;
    // A picked item then recomputes the tax when the line already has an income, whether or not
    // the rate editor is showing.
    s.pickFollowsIncome = true;
    s.strictMoneyKeys = false;
    return s;
}

TLevyTab::TLevyTab(const LevyTabSettings &settings, QWidget *parent)
    : QWidget(parent), settings_(settings), query_(&DM->mysqlsrvrTotal)
{
    setObjectName(QStringLiteral("levyTab"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    // Query row.
    auto *queryRow = new QHBoxLayout;
    queryRow->addWidget(new QLabel(QStringLiteral("税种"), this));
    cbbsz_cx_ = new QComboBox(this);
    cbbsz_cx_->setObjectName(QStringLiteral("cbbsz_cx"));
    queryRow->addWidget(cbbsz_cx_);
    chk2_ = new QCheckBox(QStringLiteral("申报日期"), this);
    chk2_->setObjectName(QStringLiteral("chk2"));
    queryRow->addWidget(chk2_);
    datePanel_ = new QWidget(this);
    auto *dates = new QHBoxLayout(datePanel_);
    dates->setContentsMargins(0, 0, 0, 0);
    dtpks_ = new QDateEdit(QDate::currentDate(), datePanel_);
    dtpks_->setObjectName(QStringLiteral("dtpks"));
    dtpjs_ = new QDateEdit(QDate::currentDate(), datePanel_);
    dtpjs_->setObjectName(QStringLiteral("dtpjs"));
    for (QDateEdit *d : {dtpks_, dtpjs_})
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dates->addWidget(new QLabel(QStringLiteral("从"), datePanel_));
    dates->addWidget(dtpks_);
    dates->addWidget(new QLabel(QStringLiteral("至"), datePanel_));
    dates->addWidget(dtpjs_);
    // The date range stays hidden until chk2 is ticked; chk2Click switches it.
    datePanel_->setEnabled(false);
    datePanel_->setVisible(false);
    queryRow->addWidget(datePanel_);
    auto *query = new QPushButton(QStringLiteral("查询"), this);
    query->setObjectName(QLatin1String(settings_.queryButton));
    queryRow->addWidget(query);
    queryRow->addStretch();
    layout->addLayout(queryRow);

    // Grid and its footer row.
    grid_ = new QTableWidget(0, kColumns, this);
    grid_->setObjectName(QStringLiteral("dbgrdhzsqk"));
    grid_->setHorizontalHeaderLabels({QStringLiteral("申报日期"), QStringLiteral("税(费)种"), QStringLiteral("征收品目"),
                                      QStringLiteral("应税收入"), settings_.rateTitle, QStringLiteral("应征税金"),
                                      QStringLiteral("代扣代缴"), QStringLiteral("补录标记")});
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionMode(QAbstractItemView::NoSelection);
    grid_->verticalHeader()->setVisible(false);
    grid_->setColumnWidth(kItem, 230);
    // Levy lines come from 新增 and the editors above the grid, never from
    // the grid's keys.
    TGridRows::Attach(grid_, TGridRows::Rows::ReadOnly, {});
    layout->addWidget(grid_);
    // The footer is a one-row table of its own with the same columns, so the totals stay in view
    // while the grid scrolls down.
    footer_ = new QTableWidget(1, kColumns, this);
    footer_->setObjectName(QStringLiteral("dbgrdhzsqkFooter"));
    footer_->horizontalHeader()->setVisible(false);
    footer_->verticalHeader()->setVisible(false);
    footer_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    footer_->setSelectionMode(QAbstractItemView::NoSelection);
    footer_->setFixedHeight(footer_->rowHeight(0) + 2 * footer_->frameWidth());
    footer_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    footer_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The link that copies column widths from the grid is connected further down, so this first
    // width has to be repeated by hand.
    footer_->setColumnWidth(kItem, 230);
    layout->addWidget(footer_);

    // Overlay editors, hidden until placed over a cell.
    QWidget *over = grid_->viewport();
    date_ = new QDateEdit(over);
    date_->setObjectName(QStringLiteral("DateTimePicker1"));
    date_->setDisplayFormat(QStringLiteral("yy/MM/dd"));
    date_->setDate(QDate::currentDate());
    kind_ = new QComboBox(over);
    kind_->setObjectName(QStringLiteral("cbbzssz"));
    item_ = new QLineEdit(over);
    item_->setObjectName(QStringLiteral("edtzspm"));
    pick_ = new QPushButton(QStringLiteral("▼"), over);
    pick_->setObjectName(QLatin1String(settings_.pickButton));
    income_ = new QLineEdit(over);
    income_->setObjectName(QStringLiteral("edtzssbje"));
    rate_ = new QLineEdit(over);
    rate_->setObjectName(QStringLiteral("edtzssl"));
    manner_ = new QComboBox(over);
    manner_->setObjectName(QStringLiteral("cbbzsdkdj"));
    mark_ = new QLineEdit(over);
    mark_->setObjectName(QStringLiteral("edtzsblbj"));
    mark_->setReadOnly(true);
    // These four get their key presses checked in eventFilter before they act on them.
    for (QWidget *w : {static_cast<QWidget *>(kind_), static_cast<QWidget *>(manner_),
                       static_cast<QWidget *>(income_), static_cast<QWidget *>(rate_)})
        w->installEventFilter(this);
    SetLevyEditorsVisible(false);
    SetLevyEditorsEnabled(false);

    // A stretched last section would take its width from the space left in each table, and the
    // footer could drift from the grid.
    for (QTableWidget *t : {grid_, footer_})
        t->horizontalHeader()->setStretchLastSection(false);
    // The footer follows each column width. A resize can also shift the cell under an open editor,
    // so the editor of the current column is laid again.
    connect(grid_->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        footer_->setColumnWidth(section, size);
        if (editorsEnabled_ && !filling_)
            placeEditor(grid_->currentColumn());
    });
    // This signal also comes from arrow keys and from setCurrentCell in the code; filling_ tells
    // the latter apart.
    connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row, int column, int, int) {
        if (!filling_)
            dbgrdhzsqkCellClick(row, column);
    });
    connect(query, &QPushButton::clicked, this, &TLevyTab::QueryClick);
    connect(chk2_, &QCheckBox::clicked, this, &TLevyTab::chk2Click);
    // editingFinished comes on Enter and again on loss of focus, so one entry can run its handler
    // twice. The handlers read the editor afresh each time.
    connect(date_, &QDateEdit::editingFinished, this, &TLevyTab::DateTimePicker1Exit);
    connect(income_, &QLineEdit::editingFinished, this, &TLevyTab::edtzssbjeExit);
    connect(rate_, &QLineEdit::editingFinished, this, &TLevyTab::edtzsslExit);
    // textEdited comes from the user's typing and not from setText, so laying an editor over a
    // cell is not reported as a change.
    for (QLineEdit *e : {item_, income_, rate_})
        connect(e, &QLineEdit::textEdited, this, [this] {
            if (!filling_)
                emit Changed();
        });
    connect(pick_, &QPushButton::clicked, this, &TLevyTab::PickItemClick);
    // activated comes only from a choice by the user, not from the setCurrentIndex in placeEditor.
    // kind_ has no such link: its choice is not stored in the line and only narrows the list in
    // PickItemClick.
    connect(manner_, &QComboBox::activated, this, &TLevyTab::cbbzsdkdjChange);
}

// Fills the manner and tax kind lists and the item table that CellText and placeEditor look codes
// up in. Lines drawn before this has run show blank kind, item and manner cells. On a DbError the
// lists keep what was added up to that point.
void TLevyTab::FillLists()
{
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    try {
        manner_->clear();
        q.SetSQL(QStringLiteral("select DKDJBM,DKDJ from BM_DKDJBM where DKDJBM<3 order by DKDJBM"));
        q.Open();
        // The code is kept as text in the item data, and the findData calls look it up by the text
        // of the line's DKDJBM.
        for (q.First(); !q.Eof(); q.Next())
            manner_->addItem(q.FieldByName(QStringLiteral("DKDJ")).AsString(),
                             q.FieldByName(QStringLiteral("DKDJBM")).AsString());
        q.Close();
        kind_->clear();
        cbbsz_cx_->clear();
        // The blank first entry stands for every tax kind; QueryClick filters by kind only for an
        // index above 0.
        cbbsz_cx_->addItem(QString(), QString());
        // A tax kind is a row of the item table that has its own code as SZBM.
        q.SetSQL(QStringLiteral("select ZSPMBM,ZSPM from BM_ZSPM where ZSPMBM=SZBM order by ZSPMBM"));
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) {
            const QString code = q.FieldByName(QStringLiteral("ZSPMBM")).AsString();
            const QString name = q.FieldByName(QStringLiteral("ZSPM")).AsString();
            kind_->addItem(name, code);
            cbbsz_cx_->addItem(name, code);
        }
        q.Close();
        items_ = LoadLevyItems(q);
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
    // The kind list drops down as wide as its widest name.
    int widest = 0;
    for (int i = 0; i < kind_->count(); ++i)
        widest = qMax(widest, kind_->fontMetrics().horizontalAdvance(kind_->itemText(i)));
    kind_->view()->setMinimumWidth(widest + 15);
    // A combo box selects its first entry when it is filled, which would look like a choice
    // already made. The query list is left on its blank entry on purpose of that rule.
    kind_->setCurrentIndex(-1);
    manner_->setCurrentIndex(-1);
}

// Switches the tab to another project and loads its lines unfiltered. It does not ask about
// pending lines; ConfirmLeave is the step that does.
void TLevyTab::SetProject(const QString &key, const TDynamicString &row)
{
    projectKey_ = key;
    projectRow_ = row;
    SetLevyEditorsVisible(false);
    SetLevyEditorsEnabled(false);
    LevyLineFilter filter;
    filter.orderBy = settings_.loadOrder;
    try {
        OpenLevyLines(query_, lines_, projectKey_, filter);
        open_ = true;
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
    refreshGrid();
}

// ---- Grid ----------------------------------------------------------------------

void TLevyTab::refreshGrid()
{
    // Filling the grid and restoring its current cell raise currentCellChanged; without the flag
    // each redraw would act as a click.
    filling_ = true;
    // currentColumn is -1 while the grid has no current cell, hence the floor of 0.
    const int column = qMax(0, grid_->currentColumn());
    grid_->setRowCount(lines_.RecordCount());
    Money income, taxDue;
    for (int r = 0; r < lines_.RecordCount(); ++r) {
        // Grid rows count from 0 and buffer records from 1, so grid row 0 is record 1.
        for (int c = 0; c < kColumns; ++c)
            grid_->setItem(r, c, cell(CellText(r, c), c == kIncome || c == kRate || c == kTaxDue ? Qt::AlignRight
                                                      : c == kDate || c == kManner || c == kMark  ? Qt::AlignHCenter
                                                                                                  : Qt::AlignLeft));
        // An amount that cannot be parsed must not stop the redraw; its cell shows the stored text
        // through money().
        try {
            income += Money::parseOrZero(lines_.RowFieldValue(r + 1, QStringLiteral("YSSR")).toString());
            taxDue += Money::parseOrZero(lines_.RowFieldValue(r + 1, QStringLiteral("YZSJ")).toString());
        } catch (const std::exception &) {
        }
    }
    footer_->setItem(0, kDate, cell(settings_.footerTitle, Qt::AlignHCenter));
    footer_->setItem(0, kIncome, cell(PlainMoneyText(income), Qt::AlignRight));
    footer_->setItem(0, kTaxDue, cell(PlainMoneyText(taxDue), Qt::AlignRight));
    // The grid follows the buffer's cursor, so after an added line or a refused save the right row
    // is current.
    if (lines_.RecordCount() > 0)
        grid_->setCurrentCell(lines_.RecNo() - 1, column);
    filling_ = false;
}

// Builds a cell's text from the buffer. Code columns go through the lists of FillLists, and a code
// not found there gives an empty text, since items_.value returns a blank LevyItem. Only the
// income and tax due are formatted as money; the rate is shown as stored.
QString TLevyTab::CellText(int row, int column) const
{
    const int recNo = row + 1;
    auto value = [&](const char *f) { return lines_.RowFieldValue(recNo, QLatin1String(f)); };
    switch (column) {
    case kDate: return value("CZRQ").toString();
    case kKind: return items_.value(value("ZSPMBM").toString()).kindName;
    case kItem: return items_.value(value("ZSPMBM").toString()).name;
    case kIncome: return money(value("YSSR"));
    case kRate: return value("SL").toString();
    case kTaxDue: return money(value("YZSJ"));
    case kManner: {
        const int i = manner_->findData(value("DKDJBM").toString());
        return i < 0 ? QString() : manner_->itemText(i);
    }
    case kMark: return markText(value("BLBJ"));
    default: return {};
    }
}

// Only the title, income and tax due cells are ever created in the footer, so the other columns
// have no item and give an empty text.
QString TLevyTab::FooterText(int column) const
{
    const QTableWidgetItem *item = footer_->item(0, column);
    return item ? item->text() : QString();
}

// Finds a control by its object name, at any depth, and gives null for an unknown name. The query
// and pick buttons take their names from the settings, so these differ between the two kinds of
// tab.
QWidget *TLevyTab::Control(const char *name) const
{
    return findChild<QWidget *>(QLatin1String(name));
}

// The tax due column has no editor, because writeTaxDue computes it. The pick button is not
// returned either; placeEditor shows it together with the item editor.
QWidget *TLevyTab::Editor(int column) const
{
    switch (column) {
    case kDate: return date_;
    case kKind: return kind_;
    case kItem: return item_;
    case kIncome: return income_;
    case kRate: return rate_;
    case kManner: return manner_;
    case kMark: return mark_;
    default: return nullptr;
    }
}

// placeEditor shows one editor and leaves earlier ones of the same line up, so this is the way to
// clear them all. PickItemClick reads the visibility of the kind and rate editors, so hiding them
// also changes what a pick does.
void TLevyTab::SetLevyEditorsVisible(bool visible)
{
    for (QWidget *w : {static_cast<QWidget *>(date_), static_cast<QWidget *>(kind_), static_cast<QWidget *>(item_),
                       static_cast<QWidget *>(pick_), static_cast<QWidget *>(income_), static_cast<QWidget *>(rate_),
                       static_cast<QWidget *>(manner_), static_cast<QWidget *>(mark_)})
        w->setVisible(visible);
}

// The flag is kept apart from the widgets' own state: a cell click lays an editor only while it is
// set.
void TLevyTab::SetLevyEditorsEnabled(bool enabled)
{
    editorsEnabled_ = enabled;
    for (QWidget *w : {static_cast<QWidget *>(date_), static_cast<QWidget *>(kind_), static_cast<QWidget *>(item_),
                       static_cast<QWidget *>(pick_), static_cast<QWidget *>(income_), static_cast<QWidget *>(rate_),
                       static_cast<QWidget *>(manner_), static_cast<QWidget *>(mark_)})
        w->setEnabled(enabled);
}

// Only lines added since the last save can be changed. A line loaded from the server does not have
// the status Inserted, so its editors stay disabled and the write-backs return early.
bool TLevyTab::currentEditable()
{
    return open_ && lines_.RecordCount() > 0
           && lines_.RowUpdateStatus() == TClientDataSet::UpdateStatus::Inserted;
}

void TLevyTab::moveTo(int row)
{
    // The grid reports row -1 when it loses its current cell.
    if (row < 0 || row >= lines_.RecordCount())
        return;
    if (row + 1 != lines_.RecNo()) {
        // The editors hold the old line's values and their handlers write to whichever line is
        // current, so they are hidden before the cursor moves.
        SetLevyEditorsVisible(false);
        if (lines_.GetState() != TClientDataSet::State::Browse)
            lines_.Post();
        lines_.SetRecNo(row + 1);
    }
    // Decided again for the line now current, since added and loaded lines stand side by side in
    // one grid.
    SetLevyEditorsEnabled(currentEditable());
}

void TLevyTab::dbgrdhzsqkCellClick(int row, int column)
{
    moveTo(row);
    // The grid is set to the record the buffer is really on. The flag keeps this call from
    // entering the same handler again.
    filling_ = true;
    grid_->setCurrentCell(lines_.RecNo() - 1, column);
    filling_ = false;
    if (editorsEnabled_)
        placeEditor(column);
}

// Lays the editor of a column over the current cell, set from the line.
void TLevyTab::placeEditor(int column)
{
    QWidget *editor = Editor(column);
    if (!editor || lines_.RecordCount() == 0)
        return;
    const QRect rect = grid_->visualRect(grid_->model()->index(lines_.RecNo() - 1, column));
    // Loading the editors must not count as input, so the write-backs are held off until the
    // values are in.
    filling_ = true;
    auto f = [this](const char *name) { return lines_.FieldValue(QLatin1String(name)); };
    const LevyItem item = items_.value(f("ZSPMBM").toString());
    switch (column) {
    case kDate: {
        const QDate d = QDate::fromString(f("CZRQ").toString(), QStringLiteral("yyyyMMdd"));
        if (d.isValid())
            date_->setDate(d);
        break;
    }
    case kKind:
        // A line whose item is not yet picked has no kind, and the list shows nothing chosen.
        kind_->setCurrentIndex(item.kindCode.isEmpty() ? -1 : kind_->findData(item.kindCode));
        break;
    case kItem:
        item_->setText(item.name);
        break;
    case kIncome:
        income_->setText(money(f("YSSR")));
        break;
    case kRate:
        rate_->setText(f("SL").toString());
        break;
    case kManner:
        manner_->setCurrentIndex(manner_->findData(f("DKDJBM").toString()));
        break;
    case kMark:
        mark_->setText(markText(f("BLBJ")));
        break;
    default:
        break;
    }
    filling_ = false;
    if (column == kItem) {
        // The item editor leaves room for the button at the right. In a cell 230 wide starting at
        // 0, right() is 229: the editor covers 0 to 214 and the button 214 to 229, sharing one
        // pixel.
        item_->setGeometry(rect.adjusted(0, 0, -15, 0));
        pick_->setGeometry(rect.right() - 15, rect.top(), 16, rect.height());
        pick_->show();
    } else {
        editor->setGeometry(rect);
    }
    editor->show();
}

// ---- Write-backs -----------------------------------------------------------------

void TLevyTab::DateTimePicker1Exit()
{
    if (filling_ || !currentEditable())
        return;
    // CZRQ is stored as a yyyyMMdd number. It is also one of the key fields, and the guard above
    // limits the change to lines not yet saved.
    lines_.SetFieldValue(QStringLiteral("CZRQ"), date_->date().toString(QStringLiteral("yyyyMMdd")).toInt());
    lines_.Post();
    refreshGrid();
}

// Works from the line's fields, not from the editors, so callers must set YSSR or SL first and
// post afterwards. A stored rate that cannot be read leaves YZSJ as it is.
void TLevyTab::writeTaxDue()
{
    const Money income = Money::parseOrZero(lines_.FieldString(QStringLiteral("YSSR")));
    Rate rate;
    if (!LevyRateFromText(lines_.FieldString(QStringLiteral("SL")), rate))
        return;
    lines_.SetFieldValue(QStringLiteral("YZSJ"), LevyTaxDue(income, rate).toText());
}

void TLevyTab::edtzssbjeExit()
{
    if (filling_ || !currentEditable())
        return;
    Money income;
    // On a bad number the line is left alone and the editor gets the stored income back.
    if (!LevyIncomeFromText(income_->text(), income)) {
        ShowWarning(QStringLiteral("'%1'不是有效的数值！").arg(income_->text()));
        income_->setText(money(lines_.FieldValue(QStringLiteral("YSSR"))));
        return;
    }
    // The rounded income is what is stored and taxed: 12.345 typed becomes 12.35, and the editor
    // is then set to the same value.
    lines_.SetFieldValue(QStringLiteral("YSSR"), income.toText());
    writeTaxDue();
    lines_.Post();
    filling_ = true;
    income_->setText(money(income.toText()));
    filling_ = false;
    refreshGrid();
}

void TLevyTab::edtzsslExit()
{
    if (filling_ || !currentEditable())
        return;
    Rate rate;
    // A rate is not rounded; one with more than six places is refused like a text that is no
    // number, and the stored rate comes back.
    if (!LevyRateFromText(rate_->text(), rate)) {
        ShowWarning(QStringLiteral("'%1'不是有效的数值！").arg(rate_->text()));
        rate_->setText(lines_.FieldString(QStringLiteral("SL")));
        return;
    }
    lines_.SetFieldValue(QStringLiteral("SL"), rate.toText(0));
    writeTaxDue();
    lines_.Post();
    refreshGrid();
}

void TLevyTab::cbbzsdkdjChange(int index)
{
    if (filling_ || !currentEditable() || index < 0)
        return;
    lines_.SetFieldValue(QStringLiteral("DKDJBM"), manner_->itemData(index).toString().toInt());
    lines_.Post();
    refreshGrid();
    emit Changed();
}

// Lets the user choose a levy item from the shared selection form and writes its code and rate to
// the current line. The request and the answer both travel through the global SelectParams, so it
// is filled completely before the form opens.
void TLevyTab::PickItemClick()
{
    if (!currentEditable())
        return;
    SelectParams.Where.clear();
    SelectParams.WhereValues.clear();
    // The kind editor narrows the list only while it is showing, that is, after its cell was
    // clicked on this line. Otherwise the whole item table is offered.
    if (kind_->isVisible()) {
        if (kind_->currentIndex() < 0) {
            ShowInfo(QStringLiteral("请先选择税种！"));
            return;
        }
        // The first condition leaves out the row of the tax kind itself, whose code equals its
        // SZBM.
        SelectParams.Where = QStringLiteral("ZSPMBM<>SZBM and SZBM=:SZBM");
        SelectParams.WhereValues = {{QStringLiteral("SZBM"), kind_->currentData().toString().toLongLong()}};
    }
    SelectParams.Title = QStringLiteral("征收品目列表");
    SelectParams.TableName = QStringLiteral("BM_ZSPM");
    SelectParams.SearchCaptions = QStringLiteral("征收品目编码");
    SelectParams.SearchCount = 1;
    SelectParams.Fields = QStringLiteral("ZSPMBM,ZSPM,SL");
    SelectParams.ShowTempHouse = 0;
    SelectParams.Result.clear();
    if (!Frmselect)
        Frmselect = new TFrmselect;
    const int answer = ShowSelectForm(settings_.pickUnderItem ? item_ : nullptr);
    // SelectParams is shared, so the condition is cleared before any return; otherwise it could
    // carry over to the next selection.
    SelectParams.Where.clear();
    SelectParams.WhereValues.clear();
    emit Changed();
    if (answer != QDialog::Accepted || SelectParams.Result.isEmpty())
        return;
    const TDynamicString chosen = SplitString(SelectParams.Result, QStringLiteral("|"));
    QString code, name, rateText;
    GetNamedValue(QStringLiteral("ZSPMBM"), chosen, code);
    GetNamedValue(QStringLiteral("ZSPM"), chosen, name);
    GetNamedValue(QStringLiteral("SL"), chosen, rateText);
    Rate rate;
    // An item whose rate cannot be read is still taken, with rate 0.
    if (!LevyRateFromText(rateText, rate))
        rate = Rate();
    const bool rateShowing = rate_->isVisible();
    lines_.SetFieldValue(QStringLiteral("ZSPMBM"), code.toLongLong());
    lines_.SetFieldValue(QStringLiteral("SL"), rate.toText(0));
    filling_ = true;
    item_->setText(name);
    // With pickFollowsIncome the line's income decides, and a zero income needs no new tax.
    // Without it, the tax is recomputed when the rate editor is up.
    const bool recompute = settings_.pickFollowsIncome
                               ? !Money::parseOrZero(lines_.FieldString(QStringLiteral("YSSR"))).isZero()
                               : rateShowing;
    if (recompute) {
        // The rate editor may still hold the former rate, and leaving it would write that back
        // over the picked one.
        rate_->setText(rate.toText(0));
        writeTaxDue();
    }
    filling_ = false;
    lines_.Post();
    refreshGrid();
}

// Screens the keys of the two lists and of the income and rate editors; returning true swallows
// the key. The keys are only a first screen: Ctrl+V gives a control character and passes the
// looser check, so the pasted text is judged when the editor is left.
bool TLevyTab::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const QString text = key->text();
    // Space is printable and is swallowed too, while arrow keys carry no text and still move the
    // choice.
    if (watched == kind_ || watched == manner_)
        return !text.isEmpty() && text.at(0).isPrint();  // typing never changes the choice
    if ((watched == income_ || watched == rate_) && !text.isEmpty()) {
        QChar c = text.at(0);
        // Return arrives as '\r' and is turned into kEnter before the check.
        if (c == QLatin1Char('\r'))
            c = QChar(kEnter);
        // A null result from FilterMoneyKey means the key is refused.
        if (settings_.strictMoneyKeys)
            return FilterMoneyKey(static_cast<QWidget *>(watched), c).isNull();
        const bool ok = c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('.') || c == QChar(kBackspace)
                        || !c.isPrint();
        return !ok;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Adding, query, host steps ---------------------------------------------------

bool TLevyTab::btnaddClick()
{
    if (!open_) {
        ShowInfo(settings_.noProjectText);
        return false;
    }
    // SetProject with an empty key leaves the tab open but without a project to add to.
    if (projectKey_.isEmpty())
        return false;
    QString csbj;
    GetNamedValue(QStringLiteral("CSBJ"), projectRow_, csbj);
    // Only a project whose CSBJ is 0 takes supplementary lines; the line itself starts with CSBJ
    // 2.
    if (csbj.trimmed() != QLatin1String("0")) {
        ShowWarning(settings_.unconfirmedText);
        return false;
    }
    try {
        if (!CheckSupplementaryWindow(projectRow_))
            return false;
        SetLevyEditorsVisible(false);
        LevyLineStart start;
        start.date = GetServerDate();
        // Lines added between two saves share one stamp and differ by line number, so three of
        // them get XH 1, 2 and 3 under the same SBH. Together with date and operator these form
        // the key.
        if (stamp_.isEmpty())
            stamp_ = GetServerTimeMs();
        start.operatorId = OperatorId;
        start.stamp = stamp_;
        start.lineNo = nextLineNo_;
        start.projectClass = settings_.projectClass;
        start.projectKey = projectKey_;
        start.houseTypeZero = settings_.houseTypeZero;
        AppendLevyLine(lines_, start);
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
        return false;
    }
    // Counted only after the line was added, so a failed attempt uses up no number.
    ++nextLineNo_;
    refreshGrid();
    SetLevyEditorsEnabled(true);
    emit Changed();
    return true;
}

void TLevyTab::QueryClick()
{
    if (projectKey_.isEmpty())
        return;
    SetLevyEditorsVisible(false);
    SetLevyEditorsEnabled(false);
    LevyLineFilter filter;
    filter.byDate = chk2_->isChecked();
    // The dates are passed even when unticked; OpenLevyLines uses them only with byDate.
    filter.fromDate = dtpks_->date().toString(QStringLiteral("yyyyMMdd")).toInt();
    filter.toDate = dtpjs_->date().toString(QStringLiteral("yyyyMMdd")).toInt();
    if (cbbsz_cx_->currentIndex() > 0)
        filter.kindCode = cbbsz_cx_->currentData().toString();
    try {
        OpenLevyLines(query_, lines_, projectKey_, filter);
        open_ = true;
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
    refreshGrid();
}

void TLevyTab::chk2Click()
{
    datePanel_->setEnabled(chk2_->isChecked());
    datePanel_->setVisible(chk2_->isChecked());
}

// Each showing of the tab starts with no editor up and both query dates on today.
void TLevyTab::TabShown()
{
    SetLevyEditorsVisible(false);
    dtpks_->setDate(QDate::currentDate());
    dtpjs_->setDate(QDate::currentDate());
}

bool TLevyTab::Pending()
{
    if (!open_)
        return false;
    // An open edit is posted first so that ChangeCount includes it; asking therefore has an effect
    // on the buffer.
    if (lines_.GetState() != TClientDataSet::State::Browse)
        lines_.Post();
    return lines_.ChangeCount() > 0;
}

void TLevyTab::dropPending()
{
    if (lines_.GetState() != TClientDataSet::State::Browse)
        lines_.Cancel();
    lines_.CancelUpdates();
    SetLevyEditorsVisible(false);
    SetLevyEditorsEnabled(false);
    refreshGrid();
}

bool TLevyTab::ConfirmLeave()
{
    // Hiding the focused editor moves the focus on and so runs its handler. This comes before
    // Pending so that the last typed value is counted.
    SetLevyEditorsVisible(false);
    if (!Pending())
        return true;
    if (!ConfirmYesNo(QStringLiteral("数据已经被修改,是否放弃修改！")))
        return false;
    dropPending();
    return true;
}

// Returns true only when nothing was pending. If there were changes the result is false whether
// the user drops or keeps them, so a further call is needed to get true.
bool TLevyTab::CancelClick()
{
    if (Pending()) {
        if (ConfirmYesNo(QStringLiteral("是否放弃修改！")))
            dropPending();
        return false;
    }
    if (lines_.RecordCount() > 0)
        lines_.SetRecNo(1);
    SetLevyEditorsVisible(false);
    SetLevyEditorsEnabled(false);
    refreshGrid();
    return true;
}

// Saves the pending lines in a fixed order: close the editors, check every line, ask, then write.
// Each result other than Saved and Nothing leaves the lines pending, with stamp and numbering
// unchanged, so the user can correct them and try again.
LevySave TLevyTab::SaveLevyLines()
{
    if (!open_)
        return LevySave::Nothing;
    SetLevyEditorsVisible(false);
    if (!Pending()) {
        SetLevyEditorsEnabled(false);
        return LevySave::Nothing;
    }
    const QString refusal = LevyLinesRefusal(lines_, settings_.itemCheckedFirst);
    if (!refusal.isEmpty()) {
        ShowWarning(refusal);
        // LevyLinesRefusal left the cursor on the refused line; the editors are set for that line
        // and the redraw makes it current in the grid.
        SetLevyEditorsEnabled(currentEditable());
        refreshGrid();
        return LevySave::Invalid;
    }
    if (!ConfirmYesNo(QStringLiteral("是否保存数据到数据库！")))
        return LevySave::Declined;
    // All of a save's lines or none: the buffer writes them in one
    // transaction and keeps them pending when the server refuses one.
    try {
        // The lines go back over the same server connection they were loaded from.
        lines_.ApplyUpdates(*query_.Server());
    } catch (const DbError &) {
        ShowInfo(settings_.refusedText);
        refreshGrid();
        return LevySave::Failed;
    }
    // The saved lines have used this stamp, so the next added line fetches a new one and numbering
    // starts again at 1.
    stamp_.clear();
    nextLineNo_ = 1;
    SetLevyEditorsEnabled(false);
    refreshGrid();
    return LevySave::Saved;
}
