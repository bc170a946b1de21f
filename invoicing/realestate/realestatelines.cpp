/*
 * Keeps the lines of a real-estate invoice consistent while they are edited: it checks a changed
 * field, derives the dependent ones and refreshes footers and tax box. Changes enter through
 * SetField, which writes to Data and, once bound, calls LineFieldChange; that may call SetField
 * again, so one amount can ripple into the amount due, the price difference and the tax. Writing
 * to Data directly skips this chain and is used where no reaction is wanted. The checks work on
 * the current line and usually empty the refused field themselves. The pick methods supply SQL for
 * the choice lists and write the chosen row back in the order the checks need.
 */
#include "realestatelines.h"

#include <stdexcept>

#include "datamodule.h"
#include "messages.h"
#include "mysqlquery.h"
#include "publicfunctions.h"
#include "realestatesave.h"
#include "upublic.h"

namespace {

// Field names are compared without regard to case in SetField and LineFieldChange, so the mixed
// spelling here does no harm there.
const QString kJE = QStringLiteral("JE");
const QString kMJ = QStringLiteral("MJ");
const QString kDJ = QStringLiteral("DJ");
const QString kFCNM = QStringLiteral("fcnm");
const QString kBDCLPH = QStringLiteral("BDCLPH");
const QString kKXXZBM = QStringLiteral("KXXZBM");
const QString kKXXZ = QStringLiteral("kxxz");
const QString kXMNM = QStringLiteral("bdcxmnm");
const QString kWDYSK = QStringLiteral("wdysk");
const QString kYBYT = QStringLiteral("ybyt");
const QString kYGRJE = QStringLiteral("ygrje");
const QString kYE = QStringLiteral("ye");

// Commas are dropped, so "1,234.50" reads as 1234.50. Empty or unreadable text counts as zero,
// which is why callers that must tell empty from zero test the text first.
Money moneyOf(const QString &text)
{
    Money m;
    return Money::tryParse(RemoveCommas(text), m) ? m : Money();
}

QString cents(const Money &m) { return m.roundedToCents().toText(); }

// Opens sql with its values on the Select connection; false after a database
// error, which is shown.
bool openBound(TMySQLQuery &q, const QString &sql, const QList<std::pair<QString, QVariant>> &params = {})
{
    try {
        q.SetSQL(sql);
        for (const auto &[name, value] : params)
            q.SetParam(name, value);
        q.Open();
        return true;
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
        return false;
    }
}

// The sum of the house's lines on valid invoices already uploaded, with the
// extra nature condition.
Money uploadedLinesTotal(const QString &fcnm, const QString &natureCondition)
{
    // Callers pass the nature condition as fixed text, since it is appended to the SQL as it
    // stands; it has to start with a space and "and". A house without matching lines gives 0
    // through ifnull.
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    if (!openBound(q,
                   QStringLiteral(" select ifnull(sum(b.je),0) as je from FP_BDC_ZB A,FP_BDC_PMMX B where "
                                  "a.FPHM=b.FPHM and a.FPbm=b.FPbm and a.ZGBM=b.ZGBM and a.zfbj=0 and "
                                  "(a.csbj=0 or a.csbj=1) and b.FCNM=:FCNM ")
                       + natureCondition,
                   {{QStringLiteral("FCNM"), fcnm}}))
        throw std::runtime_error("query failed");
    // Reached only after a successful open. A failed one was shown by openBound and then thrown,
    // so that a caller cannot mistake it for a total of zero.
    return Money::parseOrZero(q.FieldByName(kJE).AsString());
}

}  // namespace

// The order carries meaning: position plus one is the stored code, so 建筑面积 is 1 and 套内面积 is 2.
// Inserting a name in front would shift the codes.
const QStringList &AreaKindNames()
{
    static const QStringList names = {QStringLiteral("建筑面积"), QStringLiteral("套内面积")};
    return names;
}

// A code other than 1 or 2, or text that is no number, gives an empty name.
QString AreaKindName(const QString &code)
{
    const int c = code.trimmed().toInt();
    return c == 1 || c == 2 ? AreaKindNames().at(c - 1) : QString();
}

// The reverse of AreaKindName; an unknown name gives an empty code, not "0".
QString AreaKindCode(const QString &name)
{
    const int i = int(AreaKindNames().indexOf(name.trimmed()));
    return i >= 0 ? QString::number(i + 1) : QString();
}

