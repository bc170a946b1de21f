/*
 * Runs the dialog for a paper invoice, which either enters a new one, shows a stored one or
 * modifies it, depending on EntryMode and ModifyMode. What differs between kinds of invoice comes
 * from kind_ and from hooks such as readLines, checkForSave and insertInvoice. attachControls has
 * to run before the first show, because that show calls FormShow, which clears or loads the data.
 * The lines live in a store of their own, and refreshGrid rebuilds grid and totals from it after a
 * change. Parties travel through the global PayerList and PayeeList. btnsaveClick makes all
 * checks, asks once and then starts the writing.
 */
#include "paperinvoiceform.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QToolButton>

#include "datamodule.h"
#include "dictionary.h"
#include "globals.h"
#include "gridrows.h"
#include "messages.h"
#include "mysqlquery.h"
#include "partylists.h"
#include "publicfunctions.h"
#include "selectlist.h"
#include "servertime.h"
#include "sysparams.h"
#include "texthelpers.h"
#include "tfrmfkfxz.h"
#include "tfrmselect.h"
#include "tfrmskfxz.h"

namespace {
// Takes off one comma only, the one showLoaded adds after its last entry; an empty text stays
// empty.
QString chopComma(QString t)
{
    if (t.endsWith(QLatin1Char(',')))
        t.chop(1);
    return t;
}
}  // namespace

TPaperInvoiceForm::TPaperInvoiceForm(const TPaperFormKind &kind, QWidget *parent) : QDialog(parent), kind_(kind)
{
}

TPaperInvoiceForm::~TPaperInvoiceForm() = default;

// Finds the controls by object name, so they must already exist as children of the dialog under
// exactly these names. findChild gives nullptr for an unknown name, and the calls below use the
// pointers directly.
void TPaperInvoiceForm::attachControls(QTableWidget *grid)
{
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // Closing the dialog also deletes it: create it with new and do not use the pointer after it
    // was closed.
    setAttribute(Qt::WA_DeleteOnClose);
    grid_ = grid;
    title_ = findChild<QLabel *>(QStringLiteral("lbl_FPMC_BDC"));
    cbbfpdm_ = findChild<QComboBox *>(QStringLiteral("cbbfpdm"));
    cbbfpzgbm_ = findChild<QComboBox *>(QStringLiteral("cbbfpzgbm"));
    edtFPHM_ = findChild<QLineEdit *>(QStringLiteral("edtFPHM"));
    dtpkprq_ = findChild<QDateEdit *>(QStringLiteral("dtpkprq"));
    cbbkpbj_ = findChild<QComboBox *>(QStringLiteral("cbbkpbj"));
    lblkpbj_ = findChild<QLabel *>(QStringLiteral("lblkpbj"));
    btnaddmx_ = findChild<QPushButton *>(QStringLiteral("btnaddmx"));
    btndelmx_ = findChild<QPushButton *>(QStringLiteral("btndelmx"));
    payerNames_ = findChild<QLineEdit *>(QStringLiteral("edtFKFMC_BDC"));
    payerIds_ = findChild<QLineEdit *>(QStringLiteral("edt_NSRSBH_FKF_BDC"));
    payeeNames_ = findChild<QLineEdit *>(QStringLiteral("edtSKFMC_BDC"));
    payeeIds_ = findChild<QLineEdit *>(QStringLiteral("edt_NSRSBH_SKF_BDC"));
    capitalTotal_ = findChild<QLineEdit *>(QStringLiteral("edtHJDX_BDC"));
    total_ = findChild<QLineEdit *>(QStringLiteral("edtKPJE_BDC"));
    footerTotal_ = findChild<QLabel *>(QStringLiteral("lblFooterJE"));

    // Queued: the handlers rebuild the grid, which must not happen while the
    // grid is still finishing the edit.
    connect(grid_, &QTableWidget::cellChanged, this, &TPaperInvoiceForm::gridItemChanged, Qt::QueuedConnection);
    // Lines come only from "新增": the keyboard appends none.
    TGridRows::Attach(grid_, TGridRows::Rows::NoAppend, {});
    // Searching for QAbstractButton finds push buttons and tool buttons alike.
    auto button = [this](const char *name) { return findChild<QAbstractButton *>(QLatin1String(name)); };
    connect(button("btn1"), &QAbstractButton::clicked, this, &TPaperInvoiceForm::btn1Click);
    connect(button("btn2"), &QAbstractButton::clicked, this, &TPaperInvoiceForm::btn2Click);
    connect(button("btnxzfp"), &QAbstractButton::clicked, this, &TPaperInvoiceForm::btnxzfpClick);
    connect(btnaddmx_, &QAbstractButton::clicked, this, &TPaperInvoiceForm::btnaddmxClick);
    connect(btndelmx_, &QAbstractButton::clicked, this, &TPaperInvoiceForm::btndelmxClick);
    connect(button("btnsave"), &QAbstractButton::clicked, this, &TPaperInvoiceForm::btnsaveClick);
    connect(button("Button3"), &QAbstractButton::clicked, this, &TPaperInvoiceForm::Button3Click);
    // A code is only picked from the list, never typed.
    cbbfpdm_->setEditable(false);
    cbbfpdm_->installEventFilter(this);
    cbbkpbj_->setCurrentIndex(0);
    LoadMzhbjFilters();
}

