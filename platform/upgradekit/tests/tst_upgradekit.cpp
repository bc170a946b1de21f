/*
 * Drives UpgradeKit through its three outcomes: the built-in answer, a working kit library, and
 * libraries that fail to load or lack the export. The working kit runs inside this process, takes
 * its result from the environment and writes its arguments to a file, which the test reads back to
 * see what crossed the call.
 */
#include <QtTest>

#include "upgradekit.h"

// The kit stand-in: the built-in answer, loading a configured kit and calling it.
class TestUpgradeKit : public QObject {
    Q_OBJECT
private slots:
    void builtInStartsNothing()
    {
        // The download path does not exist, yet DownloadProgramExists() holds below: an empty
        // library path makes the built-in answer need no such file.
        UpgradeKit kit(QString(), QStringLiteral("/nonexistent/Download.exe"));
        QVERIFY(kit.BuiltIn());
        QVERIFY(kit.Load());
        QVERIFY(kit.DownloadProgramExists());
        QVERIFY(kit.Resolve());
        bool ok = false;
        QCOMPARE(kit.BeginUpgrade("tavimo.exe", "1007", "440100", "1.0.1", "1.00", &ok), 0);
        QVERIFY(ok);
    }

    void configuredKit()
    {
        QTemporaryDir dir;
        const QString record = dir.filePath("record.txt");
        qputenv("TAVIMO_TEST_KIT_RECORD", record.toLocal8Bit());
        qputenv("TAVIMO_TEST_KIT_RESULT", "3");
        const QString download = dir.filePath("Download.exe");
        UpgradeKit kit(QStringLiteral(TEST_KIT_PATH), download);
        QVERIFY(!kit.BuiltIn());
        QVERIFY2(kit.Load(), qPrintable(kit.ErrorString()));
        // Load() does not look at the download program, so it succeeds before that file exists.
        QVERIFY(!kit.DownloadProgramExists());
        QFile f(download);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QVERIFY(kit.DownloadProgramExists());
        QVERIFY(kit.Resolve());
        bool ok = false;
        QCOMPARE(kit.BeginUpgrade("tavimo.exe", "1007", "税务4401", "1.0.1", "1.00", &ok), 3);
        QVERIFY(ok);
        QFile r(record);
        QVERIFY(r.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = r.readAll().split('\n');
        // The eighth line is the zeroed text buffer and the ninth the mode; mid() drops the empty
        // piece after the last newline. The byte literal is split so that "4401" is not read as
        // part of the hex escape.
        QCOMPARE(lines.mid(0, 9),
                 (QList<QByteArray>{"tavimo.exe", "1007", QByteArray("\xCB\xB0\xCE\xF1" "4401"), "0", "0", "1.0.1",
                                    "1.00", "", "1"}));
        // a text GBK cannot hold is refused before the kit is called
        QVERIFY(QFile::remove(record));
        // Set to true first, so that the false below must have been written by the call.
        ok = true;
        QCOMPARE(kit.BeginUpgrade("tavimo.exe", "1007", QStringLiteral("€40100"), "1.0.1", "1.00", &ok), 0);
        QVERIFY(!ok);
        QVERIFY(!QFile::exists(record));
        qunsetenv("TAVIMO_TEST_KIT_RESULT");
        qunsetenv("TAVIMO_TEST_KIT_RECORD");
    }

    void brokenKits()
    {
        UpgradeKit missing(QStringLiteral("/nonexistent/UpGrade.so"), QString());
        QVERIFY(!missing.Load());
        QVERIFY(!missing.ErrorString().isEmpty());
        QVERIFY(!missing.Resolve());

        UpgradeKit noExport(QStringLiteral(TEST_KIT_NOEXPORT_PATH), QString());
        // Loading succeeds here; only the lookup of the export fails.
        QVERIFY(noExport.Load());
        QVERIFY(!noExport.Resolve());
        bool ok = true;
        QCOMPARE(noExport.BeginUpgrade("a", "b", "c", "d", "e", &ok), 0);
        QVERIFY(!ok);
    }
};

QTEST_GUILESS_MAIN(TestUpgradeKit)
#include "tst_upgradekit.moc"
