/*
 * Computes the bases and taxes of a receipt's lines, where dependent lines take their base from a
 * main line. Load rebuilds all lines from a template; the Edited methods change one line and, for
 * a rate or paid amount, push the new tax due into its formula-1 dependents. Lines refer to each
 * other by number texts, compared through sameLineNo.
 */
#include "taxlines.h"


#include "publicfunctions.h"

namespace {

// XH, ZSXH and FSXH are texts holding line numbers: "02" and "2" are one line.
bool sameLineNo(const QString &a, const QString &b)
{
    bool okA = false, okB = false;
    const qint64 x = a.trimmed().toLongLong(&okA);
    const qint64 y = b.trimmed().toLongLong(&okB);
    // Texts are compared only when either is not a number, so two blank numbers match each other.
    if (okA && okB)
        return x == y;
    return a.trimmed() == b.trimmed();
}

int indexOfLineNo(const QStringList &list, const QString &xh)
{
    for (int i = 0; i < list.size(); ++i)
        if (sameLineNo(list.at(i), xh))
            return i;
    return -1;
}

}  // namespace

Money DependentBase(int JSGSBM, const Money &mainAmount, const Rate &mainRate, const Rate &share)
{
    // With an amount of 1000.00, a main rate of 0.05 and a share of 0.3, formula 1 gives 50.00,
    // formula 12 gives 300.00 and the others 1000.00.
    switch (JSGSBM) {
    case 1:
        return mainAmount.times(mainRate);
    case 12:
        return mainAmount.times(share);
    default:
        return mainAmount;
    }
}

Money TaxDue(const Rate &rate, const Money &amount, const Money &paid)
{
    // One sum of products means one rounding: 333.33 at 0.05 less 10.00 is 6.6665, giving 6.67.
    // The result is negative when more was paid than is due.
    return Money::sumOfProducts({{amount, rate}, {paid, Rate::fromInt(-1)}});
}

void TaxLineModel::Load(const QList<TaxTemplateRow> &rows, const QString &templateCode, const Money &amount,
                        const QString &currentZSXH)
{
    // What the lines held before: their numbers and amounts, in order.
    QStringList recordedXH;
    QList<std::optional<Money>> recordedAmount;
    for (const TaxLine &l : std::as_const(lines_)) {
        recordedXH << l.XH;
        recordedAmount << (l.YSSR ? *l.YSSR : Money());
    }
    lines_.clear();

    const bool registeredKinds = templateCode == kRegisteredKindsTemplate;
    const bool byPosition = amount.isZero();
    if (byPosition) {
        // The added zeros cover rows beyond the old lines: with 2 old lines and 3 rows, row index
        // 2 reads the first added zero.
        for (int i = 0; i < rows.size(); ++i)
            recordedAmount << Money();
    } else if (!registeredKinds) {
        const QString mainXH = currentZSXH.isEmpty() ? QStringLiteral("0") : currentZSXH;
        for (const TaxTemplateRow &main : rows) {
            if (!sameLineNo(main.XH, main.ZSXH) || !sameLineNo(main.ZSXH, mainXH))
                continue;
            for (const TaxTemplateRow &dep : rows) {
                // The main row matches as well, its ZSXH being its own XH, and gets the plain
                // amount unless its formula is 1 or 12.
                if (!sameLineNo(dep.ZSXH, main.XH))
                    continue;
                const Money base = DependentBase(dep.JSGSBM, amount, main.SL, dep.BL);
                const int at = indexOfLineNo(recordedXH, dep.XH);
                if (at >= 0) {
                    recordedAmount[at] = base;
                } else {
                    recordedXH << dep.XH;
                    recordedAmount << base;
                }
            }
        }
    }

    for (int i = 0; i < rows.size(); ++i) {
        const TaxTemplateRow &r = rows.at(i);
        TaxLine l;
        l.ZSXH = r.ZSXH;
        l.XH = r.XH;
        l.FSXH = r.FSXH;
        l.JSGSBM = r.JSGSBM;
        l.DFJSBJ = r.DFJSBJ;
        l.SZBM = r.SZBM;
        l.SZMC = r.SZMC;
        l.SMBM = r.SMBM;
        l.SMMC = r.SMMC;
        if (!registeredKinds)
            l.BL = r.BL;
        if (byPosition) {
            l.YSSR = recordedAmount.value(i);
        } else {
            const int at = indexOfLineNo(recordedXH, r.XH);
            // A row with no recorded amount keeps YSSR empty, and its tax is computed from 0.
            if (at >= 0)
                l.YSSR = recordedAmount.at(at);
        }
        l.SL = r.SL;
        l.KJS = Money();
        l.YZSJ = TaxDue(l.SL, l.YSSR.value_or(Money()), Money());
        l.YSJCBM = r.YSJCBM;
        l.KSSL = QStringLiteral("0");
        lines_ << l;
    }
}

