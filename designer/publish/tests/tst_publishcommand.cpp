/*
 * Runs the publish command end to end against a simulated web server and checks what was sent and
 * which messages appeared. A publishing test starts the simulator, opens a small project and
 * queues scripts that play the user in the login and manager dialogs before publish() runs. The
 * app's modal runner takes those scripts in order, so an extra dialog fails at once and a missing
 * one fails in cleanup(). Folder, app and message recorder are rebuilt for each test, while the
 * global project is emptied after it.
 */
#include <QDirIterator>
#include <QJsonArray>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QtTest>

#include "cdesignerapp.h"
#include "cmainframe.h"
#include "cprogressdlg.h"
#include "cprojectcommands.h"
#include "cprojectdoc.h"
#include "cpublishcommands.h"
#include "cpublishlogindlg.h"
#include "cpublishmanagerdlg.h"
#include "designerprojects.h"
#include "designerpublish.h"
#include "messages.h"
#include "registry.h"
#include "ui_cpublishlogindlg.h"
#include "ui_cpublishmanagerdlg.h"
#include "waitformodal.h"
#include "websimlauncher.h"

namespace {

// Feeds both fixture() and expectLogin(), so the accepted and the typed password cannot drift
// apart. It holds a space and an ampersand, which URL encoding has to escape.
const char kPassword[] = "Pw 9&x";

// A failed open ends this helper but not the test, because QVERIFY returns from the function it
// stands in. WriteOnly truncates, so a second call for the same path replaces the text, and
// without the Text flag CR LF pairs reach the disk as given.
void writeFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// A report file whose text is sent exactly as it stands: no declaration,
// two CR LF line breaks, and padding up to length bytes on the wire (where
// each line break is the four bytes longer "<Crlf>").
QByteArray report(int length = 0)
{
    QByteArray text = "<QBReport>\r\n<Page W=\"1\"/>\r\n<T>";
    const QByteArray end = "</T></QBReport>";
    // The head has 30 bytes, the end 15, and the two line breaks grow by 8 on the wire. For 51200
    // the padding is therefore 51147, which gives 51192 bytes on disk. For 0 the difference is
    // -53, so the minimum of one x applies; the signed type keeps that value negative instead of
    // wrapping.
    const qsizetype pad = std::max<qsizetype>(1, length - text.size() - end.size() - 8);
    return text + QByteArray(pad, 'x') + end;
}

// Records the positions of the progress dialog the command makes.
class ProgressWatcher : public QObject {
public:
    QList<int> positions;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Installed on the application, the filter sees events of all kinds of objects, hence the
        // cast. The value is read at Show because valueChanged does not report the position the
        // bar starts from.
        if (event->type() == QEvent::Show)
            if (auto *dlg = qobject_cast<CProgressDlg *>(watched))
                if (auto *bar = dlg->findChild<QProgressBar *>()) {
                    positions << bar->value();
                    connect(bar, &QProgressBar::valueChanged, this, [this](int v) { positions << v; });
                }
        // False passes the event on; true would swallow it and the dialog would miss its own Show
        // event.
        return false;
    }
};

}  // namespace

class TestPublishCommand : public QObject {
    Q_OBJECT
    QTemporaryDir runtime_;
    // Replaced in init(), so each test starts with an empty folder, whereas runtime_ lasts for the
    // whole run.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<CDesignerApp> app_;
    std::unique_ptr<ui::ScriptedMessages> messages_;
    // First in, first out: scripts must be queued in the order the command shows the dialogs, and
    // the modal runner removes each one before running it.
    QList<std::function<void(QDialog &)>> dialogs_;
    // Copied from the manager dialog's two lists by its script while the dialog is open, for tests
    // to compare after publish() returns.
    QStringList managerUsers_, managerGranted_;

    QString file(const QString &name) const { return dir_->filePath(name); }

