/*
 * Runs the commands of a started CDesignerApp and checks what they ask of the outside world. The
 * app reaches dialogs, the file chooser, text input and the URL opener through replaceable
 * callbacks, and each test installs lambdas that record the request and return a fixed reply.
 * init() starts an app on an empty settings folder for each test and cleanup() destroys it. The
 * default dialog callback fails the test, so a test that expects a dialog has to install its own
 * first.
 */
#include <QDialog>
#include <QtTest>

#include "cchildframe.h"
#include "cdesignerapp.h"
#include "cdesignerview.h"
#include "cmainframe.h"
#include "cqbreaderdoc.h"
#include "messages.h"

class TestDesignerAppCommands : public QObject {
    Q_OBJECT
    QTemporaryDir runtime_;
    // Declared before app_, so it is destroyed after it and the settings folder exists for as long
    // as the app does.
    std::unique_ptr<QTemporaryDir> registry_;
    std::unique_ptr<CDesignerApp> app_;

private slots:
    void initTestCase() { qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit()); }
    void init()
    {
        registry_ = std::make_unique<QTemporaryDir>();
        qputenv("TAVIMO_REGISTRY_DIR", registry_->path().toLocal8Bit());
        app_ = std::make_unique<CDesignerApp>();
        app_->m_strInstanceName = QStringLiteral("tst_designer_appcommands");
        // qFail() records the failure but does not leave the test; returning Rejected lets the
        // command finish as if cancelled.
        app_->m_modalRunner = [](QDialog &) {
            QTest::qFail("no dialog expected", __FILE__, __LINE__);
            return int(QDialog::Rejected);
        };
        QVERIFY(app_->InitInstance({}));
    }
    void cleanup() { app_.reset(); }

    // The open dialog lists the kind opened last first; the type is stored as typed.
    void openOrdersFiltersByTheLastKind()
    {
        ui::ScriptedMessages messages;
        QStringList firstFilters;
        QString chosen;
        app_->m_fileChooser = [&](const FileDialogRequest &r) {
            firstFilters << r.filters.value(0);
            // A failing QCOMPARE executes a plain return, which does not compile in a lambda that
            // returns a string. The inner lambda returns nothing and so can hold the checks.
            [&] {
                QCOMPARE(r.title, QStringLiteral("打开"));
                QCOMPARE(r.filters.last(), QStringLiteral("所有文件(*.*)"));
            }();
            return chosen;
        };
        for (const char *path : {"", "/nowhere/x.bok", "/nowhere/x.QBR", "/nowhere/y.qbr"}) {
            chosen = QString::fromLatin1(path);
            app_->OnFileOpen();
        }
        app_->OnFileOpen();
        // Each call shows the type left by the call before. The cancelled first one changes
        // nothing, x.bok brings the book filter, "QBR" in capitals matches no design and gives the
        // data filter, and "qbr" gives the design filter again. The type is remembered although
        // none of these files exists.
        QCOMPARE(firstFilters, (QStringList{"设计文件(*.qbr)", "设计文件(*.qbr)", "书本文件(*.bok)", "数据文件(*.qbp)",
                                            "设计文件(*.qbr)"}));
        QCOMPARE(app_->m_strRecentlyType, QStringLiteral("qbr"));
    }

    // F1 opens the designer's help, which is installed above the program's
    // folder; a dialog's help opens at its topic; a missing file is named.
    void helpOpensTheDesignersHelp()
    {
        ui::ScriptedMessages messages;
        QList<QUrl> opened;
        app_->m_urlOpener = [&](const QUrl &u) { opened << u; };
        QVERIFY2(QFileInfo(app_->HelpFilePath()).isFile(), qPrintable(app_->HelpFilePath()));
        QFile help(app_->HelpFilePath());
        QVERIFY(help.open(QIODevice::ReadOnly));
        const QString page = QString::fromUtf8(help.readAll());
        CMainFrame *frame = app_->MainFrame();
        // The key press reaches the shortcut only if the frame is the active window.
        QApplication::setActiveWindow(frame);
        QTest::keyClick(frame, Qt::Key_F1);
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(app_->HelpFilePath())});
        frame->SendCommand(57667);
        QCOMPARE(opened.size(), 2);
        // Every dialog's topic is a section of the page.
        for (int topic : {2000, 2100, 2200, 2300, 2400, 2500, 2600}) {
            // Calls the opener with a topic number directly, without showing a dialog; topic 2000
            // must give the fragment "topic-2000" and an element with that id in the page.
            app_->m_helpOpener(topic);
            QCOMPARE(opened.last().fragment(), QStringLiteral("topic-%1").arg(topic));
            QVERIFY2(page.contains(QStringLiteral("id=\"topic-%1\"").arg(topic)), qPrintable(QString::number(topic)));
        }
        QVERIFY(messages.shown().isEmpty());

        opened.clear();
        QTemporaryDir empty;
        // An empty folder makes the help file missing, so the command has to show the path it
        // looked for and open nothing.
        app_->m_strHelpFolder = empty.path();
        frame->SendCommand(57670);
        QCOMPARE(messages.shown().size(), 1);
        QCOMPARE(messages.shown()[0].caption, QStringLiteral("QBReport"));
        QCOMPARE(messages.shown()[0].text, QDir::toNativeSeparators(app_->HelpFilePath()) + " not exists!");
        QVERIFY(opened.isEmpty());
        app_->OnForum();
        QCOMPARE(opened, QList<QUrl>{QUrl(app_->m_strForumUrl)});
    }

    void errorFeedbackStartsTheNumberedReport()
    {
        QStringList started;
        app_->m_usageHooks.reportUpdateLog = [&] { started << "update log"; };
        app_->m_usageHooks.reportUserInfo = [&] { started << "user info"; };
        // Together the four inputs may start exactly one report, the update log; the user info
        // hook must stay silent.
        for (const char *typed : {"4.6", "4.1.1 ", "", "4.7"}) {
            app_->m_textAsker = [typed](const QString &prompt, QString *text) {
                *text = QString::fromLatin1(typed);
                // The return value doubles as a check of the prompt: any other wording makes the
                // callback return false.
                return prompt == QStringLiteral("请输入要测试的序号（如4.1.1）：");
            };
            app_->OnErrorFeedback();
        }
        QCOMPARE(started, QStringList{"update log"});
        QCOMPARE(app_->m_strStatHost, QStringLiteral("127.0.0.1"));
    }

    // A design, or a new book (no path yet), gets the dialog; OK marks the document changed.
    void setLayoutInADesignOrANewBook()
    {
        int runs = 0;
        // Replaces the failing callback from init(), counts the dialogs and accepts each one.
        app_->m_modalRunner = [&](QDialog &) { return ++runs, int(QDialog::Accepted); };
        app_->OpenDocument(app_->m_pBookTemplate, QString());
        app_->OnSetLayout();
        QCOMPARE(runs, 1);
        // Accepting the dialog marks the document changed; the mark is cleared here and at the end
        // so that no changed document is left at teardown.
        app_->MainFrame()->Children().last()->GetDocument()->SetModifiedFlag(false);
        app_->OpenDocument(app_->m_pDesignTemplate, QString());
        app_->OnSetLayout();
        QCOMPARE(runs, 2);
        QVERIFY(app_->MainFrame()->Children().last()->GetDocument()->IsModified());
        app_->MainFrame()->Children().last()->GetDocument()->SetModifiedFlag(false);
    }
};

QTEST_MAIN(TestDesignerAppCommands)
#include "tst_designer_appcommands.moc"
