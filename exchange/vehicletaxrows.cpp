/*
 * Turns the rows of an imported sheet into records of a dataset and reports which columns of each
 * row fail. AppendVehicleTaxRows leads each row through ConvertVehicleTaxCells, CheckVehicleTaxRow
 * and writeRow. Conversion does not stop at an unreadable number but stores a marker value, which
 * the checks then meet like any other wrong value. A row that fails is still added, so that it can
 * be shown, and its entry names the columns. The lookups have to be loaded beforehand, as the
 * checks take certificate types and rates from them.
 */
#include "vehicletaxrows.h"

#include <limits>

#include "clientdataset.h"
#include "mysqlquery.h"
#include "mysqlserver.h"
#include "servertime.h"
#include "texthelpers.h"

using namespace Qt::StringLiterals;

namespace {

// Markers in the amount fields: the first for a cell that is no number, the second for an empty
// cell where empty must not pass as a typed 0.
const Money kNotANumber = Money::fromYuan(NotANumber);
const Money kNoValue = Money::fromYuan(NoValue);

qint64 readInteger(const QString &cell)
{
    bool ok = false;
    // Text such as "12.0" or "abc" gives NotANumber, and so does an empty cell;
    // ConvertVehicleTaxCells tests for empty first where that should mean 0.
    const qint64 value = cell.trimmed().toLongLong(&ok);
    return ok ? value : NotANumber;
}

Money readDecimal(const QString &cell, const Money &whenEmpty)
{
    if (cell.trimmed().isEmpty())
        return whenEmpty;
    Money value;
    return Money::tryParse(cell, value) ? value : kNotANumber;
}

bool onlyDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// The sign of a number text as a number: NotANumber negative, empty or zeros 0.
int numberTextSign(const QString &text)
{
    // The text is scanned and not converted, so a certificate number of any length cannot
    // overflow: "000" gives 0 and "0012" gives 1.
    const QString t = text.trimmed();
    if (t.startsWith(u'-'))
        return -1;
    for (const QChar c : t)
        if (c >= u'1' && c <= u'9')
            return 1;
    return 0;
}

// Whole units of a four-place count, halves to the even neighbour.
qint64 roundHalfEven(qint64 units, qint64 scale)
{
    qint64 q = units / scale;
    qint64 r = units % scale;
    // The remainder takes the sign of the dividend in C++, so a negative one is shifted to count
    // up from the lower whole number. With scale 10000, 25000 gives 2 and 35000 gives 4; -5000
    // becomes q -1 and r 5000, and the odd q goes up to 0.
    if (r < 0) {
        r += scale;
        --q;
    }
    if (2 * r > scale || (2 * r == scale && (q & 1)))
        ++q;
    return q;
}

QString dateText(qint64 value)
{
    return QString::number(value);
}

bool validDate(qint64 value)
{
    // An empty cell arrives as 0 and fails before its text is looked at.
    return value > 0 && IsDateStr(dateText(value));
}

// Collects failed columns as "12~13~". A column that fails several checks is listed several times.
// The "~" is also what tells an entry with errors from one without.
struct Entry {
    QString text;
    void add(std::initializer_list<int> columns)
    {
        for (int c : columns)
            text += QString::number(c) + u'~';
    }
};

bool fitsInt(qint64 v)
{
    return v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max();
}

// decimal(precision, places): at most places decimals and precision digits.
bool fitsDecimal(const Money &m, int precision, int places)
{
    // The smallest step the column can hold, in units of 1/10000: with two places it is 100, so
    // 12.345 (123450 units) leaves 50 and does not fit. With four places or more the step stays 1.
    qint64 step = 1;
    for (int i = places; i < 4; ++i)
        step *= 10;
    if (m.units() % step != 0)
        return false;
    qint64 limit = Money::kScale;
    for (int i = 0; i < precision - places; ++i) {
        // The next factor of ten would overflow, which means the column's limit lies beyond what
        // Money can hold, so the value fits.
        if (limit > std::numeric_limits<qint64>::max() / 10)
            return true;
        limit *= 10;
    }
    return m.units() > -limit && m.units() < limit;
}

// A key part as the int column takes it; a text that is no number stays text.
QVariant keyValue(const QString &text)
{
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    return ok ? QVariant(v) : QVariant(text);
}

void writeRow(TClientDataSet &t, const VehicleTaxRow &row)
{
    // The dataset must already have a record open for writing. Amounts are passed as text, so that
    // no binary fraction gets into them.
    const auto set = [&t](const char *name, const QVariant &value) { t.SetFieldValue(QLatin1String(name), value); };
    const auto amount = [](const Money &m) { return QVariant(m.toText()); };
    set("BXDH", row.BXDH);
    set("NSRSBH", row.NSRSBH);
    set("ZJBM", row.ZJBM);
    set("ZJBH", row.ZJBH);
    set("NSRMC", row.NSRMC);
    set("CCH", row.CCH);
    set("CJH", row.CJH);
    set("FDJHM", row.FDJHM);
    set("CPXH", row.CPXH);
    set("BXBLRQ", row.BXBLRQ);
    set("CCLXBM", row.CCLXBM);
    set("ZSPMBM", row.ZSPMBM);
    set("PL", amount(row.PL));
    // The seats column holds whole numbers; anything else has failed its check.
    set("HDZKRS", row.HDZKRS.units() % Money::kScale == 0 ? QVariant(row.HDZKRS.units() / Money::kScale)
                                                         : amount(row.HDZKRS));
    set("ZZDW", amount(row.ZZDW));
    set("JSRQ", row.JSRQ);
    set("SSQSRQ", row.SSQSRQ);
    set("SSZZRQ", row.SSZZRQ);
    set("DWSE", amount(row.DWSE));
    set("YNSE", amount(row.YNSE));
    set("YHXMBM", row.YHXMBM);
    set("MZSE", amount(row.MZSE));
    set("JMSE", amount(row.JMSE));
    set("JMSPZH", row.JMSPZH);
    set("YJSE", amount(row.YJSE));
    set("SPH", row.SPH);
    set("DNYJ", amount(row.DNYJ));
    set("DBSE", amount(row.DBSE));
    set("DSSKYZNJ", amount(row.DSSKYZNJ));
    set("ZNJ", amount(row.ZNJ));
}

} // namespace

