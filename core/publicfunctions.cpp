/*
 * Helpers shared by the program's forms: running SQL, filtering keystrokes, filling and switching
 * controls, wording amounts in Chinese capitals, converting dates, finding next numbers and
 * copying folders. The public routines are mostly thin layers over private workers, such as one
 * runner for SQL statements, one reader for maxima and one recursive folder copy. Several of them
 * borrow the shared queries of DM, so a result set a caller holds open there is lost. Failures
 * surface in different ways: a box, an exception, a false result or a fallback value, depending on
 * the routine.
 */
#include "publicfunctions.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QPalette>
#include <QRegularExpression>
#include <QTableView>
#include <QTextEdit>

#include "datamodule.h"
#include "globals.h"

// ---- SQL execution -------------------------------------------------------

QString SqlErrorText(unsigned number, const QString &message, const QString &sql)
{
    // The number is filled in first, then message and statement in a single call. That call
    // replaces both places in one pass, so a "%3" inside the message is not taken for a
    // placeholder.
    return QStringLiteral("数据库发生错误\t(错误号：%1)\r错误内容：\r%2\rSQL语句：%3").arg(number).arg(message, sql);
}

QString SqlErrorText(const DbError &error)
{
    return SqlErrorText(error.Number(), error.Message(), error.Sql());
}

namespace {

// Leaves the query holding the rollback text, so the failed statement has to come from the
// exception or from the caller's own copy. Its own DbError ends here, which lets runSql go on to
// report the first one.
void rollbackOn(TMySQLQuery &query)
{
    try {
        query.Close();
        query.SetSQL(QStringLiteral("rollback;"));
        query.ExecSQL();
    } catch (const DbError &) {
        // the connection itself may be gone; the original error is what counts
    }
}

// Shows text or raises it, as the caller asked.
void report(const QString &text, const DbError &error, bool showError)
{
    if (showError) {
        ShowError(text);
        return;
    }
    // The new exception keeps the number and statement of the first one, but its message is the
    // text meant for display.
    throw DbError(error.Number(), text, error.Sql());
}

// The one runner behind the four SQL routines: they differ only in whether
// rows are opened, whether a failure rolls back, and the text of the box.
enum class OnError { Rollback, CloseOnly };
enum class ErrorText { Full, Short };

// Returns true when the statement ran and false after an error was shown. With showError off there
// is no false result: the DbError leaves through report instead.
bool runSql(TMySQLQuery &query, const QString &text, bool open, OnError onError, ErrorText errorText, bool showError)
{
    query.Close();
    query.ClearFilter();
    query.SetSQL(text);
    try {
        if (open)
            query.Open();
        else
            query.ExecSQL();
        return true;
    } catch (const DbError &e) {
        // The cleanup has to come before report, because report may throw and nothing after it
        // would run.
        if (onError == OnError::Rollback)
            rollbackOn(query);
        else
            query.Close();
        report(errorText == ErrorText::Full ? SqlErrorText(e.Number(), e.Message(), text)
                                            : QStringLiteral("数据库发生错误"),
               e, showError);
        return false;
    }
}

}  // namespace

// A result of 0 means either no rows or a failure already shown. A caller that must tell the two
// apart passes showError false and catches the DbError.
int OpenSql(TMySQLQuery &query, const QString &sql, bool showError)
{
    return runSql(query, sql, true, OnError::Rollback, ErrorText::Full, showError) ? query.RecordCount() : 0;
}

bool ExecSql(TMySQLQuery &query, const QString &sql, bool showError)
{
    return runSql(query, sql, false, OnError::Rollback, ErrorText::Short, showError);
}

int OpenSqlGbk(TMySQLQuery &query, const QString &sql, bool showError)
{
    // "set names" changes the character set of the connection, not of this one statement, so it
    // stays in force for whatever runs on the connection afterwards.
    return runSql(query, QStringLiteral("set names gbk;") + sql, true, OnError::CloseOnly, ErrorText::Full, showError)
               ? query.RecordCount()
               : 0;
}

// For work inside a transaction the caller manages: a failure closes the query but sends no
// rollback, so the caller decides what happens to the earlier statements.
bool ExecSqlNoRollback(TMySQLQuery &query, const QString &sql, bool showError)
{
    return runSql(query, sql, false, OnError::CloseOnly, ErrorText::Full, showError);
}

