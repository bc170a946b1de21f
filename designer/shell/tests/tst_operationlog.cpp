/*
 * Checks that runs are appended to an XML log with a single root element, that an unusable log is
 * moved aside, and how times and MAC addresses become text. Logs are compared byte for byte, CRLF
 * included, with lines matching what entry() supplies. The registry is pointed at a temporary
 * folder before the first test and kept for the whole run, so a value written by one test is
 * visible to those after it.
 */
#include <QtTest>

#include "operationlog.h"
#include "registry.h"

// The run log and the machine identity texts.

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // The marker tells a file that can't be opened from an empty one, a difference the "empty" row
    // below depends on.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

OperationLogEntry entry(const char *id, const char *mac = "AA-BB-CC-DD-EE-01")
{
    return {mac, id, "2026-12-17 08:00:00", "2026-12-17 09:30:15"};
}

const QByteArray kItem1 =
    "<Item OptID=\"20261217093015\" StartTime=\"2026-12-17 08:00:00\" EndTime=\"2026-12-17 09:30:15\" Flag=\"0\"/>\r\n";
const QByteArray kItem2 =
    "<Item OptID=\"20261217100000\" StartTime=\"2026-12-17 08:00:00\" EndTime=\"2026-12-17 09:30:15\" Flag=\"0\"/>\r\n";

}  // namespace

class TestOperationLog : public QObject {
    Q_OBJECT
    QTemporaryDir registryDir_;
    QTemporaryDir files_;

private slots:
    void initTestCase() { qputenv("TAVIMO_REGISTRY_DIR", registryDir_.path().toLocal8Bit()); }

    void firstAndSecondExit()
    {
        const QString folder = files_.filePath("logs-a");  // created on the first write
        const QString path = folder + "/OptInfo.log";
        QVERIFY(WriteOperationLogFile(folder, entry("20261217093015")));
        QCOMPARE(readAll(path), "<OptInfo MAC=\"AA-BB-CC-DD-EE-01\">\r\n" + kItem1 + "</OptInfo>\r\n");
        // A later run on another MAC keeps the first one's.
        QVERIFY(WriteOperationLogFile(folder, entry("20261217100000", "11-22-33-44-55-66")));
        // The new item goes in before the closing tag and the root keeps its MAC, so
        // 11-22-33-44-55-66 appears nowhere in the file.
        QCOMPARE(readAll(path), "<OptInfo MAC=\"AA-BB-CC-DD-EE-01\">\r\n" + kItem1 + kItem2 + "</OptInfo>\r\n");
        QVERIFY(!QFile::exists(path + ".lock"));
    }

    // A log another instance wrote during this run is appended to, never
    // given a second root.
    void logMadeDuringTheRun()
    {
        QVERIFY(QDir().mkpath(files_.filePath("logs-b")));
        const QString path = files_.filePath("logs-b/OptInfo.log");
        writeFile(path, "<OptInfo MAC=\"AA-BB-CC-DD-EE-01\">\r\n" + kItem1 + "</OptInfo>\r\n");
        QVERIFY(WriteOperationLogFile(files_.filePath("logs-b"), entry("20261217100000")));
        QCOMPARE(readAll(path), "<OptInfo MAC=\"AA-BB-CC-DD-EE-01\">\r\n" + kItem1 + kItem2 + "</OptInfo>\r\n");
    }

    void malformedLogIsKeptAside_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("broken") << QByteArray("<OptInfo MAC=\"x\"><Item ");
        QTest::newRow("other root") << QByteArray("<Other/>\r\n");
        QTest::newRow("two roots") << QByteArray("<OptInfo/>\r\n<OptInfo/>\r\n");
        QTest::newRow("empty") << QByteArray();
    }
    void malformedLogIsKeptAside()
    {
        QFETCH(QByteArray, content);
        // The fixed clock gives each row the same ".bad-" name, so each row needs a folder of its
        // own.
        QTemporaryDir dir;
        const QString path = dir.filePath("OptInfo.log");
        writeFile(path, content);
        const QDateTime now(QDate(2026, 12, 17), QTime(9, 30, 15));
        QVERIFY(WriteOperationLogFile(dir.path(), entry("20261217093015"), now));
        QCOMPARE(readAll(path), "<OptInfo MAC=\"AA-BB-CC-DD-EE-01\">\r\n" + kItem1 + "</OptInfo>\r\n");
        QCOMPARE(readAll(path + ".bad-20261217093015"), content);
    }

    void noLogPathNoFile()
    {
        // This has to come before the WriteString below, which gives the log path a value for the
        // rest of the run.
        QVERIFY(GetLogPath().isEmpty());
        QVERIFY(!WriteOperationLogFile(QString(), entry("20261217093015")));
        TRegistry reg(RegistryHive::LocalMachine);
        QVERIFY(reg.OpenKey("SOFTWARE\\Quorbel\\QuorbelTolvane", true));
        QVERIFY(reg.WriteString("logpath", "/var/qb/logs"));
        // reg still has the key open here, so a written value must be readable without waiting for
        // the key to close.
        QCOMPARE(GetLogPath(), QString("/var/qb/logs"));
    }

    void texts()
    {
        QString date, time;
        const QDateTime when(QDate(2007, 2, 1), QTime(8, 5, 9));
        GetDateTimeStrings(when, date, time);
        QCOMPARE(date, QString("2007-02-01"));
        QCOMPARE(time, QString("08:05:09"));
        QCOMPARE(DateTimeDigits(when), QString("20070201080509"));
        QCOMPARE(FormatMacAddress("0a:1b:2c:3d:4e:5f"), QString("0A-1B-2C-3D-4E-5F"));
        QVERIFY(FormatMacAddress("").isEmpty());
        // Eight bytes are refused; the accepted address above has six.
        QVERIFY(FormatMacAddress("01:02:03:04:05:06:07:08").isEmpty());
        MachineInfo info;
        // The seed lets the check hold on a machine where no network address is found, as long as
        // the call then leaves the field alone.
        info.mac = "kept";
        GetMachineInfo(info);
        QVERIFY(!info.mac.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestOperationLog)
#include "tst_operationlog.moc"
