#include "qbrender.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

bool flagAttribute(const XmlElement &o, const QString &key)
{
    const QString v = o.attribute(key).trimmed().toLower();
    return v == QLatin1String("1") || v == QLatin1String("true") || v == QLatin1String("-1");
}

// Colours are written as the number of 0x00BBGGRR.
QColor colourAttribute(const XmlElement &o, const QString &key)
{
    const uint v = o.attribute(key, QStringLiteral("0")).toUInt();
    return QColor(int(v & 0xff), int((v >> 8) & 0xff), int((v >> 16) & 0xff));
}

QFont objectFont(const XmlElement &o)
{
    QFont font;
    const QString face = o.attribute(QStringLiteral("FontName"));
    if (!face.isEmpty())
        font.setFamily(face);
    bool ok = false;
    double points = o.attribute(QStringLiteral("FontSize")).toDouble(&ok);
    if (!ok || points <= 0)
        points = 10.5;
    // The painter works in twips: 20 twips to the point.
    font.setPixelSize(qMax(1, int(points * 20 + 0.5)));
    font.setBold(flagAttribute(o, QStringLiteral("FontBold")));
    font.setItalic(flagAttribute(o, QStringLiteral("FontItalic")));
    font.setUnderline(flagAttribute(o, QStringLiteral("FontUnderline")));
    font.setStrikeOut(flagAttribute(o, QStringLiteral("FontStrikeout")));
    return font;
}

int textFlags(int align)
{
    int flags = Qt::TextWordWrap | Qt::TextDontClip;
    flags |= (align & kAlignRight) ? Qt::AlignRight : (align & kAlignCenter) ? Qt::AlignHCenter : Qt::AlignLeft;
    flags |= (align & kAlignBottom) ? Qt::AlignBottom : (align & kAlignTop) ? Qt::AlignTop : Qt::AlignVCenter;
    return flags;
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
        // Style 0 and 1 draw no line (the blanks of a pre-printed form), 2 a thin
        // and 3 a thick one, on the sides of BorderDirection (1 left, 2 top,
        // 4 right, 8 bottom).
        const int style = o->intAttribute(QStringLiteral("BorderStyle"), 1);
        if (style >= 2) {
            const int sides = o->intAttribute(QStringLiteral("BorderDirection"), 15);
            painter.setPen(QPen(colourAttribute(*o, QStringLiteral("BorderColor")), style == 2 ? 10 : 30));
            if (sides & 1) painter.drawLine(r.topLeft(), r.bottomLeft());
            if (sides & 2) painter.drawLine(r.topLeft(), r.topRight());
            if (sides & 4) painter.drawLine(r.topRight(), r.bottomRight());
            if (sides & 8) painter.drawLine(r.bottomLeft(), r.bottomRight());
        }
        const QString text = o->attribute(QStringLiteral("Text"));
        if (text.isEmpty())
            continue;
        painter.setFont(objectFont(*o));
        painter.setPen(colourAttribute(*o, QStringLiteral("FontColor")));
        painter.drawText(r.adjusted(20, 0, -20, 0), textFlags(o->intAttribute(QStringLiteral("Align"), kDefaultAlign)), text);
    }
}

namespace reportoutput {
namespace {
QString g_pdfFile;
}
QString pdfFile()
{
    return g_pdfFile.isEmpty() ? qEnvironmentVariable("TAVIMO_PRINT_PDF") : g_pdfFile;
}
void setPdfFile(const QString &path)
{
    g_pdfFile = path;
}
}  // namespace reportoutput

namespace {

QPageSize pageSizeOf(const QSizeF &twips)
{
    const double mmPerTwip = 25.4 / 1440.0;
    return QPageSize(QSizeF(twips.width() * mmPerTwip, twips.height() * mmPerTwip), QPageSize::Millimeter,
                     QString(), QPageSize::ExactMatch);
}

void paintAll(QPagedPaintDevice &device, QPainter &painter, const QList<PageContent> &pages, double dotsPerInch)
{
    for (int i = 0; i < pages.size(); ++i) {
        if (i > 0) {
            device.setPageSize(pageSizeOf(pages[i].size));
            if (!device.newPage())
                throw ReportError(QStringLiteral("打印机不接受新的一页"));
        }
        painter.save();
        painter.scale(dotsPerInch / 1440.0, dotsPerInch / 1440.0);
        paintObjects(painter, pages[i].objects);
        painter.restore();
    }
}

}  // namespace

void printPages(const QList<PageContent> &pages, const QString &jobName)
{
    if (pages.isEmpty())
        return;
    const QString pdf = reportoutput::pdfFile();
    QPainter painter;
    if (!pdf.isEmpty()) {
        QPdfWriter writer(pdf);
        writer.setTitle(jobName);
        writer.setCreator(QStringLiteral("tavimo"));
        writer.setResolution(600);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setPageSize(pageSizeOf(pages.first().size));
        if (!painter.begin(&writer))
            throw ReportError(QStringLiteral("不能写入打印文件：%1").arg(pdf));
        paintAll(writer, painter, pages, writer.resolution());
        painter.end();
        return;
    }
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        throw ReportError(QStringLiteral("没有可用的打印机"));
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDocName(jobName);
    printer.setFullPage(true);
    printer.setPageSize(pageSizeOf(pages.first().size));
    if (!painter.begin(&printer))
        throw ReportError(QStringLiteral("打印机 %1 不能开始打印").arg(info.printerName()));
    paintAll(printer, painter, pages, printer.resolution());
    if (!painter.end())
        throw ReportError(QStringLiteral("打印机 %1 打印失败").arg(info.printerName()));
}
