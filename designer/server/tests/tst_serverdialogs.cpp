/*
 * Tests the registry wrapper, the connect dialog and the configuration dialog by working their
 * controls and reading back what reached the registry, the session or the message box. The
 * registry lives in a temporary folder, and its SOFTWARE tree is wiped before each test. A modal
 * configuration dialog is intercepted by the application's m_modalRunner, which hands it to
 * whatever m_onConfig holds at that moment, so a test sets that handler before pressing a button
 * that opens the dialog. The connection and volume tests also start a simulated server.
 */
#include <QDirIterator>
#include <QTemporaryDir>
#include <QtTest>

#include "cconnectserverdlg.h"
#include "cdesignerapp.h"
#include "cregistrykey.h"
#include "creportserversession.h"
#include "cserverconfigdlg.h"
#include "messages.h"
#include "registry.h"
#include "reportserverlauncher.h"
#include "serverconfigurations.h"
#include "ui_cconnectserverdlg.h"
#include "ui_cserverconfigdlg.h"
#include "waitformodal.h"

namespace {

const QString kSetting = QStringLiteral("SOFTWARE\\Quorbel\\qbdesign\\Setting");

// Tests fill this with unnamed braced values, so reordering the fields would silently swap them.
struct Config {
    QString name, address, port, volume, user, password;
};

// The config dialog as a user fills it.
void fill(CServerConfigDlg &d, const Config &c)
{
    d.ui->IDC_1031->setText(c.name);
    d.ui->IDC_1075->setText(c.address);
    d.ui->IDC_1042->setText(c.port);
    d.ui->IDC_1077->setEditText(c.volume);
    d.ui->IDC_285->setText(c.user);
    d.ui->IDC_286->setText(c.password);
}

// The marker tells a missing key or value from one stored as an empty string.
QString readValue(const QString &key, const QString &name)
{
    TRegistry reg(RegistryHive::LocalMachine);
    if (!reg.OpenKey(key, false) || !reg.ValueExists(name))
        return QStringLiteral("<missing>");
    return reg.ReadString(name);
}

}  // namespace