const QList<TLineColumn> &RealEstateLineColumns()
{
    static const QList<TLineColumn> columns = {
        {0, "bdcxmmc", "不动产项目名称", true, true},
        {1, "bdcxmnm", "不动产项目编号", false, true},
        {2, "BDCLPH", "销售的不动产楼牌号", true, true},
        {3, "MJLXSX", "面积类型属性", true, false},
        {4, "MJ", "面积(单位: m2)", true, false},
        {5, "DJ", "单价(单位:元/m2)", true, true},
        {6, "JE", "金额(元)", true, false},
        {7, "kxxz", "款 1.预售定金     项 2.预售购房款   性 3.售房款       质 4.其他(请注明)", true, true},
        {8, "wdysk", "未抵预售款", true, true},
        {9, "ybyt", "应补应退", true, true},
        {10, "htlb", "合同类型", true, true},
        {11, "htbh", "合同编码", true, false},
        {12, "zrjg", "交易价格", true, false},
        {13, "fcnm", "", false, true},
        {14, "KXXZBM", "", false, true},
        {15, "xmlb", "", false, true},
        {16, "ygrje", "原购入金额", false, false},
        {17, "ye", "余额", false, true},
    };
    return columns;
}

// Builds the owner filter for a query that joins the payee table under the alias b. The first
// payee decides between persons and enterprises, and the caller must choose the table by that same
// first payee.
TBoundSql BuildPayeeOwnerCondition(const Tjyfinfoarr &payees)
{
    TBoundSql out;
    // Without payees the condition matches nothing, so the pick stays empty instead of listing the
    // houses of other owners.
    if (payees.isEmpty()) {
        out.sql = QStringLiteral("(1=0)");
        return out;
    }
    const bool persons = payees.first().isPerson();
    QStringList terms;
    for (const Tjyfinfo &p : payees) {
        // One query joins one payee table, so payees of the other kind are left out.
        if (p.isPerson() != persons)
            continue;
        // Names are numbered by the parameters already collected, which keeps them distinct. Two
        // persons give OWNTYPE0, OWNNO1, OWNTYPE2 and OWNNO3; two enterprises give OWNNO0 and
        // OWNNO1.
        const int n = int(out.params.size());
        if (persons) {
            const QString type = QStringLiteral("OWNTYPE%1").arg(n);
            const QString no = QStringLiteral("OWNNO%1").arg(n + 1);
            terms << QStringLiteral("(b.ZJLXBM=:%1 and b.ZJH=:%2)").arg(type, no);
            out.params.append({type, p.ZJLXBM.trimmed()});
            out.params.append({no, p.ZJH.trimmed()});
        } else {
            const QString no = QStringLiteral("OWNNO%1").arg(n);
            terms << QStringLiteral("b.NSRSBH=:%1").arg(no);
            out.params.append({no, p.NSRSBH.trimmed()});
        }
    }
    out.sql = QStringLiteral("( ") + terms.join(QStringLiteral(" or ")) + QStringLiteral(" )");
    return out;
}

void TRealEstateLines::PrepareLineDataset()
{
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    // The condition 1=2 returns no rows: the query serves only to give Data its columns. Fields
    // without a column of their own in the table borrow one through an alias, as wdysk does from
    // JE.
    q.SetSQL(QStringLiteral(
        " select bdcxmmc,bdcxmnm,BDCLPH,BDCXMNM as kxxz,KXXZBM as xmlb,KXXZBM,MJLXSX,MJ,DJ,JE,bdcxmmc as htlb, "
        "KXXZBM as htlbbm,bdcxmmc as htbh,JE as zrjg,JE as wdysk,JE as ybyt,je as ygrje,je as ye  ,bdcxmnm as fcnm "
        "from BDC_FpMX_tmp where 1=2"));
    q.Open();
    Data = TClientDataSet();
    Data.LoadFrom(q);
    AmountList.clear();
    BalanceList.clear();
    AmountFooter = DueFooter = QStringLiteral("0.00");
    totalsChanged();
}

// The value is written before the handler runs, because the checks read it back from the current
// line. MJ, DJ and wdysk are not watched, so setting them starts no check.
void TRealEstateLines::SetField(const QString &name, const QString &value)
{
    Data.SetFieldValue(name, value);
    static const QStringList watched = {kJE, kXMNM, kBDCLPH, kKXXZBM, kYBYT, kYGRJE, kYE};
    if (bound_ && watched.contains(name, Qt::CaseInsensitive))
        LineFieldChange(name);
}