// The functions below do not touch this list; they append to the one they are handed.
QStringList ImportErrorList;

void AppendVehicleTaxRows(const QList<QStringList> &sheetRows, const VehicleTaxBatch &batch,
                          const VehicleTaxLookups &lookups, TClientDataSet &target, QStringList &entries,
                          const std::function<void(int)> &progress)
{
    const QVariant czrq = keyValue(batch.CZRQ);
    const QVariant czybm = keyValue(batch.CZYBM);
    const QVariant sbh = keyValue(batch.SBH);
    for (int n = 1; n <= sheetRows.size(); ++n) {
        if (progress)
            progress(n);
        // The check has to run before the record is written, because it changes the row: messages
        // and negative codes replace some of the faulty values. The number n serves both as XH and
        // as the entry's number, which ties an entry to its record.
        VehicleTaxRow row = ConvertVehicleTaxCells(sheetRows.at(n - 1));
        const QString entry = CheckVehicleTaxRow(row, n, lookups);
        target.Append();
        try {
            target.SetFieldValue(u"CZRQ"_s, czrq);
            target.SetFieldValue(u"CZYBM"_s, czybm);
            target.SetFieldValue(u"SBH"_s, sbh);
            target.SetFieldValue(u"CSBJ"_s, u"2"_s);
            target.SetFieldValue(u"JYM"_s, u""_s);
            target.SetFieldValue(u"XH"_s, n);
            writeRow(target, row);
            target.Post();
        } catch (...) {
            // The half-filled record is discarded before the error goes on to the caller; records
            // posted earlier stay in the dataset. The entry is appended after the post, so entries
            // and posted records keep the same count.
            target.Cancel();
            throw;
        }
        entries.append(entry);
    }
}

