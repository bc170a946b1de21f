#pragma once

#include <QString>

// The text of a PDF file as pdftotext reads it (empty when the file or the
// tool is missing), for tests of printed output.
QString PdfText(const QString &pdfPath);
// The number of pages pdfinfo reports (0 when unreadable).
int PdfPageCount(const QString &pdfPath);