void TRealEstateLines::LineFieldChange(const QString &field)
{
    auto is = [&field](const QString &name) { return field.compare(name, Qt::CaseInsensitive) == 0; };
    if (is(kJE)) {
        // A refused amount is emptied through SetField, which runs this handler a second time for
        // the empty value; the outer call must then stop and not go on with the old one.
        if (Mode == 3 ? !CheckSecondHandAmount() : !CheckAmountAgainstHouseState())
            return;
        if (amountNegative() && !CheckRedLetterLine(2))
            return;
        RebuildAmountList();
        AmountFooter = cents(SumAmountList(AmountList));
        totalsChanged();
        // Follows the new total because writing ybyt comes back here and, in mode 1, shows the tax
        // on the amount list. In mode 3 the price difference leads to ye, and that to the tax on
        // the balances.
        ComputeAmountDue();
        if (Mode == 3)
            ComputePriceDifference();
    } else if (is(kBDCLPH)) {
        // The checks look at fcnm, not at the address text, so fcnm has to be set before BDCLPH.
        // The cheap comparison within the invoice comes before the database queries.
        if (!CheckHouseNotOnOtherLine() || !CheckHouseNotSold() || !CheckHouseNotUploadedToday())
            return;
        if (amountNegative() && !CheckRedLetterLine(1))
            return;
        if (!CheckHouseAgainstNature())
            return;
        // The open advance must be in wdysk before the amount due is worked out; wdysk is not
        // watched and would not trigger that itself.
        FillOpenPreSaleAmount();
        ComputeAmountDue();
    } else if (is(kKXXZBM)) {
        if (Mode == 3 && !CheckSecondHandNature())
            return;
        if (amountNegative() && !CheckRedLetterLine(3))
            return;
        if (!CheckHouseAgainstNature())
            return;
        SetColumnsForNature();
        ComputeAmountDue();
        // Last, because it may replace the amount through SetField, which then works out total and
        // amount due again for the new nature.
        ApplyNatureToArea();
    } else if (is(kYBYT)) {
        // The tax box stays on the amount total, the base the save writes and
        // the receipts are checked against; the amount due has its footer.
        RebuildAmountList();
        DueFooter = cents(FooterSum(kYBYT));
        if (Mode == 1)
            ShowAgentTaxAmount(SumAmountList(AmountList));
        totalsChanged();
    } else if (is(kYGRJE)) {
        ComputePriceDifference();
    } else if (is(kYE)) {
        RebuildBalanceList();
        ShowAgentTaxAmount(SumAmountList(BalanceList));
    } else if (is(kXMNM)) {
        FillOpenPreSaleAmount();
        if (Mode == 1)
            ShowAgentTaxAmount(SumAmountList(AmountList));
    }
}

// ---- Typed values -------------------------------------------------------------

// A typed or pasted value that is no number is refused at its cell, in the
// system's words, and the cell keeps what it held.
static bool refusedAsNoNumber(const QString &text)
{
    Money m;
    // Empty text is let through so that a cell can be cleared.
    if (text.trimmed().isEmpty() || Money::tryParse(RemoveCommas(text).trimmed(), m))
        return false;
    ShowWarning(QStringLiteral("'%1'不是有效的数值！").arg(text.trimmed()));
    return true;
}

void TRealEstateLines::AreaEntered(const QString &text)
{
    // Refused before anything is written; otherwise the unit price could change for an area that
    // is not accepted.
    if (refusedAsNoNumber(text))
        return;
    const Money amount = moneyOf(Field(kJE));
    Money area;
    // The unit price follows from amount and area to six places: 1000 over an area of 3 gives
    // 333.333333. A zero area is excluded because it cannot divide.
    if (!amount.isZero() && Money::tryParse(RemoveCommas(text), area) && !area.isZero())
        Data.SetFieldValue(kDJ, Money::ratio(amount, area, 6).toText(6));
    else if (text.trimmed() == QLatin1String("0"))
        Data.SetFieldValue(kDJ, QStringLiteral("0"));
    SetField(kMJ, text);
}

void TRealEstateLines::AmountEntered(const QString &text)
{
    if (refusedAsNoNumber(text))
        return;
    const Money area = moneyOf(Field(kMJ));
    Money amount;
    // Same derivation as for a typed area. The price goes to Data directly, while the amount goes
    // through SetField so that its checks and totals run.
    if (!area.isZero() && Money::tryParse(RemoveCommas(text), amount) && !amount.isZero())
        Data.SetFieldValue(kDJ, Money::ratio(amount, area, 6).toText(6));
    SetField(kJE, text);
}

// Pre-sale money has no area or unit price, so both are zeroed and locked. Sale and other names
// open them again; a name not listed here changes nothing.
void TRealEstateLines::NatureNameEntered(const QString &name)
{
    if (name == QStringLiteral("预售定金") || name == QStringLiteral("预售购房款")) {
        AreaReadOnly = PriceReadOnly = true;
        Data.SetFieldValue(kMJ, QStringLiteral("0"));
        Data.SetFieldValue(kDJ, QStringLiteral("0.00"));
    } else if (name == QStringLiteral("售房款") || name == QStringLiteral("其它(请注明)")
               || name == QStringLiteral("其它(未开票补开发票)")) {
        AreaReadOnly = PriceReadOnly = false;
        // With no area to multiply by, the unit price itself becomes the amount: area 0 and price
        // 5000 give an amount of 5000.
        if (moneyOf(Field(kMJ)).isZero() && !Field(kDJ).trimmed().isEmpty())
            SetField(kJE, Field(kDJ));
    }
}

