/*
 * Unpacks one worksheet of a workbook into maps keyed by cell reference or column number. A
 * python3 child process extracts each XML part, and QXmlStreamReader walks it in a single pass.
 * Styles and shared strings are loaded before the sheet, because its cells refer to both by index.
 * The three extractions share one error string, checked before any cell is parsed.
 */
#include "xlsxsheet.h"

#include <QProcess>
#include <QStandardPaths>
#include <QXmlStreamReader>

namespace {

// Empty bytes have two meanings: a member absent from the archive leaves error untouched, while a
// failed run sets it. Callers must check error to tell them apart.
QByteArray zipPart(const QString &path, const QString &member, QString *error)
{
    // The system's interpreter when there is one: a user's shim can take
    // seconds to start.
    static const QString python = [] {
        const QString system = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
        return system.isEmpty() ? QStringLiteral("python3") : system;
    }();
    QProcess p;
    // Path and member travel as separate arguments (sys.argv[1] and [2]), so spaces or quotes in
    // them need no escaping.
    p.start(python,
            {QStringLiteral("-c"),
             QStringLiteral("import sys,zipfile\n"
                            "z=zipfile.ZipFile(sys.argv[1])\n"
                            "n=sys.argv[2]\n"
                            "sys.stdout.buffer.write(z.read(n) if n in z.namelist() else b'')\n"),
             path, member});
    // The wait also returns false when the interpreter could not be started, so that case ends
    // here too.
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        *error = QStringLiteral("cannot read %1 of %2: %3").arg(member, path, QString::fromUtf8(p.readAllStandardError()));
        return {};
    }
    return p.readAllStandardOutput();
}

}  // namespace

namespace {

// The fill colour and number format of each cell style (cellXfs order).
struct CellStyle {
    QString fill;
    QString format;
};

// Works in one pass because number formats and fills precede cellXfs in a stylesheet. A fillId of
// 2 takes the third fill; a format number neither listed here nor declared by the workbook gives
// an empty format.
QList<CellStyle> readStyles(const QByteArray &data)
{
    // The built-in formats a workbook names by number only.
    QMap<int, QString> formats{{0, QString()},
                               {1, QStringLiteral("0")},
                               {2, QStringLiteral("0.00")},
                               {3, QStringLiteral("#,##0")},
                               {4, QStringLiteral("#,##0.00")},
                               {49, QStringLiteral("@")}};
    // Each fill gets an entry, empty unless its fgColor has an rgb attribute, so positions keep
    // matching fillId.
    QStringList fills;
    QList<CellStyle> styles;
    QXmlStreamReader xml(data);
    // Elements named xf and fill also occur in other stylesheet sections; counting those would
    // shift the indices.
    enum { None, Fills, CellXfs } section = None;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && (xml.name() == u"fills" || xml.name() == u"cellXfs"))
            section = None;
        if (!xml.isStartElement())
            continue;
        const auto a = xml.attributes();
        if (xml.name() == u"numFmt")
            formats[a.value(QLatin1String("numFmtId")).toInt()] = a.value(QLatin1String("formatCode")).toString();
        else if (xml.name() == u"fills")
            section = Fills;
        else if (xml.name() == u"cellXfs")
            section = CellXfs;
        else if (section == Fills && xml.name() == u"fill")
            fills.append(QString());
        else if (section == Fills && xml.name() == u"fgColor" && !fills.isEmpty())
            fills.last() = a.value(QLatin1String("rgb")).toString();
        else if (section == CellXfs && xml.name() == u"xf")
            styles.append({fills.value(a.value(QLatin1String("fillId")).toInt()),
                           formats.value(a.value(QLatin1String("numFmtId")).toInt())});
    }
    return styles;
}

}  // namespace

XlsxSheet ReadXlsxSheet(const QString &path, int sheet)
{
    XlsxSheet s;
    QStringList shared;
    const QList<CellStyle> styles = readStyles(zipPart(path, QStringLiteral("xl/styles.xml"), &s.error));
    {
        QXmlStreamReader xml(zipPart(path, QStringLiteral("xl/sharedStrings.xml"), &s.error));
        // Rich text splits one string into several t runs, which are joined here.
        QString current;
        bool inItem = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"si") {
                inItem = true;
                current.clear();
            } else if (xml.isStartElement() && xml.name() == u"t" && inItem) {
                current += xml.readElementText();
            } else if (xml.isEndElement() && xml.name() == u"si") {
                // Appended even when empty, since cells address strings by position.
                shared.append(current);
                inItem = false;
            }
        }
    }
    const QByteArray data = zipPart(path, QStringLiteral("xl/worksheets/sheet%1.xml").arg(sheet), &s.error);
    if (!s.error.isEmpty())
        return s;
    // No error but no data means the archive lacks this member.
    if (data.isEmpty()) {
        s.error = QStringLiteral("no sheet %1 in %2").arg(sheet).arg(path);
        return s;
    }
    QXmlStreamReader xml(data);
    // Kept across iterations: v and t arrive as later elements than the c that owns them.
    QString ref, type;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const auto a = xml.attributes();
        if (xml.name() == u"c") {
            ref = a.value(QLatin1String("r")).toString();
            type = a.value(QLatin1String("t")).toString();
            if (a.hasAttribute(QLatin1String("s"))) {
                const CellStyle style = styles.value(a.value(QLatin1String("s")).toInt());
                if (!style.fill.isEmpty())
                    s.fills[ref] = style.fill;
                if (!style.format.isEmpty())
                    s.formats[ref] = style.format;
            }
        } else if (xml.name() == u"v") {
            const QString v = xml.readElementText();
            // For type s the text is an index: 3 means the fourth shared string, and an index out
            // of range gives an empty value.
            s.values[ref] = type == u"s" ? shared.value(v.toInt()) : v;
            s.strings[ref] = type == u"s" || type == u"str" || type == u"inlineStr";
        } else if (xml.name() == u"t" && type == u"inlineStr") {
            s.values[ref] += xml.readElementText();
            s.strings[ref] = true;
        } else if (xml.name() == u"mergeCell") {
            s.merges.append(a.value(QLatin1String("ref")).toString());
        } else if (xml.name() == u"col") {
            const QString format = a.hasAttribute(QLatin1String("style"))
                                       ? styles.value(a.value(QLatin1String("style")).toInt()).format
                                       : QString();
            // One col element can cover a span: min 2 and max 4 set columns 2, 3 and 4.
            for (int c = a.value(QLatin1String("min")).toInt(); c <= a.value(QLatin1String("max")).toInt(); ++c) {
                s.widths[c] = a.value(QLatin1String("width")).toDouble();
                if (!format.isEmpty())
                    s.columnFormats[c] = format;
            }
        }
    }
    // Malformed XML sets the error, but cells read before it stay in the result.
    if (xml.hasError())
        s.error = xml.errorString();
    return s;
}
