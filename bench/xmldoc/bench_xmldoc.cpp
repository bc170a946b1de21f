// Parses a document of about 20 MB with the designer's XML document class, makes
// 10,000 edits at random places and 10,000 appends at the end, and reads the same
// text with Qt's QXmlStreamReader for comparison; then loads broken files of the
// kinds that once took quadratic time or deep recursion. Prints the figures.
//   bench_xmldoc [megabytes]

#include <algorithm>
#include <cstdio>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QXmlStreamReader>

#include "benchfigures.h"
#include "cxmldocument.h"

namespace {

// Each group takes items until it has grown by bytes / groups, so it ends after the item that
// crosses the mark, and its own tags come on top. For 20 MB and 2000 groups the share is 20971520
// / 2000 = 10485 bytes, well over a hundred items. The result is therefore somewhat larger than
// asked for.
QByteArray buildDocument(qsizetype bytes, int groups)
{
    QByteArray text("<?xml version=\"1.0\"?>\r\n<OptInfo MAC=\"00-11-22-33-44-55\">\r\n");
    text.reserve(bytes + 4096);
    // Runs on across the groups, so N is unique in the whole document and Flag alternates between
    // 0 and 1.
    int n = 0;
    // groups of items, each item an element with attributes and text content
    const qsizetype perGroup = bytes / groups;
    for (int g = 0; g < groups; ++g) {
        text += "<G n=\"" + QByteArray::number(g) + "\">\r\n";
        const qsizetype end = text.size() + perGroup;
        while (text.size() < end) {
            text += "<Item Flag=\"" + QByteArray::number(n % 2) + "\" N=\"" + QByteArray::number(n)
                + "\" T=\"2024-01-01 10:00:00\">payload &amp; text " + QByteArray::number(n) + "</Item>\r\n";
            ++n;
        }
        text += "</G>\r\n";
    }
    text += "</OptInfo>\r\n";
    return text;
}

// Gives the shortest of the runs in milliseconds, which leaves out runs slowed by other work on
// the machine. f runs every time, so whatever it writes outside itself is what the last run left.
// With runs at 0 the result is the start value 1e300.
template <typename F>
double bestOf(int runs, F f)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qsizetype megabytes = bench::sizeArgument(argc, argv, 20, "MB");
    const int groups = 2000;
    const QByteArray text = buildDocument(megabytes * 1024 * 1024, groups);
    std::printf("document: %.1f MB\n", text.size() / 1048576.0);

    CXmlDocument doc;
    int elements = 0;
    const double parseMs = bestOf(3, [&] {
        doc.SetDocumentText(text);
        // One record is taken off the count to get the figure printed as elements; the other uses
        // of RecordsInUse here do the same.
        elements = doc.RecordsInUse() - 1;
    });
    std::printf("CXmlDocument parse:        %8.1f ms  (%d elements, %s)\n", parseMs, elements,
                doc.CheckWellFormed() ? "well-formed" : doc.Message().constData());

    qint64 streamElements = 0;
    const double streamMs = bestOf(3, [&] {
        // A stream reader only moves forward, so each run needs its own, and the count starts
        // again at 0 or three runs would add up.
        QXmlStreamReader reader(text);
        streamElements = 0;
        while (!reader.atEnd())
            if (reader.readNext() == QXmlStreamReader::StartElement)
                ++streamElements;
    });
    std::printf("QXmlStreamReader read:     %8.1f ms  (%lld elements)\n", streamMs, streamElements);
    bench::printRatio("CXmlDocument parse, against QXmlStreamReader", parseMs, streamMs, 0);

    // Positions of the groups, to come back to them between edits.
    doc.SetDocumentText(text);
    doc.FindElement("OptInfo");
    std::vector<int> groupRecords;
    // Entry g of groupRecords and the stored position named "g" plus the number denote the same
    // group, so one random g serves both ways of getting there. The loop ends early if fewer
    // groups are found.
    for (int g = 0; g < groups && doc.FindChildElement("G"); ++g) {
        doc.StorePosition("g" + QByteArray::number(g));
        groupRecords.push_back(doc.ChildPosition());
    }

