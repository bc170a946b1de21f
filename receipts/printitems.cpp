/*
 * Reads print item lines as key and text, and builds the keys of numbered line items.
 */
#include "printitems.h"

QString PrintItemKey(const QString &line)
{
    const int eq = line.indexOf(QLatin1Char('='));
    // Without "=" the whole line is the key and its text is empty, so a lookup by that key still
    // reports found.
    return eq < 0 ? line : line.left(eq);
}

QString PrintItemText(const QString &line)
{
    const int eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.mid(eq + 1);
}

QString PrintItemValue(const QStringList &items, const QString &key, bool *found)
{
    for (const QString &line : items)
        if (PrintItemKey(line).compare(key, Qt::CaseInsensitive) == 0) {
            if (found)
                *found = true;
            return PrintItemText(line);
        }
    if (found)
        *found = false;
    return QString();
}

QString LineItemKey(const QString &prefix, int line)
{
    return prefix + QStringLiteral("_0") + QString::number(line);
}
