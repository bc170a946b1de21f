/*
 * Checks the printing of a style, an XML text of papers and named objects, and the dialog that
 * assigns a style to an operator's form kind. Print tests send the output to a PDF, then search
 * its text for what must and must not appear. Dialog tests work through TfrmPZEdit or
 * SelectPrintStyle and read BM_CZYDYGSDYB back. Those rows are seeded once and not cleared between
 * tests, so the order counts: the last test expects the row that selectPrintStyle adds.
 */
#include <QtTest>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "datamodule.h"
#include "globals.h"
#include "messages.h"
#include "pdftext.h"
#include "printitems.h"
#include "qbrender.h"
#include "tfrmpreview.h"
#include "tfrmpzedit.h"
#include "testdatabase.h"

namespace {

// Name and text go into the XML unescaped, so they must not contain quotes, ampersands or angle
// brackets. The height of 250 leaves a gap of 50 between objects placed 300 apart.
QString object(const QString &name, const QString &text, int top)
{
    return QStringLiteral("<O Name=\"%1\" Text=\"%2\" Left=\"1000\" Top=\"%3\" Width=\"3000\" Height=\"250\" "
                          "BorderStyle=\"1\" BorderDirection=\"15\" BorderColor=\"0\"/>")
        .arg(name, text)
        .arg(top);
}

// A receipt style: payee, twelve amount lines, the fixed text T1, an object
// named t1, a remark; a second paper whose object shares a name with the first.
QString receiptStyle()
{
    // T1 and t1 differ only in case, and the tests expect different treatment: T1 keeps its text,
    // while t1 is cleared like any unfilled object.
    QString objects = object(QStringLiteral("SKFMC"), QStringLiteral("收款方名称"), 500)
                      + object(QStringLiteral("T1"), QStringLiteral("固定文字一"), 800)
                      + object(QStringLiteral("t1"), QStringLiteral("小写示例"), 1100)
                      + object(QStringLiteral("BZ"), QStringLiteral("备注"), 1400);
    for (int i = 1; i <= 12; ++i)
        objects += object(LineItemKey(QStringLiteral("JE"), i), QStringLiteral("实缴金额"), 1700 + i * 300);
    return QStringLiteral("<Papers><Paper id=\"1\" title=\"first paper\"><QBPaper Width=\"21\" Height=\"29.7\"/>") + objects
           + QStringLiteral("</Paper><Paper id=\"2\" title=\"second\"><QBPaper Width=\"21\" Height=\"29.7\"/>")
           + object(QStringLiteral("SKFMC"), QStringLiteral("第二张纸"), 500) + QStringLiteral("</Paper></Papers>");
}

// The built-in style 1113 as the structure upgrade stores it: its lines joined.
QString style1113()
{
    // Needs the TAVIMO_SOURCE_DIR environment variable. If the file cannot be opened the result is
    // empty, which the test's check for "<Papers" catches.
    QFile f(qEnvironmentVariable("TAVIMO_SOURCE_DIR") + QStringLiteral("/core/sql/printstyle1113.xml"));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    // Trimming also removes a carriage return at a line's end. The exact result matters, as the
    // control's text is later compared with it character by character.
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (QString &l : lines)
        l = l.trimmed();
    return lines.join(QString());
}

// Null when no modal window is open or when it is of another type.
TfrmPZEdit *openDialog()
{
    return qobject_cast<TfrmPZEdit *>(QApplication::activeModalWidget());
}

}  // namespace

class TestPrintStyles : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<TDM> dm_;

    QString printed(const QString &name) const { return dir_.filePath(name); }
    // Gives style, enabled flag and number of matching rows, as in "9001/0/1". The window count
    // puts the total on each row, so a duplicate would show as a last figure above 1. A kind
    // without a row gives the empty string.
    QString assignment(const QString &key)
    {
        return db_->value(QStringLiteral("select concat(DYSYBM, '/', QYBJ, '/', count(*) over ()) from BM_CZYDYGSDYB "
                                         "where CZYBM = 7 and PJLXBM = 2 and PJBM = ")
                          + key);
    }