    // The fixed seed makes each start of the program edit the same groups in the same order, so
    // that figures can be compared.
    QRandomGenerator rng(7);
    int attributes = 0, added = 0, removed = 0;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 10000; ++i) {
        const int g = int(rng.bounded(quint32(groupRecords.size())));
        doc.RecallPosition("g" + QByteArray::number(g));
        // Of every ten edits, 0 to 3 write an attribute, 4 to 6 add an element and 7 to 9 delete
        // one: 4000, 3000 and 3000 in all.
        const int kind = i % 10;
        if (kind < 4) {
            attributes += doc.WriteAttribute(groupRecords[std::size_t(g)], "Edited", i);
        } else if (kind < 7) {
            doc.EnterElement();
            doc.ResetPosition();
            added += doc.AddElement("Item", "added &amp; text", XIF_KEEP_REFS) && doc.SetAttribute("N", "x");
        } else {
            doc.EnterElement();
            doc.ResetPosition();
            // A group without an Item left deletes nothing and is not counted, so removed may stay
            // below 3000.
            removed += doc.FindElement("Item") && doc.DeleteElement();
        }
    }
    const double editMs = timer.nsecsElapsed() / 1e6;
    bench::printTime("10,000 edits, random", editMs);
    // Milliseconds times 1000, divided by 10,000 edits, is a division by 10: 250 ms means 25 us
    // each.
    std::printf("10,000 edits, random:      %8.1f ms  (%.1f us each; %d attributes, %d added, %d removed)\n", editMs,
                editMs / 10.0, attributes, added, removed);

    doc.RecallPosition("g" + QByteArray::number(groups - 1));
    doc.EnterElement();
    // Restarted after the last group is entered, so finding it is not part of the append time.
    timer.restart();
    for (int i = 0; i < 10000; ++i) {
        doc.ResetPosition();
        doc.AddElement("Item");
        doc.SetAttribute("Flag", "0");
    }
    const double appendMs = timer.nsecsElapsed() / 1e6;
    bench::printTime("10,000 appends at the end", appendMs);
    std::printf("10,000 appends at the end: %8.1f ms  (%.1f us each)\n", appendMs, appendMs / 10.0);

    // Broken files, each next to a well-formed file of the same size.
    const int megabyte = 1 << 20;
    const QByteArray wellFormed = "<r>" + QByteArray("<a/>").repeated(megabyte / 4) + "</r>";
    const struct {
        const char *what;
        QByteArray text;
    } broken[] = {
        {"40,000 nested <!D", QByteArray("<!D").repeated(40000)},
        {"33,000 unended <a>", QByteArray("<a>").repeated(33000)},
        {"1 MB of unended <a>", QByteArray("<a>").repeated(megabyte / 3)},
        {"1 MB of stray </b> in 1,000 open",
         "<r>" + QByteArray("<a>").repeated(1000) + QByteArray("</b>").repeated(megabyte / 4)},
        {"1 MB well-formed (baseline)", wellFormed},
    };
    for (const auto &file : broken) {
        CXmlDocument d;
        const double ms = bestOf(3, [&] { d.SetDocumentText(file.text); });
        std::printf("load %-34s %8.1f ms  (%d elements)\n", file.what, ms, d.RecordsInUse() - 1);
    }

    CXmlDocument check;
    check.SetDocumentText(doc.Text());
    std::printf("edited text parses again:  %s, %d elements\n", check.CheckWellFormed() ? "well-formed" : "ILL-FORMED",
                check.RecordsInUse() - 1);
    // The exit status depends on the edited text parsing again, not on the timings or the broken
    // files.
    return check.CheckWellFormed() ? 0 : 1;
}
