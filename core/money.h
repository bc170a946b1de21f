#pragma once

#include <compare>
#include <initializer_list>
#include <utility>

#include <QList>
#include <QString>
#include <QtGlobal>

// Exact amounts for the whole program. No amount, share, rate or tax is ever a
// double: a binary fraction cannot hold 0.1 yuan, and a cent lost or gained in
// a declaration is tax wrongly declared.
//
// Errors are exceptions: a text that is no number throws std::invalid_argument,
// a result beyond 64 bits throws std::overflow_error, a division by zero throws
// std::domain_error. Nothing ever wraps around silently.

// An exact share or rate: a count of millionths ("0.03", "1.03", "0.057",
// "50%" as "0.5"). Six places hold every share and rate the bureau publishes.
class Rate {
public:
    static constexpr qint64 kScale = 1000000;

    constexpr Rate() = default;
    static constexpr Rate fromMillionths(qint64 millionths)
    {
        Rate r;
        r.millionths_ = millionths;
        return r;
    }
    // A whole number (35 -> 35.000000).
    static Rate fromInt(qint64 whole);

    // A decimal text as settings and DECIMAL columns give it: blanks around it,
    // an optional sign, digits with at most one point ("0.05", "-1", "3.",
    // ".5"). Digits past the sixth place must be zeros. False (out untouched)
    // for anything else, also for an empty text.
    static bool tryParse(const QString &text, Rate &out);
    // The same; throws std::invalid_argument.
    static Rate parse(const QString &text);

    qint64 millionths() const { return millionths_; }
    bool isZero() const { return millionths_ == 0; }

    // Exact decimal text with at least minPlaces places ("0.03", "2.00",
    // "0.057"), for binding and display.
    QString toText(int minPlaces = 2) const;

    auto operator<=>(const Rate &) const = default;

private:
    qint64 millionths_ = 0;
};

// An amount: a 64-bit count of 1/10000 yuan, the count MoneyStrToCurr returns
// for an amount text (MoneyStrToCurr cuts at cents; Money keeps all four
// places). Areas (DECIMAL(12,4) columns) are four-place counts as well and use
// the same type, so that an amount can be shared out by area exactly.
struct MoneyShare;

class Money {
public:
    static constexpr qint64 kScale = 10000;

    constexpr Money() = default;
    static constexpr Money fromUnits(qint64 units)
    {
        Money m;
        m.units_ = units;
        return m;
    }
    // Whole cents (12345 -> 123.45); whole yuan. Throw std::overflow_error.
    static Money fromCents(qint64 cents);
    static Money fromYuan(qint64 yuan);

    // A decimal text as DECIMAL columns and edit boxes give it: blanks around
    // it, an optional sign, digits with at most one point ("1234.56", "-0.5",
    // "12.", ".25"). Digits past the fourth place must be zeros: an amount
    // never silently loses a part. False (out untouched) for anything else,
    // also for an empty text and for a value beyond 64 bits.
    static bool tryParse(const QString &text, Money &out);
    // The same; throws std::invalid_argument.
    static Money parse(const QString &text);
    // A NULL or empty cell reads as 0 (what SUM over no rows gives); anything
    // else as parse.
    static Money parseOrZero(const QString &text);

    qint64 units() const { return units_; }
    bool isZero() const { return units_ == 0; }
    bool isNegative() const { return units_ < 0; }

    // Exact decimal text with at least two places ("1234.50", "-0.0025"): bound
    // as a parameter it reaches a DECIMAL column unchanged.
    QString toText() const;

    // Rounded to whole cents, half away from zero, as the server's ROUND and
    // CAST(... AS DECIMAL(16,2)) do.
    Money roundedToCents() const;

    // this x rate, rounded once to cents.
    Money times(const Rate &rate) const;
    // this / rate, rounded once to cents; throws std::domain_error for rate 0.
    Money dividedBy(const Rate &rate) const;
    // this x numerator / denominator, computed exactly and rounded once to
    // cents (an amount shared out by areas or counts); throws std::domain_error
    // for denominator 0.
    Money scaled(qint64 numerator, qint64 denominator) const;
    // The exact sum of amount x rate over the terms, rounded once to cents
    // ("ZZE x 0.6 - KCE x 0.35" without a cent lost between the two).
    static Money sumOfProducts(std::initializer_list<std::pair<Money, Rate>> terms);
    // The sum of the terms' exact values (amount x numerator / denominator,
    // a term with denominator 0 counting 0), times rate, rounded once to cents
    // ("the parcels' shares of their prices, times 1.03": no term is rounded
    // before the sum). Exact as long as the common denominator of the terms
    // stays within 10^18; beyond it (many parcels of unrelated areas) each
    // further fraction is kept to 10^-22 yuan. Throws std::overflow_error.
    static Money sumOfShares(const QList<MoneyShare> &terms, const Rate &rate);
    // numerator / denominator as a rate, rounded half away from zero to
    // places (0..6) decimals ("ZZE / KCE" to two); throws std::domain_error for
    // denominator 0.
    static Rate ratio(const Money &numerator, const Money &denominator, int places = 6);

    Money operator+(const Money &other) const;
    Money operator-(const Money &other) const;
    Money operator-() const;
    Money &operator+=(const Money &other) { return *this = *this + other; }
    Money &operator-=(const Money &other) { return *this = *this - other; }

    auto operator<=>(const Money &) const = default;

private:
    qint64 units_ = 0;
};

// One term of Money::sumOfShares: amount x numerator / denominator.
struct MoneyShare {
    Money amount;
    qint64 numerator = 0;
    qint64 denominator = 0;
};

// Display texts of an amount rounded to cents: "1234.50" (footers, total
// boxes) and "1,234.50" (grids, "#,##0.00").
QString PlainMoneyText(const Money &amount);
QString GroupedMoneyText(const Money &amount);