class TestServerDialogs : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<CDesignerApp> m_app;
    // What the next modal config dialog does: fill and press OK, or cancel.
    std::function<int(CServerConfigDlg &)> m_onConfig;

    // A configuration made through New, as a user would.
    void addConfig(CConnectServerDlg &dlg, const Config &c)
    {
        // Captured by value, because the handler stays in m_onConfig after addConfig has returned.
        m_onConfig = [c](CServerConfigDlg &d) {
            fill(d, c);
            d.ui->IDOK->click();
            return d.result();
        };
        dlg.show();
        // The click runs synchronously through the modal runner, so when addConfig returns the
        // configuration is stored and is the selected entry.
        dlg.ui->IDC_1072->click();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Must come before the first TRegistry use, so that the tests work on the temporary
        // folder.
        qputenv("TAVIMO_REGISTRY_DIR", m_dir.path().toUtf8());
        m_app = std::make_unique<CDesignerApp>();
        // The configuration dialog runs modally and is worked through its controls.
        m_app->m_modalRunner = [this](QDialog &dialog) {
            return ExecScripted(dialog, [this](QDialog &d) {
                if (auto *config = qobject_cast<CServerConfigDlg *>(&d); config && m_onConfig)
                    m_onConfig(*config);
                // A dialog still open here, say because OnOK refused the input, is rejected so
                // that the modal call returns instead of waiting on.
                if (d.isVisible())
                    d.reject();
            });
        };
    }

    void init()
    {
        // Qt Test calls init before each test function, so configurations of one test cannot reach
        // the next. m_onConfig is not reset and keeps its last handler.
        TRegistry reg(RegistryHive::LocalMachine);
        reg.DeleteKey(QStringLiteral("\\SOFTWARE"));
    }

    void registryKey()
    {
        CRegistryKey key;
        QVERIFY(!key.Open(kSetting));
        QVERIFY(key.Create(kSetting));
        // Relative to the key just created: 甲 is listed below as a subkey of kSetting.
        QVERIFY(key.Create("甲"));
        QVERIFY(key.WriteString("Address", "h"));
        // The read limit is 200 bytes with the closing zero: 199 one-byte characters just fit,
        // while 100 Chinese characters of two bytes each need 201.
        QVERIFY(key.WriteString("Fits", QString(199, u'x')));
        QVERIFY(key.WriteString("Long", QString(100, u'汉')));
        // A failed read must leave the caller's text alone.
        QString text = "kept";
        QVERIFY(!key.ReadString("Long", text));  // 201 bytes with the zero: missing
        QCOMPARE(text, QString("kept"));
        QVERIFY(key.ReadString("Fits", text));
        QCOMPARE(text.size(), 199);
        QVERIFY(key.WriteDword("N", 7));
        quint32 n = 0;
        QVERIFY(key.ReadDword("N", n));
        QCOMPARE(n, 7u);
        QVERIFY(key.DeleteValue("N"));
        QVERIFY(!key.ReadDword("N", n));
        key.Close();
        QVERIFY(key.Open(kSetting));
        QVERIFY(!key.Open("乙"));  // the held key stays
        QString name;
        QVERIFY(key.EnumKey(0, name));
        QCOMPARE(name, QString("甲"));
        // An index past the last subkey ends the enumeration with false.
        QVERIFY(!key.EnumKey(1, name));
        QVERIFY(key.DeleteKey("甲"));
        QVERIFY(!key.EnumKey(0, name));
    }

    void configDialogChecks()
    {
        ui::ScriptedMessages messages;
        CConnectServerDlg owner(nullptr);
        owner.OnInitDialog();
        // Takes the name Main, so the main of the second step collides with it and shows that
        // names are compared without regard to case.
        addConfig(owner, {"Main", "h", "8080", "应用", "u", ""});
        CReportServerSession session;
        CServerConfigDlg d(&session);
        d.m_pOwner = &owner;
        d.OnInitDialog();
        QCOMPARE(d.ui->IDC_1042->text(), QString("8080"));
        QCOMPARE(d.ui->IDC_285->text(), QString("administrator"));
        QCOMPARE(d.ui->IDC_1042->maxLength(), 5);
        QCOMPARE(d.ui->IDC_286->echoMode(), QLineEdit::Password);
        // Each step fills just enough to reach the next check, which fixes their order: name
        // empty, name taken, volume, address, user. In the third step volume and address are both
        // empty, and the volume is reported.
        const QList<std::pair<Config, QString>> steps = {
            {{"", "", "", "", "", ""}, "配置名称不能为空！"},
            {{"main", "", "", "", "", ""}, "该配置名称以被使用，请输入一个未使用的名称！"},
            {{"Other", "", "", "", "", ""}, "应用不能为空！"},
            {{"Other", "", "", "应用", "", ""}, "服务器地址不能为空！"},
            {{"Other", "h", "", "应用", "", ""}, "用户名不能为空！"},
        };
        for (const auto &[c, text] : steps) {
            messages.clear();
            fill(d, c);
            d.OnOK();
            QCOMPARE(messages.texts(), QStringList{text});
            QCOMPARE(d.result(), int(QDialog::Rejected));
        }
        messages.clear();
        fill(d, {"Other", "h", "", "应用", "u", ""});  // port and password may be empty
        d.OnOK();
        QVERIFY(messages.texts().isEmpty());
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(serverconfig::ServiceUrl("h", ""), QString("http://h:/DAVivIreviv/services/QBService"));
    }

    void newModifyDeleteAndUsedSetting()
    {
        ui::ScriptedMessages messages;
        {
            CConnectServerDlg dlg(nullptr);
            dlg.OnInitDialog();
            QCOMPARE(dlg.ui->IDC_1071->count(), 0);
            addConfig(dlg, {"Beta", "b.example", "8080", "应用", "administrator", "pw-beta"});
            addConfig(dlg, {"Alpha", "a.example", "81", "报表", "u", "pw-alpha"});
            QCOMPARE(dlg.ui->IDC_1071->item(0)->text(), QString("Alpha"));  // sorted
            // The newest entry is selected, although sorting put it before Beta.
            QCOMPARE(dlg.SelectedName(), QString("Alpha"));
            QCOMPARE(readValue(kSetting, "UsedSetting"), QString("Alpha"));
            QCOMPARE(readValue(kSetting + "\\Beta", "Port"), QString("8080"));
            // The password is kept apart from the other values; serverconfig::ReadPassword gets
            // Alpha's back at the end of this test.
            QCOMPARE(readValue(kSetting + "\\Beta", "Password"), QString("<missing>"));

            // Cancel still stores the selected entry.
            dlg.ui->IDC_1071->setCurrentRow(1);
            m_onConfig = [](CServerConfigDlg &d) { return d.ui->IDCANCEL->click(), 0; };
            dlg.ui->IDC_1072->click();
            QCOMPARE(readValue(kSetting, "UsedSetting"), QString("Beta"));

            // A double click modifies, the name fixed, the password kept as it was.
            m_onConfig = [](CServerConfigDlg &d) {
                // QVERIFY cannot be used in a lambda that returns int, so a wrong state cancels
                // the dialog and the address check below fails.
                if (d.ui->IDC_1031->isEnabled() || d.ui->IDC_286->text() != "pw-beta")
                    return int(QDialog::Rejected);
                d.ui->IDC_1075->setText("b2.example");
                d.ui->IDOK->click();
                return d.result();
            };
            emit dlg.ui->IDC_1071->itemDoubleClicked(dlg.ui->IDC_1071->item(1));
            QCOMPARE(readValue(kSetting + "\\Beta", "Address"), QString("b2.example"));
        }
        // No file of the registry stand-in's folder holds a password in the clear.
        QDirIterator files(m_dir.path(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile f(files.next());
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            QVERIFY2(!bytes.contains("pw-beta") && !bytes.contains("pw-alpha"), qPrintable(f.fileName()));
        }
        {
            CConnectServerDlg dlg(nullptr);
            dlg.OnInitDialog();
            // A new dialog preselects the entry stored in UsedSetting.
            QCOMPARE(dlg.SelectedName(), QString("Beta"));
            // Deleting the one in use: "无", and nothing preselected next time.
            messages.answer(ui::Answer::No);
            dlg.OnDelete();
            QCOMPARE(dlg.ui->IDC_1071->count(), 2);
            messages.clear();
            messages.answer(ui::Answer::Yes);
            dlg.OnDelete();
            QCOMPARE(messages.texts(), QStringList{"确定要删除该配置信息吗？"});
            QCOMPARE(readValue(kSetting, "UsedSetting"), QString("无"));
            QCOMPARE(dlg.ui->IDC_1071->count(), 1);
        }
        CConnectServerDlg again(nullptr);
        again.OnInitDialog();
        QCOMPARE(again.SelectedName(), QString());
        // The deleted configuration's password is gone with it.
        CRegistryKey key;
        QCOMPARE(serverconfig::ReadPassword(key, "Beta"), QString());
        QVERIFY(key.Open(kSetting + "\\Alpha"));
        // Deleting Beta must not touch the password of the other configuration.
        QCOMPARE(serverconfig::ReadPassword(key, "Alpha"), QString("pw-alpha"));
    }

    void connectWithConfigurations()
    {
        ReportServerLauncher sim;
        QVERIFY(sim.start());
        ui::ScriptedMessages messages;
        CReportServerSession session;
        CConnectServerDlg dlg(&session);
        dlg.OnInitDialog();
        const QString port = QString::number(sim.port());
        addConfig(dlg, {"Wrong", "127.0.0.1", port, "应用", "designer", "nope"});
        addConfig(dlg, {"Good", "127.0.0.1", port, "应用", "designer", "secret"});
        // An earlier installation's plain password still logs in, and moves
        // into the store at the next write.
        addConfig(dlg, {"Old", "127.0.0.1", port, "应用", "designer", ""});
        {
            // Writes a plain Password value without going through the dialog. Old was saved with
            // an empty password, so only this value can make the login succeed.
            TRegistry reg(RegistryHive::LocalMachine);
            QVERIFY(reg.OpenKey(kSetting + "\\Old", false));
            QVERIFY(reg.WriteString("Password", "secret"));
        }
        QVERIFY(dlg.ConnectWithSetting("Old"));
        QCOMPARE(session.m_strUrl, "http://127.0.0.1:" + port + "/DAVivIreviv/services/QBService");
        m_onConfig = [](CServerConfigDlg &d) {
            d.ui->IDOK->click();
            return d.result();
        };
        // Sorted, the rows are Good 0, Old 1 and Wrong 2.
        dlg.ui->IDC_1071->setCurrentRow(1);
        QCOMPARE(dlg.SelectedName(), QString("Old"));
        dlg.ui->IDC_1025->click();
        QCOMPARE(readValue(kSetting + "\\Old", "Password"), QString("<missing>"));
        // Connecting once more proves that the password was moved and not just removed.
        QVERIFY(dlg.ConnectWithSetting("Old"));

        // A wrong password: the message, the dialog stays, UsedSetting names it.
        messages.clear();
        dlg.show();
        dlg.ui->IDC_1071->setCurrentRow(2);
        dlg.OnConnect();
        QCOMPARE(messages.texts(), QStringList{"登录失败！请输入正确的应用、用户名称和密码。"});
        QVERIFY(dlg.isVisible());
        QCOMPARE(readValue(kSetting, "UsedSetting"), QString("Wrong"));
        // The login made with Old is gone too: a refused attempt ends the earlier one.
        QVERIFY(!session.IsLoggedIn());

        dlg.ui->IDC_1071->setCurrentRow(0);
        dlg.OnConnect();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QVERIFY(session.IsLoggedIn());
        QCOMPARE(session.m_strFolderId, QString("F100"));
    }

    void fetchVolumes()
    {
        ReportServerLauncher sim;
        QVERIFY(sim.start());
        ui::ScriptedMessages messages;
        CReportServerSession session;
        CServerConfigDlg d(&session);
        d.OnInitDialog();
        fill(d, {"x", "127.0.0.1", QString::number(sim.port()), "typed", "u", ""});
        d.OnFetchVolumes();
        QComboBox *box = d.ui->IDC_1077;
        QCOMPARE(box->count(), 3);
        // The server's last name "归档", whatever the box's sorted order.
        QCOMPARE(box->currentText(), QString("归档"));
        QCOMPARE(d.m_strVolume, QString("归档"));
        // IDC_1080 must be enabled after a successful fetch and, below, after a failed one.
        QVERIFY(d.ui->IDC_1080->isEnabled());

        sim.stop();
        box->setEditText("typed");
        d.OnFetchVolumes();
        QCOMPARE(messages.texts(), QStringList{"服务器连接失败！\n请检查服务器配置和网络连接是否正确!"});
        // A failed fetch drops the old names but keeps what the user typed.
        QCOMPARE(box->count(), 0);
        QCOMPARE(box->currentText(), QString("typed"));
        QVERIFY(d.ui->IDC_1080->isEnabled());
    }
};

QTEST_MAIN(TestServerDialogs)
#include "tst_serverdialogs.moc"
