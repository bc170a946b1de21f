#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// One worksheet of an .xlsx file read back for tests of exported workbooks:
// cell texts by reference ("B5"), which cells hold strings, the merged ranges
// ("B4:C4") and the column widths. The parts are taken from the zip with
// python3's zipfile module.
struct XlsxSheet {
    QString error;                  // empty when the sheet was read
    QMap<QString, QString> values;  // shared and inline strings resolved
    QMap<QString, bool> strings;    // true for a string cell, false for a number
    QStringList merges;
    QMap<int, double> widths;       // by column number from 1
    QString value(const QString &ref) const { return values.value(ref); }
};

XlsxSheet ReadXlsxSheet(const QString &path, int sheet = 1);
