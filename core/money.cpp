/*
 * Does fixed-point arithmetic on amounts held in ten-thousandths of a yuan and rates held in
 * millionths. Multiplying and dividing work in 128-bit integers, round to whole cents at the end
 * with halves away from zero, and go through narrow on the way back to 64 bits. Adding and
 * subtracting do not round and keep all four places. Text comes in through parseFixed, which
 * refuses what it cannot hold exactly, and goes out through fixedText.
 */
#include "money.h"

#include <limits>
#include <stdexcept>

namespace {

using Wide = __int128;

constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

[[noreturn]] void overflow()
{
    throw std::overflow_error("amount out of range");
}

// The range check is done in 128 bits, before the cast, so a result that is too large throws
// instead of wrapping.
qint64 narrow(Wide value)
{
    if (value > Wide(kMax) || value < Wide(kMin))
        overflow();
    return qint64(value);
}

// numerator / denominator, halves away from zero.
Wide divideRounded(Wide numerator, Wide denominator)
{
    // This is where a zero rate in dividedBy, a zero denominator in scaled and a zero amount in
    // ratio end up.
    if (denominator == 0)
        throw std::domain_error("division by zero");
    // Moves the sign to the numerator, so its sign alone decides which way to round.
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    const Wide quotient = numerator / denominator;
    // Integer division cuts towards zero and the remainder keeps the numerator's sign. For -250 /
    // 100 that gives -2 and -50; twice 50 reaches 100, so the result is -3.
    const Wide rest = numerator % denominator;
    const Wide twice = (rest < 0 ? -rest : rest) * 2;
    if (twice >= denominator)
        return quotient + (numerator < 0 ? -1 : 1);
    return quotient;
}

Wide power10(int n)
{
    Wide p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// A signed decimal text as a count of 10^-places; false for anything else.
bool parseFixed(const QString &text, int places, qint64 &out)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t.at(i) == QLatin1Char('-') || t.at(i) == QLatin1Char('+'))) {
        negative = t.at(i) == QLatin1Char('-');
        ++i;
    }
    Wide value = 0;
    int digits = 0;
    int fraction = -1;  // places read after the point; -1 before it
    for (; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c == QLatin1Char('.')) {
            if (fraction >= 0)
                return false;
            fraction = 0;
            continue;
        }
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        const int d = c.unicode() - '0';
        ++digits;
        // Digits beyond the stored places are accepted only when they are 0. With four places
        // "1.23000" gives 12300, while "1.23001" is refused rather than rounded.
        if (fraction >= 0 && fraction >= places) {
            if (d != 0)
                return false;
            continue;
        }
        value = value * 10 + d;
        // Checked after every digit, so a long text stops here before value could outgrow 128
        // bits.
        if (value > Wide(kMax))
            return false;
        if (fraction >= 0)
            ++fraction;
    }
    // Refuses an empty text, a lone sign and a lone point; "5." and ".5" both pass.
    if (digits == 0)
        return false;
    // Supplies the places that were not written: "1.5" with four places was read as 15 with one
    // place, so it is multiplied by 1000 to give 15000.
    value *= power10(places - (fraction < 0 ? 0 : fraction));
    if (value > Wide(kMax))
        return false;
    out = qint64(negative ? -value : value);
    return true;
}

// With four places and at least two shown, -15000 splits into 1 and "5000", loses two zeros and
// becomes "-1.50".
QString fixedText(qint64 count, int places, int minPlaces)
{
    const bool negative = count < 0;
    // the magnitude of kMin does not fit a qint64
    const unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(count) : static_cast<unsigned long long>(count);
    const unsigned long long scale = static_cast<unsigned long long>(power10(places));
    // Padding on the left keeps the zeros after the point: 10500 leaves 500, which must read
    // "0500" to give 1.05.
    QString fraction = QStringLiteral("%1").arg(magnitude % scale, places, 10, QLatin1Char('0'));
    while (fraction.size() > minPlaces && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    QString s = QString::number(magnitude / scale);
    // With minPlaces 0 a whole number loses its entire fraction, and then the point is left out
    // too.
    if (!fraction.isEmpty())
        s += QLatin1Char('.') + fraction;
    if (negative && count != 0)
        s.prepend(QLatin1Char('-'));
    return s;
}

constexpr Wide kUnitsPerCent = Money::kScale / 100;

Money centsToMoney(Wide cents)
{
    return Money::fromUnits(narrow(cents * kUnitsPerCent));
}

}  // namespace

