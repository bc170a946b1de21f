/*
 * Builds and checks the editable list of parties on one side of a payment, each with a percentage
 * share. SetParties copies a list into rows of controls, the buttons add, remove or fill rows, and
 * Parties reads names and shares back out of the edits. Each row also keeps the party record it
 * came from, so identity fields that have no edit survive the round trip. Row handlers find their
 * row by its box, since indexes shift on removal. CheckRows should pass before a caller accepts
 * Parties, which does not report bad input.
 */
#include "partyrows.h"

#include <algorithm>

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>

#include "publicfunctions.h"
#include "selectlist.h"
#include "texthelpers.h"
#include "tfrmcheckbox.h"
#include "tfrmselect.h"

// ---- Plain rules -----------------------------------------------------------------

TPartySide TPartySide::Payers()
{
    TPartySide s;
    s.payers = true;
    s.RowLabel = QStringLiteral("付款方");
    s.EmptyName = QStringLiteral("付款方不能为空！");
    s.BadShare = QStringLiteral("付款比例不对！");
    s.ZeroShare = QStringLiteral("付款比例不能为0！");
    s.BadTotal = QStringLiteral("付款比例总和必须100！");
    s.PersonTitle = QStringLiteral("选择付款人");
    s.EnterpriseTitle = QStringLiteral("选择付款企业");
    return s;
}

// Leaves payers at its default of false, which is how the two sides are told apart apart from
// their texts.
TPartySide TPartySide::Payees()
{
    TPartySide s;
    s.RowLabel = QStringLiteral("收款方");
    s.EmptyName = QStringLiteral("收款方不能为空！");
    s.BadShare = QStringLiteral("收款比例不对！");
    s.ZeroShare = QStringLiteral("收款比例不能为0！");
    s.BadTotal = QStringLiteral("收款比例总和必须100！");
    s.PersonTitle = QStringLiteral("选择收款人");
    s.EnterpriseTitle = QStringLiteral("选择收款企业");
    return s;
}

// Refuses a leading sign before the number parser runs, so "+50" fails as "-50" does. On that
// early return percent is left untouched, so callers must test the result before using it.
bool ParseShareText(const QString &text, Rate &percent)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+')))
        return false;
    return Rate::tryParse(t, percent);
}

// Stops at the first fault, so the user gets one message and one field to correct. When everything
// passes, row still holds the last index; callers must look at ok first.
TPartyCheck CheckPartyRows(const TPartySide &side, const QStringList &names, const QStringList &shares)
{
    TPartyCheck result;
    // The sum is kept in whole millionths, so adding many fractional shares brings in no rounding
    // error.
    qint64 total = 0;
    for (int i = 0; i < names.size(); ++i) {
        result.row = i;
        if (names.at(i).trimmed().isEmpty()) {
            result.ok = false;
            result.onName = true;
            result.message = side.EmptyName;
            return result;
        }
        Rate share;
        // A share list shorter than the name list is read as blank text and ends as BadShare
        // instead of an out-of-range access.
        if (!ParseShareText(i < shares.size() ? shares.at(i) : QString(), share)) {
            result.ok = false;
            result.message = side.BadShare;
            return result;
        }
        if (share.isZero()) {
            result.ok = false;
            result.message = side.ZeroShare;
            return result;
        }
        total += share.millionths();
    }
    // Both ends are allowed: three shares of 33.33 add up to 99.99 and pass, 50 and 49 give 99 and
    // pass, while 60 and 41 give 101 and fail. With no names the total is 0, so the check fails
    // with row at -1.
    if (total < 99 * Rate::kScale || total > 100 * Rate::kScale) {
        result.ok = false;
        result.row = int(names.size()) - 1;
        result.message = side.BadTotal;
    }
    return result;
}