VehicleTaxLookups LoadVehicleTaxLookups(TMySQLQuery &query)
{
    VehicleTaxLookups lookups;
    query.SetSQL(u"select ZJLXBM from BM_ZJLX where QYBJ=1 and ZJLXBM<80"_s);
    query.Open();
    for (query.First(); !query.Eof(); query.Next())
        ++lookups.certificateTypes[query.FieldByName(u"ZJLXBM"_s).AsLargeInt()];
    query.Close();
    try {
        query.SetSQL(u"select ZSPMBM, SL from BM_ZSPM where QYBJ=1 and ZSPMBM between 1116100 and 1116502"_s);
        query.Open();
        for (query.First(); !query.Eof(); query.Next()) {
            Rate rate;
            // Thrown as a DbError so that an unreadable rate ends in the same handler as a failed
            // query. The load then goes on without rates: those read so far are dropped, and
            // CheckItemRate answers -3 for each item. An error in the first select, in contrast,
            // reaches the caller.
            if (!Rate::tryParse(query.FieldByName(u"SL"_s).AsString(), rate))
                throw DbError(kClientSideError, u"税率不是数字"_s);
            lookups.itemRates[query.FieldByName(u"ZSPMBM"_s).AsLargeInt()].append(rate);
        }
        query.Close();
    } catch (const DbError &) {
        query.Close();
        lookups.itemRates.clear();
        lookups.itemRatesFailed = true;
    }
    return lookups;
}

bool IsNumberText(const QString &text)
{
    if (!onlyDigits(text))
        return false;
    // Ten digits or fewer always pass. In a longer text the digits from the eleventh on must fit a
    // 64-bit integer: 28 digits leave 18 and pass, 29 digits leave 19 and pass up to
    // 9223372036854775807.
    if (text.size() < 11)
        return true;
    bool ok = false;
    text.mid(10).toLongLong(&ok);
    return ok;
}

bool IsReliefItem(qint64 code)
{
    return code >= 70101 && code <= 70107;
}

bool IsValidCertificateType(const VehicleTaxLookups &lookups, qint64 code)
{
    return lookups.certificateTypes.value(code) == 1;
}

// Gives 0 when the rate agrees, -1 when it differs, -2 when the item is no number or does not have
// exactly one rate, and -3 when the rates could not be loaded. A DWSE of 60 is 600000 units, times
// 100 makes 60000000 millionths.
int CheckItemRate(const VehicleTaxLookups &lookups, const QString &item, const Money &dwse)
{
    if (lookups.itemRatesFailed)
        return -3;
    bool ok = false;
    const qint64 code = item.trimmed().toLongLong(&ok);
    if (!ok)
        return -2;
    const auto rates = lookups.itemRates.value(code);
    if (rates.size() != 1)
        return -2;
    // SL carries six places, an amount four: compared exactly in millionths.
    return rates.first().millionths() == dwse.units() * (Rate::kScale / Money::kScale) ? 0 : -1;
}

int CheckKindAndItem(const QString &kind, const QString &item, const Money &displacement, qint64 seats,
                     const Money &weight)
{
    // A positive result means kind and item agree. Otherwise -1 blames the weight, -2 the seats,
    // -3 the displacement, -4 an item that does not belong to the kind, and -10 a kind that is not
    // known.
    const QString k = kind.trimmed();
    const QString text = item.trimmed();
    bool isInt = false;
    const qint64 code = text.toLongLong(&isInt);
    const auto byWeight = [&](std::initializer_list<const char *> items) {
        for (const char *accepted : items)
            if (text == QLatin1String(accepted))
                return weight.units() > 0 ? 1 : -1;
        return -4;
    };
    if (k == u"242")
        return text == u"1116400" ? 1 : -4;
    if (k == u"251") {
        if (!isInt || code < 1116101 || code > 1116107)
            return -4;
        // Litres x 100 to a whole number: units are 1/10000, so /100.
        const qint64 d = roundHalfEven(displacement.units(), 100);
        // Class n runs from above bounds[n] up to and including bounds[n + 1]. A displacement of
        // 1.6 is 16000 units, so d is 160 and falls in class 1, item 1116102; 2.0 gives 200 and
        // class 2, item 1116103. A displacement of 0 fits no class.
        static const qint64 bounds[] = {0, 100, 160, 200, 250, 300, 400};
        const int cls = int(code - 1116101);
        const bool above = d > bounds[cls];
        // The last class has no upper bound. Testing for it first also keeps bounds[7], past the
        // end of the array, from being read.
        const bool within = cls == 6 || d <= bounds[cls + 1];
        return above && within ? 3 : -3;
    }
    if (k == u"252") {
        if (isInt && code == 1116211)
            return seats >= 10 && seats <= 19 ? 2 : -2;
        if (isInt && code == 1116212)
            return seats >= 20 ? 2 : -2;
        return -4;
    }
    if (k == u"253")
        return byWeight({"1116220"});
    if (k == u"254")
        return byWeight({"1116300"});
    if (k == u"255")
        return byWeight({"1116501", "1116502"});
    return -10;
}