void WriteLog(TMySQLQuery &query, int type, int level, const QString &name, const QString &login, const QString &text)
{
    const QString who = login.isEmpty() ? OperatorLogin : login;
    // The name follows the login: without a login the passed name is ignored too, so an entry
    // cannot pair the current operator's code with another person's name.
    const QString whoName = login.isEmpty() ? OperatorName : name;
    ExecSql(query,
            QStringLiteral("insert into BDC_RZB(RZLX,RZNR,JLSJ,XXJB,CZYBM,CZYXM) values(%1,%2,now(),%3,%4,%5)")
                .arg(type)
                .arg(SqlQuote(text))
                .arg(level)
                .arg(SqlQuote(who), SqlQuote(whoName)),
            true);
}

// ---- Key filters ---------------------------------------------------------

namespace {

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

}  // namespace

// Gives the text and caret as they will be once a typed key has replaced the selection. In "12.34"
// with ".34" selected it yields "12" and caret 2, so a filter accepts a new point. For a widget
// that is neither a line edit nor a combo box it returns false and leaves text and caret
// untouched.
bool KeyEditState(QWidget *w, QString &text, int &caret)
{
    QLineEdit *edit = qobject_cast<QLineEdit *>(w);
    if (auto *c = qobject_cast<QComboBox *>(w)) {
        edit = c->lineEdit();
        // A combo box that is not editable has no line edit; its current text is used with the
        // caret at the end.
        if (!edit) {
            text = c->currentText();
            caret = int(text.size());
            return true;
        }
    }
    if (!edit)
        return false;
    text = edit->text();
    caret = edit->cursorPosition();
    if (edit->hasSelectedText()) {
        caret = edit->selectionStart();
        text.remove(caret, edit->selectedText().size());
    }
    return true;
}

// Like the other filters, returns the key itself to accept it and QChar(0) to refuse it. Control
// keys have to be let through by name, since they are no digits.
QChar FilterDigitKey(QChar key)
{
    if (isDigit(key) || key == QChar(kBackspace) || key == QChar(kEnter) || key == QChar(kCtrlA))
        return key;
    return QChar(0);
}

QChar FilterMoneyKey(const QString &text, int caret, QChar key)
{
    if (key == QChar(kBackspace) || key == QChar(kEnter) || key == QChar(kCtrlC) || key == QChar(kCtrlA))
        return key;
    // A minus is taken only in front of everything else, and only once.
    if (key == QLatin1Char('-'))
        return caret == 0 && !text.contains(QLatin1Char('-')) ? key : QChar(0);
    if (key == QLatin1Char('.'))
        return text.contains(QLatin1Char('.')) ? QChar(0) : key;
    if (!isDigit(key))
        return QChar(0);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    // Holds the text to two decimals. "12.34" has 3 characters from the point on, so a digit
    // behind the point is refused; "12.3" has 2 and takes one more. With the caret at or before
    // the point the digit belongs to the integer part and passes.
    if (point >= 0 && caret > point && text.size() - point > 2)
        return QChar(0);
    return key;
}

QChar FilterDecimalKey(const QString &text, int caret, QChar key)
{
    if (key == QChar(kBackspace) || key == QChar(kEnter) || key == QChar(kCtrlA))
        return key;
    if (key == QLatin1Char('-'))
        return text.contains(QLatin1Char('-')) ? QChar(0) : key;
    if (key == QLatin1Char('.'))
        return text.contains(QLatin1Char('.')) ? QChar(0) : key;
    if (!isDigit(key))
        return QChar(0);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    // The limit is measured at the caret: with the point at index 1, a digit is refused from caret
    // 8 on, which is behind the sixth place.
    if (point >= 0 && caret >= (point + 1) + 6)
        return QChar(0);
    return key;
}

QChar FilterCodeKey(const QString &text, QChar key)
{
    // Tested before the length, so that a text of 20 characters can still be shortened.
    if (key == QChar(kBackspace))
        return key;
    if (text.size() >= 20)
        return QChar(0);
    const char16_t u = key.unicode();
    const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-'
                    || u == kEnter;
    return ok ? key : QChar(0);
}

// For a widget KeyEditState does not know, text stays empty and the caret 0, so the key is judged
// as the first one of an empty field.
QChar FilterMoneyKey(QWidget *edit, QChar key)
{
    QString text;
    int caret = 0;
    KeyEditState(edit, text, caret);
    return FilterMoneyKey(text, caret, key);
}

QChar FilterDecimalKey(QWidget *edit, QChar key)
{
    QString text;
    int caret = 0;
    KeyEditState(edit, text, caret);
    return FilterDecimalKey(text, caret, key);
}

