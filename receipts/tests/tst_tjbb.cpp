/*
 * Tests the statistical report window against a real database: a message when its template is
 * missing, showing, PDF output, hiding and showing again, opening from another dialog, and failure
 * without the report engine. Qt Test runs the slots in declaration order, and they share the
 * program folder, database and ODBC data source set up by initTestCase. The order matters: the
 * first test needs a folder without the template, which the second copies in and leaves for the
 * dialog test.
 */
#include <QtTest>

#include <QPushButton>
#include <QTemporaryDir>

#include "datamodule.h"
#include "globals.h"
#include "messages.h"
#include "odbc.h"
#include "pdftext.h"
#include "qbprinter.h"
#include "receiptsforms.h"
#include "tfrmtjbb.h"
#include "testdatabase.h"
#include "tfrmqkpqyxx.h"

namespace {

// Gathers the texts of the pages into one flat list, so a test can look for a report value without
// knowing its page or position.
QStringList shownTexts(QBPrinterControl *viewer)
{
    QStringList out;
    for (const PageContent &page : viewer->Paper()->pages())
        for (const auto &o : page.objects)
            out << o->attribute(QStringLiteral("Text"));
    return out;
}

}  // namespace

// The statistical report window: the enterprise registration template of the
// program's template folder, shown through the engine in the window's viewer.
class TestTJBB : public QObject {
    Q_OBJECT
    QTemporaryDir programDir_;
    std::unique_ptr<TestDatabase> db_;

private slots:
    void initTestCase()
    {
        // Registry and program folder both lie in the temporary directory, which is removed
        // together with the test object.
        qputenv("TAVIMO_REGISTRY_DIR", programDir_.filePath(QStringLiteral("registry")).toUtf8());
        InitProgramDir(programDir_.path());
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        db_->exportToProgram(DbHost, DbPort, DbName);
        QStringList rows;
        // Row 7 becomes ('Q7', 'NS7', 'E007', '登记企业7', 1, 1). Sixty rows are enough for a second
        // page, which showsCloseAndShowAgain checks for.
        for (int i = 1; i <= 60; ++i)
            rows << QStringLiteral("('Q%1', 'NS%1', 'E%2', '登记企业%1', 1, 1)").arg(i).arg(i, 3, 10, QLatin1Char('0'));
        db_->exec(QStringLiteral("insert into BDC_SWDJZB (QYNM, NSRSBH, QYID, QYMC, DJZCLXBM, CZFPBM) values ")
                  + rows.join(','));
        DsnName = QStringLiteral("tavimo_tjbb");
        QVERIFY(CreateOdbcDataSource(DbHost, QString::number(DbPort), DbName, DsnName));
    }

    void missingTemplateShowsNothing()
    {
        ui::ScriptedMessages boxes;
        TfrmTJBB form;
        form.ShowReport(nullptr);
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("没有报表文件！")});
        QVERIFY(!form.isVisible());
    }

    void showsCloseAndShowAgain()
    {
        // QFile::copy does not create folders, so the target folder must exist first.
        QDir(programDir_.path()).mkpath(QStringLiteral("qbrs"));
        QVERIFY(QFile::copy(qEnvironmentVariable("TAVIMO_SOURCE_DIR") + QStringLiteral("/qbrs/01.企业登记.qbr"),
                            TfrmTJBB::TemplatePath()));
        ui::ScriptedMessages boxes;
        frmTJBB = new TfrmTJBB;
        // A QPointer turns null when its object is destroyed, which lets the checks below tell a
        // hidden window from a freed one.
        QPointer<TfrmTJBB> form(frmTJBB);
        form->ShowReport(nullptr);
        QVERIFY2(boxes.shown().isEmpty(), qPrintable(boxes.texts().join('\n')));
        QVERIFY(form->isVisible());
        QVERIFY(form->windowState() & Qt::WindowMaximized);
        QVERIFY(form->QBPrinter1->PageCount() >= 2);
        const QStringList texts = shownTexts(form->QBPrinter1);
        QVERIFY(texts.contains(QStringLiteral("企业登记情况表")));
        // The list is searched for whole strings, so "登记企业10" cannot stand in for "登记企业1". Finding
        // the first and last row shows that the report was not cut short.
        QVERIFY(texts.contains(QStringLiteral("登记企业1")) && texts.contains(QStringLiteral("登记企业60")));

        const QString pdf = programDir_.filePath(QStringLiteral("tjbb.pdf"));
        // The PDF target is not a parameter of PrintOut, so it is set just before this print and
        // reset right after it.
        reportoutput::setPdfFile(pdf);
        form->QBPrinter1->PrintOut(false, false, false, false, true);
        reportoutput::setPdfFile(QString());
        QCOMPARE(PdfPageCount(pdf), form->QBPrinter1->PageCount());
        QVERIFY(PdfText(pdf).contains(QStringLiteral("登记企业60")));

        form->QBPrinter1->requestClose();
        QVERIFY(!form->isVisible());
        QVERIFY(form);  // hidden, not freed
        form->ShowReport(nullptr);
        QVERIFY(form->isVisible());
        QVERIFY(form->windowState() & Qt::WindowMaximized);
        // Two log entries mean that the second ShowReport ran the report again and did not merely
        // bring back the hidden window.
        QCOMPARE(form->Engine->Log().lines().filter(QStringLiteral("OpenAndShow(")).size(), 2);
        delete form;
        QVERIFY(frmTJBB == nullptr);
    }

    // The quick enterprise registration's button below its visible area
    // makes the window once, owned by the dialog, and shows the report.
    void quickRegistrationOpensIt()
    {
        RegisterReceiptsFormOpeners();
        auto dm = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        ui::ScriptedMessages boxes;
        auto *dialog = new TFrmqKPQYXX;
        dialog->show();
        auto *button = dialog->findChild<QPushButton *>(QStringLiteral("btn1"));
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("btn1"));
        // The button lies outside the dialog's visible area, so the test reaches it by focus and
        // the Space key instead of a mouse click.
        QVERIFY(button->y() >= dialog->height());
        QVERIFY(button->focusPolicy() & Qt::TabFocus);
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
        QVERIFY(frmTJBB);
        QCOMPARE(frmTJBB->parentWidget(), dialog);
        QVERIFY(frmTJBB->isVisible());
        QVERIFY(shownTexts(frmTJBB->QBPrinter1).contains(QStringLiteral("企业登记情况表")));
        TfrmTJBB *first = frmTJBB;
        first->QBPrinter1->requestClose();
        QTest::keyClick(button, Qt::Key_Space);
        QCOMPARE(frmTJBB, first);  // made once
        QVERIFY(first->isVisible());
        // The report window is a child of the dialog and dies with it. The dialog is deleted here,
        // while the data module is still alive.
        delete dialog;
        QVERIFY(frmTJBB == nullptr);
    }

    void missingEngineFailsCreation()
    {
        QBReportEngine::setInstalled(false);
        // The exception comes from the constructor, so no form exists afterwards that would need
        // freeing.
        QVERIFY_THROWS_EXCEPTION(ReportError, TfrmTJBB());
        QBReportEngine::setInstalled(true);
    }
};

QTEST_MAIN(TestTJBB)
#include "tst_tjbb.moc"
