#pragma once

#include <functional>
#include <memory>

#include <QList>
#include <QPageSize>
#include <QPicture>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include "qbdocument.h"

class QPainter;
class QWidget;

// One sheet to draw: its size in twips and the text objects on it, positioned
// in twips from the sheet's top-left corner.
// A window printed as it looks is a picture of it, drawn over the objects from
// the top-left corner and scaled to the sheet with its proportions kept.
struct PageContent {
    QSizeF size;
    QList<std::shared_ptr<XmlElement>> objects;
    QPicture picture = QPicture();
};

// Draws the objects with the painter's coordinates in twips. Guides draws every
// object's frame faintly (the viewer's aid for filling a pre-printed form); they
// never reach paper.
void paintObjects(QPainter &painter, const QList<std::shared_ptr<XmlElement>> &objects, bool guides = false);

// Where prints go. With a PDF file set (the environment's TAVIMO_PRINT_PDF
// unless set here) every print goes into that file with no dialog: for the
// tests and for unattended runs. The file collects the prints of the run: each
// print adds its pages after those printed into it before, so a run of three
// receipts leaves one file of three pages. Without it a print goes straight to
// the printer (the one the program's setting names when the machine has it,
// else the machine's default printer), as the pre-printed forms are printed:
// nothing is asked. On a machine with no printer the user is asked once for a
// PDF file, and that file then collects every later print of the run as the
// set file does; a cancelled question prints nothing and is asked again at the
// next print.
namespace reportoutput {
QString pdfFile();
// Starts a new file (the pages printed into any file before are forgotten, and
// so is the file the user chose); an empty path goes back to the environment's.
void setPdfFile(const QString &path);
// Whether the machine has a printer; tests replace the check (nullptr gives
// the system's back).
void setPrinterCheck(std::function<bool()> hasPrinter);
bool hasPrinter();
// The printer the program's setting names (empty: the default printer).
void setPrinterName(const QString &name);
// The printer a print goes to: the named one when it is available, else the
// default one when it is, else the first available; empty when none is.
QString choosePrinter(const QString &named, const QStringList &available, const QString &defaultName);
// The question for the PDF file when there is no printer: gets the suggested
// path, returns the chosen one (empty: cancelled). Tests put a stand-in in
// place of the file dialog (nullptr gives the dialog back).
void setPdfFileQuestion(std::function<QString(const QString &suggested)> ask);
// The file the user chose in this run (empty until asked, or after a cancel).
QString chosenPdfFile();
}

// What a print wrote: where, how many pages, and how many the file holds now.
struct PrintOutcome {
    QString target;     // the PDF file, or the printer's name
    bool toFile = false;
    int pages = 0;      // the pages of this print
    int filePages = 0;  // the pages the file holds after it (the file only)
    // For the user and the log, e.g. "已打印 1 页到文件 /tmp/a.pdf（文件共 3 页）".
    QString text() const;
};

// Prints the sheets as one job and returns once it is handed over, saying what
// was written (also logged). With askPrinter the printer is chosen in the
// platform's print dialog (the designer's print command); otherwise the print
// goes where the run's prints go (above). Throws ReportError when there is no
// printer and no file was chosen, the dialog was cancelled, the file cannot be
// written or the device refuses to start.
PrintOutcome printPages(const QList<PageContent> &pages, const QString &jobName, bool askPrinter = false);

// Prints the widget as it is drawn now, children included, on one sheet of
// the paper, the same way as printPages (and throwing what it throws).
PrintOutcome printWidget(QWidget &widget, const QString &jobName, const QPageSize &paper = QPageSize(QPageSize::A4));

namespace reportoutput {
// What the run's last print wrote (nothing before the first). A form that
// tells its user where the paper went clears it, prints and reads it back:
// still empty then means nothing reached a printer or file.
PrintOutcome lastOutcome();
void clearLastOutcome();
}