void TPaperInvoiceForm::showEvent(QShowEvent *event)
{
    // A dialog gets a show event each time it is shown again; shown_ limits loading to the first,
    // so later ones do not discard what was entered. The flag is set before the call, because
    // FormShow can open message boxes and must not be started a second time meanwhile.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
    QDialog::showEvent(event);
}

bool TPaperInvoiceForm::eventFilter(QObject *watched, QEvent *event)
{
    // Drops every key press sent to the code box, so the arrow keys and typing a first letter
    // cannot change the code either.
    if (watched == cbbfpdm_ && event->type() == QEvent::KeyPress)
        return true;
    return QDialog::eventFilter(watched, event);
}

QWidget *TPaperInvoiceForm::Control(const char *name) const
{
    return findChild<QWidget *>(QLatin1String(name));
}

// Tries the widget types one after the other. qobject_cast passes a nullptr through, so an unknown
// name ends in an empty text just like a type not covered here.
QString TPaperInvoiceForm::Text(const char *name) const
{
    QWidget *w = Control(name);
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->currentText();
    if (auto *d = qobject_cast<QDateEdit *>(w))
        return d->date().toString(QStringLiteral("yyyy-MM-dd"));
    return QString();
}

// Thousands separators are allowed: "1,234.50" is tested as "1234.50".
bool TPaperInvoiceForm::isNumberText(const QString &text)
{
    Money m;
    return Money::tryParse(RemoveCommas(text).trimmed(), m);
}

// Returns the text without commas and outer blanks, not a rounded amount; the places typed are
// kept.
QString TPaperInvoiceForm::numberOrZero(const QString &text)
{
    return isNumberText(text) ? RemoveCommas(text).trimmed() : QStringLiteral("0");
}

// ---- Showing ---------------------------------------------------------------------------

