/*
 * Follows the Tuxedo client settings from computed defaults through config.ini and the dialog's
 * edits to the stored ini and registry values. initTestCase points the program at temporary
 * folders, and must do so before it computes the defaults. init() deletes config.ini and both hive
 * files before each test, so no stored value carries over. The ini and reg helpers read the stored
 * values themselves, not what the dialog shows.
 */
#include <QtTest>
#include <QGroupBox>
#include <QLineEdit>

#include "globals.h"
#include "inifile.h"
#include "registry.h"
#include "services.h"
#include "systemsettings.h"
#include "tfrmxtwh_txcs.h"
#include "tuxedosettings.h"

// The transaction-client settings: their defaults, the address holder and the
// dialog that keeps them in config.ini and the client's registry keys.
class TestTxcs : public QObject {
    Q_OBJECT
    QTemporaryDir programDir_;
    QTemporaryDir registryDir_;

    static QString ini(const QString &key)
    {
        return TIniFile(ProgramDir + "config.ini").ReadString("Tuxedo", key, "<none>");
    }
    // A missing key and a missing value give different markers, so a test can require that a key
    // was not made at all. Passing false to OpenKey keeps this read from creating it.
    static QString reg(RegistryHive hive, const QString &key, const QString &value)
    {
        TRegistry r(hive);
        if (!r.OpenKey(key, false))
            return "<no key>";
        return r.ValueExists(value) ? r.ReadString(value) : "<none>";
    }
    // The dialog has no parent and frees itself after closing, so callers that look at it later
    // hold it in a QPointer.
    static TFrmXTWH_TXCS *openDialog()
    {
        auto *dialog = new TFrmXTWH_TXCS;
        dialog->show();
        return dialog;
    }

private slots:
    void initTestCase()
    {
        qputenv("TAVIMO_REGISTRY_DIR", registryDir_.path().toUtf8());
        InitProgramDir(programDir_.path());
        // the default address is the gateway library's own default entry
        qputenv("TAVIMO_PERIGATE_INI", (ProgramDir + "perigate.ini").toUtf8());
        // Must be written before InitTuxedoDefaults runs, which takes the default address from
        // this entry.
        TIniFile(ProgramDir + "perigate.ini").WriteString("perigate", "Default", "//10.20.30.40:2048");
        InitTuxedoDefaults(ProgramDir);
    }

    // Removing a file that does not exist merely returns false, so the first test needs no special
    // case.
    void init()
    {
        QFile::remove(ProgramDir + "config.ini");
        QFile::remove(TRegistry::HiveFile(RegistryHive::LocalMachine));
        QFile::remove(TRegistry::HiveFile(RegistryHive::CurrentUser));
        // One test works as operator 1001; this brings the system operator back.
        OperatorId = SystemOperatorCode();
    }

