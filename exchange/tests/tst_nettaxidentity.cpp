/*
 * Drives the TfrmXXJH dialog and QueryNetTaxUser against a test database, a registry kept in a
 * temporary folder and simulators of the bureau. What is costly to build is made once for the
 * whole run, while the registry, the two live simulators, the gateway file and the account globals
 * are renewed before each test. Tests act through the dialog's widgets and handlers, then judge by
 * the recorded message boxes, the globals, the stored registry values and the simulators' request
 * logs. The globals outlive a test, so a test may count on their seeded values but not on what
 * another one left behind.
 */
#include <QtTest>

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "bureaulauncher.h"
#include "datamodule.h"
#include "exchangesettings.h"
#include "formopeners.h"
#include "gbk.h"
#include "globals.h"
#include "inifile.h"
#include "messages.h"
#include "nettaxuser.h"
#include "registry.h"
#include "sysparams.h"
#include "testdatabase.h"
#include "tfrmxxjh.h"
#include "tuxedosettings.h"

// The net-tax identity: the dialog, its registry values and the account check at
// the bureau, with the first carrier at one simulator and the second at another.
namespace {

// Mixes ASCII with Chinese characters, so its GBK and UTF-8 bytes differ and a mix-up of the two
// encodings shows.
const QString kPassword = QStringLiteral("pw-秘密9");
// These three codes are stored as system parameters and also returned for the matching accounts; a
// reply that differs in one of them must be refused.
const QString kOffice = QStringLiteral("33010000");
const QString kOwn = QStringLiteral("3301000001");
const QString kEnterprise = QStringLiteral("330100000001");

// The reply may be an array of fields or one ready-made string; the string form gives a test full
// control over how the reply ends.
QJsonObject bureauAccount(const QString &login, const QJsonValue &reply)
{
    // The digest is taken over the GBK bytes, not UTF-8, and written as 32 upper-case hex digits.
    const QByteArray digest =
        QCryptographicHash::hash(*gbk::encode(kPassword), QCryptographicHash::Md5).toHex().toUpper();
    return QJsonObject{{"login", login}, {"passwordMd5", QString::fromLatin1(digest)}, {"reply", reply}};
}

QString reg(RegistryHive hive, const QString &key, const QString &value)
{
    TRegistry r(hive);
    // Passing false opens the key without creating it, so looking a value up does not alter what
    // the tests check.
    if (!r.OpenKey(key, false))
        return "<no key>";
    return r.ValueExists(value) ? r.ReadString(value) : "<none>";
}

}  // namespace

// Qt Test calls a slot ending in _data once to fill the table, then runs init, the test and
// cleanup for each row.
class TestNetTaxIdentity : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    // Declared after db_, so it is destroyed first and the data module goes while the database
    // object still exists.
    std::unique_ptr<TDM> dm_;
    QTemporaryDir programDir_;
    // Holds the registry, the gateway file and the fixtures. It stands before the launchers, so
    // they are destroyed before the folder is removed.
    QTemporaryDir dir_;
    BureauLauncher first_;
    BureauLauncher second_;
    // Started and stopped once in initTestCase; afterwards it serves as an address at which
    // connecting fails.
    BureauLauncher stopped_;

    QString registryDir() const { return dir_.filePath("registry"); }
    // QVERIFY returns from this helper alone: on a failed write the test is marked failed, but the
    // caller carries on.
    void writeGateways(const QString &tc, const QString &cnc)
    {
        TIniFile ini(dir_.filePath("perigate.ini"));
        QVERIFY(ini.WriteString("perigate", "TC", tc));
        QVERIFY(ini.WriteString("perigate", "CNC", cnc));
        QVERIFY(ini.WriteString("perigate", "Default", tc));
    }
    // The caller gets a bare pointer: a dialog that closes deletes itself, and one left open is
    // removed by cleanup. The texts are set after show(), so they replace whatever opening put
    // into the edits.
    static TfrmXXJH *openDialog(const QString &login = {}, const QString &password = {})
    {
        auto *dialog = new TfrmXXJH;
        dialog->show();
        dialog->edtID->setText(login);
        dialog->edtPsswrd->setText(password);
        return dialog;
    }
    static void setAccount(const QString &login, const QString &password, const QString &line)
    {
        NetTaxLoginName = login;
        NetTaxPassword = password;
        CarrierLine = line;
    }
    // Login, password and line in one list, so a single comparison shows that all three changed
    // together or not at all.
    static QStringList account()
    {
        return {NetTaxLoginName, NetTaxPassword, CarrierLine};
    }