void TPaperInvoiceForm::FormShow()
{
    // Both lists are global and may still hold the parties of an invoice opened earlier.
    PayeeList.clear();
    PayerList.clear();
    try {
        TMySQLQuery q(&DM->mysqlsrvrUpdate);
        q.SetSQL(kind_.dictionarySql);
        q.Open();
        // The two lists run in parallel: entry i of one belongs to entry i of the other.
        // dictionaryCombo and dictionaryName depend on this, so they are cleared and filled
        // together. That happens only after the query has opened.
        dictionaryCodes_.clear();
        dictionaryNames_.clear();
        for (q.First(); !q.Eof(); q.Next()) {
            dictionaryCodes_ << q.FieldByName(kind_.dictionaryCode).AsString();
            dictionaryNames_ << q.FieldByName(kind_.dictionaryName).AsString();
        }
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }

    QList<QWidget *> entryOnly;
    for (const char *name : {"btnxzfp", "cbbkpbj", "lblkpbj", "btnaddmx", "btndelmx", "btnsave"})
        entryOnly << Control(name);
    for (const QString &name : kind_.entryOnlyExtras)
        entryOnly << findChild<QWidget *>(name);
    // A kind of form need not have all of these controls; the ones not found are taken out before
    // the loop uses them.
    entryOnly.removeAll(nullptr);
    const bool entry = EntryMode;
    for (QWidget *w : entryOnly)
        w->setVisible(entry);
    cbbfpdm_->setEnabled(entry);
    dtpkprq_->setEnabled(entry);
    Control("btn1")->setEnabled(entry);
    Control("btn2")->setEnabled(entry);
    edtFPHM_->setReadOnly(!entry);
    if (entry) {
        edtFPHM_->setStyleSheet(QStringLiteral("QLineEdit { background: palette(base); }"));
        // Works from the end, so that no remaining line changes its index.
        while (lineCount() > 0)
            removeLine(lineCount() - 1);
        loadedTotal_ = Money();
        prepareEntry();
        setOwnUnitAsPayee();
        // Comes last because it refills the grid, which then includes whatever prepareEntry has
        // put into the line store.
        setEditable(true);
        return;
    }

    // All three are read; a kind that does not draw incomplete invoices
    // leaves the form empty when one is missing.
    const bool header = loadHeader();
    const bool lines = loadLines();
    const bool parties = loadParties();
    if (kind_.drawIncomplete || (header && lines && parties))
        showLoaded();
    setEditable(false);
    if (!ModifyMode)
        return;
    // The loop above hid this button as entry only; a modification needs it again.
    Control("btnsave")->setVisible(true);
    // wholeReplacement() decides how far a modification goes. If true, the date and the number of
    // lines may change, and the save removes the invoice and inserts it anew. If false, lines are
    // neither added nor deleted and saveLinesOnly does the writing.
    if (wholeReplacement()) {
        if (kind_.issueMarkInModification) {
            cbbkpbj_->setVisible(true);
            lblkpbj_->setVisible(true);
        }
        dtpkprq_->setEnabled(true);
        btndelmx_->setVisible(true);
        btnaddmx_->setVisible(true);
    } else {
        cbbkpbj_->setEnabled(false);
    }
    setEditable(true);
}