bool TaxLineModel::AmountEdited(int row, const Money &amount)
{
    if (row < 0 || row >= lines_.size())
        return false;
    TaxLine &l = lines_[row];
    // A line lacking either number counts as a main line.
    const bool dependent = !l.XH.isEmpty() && !l.ZSXH.isEmpty() && !sameLineNo(l.XH, l.ZSXH);
    l.YSSR = amount;
    if (dependent || amount.isZero()) {
        l.YZSJ = TaxDue(l.SL, amount, l.KJS);
        return false;
    }
    // The tax due is still the old one here; the caller's Load recomputes it.
    return true;
}

void TaxLineModel::RateEdited(int row, const Rate &rate)
{
    if (row < 0 || row >= lines_.size())
        return;
    TaxLine &l = lines_[row];
    l.SL = rate;
    if (!l.YSSR)
        return;
    l.YZSJ = TaxDue(rate, *l.YSSR, l.KJS);
    UpdateDependentLines(l.XH, l.YZSJ);
}

void TaxLineModel::PaidEdited(int row, const Money &paid)
{
    if (row < 0 || row >= lines_.size())
        return;
    TaxLine &l = lines_[row];
    l.KJS = paid;
    if (!l.YSSR)
        return;
    // With 1000.00 at 0.05 and 20.00 paid, 30.00 is due and becomes the base of formula-1
    // dependents; at a rate of 0.07 they owe 2.10.
    l.YZSJ = TaxDue(l.SL, *l.YSSR, paid);
    const QString xh = l.XH;
    const Money tax = l.YZSJ;
    UpdateDependentLines(xh, tax);
}

void TaxLineModel::UpdateDependentLines(const QString &mainXH, const Money &tax)
{
    for (TaxLine &l : lines_) {
        // Skips the main line itself and bases that follow the amount rather than the tax. Lines
        // depending on a dependent line are not followed further.
        if (sameLineNo(l.XH, mainXH) || !sameLineNo(l.ZSXH, mainXH) || l.JSGSBM != 1)
            continue;
        l.YSSR = tax.roundedToCents();
        l.YZSJ = TaxDue(l.SL, *l.YSSR, l.KJS);
    }
}

Money TaxLineModel::totalPaid() const
{
    Money sum;
    for (const TaxLine &l : lines_)
        sum += l.KJS;
    return sum;
}

Money TaxLineModel::totalDue() const
{
    Money sum;
    for (const TaxLine &l : lines_)
        sum += l.YZSJ;
    return sum;
}

QString FooterTotal(const QStringList &texts)
{
    Money sum;
    for (const QString &t : texts) {
        Money m;
        // Commas go first so that grid texts parse: "1,234.50", "" and "5.50" total 1240.00.
        if (Money::tryParse(RemoveCommas(t), m))
            sum += m;
    }
    return PlainMoneyText(sum);
}

QString TotalInWords(const Money &total)
{
    return total.isZero() ? QString() : MoneyToCapital(total);
}

QString RateText(const Rate &rate)
{
    QString t = rate.toText(0);
    // Zeros are cut only after a decimal point, otherwise "100" would become "1". "0.0500" gives
    // "0.05" and "3.00" gives "3".
    if (t.contains(QLatin1Char('.'))) {
        while (t.endsWith(QLatin1Char('0')))
            t.chop(1);
        if (t.endsWith(QLatin1Char('.')))
            t.chop(1);
    }
    return t;
}
