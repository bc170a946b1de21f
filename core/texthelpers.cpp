/*
 * Turns texts into the values the program works with: separated lists, amounts of money,
 * capital-word amounts, identity card data, pinyin initials and vehicle kind codes. The longest
 * path is MoneyTextToCapital, which has MoneyStrToCurr cut the amount to whole cents and then
 * feeds CapitalDigitRun one run of digits at a time, carrying a pending zero between runs. The one
 * shared state is VehicleKindList, which FillVehicleKinds must fill before GetVehicleKindCode can
 * find a code.
 */
#include "texthelpers.h"

#include <stdexcept>

#include "gbk.h"
#include "messages.h"
#include "publicfunctions.h"
#include "servertime.h"

QStringList VehicleKindList;

namespace {

[[noreturn]] void conversionError(const QString &text)
{
    throw std::invalid_argument(QStringLiteral("'%1' is not a valid number").arg(text).toStdString());
}

bool allDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// Field names come back from the server in any case; only A-Z fold.
bool sameTextAscii(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a.at(i).unicode();
        char16_t y = b.at(i).unicode();
        if (x >= 'a' && x <= 'z')
            x -= 32;
        if (y >= 'a' && y <= 'z')
            y -= 32;
        if (x != y)
            return false;
    }
    return true;
}

// The capital words, indexes 0-15, and the units of yuan, jiao and fen.
const QString kCapitalWords[16] = {
    QStringLiteral("零"), QStringLiteral("壹"), QStringLiteral("贰"), QStringLiteral("叁"),
    QStringLiteral("肆"), QStringLiteral("伍"), QStringLiteral("陆"), QStringLiteral("柒"),
    QStringLiteral("捌"), QStringLiteral("玖"), QString(),            QStringLiteral("拾"),
    QStringLiteral("佰"), QStringLiteral("仟"), QStringLiteral("万"), QStringLiteral("亿"),
};
const QString kYuan = QStringLiteral("元");
const QString kJiao = QStringLiteral("角");
const QString kFen = QStringLiteral("分");

}  // namespace

TDynamicString SplitString(const QString &text, const QString &separator)
{
    TDynamicString result;
    // The blank test looks at a trimmed copy; the fields themselves keep their spaces.
    if (text.trimmed().isEmpty() || separator.isEmpty() || !text.contains(separator))
        return result;
    QString rest = text;
    if (rest.startsWith(separator))
        rest.remove(0, separator.size());
    qsizetype at;
    while ((at = rest.indexOf(separator)) >= 0) {
        result.append(rest.left(at));
        rest.remove(0, at + separator.size());
    }
    result.append(rest);
    return result;
}

bool GetNamedValue(const QString &name, const TDynamicString &list, QString &value)
{
    // Stops one short of the end so that list.at(i + 1) exists for each name tried; an empty list
    // skips the loop.
    for (qsizetype i = 0; i + 1 < list.size(); ++i) {
        if (sameTextAscii(list.at(i), name)) {
            value = list.at(i + 1);
            return true;
        }
    }
    return false;
}

QString TrimSeparator(const QString &text, const QString &separator)
{
    if (separator.isEmpty())
        return text;
    const QChar sep = separator.at(0);
    QString t = text;
    if (t.startsWith(sep))
        t.remove(0, 1);
    if (t.endsWith(sep))
        t.chop(1);
    return t;
}

// Works on the digits as text, so no binary rounding gets in: "12.5" splits into 12 and "50" and
// gives 12 * 10000 + 50 * 100 = 125000. An empty text becomes ".00", whose empty integer part
// fails to convert and throws.
qint64 MoneyStrToCurr(const QString &text)
{
    QString t = text;
    if (t.startsWith(QLatin1Char('.')))
        t.prepend(QLatin1Char('0'));
    if (!t.contains(QLatin1Char('.')))
        t.append(QLatin1String(".00"));
    const qsizetype point = t.indexOf(QLatin1Char('.'));
    bool ok = false;
    const qint32 whole = t.left(point).toInt(&ok);
    if (!ok)
        conversionError(text);
    QString fraction = t.mid(point + 1, 2);
    if (fraction.size() == 1)
        fraction.append(QLatin1Char('0'));
    // "12." is twelve yuan, not a wrong number
    int cents = 0;
    if (!fraction.isEmpty()) {
        cents = fraction.toInt(&ok);
        if (!ok)
            conversionError(text);
    }
    // Widened before multiplying, since a large 32-bit whole part times 10000 would overflow an
    // int.
    return qint64(whole) * 10000 + qint64(cents) * 100;
}