// False means either that no row was found or that the query failed; only the failure shows a
// message.
bool TPaperInvoiceForm::loadHeader()
{
    try {
        TMySQLQuery q(&DM->mysqlsrvrTotal);
        // An inner join over three tables: the header is found only if its kind is listed in
        // BM_PJBM with PJLX 1 and kind and series in BM_PZZGB with PJLXBM 1. Otherwise the result
        // is the same as for an invoice that does not exist.
        q.SetSQL(QStringLiteral(
            "SELECT A.*,B.PJMC,C.PJDM FROM FP_BDC_ZB A,BM_PJBM B,BM_PZZGB C WHERE FPHM=:FPHM AND FPBM=:FPBM AND "
            "ZGBM=:ZGBM AND A.FPBM=B.PJBM AND B.PJLX=1 AND A.FPBM=C.PJBM AND A.ZGBM=C.PJZGBM AND C.PJLXBM=1"));
        bindInvoiceKeys(q, keys());
        q.Open();
        if (q.IsEmpty())
            return false;
        LoadedTransferState = q.FieldByName(QStringLiteral("csbj")).AsInteger();
        loadedKindName_ = q.FieldByName(QStringLiteral("PJMC")).AsString();
        loadedCode_ = q.FieldByName(QStringLiteral("PJDM")).AsString();
        loadedDate_ = q.FieldByName(QStringLiteral("CZRQ")).AsString();
        loadedIssueMark_ = q.FieldByName(QStringLiteral("KPBJ")).AsInteger();
        // Mark 1 is entry 0 of the box and higher marks sit two places below their number: 3 gives
        // 1 and 4 gives 2. qBound catches the rest, so 0, which would give -2, ends at entry 0.
        const int index = loadedIssueMark_ == 1 ? 0 : loadedIssueMark_ - 2;
        cbbkpbj_->setCurrentIndex(qBound(0, index, cbbkpbj_->count() - 1));
        return true;
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
    return false;
}

bool TPaperInvoiceForm::loadLines()
{
    while (lineCount() > 0)
        removeLine(lineCount() - 1);
    loadedTotal_ = Money();
    try {
        TMySQLQuery q(&DM->mysqlsrvrTotal);
        // The total is summed by the database over all stored lines, since the form may show
        // fewer. An aggregate without GROUP BY returns one row even if there are no lines; the sum
        // is then null and parseOrZero makes it 0.
        q.SetSQL(QStringLiteral("SELECT SUM(JE) AS JE, COUNT(*) AS LINECOUNT FROM FP_BDC_PMMX WHERE FPHM=:FPHM AND "
                                "FPBM=:FPBM AND ZGBM=:ZGBM"));
        bindInvoiceKeys(q, keys());
        q.Open();
        if (!q.IsEmpty()) {
            loadedTotal_ = Money::parseOrZero(q.FieldByName(QStringLiteral("JE")).AsString());
            storedLineCount_ = q.FieldByName(QStringLiteral("LINECOUNT")).AsInteger();
        }
        readLines(q, keys());
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
    // Also runs after a failed query, so the grid matches whatever the line store holds.
    refreshGrid();
    return lineCount() > 0;
}

// The three values together identify an invoice. Each statement passed in must contain all three
// parameters under these names.
void TPaperInvoiceForm::bindInvoiceKeys(TMySQLQuery &q, const TInvoiceKeys &k)
{
    q.SetParam(QStringLiteral("FPHM"), k.FPHM);
    q.SetParam(QStringLiteral("FPBM"), k.FPBM);
    q.SetParam(QStringLiteral("ZGBM"), k.ZGBM);
}

// Fills loadedParties_ in the stored order, which showLoaded keeps for the names and numbers. With
// partiesIntoLists set, each party also goes to PayerList (FKFBJ 1) or PayeeList (any other
// value).
bool TPaperInvoiceForm::loadParties()
{
    loadedParties_.clear();
    try {
        TMySQLQuery q(&DM->mysqlsrvrTotal);
        q.SetSQL(QStringLiteral("SELECT * FROM FP_BDC_JYFXX WHERE FPHM=:FPHM AND FPBM=:FPBM AND ZGBM=:ZGBM order by XH"));
        bindInvoiceKeys(q, keys());
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) {
            LoadedParty lp;
            lp.FKFBJ = q.FieldByName(QStringLiteral("FKFBJ")).AsInteger();
            lp.QYNM = q.FieldByName(QStringLiteral("QYNM_FKF")).AsString();
            lp.ZJH = q.FieldByName(QStringLiteral("ZJH_FKF")).AsString();
            lp.ZJLXBM = q.FieldByName(QStringLiteral("ZJLXBM_FKF")).AsString();
            lp.MC = q.FieldByName(QStringLiteral("MC")).AsString();
            loadedParties_.append(lp);
            // Else the lists stay empty: a replacement keeps the stored parties.
            if (!kind_.partiesIntoLists)
                continue;
            Tkjlist p;
            p.QYNM = lp.QYNM.isEmpty() ? QStringLiteral("0") : lp.QYNM;
            p.ZJLXBM = lp.ZJLXBM.toInt();
            p.ZJH = lp.ZJH;
            p.Name = lp.MC;
            // BL is a fraction in the table, while the lists hold percent: 100 is the whole, as in
            // setOwnUnitAsPayee.
            p.Share = PercentOfFraction(q.FieldByName(QStringLiteral("BL")).AsString());
            (lp.FKFBJ == 1 ? PayerList : PayeeList).append(p);
        }
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
    return !loadedParties_.isEmpty();
}

// The label takes the width of its text first, then moves to the middle of its parent. It has to
// be called again after each change of the title.
void TPaperInvoiceForm::centreTitle()
{
    title_->adjustSize();
    title_->move((title_->parentWidget()->width() - title_->width()) / 2, title_->y());
}

// Type and number of the certificate are matched together; the number alone would not tell two
// certificate types apart.
QString TPaperInvoiceForm::personName(const LoadedParty &p)
{
    return GetFieldValue(QStringLiteral("BDC_ZRRXXB"), QStringLiteral("ZJLXBM"), p.ZJLXBM, QStringLiteral("XM"),
                         QStringLiteral("INT"), QStringLiteral("ZJH"), p.ZJH, QStringLiteral("VARCHAR"));
}

void TPaperInvoiceForm::showLoaded()
{
    // The date is stored as one number: 20260105 gives 20260105 / 10000 = 2026, 202601 % 100 = 1
    // and 20260105 % 100 = 5.
    const int d = loadedDate_.toInt();
    dtpkprq_->setDate(QDate(d / 10000, d / 100 % 100, d % 100));
    // A stored code need not be in the list; it is added so that it can be shown.
    if (cbbfpdm_->findText(loadedCode_) < 0)
        cbbfpdm_->addItem(loadedCode_);
    cbbfpdm_->setCurrentIndex(cbbfpdm_->findText(loadedCode_));
    title_->setText(loadedKindName_);
    centreTitle();
    edtFPHM_->setText(InvoiceNo);
    capitalTotal_->setText(MoneyToCapitalDigits(loadedTotal_) + QStringLiteral("整"));
    total_->setText(PlainMoneyText(loadedTotal_));
    const char *radios[] = {"rb1", "rb2", "rb3"};
    // The number is kept within the three buttons. The cast gives nullptr for a form without them,
    // and nothing is checked then.
    if (auto *rb = qobject_cast<QRadioButton *>(Control(radios[qBound(0, natureButton(), 2)])))
        rb->setChecked(true);

    QString payerNames, payerIds, payeeNames, payeeIds;
    QStringList shownPayerNames;
    try {
        for (const LoadedParty &p : loadedParties_) {
            QString name, id;
            describeParty(p, name, id);
            if (p.FKFBJ == 1) {
                // With payerNamesOnce a name is written once, but the number of each payer still
                // follows: two payers of the same name show one name and two numbers.
                if (!kind_.payerNamesOnce || !shownPayerNames.contains(name)) {
                    shownPayerNames << name;
                    payerNames += name + QLatin1Char(',');
                }
                payerIds += id + QLatin1Char(',');
            } else {
                payeeNames += name + QLatin1Char(',');
                payeeIds += id + QLatin1Char(',');
            }
        }
        afterShowLoaded();
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
    // Stands outside the try block, so after a failed look-up the parties described up to then are
    // still shown.
    payerNames_->setText(chopComma(payerNames));
    payerIds_->setText(chopComma(payerIds));
    payeeNames_->setText(chopComma(payeeNames));
    payeeIds_->setText(chopComma(payeeIds));
}

// Replaces the payee list by the unit registered with MZHBJ 5, holding the whole share of 100
// percent. If there is no such row the list stays empty and the payee fields are not touched.
void TPaperInvoiceForm::setOwnUnitAsPayee()
{
    const TDynamicString values =
        SplitString(GetQueryRowText(QStringLiteral("SELECT * FROM BDC_SWDJZB WHERE MZHBJ=5;")), QStringLiteral("|"));
    QString key, name, number;
    GetNamedValue(QStringLiteral("QYNM"), values, key);
    GetNamedValue(QStringLiteral("QYMC"), values, name);
    GetNamedValue(QStringLiteral("NSRSBH"), values, number);
    PayeeList.clear();
    if (values.isEmpty())
        return;
    Tkjlist own;
    own.QYNM = key;
    own.ZJLXBM = 80;  // the taxpayer number serves as a certificate of type 80
    own.ZJH = number;
    own.NSRSBH = number;
    own.Name = name;
    own.Share = Rate::fromInt(100);
    own.FirstRow = 1;
    PayeeList.append(own);
    payeeNames_->setText(name);
    payeeIds_->setText(number);
}

// ---- Grid --------------------------------------------------------------------------------

void TPaperInvoiceForm::setEditable(bool editable)
{
    editable_ = editable;
    grid_->setEnabled(editable);
    refreshGrid();
}

// Builds all rows from the line store, so a change has to reach the store before this is called;
// what stands only in a cell is lost.
void TPaperInvoiceForm::refreshGrid()
{
    // The refill's own items would otherwise reach gridItemChanged as queued
    // edits after filling_ is cleared, and a handler that refills again would
    // feed itself for ever.
    const QSignalBlocker quiet(grid_);
    filling_ = true;
    grid_->clearContents();
    grid_->setRowCount(lineCount());
    for (int r = 0; r < lineCount(); ++r)
        fillRow(r);
    filling_ = false;
    refreshTotals();
}

// The item belongs to nobody until the caller puts it into the grid with setItem, which takes it
// over.
QTableWidgetItem *TPaperInvoiceForm::cell(const QString &text, bool editable, bool rightAligned)
{
    auto *item = new QTableWidgetItem(text);
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (editable)
        flags |= Qt::ItemIsEditable;
    item->setFlags(flags);
    if (rightAligned)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

void TPaperInvoiceForm::dictionaryCombo(int row, int column, const QString &code,
                                        const std::function<void(int, QString)> &chosen)
{
    auto *combo = new QComboBox;
    combo->addItems(dictionaryNames_);
    // indexOf gives -1 for a code that is not in the dictionary, and the box then shows no choice.
    combo->setCurrentIndex(int(dictionaryCodes_.indexOf(code.trimmed())));
    // activated is sent only when the user chooses, so the setCurrentIndex above does not report
    // an edit. The row is stored by value and is right only until lines are removed; the refill
    // after that makes new boxes.
    connect(combo, &QComboBox::activated, this, [this, row, chosen](int i) { chosen(row, dictionaryCodes_.value(i)); });
    grid_->setCellWidget(row, column, combo);
}

// The code is compared without outer blanks; the fallback is returned if the dictionary does not
// know it.
QString TPaperInvoiceForm::dictionaryName(const QString &code, const QString &fallback) const
{
    const int i = int(dictionaryCodes_.indexOf(code.trimmed()));
    return i >= 0 ? dictionaryNames_.at(i) : fallback;
}

void TPaperInvoiceForm::refreshTotals()
{
    Money sum;
    for (int r = 0; r < lineCount(); ++r) {
        const QString amount = lineAmount(r);
        // A text that is no number counts as 0, so one half-finished cell does not prevent the
        // total of the others.
        sum += Money::parseOrZero(isNumberText(amount) ? RemoveCommas(amount).trimmed() : QString());
    }
    footerTotal_->setText(GroupedMoneyText(sum));
    // A view keeps the total of all lines, also of those not shown.
    const bool amountsEditable = EntryMode || (ModifyMode && wholeReplacement());
    if (amountsEditable && sum > Money()) {
        try {
            // Only the wording in capitals has a limited range and may throw; the total in figures
            // below is set in either case.
            capitalTotal_->setText(MoneyToCapitalDigits(sum) + QStringLiteral("整"));
        } catch (const std::out_of_range &e) {
            ShowInfo(QString::fromUtf8(e.what()));
        }
        total_->setText(PlainMoneyText(sum));
    }
}

void TPaperInvoiceForm::gridItemChanged(int row, int column)
{
    if (filling_)
        return;
    // The signal arrives queued, so the row may be gone by now. item() then gives nullptr and the
    // late edit is dropped.
    if (const QTableWidgetItem *item = grid_->item(row, column))
        cellEdited(row, column, item->text());
}

void TPaperInvoiceForm::btnaddmxClick()
{
    appendLine();
    linesChanged_ = true;
    refreshGrid();
    // Possible only after refreshGrid, which creates the row of the new line.
    grid_->setCurrentCell(lineCount() - 1, 0);
}

void TPaperInvoiceForm::btndelmxClick()
{
    if (lineCount() == 0)
        return;
    // Without a usable current row the last line is taken. This is settled before the question, so
    // the answer applies to a definite line.
    int row = grid_->currentRow();
    if (row < 0 || row >= lineCount())
        row = lineCount() - 1;
    if (!ConfirmOkCancel(QStringLiteral("是否删除当前记录?")))
        return;
    removeLine(row);
    linesChanged_ = true;
    refreshGrid();
}

// Returns the chosen row as text, or an empty text if the dialog was cancelled. SelectParams is
// global, so the inputs are all set anew for each call, and WhereValues is emptied afterwards so
// that the next selection does not inherit it.
QString TPaperInvoiceForm::pickFromList(const TPickList &list)
{
    SelectParams.ShowTempHouse = 0;
    SelectParams.KeepAddButton = 0;
    SelectParams.WhereValues = list.whereValues;
    SelectParams.Title = list.title;
    SelectParams.TableName = list.table;
    SelectParams.SearchCaptions = list.captions;
    SelectParams.SearchCount = list.searchCount;
    SelectParams.Fields = list.fields;
    SelectParams.Where = list.where;
    // Created once and kept for later selections; PageId therefore has to be set again each time.
    if (!Frmselect)
        Frmselect = new TFrmselect;
    Frmselect->PageId = list.pageId;
    const int result = ShowSelectForm();
    SelectParams.WhereValues.clear();
    return result == QDialog::Accepted ? SelectParams.Result : QString();
}

// Adds to a condition that the unit in unitField has one of the MZHBJ values in MzhbjFilterList,
// which attachControls loads. condition and unitField become part of the SQL text as they are. The
// arg call with three values replaces in one pass, so a "%2" inside condition is not taken for a
// place to fill.
QString TPaperInvoiceForm::ownUnitProjects(const QString &condition, const QString &unitField)
{
    return QStringLiteral("( %1 AND EXISTS (select 1 from bdc_swdjzb where %2=QYNM and MZHBJ in (%3)))")
        .arg(condition, unitField, MzhbjFilterList);
}

void TPaperInvoiceForm::takeProject(const QString &result, const QString &table, const QString &nameField,
                                    const QString &keyField, QString &name, QString &key, QString &date)
{
    const TDynamicString values = SplitString(result, QStringLiteral("|"));
    GetNamedValue(nameField, values, name);
    GetNamedValue(keyField, values, key);
    // The selected row may already hold the date; only if it does not is the table asked for it by
    // key. If that look-up fails, name and key are set all the same.
    if (GetNamedValue(QStringLiteral("CZRQ"), values, date))
        return;
    try {
        date = GetFieldValue(table, keyField, key, QStringLiteral("CZRQ"), QStringLiteral("VARCHAR"));
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
}

// ---- Kind and parties --------------------------------------------------------------------

void TPaperInvoiceForm::btnxzfpClick()
{
    TPickList list;
    list.title = QStringLiteral("选择发票");
    list.table = QStringLiteral("BM_PJBM");
    list.captions = QStringLiteral("票据名称");
    list.fields = QStringLiteral(",PJMC,");
    list.where = kind_.kindWhere;
    list.pageId = 2003;
    const QString result = pickFromList(list);
    if (!result.isEmpty())
        KindChosen(result);
}

// Takes over a chosen kind: its code goes to InvoiceKind, which is one of the invoice's keys, and
// the code and series boxes are refilled to match.
void TPaperInvoiceForm::KindChosen(const QString &result)
{
    const TDynamicString values = SplitString(result, QStringLiteral("|"));
    QString name, kind;
    GetNamedValue(QStringLiteral("PJMC"), values, name);
    GetNamedValue(QStringLiteral("PJBM"), values, kind);
    title_->setText(name);
    InvoiceKind = kind;
    FillFormCodeCombos(cbbfpdm_, cbbfpzgbm_, kind);
    centreTitle();
}

// The dialog is created once and kept. The payer fields are rewritten from PayerList only after
// OK; on cancel they keep their text.
void TPaperInvoiceForm::btn1Click()
{
    if (!frmfkfxz)
        frmfkfxz = new Tfrmfkfxz;
    if (frmfkfxz->exec() == QDialog::Accepted)
        ShowParties(true);
}

void TPaperInvoiceForm::btn2Click()
{
    if (!frmskfxz)
        frmskfxz = new Tfrmskfxz;
    if (frmskfxz->exec() == QDialog::Accepted)
        ShowParties(false);
}

// Writes names and numbers in the same order, so the n-th number belongs to the n-th name.
// Enterprises show their taxpayer number, others the number of their certificate.
void TPaperInvoiceForm::ShowParties(bool payers)
{
    const Tkjlistarr &list = payers ? PayerList : PayeeList;
    QStringList names, ids;
    for (const Tkjlist &p : list) {
        names << p.Name;
        ids << (p.IsEnterprise() ? p.NSRSBH : p.ZJH);
    }
    const QString sep = QStringLiteral(",");
    (payers ? payerNames_ : payeeNames_)->setText(TrimSeparator(names.join(sep), sep));
    (payers ? payerIds_ : payeeIds_)->setText(TrimSeparator(ids.join(sep), sep));
}

// ---- Save --------------------------------------------------------------------------------

void TPaperInvoiceForm::btnsaveClick()
{
    // All checks come before the question and share one try block, so a database error during any
    // of them ends the click before something is written.
    try {
        TMySQLQuery check(&DM->mysqlsrvrUpdate);
        QString blzq = GetSysParam(QStringLiteral("700"), QStringLiteral("blzq"));
        // A missing setting counts as a period of 0.
        if (blzq.isEmpty())
            blzq = QStringLiteral("0");
        const TSaveRefusal refusal = checkForSave(check, GetServerNow(), blzq);
        // An empty message means no objection. Otherwise warning selects the kind of box, and a
        // line number from 0 up moves the cursor to the line concerned; a negative one names no
        // line.
        if (!refusal.message.isEmpty()) {
            if (refusal.warning)
                ShowWarning(refusal.message);
            else
                ShowInfo(refusal.message);
            if (refusal.line >= 0)
                grid_->setCurrentCell(refusal.line, 0);
            return;
        }
        if (EntryMode) {
            if (cbbfpdm_->currentText().isEmpty()) {
                ShowInfo(QStringLiteral("发票代码不能为空!"));
                return;
            }
            if (edtFPHM_->text().isEmpty()) {
                ShowInfo(QStringLiteral("发票号码不能为空!"));
                return;
            }
            // In entry the keys come from the controls and have to be set before the check below
            // and before anything that uses keys().
            InvoiceNo = edtFPHM_->text();
            // The two boxes run in parallel: the index of the chosen code picks its series in
            // cbbfpzgbm_.
            InvoiceSeries = cbbfpzgbm_->itemText(cbbfpdm_->currentIndex());
        }
        for (const QString &k : {InvoiceNo, InvoiceKind, InvoiceSeries}) {
            // Blanks are cut off first, so " 0 " is refused like "0".
            if (k.trimmed().isEmpty() || k.trimmed() == QLatin1String("0")) {
                ShowInfo(QStringLiteral("票据号码、票据编码、字轨编码不允许为 空 或者 零 ，请重新选择！"));
                return;
            }
        }
        const QString refused = refuseSave();
        if (!refused.isEmpty()) {
            ShowInfo(refused);
            return;
        }
        // An invoice on its way to the bureau is not changed under it.
        if (ModifyMode && InvoiceTransferState(check, keys()) == 1) {
            ShowInfo(QStringLiteral("发票在传送状态，不允许修改！"));
            return;
        }
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
        return;
    }
    if (!ConfirmYesNo(QStringLiteral("是否确认保存数据?")))
        return;
    if (EntryMode)
        saveWhole(false);
    else if (ModifyMode && wholeReplacement())
        saveWhole(true);
    else if (ModifyMode)
        saveLinesOnly();
}

// Runs work between begin and commit. work must send its statements through the query it is given,
// as the transaction belongs to that connection. It fails either by returning false, which rolls
// back without a message from here, or by throwing DbError, which rolls back and reports it; no
// other exception is caught.
bool TPaperInvoiceForm::inTransaction(const std::function<bool(TMySQLQuery &)> &work)
{
    TMySQLQuery q(&DM->mysqlsrvrUpdate);
    auto rollback = [&q] {
        try {
            // Autocommit is switched back on here as after a commit, because other queries use the
            // same connection and would otherwise leave their changes uncommitted.
            q.SetSQL(QStringLiteral("rollback;set autocommit=1;"));
            q.ExecSQL();
        } catch (const DbError &) {
            // the connection is gone; the server drops the open transaction itself
        }
    };
    try {
        q.SetSQL(QStringLiteral("set autocommit=0;begin;"));
        q.ExecSQL();
        if (!work(q)) {
            rollback();
            return false;
        }
        q.SetSQL(QStringLiteral("commit;set autocommit=1;"));
        q.ExecSQL();
    } catch (const DbError &e) {
        rollback();
        ShowInfo(QStringLiteral("保存失败！") + e.Message());
        return false;
    }
    return true;
}

void TPaperInvoiceForm::saveWhole(bool replace)
{
    // Removal and insertion share one transaction, so if the insertion fails the old invoice is
    // still there. The && keeps the insertion from running when the removal has returned false.
    // After a failure linesChanged_ stays set.
    if (!inTransaction([&](TMySQLQuery &q) { return (!replace || removeInvoice(q)) && insertInvoice(q); }))
        return;
    linesChanged_ = false;
    ShowInfo(QStringLiteral("保存成功！"));
    if (!replace) {
        // A new invoice is saved once only: the controls are locked so that a second click cannot
        // insert it again. After a replacement they stay usable.
        for (const char *name : {"btnaddmx", "btndelmx", "btnsave", "Panel2", "Panel1"})
            Control(name)->setEnabled(false);
    }
}

void TPaperInvoiceForm::Button3Click()
{
    close();
}