// Builds one "or" term per usable party and negates the whole group. Two enterprises give
// "not(BDC_SWDJZB.QYNM=:EXKEY0X or BDC_SWDJZB.QYNM=:EXKEY1X)", with both keys in values. A party
// listed twice simply yields two equal terms.
TPartyExclusion PartyExclusion(const Tkjlistarr &parties, bool persons)
{
    TPartyExclusion c;
    QStringList parts;
    int n = 0;
    for (const Tkjlist &p : parties) {
        if (persons) {
            // A person without both a certificate type and a number cannot be identified, so rows
            // still empty and enterprise rows add no term.
            if (p.ZJLXBM <= 0 || p.ZJH.isEmpty())
                continue;
            // The closing X keeps one placeholder from being the beginning of another: without it,
            // EXTYPE1 would also begin EXTYPE10.
            const QString type = QStringLiteral("EXTYPE%1X").arg(n);
            const QString number = QStringLiteral("EXNO%1X").arg(n);
            parts << QStringLiteral("(BDC_ZRRXXB.ZJLXBM=:%1 and BDC_ZRRXXB.zjh=:%2)").arg(type, number);
            c.values.insert(type, p.ZJLXBM);
            c.values.insert(number, p.ZJH);
        } else {
            if (!p.IsEnterprise())
                continue;
            const QString key = QStringLiteral("EXKEY%1X").arg(n);
            parts << QStringLiteral("BDC_SWDJZB.QYNM=:%1").arg(key);
            c.values.insert(key, p.QYNM);
        }
        // Reached for accepted parties alone, so the numbers in the placeholders run without gaps
        // and do not match list positions.
        ++n;
    }
    // With no terms, where stays empty; "not()" would not be valid SQL.
    if (!parts.isEmpty())
        c.where = QStringLiteral("not(") + parts.join(QStringLiteral(" or ")) + QLatin1Char(')');
    return c;
}

// ---- The rows widget -------------------------------------------------------------------

namespace {
// Left edges and widths of a row's controls, as the dialog's design places them.
constexpr int kLabelX = 8, kLabelW = 44;
constexpr int kNameX = 54, kNameW = 180;
constexpr int kShareLabelX = 240, kShareLabelW = 100;
constexpr int kShareX = 270, kShareW = 52;
// The up-down starts where the share edit ends, 270 + 52 = 322, so the two look like one control.
// Moving or widening the edit means moving this too.
constexpr int kUpDownX = 322, kUpDownW = 18;
constexpr int kPickX = 236 + 130, kPickW = 22;
constexpr int kAddX = 392, kAddW = 22;
constexpr int kRowWidth = 420;
}  // namespace

// Starts with an empty list, which SetParties turns into one row at 100. The widget therefore has
// a row from the start, and RemoveRow never takes the first one away.
TPartyRows::TPartyRows(const TPartySide &side, QWidget *parent) : QWidget(parent), side_(side)
{
    setObjectName(QStringLiteral("PartyRows"));
    SetParties({});
}