int CapitalWordIndex(const QString &word)
{
    for (int i = 0; i < 16; ++i) {
        if (kCapitalWords[i] == word)
            return i;
    }
    return 0;
}

// Writes 零 when a non-zero digit follows, so a row of zeros gives one word and trailing zeros
// leave pendingZero set for the next run: "1005" gives 壹仟零伍. A run outside the fraction may have
// four digits at most, as a fifth would index past 仟 into 万.
QString CapitalDigitRun(const QString &digits, bool fraction, bool &pendingZero)
{
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        const int d = digits.at(i).digitValue();
        if (d <= 0) {
            pendingZero = true;
            continue;
        }
        if (pendingZero) {
            out += kCapitalWords[0];
            pendingZero = false;
        }
        out += kCapitalWords[d];
        // In a fraction the first digit is jiao and the second fen. Otherwise the place picks the
        // unit: entry 10 for the ones adds no word, 11 to 13 are 拾, 佰 and 仟.
        if (fraction)
            out += i == 0 ? kJiao : kFen;
        else
            out += kCapitalWords[10 + (n - i - 1)];
    }
    return out;
}

bool MoneyTextToCapital(const QString &amount, QString &out)
{
    bool ok = false;
    const double value = amount.trimmed().toDouble(&ok);
    if (!ok)
        conversionError(amount);
    QString sign;
    QString text = amount.trimmed();
    if (value < 0) {
        sign = QStringLiteral("负");
        // The typed digits without their sign, never a number written anew: a
        // large amount would come back in exponent form and lose its digits.
        text = text.mid(1);
    }

    QString t;
    try {
        const qint64 curr = MoneyStrToCurr(text);
        t = QStringLiteral("%1.%2").arg(curr / 10000).arg((curr % 10000) / 100, 2, 10, QLatin1Char('0'));
    } catch (const std::invalid_argument &) {
        ShowInfo(QStringLiteral("您输入的数据太大"));
        return false;
    }

    // An amount that cuts to zero ends here without its sign: "-0.001" gives 零元整.
    out = QStringLiteral("零元整");
    if (t == QLatin1String("0.00"))
        return true;

    out.clear();
    const qsizetype point = t.indexOf(QLatin1Char('.'));
    QString whole = t.left(point);
    const QString fraction = t.mid(point + 1, 2);
    bool pendingZero = false;

    const qsizetype rounds = whole.size() / 9 + 2;
    for (qsizetype r = 0; r < rounds; ++r) {
        const qsizetype length = whole.size();
        // The whole part has ten digits at most, so one longer than eight first gives up its 1 or
        // 2 leading digits, counted in 亿, and leaves eight: "123456789" becomes "1" and
        // "23456789". Spare rounds find an empty chunk and are skipped.
        const qsizetype take = length <= 8 ? length : length % 9 + 1;
        QString chunk = whole.left(take);
        whole.remove(0, take);
        if (chunk.isEmpty())
            continue;
        if (chunk.size() > 4) {
            // Four zeros give no words and so no 万, but the zero stays pending: 100000005 becomes
            // 壹亿零伍元整.
            const QString high = CapitalDigitRun(chunk.left(chunk.size() - 4), false, pendingZero);
            if (!high.isEmpty())
                out += high + kCapitalWords[14];
            chunk = chunk.right(4);
        }
        out += CapitalDigitRun(chunk, false, pendingZero);
        if (!whole.isEmpty())
            out += kCapitalWords[15];
    }
    // Below one yuan the words start with the fraction itself ("伍角", "伍分"),
    // not with a bare "元".
    const bool noYuan = out.isEmpty();
    out += kYuan;

    // Zeros at the end of the whole part must not leak into the fraction; the branches below
    // decide about 零 there.
    pendingZero = false;
    const QString words = CapitalDigitRun(fraction, true, pendingZero);
    if (noYuan) {
        out = words.startsWith(kCapitalWords[0]) ? words.mid(1) : words;
    } else if (!words.isEmpty()) {
        // A fraction with its own 零 (100.05) is added as it is. Otherwise the word before 元
        // decides: 100.50 ends in 佰 and gives 壹佰元零伍角, while 12.50 gives 壹拾贰元伍角.
        if (words.contains(kCapitalWords[0]))
            out += words;
        else if (CapitalWordIndex(out.mid(out.size() - 2, 1)) > 11)
            out += kCapitalWords[0] + words;
        else
            out += words;
    }
    if (out.endsWith(kYuan))
        out += QStringLiteral("整");
    out.prepend(sign);
    return true;
}