private slots:
    void initTestCase()
    {
        InitProgramDir(dir_.path());
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        // Style 9001 has blanks around its name and 9002 is disabled, both for the dialog's list.
        // The assignment for kind 101 starts disabled, so that a save can be seen to enable it.
        db_->exec(QStringLiteral(
            "delete from BM_DYSY where DYSYBM in (9001, 9002);"
            "insert into BM_DYSY (DYSYBM, DYSY, DYSYMS, DYSYNR, QYBJ) values (9001, ' 收据样式 ', '', '', 1), "
            "(9002, '发票样式', '', '', 0);"
            "insert into BM_CZYDYGSDYB (CZYBM, PJLXBM, PJBM, PJZGBM, DYSYBM, QYBJ) values (7, 2, 101, 5, 9001, 0);"));
        OperatorId = QStringLiteral("7");
    }

    void fillsAndPrintsFirstPaper_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<bool>("keepSamples");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("hidden");
        // One item is given. Objects without an item lose their sample text, except T1, whose text
        // is fixed. The second paper's text must not appear although its object is also called
        // SKFMC.
        QTest::newRow("payee only") << QStringList{QStringLiteral("SKFMC=甲")} << false
                                    << QStringList{QStringLiteral("甲"), QStringLiteral("固定文字一")}
                                    << QStringList{QStringLiteral("实缴金额"), QStringLiteral("收款方名称"),
                                                   QStringLiteral("小写示例"), QStringLiteral("第二张纸")};
        QStringList lines;
        // Twelve lines cover both one-digit and two-digit line numbers.
        for (int i = 1; i <= 12; ++i)
            lines << LineItemKey(QStringLiteral("JE"), i) + QStringLiteral("=金额%1").arg(i);
        // The lower-case key still fills BZ, and the first of the two values wins. Only the first
        // equals sign separates key from value, so the text keeps its own. A key with no object
        // prints nothing.
        lines << QStringLiteral("bz=备注一=含等号") << QStringLiteral("BZ=备注二") << QStringLiteral("NOPE=无此项");
        QTest::newRow("twelve lines, key twice, unknown key")
            << lines << false
            << QStringList{QStringLiteral("金额9"), QStringLiteral("金额10"), QStringLiteral("金额12"), QStringLiteral("备注一=含等号")}
            << QStringList{QStringLiteral("备注二"), QStringLiteral("无此项"), QStringLiteral("实缴金额")};
        // With the samples kept, the texts of the first paper appear as designed, t1 included.
        QTest::newRow("test print keeps samples")
            << QStringList{} << true
            << QStringList{QStringLiteral("收款方名称"), QStringLiteral("实缴金额"), QStringLiteral("小写示例"),
                           QStringLiteral("固定文字一")}
            << QStringList{QStringLiteral("第二张纸")};
    }
    void fillsAndPrintsFirstPaper()
    {
        QFETCH(QStringList, items);
        QFETCH(bool, keepSamples);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, hidden);
        // Named after the data row, so each case reads its own output.
        const QString pdf = printed(QStringLiteral("%1.pdf").arg(QTest::currentDataTag()));
        reportoutput::setPdfFile(pdf);
        PrintStyleDirect(receiptStyle(), items, keepSamples);
        // Ends the redirection, so later printing does not go to this file.
        reportoutput::setPdfFile(QString());
        // By the time the call returns, its preview form must be gone.
        QVERIFY(frmPreview == nullptr);
        const QString text = PdfText(pdf);
        // The style has two papers, but one page is printed.
        QCOMPARE(PdfPageCount(pdf), 1);
        for (const QString &s : shown)
            QVERIFY2(text.contains(s), qPrintable(s + QStringLiteral(" missing in:\n") + text));
        for (const QString &s : hidden)
            QVERIFY2(!text.contains(s), qPrintable(s + QStringLiteral(" printed in:\n") + text));
    }

    void formControlCalls()
    {
        // The control sees the order the print relies on: clear, load, flags, texts, current paper, print.
        reportoutput::setPdfFile(printed(QStringLiteral("calls.pdf")));
        // Allocated with new and left to itself, because the form's own timer closes and frees it
        // after the print. On the stack it would be destroyed twice.
        auto *form = new TfrmPreview;
        frmPreview = form;
        form->StyleText = receiptStyle();
        form->Items = {QStringLiteral("SKFMC=甲")};
        form->PrintDirect(0, 0);
        reportoutput::setPdfFile(QString());
        const QStringList log = form->QBPrinter1->Log().lines();
        QCOMPARE(log.first(), QStringLiteral("PaperList.RemoveAll()"));
        // indexOf gives -1 for an absent line, so this also fails if the flag was not set at all.
        QVERIFY(log.indexOf(QStringLiteral("O[T1].Flag=0")) > log.indexOf(QStringLiteral("PaperList.Item(0)")));
        // No text is written to T1, which is how its fixed text survives, while t1 is set to
        // empty.
        QVERIFY(!log.contains(QStringLiteral("O[T1].Text=")));
        QVERIFY(log.contains(QStringLiteral("O[t1].Text=")));
        QVERIFY(log.indexOf(QStringLiteral("O[SKFMC].Text=甲")) < log.indexOf(QStringLiteral("Paper=first paper")));
        QVERIFY(log.contains(QStringLiteral("PrintOut(false,false,false,false,true)")));
        QVERIFY(form->PrintDone);
        QCOMPARE(form->DirectPrint, 1);
        QCOMPARE(form->size(), QSize(0, 0));
        // A form left alive after its print is closed by its timer.
        QPointer<TfrmPreview> guard(form);
        // The timer needs a running event loop; this macro processes events until the form is gone
        // or five seconds have passed.
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), 5000);
        QVERIFY(frmPreview == nullptr);
    }

    // The first text is broken XML with unclosed elements; the second is well formed but has no
    // paper. Both must raise ReportError and leave no preview form behind in the global.
    void badStyleReachesCallerAndFreesForm()
    {
        QVERIFY_THROWS_EXCEPTION(ReportError, PrintStyleDirect(QStringLiteral("<Papers><Paper>"), {}));
        QVERIFY(frmPreview == nullptr);
        QVERIFY_THROWS_EXCEPTION(ReportError, PrintStyleDirect(QStringLiteral("<Papers/>"), {}));
        QVERIFY(frmPreview == nullptr);
    }

    void builtInStyle1113PrintsAndReadsBack()
    {
        const QString style = style1113();
        QVERIFY(style.startsWith(QStringLiteral("<Papers")));
        QBPrinterControl control;
        control.SetPaperText(style);
        // The count belongs to the XML file, so adding or removing an object there means changing
        // it here.
        QCOMPARE(control.PaperList().Item(0)->Objects().Count(), 63);
        control.SetPaper(control.PaperList().Item(0));
        reportoutput::setPdfFile(printed(QStringLiteral("1113.pdf")));
        control.PrintOut(false, false, false, false, true);
        reportoutput::setPdfFile(QString());
        const QString text = PdfText(printed(QStringLiteral("1113.pdf")));
        QVERIFY2(text.contains(QStringLiteral("发票号码")) && text.contains(QStringLiteral("主管税务机关及代码")), qPrintable(text));
        // Loading and printing must leave the style as it was: the text read back equals the text
        // put in.
        QCOMPARE(control.GetPaperText(), style);
    }

    void assignmentDialogFillsStyles()
    {
        TfrmPZEdit dialog;
        dialog.FormName = QStringLiteral("通用缴款书");
        dialog.show();
        QCOMPARE(dialog.edtPZ->text(), QStringLiteral("通用缴款书"));
        QVERIFY(dialog.edtPZ->isReadOnly());
        // findText matches the whole text, so the seeded name with its blanks is found only if the
        // dialog trimmed it.
        const int at = dialog.cbDYYS->findText(QStringLiteral("收据样式"));
        QVERIFY(at >= 0);  // names trimmed, disabled styles listed too
        QVERIFY(dialog.cbDYYS->findText(QStringLiteral("发票样式")) >= 0);
        // Codes runs parallel to the box's entries, so one index serves for both.
        QCOMPARE(dialog.Codes.value(at), QStringLiteral("9001"));
    }

    // Saving first warns about a missing style, without asking for confirmation, then asks once a
    // style is chosen. Kind 102 has no row in the seed, so an empty assignment afterwards shows
    // that nothing was written.
    void saveRequiresStyleAndConfirmation()
    {
        ui::ScriptedMessages boxes;
        TfrmPZEdit dialog;
        dialog.PJBM = QStringLiteral("102");
        dialog.PJZGBM = QStringLiteral("5");
        dialog.PJLXBM = QStringLiteral("2");
        dialog.show();
        dialog.btnSaveClick();
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.shown().first().caption, QStringLiteral("系统提示："));
        QCOMPARE(boxes.shown().first().text, QStringLiteral("请选择打印样式！"));
        QCOMPARE(boxes.shown().first().icon, ui::Icon::Warning);

        dialog.cbDYYS->setCurrentIndex(0);
        // Queued before the click, because the question is asked and answered inside btnSaveClick.
        boxes.answer(ui::Answer::No);
        dialog.btnSaveClick();
        QCOMPARE(boxes.shown().last().text, QStringLiteral("确认要保存吗？"));
        QCOMPARE(assignment(QStringLiteral("102")), QString());
        QVERIFY(dialog.result() != QDialog::Accepted);
    }

    void selectPrintStyle_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        // The existing row changes from style 9001, disabled, to 9002, enabled, and the count
        // stays 1.
        QTest::newRow("disabled row enabled again, no second row") << "101" << "9001/0/1" << "9002/1/1";
        QTest::newRow("new row") << "103" << "" << "9002/1/1";
    }
    void selectPrintStyle()
    {
        QFETCH(QString, kind);
        QFETCH(QString, before);
        QFETCH(QString, after);
        // Confirms the starting state, since assignments carry over from earlier tests.
        QCOMPARE(assignment(kind), before);
        ui::ScriptedMessages boxes;
        boxes.answer(ui::Answer::Yes);  // the save's confirmation
        // SelectPrintStyle does not return until its dialog closes, so the clicks are scheduled
        // beforehand and run inside the dialog's own event loop.
        QTimer::singleShot(0, this, [] {
            TfrmPZEdit *dialog = openDialog();
            QVERIFY(dialog);
            // The style itself is disabled in BM_DYSY, yet it can be chosen and assigned.
            dialog->cbDYYS->setCurrentIndex(dialog->cbDYYS->findText(QStringLiteral("发票样式")));
            QTest::mouseClick(dialog->btnSave, Qt::LeftButton);
        });
        QString code;
        QVERIFY(SelectPrintStyle(kind, QStringLiteral("通用缴款书"), QStringLiteral("5"), QStringLiteral("2"), code));
        QCOMPARE(code, QStringLiteral("9002"));
        QCOMPARE(assignment(kind), after);
    }

    void escapeWritesNothing()
    {
        const QString before = assignment(QStringLiteral("101"));
        QTimer::singleShot(0, this, [] {
            TfrmPZEdit *dialog = openDialog();
            QVERIFY(dialog);
            dialog->cbDYYS->setCurrentIndex(0);
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        // Given a value in advance, so that a cancelled dialog can be shown to leave the output
        // alone.
        QString code = QStringLiteral("unchanged");
        QVERIFY(!SelectPrintStyle(QStringLiteral("101"), QStringLiteral("x"), QStringLiteral("5"), QStringLiteral("2"), code));
        QCOMPARE(code, QStringLiteral("unchanged"));
        QCOMPARE(assignment(QStringLiteral("101")), before);
        // The two rows are kind 101 from the seed and kind 103 added by selectPrintStyle, so this
        // test has to run after that one.
        QCOMPARE(db_->count(QStringLiteral("select count(*) from BM_CZYDYGSDYB where CZYBM = 7")), 2);
    }
};

QTEST_MAIN(TestPrintStyles)
#include "tst_printstyles.moc"