void TRealEstateLines::DeleteCurrentLine()
{
    // An edit in progress is posted first, so that the delete works on a settled row.
    if (Data.GetState() != TClientDataSet::State::Browse)
        Data.Post();
    if (Data.RecordCount() == 0)
        return;
    // The locks came from the nature of the deleted line and must not carry over to the one that
    // becomes current.
    AreaReadOnly = PriceReadOnly = false;
    Data.Delete();
    RecomputeTotals();
    // The tax box follows the lines left, on the base the save uses.
    if (bound_)
        RefreshAgentTaxAmount();
}

// Rebuilds both lists and footers from all rows, without checks and without the tax box. It serves
// changes that bypass SetField, such as a deleted line or an invoice loaded for a void.
void TRealEstateLines::RecomputeTotals()
{
    RebuildAmountList();
    RebuildBalanceList();
    AmountFooter = cents(SumAmountList(AmountList));
    DueFooter = cents(FooterSum(kYBYT));
    totalsChanged();
}

// ---- Checks -------------------------------------------------------------------

bool TRealEstateLines::isSaleNature() const { return Field(kKXXZBM).trimmed().toInt() >= 30; }

// fcnm goes first. Clearing BDCLPH runs the house checks again, and with fcnm already empty they
// find no house and stop without repeating the message.
void TRealEstateLines::emptyHouse()
{
    SetField(kFCNM, QString());
    SetField(kBDCLPH, QString());
}

bool TRealEstateLines::CheckSecondHandAmount()
{
    if (!amountNegative())
        return true;
    ShowWarning(QStringLiteral("二手房金额不能为负数！"));
    SetField(kJE, QString());
    return false;
}

bool TRealEstateLines::CheckSecondHandNature()
{
    const QString code = Field(kKXXZBM).trimmed();
    // An empty code passes, so clearing the field below does not raise the warning again. Codes
    // from 30 up are sales.
    if (code.isEmpty() || code.toInt() >= 30)
        return true;
    ShowWarning(QStringLiteral("二手房只能选择销售！"));
    SetField(kKXXZBM, QString());
    return false;
}

