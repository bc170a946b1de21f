/*
 * Reads printed PDF files back for tests by running pdftotext and pdfinfo and matching their
 * output with regular expressions. A tool that cannot be started yields an empty result or 0, not
 * an error. PdfLines starts no tool but joins the words that PdfWords found.
 */
#include "pdftext.h"

#include <algorithm>

#include <QProcess>
#include <QRegularExpression>

namespace {

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    // A missing program, a run over 30 seconds and a non-zero exit all end as an empty string,
    // which PdfPageCount reports as 0.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

QString PdfText(const QString &pdfPath)
{
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdfPath, QStringLiteral("-")});
}

int PdfPageCount(const QString &pdfPath)
{
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(run(QStringLiteral("pdfinfo"), {pdfPath}));
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QList<PdfWord> PdfWords(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf,
                                          QStringLiteral("-")});
    p.waitForFinished(30000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    QList<PdfWord> words;
    int page = 0;
    // Page tags and words share one pattern, so matches come in document order and a word gets the
    // number of the last page tag before it.
    static const QRegularExpression item(QStringLiteral(
        "<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    for (auto it = item.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        QString text = m.captured(5);
        // &amp; is replaced last: &amp;lt; then ends as the literal &lt;, where replacing it first
        // would make it <.
        text.replace(QLatin1String("&lt;"), QLatin1String("<")).replace(QLatin1String("&gt;"), QLatin1String(">"));
        text.replace(QLatin1String("&quot;"), QLatin1String("\"")).replace(QLatin1String("&amp;"), QLatin1String("&"));
        words.append({text, page, m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                      m.captured(4).toDouble()});
    }
    return words;
}

QStringList PdfLines(QList<PdfWord> words)
{
    std::sort(words.begin(), words.end(), [](const PdfWord &a, const PdfWord &b) {
        if (a.page != b.page)
            return a.page < b.page;
        if (qAbs(a.y0 - b.y0) > 2)
            return a.y0 < b.y0;
        return a.x0 < b.x0;
    });
    QStringList lines;
    const PdfWord *first = nullptr;
    for (const PdfWord &w : words) {
        // Compared with the first word of the line, not the previous one, so heights cannot creep:
        // of words at 100, 101.5 and 103 the third starts a new line.
        if (first && first->page == w.page && qAbs(first->y0 - w.y0) <= 2) {
            lines.last() += QLatin1Char(' ') + w.text;
        } else {
            lines << w.text;
            first = &w;
        }
    }
    return lines;
}

QSizeF PdfPageSize(const QString &pdfPath, int page)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                        QString::number(page), pdfPath});
    p.waitForFinished(30000);
    // Given a page range, pdfinfo writes the page number into the line: "Page 1 size: 595 x 842
    // pts" matches and gives 595 by 842.
    static const QRegularExpression size(QStringLiteral("Page\\s+\\d+\\s+size:\\s+([\\d.]+) x ([\\d.]+) pts"));
    const auto m = size.match(QString::fromUtf8(p.readAllStandardOutput()));
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}