// ---- Rate ----------------------------------------------------------------------

Rate Rate::fromInt(qint64 whole)
{
    return fromMillionths(narrow(Wide(whole) * kScale));
}

bool Rate::tryParse(const QString &text, Rate &out)
{
    qint64 count = 0;
    if (!parseFixed(text, 6, count))
        return false;
    out = fromMillionths(count);
    return true;
}

// A number out of range also ends as invalid_argument, not overflow_error, because parseFixed
// answers false for both.
Rate Rate::parse(const QString &text)
{
    Rate r;
    if (!tryParse(text, r))
        throw std::invalid_argument("not a rate: " + text.toStdString());
    return r;
}

QString Rate::toText(int minPlaces) const
{
    return fixedText(millionths_, 6, qBound(0, minPlaces, 6));
}

// ---- Money ---------------------------------------------------------------------

Money Money::fromCents(qint64 cents)
{
    return centsToMoney(cents);
}

Money Money::fromYuan(qint64 yuan)
{
    return fromUnits(narrow(Wide(yuan) * kScale));
}

bool Money::tryParse(const QString &text, Money &out)
{
    qint64 count = 0;
    if (!parseFixed(text, 4, count))
        return false;
    out = fromUnits(count);
    return true;
}

Money Money::parse(const QString &text)
{
    Money m;
    if (!tryParse(text, m))
        throw std::invalid_argument("not an amount: " + text.toStdString());
    return m;
}

// Only blank text counts as zero; other text that is not an amount still throws.
Money Money::parseOrZero(const QString &text)
{
    return text.trimmed().isEmpty() ? Money() : parse(text);
}

QString Money::toText() const
{
    return fixedText(units_, 4, 2);
}

Money Money::roundedToCents() const
{
    return centsToMoney(divideRounded(units_, kUnitsPerCent));
}

Money Money::times(const Rate &rate) const
{
    return sumOfProducts({{*this, rate}});
}

// Both scales are put into one division, so rounding happens once. 100.00 / 0.03 is 1000000 *
// 1000000 / (30000 * 100) = 333333.3, giving 3333.33.
Money Money::dividedBy(const Rate &rate) const
{
    // units / (millionths / 10^6), in cents
    return centsToMoney(divideRounded(Wide(units_) * Rate::kScale, Wide(rate.millionths()) * kUnitsPerCent));
}

Money Money::scaled(qint64 numerator, qint64 denominator) const
{
    return centsToMoney(divideRounded(Wide(units_) * numerator, Wide(denominator) * kUnitsPerCent));
}

Money Money::sumOfProducts(std::initializer_list<std::pair<Money, Rate>> terms)
{
    // Each product is at most 2^126 in size; a handful of them cannot overflow.
    Wide sum = 0;
    // The products are summed unrounded. Two terms of 0.10 at rate 0.05 are 0.005 each and give
    // 0.01 together, where rounding each one first would give 0.02.
    for (const auto &[amount, rate] : terms)
        sum += Wide(amount.units()) * rate.millionths();
    return centsToMoney(divideRounded(sum, Wide(Rate::kScale) * kUnitsPerCent));
}

namespace {

// Quotient and remainder with the remainder in [0, denominator), denominator > 0.
Wide floorDivide(Wide numerator, Wide denominator, Wide &remainder)
{
    // Plain division cuts towards zero, so a negative remainder is moved up by one step: -7 / 3
    // goes from -2 and -1 to -3 and 2.
    Wide quotient = numerator / denominator;
    remainder = numerator % denominator;
    if (remainder < 0) {
        quotient -= 1;
        remainder += denominator;
    }
    return quotient;
}

Wide gcd(Wide a, Wide b)
{
    while (b != 0) {
        const Wide t = a % b;
        a = b;
        b = t;
    }
    return a;
}

}  // namespace

