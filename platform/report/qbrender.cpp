#include "qbrender.h"

#include <algorithm>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QWidget>

#include "qbshapes.h"

namespace {

int textFlags(int align)
{
    int flags = Qt::TextWordWrap | Qt::TextDontClip;
    flags |= (align & kAlignRight) ? Qt::AlignRight : (align & kAlignCenter) ? Qt::AlignHCenter : Qt::AlignLeft;
    flags |= (align & kAlignBottom) ? Qt::AlignBottom : (align & kAlignTop) ? Qt::AlignTop : Qt::AlignVCenter;
    return flags;
}

// Draws an object's text the way a pre-printed paper form is filled in:
// text that fits is drawn as it is; an object one line high keeps its text on
// that line, in a smaller font until it fits the width, and a taller object
// wraps it, in a smaller font until it fits the height. What still does not
// fit at half the font's size is cut at the object's sides, so that no text
// prints over its neighbours.
void drawFittedText(QPainter &painter, const QRectF &box, int align, const QString &text)
{
    const double lineHeight = painter.boundingRect(QRectF(), Qt::AlignLeft, QStringLiteral("国")).height();
    const bool oneLine = box.height() < 1.8 * lineHeight;
    int flags = textFlags(align);
    QString shown = text;
    if (oneLine) {
        flags &= ~Qt::TextWordWrap;
        shown.replace(QLatin1Char('\r'), QString()).replace(QLatin1Char('\n'), QLatin1Char(' '));
    }
    const auto fits = [&] {
        const QRectF room = oneLine ? QRectF(box.left(), box.top(), 1e9, box.height()) : box;
        const QRectF needed = painter.boundingRect(room, flags, shown);
        return needed.width() <= box.width() + 0.5 && (oneLine || needed.height() <= box.height() + 0.5);
    };
    QFont font = painter.font();
    const int full = font.pixelSize();
    const int smallest = qMax(1, full / 2);
    bool fitting = fits();
    for (int size = full; !fitting && size > smallest;) {
        size = qMax(smallest, int(size * 0.9));
        font.setPixelSize(size);
        painter.setFont(font);
        fitting = fits();
    }
    if (fitting) {
        painter.drawText(box, flags | Qt::TextDontClip, shown);
        return;
    }
    painter.save();
    // A line is cut at the sides only: its glyphs may stand a little above
    // and below a low object, as on the paper.
    painter.setClipRect(oneLine ? QRectF(box.left(), box.top() - box.height(), box.width(), 3 * box.height()) : box,
                        Qt::IntersectClip);
    painter.drawText(box, flags | Qt::TextDontClip, shown);
    painter.restore();
}

}  // namespace

void paintObjects(QPainter &painter, const QList<std::shared_ptr<XmlElement>> &objects, bool guides)
{
    for (const auto &o : objects) {
        const QRectF r(o->intAttribute(QStringLiteral("Left")), o->intAttribute(QStringLiteral("Top")),
                       o->intAttribute(QStringLiteral("Width")), o->intAttribute(QStringLiteral("Height")));
        if (guides) {
            painter.setPen(QPen(QColor(190, 200, 220), 0, Qt::DotLine));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(r);
        }
        if (objectKind(*o) != ObjectKind::Text) {
            paintShape(painter, *o, guides);
            continue;
        }
        // Style 0 and 1 draw no line (the blanks of a pre-printed form), 2 a thin
        // and 3 a thick one, on the sides of BorderDirection (1 left, 2 top,
        // 4 right, 8 bottom).
        const int style = o->intAttribute(QStringLiteral("BorderStyle"), 1);
        if (style >= 2) {
            const int sides = o->intAttribute(QStringLiteral("BorderDirection"), 15);
            painter.setPen(QPen(objectColour(*o, QStringLiteral("BorderColor")), style == 2 ? 10 : 30));
            if (sides & 1) painter.drawLine(r.topLeft(), r.bottomLeft());
            if (sides & 2) painter.drawLine(r.topLeft(), r.topRight());
            if (sides & 4) painter.drawLine(r.topRight(), r.bottomRight());
            if (sides & 8) painter.drawLine(r.bottomLeft(), r.bottomRight());
        }
        const QString text = o->attribute(QStringLiteral("Text"));
        if (text.isEmpty())
            continue;
        painter.setFont(objectFont(*o));
        painter.setPen(objectColour(*o, QStringLiteral("FontColor")));
        drawFittedText(painter, r.adjusted(20, 0, -20, 0), o->intAttribute(QStringLiteral("Align"), kDefaultAlign), text);
    }
}

