#include "sqlparams.h"

namespace sqlparams {
namespace {

bool isNameStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// The server starts a "--" comment only where a byte 0x00-0x20 (a blank or a
// control character) or the end of the text follows the dashes; any other
// character, also a wide blank such as U+3000, leaves the dashes as operators.
bool dashCommentAt(const QString &sql, qsizetype i)
{
    if (sql.mid(i, 2) != QLatin1String("--"))
        return false;
    return i + 2 == sql.size() || sql.at(i + 2).unicode() <= 0x20;
}

// Walks the text and calls onParam(start, length, name) for every parameter.
template <typename F>
void scan(const QString &sql, F onParam)
{
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            // Quoted text: a doubled quote stays inside; backslash escapes only in strings.
            ++i;
            while (i < n) {
                const QChar d = sql.at(i);
                if (d == QLatin1Char('\\') && c != QLatin1Char('`')) {
                    i += 2;
                    continue;
                }
                if (d == c) {
                    if (i + 1 < n && sql.at(i + 1) == c) {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            ++i;
        } else if (c == QLatin1Char('#') || (c == QLatin1Char('-') && dashCommentAt(sql, i))) {
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == QLatin1Char(':') && i + 1 < n && isNameStart(sql.at(i + 1))
                   && (i == 0 || sql.at(i - 1) != QLatin1Char(':'))) {
            qsizetype j = i + 1;
            while (j < n && isNameChar(sql.at(j)))
                ++j;
            onParam(i, j - i, sql.mid(i + 1, j - i - 1).toUpper());
            i = j;
        } else {
            ++i;
        }
    }
}

}  // namespace

QStringList names(const QString &sql)
{
    QStringList result;
    scan(sql, [&result](qsizetype, qsizetype, const QString &name) {
        if (!result.contains(name))
            result.append(name);
    });
    return result;
}

QString substitute(const QString &sql, const std::function<QString(const QString &)> &replacement)
{
    QString result;
    result.reserve(sql.size() + 64);
    qsizetype last = 0;
    scan(sql, [&](qsizetype start, qsizetype length, const QString &name) {
        result += QStringView(sql).mid(last, start - last);
        result += replacement(name);
        last = start + length;
    });
    result += QStringView(sql).mid(last);
    return result;
}

}  // namespace sqlparams