QChar FilterCodeKey(QWidget *control, QChar key)
{
    QString text;
    int caret = 0;
    // The text comes back without its selected part, so in a full field a key that replaces a
    // selection still passes the length test.
    if (!KeyEditState(control, text, caret))
        text.clear();  // other controls have no length limit
    return FilterCodeKey(text, key);
}

// ---- Controls ------------------------------------------------------------

namespace {

// The tag is a dynamic property. A control without one reads as 0, because an invalid QVariant
// converts to 0, so untagged controls and those tagged 0 are the same to the routines below.
int tagOf(const QObject *o)
{
    return o->property("Tag").toInt();
}

}  // namespace

// True means the field is empty, the user has been told and the focus is back on it, so the caller
// should stop. A widget that is no line edit gives false, and blanks count as content because the
// text is not trimmed.
bool CheckEditEmpty(QWidget *control, const QString &message)
{
    auto *edit = qobject_cast<QLineEdit *>(control);
    if (!edit || !edit->text().isEmpty())
        return false;
    ShowInfo(message);
    edit->setFocus();
    return true;
}

void ClearControlsByTag(QWidget *form, int tag)
{
    // The search goes through all levels of child widgets. Tag 0 would therefore also clear every
    // untagged line edit, label and combo box of the form.
    for (QWidget *w : form->findChildren<QWidget *>()) {
        if (tagOf(w) != tag)
            continue;
        if (auto *e = qobject_cast<QLineEdit *>(w))
            e->clear();
        else if (auto *l = qobject_cast<QLabel *>(w))
            l->clear();
        else if (auto *c = qobject_cast<QComboBox *>(w))
            c->setCurrentIndex(-1);
    }
}

// Decides both ways for each control with a tag other than 0: on when its tag is listed and lies
// in 1 to 15, off otherwise. With tags {1, 3} a control tagged 1 is switched on and one tagged 2
// off; a tag of 20 is switched off even when listed. Controls reading 0 keep their state.
void EnableControlsByTags(QWidget *form, const QList<int> &tags)
{
    for (QWidget *w : form->findChildren<QWidget *>()) {
        const int tag = tagOf(w);
        if (tag == 0)
            continue;
        const bool on = tag >= 0 && tag < 16 && tags.contains(tag);
        w->setEnabled(on);
        if (auto *e = qobject_cast<QLineEdit *>(w)) {
            QPalette p = e->palette();
            // Both colours come from the application's palette, not from the edit's own, so a
            // later call can bring back the normal background after a grey one. A read-only edit
            // stays grey even when enabled.
            p.setColor(QPalette::Base, on && !e->isReadOnly() ? QApplication::palette().color(QPalette::Base)
                                                                : QApplication::palette().color(QPalette::Button));
            e->setPalette(p);
        }
    }
}

void ClearImeNames(QWidget *form, const QString &name)
{
    // Input methods follow the system on Linux; the name is kept as a hint only.
    for (QWidget *w : form->findChildren<QWidget *>())
        if (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QTableView *>(w)
            || qobject_cast<QAbstractSpinBox *>(w))
            w->setProperty("ImeName", name);
}

// Walks a query the caller has already opened and leaves it at the end. A DbError on the way is
// swallowed, and the list then holds the rows read up to that point.
void FillStringsFromQuery(QStringList &strings, TMySQLQuery &query, const QString &field)
{
    strings.clear();
    try {
        for (query.First(); !query.Eof(); query.Next())
            strings.append(query.FieldByName(field).AsString().trimmed());
    } catch (const DbError &) {
    }
}

void FillComboFromQuery(QComboBox *combo, TMySQLQuery &query, const QString &field)
{
    QStringList items;
    // The rows are read completely before the box is touched.
    FillStringsFromQuery(items, query, field);
    combo->clear();
    combo->addItems(items);
}

void FillComboYearMonth(QComboBox *combo, TMySQLQuery &query, const QString &field)
{
    combo->clear();
    try {
        for (query.First(); !query.Eof(); query.Next()) {
            const QString v = query.FieldByName(field).AsString().trimmed();
            // "202403" becomes "2024年03月"; characters after the sixth are ignored.
            combo->addItem(v.left(4) + QStringLiteral("年") + v.mid(4, 2) + QStringLiteral("月"));
        }
    } catch (const DbError &) {
    }
}