namespace reportoutput {
namespace {
QString g_pdfFile;
QString g_printerName;
// The file the user chose when there was no printer: the run's prints go on
// into it without asking again.
QString g_chosenFile;
std::function<bool()> g_hasPrinter;
std::function<QString(const QString &)> g_askPdfFile;
// The pages printed into each file in this run, in order: the file is
// written again with all of them at every print.
QHash<QString, QList<PageContent>> &printedPages()
{
    static QHash<QString, QList<PageContent>> pages;
    return pages;
}
}  // namespace

QString pdfFile()
{
    return g_pdfFile.isEmpty() ? qEnvironmentVariable("TAVIMO_PRINT_PDF") : g_pdfFile;
}

void setPdfFile(const QString &path)
{
    g_pdfFile = path;
    g_chosenFile.clear();
    printedPages().clear();
}

void setPrinterCheck(std::function<bool()> check)
{
    g_hasPrinter = std::move(check);
}

bool hasPrinter()
{
    return g_hasPrinter ? g_hasPrinter() : !QPrinterInfo::availablePrinterNames().isEmpty();
}

void setPrinterName(const QString &name)
{
    g_printerName = name.trimmed();
}

QString choosePrinter(const QString &named, const QStringList &available, const QString &defaultName)
{
    if (!named.isEmpty() && available.contains(named))
        return named;
    if (!defaultName.isEmpty() && available.contains(defaultName))
        return defaultName;
    return available.isEmpty() ? QString() : available.first();
}

void setPdfFileQuestion(std::function<QString(const QString &)> ask)
{
    g_askPdfFile = std::move(ask);
}

QString chosenPdfFile()
{
    return g_chosenFile;
}
}  // namespace reportoutput

namespace {
PrintOutcome &lastPrint()
{
    static PrintOutcome last;
    return last;
}
}  // namespace

namespace reportoutput {
PrintOutcome lastOutcome()
{
    return lastPrint();
}

void clearLastOutcome()
{
    lastPrint() = PrintOutcome();
}
}  // namespace reportoutput

QString PrintOutcome::text() const
{
    if (!toFile)
        return QStringLiteral("已打印 %1 页到打印机 %2").arg(pages).arg(target);
    return QStringLiteral("已打印 %1 页到文件 %2（文件共 %3 页）").arg(pages).arg(target).arg(filePages);
}