bool ParseIdCardNo(const QString &number, int &birthDate, int &sex)
{
    birthDate = 0;
    sex = 0;
    QString birth;
    QChar sexDigit;
    if (number.size() == 18) {
        birth = number.mid(6, 8);
        sexDigit = number.at(16);
    } else if (number.size() == 15) {
        const QString year = number.mid(6, 2);
        if (!allDigits(year))
            return false;
        // Two-digit years below 30 count as 20xx, the others as 19xx: "850312" becomes 19850312.
        birth = (year.toInt() < 30 ? QStringLiteral("20") : QStringLiteral("19")) + number.mid(6, 6);
        sexDigit = number.at(14);
    } else {
        return false;
    }
    if (!allDigits(birth) || !allDigits(QString(sexDigit)) || !IsDateStr(birth))
        return false;
    birthDate = DateToInt(StrToDateCompact(birth));
    sex = (sexDigit.unicode() - '0') % 2 == 1 ? 1 : 0;
    return true;
}

int PinyinInitial(const QString &text, bool upper)
{
    if (text.isEmpty())
        return 0;
    // The table runs over the GB2312 level-1 characters, ordered by pinyin in
    // their GBK codes, so the letter is read from the code of the first character.
    const QByteArray bytes = gbk::encodeLossy(text.left(2));
    // 啊, the first level-1 character, has the bytes 176 and 161: 176 * 256 + 161 = 45217. ASCII
    // text stays far below that and gets no letter.
    const int n = quint8(bytes.at(0)) * 256 + (bytes.size() > 1 ? quint8(bytes.at(1)) : 0);
    struct Range {
        int from;
        char letter;
    };
    static const Range ranges[] = {
        {45217, 'A'}, {45253, 'B'}, {45761, 'C'}, {46318, 'D'}, {46826, 'E'}, {47010, 'F'}, {47297, 'G'},
        {47614, 'H'}, {48119, 'J'}, {49062, 'K'}, {49324, 'L'}, {49896, 'M'}, {50371, 'N'}, {50614, 'O'},
        {50622, 'P'}, {50906, 'Q'}, {51387, 'R'}, {51446, 'S'}, {52218, 'T'}, {52698, 'W'}, {52980, 'X'},
        {53689, 'Y'}, {54481, 'Z'},
    };
    int letter = 0;
    if (n >= 45217 && n <= 55289) {
        // There is no break: the last entry starting at or below n wins, so the table must stay in
        // ascending order. 45300 passes 'A' and 'B' and stays at 'B'.
        for (const Range &r : ranges) {
            if (n >= r.from)
                letter = r.letter;
        }
    }
    return upper ? letter : letter + 32;
}

void FillVehicleKinds()
{
    VehicleKindList = {
        QStringLiteral("251-乘用车"), QStringLiteral("252-商用客车"), QStringLiteral("253-商用货车"),
        QStringLiteral("254-挂车"),   QStringLiteral("255-其他车辆"), QStringLiteral("242-摩托车"),
    };
}

QString GetVehicleKindCode(QString &name)
{
    QString code = QStringLiteral("0");
    name = name.trimmed();
    if (name.isEmpty())
        return code;
    for (const QString &entry : VehicleKindList) {
        // In "251-乘用车" the name begins at index 4, so the first 3 characters are the code without
        // its dash. qMax prevents a negative length, for which left() would return the whole
        // entry.
        const qsizetype at = entry.indexOf(name);
        if (at >= 0)
            code = entry.left(qMax<qsizetype>(0, at - 1));
    }
    return code;
}