void FillComboFromSql(QComboBox *combo, const QString &sql)
{
    if (!DM)
        return;
    TMySQLQuery &q = DM->mysqlqryh1;
    try {
        q.Close();
        q.SetSQL(sql);
        q.Open();
        // Cleared only after the statement has opened, so a failing one leaves the old items in
        // the box.
        combo->clear();
        for (q.First(); !q.Eof(); q.Next()) {
            QString item = q.Fields(0).AsString();
            // A second column is joined on with a blank: "01" and "Office" give "01 Office", from
            // which FirstWord gets the "01" back.
            if (q.FieldCount() >= 2)
                item += QLatin1Char(' ') + q.Fields(1).AsString();
            combo->addItem(item);
        }
    } catch (const DbError &) {
    }
    q.Close();
}

// ---- Amounts, numbers and texts --------------------------------------------

namespace {

// The position is the digit's value: index 0 is 零, index 3 is 叁. Reordering would change every
// worded amount.
const QString kDigits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");

// "0.00" text of the absolute amount, rounded half away from zero like the
// formatting routine of the original.
QString formatCents(double amount)
{
    // The added 1e-7 lifts halves that binary fractions leave just too low: 1.005 * 100 is
    // slightly below 100.5, yet gives 101 cents and the text "1.01". The sign is dropped here; the
    // callers put it back as 负.
    const double cents = std::floor(std::fabs(amount) * 100.0 + 0.5 + 1e-7);
    const qint64 c = qint64(cents);
    return QStringLiteral("%1.%2").arg(c / 100).arg(c % 100, 2, 10, QLatin1Char('0'));
}

// The absolute amount as "0.00" when its capital words can hold it: at most
// integerDigits digits before the point. Beyond that a digit would be dropped,
// so the amount is refused with the program's own message (also a huge or
// non-finite one, whose cents would not fit a whole number).
QString capitalCents(double amount, int integerDigits)
{
    // Written as a negated comparison because every comparison with NaN is false, so NaN is
    // refused as well. Below 1e15 the cents stay under about 1e17, which a qint64 holds.
    if (!(std::fabs(amount) < 1e15))
        throw std::out_of_range("您输入的数据太大");
    const QString text = formatCents(amount);
    // The index of the point is the number of digits before it.
    if (text.indexOf(QLatin1Char('.')) > integerDigits)
        throw std::out_of_range("您输入的数据太大");
    return text;
}

}  // namespace

namespace {

// Every digit of a "0.00" text with its place word, from the highest place.
QString capitalDigitWords(const QString &text)
{
    // Place words counted from the last digit: 分 at 0, 元 at 2, 万 at 6, 亿 at 10. The 14 entries
    // cover two decimals and twelve integer digits, which is the limit both callers apply first.
    static const QStringList units = {
        QStringLiteral("分"), QStringLiteral("角"), QStringLiteral("元"), QStringLiteral("拾"),
        QStringLiteral("佰"), QStringLiteral("千"), QStringLiteral("万"), QStringLiteral("拾"),
        QStringLiteral("佰"), QStringLiteral("千"), QStringLiteral("亿"), QStringLiteral("十"),
        QStringLiteral("佰"), QStringLiteral("千")};
    QString result;
    int k = 0;
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('.'))
            continue;
        if (k >= units.size())
            break;  // beyond twelve integer digits the amount is out of range
        // Zeros are worded like any other digit: "12.30" gives "壹拾贰元叁角零分".
        result.prepend(kDigits.at(c.digitValue()) + units.at(k));
        ++k;
    }
    return result;
}

}  // namespace

QString MoneyToCapitalDigits(double amount)
{
    QString result = capitalDigitWords(capitalCents(amount, 12));
    // The rounded text is tested as well as the sign, so -0.001 becomes a plain zero without 负.
    if (amount < 0 && formatCents(amount) != QLatin1String("0.00"))
        result.prepend(QStringLiteral("负"));
    return result;
}

QString MoneyToCapitalDigits(const Money &amount)
{
    // Rounding comes first and the sign is read from the result, so -0.0040 is worded as zero
    // without 负.
    const Money cents = amount.roundedToCents();
    QString text = (cents.isNegative() ? -cents : cents).toText();
    // Cuts the text to exactly two decimals, the form capitalDigitWords counts its places from.
    // After rounding to cents nothing but zeros can be cut off.
    text.truncate(text.indexOf(QLatin1Char('.')) + 3);
    if (text.indexOf(QLatin1Char('.')) > 12)
        throw std::out_of_range("您输入的数据太大");
    QString result = capitalDigitWords(text);
    if (cents.isNegative())
        result.prepend(QStringLiteral("负"));
    return result;
}

