#pragma once

#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

// The text of a PDF file as pdftotext reads it (empty when the file or the
// tool is missing), for tests of printed output.
QString PdfText(const QString &pdfPath);
// The number of pages pdfinfo reports (0 when unreadable).
int PdfPageCount(const QString &pdfPath);

// One word of a PDF and its box in points from the page's top-left corner.
struct PdfWord {
    QString text;
    int page = 0;  // from 1
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double centre() const { return (x0 + x1) / 2; }
};
// The words of a PDF with their boxes, as pdftotext -bbox reads them.
QList<PdfWord> PdfWords(const QString &pdfPath);
// The printed lines: the words of one page at one height (within 2 points),
// left to right, joined by a blank.
QStringList PdfLines(QList<PdfWord> words);
// The size of a page in points, as pdfinfo reports it (empty when unreadable).
QSizeF PdfPageSize(const QString &pdfPath, int page = 1);
