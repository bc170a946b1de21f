#pragma once

#include <QString>
#include <QStringList>

// A print item list: lines "KEY=value", the key naming a text object of the
// print style. The key is the part before the first "=".
QString PrintItemKey(const QString &line);
QString PrintItemText(const QString &line);
// The value of the first line whose key equals key without regard to case;
// found is false when no line has it.
QString PrintItemValue(const QStringList &items, const QString &key, bool *found = nullptr);
// The key of line item n (from 1): prefix + "_0" + n, so JE_01 ... JE_09, JE_010.
QString LineItemKey(const QString &prefix, int line);