// Creates the controls of one row and wires them, but leaves adding the row to rows_ to the
// caller. The index decides the starting position and whether the last button adds or removes;
// handlers must not rely on it later.
TPartyRows::Row TPartyRows::makeRow(int index, const Tkjlist &party)
{
    Row r;
    // Keeps the whole record, because Parties starts from it and overwrites just the name and the
    // share.
    r.party = party;
    r.box = new QWidget(this);
    r.box->setGeometry(0, index * kRowHeight, kRowWidth, kRowHeight);
    r.label = new QLabel(side_.RowLabel, r.box);
    r.label->setGeometry(kLabelX, 3, kLabelW, 16);
    r.name = new QLineEdit(r.box);
    r.name->setReadOnly(true);
    r.name->setGeometry(kNameX, 0, kNameW, 21);
    r.shareLabel = new QLabel(QStringLiteral("比例            %"), r.box);
    r.shareLabel->setGeometry(kShareLabelX, 3, kShareLabelW, 16);
    r.share = new QLineEdit(r.box);
    r.share->setGeometry(kShareX, 0, kShareW, 21);
    // Sends the edit's key presses through eventFilter, which limits what can be typed as a share.
    r.share->installEventFilter(this);
    r.upDown = new QSpinBox(r.box);
    r.upDown->setRange(0, 100);
    r.upDown->setSingleStep(10);
    r.upDown->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    r.upDown->setGeometry(kUpDownX, 0, kUpDownW, 21);
    r.pick = new QToolButton(r.box);
    r.pick->setText(QStringLiteral("..."));
    r.pick->setGeometry(kPickX, 0, kPickW, 21);
    r.addRemove = new QToolButton(r.box);
    r.addRemove->setText(index == 0 ? QStringLiteral("+") : QStringLiteral("X"));
    r.addRemove->setGeometry(kAddX, 0, kAddW, 21);
    if (index == 0) {
        // The first row's controls are the dialog's design controls.
        r.label->setObjectName(QStringLiteral("lblskf"));
        r.name->setObjectName(QStringLiteral("edtskf"));
        r.shareLabel->setObjectName(QStringLiteral("lblskfbl"));
        r.share->setObjectName(QStringLiteral("edtskfbl"));
        r.upDown->setObjectName(QStringLiteral("ud1"));
        r.pick->setObjectName(QStringLiteral("btnskfcx"));
        r.addRemove->setObjectName(QStringLiteral("btn2"));
    }
    r.name->setText(party.Name);
    r.share->setText(party.Share.toText(0));
    {
        const QSignalBlocker block(r.upDown);
        // The up-down holds whole numbers, so a share of 33.5 sets it to 33, and values outside 0
        // to 100 are clamped.
        r.upDown->setValue(int(std::clamp<qint64>(party.Share.millionths() / Rate::kScale, 0, 100)));
    }
    QWidget *box = r.box;
    QLineEdit *share = r.share;
    // Connected after the starting value is set, so a share such as 33.5 keeps its decimals in the
    // edit until the user works the up-down.
    connect(r.upDown, &QSpinBox::valueChanged, share, [share](int v) { share->setText(QString::number(v)); });
    // Captures the box, not the index: once row 1 is removed, the former row 2 is row 1, and a
    // stored index would point at the wrong party.
    connect(r.pick, &QToolButton::clicked, this, [this, box] { btnskfcxClick(indexOf(box)); });
    if (index == 0)
        connect(r.addRemove, &QToolButton::clicked, this, [this] { btn2Click(); });
    else
        connect(r.addRemove, &QToolButton::clicked, this, [this, box] { RemoveRow(indexOf(box)); });
    // Qt keeps a child hidden when it is added to a parent that is already visible, so a row added
    // by "+" needs this call.
    r.box->show();
    return r;
}

// Compares pointers without following them, so a box that has since been removed yields -1, a
// value the row methods turn away.
int TPartyRows::indexOf(const QWidget *box) const
{
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_.at(i).box == box)
            return i;
    return -1;
}

// Closes the gap left by a removed row and fits the widget to its rows: three rows of 22 pixels
// make it 66 high. Call it after every change to rows_.
void TPartyRows::relayout()
{
    for (int i = 0; i < rows_.size(); ++i)
        rows_.at(i).box->move(0, i * kRowHeight);
    setMinimumSize(kRowWidth, int(rows_.size()) * kRowHeight);
    resize(kRowWidth, int(rows_.size()) * kRowHeight);
}

void TPartyRows::clearRows()
{
    for (Row &r : rows_) {
        // Deletion waits for the event loop, so hiding comes first; otherwise the old rows would
        // stay on screen over the new ones for a while.
        r.box->hide();
        r.box->deleteLater();
    }
    rows_.clear();
}

// Replaces all rows, discarding whatever was typed in them.
void TPartyRows::SetParties(const Tkjlistarr &parties)
{
    const int before = int(rows_.size());
    clearRows();
    Tkjlistarr list = parties;
    if (list.isEmpty()) {
        Tkjlist empty;
        empty.Share = Rate::fromInt(100);
        list.append(empty);
    }
    for (int i = 0; i < list.size(); ++i) {
        Tkjlist p = list.at(i);
        p.FirstRow = i == 0 ? 1 : 0;
        rows_.append(makeRow(i, p));
    }
    relayout();
    // Reports the net change: going from one row to three emits 44. The constructor's call emits
    // nothing, since before is 0 there.
    if (before > 0 && before != rows_.size())
        emit HeightChanged((int(rows_.size()) - before) * kRowHeight);
}