private slots:
    void initTestCase()
    {
        InitProgramDir(programDir_.path());
        ConfigSection = QStringLiteral("DATEBASE_1");
        qputenv("TAVIMO_PERIGATE_INI", dir_.filePath("perigate.ini").toLocal8Bit());
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        // Has to precede ConnectAllServers, which needs to find the test database.
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        // The local side of the identity check: the reply's office, own and enterprise codes are
        // compared with these three values.
        QVERIFY(SetSysParam("100", "swjbm", kOffice));
        QVERIFY(SetSysParam("100", "bdwdsbm", kOwn));
        QVERIFY(SetSysParam("100", "dyqynm", kEnterprise));
        // the client's folder is in place, so the gateway library keeps the values the dialog stores
        QVERIFY(QDir().mkpath(ProgramDir + "tuxedo"));

        // Fields are office, two that the tests do not compare, own code, enterprise. The "plain"
        // string splits at ~|~ into 33010000, 演示, an empty field, 3301000001 and 330100000001, the
        // same five as "good". The next three accounts each change one code, and "short" stops
        // before the own code.
        const QJsonArray accounts{
            bureauAccount("good", QJsonArray{kOffice, "演示", "", kOwn, kEnterprise}),
            bureauAccount("plain", kOffice + "~|~演示~|~~|~" + kOwn + "~|~" + kEnterprise),
            bureauAccount("office", QJsonArray{"33020000", "", "", kOwn, kEnterprise}),
            bureauAccount("own", QJsonArray{kOffice, "", "", "3301000002", kEnterprise}),
            bureauAccount("enterprise", QJsonArray{kOffice, "", "", kOwn, "330100000009"}),
            bureauAccount("short", QJsonArray{kOffice, "", ""}),
        };
        const QString fixtures = dir_.filePath("fixtures");
        QVERIFY(QDir().mkpath(fixtures));
        QFile file(QDir(fixtures).filePath("accounts.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(QJsonObject{{"accounts", accounts}}).toJson());
        // Closing flushes the accounts to disk before a simulator is started on them.
        file.close();
        // a simulator that has gone: nobody listens at its address
        QVERIFY2(stopped_.start({"--fixtures", fixtures}), qPrintable(stopped_.errorString()));
        stopped_.stop();
    }
    void init()
    {
        // Several tests assert that a hive file does not exist, which holds only if nothing
        // remains from the test before.
        QDir(registryDir()).removeRecursively();
        qputenv("TAVIMO_REGISTRY_DIR", registryDir().toLocal8Bit());
        // fresh simulators: empty request logs
        QVERIFY(first_.start({"--fixtures", dir_.filePath("fixtures")}));
        QVERIFY(second_.start({"--fixtures", dir_.filePath("fixtures")}));
        // Written after both starts, so the file names the simulators of the current test.
        writeGateways(first_.address(), second_.address());
        // Recognisable values that a refused or cancelled dialog must leave alone. The line is CNC
        // because the dialog preselects the first carrier here, so a wrongly stored choice would
        // show as TC.
        setAccount("earlier", "earlier-pw", "CNC");
    }
    void cleanup()
    {
        // A refused login leaves its dialog open; deleting it lets the next test start without an
        // instance, as the menu test requires.
        if (frmXXJH)
            delete frmXXJH;
    }

    void queryReadsTheCodesWithOrWithoutRecordEnd_data()
    {
        QTest::addColumn<QString>("login");
        QTest::newRow("ends in ~@~") << "good";
        QTest::newRow("without ~@~") << "plain";
    }
    void queryReadsTheCodesWithOrWithoutRecordEnd()
    {
        QFETCH(QString, login);
        QString message, own, enterprise, office;
        // Outputs come as own, enterprise, office, while the reply has the office first; three
        // different codes make a swapped pair visible.
        QCOMPARE(QueryNetTaxUser(login, kPassword, "TC", message, own, enterprise, office), 0);
        QCOMPARE(office, kOffice);
        QCOMPARE(own, kOwn);
        QCOMPARE(enterprise, kEnterprise);
        QVERIFY(!message.endsWith("~@~"));

        // a reply without the codes leaves the caller's codes alone
        own = "kept";
        QCOMPARE(QueryNetTaxUser("short", kPassword, "TC", message, own, enterprise, office), -1);
        // On an incomplete reply the message is still replaced, unlike the codes.
        QCOMPARE(message, IncompleteIdentityReplyText());
        QCOMPARE(own, QString("kept"));
    }

    void verificationOnOk_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("stopSim");
        QTest::addColumn<QString>("shown");  // empty: accepted
        QTest::newRow("five fields, ~@~") << "good" << kPassword << false << "";
        QTest::newRow("five fields, no ~@~") << "plain" << kPassword << false << "";
        QTest::newRow("other tax office") << "office" << kPassword << false << "验证失败！\n税务局编码不符";
        QTest::newRow("other own code") << "own" << kPassword << false << "验证失败！\n企业编码不符";
        QTest::newRow("other enterprise") << "enterprise" << kPassword << false << "验证失败，企业信息不合法！";
        // The account exists, but the digest of this password does not match its fixture, so the
        // text after the line break comes from the bureau with its code 0001.
        QTest::newRow("wrong password") << "good" << "pw-other" << false << "验证失败！\n0001:用户名或密码错误";
        QTest::newRow("bureau down") << "good" << kPassword << true
                                     << "验证失败！\n连接失败（网络不通或Tuxedo系统服务问题）!";
        QTest::newRow("three fields") << "short" << kPassword << false << "验证失败！\n身份认证返回信息不完整！";
    }
    // An accepted login closes the dialog silently and stores the account; a refused one shows one
    // box, keeps the dialog open for another try and leaves the globals as they were.
    void verificationOnOk()
    {
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(bool, stopSim);
        QFETCH(QString, shown);
        // Moves the first carrier to the dead address before the dialog opens; first_ keeps
        // running but is no longer named in the file.
        if (stopSim)
            writeGateways(stopped_.address(), second_.address());
        ui::ScriptedMessages boxes;
        // The guarded pointer turns null when the dialog deletes itself, which a raw pointer could
        // not show.
        QPointer<TfrmXXJH> dialog = openDialog(login, password);
        QVERIFY(dialog->rbdx->isChecked());
        dialog->btnOKClick();
        if (shown.isEmpty()) {
            QCOMPARE(boxes.texts(), QStringList());
            QCOMPARE(dialog->result(), int(QDialog::Accepted));
            QVERIFY(!dialog->isVisible());
            QCOMPARE(account(), (QStringList{login, password, "TC"}));
            // Deletion waits for the event loop, so the dialog can still be read right after the
            // click and disappears while this line processes events.
            QTRY_VERIFY(dialog.isNull());
        } else {
            QCOMPARE(boxes.texts(), QStringList{shown});
            QCOMPARE(boxes.shown().at(0).caption, QString("信息提示"));
            QVERIFY(dialog->isVisible());
            QCOMPARE(account(), (QStringList{"earlier", "earlier-pw", "CNC"}));
        }
    }

    // A login of spaces counts as empty. The empty request log and the missing hive files show
    // that the check comes before both the registry write and the bureau call.
    void blankLoginIsRefusedBeforeAnythingIsWritten()
    {
        ui::ScriptedMessages boxes;
        TfrmXXJH *dialog = openDialog("   ", kPassword);
        // Enter in the login edit goes on to the password, Enter there is OK
        QTest::keyClick(dialog->edtID, Qt::Key_Return);
        // focusWidget() names the child that holds focus within the dialog even when the window is
        // not active, so the check does not depend on the desktop.
        QCOMPARE(dialog->focusWidget(), static_cast<QWidget *>(dialog->edtPsswrd));
        QTest::keyClick(dialog->edtPsswrd, Qt::Key_Return);
        QCOMPARE(boxes.texts(), QStringList{"登陆号码不能为空！"});
        QCOMPARE(boxes.shown().at(0).caption, QString("系统提示："));
        QCOMPARE(dialog->focusWidget(), static_cast<QWidget *>(dialog->edtID));
        QVERIFY(dialog->isVisible());
        QVERIFY(first_.requests().isEmpty());
        QVERIFY(!QFile::exists(TRegistry::HiveFile(RegistryHive::LocalMachine)));
        QVERIFY(!QFile::exists(TRegistry::HiveFile(RegistryHive::CurrentUser)));
        QCOMPARE(account(), (QStringList{"earlier", "earlier-pw", "CNC"}));
    }

    void openingPreselectsTheStoredCarrier_data()
    {
        QTest::addColumn<QString>("stored");  // "<none>": no user key
        QTest::addColumn<bool>("first");
        QTest::newRow("no key") << "<none>" << true;
        QTest::newRow("empty value") << "" << true;
        // "first" and "second" are placeholders resolved in the test body, because the table is
        // filled before init starts the simulators and their addresses are known.
        QTest::newRow("first carrier") << "first" << true;
        QTest::newRow("second carrier") << "second" << false;
        QTest::newRow("neither") << "//10.9.9.9:2048" << false;
    }
    // A missing or empty address selects the first carrier, and so does its own address; any other
    // one, even if it belongs to neither, selects the second.
    void openingPreselectsTheStoredCarrier()
    {
        QFETCH(QString, stored);
        QFETCH(bool, first);
        if (stored != "<none>") {
            const QString value = stored == "first" ? first_.address() : stored == "second" ? second_.address() : stored;
            // The writer goes out of scope before the dialog opens and reads the same hive.
            TRegistry user(RegistryHive::CurrentUser);
            QVERIFY(user.OpenKey(WsnAddrKey(), true) && user.WriteString("WSNADDR", value));
        }
        TfrmXXJH *dialog = openDialog();
        QCOMPARE(dialog->rbdx->isChecked(), first);
        QCOMPARE(dialog->rbwt->isChecked(), !first);
        // With no version in the registry the dialog falls back to 7.1.
        QCOMPARE(dialog->ClientVersion, QString("7.1"));
        QCOMPARE(dialog->NlsPath, ProgramDir + "tuxedo/locale");
        QCOMPARE(dialog->TuxDir, ProgramDir + "tuxedo");
        QCOMPARE(dialog->windowTitle(), QString("身份认证信息设定"));
        QVERIFY(dialog->VerifyUser);
        // opening only reads
        QVERIFY(!QFile::exists(TRegistry::HiveFile(RegistryHive::LocalMachine)));
        // A missing key must stay missing and an empty value empty; otherwise the dialog must have
        // taken over the stored address unchanged.
        QCOMPARE(reg(RegistryHive::CurrentUser, WsnAddrKey(), "WSNADDR"),
                 stored == "<none>" ? QString("<no key>") : stored == "" ? QString("") : dialog->WsnAddr);
        dialog->btnCancelClick();
    }

    void okOnTheSecondCarrierStoresItsGateway_data()
    {
        QTest::addColumn<QString>("storedVersion");
        QTest::addColumn<bool>("verify");
        QTest::newRow("no version") << "" << true;
        // unverified: the gateway library would put its own 7.1 defaults beside ours
        QTest::newRow("version 8.1") << "8.1" << false;
    }
    // The environment values are stored under a key that contains the version, so the 8.1 row
    // shows that a version already present is kept and used for that key.
    void okOnTheSecondCarrierStoresItsGateway()
    {
        QFETCH(QString, storedVersion);
        QFETCH(bool, verify);
        if (!storedVersion.isEmpty()) {
            TRegistry machine(RegistryHive::LocalMachine);
            QVERIFY(machine.OpenKey(TuxedoVersionKey(), true) && machine.WriteString("VERSION", storedVersion));
        }
        const QString version = storedVersion.isEmpty() ? "7.1" : storedVersion;
        ui::ScriptedMessages boxes;
        // The blanks around both texts must be gone from the stored account, which is compared
        // with "good" and the bare password.
        QPointer<TfrmXXJH> dialog = openDialog("  good ", " " + kPassword + " ");
        dialog->rbwt->setChecked(true);
        dialog->VerifyUser = verify;
        dialog->btnOKClick();
        QCOMPARE(boxes.texts(), QStringList());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(first_.requests().size(), 0);
        const QList<QJsonObject> sent = second_.requests();
        // Clearing VerifyUser skips the bureau call, yet the account and registry values are
        // stored all the same.
        QCOMPARE(sent.size(), verify ? 1 : 0);
        if (verify)
            QCOMPARE(sent[0]["transCode"].toString(), QString("1300001"));
        QCOMPARE(account(), (QStringList{"good", kPassword, "CNC"}));
        QCOMPARE(reg(RegistryHive::LocalMachine, TuxedoVersionKey(), "VERSION"), version);
        QCOMPARE(reg(RegistryHive::LocalMachine, TuxedoEnvironmentKey(version), "NLSPATH"), ProgramDir + "tuxedo/locale");
        QCOMPARE(reg(RegistryHive::LocalMachine, TuxedoEnvironmentKey(version), "TUXDIR"), ProgramDir + "tuxedo");
        QCOMPARE(reg(RegistryHive::CurrentUser, WsnAddrKey(), "WSNADDR"), second_.address());

        // nothing the program wrote holds the password
        for (const QString &folder : {ProgramDir, registryDir()}) {
            QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile file(it.next());
                QVERIFY(file.open(QIODevice::ReadOnly));
                const QByteArray content = file.readAll();
                QVERIFY2(!content.contains(kPassword.toUtf8()) && !content.contains(*gbk::encode(kPassword)),
                         qPrintable(file.fileName()));
            }
        }
    }

    void escapeKeepsTheEarlierAccount()
    {
        QPointer<TfrmXXJH> dialog = openDialog("good", kPassword);
        QTest::keyClick(dialog->edtPsswrd, Qt::Key_Escape);
        // Rejected is also the result of a dialog that was never closed, so the deletion checked
        // next is what proves that Escape worked.
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QTRY_VERIFY(dialog.isNull());
        QCOMPARE(account(), (QStringList{"earlier", "earlier-pw", "CNC"}));
    }

    // The registry is written before the bureau is asked: when the write fails, no request goes
    // out and the account stays as it was.
    void registryFailureKeepsTheDialogOpen()
    {
        QVERIFY(QDir().mkpath(TRegistry::HiveFile(RegistryHive::CurrentUser)));  // a folder where the file goes
        ui::ScriptedMessages boxes;
        TfrmXXJH *dialog = openDialog("good", kPassword);
        dialog->btnOKClick();
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.shown().at(0).caption, QString("错误提示"));
        QVERIFY(!boxes.shown().at(0).text.isEmpty());
        QVERIFY(dialog->isVisible());
        QVERIFY(first_.requests().isEmpty());
        QCOMPARE(account(), (QStringList{"earlier", "earlier-pw", "CNC"}));

        // Emptied so that the next count covers the test button alone.
        boxes.clear();
        dialog->btnTestClick();
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.shown().at(0).caption, QString("错误提示"));
    }

    void testButtonTriesTheChosenLine()
    {
        // One line is dead and the other alive, so the two outcomes can come only from the chosen
        // radio button.
        writeGateways(stopped_.address(), second_.address());
        ui::ScriptedMessages boxes;
        TfrmXXJH *dialog = openDialog();
        dialog->rbwt->setChecked(true);
        dialog->btnTestClick();
        QCOMPARE(boxes.texts(), QStringList{"连接测试成功"});
        QCOMPARE(reg(RegistryHive::CurrentUser, WsnAddrKey(), "WSNADDR"), second_.address());
        dialog->rbdx->setChecked(true);
        dialog->btnTestClick();
        QCOMPARE(boxes.texts().last(), QString("连接失败（网络不通或Tuxedo系统服务问题）!"));
        // The address is stored even when the connection then fails.
        QCOMPARE(reg(RegistryHive::CurrentUser, WsnAddrKey(), "WSNADDR"), stopped_.address());
        // Testing does not choose an account: the first carrier was tried last, yet the seeded CNC
        // remains.
        QCOMPARE(CarrierLine, QString("CNC"));
        QVERIFY(dialog->isVisible());
    }

    void menuOpenerMakesTheDialogWithVerification()
    {
        // Registration has to come first, as the opener is looked up by its class name.
        RegisterExchangeServices();
        const FormOpener *opener = FindFormOpener("TfrmXXJH");
        QVERIFY(opener);
        QVERIFY(opener->instance() == nullptr);
        // Created without a parent; the dialog is reachable through frmXXJH, by which cleanup
        // deletes it.
        QWidget *form = opener->create(nullptr);
        QVERIFY(qobject_cast<TfrmXXJH *>(form));
        QCOMPARE(opener->instance(), form);
        QVERIFY(frmXXJH->VerifyUser);
    }
};

// The moc output is included below because a Q_OBJECT class is defined in this source file rather
// than in a header.
QTEST_MAIN(TestNetTaxIdentity)
#include "tst_nettaxidentity.moc"
