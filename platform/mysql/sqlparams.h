#pragma once

#include <functional>

#include <QString>
#include <QStringList>

// Named parameters in statement texts: ":NAME" outside quotes, backquotes and
// comments, where NAME starts with a letter or "_". ":=" (assignment) and "::"
// are not parameters. Names compare without case.
namespace sqlparams {

// The distinct parameter names in order of first use, upper-cased.
QStringList names(const QString &sql);

// The text with every parameter replaced by replacement(NAME) (NAME upper-cased).
QString substitute(const QString &sql, const std::function<QString(const QString &)> &replacement);

}  // namespace sqlparams
