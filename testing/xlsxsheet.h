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
    // Cell styles: the solid fill's colour as RGB ("FF0000FF" is blue) and the
    // number format ("@" text), of the cells and of whole columns (by number from 1).
    QMap<QString, QString> fills;
    QMap<QString, QString> formats;
    QMap<int, QString> columnFormats;
    QString value(const QString &ref) const { return values.value(ref); }
};

XlsxSheet ReadXlsxSheet(const QString &path, int sheet = 1);
