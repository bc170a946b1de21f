/*
 * Drives the report viewer, engine and designer through Qt Test. Style texts and templates go in
 * as XML, the controls change them or lay them out into pages, and the result is checked as text
 * again, as page objects or as words read back from a printed PDF. The slots share one temporary
 * folder and some settings that belong to the whole process: the print file, the page setup hook,
 * the engine's installed flag and the password source. For that reason a slot that names a print
 * file clears it after printing, and the hook and the flag are put back where they are used.
 */
#include <QtTest>

#include <QFileDialog>
#include <QLineEdit>
#include <QPrintDialog>
#include <QTemporaryDir>

#include "messages.h"
#include "noprinter.h"
#include "pdftext.h"
#include "qbcanvas.h"
#include "qbdesigner.h"
#include "qbprinter.h"
#include "qbreport.h"
#include "registry.h"
#include "testdatabase.h"
#include "waitformodal.h"

namespace {

// Compared character by character after a load and save, so it has to be written just as the
// control writes it: the attribute order, the escapes and the &#10; for a line break inside an
// attribute. The two objects HM and BZ are also what the tests below count and look up.
const QString kStyle = QStringLiteral(
    "<Papers CatalogWidth=\"50\"><Style/><Pictures/>"
    "<Paper id=\"1\" title=\"first paper\"><QBPaper Width=\"21\" Height=\"14\"/><Report/><Tag/>"
    "<O Name=\"HM\" Text=\"发票号码\" Left=\"1000\" Top=\"1000\" Width=\"2000\" Height=\"300\" BorderStyle=\"1\"/>"
    "<O Name=\"BZ\" Text=\"a &quot;b&quot; &lt;c&gt; &amp; d&#10;second line\" Left=\"1000\" Top=\"2000\" "
    "Width=\"4000\" Height=\"600\" Align=\"18\"/>"
    "</Paper></Papers>");

// A template listing enterprises whose name contains DKDWMC.
QString listTemplate()
{
    // The parameter DKDWMC is used twice: bound into the query as :DKDWMC, and printed by the
    // Summary band, which spells it dkdwmc and so relies on a lookup that ignores case. The same
    // band totals CZFPBM over the rows read.
    return QStringLiteral(
        "<QBReport><Page Width=\"21\" Height=\"14.8\"/>"
        "<Parameters><Parameter Name=\"DKDWMC\" Label=\"本单位名称\" Default=\"\"/></Parameters>"
        "<Datasets><Dataset Name=\"QY\">select QYID, QYMC, CZFPBM from BDC_SWDJZB "
        "where QYMC like concat('%', :DKDWMC, '%') order by QYID</Dataset></Datasets><Bands>"
        "<Band Kind=\"Title\" Height=\"600\"><O Name=\"BT\" Text=\"企业清单\" Left=\"0\" Top=\"0\" Width=\"5000\" Height=\"500\"/></Band>"
        "<Band Kind=\"ColumnHeader\" Height=\"300\"><O Name=\"H\" Text=\"企业名称\" Left=\"0\" Top=\"0\" Width=\"3000\" Height=\"300\"/></Band>"
        "<Band Kind=\"Detail\" Height=\"300\"><O Name=\"QYMC\" Field=\"QYMC\" Left=\"0\" Top=\"0\" Width=\"5000\" Height=\"300\"/></Band>"
        "<Band Kind=\"Summary\" Height=\"300\"><O Name=\"DW\" Param=\"dkdwmc\" Left=\"0\" Top=\"0\" Width=\"5000\" Height=\"300\"/>"
        "<O Name=\"HJ\" Sum=\"CZFPBM\" Left=\"5000\" Top=\"0\" Width=\"2000\" Height=\"300\"/></Band>"
        "</Bands></QBReport>");
}

// Gives one entry per object in the page's own order, so a test can ask for a text by its position
// as well as search for it.
QStringList pageTexts(const PageContent &page)
{
    QStringList out;
    for (const auto &o : page.objects)
        out << o->attribute(QStringLiteral("Text"));
    return out;
}

}  // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data fills a table, and
// its partner then runs once per row. A failed check returns from the slot at once, so the lines
// after it don't run. The files written below dir_ go away with this object.
class TestReport : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

    // Only builds a path in the temporary folder and creates nothing. It serves for templates as
    // well as for PDF files.
    QString pdf(const QString &name) const { return dir_.filePath(name); }