// Also runs while the user is still editing, from btnskfcxClick, so it has to accept unfinished
// input: a share that cannot be parsed becomes a default Rate instead of an error.
Tkjlistarr TPartyRows::Parties() const
{
    Tkjlistarr out;
    for (const Row &r : rows_) {
        Tkjlist p = r.party;
        p.Name = r.name->text();
        Rate share;
        p.Share = ParseShareText(r.share->text(), share) ? share : Rate();
        out.append(p);
    }
    return out;
}

bool TPartyRows::btn2Click()
{
    // The test comes before the row is added, so with MaxRows at 2 the third row is refused.
    if (MaxRows > 0 && rows_.size() >= MaxRows) {
        ShowInfo(LimitMessage);
        return false;
    }
    // The new index equals the current count, which is at least 1, so the row gets "X" and not
    // "+".
    rows_.append(makeRow(int(rows_.size()), Tkjlist{}));
    relayout();
    emit HeightChanged(kRowHeight);
    return true;
}

void TPartyRows::RemoveRow(int index)
{
    if (index <= 0 || index >= rows_.size())
        return;  // the first row has "+", not "X"
    Row r = rows_.takeAt(index);
    r.box->hide();
    // The click being handled comes from a button inside this box. Deleting the box at once would
    // destroy the sender in the middle of its own signal.
    r.box->deleteLater();
    relayout();
    emit HeightChanged(-kRowHeight);
}

// Asks for the kind of party, fills the shared SelectParams, runs the selection list and hands the
// result to PersonChosen or EnterpriseChosen. Any answer to the first question other than accept
// leads to the enterprise list.
void TPartyRows::btnskfcxClick(int index)
{
    if (index < 0 || index >= rows_.size())
        return;
    if (!frmcheckbox)
        frmcheckbox = new Tfrmcheckbox(window());
    const bool person = frmcheckbox->exec() == QDialog::Accepted;
    // The parties already listed are not offered again.
    Tkjlistarr listed = Parties();
    // The exclusion covers both sides and also the party now in this row, so picking again offers
    // a different one.
    if (Peer)
        listed += Peer->Parties();
    const TPartyExclusion exclusion = PartyExclusion(listed, person);
    SelectParams.ShowTempHouse = 0;
    SelectParams.KeepAddButton = 0;
    SelectParams.Where = exclusion.where;
    SelectParams.WhereValues = exclusion.values;
    if (person) {
        SelectParams.Title = side_.PersonTitle;
        SelectParams.TableName = QStringLiteral("BDC_ZRRXXB");
        SelectParams.SearchCaptions = QStringLiteral("证件号,姓名");
        SelectParams.SearchCount = 2;
        SelectParams.Fields = QStringLiteral("ZJH,XM,ZJLXBM");
    } else {
        SelectParams.Title = side_.EnterpriseTitle;
        SelectParams.TableName = QStringLiteral("BDC_SWDJZB");
        SelectParams.SearchCaptions = QStringLiteral("企业名称,地税编码,纳税人识别号");
        SelectParams.SearchCount = 3;
        SelectParams.Fields = QStringLiteral("QYID,QYMC,NSRSBH,DZ");
    }
    if (!Frmselect)
        Frmselect = new TFrmselect(window());
    Frmselect->PageId = person ? PersonPageId : EnterprisePageId;
    // Remembers the row by its box, because the selection form runs before the index is used
    // again.
    const QWidget *box = rows_.at(index).box;
    const int result = ShowSelectForm();
    SelectParams.WhereValues.clear();
    // Looks the row up afresh; if it is gone, index becomes -1 and the choice is dropped.
    index = indexOf(box);
    if (result != QDialog::Accepted || SelectParams.Result.isEmpty() || index < 0)
        return;
    if (person)
        PersonChosen(index, SelectParams.Result);
    else
        EnterpriseChosen(index, SelectParams.Result);
}

