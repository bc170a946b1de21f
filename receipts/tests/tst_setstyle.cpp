/*
 * Drives the print style dialog against a live test database, from opening a stored row through
 * editing, saving, export, import and printing. The first slot creates the database, the data
 * module and three style rows, which later slots share and partly overwrite. A typical test opens
 * a fresh form on one row, calls its button handlers directly and compares the stored text with
 * what the form holds. Message boxes are captured and file choosers are replaced by callbacks, so
 * nothing waits for a user.
 */
#include <QtTest>

#include <QApplication>
#include <QDialog>
#include <QTableWidget>
#include <QTemporaryDir>

#include "datadictionary.h"
#include "datamodule.h"
#include "formopeners.h"
#include "globals.h"
#include "messages.h"
#include "pdftext.h"
#include "qbrender.h"
#include "receiptsforms.h"
#include "testdatabase.h"
#include "tfrmpreview.h"
#include "tfrmsetstyle.h"
#include "tfrmxtwh_sjzd_xmzt.h"

namespace {

// The built-in style 1113 as the structure upgrade stores it: its lines joined.
QString style1113()
{
    // The file is found through an environment variable. If it can't be opened the result is a
    // null string, which initTestCase catches with its check on the leading tag.
    QFile f(qEnvironmentVariable("TAVIMO_SOURCE_DIR") + QStringLiteral("/core/sql/printstyle1113.xml"));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    // Trimming drops the indentation and a carriage return left by the split, so "<A>\r\n  <B>"
    // becomes "<A><B>".
    for (QString &l : lines)
        l = l.trimmed();
    return lines.join(QString());
}

// The text goes into the XML attribute unescaped, so callers must pass no quotes, ampersands or
// angle brackets. The single object is the one that tests reach with Item(0).
QString smallStyle(const QString &text)
{
    return QStringLiteral("<Papers><Paper id=\"1\" title=\"P\"><QBPaper Width=\"21\" Height=\"29.7\"/>"
                          "<O Name=\"A\" Text=\"%1\" Left=\"1000\" Top=\"500\" Width=\"3000\" Height=\"250\"/>"
                          "</Paper></Papers>")
        .arg(text);
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    // A failed check leaves only this helper. The test is marked failed, but its slot runs on.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

// A file that can't be opened reads the same as an empty one, so compare the result with expected
// bytes that are not empty.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// The print style editor on a style row that the dictionary editor opened.
class TestSetStyle : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    std::unique_ptr<TestDatabase> db_;
    // Declared after db_ and so destroyed before it: the data module goes while its database still
    // exists.
    std::unique_ptr<TDM> dm_;

    // The code is pasted into the SQL as it stands, so it must be a plain number.
    QString stored(const QString &code) { return db_->value(QStringLiteral("select DYSYNR from BM_DYSY where DYSYBM=") + code); }

    // The editor on a style, as the dictionary editor opens it.
    std::unique_ptr<TfrmSetStyle> open(const QString &code)
    {
        // The text is handed over before show(), so the form has its style when it appears. show()
        // does not block, and the caller owns the live form until its slot ends.
        auto form = std::make_unique<TfrmSetStyle>();
        form->setProperty("StyleText", OpenPrintStyleRow(DM->mysqlqryh1, code));
        form->show();
        return form;
    }
    QString path(const QString &name) const { return dir_.filePath(name); }

private slots:
    void initTestCase()
    {
        InitProgramDir(dir_.path());
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        // The connection globals must be filled before ConnectAllServers runs further down.
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        // Deleting first keeps the inserts from meeting a row with the same code. Code 9999 is
        // left out on purpose: a later test needs a style without a row.
        db_->exec(QStringLiteral("delete from BM_DYSY where DYSYBM in (1113, 9101, 9102);"
                                 "insert into BM_DYSY (DYSYBM, DYSY, DYSYMS, DYSYNR, QYBJ) values "
                                 "(9101, '空样式', '', '', 1), (9102, '小样式', '', '', 1), "
                                 "(1113, '销售不动产统一发票', '', '', 1);"));
        const QString style = style1113();
        // Stops here if the style file was not read, instead of letting later tests fail on an
        // empty style.
        QVERIFY(style.startsWith(QStringLiteral("<Papers")));
        QVERIFY(SaveStyleText(DM->mysqlqryh3, QStringLiteral("1113"), style));
        QCOMPARE(stored(QStringLiteral("1113")), style);
    }

    void bookFilesAndLimits()
    {
        // Loading turns both LF and CRLF into CRLF and drops the last line break. Writing adds one
        // at the end, so the round trip below gives back the same text.
        QCOMPARE(BookFileToStyleText("a\nb\r\nc\n"), QStringLiteral("a\r\nb\r\nc"));
        QCOMPARE(StyleTextToBookFile(QStringLiteral("a\r\nb")), QByteArray("a\r\nb\r\n"));
        QCOMPARE(BookFileToStyleText(StyleTextToBookFile(QStringLiteral("<P>\r\n 甲</P>"))),
                 QStringLiteral("<P>\r\n 甲</P>"));
        // The limit counts stored bytes, not characters. For an even limit n, n/2 of these
        // characters fill it exactly and are accepted, while one more makes n + 2 bytes and is
        // refused.
        QVERIFY(StyleTextStoreProblem(QString(kMaxStyleTextBytes / 2, QChar(0x7532))).isEmpty());  // 2 bytes each
        QVERIFY(!StyleTextStoreProblem(QString(kMaxStyleTextBytes / 2 + 1, QChar(0x7532))).isEmpty());
        // One character is far below the limit, so this refusal is about what can be stored and
        // not about length.
        QVERIFY(!StyleTextStoreProblem(QStringLiteral("€")).isEmpty());
        QVERIFY(StyleTextLoadProblem(smallStyle(QStringLiteral("x"))).isEmpty());
        QVERIFY(!StyleTextLoadProblem(QStringLiteral("not a style")).isEmpty());
        // Empty text is refused as an import, although the next test shows that an empty stored
        // style opens normally.
        QVERIFY(!StyleTextLoadProblem(QString()).isEmpty());
    }

    void emptyStyleOpensOnePaperAndSaves()
    {
        ui::ScriptedMessages boxes;
        auto form = open(QStringLiteral("9101"));
        QCOMPARE(form->QBPrinter1->PaperList().Count(), 1);
        QCOMPARE(form->QBPrinter1->Paper()->PaperName(), QStringLiteral("first page"));
        const QStringList log = form->QBPrinter1->Log().lines();
        QVERIFY(log.contains(QStringLiteral("NoDelete=true")) && log.contains(QStringLiteral("Designable=true")));
        QVERIFY(form->QBPrinter1->Designable() && form->QBPrinter1->NoDelete());

        form->QBPrinter1->Paper()->Objects().Add(QStringLiteral("SKFMC"), QStringLiteral("收款方"), 100, 100, 2000, 250);
        form->Button1Click();
        QVERIFY(boxes.texts().isEmpty());
        QVERIFY(form->isVisible());
        // A second control parses the stored text, which proves that the row can be loaded again
        // and not only that the form remembers the edit.
        QBPrinterControl check;
        check.SetPaperText(stored(QStringLiteral("9101")));
        QCOMPARE(check.PaperList().Item(0)->Objects().ItemByName(QStringLiteral("SKFMC")).Text(), QStringLiteral("收款方"));
        QCOMPARE(form->StyleText, stored(QStringLiteral("9101")));
    }

    void quotesAndBackslashSaveExactly()
    {
        ui::ScriptedMessages boxes;
        auto form = open(QStringLiteral("1113"));
        // This is a handle on the object inside the paper: SetText through it changes what the
        // form saves.
        QBTextObject o = form->QBPrinter1->Paper()->Objects().Item(0);
        const QString name = o.Name();
        // Unescaped, the single quote would end an SQL string, the double quote would end the XML
        // attribute, and the last backslash would swallow the closing SQL quote.
        o.SetText(QStringLiteral("a'b\"c\\"));
        form->Button1Click();
        QVERIFY(boxes.texts().isEmpty());
        QCOMPARE(stored(QStringLiteral("1113")), form->QBPrinter1->GetPaperText());
        QBPrinterControl check;
        check.SetPaperText(stored(QStringLiteral("1113")));
        QCOMPARE(check.PaperList().Item(0)->Objects().ItemByName(name).Text(), QStringLiteral("a'b\"c\\"));
        // Puts the built-in text back, because openedByTheDictionaryEditor compares the row with
        // it.
        QVERIFY(SaveStyleText(DM->mysqlqryh3, QStringLiteral("1113"), style1113()));
    }

    void exportWritesLoadedTextAndImportPostsAtOnce()
    {
        const QString loaded = smallStyle(QStringLiteral("样本"));
        QVERIFY(SaveStyleText(DM->mysqlqryh3, QStringLiteral("9102"), loaded));
        ui::ScriptedMessages boxes;
        auto form = open(QStringLiteral("9102"));
        QBTextObject o = form->QBPrinter1->Paper()->Objects().Item(0);
        o.SetLeft(o.Left() + 500);  // moved, not saved
        form->ChooseSaveFile = [&](const QString &) { return path(QStringLiteral("out.bok")); };
        form->Button7Click();
        // The object now stands at 1500, but the file still has 1000: export writes the text as
        // loaded or last saved, not the canvas.
        QCOMPARE(readFile(path(QStringLiteral("out.bok"))), StyleTextToBookFile(loaded));

        // A file as the platform writes it: lines broken with LF only.
        const QString imported = QStringLiteral("<Papers>\r\n<Paper id=\"1\" title=\"I\"><QBPaper Width=\"10\" Height=\"10\"/>\r\n"
                                                "<O Name=\"B\" Text=\"导入\" Left=\"1\" Top=\"1\" Width=\"900\" Height=\"250\"/>"
                                                "</Paper>\r\n</Papers>");
        // replace() works in place, so it is done on a copy. The original keeps its CRLF breaks
        // for the comparisons below.
        QString lf = imported;
        writeFile(path(QStringLiteral("in.bok")), lf.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).toUtf8());
        form->ChooseOpenFile = [&](const QString &) { return path(QStringLiteral("in.bok")); };
        form->Button6Click();
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(u'|')));
        // The import is in the row without a press of Button1, and its LF breaks have become CRLF.
        QCOMPARE(stored(QStringLiteral("9102")), imported);
        QCOMPARE(form->StyleText, imported);
        QVERIFY(!form->QBPrinter1->Paper()->Objects().ItemByName(QStringLiteral("B")).isNull());
        form->Button2Click();
        QCOMPARE(form->result(), int(QDialog::Rejected));
        // Leaving through Button2 does not take back an import that is already stored.
        QCOMPARE(stored(QStringLiteral("9102")), imported);
    }

    void refusedImports_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not a style") << QByteArray("just some text\n");
        QTest::newRow("empty") << QByteArray();
        // This is a well-formed style, so only its length can be the cause of the refusal.
        QTest::newRow("too long") << ("<Papers><Paper id=\"1\"><O Name=\"A\" Text=\"" + QByteArray(70000, 'x')
                                      + "\"/></Paper></Papers>");
    }
    void refusedImports()
    {
        QFETCH(QByteArray, content);
        const QString loaded = smallStyle(QStringLiteral("原样"));
        QVERIFY(SaveStyleText(DM->mysqlqryh3, QStringLiteral("9102"), loaded));
        ui::ScriptedMessages boxes;
        auto form = open(QStringLiteral("9102"));
        // Taken before the import, to prove that a refusal leaves the canvas unchanged as well as
        // the row and StyleText.
        const QString shown = form->QBPrinter1->GetPaperText();
        const QString file = path(QStringLiteral("bad.bok"));
        writeFile(file, content);
        form->ChooseOpenFile = [&](const QString &) { return file; };
        form->Button6Click();
        QCOMPARE(boxes.texts().size(), 1);
        QVERIFY2(boxes.texts().first().contains(file), qPrintable(boxes.texts().first()));
        QCOMPARE(stored(QStringLiteral("9102")), loaded);
        QCOMPARE(form->QBPrinter1->GetPaperText(), shown);
        QCOMPARE(form->StyleText, loaded);
    }

    void tooLongSaveAndUnstoredRowAreRefused()
    {
        const QString loaded = smallStyle(QStringLiteral("原样"));
        QVERIFY(SaveStyleText(DM->mysqlqryh3, QStringLiteral("9102"), loaded));
        ui::ScriptedMessages boxes;
        auto form = open(QStringLiteral("9102"));
        form->QBPrinter1->Paper()->Objects().Item(0).SetText(QString(70000, QLatin1Char('x')));
        form->Button1Click();
        QCOMPARE(boxes.texts().size(), 1);
        QCOMPARE(stored(QStringLiteral("9102")), loaded);

        // A style added in the list but not saved: its row is not in the database.
        boxes.clear();
        // The form opens even though no row matches. Saving and importing then give the same
        // message, and neither inserts the missing row.
        auto unsaved = open(QStringLiteral("9999"));
        unsaved->QBPrinter1->Paper()->Objects().Add(QStringLiteral("A"), QStringLiteral("x"), 1, 1, 900, 250);
        unsaved->Button1Click();
        writeFile(path(QStringLiteral("ok.bok")), smallStyle(QStringLiteral("y")).toUtf8());
        unsaved->ChooseOpenFile = [&](const QString &) { return path(QStringLiteral("ok.bok")); };
        unsaved->Button6Click();
        QCOMPARE(boxes.texts().size(), 2);
        QCOMPARE(boxes.texts().at(0), boxes.texts().at(1));
        QCOMPARE(db_->count("select count(*) from BM_DYSY where DYSYBM=9999"), 0);
    }

    void testPrintKeepsSampleTexts()
    {
        ui::ScriptedMessages boxes;
        auto form = open(QStringLiteral("1113"));
        const QString pdf = path(QStringLiteral("test.pdf"));
        // The output setting outlives the form, so it is undone right after printing, before a
        // failed check can leave the slot.
        reportoutput::setPdfFile(pdf);
        form->Button4Click();
        reportoutput::setPdfFile(QString());
        QVERIFY(boxes.texts().isEmpty());
        const QString text = PdfText(pdf);
        QVERIFY2(text.contains(QStringLiteral("发票号码")) && text.contains(QStringLiteral("付款方名称")), qPrintable(text));
        QVERIFY(frmPreview == nullptr);
    }

    void pageSetupChangesThePaper()
    {
        auto form = open(QStringLiteral("1113"));
        bool asked = false;
        // The hook stands in for the page setup dialog. It refers to a local variable, so it must
        // be removed before the slot returns.
        QBPrinterControl::setPageSetupHook([&](QPageLayout &) { asked = true; return false; });
        form->Button3Click();
        QBPrinterControl::setPageSetupHook({});
        QVERIFY(asked);
    }

    void openedByTheDictionaryEditor()
    {
        RegisterReceiptsFormOpeners();
        DictionaryKind = 16;
        TFrmXTWH_SJZD_XMZT dictionary;
        // The form lives on the stack, so closing it must not delete it.
        dictionary.setAttribute(Qt::WA_DeleteOnClose, false);
        dictionary.show();
        int row = -1;
        for (int r = 0; r < dictionary.Rows().size(); ++r)
            if (dictionary.Rows()[r].value(QStringLiteral("DYSYBM")) == QStringLiteral("1113"))
                row = r;
        QVERIFY(row >= 0);
        dictionary.Grid()->setCurrentCell(row, 1);
        QString seen;
        // btn2Click returns only after the editor has closed, so the callback is queued first and
        // runs while the editor is open. It notes the text and presses Button2, which lets the
        // call return.
        QTimer::singleShot(0, [&] {
            QVERIFY(frmSetStyle);
            seen = frmSetStyle->StyleText;
            frmSetStyle->Button2Click();
        });
        dictionary.btn2Click();
        QCOMPARE(seen, style1113());
        QVERIFY(frmSetStyle == nullptr);
    }
};

QTEST_MAIN(TestSetStyle)
#include "tst_setstyle.moc"