namespace {

// A sheet wider than tall is a landscape page of the upright paper size, so
// that printers feed their usual paper and PDF pages come out turned.
QPageLayout pageLayoutOf(const QSizeF &twips)
{
    const double mmPerTwip = 25.4 / 1440.0;
    const double w = twips.width() * mmPerTwip, h = twips.height() * mmPerTwip;
    const bool landscape = w > h;
    const QPageSize size(QSizeF(qMin(w, h), qMax(w, h)), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

void paintAll(QPagedPaintDevice &device, QPainter &painter, const QList<PageContent> &pages, double dotsPerInch)
{
    for (int i = 0; i < pages.size(); ++i) {
        if (i > 0) {
            device.setPageLayout(pageLayoutOf(pages[i].size));
            if (!device.newPage())
                throw ReportError(QStringLiteral("打印机不接受新的一页"));
        }
        painter.save();
        painter.scale(dotsPerInch / 1440.0, dotsPerInch / 1440.0);
        paintObjects(painter, pages[i].objects);
        const QPicture &picture = pages[i].picture;
        const QRect drawn = picture.boundingRect();
        if (!picture.isNull() && drawn.width() > 0 && drawn.height() > 0) {
            const double scale = std::min(pages[i].size.width() / drawn.width(), pages[i].size.height() / drawn.height());
            // A picture plays back enlarged by the device's resolution over
            // the one it was recorded at: taken out again here.
            painter.scale(scale * picture.logicalDpiX() / device.logicalDpiX(),
                          scale * picture.logicalDpiY() / device.logicalDpiY());
            painter.drawPicture(-drawn.topLeft(), picture);
        }
        painter.restore();
    }
}

void writePdf(const QString &path, const QList<PageContent> &pages, const QString &jobName)
{
    QPdfWriter writer(path);
    writer.setTitle(jobName);
    writer.setCreator(QStringLiteral("tavimo"));
    writer.setResolution(600);
    writer.setPageLayout(pageLayoutOf(pages.first().size));
    QPainter painter;
    if (!painter.begin(&writer))
        throw ReportError(QStringLiteral("不能写入打印文件：%1").arg(path));
    paintAll(writer, painter, pages, writer.resolution());
    if (!painter.end())
        throw ReportError(QStringLiteral("不能写入打印文件：%1").arg(path));
}

// The sheets as they are now: the objects of a style are filled again for the
// next print, and the file keeps what this one printed.
QList<PageContent> frozen(const QList<PageContent> &pages)
{
    QList<PageContent> copy;
    for (const PageContent &page : pages) {
        PageContent c{page.size, {}, page.picture};
        for (const auto &o : page.objects)
            c.objects.append(o->clone());
        copy.append(c);
    }
    return copy;
}

QWidget *dialogOwner()
{
    QWidget *owner = QApplication::activeModalWidget();
    return owner ? owner : QApplication::activeWindow();
}

// The file dialog of the question for the run's PDF file; empty when the
// user cancels.
QString askPdfFileInDialog(const QString &suggested)
{
    QFileDialog dialog(dialogOwner(), QStringLiteral("没有可用的打印机，打印到PDF文件"), QFileInfo(suggested).absolutePath(),
                       QStringLiteral("PDF 文件 (*.pdf)"));
    dialog.setObjectName(QStringLiteral("PrintToPdfDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.selectFile(suggested);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

// With no printer on the machine: the PDF file the user chooses; empty when
// the user cancels. A new name is offered, so that a print never replaces an
// earlier file unless the user picks it and agrees.
QString askPdfFile(const QString &jobName)
{
    static QString lastFolder = QDir::homePath();
    QString base = jobName.trimmed();
    base.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|]")), QStringLiteral("_"));
    if (base.isEmpty())
        base = QStringLiteral("打印");
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString suggested = QDir(lastFolder).filePath(base + QLatin1Char('-') + stamp + QStringLiteral(".pdf"));
    for (int n = 2; QFileInfo::exists(suggested); ++n)
        suggested = QDir(lastFolder).filePath(QStringLiteral("%1-%2-%3.pdf").arg(base, stamp).arg(n));
    const QString chosen = reportoutput::g_askPdfFile ? reportoutput::g_askPdfFile(suggested) : askPdfFileInDialog(suggested);
    if (!chosen.isEmpty())
        lastFolder = QFileInfo(chosen).absolutePath();
    return chosen;
}

// The run's file gets this print's pages after the earlier ones.
void appendToFile(const QString &path, const QList<PageContent> &pages, const QString &jobName, PrintOutcome &outcome)
{
    QList<PageContent> all = reportoutput::printedPages().value(path);
    all.append(frozen(pages));
    writePdf(path, all, jobName);
    reportoutput::printedPages().insert(path, all);
    outcome.target = path;
    outcome.toFile = true;
    outcome.filePages = int(all.size());
}

void printOnPrinter(QPrinter &printer, const QList<PageContent> &pages, PrintOutcome &outcome)
{
    QPainter painter;
    const bool toFile = printer.outputFormat() == QPrinter::PdfFormat;
    const QString target = toFile ? printer.outputFileName() : printer.printerName();
    if (!painter.begin(&printer))
        throw ReportError(QStringLiteral("打印机 %1 不能开始打印").arg(target));
    paintAll(printer, painter, pages, printer.resolution());
    if (!painter.end())
        throw ReportError(QStringLiteral("打印机 %1 打印失败").arg(target));
    outcome.target = target;
    outcome.toFile = toFile;
    outcome.filePages = toFile ? outcome.pages : 0;
}

}  // namespace

PrintOutcome printPages(const QList<PageContent> &pages, const QString &jobName, bool askPrinter)
{
    PrintOutcome outcome;
    if (pages.isEmpty())
        return outcome;
    outcome.pages = int(pages.size());
    const QString pdf = reportoutput::pdfFile();
    if (!pdf.isEmpty()) {
        appendToFile(pdf, pages, jobName, outcome);
    } else if (reportoutput::hasPrinter()) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(jobName);
        printer.setFullPage(true);
        if (askPrinter) {
            printer.setPageLayout(pageLayoutOf(pages.first().size));
            QPrintDialog dialog(&printer, dialogOwner());
            dialog.setObjectName(QStringLiteral("PrintDialog"));
            if (dialog.exec() != QDialog::Accepted)
                throw ReportError(QStringLiteral("打印已取消"));
        } else {
            const QString name = reportoutput::choosePrinter(reportoutput::g_printerName,
                                                             QPrinterInfo::availablePrinterNames(),
                                                             QPrinterInfo::defaultPrinterName());
            if (!reportoutput::g_printerName.isEmpty() && name != reportoutput::g_printerName)
                qWarning().noquote() << "printer" << reportoutput::g_printerName << "not found, printing on" << name;
            printer.setPrinterName(name);
            printer.setPageLayout(pageLayoutOf(pages.first().size));
        }
        printOnPrinter(printer, pages, outcome);
    } else {
        // Asked once: the chosen file then takes the run's prints as the set
        // file does.
        if (reportoutput::g_chosenFile.isEmpty()) {
            const QString chosen = askPdfFile(jobName);
            if (chosen.isEmpty())
                throw ReportError(QStringLiteral("没有可用的打印机，打印已取消"));
            reportoutput::printedPages().remove(chosen);
            reportoutput::g_chosenFile = chosen;
        }
        try {
            appendToFile(reportoutput::g_chosenFile, pages, jobName, outcome);
        } catch (const ReportError &) {
            // A file that cannot be written is asked for again next time.
            reportoutput::printedPages().remove(reportoutput::g_chosenFile);
            reportoutput::g_chosenFile.clear();
            throw;
        }
    }
    qInfo().noquote() << outcome.text();
    lastPrint() = outcome;
    return outcome;
}

PrintOutcome printWidget(QWidget &widget, const QString &jobName, const QPageSize &paper)
{
    PageContent page;
    const double twipsPerPoint = 20.0;
    page.size = paper.size(QPageSize::Point) * twipsPerPoint;
    QPicture picture;
    QPainter painter;
    if (!painter.begin(&picture))
        throw ReportError(QStringLiteral("不能绘制要打印的窗口"));
    widget.render(&painter);
    painter.end();
    // The whole widget, also where its edges are blank.
    picture.setBoundingRect(QRect(QPoint(0, 0), widget.size()));
    page.picture = picture;
    return printPages({page}, jobName);
}