    // p/x.prj with reports r1, r2, r3 (files r1.qbr r2.qbr r3.qbr beside it)
    // in the reports category, and data source X.
    QString writeProject(const QString &r2Path = QStringLiteral("r2.qbr"))
    {
        // Opens the project through the real command, with the file chooser replaced for that one
        // call. Given another r2Path, report r2 points elsewhere and p/r2.qbr is written but not
        // referenced. Publishing reads the report files when it runs, so tests may change or
        // remove them after this call.
        const QString path = file("p/x.prj");
        writeFile(path, "<QBRProject Name=\"演示\" Description=\"\" Path=\"\"><Reports>"
                        "<Report Name=\"r1\" Description=\"\" CategoryId=\"1\"><File Path=\"r1.qbr\"/></Report>"
                        "<Report Name=\"r2\" Description=\"\" CategoryId=\"1\"><File Path=\""
                            + r2Path.toUtf8()
                            + "\"/></Report>"
                              "<Report Name=\"r3\" Description=\"\" CategoryId=\"1\"><File Path=\"r3.qbr\"/></Report>"
                              "</Reports><Categorys><Category Id=\"1\" Name=\"报表\" Description=\"\" ParentId=\"\"/>"
                              "</Categorys><DataSources>"
                              "<DataSource Name=\"X\" Description=\"\" ConnectionType=\"1\" ConnectionString=\"\" "
                              "Server=\"s\" Database=\"d\" User=\"u\" Password=\"\" Default=\"0\"/>"
                              "</DataSources></QBRProject>");
        for (const char *name : {"r1", "r2", "r3"})
            writeFile(file(QStringLiteral("p/%1.qbr").arg(QLatin1String(name))), report());
        app_->m_fileChooser = [path](const FileDialogRequest &) { return path; };
        ProjectCommands()->OnOpenProject();
        app_->m_fileChooser = nullptr;
        return path;
    }

    QString fixture()
    {
        // Users and roles are number*name entries joined by a bar, so the users here appear in the
        // manager dialog as Li and Wang.
        const QString path = file("fixture.json");
        writeFile(path, QByteArray("{\"accounts\": {\"li\": \"") + kPassword
                            + "\"}, \"users\": \"3*Li|7*Wang\", \"roles\": \"9*Admin\"}");
        return path;
    }

    void expectLogin(quint16 port, const QString &password = QString::fromLatin1(kPassword))
    {
        // Captures by value because the script runs after this function has returned. Index 1 is
        // JSP, which gives the .jsp targets, and the web path typed here becomes their first
        // folder, as in /rpt/LoginAction.jsp.
        dialogs_ << [port, password](QDialog &d) {
            auto *dlg = qobject_cast<CPublishLoginDlg *>(&d);
            QVERIFY(dlg);
            dlg->ui->IDC_202->setCurrentIndex(1);
            dlg->ui->IDC_290->setText(QStringLiteral("127.0.0.1"));
            dlg->ui->IDC_1042->setText(QString::number(port));
            dlg->ui->IDC_1065->setText(QStringLiteral("rpt"));
            dlg->ui->IDC_285->setText(QStringLiteral("li"));
            dlg->ui->IDC_1044->setText(password);
            QTest::mouseClick(dlg->ui->IDOK, Qt::LeftButton);
        };
    }

    void expectManager()
    {
        dialogs_ << [this](QDialog &d) {
            auto *dlg = qobject_cast<CPublishManagerDlg *>(&d);
            QVERIFY(dlg);
            for (int i = 0; i < dlg->ui->IDC_1048->count(); ++i)
                managerUsers_ << dlg->ui->IDC_1048->item(i)->text();
            for (int i = 0; i < dlg->ui->IDC_1049->count(); ++i)
                managerGranted_ << dlg->ui->IDC_1049->item(i)->text();
            // The dialog refuses OK while the reports category has no data source, so one must be
            // chosen here. The script grants nothing, hence the empty Users and Roles in the
            // published project.
            dlg->ui->IDC_1046->setCurrentIndex(dlg->ui->IDC_1046->findText(QStringLiteral("X")));
            QTest::mouseClick(dlg->ui->IDOK, Qt::LeftButton);
        };
    }

    QStringList uploadedReports(const WebSimLauncher &sim) const
    {
        // Reports that the simulator refuses, or answers with a canned --answer text, do not
        // appear in uploads(), so this is not a list of attempts; requests() counts those.
        QStringList out;
        for (const QJsonObject &u : sim.uploads())
            if (u.value("action").toString() == QLatin1String("CreateReportFile"))
                out << u.value("report").toString();
        return out;
    }

