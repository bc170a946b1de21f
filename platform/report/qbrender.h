#pragma once

#include <memory>

#include <QList>
#include <QSizeF>
#include <QString>

#include "qbdocument.h"

class QPainter;

// One sheet to draw: its size in twips and the text objects on it, positioned
// in twips from the sheet's top-left corner.
struct PageContent {
    QSizeF size;
    QList<std::shared_ptr<XmlElement>> objects;
};

// Draws the objects with the painter's coordinates in twips. Guides draws every
// object's frame faintly (the viewer's aid for filling a pre-printed form); they
// never reach paper.
void paintObjects(QPainter &painter, const QList<std::shared_ptr<XmlElement>> &objects, bool guides = false);

// Where prints go. The PDF file (the environment's TAVIMO_PRINT_PDF unless set
// here) receives every print in place of the system printer: for the tests and
// for a workstation without a printer. Without it a print goes to the system's
// default printer.
namespace reportoutput {
QString pdfFile();
void setPdfFile(const QString &path);  // an empty path goes back to the environment's
}

// Prints the sheets as one job and returns once it is handed over. Throws
// ReportError when there is no printer, the file cannot be written or the
// device refuses to start.
void printPages(const QList<PageContent> &pages, const QString &jobName);