    void defaultsFollowTheProgramFolder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("without separator") << "/opt/tavimo";
        QTest::newRow("with separator") << "/opt/tavimo/";
    }
    // Both spellings must end in exactly one separator, since the other paths are built on it:
    // /opt/tavimo/ gives /opt/tavimo/tuxedo, and that gives /opt/tavimo/tuxedo/locale.
    void defaultsFollowTheProgramFolder()
    {
        QFETCH(QString, folder);
        InitTuxedoDefaults(folder);
        QCOMPARE(TuxedoDefaults.ProgramFolder, QString("/opt/tavimo/"));
        QCOMPARE(TuxedoDefaults.TuxDir, QString("/opt/tavimo/tuxedo"));
        QCOMPARE(TuxedoDefaults.NlsPath, QString("/opt/tavimo/tuxedo/locale"));
        QCOMPARE(TuxedoDefaults.Version, QString("7.1"));
        QCOMPARE(TuxedoDefaults.WsnAddr, QString("//10.20.30.40:2048"));
        // The defaults are global, so they are computed again for the real program folder before
        // other tests use them.
        InitTuxedoDefaults(ProgramDir);
    }

    // An address that differs only in case keeps the first spelling; //other:2048 really differs
    // and replaces it.
    void addressChangesOnlyWhenItDiffersBeyondCase()
    {
        TTuxedo t;
        t.SetWsnAddr("//gate.example:2048");
        t.SetWsnAddr("//GATE.EXAMPLE:2048");
        QCOMPARE(t.WsnAddr(), QString("//gate.example:2048"));
        t.SetWsnAddr("//other:2048");
        QCOMPARE(t.WsnAddr(), QString("//other:2048"));
    }

    void showsConfigValuesAndGreysThemForOtherOperators()
    {
        TIniFile(ProgramDir + "config.ini").WriteString("Tuxedo", "WSN_Addr", "//bureau:2048");
        OperatorId = "1001";
        QPointer<TFrmXTWH_TXCS> dialog = openDialog();
        // Operator 1001 is not the system operator, so the group is disabled. Its edits are filled
        // all the same, and OK still stores them.
        QVERIFY(!dialog->grpBxtcs->isEnabled());
        QCOMPARE(dialog->edtWSNADDR->text(), QString("//bureau:2048"));
        QCOMPARE(dialog->edtVer->text(), QString("7.1"));
        // Opening the dialog has already passed the configured address to the shared settings,
        // before OK is pressed.
        QCOMPARE(TuxedoSettings.WsnAddr(), QString("//bureau:2048"));
        // OK writes the shown values again
        dialog->btn1Click();
        QVERIFY(!dialog->isVisible());
        // The deletion waits for the event loop, which QTRY_VERIFY keeps running until the pointer
        // turns null.
        QTRY_VERIFY(dialog.isNull());  // freed, so the next opening makes a new one
        // config.ini held just the address before, so this entry shows that OK stores the defaults
        // as well.
        QCOMPARE(ini("TUX_Dir"), TuxedoDefaults.TuxDir);
        QCOMPARE(reg(RegistryHive::CurrentUser, WsnAddrKey(), "WSNADDR"), QString("//bureau:2048"));

        OperatorId = SystemOperatorCode();
        dialog = openDialog();
        QVERIFY(dialog->grpBxtcs->isEnabled());
        dialog->btn2Click();
    }

    void clearedEditsStoreTheirDefaults()
    {
        QPointer<TFrmXTWH_TXCS> dialog = openDialog();
        // Blanks alone count as cleared, just like no text.
        dialog->edtVer->setText("  ");
        dialog->edtNLSPATH->setText("");
        dialog->btn1Click();
        QCOMPARE(ini("Version"), QString("7.1"));
        QCOMPARE(ini("NLS_Path"), TuxedoDefaults.NlsPath);
        QCOMPARE(reg(RegistryHive::LocalMachine, TuxedoVersionKey(), "VERSION"), QString("7.1"));
        // The version is part of this key, so the default must replace the blank version before
        // the key is built.
        QCOMPARE(reg(RegistryHive::LocalMachine, TuxedoEnvironmentKey("7.1"), "NLSPATH"), TuxedoDefaults.NlsPath);
        QCOMPARE(reg(RegistryHive::LocalMachine, TuxedoEnvironmentKey("7.1"), "TUXDIR"), TuxedoDefaults.TuxDir);
    }

    void anotherVersionWritesUnderItsOwnKey()
    {
        QPointer<TFrmXTWH_TXCS> dialog = openDialog();
        // The blanks must be trimmed before the version goes into config.ini and into the key
        // name.
        dialog->edtVer->setText(" 8.1 ");
        dialog->edtTUXDIR->setText("/srv/tux");
        dialog->edtWSNADDR->setText("//10.1.1.1:2048");
        dialog->btn1Click();
        QCOMPARE(ini("Version"), QString("8.1"));
        QCOMPARE(reg(RegistryHive::LocalMachine, TuxedoVersionKey(), "VERSION"), QString("8.1"));
        QCOMPARE(reg(RegistryHive::LocalMachine, TuxedoEnvironmentKey("8.1"), "TUXDIR"), QString("/srv/tux"));
        // init() removed the hive file, so a 7.1 key could exist here only if this save had
        // written it.
        QCOMPARE(reg(RegistryHive::LocalMachine, TuxedoEnvironmentKey("7.1"), "TUXDIR"), QString("<no key>"));
        QCOMPARE(reg(RegistryHive::CurrentUser, WsnAddrKey(), "WSNADDR"), QString("//10.1.1.1:2048"));
    }

    void folderButtonsFillTheirOwnEdit()
    {
        QString answer = "/chosen/tux";
        QString prompt;
        // The lambda reads answer by reference, so clearing it later makes the same chooser act as
        // a cancelled one.
        SetFolderChooser([&](QWidget *, const QString &p, const QString &) {
            prompt = p;
            return answer;
        });
        QPointer<TFrmXTWH_TXCS> dialog = openDialog();
        const QString nls = dialog->edtNLSPATH->text();
        dialog->btnSBtnTUXDIRClick();
        QCOMPARE(prompt, QString("请选择路径："));
        QCOMPARE(dialog->edtTUXDIR->text(), QString("/chosen/tux"));
        QCOMPARE(dialog->edtNLSPATH->text(), nls);
        answer.clear();  // cancelled
        dialog->btnSBtnNLSPATHClick();
        QCOMPARE(dialog->edtNLSPATH->text(), nls);
        // The chooser is taken away while the locals it refers to still exist.
        SetFolderChooser({});
        dialog->btn2Click();
    }
};

QTEST_MAIN(TestTxcs)
#include "tst_txcs.moc"