VehicleTaxRow ConvertVehicleTaxCells(const QStringList &cells)
{
    // A row shorter than the sheet's width reads as if its missing cells were empty. Column 0 is
    // not used, and the column numbers here are the ones the check's entries name.
    const auto cell = [&](int column) { return column < cells.size() ? cells.at(column) : QString(); };
    const auto text = [&](int column) { return cell(column).isNull() ? QString(u""_s) : cell(column); };
    const auto integer = [&](int column) {
        return cell(column).trimmed().isEmpty() ? qint64(0) : readInteger(cell(column));
    };
    const auto decimal = [&](int column) { return readDecimal(cell(column), Money()); };
    const auto numberText = [&](int column) {
        const QString c = cell(column);
        // The cell is not trimmed, so one holding blanks is not empty and gets the marker text,
        // which the certificate checks then report.
        if (c.isEmpty())
            return QStringLiteral("0");
        return IsNumberText(c) ? c : QString::number(NotANumber);
    };

    VehicleTaxRow row;
    row.BXDH = text(1);
    row.NSRSBH = text(2);
    row.ZJBM = integer(3);
    row.ZJBH = text(4);
    row.NSRMC = text(5);
    row.CCH = text(6);
    row.CJH = text(7);
    row.FDJHM = text(8);
    row.CPXH = text(9);
    row.BXBLRQ = integer(10);
    // A blank kind becomes "0", which is not among the accepted kinds and so fails in the check.
    if (cell(11).trimmed().isEmpty()) {
        row.CCLXBM = QStringLiteral("0");
    } else {
        QString name = cell(11);
        row.CCLXBM = GetVehicleKindCode(name);
    }
    row.ZSPMBM = cell(12).isEmpty() ? QStringLiteral("0") : cell(12);
    row.PL = decimal(13);
    row.HDZKRS = decimal(14);
    row.ZZDW = decimal(15);
    row.JSRQ = integer(16);
    row.SSQSRQ = integer(17);
    row.SSZZRQ = integer(18);
    row.DWSE = decimal(19);
    row.YNSE = decimal(20);
    row.YHXMBM = integer(21);
    row.MZSE = decimal(22);
    row.JMSE = decimal(23);
    // A cell of blanks gives no amount.
    row.exemptAmountGiven = !cell(22).trimmed().isEmpty();
    // After conversion an empty amount and a typed 0 look the same, so the two flags record
    // whether the cells were filled; the relief check needs the difference.
    row.reducedAmountGiven = !cell(23).trimmed().isEmpty();
    row.JMSPZH = numberText(24);
    row.YJSE = decimal(25);
    row.SPH = numberText(26);
    row.DNYJ = readDecimal(cell(27), kNoValue);
    row.DBSE = decimal(28);
    row.DSSKYZNJ = readDecimal(cell(29), kNoValue);
    row.ZNJ = decimal(30);
    return row;
}