Money Money::sumOfShares(const QList<MoneyShare> &terms, const Rate &rate)
{
    // The sum is whole units plus fraction / denominator, 0 <= fraction < denominator.
    constexpr Wide kMaxDenominator = 1000000000000000000LL;  // 10^18
    Wide whole = 0;
    Wide fraction = 0;
    Wide denominator = 1;
    for (const MoneyShare &term : terms) {
        Wide b = term.denominator;
        // A share with denominator 0 adds nothing to the sum; it does not throw as divideRounded
        // would.
        if (b == 0)
            continue;
        Wide a = Wide(term.amount.units()) * term.numerator;
        // floorDivide needs a positive denominator, so the sign goes to the numerator first.
        if (b < 0) {
            a = -a;
            b = -b;
        }
        Wide s = 0;
        whole += floorDivide(a, b, s);
        if (s == 0)
            continue;
        const Wide g = gcd(denominator, b);
        s /= g;
        b /= g;
        if (denominator <= kMaxDenominator / b) {
            fraction = fraction * b + s * denominator;
            denominator *= b;
        } else {
            // Beyond the exact range both parts go to the 10^-18 grid, rounded.
            const Wide onGrid = divideRounded(fraction * kMaxDenominator, denominator);
            fraction = onGrid + divideRounded(s * kMaxDenominator, b);
            denominator = kMaxDenominator;
        }
        const Wide reduce = gcd(fraction, denominator);
        if (reduce > 1) {
            fraction /= reduce;
            denominator /= reduce;
        }
        if (fraction >= denominator) {
            whole += 1;
            fraction -= denominator;
        }
    }
    // In 10^-10 yuan: whole x rate + fraction x rate / denominator.
    Wide rest = 0;
    const Wide scaled = whole * rate.millionths() + floorDivide(fraction * rate.millionths(), denominator, rest);
    constexpr Wide kPerCent = Wide(kUnitsPerCent) * Rate::kScale;
    Wide below = 0;
    Wide cents = floorDivide(scaled, kPerCent, below);
    // What is left of a cent is (below + rest / denominator) / kPerCent, in [0, 1).
    const Wide twiceLeft = (2 * below - kPerCent) * denominator + 2 * rest;  // >= 0: at least half
    const bool exact = below == 0 && rest == 0;
    // cents was rounded down, so the two signs differ at exactly half. 2.5 starts at 2 and must go
    // up to 3; -2.5 starts at -3 and must stay there, so a negative value moves up only when more
    // than half is left.
    if (cents >= 0 ? twiceLeft >= 0 : (!exact && twiceLeft > 0))
        cents += 1;
    return centsToMoney(cents);
}

Rate Money::ratio(const Money &numerator, const Money &denominator, int places)
{
    // The limit keeps both power10 exponents from going negative. 1.00 to 3.00 with four places
    // gives 3333, then times 100 makes 333300 millionths, or 0.3333.
    places = qBound(0, places, 6);
    const Wide rounded = divideRounded(Wide(numerator.units()) * power10(places), denominator.units());
    return Rate::fromMillionths(narrow(rounded * power10(6 - places)));
}

Money Money::operator+(const Money &other) const
{
    qint64 r = 0;
    if (__builtin_add_overflow(units_, other.units_, &r))
        overflow();
    return fromUnits(r);
}

Money Money::operator-(const Money &other) const
{
    qint64 r = 0;
    if (__builtin_sub_overflow(units_, other.units_, &r))
        overflow();
    return fromUnits(r);
}

Money Money::operator-() const
{
    // The smallest qint64 has no positive counterpart, so negating it would overflow.
    if (units_ == kMin)
        overflow();
    return fromUnits(-units_);
}

QString PlainMoneyText(const Money &amount)
{
    QString t = amount.roundedToCents().toText();
    // toText shows at least two places, so there is a point to find and the cut leaves two digits
    // after it.
    t.truncate(t.indexOf(QLatin1Char('.')) + 3);
    return t;
}

QString GroupedMoneyText(const Money &amount)
{
    QString t = PlainMoneyText(amount);
    const bool negative = t.startsWith(QLatin1Char('-'));
    // The sign is taken off before grouping; otherwise "-123.00" would become "-,123.00".
    if (negative)
        t.remove(0, 1);
    const qsizetype point = t.indexOf(QLatin1Char('.'));
    // Works leftwards from the point, so an inserted comma does not shift the positions still to
    // come: 1234567.80 gets commas at 4 and then 1, giving 1,234,567.80.
    for (qsizetype i = point - 3; i > 0; i -= 3)
        t.insert(i, QLatin1Char(','));
    return negative ? QLatin1Char('-') + t : t;
}