// Turns the row into a person: the enterprise fields are reset so that the record does not
// describe both kinds at once. The share is not touched. A certificate type that is no number
// becomes 0, and PartyExclusion then skips this person.
void TPartyRows::PersonChosen(int index, const QString &result)
{
    if (index < 0 || index >= rows_.size())
        return;
    Row &r = rows_[index];
    const TDynamicString values = SplitString(result, QStringLiteral("|"));
    QString name, type, number;
    GetNamedValue(QStringLiteral("XM"), values, name);
    GetNamedValue(QStringLiteral("ZJLXBM"), values, type);
    GetNamedValue(QStringLiteral("ZJH"), values, number);
    r.party.QYNM = QStringLiteral("0");
    r.party.NSRSBH.clear();
    r.party.ZJLXBM = type.trimmed().toInt();
    r.party.ZJH = number;
    r.name->setText(name);
    r.party.Name = name;
}

// The counterpart for enterprises. Clearing ZJLXBM and ZJH keeps a person chosen earlier in this
// row out of the next person exclusion.
void TPartyRows::EnterpriseChosen(int index, const QString &result)
{
    if (index < 0 || index >= rows_.size())
        return;
    Row &r = rows_[index];
    const TDynamicString values = SplitString(result, QStringLiteral("|"));
    QString name, key, number;
    GetNamedValue(QStringLiteral("QYMC"), values, name);
    GetNamedValue(QStringLiteral("QYNM"), values, key);
    GetNamedValue(QStringLiteral("NSRSBH"), values, number);
    r.party.ZJLXBM = 0;
    r.party.ZJH.clear();
    r.party.QYNM = key;
    r.party.NSRSBH = number;
    r.name->setText(name);
    r.party.Name = name;
}

// Checks the texts as they stand in the edits, not the stored records, so a share typed a moment
// ago counts.
bool TPartyRows::CheckRows()
{
    QStringList names, shares;
    for (const Row &r : rows_) {
        names << r.name->text();
        shares << r.share->text();
    }
    const TPartyCheck check = CheckPartyRows(side_, names, shares);
    if (check.ok)
        return true;
    ShowInfo(check.message);
    if (check.row >= 0 && check.row < rows_.size()) {
        QLineEdit *edit = check.onName ? rows_.at(check.row).name : rows_.at(check.row).share;
        edit->setFocus();
    }
    return false;
}

// This and the next two accessors return null outside the rows. The pointers last until the row is
// removed or SetParties rebuilds the list, so they should not be kept.
QLineEdit *TPartyRows::NameEdit(int index) const
{
    return index >= 0 && index < rows_.size() ? rows_.at(index).name : nullptr;
}

QLineEdit *TPartyRows::ShareEdit(int index) const
{
    return index >= 0 && index < rows_.size() ? rows_.at(index).share : nullptr;
}

QSpinBox *TPartyRows::UpDown(int index) const
{
    return index >= 0 && index < rows_.size() ? rows_.at(index).upDown : nullptr;
}

bool TPartyRows::eventFilter(QObject *watched, QEvent *event)
{
    // The share key filter: no sign; digits, one point, two decimals at most.
    if (event->type() == QEvent::KeyPress) {
        auto *edit = qobject_cast<QLineEdit *>(watched);
        auto *key = static_cast<QKeyEvent *>(event);
        // Backspace, arrows and shortcuts such as Ctrl+V carry no printable text and pass through.
        // Pasted text therefore avoids this filter, and CheckPartyRows remains the real test of a
        // share.
        if (edit && !key->text().isEmpty() && key->text().at(0).isPrint()) {
            const QChar c = key->text().at(0);
            // Returning true swallows the key, so the refused character never reaches the edit.
            if (c == QLatin1Char('-') || FilterMoneyKey(edit, c).isNull())
                return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