namespace {

// The capital words of an absolute amount given as "0.00" text.
QString capitalWords(const QString &text, bool negative)
{
    // Place words of the integer digits from the right: 圆 at 0, 万 at 4, 亿 at 8, and 万 once more at
    // 12 for a thirteenth digit.
    static const QStringList units = {
        QStringLiteral("圆"), QStringLiteral("拾"), QStringLiteral("佰"), QStringLiteral("仟"),
        QStringLiteral("万"), QStringLiteral("拾"), QStringLiteral("佰"), QStringLiteral("仟"),
        QStringLiteral("亿"), QStringLiteral("拾"), QStringLiteral("佰"), QStringLiteral("仟"),
        QStringLiteral("万")};
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const QString integer = text.left(point);
    const QString decimals = text.mid(point + 1);
    const bool belowOne = integer == QLatin1String("0");
    // Returns before the sign is looked at, so a negative amount that rounds to zero gets no 负.
    if (integer == QLatin1String("0") && decimals == QLatin1String("00"))
        return QStringLiteral("零");

    QString intText;
    // Starting as if a zero had gone before, together with the belowOne test further down, keeps
    // an integer part of "0" silent: "0.50" becomes "伍角", with neither 零 nor 圆.
    bool previousZero = belowOne;
    for (qsizetype n = integer.size(), i = 1; i <= n && i <= units.size(); ++i) {
        const int digit = integer.at(n - i).digitValue();
        QString pair;
        if (digit != 0) {
            pair = kDigits.at(digit) + units.at(i - 1);
        } else {
            // A run of zeros gives a single 零, and none where a zero stands at the 圆, 万 or 亿
            // place. "10005" becomes "壹万零伍圆整": the first zero from the right is worded, the next
            // two are not.
            if (!(previousZero || i == 1 || i == 5 || i == 9))
                pair = kDigits.at(0);
            // These places keep their word even when their digit is zero, otherwise the digits
            // above would lose their scale: "100000" becomes "壹拾万圆整".
            if (i == 5 || i == 9 || (i == 1 && !belowOne))
                pair += units.at(i - 1);
        }
        previousZero = digit == 0;
        intText.prepend(pair);
    }
    // When all four digits of the 万 group are zero its word is left standing behind 亿: "100000000"
    // first reads "壹亿万圆" and is put right to "壹亿圆".
    intText.replace(QStringLiteral("亿万"), QStringLiteral("亿"));

    QString decText;
    if (decimals == QLatin1String("00")) {
        intText += QStringLiteral("整");
    } else {
        const int fen = decimals.at(1).digitValue();
        const int jiao = decimals.at(0).digitValue();
        if (fen != 0)
            decText = kDigits.at(fen) + QStringLiteral("分");
        // The two digits interact: "1.50" ends in "伍角", "1.05" needs a filler and gives "壹圆零伍分",
        // while "0.05" is just "伍分" because nothing stands before it.
        if (jiao != 0)
            decText.prepend(kDigits.at(jiao) + QStringLiteral("角"));
        else if (!(fen == 0 || belowOne))
            decText.prepend(kDigits.at(0));
    }
    QString result = intText + decText;
    if (negative)
        result.prepend(QStringLiteral("负"));
    return result;
}

}  // namespace

QString MoneyToCapital(double amount)
{
    // One integer digit more than MoneyToCapitalDigits allows, matching the thirteen place words
    // of capitalWords.
    return capitalWords(capitalCents(amount, 13), amount < 0);
}

QString MoneyToCapital(const Money &amount)
{
    const Money cents = amount.roundedToCents();
    QString text = (cents.isNegative() ? -cents : cents).toText();
    text.truncate(text.indexOf(QLatin1Char('.')) + 3);
    if (text.indexOf(QLatin1Char('.')) > 13)
        throw std::out_of_range("您输入的数据太大");
    return capitalWords(text, cents.isNegative());
}

QString RemoveCommas(const QString &text)
{
    return QString(text).remove(QLatin1Char(','));
}

