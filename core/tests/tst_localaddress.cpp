#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include "publicfunctions.h"

// This machine's address as the login marks an operator with it.
class TestLocalAddress : public QObject {
    Q_OBJECT
private slots:
    // Run as a child in a network of its own (see below).
    void printAddress()
    {
        if (qEnvironmentVariableIsEmpty("TAVIMO_ADDRESS_CHILD"))
            QSKIP("run by noAddressGivesEmptyText");
        printf("address: [%s]\n", qPrintable(GetLocalIP()));
    }

    // A machine without any address: an empty text, never a made-up one.
    void noAddressGivesEmptyText()
    {
        const QString unshare = QStandardPaths::findExecutable("unshare");
        if (unshare.isEmpty() || QProcess::execute(unshare, {"-n", "true"}) != 0)
            QSKIP("no network namespace can be made here");
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TAVIMO_ADDRESS_CHILD", "1");
        child.setProcessEnvironment(env);
        child.start(unshare, {"-n", QCoreApplication::applicationFilePath(), "printAddress"});
        QVERIFY(child.waitForFinished(30000));
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        QVERIFY2(child.exitCode() == 0, qPrintable(out));
        QVERIFY2(out.contains("address: []"), qPrintable(out));
    }
};

QTEST_MAIN(TestLocalAddress)
#include "tst_localaddress.moc"
