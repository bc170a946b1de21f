/*
 * Drives the remote commands through the real frame and dialogs against a simulated report server.
 * It is one long test because the stages build on each other: the login enables the commands, the
 * uploads create the files that later stages save, open and preview, and the last stage logs out
 * again. Dialogs are worked by the two script members, which each stage replaces before it sends a
 * command, and messages are collected instead of shown.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "cchildframe.h"
#include "cdesignerapp.h"
#include "cmainframe.h"
#include "cnewremotefiledlg.h"
#include "cqbrdesignerview.h"
#include "cqbreaderdoc.h"
#include "cremotedocumentbrowser.h"
#include "creportserversession.h"
#include "cservercommands.h"
#include "designerserver.h"
#include "messages.h"
#include "pdftext.h"
#include "qbdesigner.h"
#include "qbprinter.h"
#include "reportserverlauncher.h"
#include "testdatabase.h"
#include "ui_cnewremotefiledlg.h"
#include "waitformodal.h"
#include "ui_cremotedocumentbrowser.h"

// The remote commands against the simulated report server: enable rules,
// new remote file, save to the server, open remote.

namespace {

const char kDesign[] = "<QBReport><Page Width=\"21\" Height=\"29.7\"/><Datasets><Dataset Name=\"M\">"
                       "select '甲公司' as QYMC, 1234.5 as JE</Dataset></Datasets><Bands><Band Kind=\"Title\" Height=\"800\">"
                       "<O Name=\"t\" Text=\"月报标题\" Left=\"0\" Top=\"0\" Width=\"2000\" Height=\"400\"/></Band>"
                       "<Band Kind=\"Detail\" Height=\"400\"><O Name=\"q\" Field=\"QYMC\" Left=\"0\" Top=\"0\" Width=\"2000\" "
                       "Height=\"300\"/><O Name=\"j\" Field=\"JE\" Format=\"#,##0.00\" Left=\"2500\" Top=\"0\" "
                       "Width=\"2000\" Height=\"300\"/></Band></Bands></QBReport>";

// Refreshes the command states first, so that isEnabled() on the result reflects the session as it
// is now.
QAction *command(CDesignerApp &app, int id)
{
    app.MainFrame()->UpdateCommandUI();
    return app.MainFrame()->CommandAction(id);
}

// Null when the active view is not a design.
CQBRDesignerView *activeDesign(CDesignerApp &app)
{
    return qobject_cast<CQBRDesignerView *>(app.MainFrame()->ActiveView());
}

// Selects the first row whose text is exactly text and returns it; -1 leaves the selection as it
// was.
int selectRow(QListWidget *list, const QString &text)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == text) {
            list->setCurrentRow(i);
            return i;
        }
    return -1;
}

}  // namespace

class TestRemoteCommands : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QTemporaryDir m_runtime;
    // What the next modal dialogs do.
    std::function<int(CNewRemoteFileDlg &)> m_onNewFile;
    // The runner ignores the int these scripts return; what counts is whether they closed the
    // dialog and what they left in its members.
    std::function<int(CRemoteDocumentBrowser &)> m_onBrowse;

private slots:
    void initTestCase()
    {
        // Set before the application and the session are made, so that whatever reads these
        // variables finds the temporary folders.
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
        qputenv("TAVIMO_REGISTRY_DIR", m_dir.filePath("registry").toUtf8());
    }

    void remoteCommands()
    {
        // Server and messages are declared before the application and so are destroyed after it.
        ReportServerLauncher sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        ui::ScriptedMessages messages;
        CDesignerApp app;
        // Must come before InitInstance: the server commands get their handlers in the
        // frameCreated hook.
        InstallDesignerServer(app);
        // The dialogs run modally and are worked through their controls.
        app.m_modalRunner = [this](QDialog &dialog) {
            return ExecScripted(dialog, [this](QDialog &d) {
                if (auto *n = qobject_cast<CNewRemoteFileDlg *>(&d); n && m_onNewFile)
                    m_onNewFile(*n);
                else if (auto *b = qobject_cast<CRemoteDocumentBrowser *>(&d); b && m_onBrowse)
                    m_onBrowse(*b);
                // A dialog that its script left open, or that has no script, is cancelled here, so
                // the modal loop ends. One that was accepted is no longer visible and keeps its
                // result.
                if (d.isVisible())
                    d.reject();
            });
        };
        QVERIFY(app.InitInstance({}));
        CMainFrame *frame = app.MainFrame();
        // Before a login only connecting is possible.
        QVERIFY(command(app, 32885)->isEnabled());
        QVERIFY(!command(app, 32886)->isEnabled());
        QVERIFY(!command(app, 32889)->isEnabled());

        CReportServerSession &s = TheSession();
        s.m_strServer = "127.0.0.1";
        s.m_strPort = QString::number(sim.port());
        s.m_strUrl = QString::fromLatin1(sim.url());
        s.m_strVolume = "应用";
        s.m_strUser = "designer";
        s.m_strPassword = "secret";
        QVERIFY(s.Login());
        // Kept for the later checks that no log or message contains it.
        QString auth;
        QVERIFY(s.GetAuthId(auth));
        QVERIFY(command(app, 32886)->isEnabled());
        QVERIFY(command(app, 32889)->isEnabled());

        // New remote: the two refusals, then "a" in a folder picked by the browser.
        m_onBrowse = [](CRemoteDocumentBrowser &b) {
            // It starts at the home folder; one level up lists the volume's folders.
            b.ui->IDC_UP->click();
            // Leaving early keeps the dialog open, the runner then cancels it, and the folder
            // check in the new file script fails.
            if (selectRow(b.ui->IDC_ITEMS, "[共享]") < 0)
                return int(QDialog::Rejected);
            b.ui->IDOK->click();
            return b.result();
        };
        m_onNewFile = [&messages](CNewRemoteFileDlg &d) {
            // The first OK has no name and the second has a name but no folder, which gives the
            // two refusals in that order.
            d.ui->IDOK->click();
            d.ui->IDC_1031->setText("a");
            d.ui->IDOK->click();
            // Opens the browser from inside this dialog, so the runner is entered again and
            // m_onBrowse picks the folder.
            d.ui->IDC_1087->click();
            if (d.ui->IDC_1086->text() != "共享" || d.m_strParentFolderId != "F200")
                return int(QDialog::Rejected);
            // Drops the refusals, so that the list checked after the command holds only what the
            // successful upload says.
            messages.clear();
            d.ui->IDOK->click();
            return d.result();
        };
        QStringList seen;
        // Collected separately, because the script clears messages halfway.
        messages.onShow([&seen](const ui::Message &m) { seen << m.text; });
        frame->SendCommand(32889);
        messages.onShow({});
        QCOMPARE(seen.mid(0, 2), (QStringList{"文件名称不能为空!", "请选择保存目录!"}));
        QVERIFY(messages.texts().isEmpty());  // a new file is not announced
        QJsonObject upload;
        // Keeps the last match, which is the upload just made.
        for (const QJsonObject &r : sim.requests())
            if (r.value("body").toString().contains("uploadFile>"))
                upload = r;
        const QString body = upload.value("body").toString();
        // The typed name a is sent with the suffix, while the document below is titled plain a.
        QVERIFY(body.contains("<name>a.qbr</name>"));
        QVERIFY(body.contains("<replaceExisting>false</replaceExisting>"));
        QVERIFY(body.contains("<accessType>Shared</accessType>"));
        // A new file is sent without content; the alternatives are spellings of the same empty
        // element.
        QVERIFY(body.contains("<contentData></contentData>") || body.contains("<contentData/>")
                || body.contains("<contentData xsi:type=\"xsd:base64Binary\"></contentData>"));
        CQBRDesignerView *view = activeDesign(app);
        QVERIFY(view);
        QCOMPARE(view->GetDocument()->GetTitle(), QString("a"));
        const QString id = view->m_wndDesigner->ServerItemId();
        QVERIFY(!id.isEmpty());
        const QString address = "http://127.0.0.1:" + QString::number(sim.port())
            + "/DAVivIreviv/qb.jsp?itemType=qbr&itemId=" + id + "&targetVolume=%E5%BA%94%E7%94%A8&authId=" + auth;
        QCOMPARE(RemoteDocumentAddress(s.m_strServer, s.m_strPort, id, s.m_strVolume, auth), address);
        // The auth id is expected masked in both places of the log line: as an argument of its own
        // and inside the address.
        QString masked = address;
        masked.replace(auth, "***");
        const QStringList log = view->m_wndDesigner->Log().lines();
        QVERIFY(log.contains("RemoteDocument=1"));
        QVERIFY(log.contains("RemoteEditMode=1"));
        QVERIFY2(log.contains("OpenServerDocument(" + s.m_strUrl + ",应用,***," + masked + "," + id + ",F100)"),
                 qPrintable(log.join('\n')));
        QVERIFY(!log.join('\n').contains(auth));
        // The last request being a GET shows that the design was fetched after its upload.
        QCOMPARE(sim.requests().last().value("method").toString(), QString("GET"));
        QVERIFY(command(app, 32887)->isEnabled());

        // That design, edited and saved to the server, becomes a new version of its id.
        view->m_wndDesigner->SetPaperText("<Papers><Paper title=\"改\"/></Papers>");
        view->GetDocument()->SetModifiedFlag();
        frame->SendCommand(32887);
        // A cleared flag alone proves little, so the file is downloaded again to see the change in
        // it.
        QVERIFY(!view->GetDocument()->IsModified());
        // Set here so that the download does not depend on what the save left in the session.
        s.m_strFileId = id;
        QString content;
        QVERIFY(s.DownloadFile(content));
        QVERIFY(content.startsWith("<?xml version=\"1.0\" encoding=\"GB2312\"?><QBReport"));
        QVERIFY(content.contains("title=\"改\""));

        // Save to the server of a design from a file: offered as "a.b", announced with its id.
        QFile file(m_dir.filePath("a.b.c"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kDesign);
        file.close();
        QVERIFY(app.OpenDocumentFile(file.fileName()));
        QString offered, title;
        m_onNewFile = [&](CNewRemoteFileDlg &d) {
            offered = d.ui->IDC_1031->text();
            title = d.windowTitle();
            // Sets the folder directly instead of using the browser; F100 is the home folder seen
            // in the log line above.
            d.m_strParentFolderId = "F100";
            d.ui->IDOK->click();
            return d.result();
        };
        messages.clear();
        frame->SendCommand(32887);
        // Only the last suffix is dropped: a.b.c is offered as a.b, and the browser later lists it
        // as a.b.qbr.
        QCOMPARE(offered, QString("a.b"));
        QCOMPARE(title, QString("另存为..."));
        QCOMPARE(messages.texts().size(), 1);
        QVERIFY(messages.texts().first().startsWith("文件保存成功!文件ID："));
        // What follows the label is the new file's id, needed to recognise the file when it is
        // opened and downloaded below.
        const QString savedId = messages.texts().first().mid(QString("文件保存成功!文件ID：").size());

        // Open remote: the browser picks that file in the home folder; its GBK text comes back whole.
        m_onBrowse = [](CRemoteDocumentBrowser &b) {
            // The count must be 1 because the first new file went to folder F200, not to the home
            // folder.
            if (selectRow(b.ui->IDC_ITEMS, "a.b.qbr") < 0 || b.ui->IDC_ITEMS->count() != 1)
                return int(QDialog::Rejected);
            b.ui->IDOK->click();
            return b.result();
        };
        frame->SendCommand(32886);
        view = activeDesign(app);
        QCOMPARE(view->m_wndDesigner->ServerItemId(), savedId);
        QCOMPARE(view->GetDocument()->GetTitle(), QString("a.b.qbr"));
        QVERIFY(view->m_wndDesigner->DesignText().contains("月报标题"));

        // "预览" of that design: the control shows it with its data in a
        // window of its own; the view stays on its design page.
        {
            TestDatabase db(false);
            TAVIMO_REQUIRE_DB(db);
            QBDesignerConnection *c = view->m_wndDesigner->DataConnection();
            c->SetConnectionType(2);
            c->SetServer(QStringLiteral("%1:%2").arg(TestDatabase::host()).arg(TestDatabase::port()));
            c->SetDatabase(db.name());
            c->SetUser(QStringLiteral("root"));
            c->SetPassword(TestDatabase::password());
            messages.clear();
            frame->SendCommand(32879);
            QBPrinterControl *preview = view->m_wndDesigner->PreviewViewer();
            QVERIFY(preview && preview->isVisible());
            QCOMPARE(view->CurrentPage(), 0);
            QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join('\n')));
            const QString pdf = m_dir.filePath("remote-preview.pdf");
            // Sends the printout to a PDF whose text can be searched; the empty path afterwards
            // ends the redirection.
            reportoutput::setPdfFile(pdf);
            preview->PrintOut(false, false, false, false, true);
            reportoutput::setPdfFile(QString());
            const QString text = PdfText(pdf);
            QVERIFY2(text.contains("月报标题") && text.contains("甲公司") && text.contains("1,234.50"), qPrintable(text));
        }

        // Picking id 12, which the server does not have: the control says so and
        // the new document closes again, so no blank design can be saved over
        // the server's file. "0" or Cancel opens nothing.
        const qsizetype open = CQBReaderDoc::Documents().size();
        m_onBrowse = [](CRemoteDocumentBrowser &b) {
            // The script does not close the dialog, so the runner rejects it, yet the id still
            // counts because BrowseRemoteDocument looks at m_strChosenId and not at the result.
            b.m_strChosenId = "12";
            b.m_strChosenName = "x.qbr";
            return int(QDialog::Accepted);
        };
        messages.clear();
        frame->SendCommand(32886);
        QCOMPARE(CQBReaderDoc::Documents().size(), open);
        // One message means that the control reported the failure and OpenRemoteDesign added none
        // of its own.
        QCOMPARE(messages.texts().size(), 1);
        QVERIFY(!messages.texts().first().contains(auth));
        for (CChildFrame *child : frame->Children()) {
            auto *design = qobject_cast<CQBRDesignerView *>(child->GetActiveView());
            QVERIFY(!design || design->m_wndDesigner->ServerItemId() != "12");
        }
        // The server's file is still the one saved before.
        s.m_strFileId = savedId;
        QVERIFY(s.DownloadFile(content));
        QVERIFY(content.contains("月报标题"));
        m_onBrowse = [](CRemoteDocumentBrowser &b) {
            // Passes the browser as a choice but is stopped by the check in OnOpenRemote.
            b.m_strChosenId = "0";
            return int(QDialog::Accepted);
        };
        frame->SendCommand(32886);
        // With no script the runner cancels the browser, which stands for the user's Cancel.
        m_onBrowse = {};
        frame->SendCommand(32886);
        QCOMPARE(CQBReaderDoc::Documents().size(), open);

        // The simulator's log keeps neither the auth id nor the password.
        QVERIFY(!sim.requests().isEmpty());
        // The requests cover the login and the uploads, downloads and updates made above.
        for (const QJsonObject &r : sim.requests()) {
            const QString entry = QString::fromUtf8(QJsonDocument(r).toJson());
            QVERIFY2(!entry.contains(auth) && !entry.contains("secret"), qPrintable(entry));
        }

        // A failed login elsewhere turns the commands off.
        sim.stop();
        // Nothing is expected to answer at this port, so the login fails and logs the session out.
        // Saving to the server goes off as well, although designs are still open.
        s.m_strUrl = "http://127.0.0.1:1/DAVivIreviv/services/QBService";
        QVERIFY(!s.Login());
        QVERIFY(!command(app, 32886)->isEnabled());
        QVERIFY(!command(app, 32889)->isEnabled());
        QVERIFY(!command(app, 32887)->isEnabled());
        app.ExitInstance();
    }
};

QTEST_MAIN(TestRemoteCommands)
#include "tst_remotecommands.moc"