    // Returns when the whole run is over, dialogs included, so scripts and message answers have to
    // be queued first.
    void publish() { PublishCommands()->OnPublishProject(); }

private slots:
    void initTestCase() { qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit()); }

    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        qputenv("TAVIMO_REGISTRY_DIR", dir_->filePath("registry").toLocal8Bit());
        // Exists before the app starts; clear() below then drops anything recorded during
        // start-up, so tests can compare the complete list of texts.
        messages_ = std::make_unique<ui::ScriptedMessages>();
        app_ = std::make_unique<CDesignerApp>();
        app_->m_strInstanceName = QStringLiteral("tst_publishcommand");
        // A dialog without a script is failed and rejected, since waiting for a user would hang
        // the run.
        app_->m_modalRunner = [this](QDialog &dlg) {
            if (dialogs_.isEmpty()) {
                QTest::qFail("unexpected dialog", __FILE__, __LINE__);
                return int(QDialog::Rejected);
            }
            return ExecScripted(dlg, dialogs_.takeFirst());
        };
        InstallDesignerProjects(*app_);
        InstallDesignerPublishing(*app_);
        QVERIFY(app_->InitInstance({}));
        messages_->clear();
        managerUsers_.clear();
        managerGranted_.clear();
    }

    void cleanup()
    {
        QVERIFY2(dialogs_.isEmpty(), "a scripted dialog was not shown");
        app_.reset();
        messages_.reset();
        // The project is global and does not go away with app_, so without this the next test
        // would begin with the reports of this one.
        TheProject().DeleteAllItems();
        TheProject().OnNewDocument();
    }

    void commandNeedsANamedProject()
    {
        CMainFrame *frame = app_->MainFrame();
        ProjectCommands()->OnCloseProject();
        // The action's enabled state is refreshed by this call, so it has to follow each project
        // change before the state is read.
        frame->UpdateCommandUI();
        QVERIFY(!frame->CommandAction(32873)->isEnabled());
        writeProject();
        frame->UpdateCommandUI();
        QVERIFY(frame->CommandAction(32873)->isEnabled());
    }

    void refusedLoginKeepsTheSettingsButNotThePassword()
    {
        WebSimLauncher sim;
        QVERIFY2(sim.start({"--fixture", fixture()}), qPrintable(sim.errorString()));
        writeProject();
        // No manager script is queued: the refused login has to end the run before the second
        // dialog, after a single request.
        expectLogin(sim.port(), QStringLiteral("wrong pw"));
        publish();
        QCOMPARE(messages_->texts(), QStringList{"登录失败：用户名或密码错误或Web目录设置错误!"});
        QCOMPARE(sim.requests().size(), 1);
        QCOMPARE(sim.requests()[0].value("target").toString(), QStringLiteral("/rpt/LoginAction.jsp"));

        TRegistry reg(RegistryHive::LocalMachine);
        QVERIFY(reg.OpenKey(CDesignerApp::kSettingsKey, false));
        QCOMPARE(reg.ReadString("WebServer"), QStringLiteral("127.0.0.1"));
        QCOMPARE(reg.ReadString("ServerPort"), QString::number(sim.port()));
        QCOMPARE(reg.ReadString("UserName"), QStringLiteral("li"));
        QCOMPARE(reg.ReadString("WebPath"), QStringLiteral("rpt"));
        QCOMPARE(app_->m_nServerType, short(1));
        // Neither the password nor the server type is stored anywhere.
        for (QDirIterator it(dir_->path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            QFile f(it.next());
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray text = f.readAll();
            // The folder also contains fixture.json with the accepted password, so the search
            // depends on the typed one being different.
            QVERIFY2(!text.contains("wrong pw") && !text.contains("ServerType"), qPrintable(f.fileName()));
        }
        QFile log(sim.logFile());
        QVERIFY(log.open(QIODevice::ReadOnly));
        // Looks for the first word alone, which also finds the password if its space was written
        // in encoded form.
        QVERIFY(!log.readAll().contains("wrong"));
    }

    void aWholeRunPublishesEveryReport()
    {
        WebSimLauncher sim;
        QVERIFY2(sim.start({"--fixture", fixture()}), qPrintable(sim.errorString()));
        writeProject();
        // Two reports at the part boundaries: exactly one part, and two
        // whole parts with an empty third.
        writeFile(file("p/r2.qbr"), report(51200));
        writeFile(file("p/r3.qbr"), report(102400));
        expectLogin(sim.port());
        expectManager();
        ProgressWatcher progress;
        qApp->installEventFilter(&progress);
        publish();
        qApp->removeEventFilter(&progress);
        QCOMPARE(messages_->texts(), QStringList{"当前项目发布成功!"});
        QCOMPARE(messages_->shown()[0].icon, ui::Icon::Information);
        // Four uploads, the project file and three reports, make steps of 25.
        QCOMPARE(progress.positions, (QList<int>{0, 25, 50, 75, 100}));
        QCOMPARE(managerUsers_, (QStringList{"Li", "Wang"}));

        const QList<QJsonObject> uploads = sim.uploads();
        QCOMPARE(uploads.size(), 4);
        QCOMPARE(uploads[0].value("target").toString(), QStringLiteral("/rpt/CreateProjectFile.jsp"));
        QCOMPARE(uploads[0].value("project").toString(), QStringLiteral("演示"));
        QVERIFY(uploads[0].value("text").toString().startsWith(
            QStringLiteral("<QBRProject Name=\"演示\" Description=\"\" Path=\"\"><Reports><Report Name=\"r1\"")));
        QVERIFY(uploads[0].value("text").toString().contains(
            QStringLiteral("DataSourceName=\"X\" Users=\"\" Roles=\"\"/>")));
        // A part holds up to 51200 bytes. report() sends 54 and needs one part, 51200 fills one
        // with no empty part after it, and 102400 gives two full parts plus an empty one.
        const QList<int> counts{1, 1, 3};
        const QList<QByteArray> texts{report(), report(51200), report(102400)};
        for (int i = 1; i < 4; ++i) {
            const QJsonObject &u = uploads[i];
            QCOMPARE(u.value("target").toString(), QStringLiteral("/rpt/CreateReportFile.jsp"));
            QCOMPARE(u.value("report").toString(), QStringLiteral("r%1").arg(i));
            QCOMPARE(u.value("category").toString(), QStringLiteral("1"));
            QCOMPARE(u.value("fieldCount").toInt(), counts[i - 1]);
            // Compares with the file's own bytes, so line breaks lengthened for the wire must have
            // been turned back into CR LF.
            QCOMPARE(u.value("text").toString(), QString::fromLatin1(texts[i - 1]));
        }
        QCOMPARE(uploads[2].value("parts").toArray(), (QJsonArray{51200}));
        QCOMPARE(uploads[3].value("parts").toArray(), (QJsonArray{51200, 51200, 0}));
    }

    void anEmptyLoginAnswerStillPublishes()
    {
        WebSimLauncher sim;
        // The answer is the separator between users and roles with nothing on either side. Both
        // lists must then be empty, not hold a blank row.
        QVERIFY2(sim.start({"--answer", "LoginAction=||"}), qPrintable(sim.errorString()));
        writeProject();
        expectLogin(sim.port());
        expectManager();
        publish();
        QCOMPARE(managerUsers_, QStringList());
        QCOMPARE(managerGranted_, QStringList());
        QCOMPARE(messages_->texts(), QStringList{"当前项目发布成功!"});
        QCOMPARE(uploadedReports(sim), (QStringList{"r1", "r2", "r3"}));
    }

    void refusalsEndTheRun_data()
    {
        QTest::addColumn<QStringList>("switches");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("posted");
        QTest::newRow("project file refused")
            << QStringList{"--answer", "CreateProjectFile=ERR"}
            << QStringList{"返回值:ERR\r\n项目文件创建失败，请检查Publish目录权限!"} << QStringList();
        QTest::newRow("second of three refused")
            << QStringList{"--refuse-report", "2"}
            << QStringList{"返回值:ERR\r\n当前文件:[r2.qbr]发布失败，请检查Publish目录权限!"} << QStringList{"r1"};
        // Lower case counts as success. No report is expected in posted all the same, because
        // canned answers leave no entry in uploads().
        QTest::newRow("ok in any case") << QStringList{"--answer", "CreateReportFile=ok"}
                                        << QStringList{"当前项目发布成功!"} << QStringList();
        // The leading blank makes this a refusal at the first report, and the message repeats the
        // answer with its blank.
        QTest::newRow("no trimming")
            << QStringList{"--answer", "CreateReportFile= OK"}
            << QStringList{"返回值: OK\r\n当前文件:[r1.qbr]发布失败，请检查Publish目录权限!"} << QStringList();
        QTest::newRow("error page holding ||")
            << QStringList{"--status", "500", "--answer", "LoginAction=1*a||"} << QStringList{"通讯中的意外错误！"}
            << QStringList();
    }

    void refusalsEndTheRun()
    {
        QFETCH(QStringList, switches);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, posted);
        WebSimLauncher sim;
        QVERIFY2(sim.start(QStringList{"--fixture", fixture()} + switches), qPrintable(sim.errorString()));
        writeProject();
        expectLogin(sim.port());
        // With status 500 the login fails although its body holds the separator, so the manager
        // dialog does not open and a script for it would be left over in cleanup().
        if (!switches.contains("--status"))
            expectManager();
        publish();
        QCOMPARE(messages_->texts(), texts);
        QCOMPARE(uploadedReports(sim), posted);
        // The four requests are the login, the project file, r1 and the refused r2.
        if (switches.contains("--refuse-report"))  // the third is never posted
            QCOMPARE(sim.requests().size(), 4);
    }

    void skippedReportsAreNamed()
    {
        WebSimLauncher sim;
        QVERIFY2(sim.start({"--fixture", fixture()}), qPrintable(sim.errorString()));
        writeProject();
        // One report file is missing and the other has a tag that is not closed. Neither stops the
        // run, and the message naming them takes the place of the success message.
        QFile::remove(file("p/r2.qbr"));
        writeFile(file("p/r3.qbr"), "<QBReport><open></QBReport>");
        expectLogin(sim.port());
        expectManager();
        publish();
        QCOMPARE(messages_->texts(), QStringList{"以下报表文件未能发布：\r\nr2.qbr\r\nr3.qbr"});
        QCOMPARE(uploadedReports(sim), QStringList{"r1"});
    }

    void reportsOutsideTheFolderAreAskedFor()
    {
        WebSimLauncher sim;
        QVERIFY2(sim.start({"--fixture", fixture()}), qPrintable(sim.errorString()));
        writeFile(file("elsewhere/o.qbr"), report());
        writeProject(QStringLiteral("..\\elsewhere\\o.qbr"));
        // The question comes before the login dialog, so after No nothing is sent and no script is
        // needed.
        messages_->answer(ui::Answer::No);
        publish();
        QCOMPARE(messages_->texts(), QStringList{"以下报表不在项目目录中，是否发布？\r\no.qbr"});
        QCOMPARE(sim.requests().size(), 0);

        messages_->clear();
        messages_->answer(ui::Answer::Yes);
        expectLogin(sim.port());
        expectManager();
        publish();
        // Entry 0 is the question again. value() gives an empty string if entry 1 is absent, so a
        // missing message shows as a plain mismatch.
        QCOMPARE(messages_->texts().value(1), QStringLiteral("当前项目发布成功!"));
        QCOMPARE(uploadedReports(sim), (QStringList{"r1", "r2", "r3"}));
    }

    void anUnreachableModuleEndsQuietly()
    {
        WebSimLauncher sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        // Starting and stopping yields a port on which the simulator no longer listens. The failed
        // login then produces both messages and no manager dialog.
        sim.stop();
        writeProject();
        expectLogin(sim.port());
        publish();
        QCOMPARE(messages_->texts(), (QStringList{"请检查目标通讯地址是否有效！", "通讯中的意外错误！"}));
    }
};

// The test class has Q_OBJECT and is defined in a .cpp file, so its moc output has to be included
// after it.
QTEST_MAIN(TestPublishCommand)
#include "tst_publishcommand.moc"