QString CheckVehicleTaxRow(VehicleTaxRow &row, int rowNumber, const VehicleTaxLookups &lookups)
{
    // The checks run to the end even after a failure, so one pass reports what is wrong with the
    // row. Row 5 with a displacement outside its item's class gets at least "5|12~13~"; a row
    // without failures gets "5|".
    Entry e;
    // 1. policy number
    if (row.BXDH.isEmpty()) {
        row.BXDH = QStringLiteral("保单号必填");
        e.add({1});
    }
    // The tax number decides which rules hold. Without one the row is a person, who needs
    // certificate type, certificate number and name, and a failure of one marks all three columns.
    // With one it is an enterprise, whose certificate number must be empty and whose name is
    // required.
    if (row.NSRSBH.isEmpty()) {
        // 2. a person
        if (row.ZJBM <= 0) {
            row.ZJBM = 0;
            e.add({3, 4, 5});
        } else if (!IsValidCertificateType(lookups, row.ZJBM)) {
            row.ZJBM = -1;
            e.add({3, 4, 5});
        }
        if (row.ZJBH.isEmpty()) {
            row.ZJBH = QStringLiteral("证件号码不能为空");
            e.add({3, 4, 5});
        } else if (row.ZJBM == 10 && row.ZJBH.size() != 18 && row.ZJBH.size() != 15) {
            row.ZJBH = QStringLiteral("身份证号码格式错误");
            e.add({3, 4, 5});
        }
        if (row.NSRMC.isEmpty()) {
            row.NSRMC = QStringLiteral("纳税人名称不能为空");
            e.add({3, 4, 5});
        }
    } else {
        // 3. an enterprise
        if (row.ZJBM > 0) {
            row.ZJBM = -2;
            e.add({3});
        }
        if (!row.ZJBH.isEmpty()) {
            row.ZJBH = QStringLiteral("证件号码应为空");
            e.add({4});
        }
        if (row.NSRMC.isEmpty()) {
            row.NSRMC = QStringLiteral("纳税人名称不能为空");
            e.add({2, 5});
        }
    }
    // 4. plate
    if (row.CCH.size() > 30) {
        row.CCH = QStringLiteral("号牌号码超长");
        e.add({6});
    }
    // 5. frame, engine, make
    if (row.CJH.isEmpty())
        e.add({7});
    if (row.FDJHM.isEmpty())
        e.add({8});
    if (row.CPXH.isEmpty())
        e.add({9});
    // 6. registration date
    if (row.BXBLRQ < 0 || !IsDateStr(dateText(row.BXBLRQ)))
        e.add({10});
    // 7. vehicle kind
    const QString kind = row.CCLXBM.trimmed();
    static const QStringList kinds = {u"242"_s, u"251"_s, u"252"_s, u"253"_s, u"254"_s, u"255"_s};
    if (kind == u"0" || !kinds.contains(kind))
        e.add({11});
    // 8. kind against item
    const qint64 seats = roundHalfEven(row.HDZKRS.units(), Money::kScale);
    // An unknown kind marks the item and the three measures as well, since none of them can be
    // judged without it.
    switch (CheckKindAndItem(kind, row.ZSPMBM, row.PL, seats, row.ZZDW)) {
    case -10: e.add({11, 12, 13, 14, 15}); break;
    case -4: e.add({12}); break;
    case -3: e.add({12, 13}); break;
    case -2: e.add({12, 14}); break;
    case -1: e.add({11, 15}); break;
    default: break;
    }
    // 9.-12. payment date and tax period
    if (!validDate(row.JSRQ))
        e.add({16});
    if (!validDate(row.SSQSRQ) || !IsFirstDayOfMonth(dateText(row.SSQSRQ)))
        e.add({17});
    if (row.SSZZRQ <= 0 || !IsLastDayOfMonth(dateText(row.SSZZRQ)))
        e.add({18});
    // A result of -1 stays in months and goes into the annual tax below. For a kind taxed per
    // vehicle with a positive rate the expected tax is then negative, so column 20 is reported
    // along with the period.
    const int months = MonthsBetween(dateText(row.SSQSRQ), dateText(row.SSZZRQ));
    if (months == -1)
        e.add({17, 18});
    // 13. rate
    if (row.DWSE.units() <= 0) {
        e.add({19});
    } else {
        const int rate = CheckItemRate(lookups, row.ZSPMBM, row.DWSE);
        // The result -3 is let through: when the rates could not be loaded, no row is blamed for
        // its rate.
        if (rate == -1 || rate == -2)
            e.add({19});
    }
    // 14. annual tax: DWSE x (months div 12) + DWSE x (months mod 12) / 12 is
    // DWSE x months / 12, computed exactly and rounded once to cents.
    if (row.YNSE.units() <= 0) {
        e.add({20});
    } else if (kind == u"242" || kind == u"251" || kind == u"252") {
        // Taxed per vehicle: 480 a year for 7 months is 480 x 7 / 12 = 280.
        if (row.YNSE != row.DWSE.scaled(months, 12))
            e.add({20});
    } else if (kind == u"253" || kind == u"254" || kind == u"255") {
        // Taxed by weight. The weight is in units of 1/10000, so that factor goes into the
        // divisor: 96 a ton, 2.5 tons and 12 months give 96 x (25000 x 12) / 120000 = 240.
        if (row.YNSE != row.DWSE.scaled(row.ZZDW.units() * months, 12 * Money::kScale))
            e.add({20});
    }
    // 15. relief
    if (row.YHXMBM < 0) {
        e.add({21});
        if (row.YHXMBM != NotANumber)
            e.add({21});
    } else if (row.YHXMBM > 0) {
        if (!IsReliefItem(row.YHXMBM))
            e.add({21});
        if (row.MZSE.isNegative())
            e.add({22});
        if (row.JMSE.isNegative())
            e.add({23});
        // With a relief code at least one of the two amounts must have been entered, and a typed 0
        // counts.
        if (!row.exemptAmountGiven && !row.reducedAmountGiven)
            e.add({22, 23});
    } else {
        // Without a relief code both amounts must be exactly 0; an unreadable amount is not 0 and
        // is caught here too.
        if (!row.MZSE.isZero())
            e.add({22});
        if (!row.JMSE.isZero())
            e.add({23});
    }
    // 16. relief certificate
    if (row.JMSPZH == QString::number(NotANumber))
        e.add({24});
    // 17. paid tax against payment certificate
    const int sph = numberTextSign(row.SPH);
    // Paid tax and certificate number go together: 100 paid with number "0" marks 25 and 26, and 0
    // paid with number "123" marks 26.
    if (row.YJSE.isNegative()) {
        e.add({25});
        if (sph > 0)
            e.add({25, 26});
    } else if (!row.YJSE.isZero()) {
        if (sph <= 0)
            e.add({25, 26});
    } else if (sph != 0) {
        e.add({26});
    }
    // 18. due this year
    if (row.DNYJ.isNegative())
        e.add({27});
    else if (row.DNYJ != (row.YNSE - row.MZSE - row.JMSE - row.YJSE).roundedToCents())
        e.add({20, 22, 23, 25, 27});
    // 19. offset tax
    if (row.DBSE == kNotANumber)
        e.add({28});
    // 20. collected in total
    if (row.DSSKYZNJ.isNegative()) {
        e.add({29});
    } else {
        // The offset may be negative, but it must not exceed what is due: 280 and -30 make 250,
        // while 280 and -300 fail. The late fee is left out of this sum.
        const Money due = row.DNYJ + row.DBSE;
        if (due.isNegative())
            e.add({27, 28});
        if (row.DSSKYZNJ != due.roundedToCents())
            e.add({27, 28, 29});
    }
    // 21. late fee
    if (row.ZNJ.isNegative())
        e.add({30});

    // What the table cannot hold as the checks leave it: never cut or rounded
    // silently by the save.
    const struct { int column; const QString &value; int width; } texts[] = {
        {1, row.BXDH, 30},   {2, row.NSRSBH, 30}, {4, row.ZJBH, 30},   {5, row.NSRMC, 100},
        {6, row.CCH, 30},    {7, row.CJH, 50},    {8, row.FDJHM, 50},  {9, row.CPXH, 100},
        {24, row.JMSPZH, 30}, {26, row.SPH, 30},
    };
    for (const auto &t : texts)
        if (t.value.size() > t.width)
            e.add({t.column});
    const struct { int column; qint64 value; } integers[] = {
        {3, row.ZJBM}, {10, row.BXBLRQ}, {16, row.JSRQ}, {17, row.SSQSRQ}, {18, row.SSZZRQ}, {21, row.YHXMBM},
    };
    for (const auto &i : integers)
        if (!fitsInt(i.value))
            e.add({i.column});
    bool zsOk = false;
    // The item is kept as text in the row, so whether it is a whole number in the integer range is
    // tested here.
    const qint64 item = row.ZSPMBM.trimmed().toLongLong(&zsOk);
    if (!zsOk || !fitsInt(item))
        e.add({12});
    if (!fitsDecimal(row.PL, 10, 4))
        e.add({13});
    // A seat count of 5.5 was rounded to 6 for the comparison with the item above; the fraction
    // itself is reported here.
    if (!fitsDecimal(row.HDZKRS, 10, 0))
        e.add({14});
    if (!fitsDecimal(row.ZZDW, 14, 8))
        e.add({15});
    const struct { int column; const Money &value; } amounts[] = {
        {19, row.DWSE}, {20, row.YNSE}, {22, row.MZSE}, {23, row.JMSE}, {25, row.YJSE},
        {27, row.DNYJ}, {28, row.DBSE}, {29, row.DSSKYZNJ}, {30, row.ZNJ},
    };
    // Ten digits before the point and two after it, so an amount with a fraction of a cent is
    // reported and not rounded.
    for (const auto &a : amounts)
        if (!fitsDecimal(a.value, 12, 2))
            e.add({a.column});
    return QString::number(rowNumber) + u'|' + e.text;
}