QString SqlQuote(const QString &text)
{
    // Standard SQL quoting; the backslash is doubled as well because the server
    // reads it as an escape in string literals.
    QString t = text;
    t.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    t.replace(QLatin1Char('\''), QLatin1String("''"));
    // The enclosing quotes are part of the result, so a statement must not put its own around it.
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

QString WrapInTransaction(const QString &statements)
{
    // An empty text stays empty, so no transaction is opened for nothing. For other texts only the
    // opening is added: the commit has to come from the statements or the caller.
    if (statements.isEmpty())
        return statements;
    return QStringLiteral(" begin ;") + statements + QStringLiteral("  ");
}

QString FirstWord(const QString &text)
{
    const QString t = text.trimmed();
    const qsizetype blank = t.indexOf(QLatin1Char(' '));
    return blank >= 0 ? t.left(blank) : text;
}

// ---- Dates ---------------------------------------------------------------

int DateToInt(const QDate &date)
{
    // 5 March 2024 becomes 20240305, so these numbers sort in date order.
    return date.year() * 10000 + date.month() * 100 + date.day();
}

QString IntDateToStr(int date)
{
    const QString t = QString::number(date);
    return t.left(4) + QLatin1Char('-') + t.mid(4, 2) + QLatin1Char('-') + t.mid(6, 2);
}

QDate IntToDate(int date)
{
    const QString t = QString::number(date);
    const QDate d(t.left(4).toInt(), t.mid(4, 2).toInt(), t.mid(6, 2).toInt());
    // The length is tested too, because 202403051 would otherwise pass on its first eight digits.
    // A day that does not exist, such as 20240230, fails on validity.
    if (t.size() != 8 || !d.isValid())
        throw std::invalid_argument(QStringLiteral("'%1' is not a valid date").arg(IntDateToStr(date)).toStdString());
    return d;
}

// Reads the database server's clock instead of the workstation's. A DbError is not caught here and
// reaches the caller, also through the three month routines built on this one.
QDateTime ServerNowOnSelect()
{
    TMySQLQuery q(DM ? &DM->mysqlsrvrSelect : nullptr);
    q.SetSQL(QStringLiteral("select now() as Servertime"));
    q.Open();
    return q.FieldByName(QStringLiteral("Servertime")).AsDateTime();
}

QDateTime DayBeforeMonthStart()
{
    const QDate today = ServerNowOnSelect().date();
    // Stepping back from the first of the month leaves month lengths and the turn of the year to
    // QDate: 15 March 2024 gives 29 February 2024, and a day in January gives 31 December.
    return QDateTime(QDate(today.year(), today.month(), 1).addDays(-1), QTime(0, 0));
}

QDateTime FirstDayOfLastMonth()
{
    const QDate last = DayBeforeMonthStart().date();
    // Goes back through the last day of the previous month: 15 March 2024 gives 29 February and
    // from that 1 February.
    return QDateTime(QDate(last.year(), last.month(), 1), QTime(0, 0));
}

QDateTime LastDayOfLastMonth()
{
    // The last millisecond of that day, so a range ending here includes the whole day.
    return QDateTime(DayBeforeMonthStart().date(), QTime(23, 59, 59, 999));
}

QString GetServerTimeText(int kind)
{
    // Needs DM to exist, unlike ServerNowOnSelect, and closes whatever the shared query had open.
    TMySQLQuery &q = DM->mysqlqryh3;
    q.Close();
    q.SetSQL(QStringLiteral("select now() as Servertime"));
    q.Open();
    const QDateTime t = q.FieldByName(QStringLiteral("Servertime")).AsDateTime();
    q.Close();
    switch (kind) {
    case 2:
        // The hour, minute and second are the server's, but the three last digits are the
        // workstation's own milliseconds, padded with zeros: 14:25:30 with 7 ms gives "142530007".
        return t.toString(QStringLiteral("HHmmss"))
               + QStringLiteral("%1").arg(QTime::currentTime().msec(), 3, 10, QLatin1Char('0'));
    case 3:
        return t.toString(QStringLiteral("yyyyMMddHHmmss"));
    case 4:
        return t.toString(QStringLiteral("yyyy年MM月dd日"));
    default:
        return t.toString(QStringLiteral("yyyyMMdd"));
    }
}

// ---- Next numbers ----------------------------------------------------------

namespace {

// Max of the statement's Num column; nullopt when the statement failed.
std::optional<qint64> maxNum(TMySQLQuery &query, const QString &sql)
{
    // The query stays open on success, and the statement must name its column Num.
    try {
        query.Close();
        query.SetSQL(sql);
        query.Open();
        return query.FieldByName(QStringLiteral("Num")).AsLargeInt();
    } catch (const DbError &) {
        return std::nullopt;
    }
}

bool isPlainName(const QString &name)
{
    // Names of tables and fields cannot be bound as parameters, so NextNumberText tests them with
    // this pattern before placing them in its statement.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

}  // namespace

int GetNextVoucherNo(TMySQLQuery &query)
{
    const auto m = maxNum(query, QStringLiteral("Select Max(PZHM) as Num From BDC_PJZJMXB "));
    return m ? int(*m + 1) : 1;
}

int GetNextVoucherNo()
{
    return GetNextVoucherNo(DM->mysqlqryh1);
}

int NextBankAccountNo(const QString &QYNM)
{
    // A query object of its own leaves the shared ones undisturbed.
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    const QString sql = QStringLiteral("Select Max(XH) as Num From BDC_QYYHZH where QYNM = :QYNM");
    q.SetSQL(sql);
    q.SetParam(QStringLiteral("QYNM"), QYNM);
    const auto m = maxNum(q, sql);
    // 0 tells the caller that the statement failed; the voucher and role routines return a
    // starting number in that case instead.
    return m ? int(*m + 1) : 0;
}

int NextRoleCode()
{
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    const auto m = maxNum(q, QStringLiteral("Select Max(JSBM) as Num From BM_JSQX "));
    return m ? int(*m + 1) : 10000;
}

QString NextNumberText(const QString &field, const QString &table)
{
    if (!isPlainName(field) || !isPlainName(table))
        return QStringLiteral("1");
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    const auto m = maxNum(q, QStringLiteral("Select Max( %1) as Num From %2").arg(field, table));
    return m ? QString::number(*m + 1) : QStringLiteral("1");
}

qint64 NextTemplateCode()
{
    const auto m = maxNum(DM->mysqlqryh2, QStringLiteral("Select Max(HYBM) as Num From BDC_XMMBDYB "));
    // A maximum of 0 is treated like a failed statement: numbering then starts at 2000000001.
    return m && *m != 0 ? *m + 1 : 2000000001;
}

// A slip number is the last three characters of the operator's id followed by a seven-digit
// counter, so each such prefix has a range of its own: "012" covers 120000001 to 129999999. Both
// tables are asked and the higher candidate wins, since a number may have been used in either.
qint64 GetNextPaymentSlipNo()
{
    const QString p = OperatorId.right(3);
    qint64 best = 0;
    for (const char *table : {"BDC_ZSQK", "BDC_KJBGB"}) {
        TMySQLQuery &q = DM->mysqlqryh2;
        // Stays the candidate when the table has no number in the range or its statement fails.
        qint64 candidate = (p + QStringLiteral("0000001")).toLongLong();
        try {
            q.Close();
            q.SetSQL(QStringLiteral("Select Max(HM_JKD) as Num From %1 where HM_JKD BETWEEN :LO AND :HI")
                         .arg(QLatin1String(table)));
            q.SetParam(QStringLiteral("LO"), (p + QStringLiteral("0000001")).toLongLong());
            q.SetParam(QStringLiteral("HI"), (p + QStringLiteral("9999999")).toLongLong());
            q.Open();
            const TField f = q.FieldByName(QStringLiteral("Num"));
            // MAX over no rows yields one row holding NULL, which must not be read as a number.
            if (!f.IsNull()) {
                // Takes the counter out of the maximum and rebuilds the number with the prefix:
                // 120000045 leaves "0000045", which with "012" gives 120000045 again, and one more
                // is the candidate 120000046.
                const QString digits = QStringLiteral("%1").arg(f.AsLargeInt() % 10000000, 7, 10, QLatin1Char('0'));
                candidate = (p + digits).toLongLong() + 1;
            }
        } catch (const DbError &) {
        }
        best = qMax(best, candidate);
    }
    return best;
}

// ---- Files, paths and machine ------------------------------------------------

QString EnsureTrailingBackslash(const QString &path)
{
    // The separator is a forward slash, and an empty path comes back as "/".
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

QString EnsureTrailingChar(const QString &text, QChar c)
{
    // Upper and lower case count as equal, so a text ending in "X" is left alone when "x" is asked
    // for.
    if (!text.isEmpty() && text.back().toLower() == c.toLower())
        return text;
    return text + c;
}

namespace {

// The folder's place as one text with a trailing separator: links resolved
// for the part that exists, the rest appended as written.
QString folderPlace(const QString &path)
{
    QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList rest;
    // canonicalFilePath returns an empty text for a path that does not exist, so the loop climbs
    // to the nearest folder that does, at the latest "/". For "/data/new/a" with only "/data"
    // present, it collects "new" and "a".
    while (!QFileInfo::exists(existing) && existing != QLatin1String("/")) {
        rest.prepend(QFileInfo(existing).fileName());
        existing = QFileInfo(existing).absolutePath();
    }
    QString place = QFileInfo(existing).canonicalFilePath();
    if (place.isEmpty())
        place = existing;
    for (const QString &part : rest)
        place = EnsureTrailingBackslash(place) + part;
    // The closing separator matters to FoldersOverlap: without it "/data/a" would count as the
    // beginning of "/data/ab".
    return EnsureTrailingBackslash(QDir::cleanPath(place));
}

// One file copied beside its target and moved over it when complete.
bool copyFileSafely(const QString &from, const QString &to, QString &error)
{
    // The partial file has to lie in the target's own folder, because rename(2) cannot move a file
    // to another file system.
    const QString part = to + QStringLiteral(".part");
    // QFile::copy refuses to write over an existing file, so a remainder of an interrupted copy
    // would block this one.
    QFile::remove(part);
    QFile file(from);
    if (!file.copy(part)) {
        error = file.errorString();
        QFile::remove(part);
        return false;
    }
    // rename(2) replaces the old file in one step; QFile::rename would not replace it.
    if (::rename(QFile::encodeName(part).constData(), QFile::encodeName(to).constData()) != 0) {
        // errno is read before the partial file is removed, since that call may change it.
        error = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(part);
        return false;
    }
    return true;
}

bool copyTree(const QString &source, const QString &target, bool overwrite, bool warn)
{
    const QString src = EnsureTrailingBackslash(source);
    const QString dst = EnsureTrailingBackslash(target);
    const QFileInfo from(src);
    // A source that is gone or cannot be read is a failed copy, never an empty one.
    if (!from.isDir() || !from.isReadable() || !from.isExecutable()) {
        if (warn)
            ShowWarning(QStringLiteral("无法读取文件夹") + source);
        return false;
    }
    if (!QDir().mkpath(dst))
        return false;
    // Hidden and System also bring in dot files and links whose target is gone. Such a link cannot
    // be copied, so it shows up as a failure instead of being passed over in silence.
    const QFileInfoList entries =
        QDir(src).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    // With warnings the copy goes on past a failed file, but the result still
    // says that something is missing; without them the first failure ends it,
    // also inside a subfolder.
    bool complete = true;
    for (const QFileInfo &e : entries) {
        // A link to a folder counts as a folder here: its content is copied, not the link.
        if (e.isDir()) {
            if (!copyTree(e.filePath(), dst + e.fileName(), true, warn)) {
                if (!warn)
                    return false;
                complete = false;
            }
            continue;
        }
        const QString to = dst + e.fileName();
        // A file kept because it already exists is no failure; the result can still be true.
        if (!overwrite && QFile::exists(to))
            continue;
        QString error;
        if (!copyFileSafely(e.filePath(), to, error)) {
            if (!warn)
                return false;
            ShowWarning(error + e.filePath());
            complete = false;
        }
    }
    return complete;
}

bool copyFolder(const QString &source, const QString &target, bool overwrite, bool warn)
{
    // A tree copied into itself (or onto itself) would replace or multiply
    // the very files it reads.
    if (FoldersOverlap(source, target))
        return false;
    return copyTree(source, target, overwrite, warn);
}

}  // namespace

// Compares resolved places in both directions, which covers the same folder and either one lying
// inside the other. "/data/a/" and "/data/a/b/" overlap, "/data/a/" and "/data/ab/" do not.
bool FoldersOverlap(const QString &a, const QString &b)
{
    const QString pa = folderPlace(a);
    const QString pb = folderPlace(b);
    return pa.startsWith(pb) || pb.startsWith(pa);
}

bool CopyFolder(const QString &source, const QString &target, bool overwrite)
{
    return copyFolder(source, target, overwrite, false);
}

bool CopyFolderWarn(const QString &source, const QString &target, bool overwrite)
{
    return copyFolder(source, target, overwrite, true);
}

QString GetLocalIP(const QString &hostName)
{
    if (!hostName.isEmpty()) {
        // For a given name the first IPv4 address is returned, or an empty text when there is
        // none. The lookup blocks until it has an answer.
        for (const QHostAddress &a : QHostInfo::fromName(hostName).addresses())
            if (a.protocol() == QAbstractSocket::IPv4Protocol)
                return a.toString();
        return {};
    }
    // The host name resolves to 127.0.1.1 on Debian, the same on every
    // workstation; the address the database server sees tells them apart.
    if (DM && DM->mysqlsrvrSelect.Connected()) {
        const QString a = DM->mysqlsrvrSelect.LocalAddress();
        if (!a.isEmpty())
            return a;
    }
    // Reached when there is no database connection or it reports no address: the first IPv4
    // address of this machine that is not loopback is taken.
    for (const QHostAddress &a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            return a.toString();
    return {};  // no address: the login marks the operator with an empty one
}