private slots:
    // Qt Test calls a slot of this name once, before the other tests, so the variable is in place
    // before reportFromDataSource opens a registry key.
    void initTestCase()
    {
        qputenv("TAVIMO_REGISTRY_DIR", dir_.filePath(QStringLiteral("registry")).toUtf8());
    }

    // Each row must already be in the form the control writes, because the test compares the
    // output with the row itself.
    void styleTextRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("escapes, order, unknown elements") << kStyle;
        // Text stands before Name here, the reverse of kStyle, so a writer that sorted attributes
        // or used a fixed order would fail. The empty Text must come back as an empty attribute,
        // not vanish.
        QTest::newRow("empty elements and text content")
            << QStringLiteral("<Papers><Paper id=\"2\" title=\"x\"><Tag>note</Tag><O Text=\"\" Name=\"A\"/></Paper></Papers>");
        // A root without children has to stay a self-closing element.
        QTest::newRow("no papers") << QStringLiteral("<Papers CatalogWidth=\"50\"/>");
    }
    void styleTextRoundTrip()
    {
        QFETCH(QString, text);
        QBPrinterControl control;
        control.SetPaperText(text);
        const QString back = control.GetPaperText();
        QCOMPARE(back, text);
        // The second pass feeds the control its own output while it already holds a document, so
        // loading must replace the old papers and not add to them.
        control.SetPaperText(back);
        QCOMPARE(control.GetPaperText(), text);
    }

    // A text that can't be loaded must throw before the current document is touched. One sample is
    // cut off in the middle, the other is complete XML with the wrong root.
    void badStyleTextThrowsAndKeepsDocument()
    {
        QBPrinterControl control;
        control.SetPaperText(kStyle);
        QVERIFY_THROWS_EXCEPTION(ReportError, control.SetPaperText(QStringLiteral("<Papers><Paper>")));
        QVERIFY_THROWS_EXCEPTION(ReportError, control.SetPaperText(QStringLiteral("<Report/>")));
        QCOMPARE(control.GetPaperText(), kStyle);
        // Papers count from 0, so with one paper the index 1 is already out of range, and that
        // throws.
        QVERIFY_THROWS_EXCEPTION(ReportError, control.PaperList().Item(1));
    }

    void objectsByNameAndIndex()
    {
        QBPrinterControl control;
        control.SetPaperText(kStyle);
        QBObjectList objects = control.PaperList().Item(0)->Objects();
        QCOMPARE(objects.Count(), 2);
        QCOMPARE(objects.Item(1).Name(), QStringLiteral("BZ"));
        // Unlike the paper list, the object list answers an unknown index or name with a null
        // object, so callers test isNull() and need no handler.
        QVERIFY(objects.Item(2).isNull());
        QVERIFY(objects.ItemByName(QStringLiteral("NOPE")).isNull());
        // Lower case finds the object stored as HM: names are matched without regard to case.
        QBTextObject hm = objects.ItemByName(QStringLiteral("hm"));
        QCOMPARE(hm.Text(), QStringLiteral("发票号码"));
        // The object is a handle on the document's element and not a copy, so what is set here
        // shows up in the text of the whole control below.
        hm.SetText(QStringLiteral("00012345"));
        hm.SetLeft(hm.Left() + 100);
        // Left was 1000, plus 100 gives 1100. The match spans two attributes, so it also shows
        // that a changed attribute keeps its place in the element.
        QVERIFY(control.GetPaperText().contains(QStringLiteral("Text=\"00012345\" Left=\"1100\"")));
        // The log names the object as the document spells it, HM, not as the lookup did.
        QVERIFY(control.Log().lines().contains(QStringLiteral("O[HM].Text=00012345")));
    }

    // AddPaper with the title alone also makes the new paper the current one, since Paper() gives
    // it without a SetPaper call.
    void addPaperAndRemoveAll()
    {
        QBPrinterControl control;
        control.AddPaper(QStringLiteral("first page"));
        QCOMPARE(control.PaperList().Count(), 1);
        QCOMPARE(control.Paper()->PaperName(), QStringLiteral("first page"));
        // Taken before RemoveAll, so that the emptied control can be filled again from it.
        const QString text = control.GetPaperText();
        control.PaperList().RemoveAll();
        QCOMPARE(control.PaperList().Count(), 0);
        // Removing the papers must also drop the current one, or Paper() would still give a sheet
        // that is no longer in the list.
        QVERIFY(!control.Paper());
        control.SetPaperText(text);
        QCOMPARE(control.PaperList().Item(0)->PaperName(), QStringLiteral("first page"));
    }

    void pageSetupAndBookFiles()
    {
        QBPrinterControl control;
        control.SetPaperText(kStyle);
        control.SetPaper(control.PaperList().Item(0));
        // The hook takes the place of the page setup dialog, which would otherwise wait for a
        // user. It changes the layout it is given, and returning true stands for accepting the
        // dialog.
        QBPrinterControl::setPageSetupHook([](QPageLayout &layout) {
            layout.setPageSize(QPageSize(QPageSize::A5));
            layout.setOrientation(QPageLayout::Landscape);
            return true;
        });
        control.PageSetup(0);
        // The hook is shared by all controls of the process, so it is taken out as soon as the
        // call is done.
        QBPrinterControl::setPageSetupHook(nullptr);
        // A5 is 148 by 210 mm, so on its side it is 21 cm wide and 14.8 cm high. The style started
        // with a height of 14, so the new value can only come from the hook.
        QVERIFY2(control.GetPaperText().contains(QStringLiteral("<QBPaper Width=\"21\" Height=\"14.8\"/>")),
                 qPrintable(control.GetPaperText()));

        const QString book = dir_.filePath(QStringLiteral("style.bok"));
        control.SaveDocument(book);
        QBPrinterControl other;
        // Opening a book file selects its first paper by itself: Paper() is used below without
        // SetPaper, whereas after SetPaperText no paper is current.
        other.SetBookFile(book);
        QCOMPARE(other.GetPaperText(), control.GetPaperText());
        QCOMPARE(other.Paper()->PaperName(), QStringLiteral("first paper"));
    }

    void printsCurrentPaperToPdf()
    {
        QBPrinterControl control;
        control.SetPaperText(kStyle);
        QVERIFY_THROWS_EXCEPTION(ReportError, control.PrintOut());  // no current paper yet
        control.SetPaper(control.PaperList().Item(0));
        // The print file has to be named before PrintOut, and it stays in force for later prints
        // of any control until it is cleared.
        reportoutput::setPdfFile(pdf(QStringLiteral("style.pdf")));
        control.PrintOut(false, false, false, false, true);
        reportoutput::setPdfFile(QString());
        const QString text = PdfText(pdf(QStringLiteral("style.pdf")));
        QVERIFY2(text.contains(QStringLiteral("发票号码")), qPrintable(text));
        // These words follow the &#10; in the BZ text, so finding them shows that the part after
        // the line break was printed too.
        QVERIFY(text.contains(QStringLiteral("second line")));
        QVERIFY(control.Log().lines().contains(QStringLiteral("PrintOut(false,false,false,false,true)")));
        QVERIFY(control.Log().lines().contains(QStringLiteral("printed 1 page(s)")));
    }

    // Texts fit their objects as a pre-printed form is filled in: a long
    // text keeps to the one line of a low object, smaller, inside its sides,
    // and leaves the line below to its own text; a taller object wraps a
    // long text inside its height; a text that fits keeps its size.
    void textsFitTheirObjects()
    {
        const QString project = QStringLiteral("滨江花园二期商业综合体");
        // The spaces are places where a line may break. They are taken out again in the comparison
        // below, because a break can swallow one.
        const QString wrapped = QStringLiteral("一二三四五六七八九十 甲乙丙丁戊己庚辛壬癸 子丑寅卯辰巳午未申酉");
        QBPrinterControl control;
        control.SetPaperText(
            QStringLiteral("<Papers CatalogWidth=\"50\"><Style/><Pictures/><Paper id=\"1\" title=\"p\">"
                           "<QBPaper Width=\"21\" Height=\"14\"/><Report/><Tag/>"
                           "<O Name=\"A\" Text=\"%1\" Left=\"1000\" Top=\"1000\" Width=\"1550\" Height=\"220\"/>"
                           "<O Name=\"B\" Text=\"下一行\" Left=\"1000\" Top=\"1227\" Width=\"1550\" Height=\"220\"/>"
                           "<O Name=\"C\" Text=\"8000.004167\" Left=\"3000\" Top=\"1000\" Width=\"780\" Height=\"220\"/>"
                           "<O Name=\"D\" Text=\"%2\" Left=\"1000\" Top=\"2000\" Width=\"2500\" Height=\"600\"/>"
                           "<O Name=\"E\" Text=\"短\" Left=\"5000\" Top=\"1000\" Width=\"1000\" Height=\"220\"/>"
                           "</Paper></Papers>")
                .arg(project, wrapped));
        control.SetPaper(control.PaperList().Item(0));
        reportoutput::setPdfFile(pdf(QStringLiteral("fit.pdf")));
        control.PrintOut(false, false, false, false, true);
        reportoutput::setPdfFile(QString());
        // Each object's words, which must lie inside it (twips to points).
        const QList<PdfWord> words = PdfWords(pdf(QStringLiteral("fit.pdf")));
        // Picks the words whose centre lies in the object's box. Positions in the style are in
        // twips, 20 to a point, so A reaches from 50 to 127.5 points across. A word sticking out
        // at a side by more than half a point is reported and left out, which makes the count or
        // text check for that object fail.
        const auto inside = [&words](const QString &name, double left, double top, double width, double height) {
            QList<PdfWord> in;
            for (const PdfWord &w : words) {
                const double x = (w.x0 + w.x1) / 2, y = (w.y0 + w.y1) / 2;
                if (x >= left / 20 && x <= (left + width) / 20 && y >= top / 20 && y <= (top + height) / 20) {
                    if (w.x0 < left / 20 - 0.5 || w.x1 > (left + width) / 20 + 0.5)
                        qWarning() << name << w.text << "beyond the sides";
                    else
                        in << w;
                }
            }
            return in;
        };
        const QList<PdfWord> a = inside("A", 1000, 1000, 1550, 220), b = inside("B", 1000, 1227, 1550, 220),
                             c = inside("C", 3000, 1000, 780, 220), d = inside("D", 1000, 2000, 2500, 600),
                             e = inside("E", 5000, 1000, 1000, 220);
        // A is 77.5 points wide and has 11 characters, so each gets about 7 points. One word with
        // the whole text means it was made smaller and not wrapped or cut.
        QCOMPARE(a.size(), 1);
        QCOMPARE(a.first().text, project);
        // B starts at 1227, just 7 twips below the foot of A at 1220, so a second line of A would
        // run into it and be counted here.
        QCOMPARE(b.size(), 1);
        QCOMPARE(b.first().text, QStringLiteral("下一行"));
        QCOMPARE(c.size(), 1);
        QCOMPARE(c.first().text, QStringLiteral("8000.004167"));
        QStringList dTexts;
        for (const PdfWord &w : d)
            dTexts << w.text;
        // Joins the pieces in the order read. A lost, doubled or reordered piece makes the strings
        // differ, while the place of the breaks doesn't matter.
        QCOMPARE(dTexts.join(QString()), QString(wrapped).remove(QLatin1Char(' ')));  // all of it, where it broke
        QVERIFY(d.first().y0 < d.last().y0);  // on more than one line
        // Shrunk where it had to be, the full size where it fits.
        QCOMPARE(e.size(), 1);
        // The height of a word's box stands for its font size. E is a single character in a wide
        // object, so it serves as the measure for a text that needed no shrinking.
        const double full = e.first().y1 - e.first().y0;
        // The factors leave room for small differences in the measured boxes: A must be clearly
        // smaller than E, B nearly as tall.
        QVERIFY2(a.first().y1 - a.first().y0 < 0.9 * full, qPrintable(QString::number(full)));
        QVERIFY(b.first().y1 - b.first().y0 > 0.95 * full);
    }

    // A run of prints into the print file leaves one file with every page in
    // the order printed, each page as it was when printed, and says so.
    void aRunOfPrintsFillsOneFile()
    {
        QBPrinterControl control;
        control.SetPaperText(kStyle);
        control.SetPaper(control.PaperList().Item(0));
        const QString file = pdf(QStringLiteral("run.pdf"));
        reportoutput::setPdfFile(file);
        for (const char *number : {"00000098", "00000099", "00000100"}) {
            // The same object is changed between the prints, so a page kept as a reference to the
            // paper, and not as it was when printed, would show the last number three times.
            control.Paper()->Objects().ItemByName(QStringLiteral("HM")).SetText(QString::fromLatin1(number));
            control.PrintOut(false, false, false, false, true);
        }
        reportoutput::setPdfFile(QString());
        QCOMPARE(PdfPageCount(file), 3);
        const QString text = PdfText(file);
        // indexOf gives -1 for a text that is absent. With a >= 0 and a < b < c, the check proves
        // that the three numbers are present and in the order printed.
        const qsizetype a = text.indexOf(QStringLiteral("00000098")), b = text.indexOf(QStringLiteral("00000099")),
                        c = text.indexOf(QStringLiteral("00000100"));
        QVERIFY2(a >= 0 && a < b && b < c, qPrintable(text));
        // The message holds two counts: the pages of this one print and the pages now in the file.
        // It is the third print's line, hence 1 and 3.
        QVERIFY(control.Log().lines().contains(QStringLiteral("已打印 1 页到文件 %1（文件共 3 页）").arg(file)));
        // a new file starts empty
        reportoutput::setPdfFile(file);
        // The path is the same as before, but setting it anew ended the earlier run. The count of
        // 1 below shows that the three old pages are gone and not added to.
        control.PrintOut();
        reportoutput::setPdfFile(QString());
        QCOMPARE(PdfPageCount(file), 1);
    }

    // Without a print file a print goes straight to the printer. On a
    // machine without one the user is asked once for a PDF file (a cancel
    // prints nothing and is asked again), and every later print of the run
    // goes on into that file in order. The print dialog asks only for the
    // designer's print command.
    void noPrinterAsksOnceForTheRunsFile()
    {
        QBPrinterControl control;
        control.SetPaperText(kStyle);
        control.SetPaper(control.PaperList().Item(0));
        // Stands in for a machine without a printer and records each file name the user is asked
        // for. Until answer() is called, the question counts as cancelled.
        NoPrinter printer;
        QVERIFY_THROWS_EXCEPTION(ReportError, control.PrintOut());
        QCOMPARE(printer.asked().size(), 1);
        QVERIFY2(printer.asked().first().endsWith(QLatin1String(".pdf")), qPrintable(printer.asked().first()));
        // A cancel must not be remembered as a choice, or the next print would not ask again.
        QVERIFY(reportoutput::chosenPdfFile().isEmpty());

        const QString chosen = pdf(QStringLiteral("chosen.pdf"));
        printer.answer(chosen);
        for (const char *number : {"00000098", "00000099", "00000100"}) {
            control.Paper()->Objects().ItemByName(QStringLiteral("HM")).SetText(QString::fromLatin1(number));
            control.PrintOut(false, false, false, false, true);
        }
        // Two questions in all: the cancelled one and the one answered with the chosen path. The
        // three prints of the loop share that second answer.
        QCOMPARE(printer.asked().size(), 2);
        QCOMPARE(reportoutput::chosenPdfFile(), chosen);
        QCOMPARE(PdfPageCount(chosen), 3);
        const QString text = PdfText(chosen);
        const qsizetype a = text.indexOf(QStringLiteral("00000098")), b = text.indexOf(QStringLiteral("00000099")),
                        c = text.indexOf(QStringLiteral("00000100"));
        QVERIFY2(a >= 0 && a < b && b < c, qPrintable(text));
        QVERIFY(control.Log().lines().contains(QStringLiteral("已打印 1 页到文件 %1（文件共 3 页）").arg(chosen)));

        // The designer's print command asks for the printer.
        reportoutput::setPrinterCheck([] { return true; });
        bool dialog = false;
        // Has to be set up before PrintWithDialog, because a modal dialog doesn't return to this
        // code until it is closed. Once the print dialog is the active modal widget, the second
        // function notes it and presses Escape.
        WhenModal([] { return qobject_cast<QPrintDialog *>(QApplication::activeModalWidget()); },
                  [&dialog] {
                      dialog = true;
                      QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape);
                  });
        // Leaving the dialog with Escape is reported to the caller as an error, the same way as a
        // cancelled file question.
        QVERIFY_THROWS_EXCEPTION(ReportError, control.PrintWithDialog(0));
        QVERIFY(dialog);
        // Still two: with a printer reported as present, the question for a file is not asked.
        QCOMPARE(printer.asked().size(), 2);
    }

    // The printer a print goes to: the one the setting names, else the
    // machine's default, else its first.
    void choosePrinter_data()
    {
        QTest::addColumn<QString>("named");
        QTest::addColumn<QStringList>("available");
        QTest::addColumn<QString>("defaultName");
        QTest::addColumn<QString>("chosen");
        const QStringList two{QStringLiteral("票据打印机"), QStringLiteral("办公室")};
        // A set name wins over the default as long as that printer exists.
        QTest::newRow("named") << "票据打印机" << two << "办公室" << "票据打印机";
        QTest::newRow("none named") << "" << two << "办公室" << "办公室";
        // The named printer isn't in the list, so the name is ignored and the default is taken.
        QTest::newRow("named one gone") << "仓库" << two << "办公室" << "办公室";
        // With neither a name nor a default, the first entry of the list is the answer.
        QTest::newRow("no default") << "" << two << "" << "票据打印机";
        // A set name doesn't help when the list is empty. The result is an empty name, which means
        // there is no printer.
        QTest::newRow("no printer") << "票据打印机" << QStringList() << "" << "";
    }
    void choosePrinter()
    {
        QFETCH(QString, named);
        QFETCH(QStringList, available);
        QFETCH(QString, defaultName);
        QFETCH(QString, chosen);
        // The list and the default are passed in and not asked from the system, so the rule can be
        // tested without regard to the printers of the machine.
        QCOMPARE(reportoutput::choosePrinter(named, available, defaultName), chosen);
    }

    void reportListsShowAndPrintEveryReport()
    {
        // Catches the messages that would otherwise be shown to a user, so it must be there before
        // the first call that may show one.
        ui::ScriptedMessages messages;
        QStringList paths;
        for (const char *title : {"甲报表", "乙报表"}) {
            paths << pdf(QString::fromUtf8(title) + QStringLiteral(".qbr"));
            QFile f(paths.last());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QStringLiteral("<QBReport><Page Width=\"21\" Height=\"14.8\"/><Bands><Band Kind=\"Title\" "
                                   "Height=\"600\"><O Name=\"T\" Text=\"%1\" Left=\"0\" Top=\"0\" Width=\"3000\" "
                                   "Height=\"400\"/></Band></Bands></QBReport>").arg(QString::fromUtf8(title)).toUtf8());
        }
        // A missing template is told and adds no sheet.
        const QString list = paths.join(u'|') + QStringLiteral("|") + pdf(QStringLiteral("missing.qbr"));
        QBPrinterControl control;
        QBPaperPtr paper = control.AddPaper(QStringLiteral("demo"), false);
        // The list is given to the paper before SetPaper makes it current. Its paths are separated
        // by a vertical bar.
        paper->SetSourceFile(list);
        control.SetPaper(paper);
        // Three paths but two sheets: each template has one title band and fills one page, and the
        // missing file gives a message instead of a page.
        QCOMPARE(control.PageCount(), 2);
        QCOMPARE(messages.shown().size(), 1);

        QBPrinterControl batch;
        // Here the list belongs to the control and not to the paper, and one PrintOut covers both
        // templates.
        batch.SetBatchPrintFileList(paths.join(u'|'));
        batch.SetPaper(batch.AddPaper(QStringLiteral("demo"), false));
        reportoutput::setPdfFile(pdf(QStringLiteral("batch.pdf")));
        // The flags may be numbers as well as booleans.
        batch.PrintOut(1, 1, 1, 0, 0);
        reportoutput::setPdfFile(QString());
        QVERIFY(batch.Log().lines().contains(QStringLiteral("printed 2 page(s)")));
        const QString text = PdfText(pdf(QStringLiteral("batch.pdf")));
        QVERIFY2(text.contains(QStringLiteral("甲报表")) && text.contains(QStringLiteral("乙报表")), qPrintable(text));
    }

    void printerFailureIsAnError()
    {
        QBPrinterControl control;
        control.SetLogDisplay(true);
        // The spy needs the log display switched on above, and it has to exist before the print
        // whose line it is to catch.
        QSignalSpy lines(&control, &QBPrinterControl::OnLog);
        control.SetPaperText(kStyle);
        control.SetPaper(control.PaperList().Item(0));
        // The folder doesn't exist, so the file can't be opened for writing and the print has to
        // fail.
        reportoutput::setPdfFile(QStringLiteral("/nonexistent-folder/x.pdf"));
        QVERIFY_THROWS_EXCEPTION(ReportError, control.PrintOut());
        reportoutput::setPdfFile(QString());
        QVERIFY(!control.Log().lines().contains(QStringLiteral("printed 1 page(s)")));
        // Arguments left out are logged as empty places. The line for the call is the last one
        // sent, so nothing was announced as printed after the failure.
        QCOMPARE(lines.last().first().toString(), QStringLiteral("PrintOut(,,,,)"));
    }

    void designModeMovesEditsAndGuardsDelete()
    {
        QBPrinterControl control;
        control.resize(900, 700);
        control.SetPaperText(kStyle);
        control.SetPaper(control.PaperList().Item(0));
        control.SetNoDelete(true);
        control.SetDesignable(true);
        control.show();
        // Mouse and key events are sent to real widget positions, so the window must be shown and
        // laid out first.
        QVERIFY(QTest::qWaitForWindowExposed(&control));
        QBCanvas *canvas = control.canvas();
        QBTextObject hm = control.Paper()->Objects().ItemByName(QStringLiteral("HM"));
        // Pixels per twip, as an inch has 1440 twips. At 96 dpi that is 1/15, so the point below
        // is x = 12 + 1200 / 15 = 92. The 12 is the offset in pixels of the sheet on the canvas.
        const double s = canvas->logicalDpiX() / 1440.0;
        const QPoint inside(int(12 + (hm.Left() + 200) * s), int(12 + (hm.Top() + 100) * s));
        QSignalSpy changes(&control, &QBPrinterControl::OnChange);
        QTest::mousePress(canvas, Qt::LeftButton, {}, inside);
        QTest::mouseMove(canvas, inside + QPoint(40, 20));
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, inside + QPoint(40, 20));
        QVERIFY(hm.Left() > 1000 && hm.Top() > 1000);
        // A drag is one change, told once, however many mouse moves it is made of.
        QCOMPARE(changes.count(), 1);

        // The corner handle resizes; a double click edits the text in place.
        const QPoint corner(int(12 + (hm.Left() + hm.Width()) * s), int(12 + (hm.Top() + hm.Height()) * s));
        const int width = hm.Width();
        // Pressed one pixel inside the corner, so that the press lands on the handle and not just
        // past the edge.
        QTest::mousePress(canvas, Qt::LeftButton, {}, corner - QPoint(1, 1));
        QTest::mouseMove(canvas, corner + QPoint(30, 0));
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, corner + QPoint(30, 0));
        QVERIFY(hm.Width() > width);
        const QPoint middle(int(12 + (hm.Left() + 300) * s), int(12 + (hm.Top() + 100) * s));
        QTest::mouseDClick(canvas, Qt::LeftButton, {}, middle);
        // The editor is a child of the canvas, found by its object name. Return closes the edit
        // and writes the text into the object.
        auto *editor = canvas->findChild<QLineEdit *>(QStringLiteral("objectTextEditor"));
        QVERIFY(editor);
        editor->setText(QStringLiteral("号码"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(hm.Text(), QStringLiteral("号码"));

        // The key goes to the canvas and acts on the object still selected from the mouse steps
        // above.
        QTest::keyClick(canvas, Qt::Key_Delete);
        QCOMPARE(control.Paper()->Objects().Count(), 2);  // NoDelete holds
        control.SetNoDelete(false);
        // The same key now removes the selected object and leaves the other one, so the earlier
        // refusal came from NoDelete and not from a lost selection.
        QTest::keyClick(canvas, Qt::Key_Delete);
        QCOMPARE(control.Paper()->Objects().Count(), 1);

        // The text tool places a new object where the user clicks.
        control.InsertObject(3);
        // InsertObject only chooses the tool. The object comes into being with this click and gets
        // the generated name O1.
        QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(100, 300));
        QCOMPARE(control.Paper()->Objects().Count(), 2);
        QVERIFY(control.GetPaperText().contains(QStringLiteral("Name=\"O1\"")));
    }

    // Works on a bare element without a control, so the effect of each command number on the
    // attributes can be read directly.
    void formatCommands()
    {
        XmlElement o;
        o.setAttribute(QStringLiteral("Align"), QString::number(kAlignRight | kAlignBottom));
        QVERIFY(applyFormatCommand(o, 8, {}));  // centre keeps the vertical bit
        QCOMPARE(o.intAttribute(QStringLiteral("Align")), kAlignCenter | kAlignBottom);
        QVERIFY(applyFormatCommand(o, 10, {}));  // top keeps the horizontal bit
        QCOMPARE(o.intAttribute(QStringLiteral("Align")), kAlignCenter | kAlignTop);
        // Command 3 switches: without the attribute it sets FontBold to 1, and the second call
        // further down sets it to 0. Command 2 takes its value from the third argument.
        QVERIFY(applyFormatCommand(o, 3, {}));
        QVERIFY(applyFormatCommand(o, 2, 14));
        QCOMPARE(o.attribute(QStringLiteral("FontBold")), QStringLiteral("1"));
        QCOMPARE(o.attribute(QStringLiteral("FontSize")), QStringLiteral("14"));
        QVERIFY(applyFormatCommand(o, 3, {}));
        QCOMPARE(o.attribute(QStringLiteral("FontBold")), QStringLiteral("0"));
        // An unknown command is answered with false, not with an exception.
        QVERIFY(!applyFormatCommand(o, 30, {}));
    }

    void decimalSums_data()
    {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("sum");
        // In binary floating point, 0.1 + 0.2 is not exactly 0.3. The sum must be exact and keep
        // the two decimals, including the last zero.
        QTest::newRow("cents") << QStringList{QStringLiteral("0.10"), QStringLiteral("0.20")} << QStringLiteral("0.30");
        // The result takes the longer scale: 12.5 counts as 12.500, plus 0.125 gives 12.625.
        QTest::newRow("mixed scales") << QStringList{QStringLiteral("12.5"), QStringLiteral("0.125")} << QStringLiteral("12.625");
        // A text that is no number adds nothing: -3.00 + 1 = -2.00, with the two decimals of the
        // first value.
        QTest::newRow("negative and text") << QStringList{QStringLiteral("-3.00"), QStringLiteral("abc"), QStringLiteral("1")}
                                           << QStringLiteral("-2.00");
        // The carry runs through all sixteen digits of the first value, where a double is at the
        // limit of its precision.
        QTest::newRow("large") << QStringList{QStringLiteral("99999999999999.99"), QStringLiteral("0.01")}
                               << QStringLiteral("100000000000000.00");
        QTest::newRow("nothing") << QStringList{} << QStringLiteral("0");
    }
    void decimalSums()
    {
        QFETCH(QStringList, values);
        DecimalSum sum;
        for (const QString &v : values)
            sum.add(v);
        // QTEST compares with the column "sum" of the current row, so that value needs no fetch of
        // its own.
        QTEST(sum.text(), "sum");
    }

    void layoutRepeatsHeadersAndGroups()
    {
        // The sheet is 4 cm high, about 2268 twips, which leaves 2068 between the margins. Title
        // and page header take 500 of the first page, so 7 bands of 200 fit there, and 9 on a page
        // with the page header alone. Twelve rows, two group headers, two group footers and the
        // summary make 17 bands, one more than two pages hold.
        auto root = parseXmlElement(QStringLiteral(
            "<QBReport><Page Width=\"10\" Height=\"4\" TopMargin=\"100\" BottomMargin=\"100\"/><Datasets><Dataset Name=\"D\"/></Datasets><Bands>"
            "<Band Kind=\"Title\" Height=\"300\"><O Text=\"T\" Width=\"10\" Height=\"10\"/></Band>"
            "<Band Kind=\"PageHeader\" Height=\"200\"><O Text=\"PH\"/></Band>"
            "<Band Kind=\"GroupHeader\" Field=\"G\" Height=\"200\"><O Field=\"G\"/></Band>"
            "<Band Kind=\"Detail\" Height=\"200\"><O Field=\"V\"/></Band>"
            "<Band Kind=\"GroupFooter\" Field=\"G\" Height=\"200\"><O Sum=\"V\"/></Band>"
            "<Band Kind=\"Summary\" Height=\"200\"><O Sum=\"v\"/></Band></Bands></QBReport>"));
        ReportRows rows;
        rows.columns = {QStringLiteral("G"), QStringLiteral("V")};
        // Five rows of group A and seven of B, each 1.5, give 7.5, 10.5 and 18.0 in total. The
        // rows arrive sorted by G, so each group is one unbroken run.
        for (int i = 0; i < 12; ++i)
            rows.rows.append({i < 5 ? QStringLiteral("A") : QStringLiteral("B"), QStringLiteral("1.5")});
        // The rows are passed in by dataset name, so the layout is tested without a database.
        const auto report = layoutReport(*root, {}, {{QStringLiteral("D"), rows}});
        QVERIFY(report->pages.size() > 2);
        QStringList all;
        for (int i = 0; i < report->pages.size(); ++i) {
            const PageContent &p = report->pages.at(i);
            // The title stands before the page header on the first page, so the header is the
            // second text there and the first on later pages. value() gives an empty string for a
            // missing place, so a short page fails the check and doesn't crash.
            QCOMPARE(pageTexts(p).value(i == 0 ? 1 : 0), QStringLiteral("PH"));
            all << pageTexts(p);
            for (const auto &o : p.objects)  // nothing runs off the sheet's foot
                QVERIFY(o->intAttribute(QStringLiteral("Top")) < p.size.height() - 100);
        }
        QCOMPARE(all.count(QStringLiteral("T")), 1);
        QCOMPARE(all.count(QStringLiteral("PH")), int(report->pages.size()));
        QVERIFY(all.contains(QStringLiteral("7.5")));   // group A
        QVERIFY(all.contains(QStringLiteral("10.5")));  // group B
        // The summary sums "v" while the column is "V", so columns too are found without regard to
        // case. Being last, it comes after the final group footer.
        QCOMPARE(all.last(), QStringLiteral("18.0"));   // summary
    }

    void engineAbsentFailsCreation()
    {
        // The flag holds for the whole process. It is set back to true before anything else, as
        // the tests below create engines too.
        QBReportEngine::setInstalled(false);
        QVERIFY_THROWS_EXCEPTION(ReportError, QBReportEngine());
        QBReportEngine::setInstalled(true);
        // No check is needed for this line: a constructor that still threw would end the test.
        QBReportEngine engine;
        QCOMPARE(QString::fromLatin1(QBReportEngine::kProgId), QStringLiteral("QuorbelReport.QBReport"));
    }

    void missingTemplateShowsEmptyViewerAndMessage()
    {
        ui::ScriptedMessages messages;
        QBReportEngine engine;
        QBPrinterControl viewer;
        engine.SetViewer(&viewer);
        // A template that can't be opened is a false result and one message naming the file, not
        // an exception. The viewer still gets a paper with one blank page, so code that asks for
        // the current page finds one.
        QVERIFY(!engine.OpenAndShow(dir_.filePath(QStringLiteral("none.qbr"))));
        QCOMPARE(messages.shown().size(), 1);
        QVERIFY(messages.texts().first().contains(QStringLiteral("none.qbr")));
        QCOMPARE(viewer.PaperList().Count(), 1);
        QCOMPARE(viewer.PageCount(), 1);
        QVERIFY(viewer.Paper()->pages().first().objects.isEmpty());
    }

    void reportFromDataSource()
    {
        TestDatabase db;
        TAVIMO_REQUIRE_DB(db);
        QStringList values;
        // The first arg() fills each %1 with the number, the second fills %2, so row 1 becomes
        // ('Q1', 'N1', 'ID1', '企业1', 1, 100). The other 39 rows carry 1 as the last value.
        for (int i = 1; i <= 40; ++i)
            values << QStringLiteral("('Q%1', 'N%1', 'ID%1', '企业%1', 1, %2)").arg(i).arg(i == 1 ? 100 : 1);
        db.exec(QStringLiteral("insert into BDC_SWDJZB (QYNM, NSRSBH, QYID, QYMC, DJZCLXBM, CZFPBM) values ") + values.join(','));

        TRegistry reg(RegistryHive::LocalMachine);
        // The last part of the key is the name that the connection string below gives as Data
        // Source. The true creates the key when it isn't there yet.
        QVERIFY(reg.OpenKey(QStringLiteral("Software\\ODBC\\ODBC.INI\\tavimo_test"), true));
        reg.WriteString(QStringLiteral("SERVER"), TestDatabase::host());
        reg.WriteString(QStringLiteral("PORT"), QString::number(TestDatabase::port()));
        reg.WriteString(QStringLiteral("DATABASE"), db.name());
        reg.WriteString(QStringLiteral("UID"), QStringLiteral("root"));
        reg.CloseKey();
        // The password is not among the values written to the registry. The engine gets it through
        // this function.
        QBReportEngine::setPasswordSource([] { return TestDatabase::password(); });

        const QString path = dir_.filePath(QStringLiteral("list.qbr"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(listTemplate().toUtf8());
        // Closed before the engine opens it, so that the buffered text is on disk.
        f.close();

        ui::ScriptedMessages messages;
        QBReportEngine engine;
        QBPrinterControl viewer;
        QVERIFY(engine.Open(path));
        engine.DataConnection().ConnectionString =
            QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False;Data Source=tavimo_test");
        engine.SetParameter(QStringLiteral("DKDWMC"), QStringLiteral("企业"), false, QStringLiteral("本单位名称"), 0, false,
                            QString(), QString(), false, QString(), false, QString(), QString(), QString());
        viewer.PaperList().RemoveAll();
        viewer.AddPaper(QStringLiteral("Demo"));
        // Report() runs the query with the connection and parameters set above, so both have to be
        // in place first.
        viewer.PaperList().Item(0)->SetReport(engine.Report());
        viewer.SetPaper(viewer.PaperList().Item(0));
        QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join('\n')));
        // Forty rows of 300 twips need 12000, while a sheet of 14.8 cm has about 8390, so one page
        // can't hold them.
        QVERIFY(viewer.PageCount() >= 2);
        QCOMPARE(engine.Parameters().first().label, QStringLiteral("本单位名称"));
        viewer.ExecuteCommand(33);  // last page, then back one
        QCOMPARE(viewer.Page(), viewer.PageCount());
        viewer.ExecuteCommand(31);
        QCOMPARE(viewer.Page(), viewer.PageCount() - 1);
        viewer.ExecuteCommand(30);
        viewer.ExecuteCommand(31);  // no page before the first
        // Pages count from 1 here, unlike the index of a paper or an object.
        QCOMPARE(viewer.Page(), 1);

        reportoutput::setPdfFile(pdf(QStringLiteral("list.pdf")));
        viewer.PrintOut(false, false, false, false, true);
        reportoutput::setPdfFile(QString());
        const QString text = PdfText(pdf(QStringLiteral("list.pdf")));
        QCOMPARE(PdfPageCount(pdf(QStringLiteral("list.pdf"))), viewer.PageCount());
        // The line break after 企业1 is part of the search, as otherwise 企业10 to 企业19 would match as
        // well.
        QVERIFY(text.contains(QStringLiteral("企业1\n")) && text.contains(QStringLiteral("企业40")));
        QVERIFY(text.contains(QStringLiteral("139")));  // 100 + 39 × 1

        // A value with quotes is only a value: it matches no name and alters no statement.
        engine.SetParameter(QStringLiteral("DKDWMC"), QStringLiteral("x' or '1'='1"));
        // Asking for the report again runs it with the new value.
        const auto report = engine.Report();
        QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join('\n')));
        QCOMPARE(report->pages.size(), 1);
        QVERIFY(!pageTexts(report->pages.first()).contains(QStringLiteral("企业1")));
        // The quoted value is printed whole by the Summary band, which is there even when the
        // query gives no rows.
        QVERIFY(pageTexts(report->pages.first()).contains(QStringLiteral("x' or '1'='1")));

        // An unknown data source is told to the user; the report is empty.
        engine.DataConnection().ConnectionString = QStringLiteral("Data Source=nowhere");
        engine.SetParameter(QStringLiteral("DKDWMC"), QString());
        QCOMPARE(engine.Report()->pages.size(), 1);
        // No message was shown up to here, so this one is from the failed connection. The list
        // keeps growing, which is why the next check expects two.
        QCOMPARE(messages.shown().size(), 1);

        // Without a connection the user is told where one is set.
        engine.DataConnection().ConnectionString.clear();
        engine.SetParameter(QStringLiteral("DKDWMC"), QString());
        QCOMPARE(engine.Report()->pages.size(), 1);
        QCOMPARE(messages.shown().size(), 2);
        QVERIFY2(messages.texts().last().contains(QStringLiteral("报表没有数据源"))
                     && messages.texts().last().contains(QStringLiteral("“数据库连接”")),
                 qPrintable(messages.texts().last()));
    }

    void designerExportsToEngine()
    {
        QBRDesignerControl designer;
        const QString path = dir_.filePath(QStringLiteral("design.qbr"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(listTemplate().toUtf8());
        f.close();
        designer.SetDocumentPath(path);
        // A template without paper settings gives an empty text, not an error.
        QVERIFY(designer.PaperText().isEmpty());  // no paper settings yet
        // The paper settings pass between the viewer and the designer as they are.
        QBPrinterControl viewer;
        viewer.AddPaper(QStringLiteral("demo"));
        const QString paper = viewer.GetPaperText();
        designer.SetPaperText(paper);
        QCOMPARE(designer.PaperText(), paper);
        QVERIFY_THROWS_EXCEPTION(ReportError, designer.SetPaperText(QStringLiteral("<Page/>")));
        // As with the viewer, a text that is refused leaves the earlier one in place.
        QCOMPARE(designer.PaperText(), paper);
        designer.SetPaperText(QString());
        QVERIFY(designer.PaperText().isEmpty());
        // Set again after the clearing above, so the export and the saved file are made from a
        // design that has paper settings.
        designer.SetPaperText(paper);
        QBReportEngine engine;
        designer.ExportToEngine(&engine);
        QCOMPARE(engine.GetReportText(), designer.DesignText());
        // An empty path means the file given to SetDocumentPath, which is where the second
        // designer reads the design back.
        designer.SaveDocument(QString());
        QBRDesignerControl again;
        again.SetDocumentPath(path);
        QCOMPARE(again.DesignText(), designer.DesignText());
    }
};

// Supplies main() with an application object, which the widgets in these tests need. The .moc file
// is included below because the class with Q_OBJECT is declared in a source file and not in a
// header.
QTEST_MAIN(TestReport)
#include "tst_report.moc"