bool TRealEstateLines::CheckAmountAgainstHouseState()
{
    const QString house = Field(kFCNM).trimmed();
    const QString amount = Field(kJE).trimmed();
    // With the house or the amount still missing there is nothing to compare yet; the empty amount
    // written after a refusal ends here too.
    if (house.isEmpty() || amount.isEmpty())
        return true;
    try {
        const int state = GetHouseSaleState(house);
        // A sold house (state 2) accepts negative amounts only.
        if (state == 2 && !amount.startsWith(QLatin1Char('-'))) {
            ShowWarning(QStringLiteral("该已售房产只能充红，请输入负数！"));
            SetField(kJE, QString());
            return false;
        }
        // An unsold house can be reversed up to what was invoiced. With 50000 issued, -50000
        // leaves 0 and passes, while -60000 leaves -10000 and is refused.
        if (state == 1 && amount.startsWith(QLatin1Char('-'))) {
            const Money issued = uploadedLinesTotal(house, QString());
            if ((moneyOf(amount) + issued).isNegative()) {
                ShowWarning(QStringLiteral("该未售房产充红金额大于已开票金额！\r\n充红金额：") + amount
                            + QStringLiteral("\r\n开票金额：") + cents(issued));
                SetField(kJE, QString());
                return false;
            }
        }
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// fieldKind names the field whose change led here, and that one is emptied on refusal: 1 the
// house, 2 the amount, 3 the nature. Until amount, nature and house are all present the check
// passes.
bool TRealEstateLines::CheckRedLetterLine(int fieldKind)
{
    const QString amount = Field(kJE).trimmed();
    const QString house = Field(kFCNM).trimmed();
    if (amount.isEmpty() || Field(kKXXZBM).trimmed().isEmpty() || house.isEmpty())
        return true;
    try {
        const bool sale = isSaleNature();
        // Sale and pre-sale lines are summed apart, with 30 as the border, so a reversed sale is
        // not set off against advances.
        const Money issued = uploadedLinesTotal(house, sale ? QStringLiteral(" and b.kxxzbm>=30")
                                                            : QStringLiteral(" and b.kxxzbm<30"));
        const Money rest = moneyOf(amount) + issued;
        QString message;
        // A sale must be reversed in full: with 300000 issued only -300000 passes. Pre-sale money
        // may be returned in part, so -20000 against 50000 is accepted and -60000 is not.
        if (sale && !rest.isZero())
            message = QStringLiteral("充红金额不等于销售金额！\r\n充红金额：");
        else if (!sale && rest.isNegative())
            message = QStringLiteral("充红金额大于预售金额！\r\n充红金额：");
        if (message.isEmpty())
            return true;
        ShowWarning(message + amount + QStringLiteral("\r\n发票金额：") + cents(issued));
        if (fieldKind == 1) {
            emptyHouse();
        } else if (fieldKind == 2) {
            SetField(kJE, QString());
        } else if (fieldKind == 3) {
            if (!sale)
                Data.SetFieldValue(kKXXZ, QString());
            SetField(kKXXZBM, QString());
        }
        return false;
    } catch (const std::exception &) {
        return false;
    }
}

bool TRealEstateLines::CheckHouseNotOnOtherLine()
{
    const QString house = Field(kFCNM).trimmed();
    if (house.isEmpty())
        return true;
    for (int r = 1; r <= Data.RecordCount(); ++r) {
        // The current row is skipped, as it would match itself.
        if (r == Data.RecNo() || Data.RowFieldValue(r, kFCNM).toString().trimmed() != house)
            continue;
        ShowWarning(QStringLiteral("该房产已经在本张发票的第%1行中，不能重复开具！").arg(r));
        emptyHouse();
        return false;
    }
    return true;
}

bool TRealEstateLines::CheckHouseNotSold()
{
    const int state = GetHouseSaleState(Field(kFCNM).trimmed());
    if (state == 1)
        return true;
    if (state == 3 || state == -1)
        return false;  // no such house (or no house left): stop without a message
    const QString amount = Field(kJE).trimmed();
    // A sold house passes with a negative amount, as a reversal, or with none yet; a positive
    // amount typed later is caught by CheckAmountAgainstHouseState.
    if (state == 2 && !amount.isEmpty() && !amount.startsWith(QLatin1Char('-'))) {
        ShowWarning(QStringLiteral("该房产已经销售！"));
        emptyHouse();
        return false;
    }
    return true;
}

bool TRealEstateLines::CheckHouseNotUploadedToday()
{
    const QString house = Field(kFCNM).trimmed();
    if (house.isEmpty())
        return true;
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    // CURDATE() + 0 turns the day into a yyyymmdd number, which is compared with the first eight
    // characters of JBLSH. Only sale lines on invoices that are not void count, and a failed query
    // refuses the house.
    if (!openBound(q,
                   QStringLiteral(" select count(*) as cnt from fp_bdc_zb a,fp_bdc_pmmx  b where a.fphm=b.fphm  and "
                                  "a.fpbm=b.fpbm and a.zgbm=b.zgbm and a.zfbj=0 and b.kxxzbm>=30  and  a.xmlb<200 "
                                  "and (a.csbj=1 or a.csbj=0) and b.fcnm=:FCNM and "
                                  " substring(a.JBLSH,1,8)= CURdate() + 0 "),
                   {{QStringLiteral("FCNM"), house}}))
        return false;
    if (q.FieldByName(QStringLiteral("cnt")).AsInteger() <= 0)
        return true;
    ShowWarning(QStringLiteral("该房产当日上传了，不允许销售！"));
    emptyHouse();
    return false;
}

// Returns FCSX as stored, where the callers treat 1 as unsold and 2 as sold. 3 also stands for a
// house that is not found and -1 for an error; no message is shown here.
int TRealEstateLines::GetHouseSaleState(const QString &fcnm)
{
    try {
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        q.SetSQL(QStringLiteral("select FCSX from bdc_fcdjb where fcnm =:FCNM "));
        q.SetParam(QStringLiteral("FCNM"), fcnm);
        q.Open();
        if (q.IsEmpty())
            return 3;
        return q.FieldByName(QStringLiteral("FCSX")).AsInteger();
    } catch (const std::exception &) {
        return -1;
    }
}

// Gives "0" after a failed query, for an unknown house and for a null area, so the caller always
// has a number to write.
QString TRealEstateLines::GetHouseBuildingArea(const QString &fcnm)
{
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    if (!openBound(q, QStringLiteral("select JZMJ from bdc_fcdjb where fcnm=:FCNM"), {{QStringLiteral("FCNM"), fcnm}})
        || q.IsEmpty() || q.FieldByName(QStringLiteral("JZMJ")).IsNull())
        return QStringLiteral("0");
    return q.FieldByName(QStringLiteral("JZMJ")).AsString();
}

// Runs from both the house and the nature change, so the rule holds whichever is chosen first. In
// either case it is the house that gets emptied.
bool TRealEstateLines::CheckHouseAgainstNature()
{
    const QString house = Field(kFCNM).trimmed();
    if (house.isEmpty() || Field(kKXXZBM).trimmed().isEmpty())
        return true;
    const int state = GetHouseSaleState(house);
    QString message;
    if (state == -1)
        message = QStringLiteral("出现异常！");
    else if (state == 2 && !isSaleNature())
        message = QStringLiteral("二手房不允许预售！");
    else if (state == 3)
        message = QStringLiteral("房产不存在！");
    if (message.isEmpty())
        return true;
    ShowWarning(message);
    emptyHouse();
    return false;
}

// ---- Derivations ---------------------------------------------------------------

void TRealEstateLines::FillOpenPreSaleAmount()
{
    // Needs the project as well as the house, so nothing is written while a line is still being
    // filled.
    const QString house = Field(kFCNM).trimmed();
    if (Field(kXMNM).trimmed().isEmpty() || house.isEmpty())
        return;
    SetField(kWDYSK, cents(moneyOf(GetHouseOpenAdvanceTotal(house))));
}

void TRealEstateLines::ComputeAmountDue()
{
    const QString amount = Field(kJE).trimmed();
    const QString open = Field(kWDYSK).trimmed();
    if (amount.isEmpty() || Field(kKXXZBM).trimmed().isEmpty() || open.isEmpty())
        return;
    // A sale is reduced by the advances still open: 500000 with 200000 open leaves 300000.00 due.
    // A pre-sale payment is due in full.
    const Money due = Field(kKXXZBM).trimmed().toInt() > 29 ? moneyOf(amount) - moneyOf(open) : moneyOf(amount);
    SetField(kYBYT, cents(due));
}

void TRealEstateLines::ComputePriceDifference()
{
    const QString amount = Field(kJE).trimmed();
    const QString bought = Field(kYGRJE).trimmed();
    // An empty purchase amount stops the calculation. The pick methods therefore put "0" into
    // ygrje, and the whole amount becomes the balance until a purchase amount is typed.
    if (amount.isEmpty() || bought.isEmpty())
        return;
    // 800000 sold and 500000 bought give a balance of 300000.00; writing it to ye refreshes the
    // balance list and the tax.
    SetField(kYE, cents(moneyOf(amount) - moneyOf(bought)));
}

void TRealEstateLines::ApplyNatureToArea()
{
    if (isSaleNature()) {
        // An area already entered is kept; only a zero one is replaced by the building area of the
        // house.
        if (moneyOf(Field(kMJ)).isZero())
            Data.SetFieldValue(kMJ, GetHouseBuildingArea(Field(kFCNM).trimmed()));
        // Without a unit price there is nothing to take: a typed amount stays.
        if (moneyOf(Field(kMJ)).isZero() && !Field(kDJ).trimmed().isEmpty())
            SetField(kJE, Field(kDJ));
    } else {
        Data.SetFieldValue(kMJ, QStringLiteral("0"));
        Data.SetFieldValue(kDJ, QStringLiteral("0.00"));
    }
}

// An empty nature reads as code 0 and gets the pre-sale locks. The amount can be typed in both
// cases.
void TRealEstateLines::SetColumnsForNature()
{
    if (isSaleNature()) {
        AreaReadOnly = false;
        AmountReadOnly = false;
        PriceReadOnly = true;
    } else {
        AreaReadOnly = PriceReadOnly = true;
        AmountReadOnly = false;
    }
}

void TRealEstateLines::ShowAgentTaxAmount(const Money &amount)
{
    // The box shows what the save writes and the invoice prints: the save's
    // own template rows, each rounded to cents (a total rounded once differs
    // by a cent for many amounts), by the template the save takes.
    if (Mode == 3 && TaxFree) {
        TaxAmountText.clear();
        totalsChanged();
        return;
    }
    Money tax;
    try {
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        // A mode 3 invoice without a template has no rows to add up and shows a tax of zero; the
        // other modes do not depend on TemplateCode here.
        if (Mode != 3 || !TemplateCode.trimmed().isEmpty())
            for (const realestate::TTemplateTax &row :
                 realestate::TemplateTaxRows(q, Mode, ChosenProjectKey, TemplateCode, false, amount))
                tax += row.tax;
    } catch (const DbError &e) {
        // After a database error the box keeps its former text instead of showing a zero that was
        // not worked out.
        ShowError(SqlErrorText(e));
        return;
    } catch (const std::exception &) {
        tax = Money();  // a template code that is no number: no template
    }
    TaxAmountText = cents(tax);
    totalsChanged();
}

// Uses AmountList or BalanceList as they stand, so these must be rebuilt first when rows have
// changed. Modes other than 1 and 3 leave the box alone.
void TRealEstateLines::RefreshAgentTaxAmount()
{
    if (Mode == 1)
        ShowAgentTaxAmount(SumAmountList(AmountList));
    else if (Mode == 3)
        ShowAgentTaxAmount(SumAmountList(BalanceList));
}

void TRealEstateLines::RebuildAmountList()
{
    AmountList.clear();
    for (int r = 1; r <= Data.RecordCount(); ++r)
        AmountList << Data.RowFieldValue(r, kJE).toString();
}

void TRealEstateLines::RebuildBalanceList()
{
    BalanceList.clear();
    for (int r = 1; r <= Data.RecordCount(); ++r)
        BalanceList << Data.RowFieldValue(r, kYE).toString();
}

// Sums the stored rows anew instead of adding up changes, so corrected or deleted lines need no
// special treatment.
Money TRealEstateLines::FooterSum(const QString &field) const
{
    QStringList texts;
    for (int r = 1; r <= Data.RecordCount(); ++r)
        texts << Data.RowFieldValue(r, field).toString();
    return SumAmountList(texts);
}

void TRealEstateLines::totalsChanged()
{
    if (OnTotalsChanged)
        OnTotalsChanged();
}

// ---- Picks ----------------------------------------------------------------------

namespace {
QString likeContains(const QString &text)
{
    QString escaped = text;
    // Backslashes are doubled before the wildcards are escaped; the other way round, the
    // backslashes just added would be doubled too. The text 5%_a becomes %5\%\_a%.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}
}  // namespace

TBoundSql TRealEstateLines::ProjectPickSql(const QString &payeeIdText, const Tjyfinfoarr &payees) const
{
    TBoundSql out;
    // One invoice keeps to one project: from the second line on the pick is limited to
    // ChosenProjectKey.
    const bool laterLine = Data.RecordCount() > 1;
    if (Mode != 3) {
        if (!laterLine) {
            out.sql = QStringLiteral(" select a.BDCXMMC,a.BDCXMNM,a.XMLBBM from BDC_BDCXMDJB a, BDC_SWDJZB b where "
                                     "b.NSRSBH like :PAYEENO and a.QYNM_KFDW=b.QYNM and a.csbj=0");
            out.params.append({QStringLiteral("PAYEENO"), likeContains(payeeIdText)});
        } else {
            out.sql = QStringLiteral(" select a.BDCXMMC,a.BDCXMNM,a.XMLBBM from BDC_BDCXMDJB a where "
                                     "a.bdcxmnm=:PROJECT and a.csbj=0");
            out.params.append({QStringLiteral("PROJECT"), ChosenProjectKey});
        }
        return out;
    }
    const TBoundSql owner = BuildPayeeOwnerCondition(payees);
    const bool person = !payees.isEmpty() && payees.first().isPerson();
    // Houses of the payees lead to their projects, so distinct is needed: an owner of three houses
    // in one project would otherwise see it three times.
    out.sql = QStringLiteral(" select distinct a.BDCXMMC,a.BDCXMNM,a.XMLBBM  from BDC_BDCXMDJB a, ")
              + (person ? QStringLiteral("BDC_ZRRXXB b") : QStringLiteral("BDC_SWDJZB b"))
              + QStringLiteral(",bdc_fcdjb c,bdc_fcbgb d where ");
    if (laterLine) {
        out.sql += QStringLiteral(" a.bdcxmnm=:PROJECT and ");
        out.params.append({QStringLiteral("PROJECT"), ChosenProjectKey});
    }
    out.sql += owner.sql + QStringLiteral(" and ")
               + (person ? QStringLiteral(" d.ZJLXBM=b.ZJLXBM and d.zjh=b.zjh and a.csbj=0 and c.fcsx=2 and ")
                         : QStringLiteral(" d.QYNM=b.QYNM and a.csbj=0 and c.fcsx=2 and "))
               + QStringLiteral(" (c.ZXRQ =99991231 OR c.ZXRQ='') AND c.CZRQ_FCBGB=d.czrq and "
                                "  c.fcnm=d.fcnm and d.ZRFBJ=2 and a.bdcxmnm=c.bdcxmnm");
    out.params += owner.params;
    return out;
}

void TRealEstateLines::ApplyProjectChoice(const QString &name, const QString &key, const QString &projectClass)
{
    Data.SetFieldValue(QStringLiteral("bdcxmmc"), name);
    Data.SetFieldValue(QStringLiteral("xmlb"), projectClass);
    // Set before the SetField below, because that one may recompute the tax, which looks up its
    // template rows by ChosenProjectKey.
    ChosenProjectKey = key;
    ChosenProjectName = name;
    SetField(kXMNM, key);
    // A house chosen earlier may belong to another project, so it has to be picked again.
    emptyHouse();
    if (Field(kYGRJE).isEmpty())
        SetField(kYGRJE, QStringLiteral("0"));
    Data.Post();
}

TBoundSql TRealEstateLines::HousePickSql(const Tjyfinfoarr &payees) const
{
    TBoundSql out;
    // The state shown is sold for fcsx 2, pre-sold when the valid pre-sale lines sum above zero,
    // and unsold otherwise. An advance of 50000 reversed by -50000 sums to 0 and shows as unsold
    // again.
    const QString head = QStringLiteral(
        " select e.fh,f.dz,e.fcnm, case  e.fcsx when 2 then '已销售' else case  when ifnull((select sum(b.je) from "
        "fp_bdc_zb a,fp_bdc_pmmx b where a.zfbj=0 and a.fphm=b.fphm and a.fpbm=b.fpbm and a.zgbm=b.zgbm and "
        "b.kxxzbm<30 and b.fcnm=e.fcnm ),0)>0 then '已预售' else '未销售' end end as state from bdc_fcdjb e,bm_dz f");
    out.params.append({QStringLiteral("PROJECT"), Field(kXMNM).trimmed()});
    if (Mode != 3) {
        // Outside mode 3 the payees play no part: the houses of the line's project are offered,
        // apart from those with fcsx 3.
        out.sql = head + QStringLiteral(" where e.fcsx<>3 and e.BDCXMNM=:PROJECT and (e.zxrq=99991231 or e.zxrq='') "
                                        "and f.qybj=1 and e.dzbm=f.dzbm and e.csbj=0  ");
        return out;
    }
    // The house's current ownership row is the change row of its date and key.
    const TBoundSql owner = BuildPayeeOwnerCondition(payees);
    const bool person = !payees.isEmpty() && payees.first().isPerson();
    out.sql = head + (person ? QStringLiteral(", BDC_ZRRXXB b") : QStringLiteral(", BDC_SWDJZB b"))
              + QStringLiteral(", bdc_fcbgb d where e.fcsx=2 and e.BDCXMNM=:PROJECT and (e.zxrq=99991231 or "
                               "e.zxrq='') and f.qybj=1 and e.dzbm=f.dzbm and e.csbj=0 and ")
              + owner.sql
              + (person ? QStringLiteral(" and d.ZJLXBM=b.ZJLXBM and d.zjh=b.zjh") : QStringLiteral(" and d.QYNM=b.QYNM"))
              + QStringLiteral(" and e.CZRQ_FCBGB=d.czrq and e.fcnm=d.fcnm and d.ZRFBJ=2 ");
    out.params += owner.params;
    return out;
}

void TRealEstateLines::ApplyHouseChoice(const QString &fcnm, const QString &address, const QString &room)
{
    // The key is written silently and the address through SetField, because the address change
    // starts the checks that read the key.
    Data.SetFieldValue(kFCNM, fcnm);
    SetField(kBDCLPH, address + QLatin1Char(' ') + room);
    // A check may have refused the house; the area follows only a house kept.
    if (!Field(kFCNM).isEmpty()) {
        const QString code = Field(kKXXZBM).trimmed();
        // A pre-sale line has no area; a sale, or a line whose nature is still open, takes the
        // building area.
        if (!code.isEmpty() && code.toInt() < 30)
            Data.SetFieldValue(kMJ, QStringLiteral("0"));
        else
            Data.SetFieldValue(kMJ, GetHouseBuildingArea(fcnm));
    }
    if (Field(kYGRJE).isEmpty())
        SetField(kYGRJE, QStringLiteral("0"));
    Data.Post();
}

// Lists only codes divisible by ten, such as 10, 20 and 30; a code such as 11 or 91 is not
// offered.
QString TRealEstateLines::NaturePickSql() { return QStringLiteral("select * from bm_kxxz where kxxzbm mod 10  = 0;"); }

void TRealEstateLines::ApplyNatureChoice(const QString &code, const QString &name)
{
    // The name goes in before the code, since the code's checks may refuse the choice and clear
    // fields of the line.
    Data.SetFieldValue(kKXXZ, name);
    SetField(kKXXZBM, code);
    if (Field(kYGRJE).isEmpty())
        SetField(kYGRJE, QStringLiteral("0"));
    Data.Post();
}

QString TRealEstateLines::ContractPickSql() { return QStringLiteral("select htlx,htlxbm from BM_HTLX"); }

void TRealEstateLines::ApplyContractChoice(const QString &code, const QString &name)
{
    // Neither field is watched, so a contract choice starts no check and no calculation by itself.
    // InvoiceFromForm takes the code from htlbbm.
    Data.SetFieldValue(QStringLiteral("htlbbm"), code);
    Data.SetFieldValue(QStringLiteral("htlb"), name);
    if (Field(kYGRJE).isEmpty())
        SetField(kYGRJE, QStringLiteral("0"));
    Data.Post();
}
