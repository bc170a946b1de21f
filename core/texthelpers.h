#pragma once

#include <QString>
#include <QStringList>

// A list of texts: the result of SplitString and the rows the selection
// dialog and the look-ups hand back ("|" + field + "|" + value ...).
using TDynamicString = QStringList;

// Splits text at separator. An empty or blank text, and a text without the
// separator, give an empty list; one leading separator is dropped; empty
// fields are kept ("a,,b" -> a, "", b; "a,b," -> a, b, "").
TDynamicString SplitString(const QString &text, const QString &separator);

// The element after the first element equal to name (letters A-Z compared
// without case) that is not the last one. Returns false and leaves value
// alone when there is none.
bool GetNamedValue(const QString &name, const TDynamicString &list, QString &value);

// The text without one leading and one trailing separator character.
QString TrimSeparator(const QString &text, const QString &separator);

inline int BoolToInt(bool flag) { return flag ? 1 : 0; }

// A decimal text without sign as the amount x 10000; further fraction digits
// are cut. Throws std::invalid_argument for a text that does not convert or an
// integer part beyond 32 bits.
qint64 MoneyStrToCurr(const QString &text);

// The amount in Chinese capital words as printed on invoices ("壹佰元零伍角").
// A text that is no number throws std::invalid_argument. An amount beyond the
// range shows "您输入的数据太大", leaves out alone and returns false.
bool MoneyTextToCapital(const QString &amount, QString &out);
// One run of digits in capital words; pendingZero carries a run of zeros over
// to the next run of the same amount.
QString CapitalDigitRun(const QString &digits, bool fraction, bool &pendingZero);
// Index of word in the capital word table, 0 when absent.
int CapitalWordIndex(const QString &word);

// Birth date (yyyymmdd) and sex (1 male, 0 female) of a 15- or 18-character
// identity card number; false (both 0) for another length, non-digits or an
// impossible date. The check character is not verified.
bool ParseIdCardNo(const QString &number, int &birthDate, int &sex);

// The pinyin initial of the first character of text (its GBK code within the
// level-1 ranges) as a character code: upper case, or lower case when upper is
// false. 0 (32 when lower) for anything else; 0 for an empty text.
int PinyinInitial(const QString &text, bool upper = true);

// The vehicle kinds of the vehicle and vessel tax import ("251-乘用车" ...).
extern QStringList VehicleKindList;
void FillVehicleKinds();
// The code of a kind name ("乘用车" -> "251"), "0" when none; the name is
// trimmed in place.
QString GetVehicleKindCode(QString &name);
