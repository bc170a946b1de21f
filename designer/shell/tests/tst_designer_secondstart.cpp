#include <QtTest>

#include "cchildframe.h"
#include "cdesignerapp.h"
#include "cmainframe.h"
#include "singleinstance.h"

// A second start of the designer hands its file to the running one and ends.
class TestDesignerSecondStart : public QObject {
    Q_OBJECT
    QTemporaryDir runtime_;
    QTemporaryDir registry_;
    QTemporaryDir files_;

    QString program() const { return qEnvironmentVariable("TAVIMO_BIN_DIR") + QStringLiteral("/qbdesign"); }

private slots:
    void initTestCase()
    {
        qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
        qputenv("TAVIMO_REGISTRY_DIR", registry_.path().toLocal8Bit());
        QVERIFY2(QFileInfo(program()).isExecutable(), qPrintable(program()));
        QFile book(files_.filePath("report.bok"));
        QVERIFY(book.open(QIODevice::WriteOnly));
        book.write("<Papers/>");
    }

    void handOver_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("opened");
        // Typed relative to the second start's folder, not the first's.
        QTest::newRow("relative book path") << QStringList{"report.bok"} << QStringList{"report.bok"};
        QTest::newRow("no file: nothing opens") << QStringList{} << QStringList{};
    }
    void handOver()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, opened);
        CDesignerApp first;
        first.m_strInstanceName = QStringLiteral("qbdesign");
        QVERIFY(first.InitInstance({}));

        QProcess second;
        second.setWorkingDirectory(files_.path());
        second.start(program(), args);
        QVERIFY(second.waitForStarted());
        // The first instance must keep serving while the second waits for it.
        QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 20000);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);

        QStringList names;
        for (CChildFrame *c : first.MainFrame()->Children())
            names << QFileInfo(c->PathName()).fileName();
        QCOMPARE(names, opened);
        if (!opened.isEmpty())
            QCOMPARE(first.MainFrame()->Children().value(0)->PathName(), files_.filePath("report.bok"));
        first.ExitInstance();
    }

    // Before the first instance's frame exists nobody listens: the second
    // start still ends, handing nothing over.
    void noFrameYet()
    {
        CSingleInstance holder(QStringLiteral("qbdesign"));
        QVERIFY(holder.Claim());
        QProcess second;
        second.start(program(), {files_.filePath("report.bok")});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitCode(), 0);

        CSingleInstance other(QStringLiteral("qbdesign"));
        QVERIFY(!other.Claim());
        QVERIFY(!other.HandOver(QStringLiteral("x"), 500));
    }

    // A designer that crashed leaves its lock behind; the next start runs.
    void lockOfDeadRunIsTakenOver()
    {
        QProcess dead;
        dead.start(QStringLiteral("true"));
        QVERIFY(dead.waitForFinished());
        const qint64 pid = dead.processId() ? dead.processId() : 999999;
        CSingleInstance probe(QStringLiteral("crashed"));
        QFile lock(probe.LockPath());
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(QByteArray::number(pid) + "\nqbdesign\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        lock.close();
        QVERIFY(probe.Claim());
    }
};

QTEST_MAIN(TestDesignerSecondStart)
#include "tst_designer_secondstart.moc"
