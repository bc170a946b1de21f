#include <QMessageBox>
#include <QProcess>
#include <QtTest>

#include "messages.h"

// Boxes without a person to answer them: information boxes pass, questions
// are declined and fail the test that did not script them.
class TestMessages : public QObject {
    Q_OBJECT
private slots:
    void scriptedAnswersComeFirst()
    {
        ui::ScriptedMessages boxes;
        boxes.answer(ui::Answer::Yes);
        QVERIFY(ConfirmYesNo("作废这张发票吗？"));
        ShowInfo("已作废");  // an information box needs no answer
        QCOMPARE(boxes.texts(), (QStringList{"作废这张发票吗？", "已作废"}));
    }

    // The program's texts break lines with a carriage return: the box shows
    // them as lines, and a return at the end (the first start's "系统将进行
    // 全量下载") leaves nothing behind the text.
    void boxBreaksLinesAtCarriageReturns_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("return at the end") << "系统将进行全量下载\r" << "系统将进行全量下载";
        QTest::newRow("between lines") << "刷新登陆用户信息失败！\r连接已断开" << "刷新登陆用户信息失败！\n连接已断开";
        QTest::newRow("return and newline") << "第一行\r\n第二行\r\n" << "第一行\n第二行";
        QTest::newRow("an empty line kept") << "编号： admin\r\r当前版本" << "编号： admin\n\n当前版本";
    }
    void boxBreaksLinesAtCarriageReturns()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        const auto box = ui::makeMessageBox({"信息提示", text, ui::Icon::Information, ui::Buttons::Ok}, nullptr);
        QCOMPARE(box->text(), shown);
        QCOMPARE(box->windowTitle(), QString("信息提示"));
        QCOMPARE(box->textFormat(), Qt::PlainText);
    }

    // Run as a child (see below): asks questions nobody scripted.
    void unscriptedChild()
    {
        if (qEnvironmentVariableIsEmpty("TAVIMO_UNSCRIPTED_CHILD"))
            QSKIP("run by unscriptedQuestionFailsTheTest");
        const char *which = getenv("TAVIMO_UNSCRIPTED_CHILD");
        bool yes = false;
        if (QByteArray(which) == "scripted") {
            ui::ScriptedMessages boxes;
            yes = ConfirmYesNo("删除这条记录吗？") || ConfirmOkCancel("恢复备份吗？") || AskYesNo("退出吗？") == IDYES;
        } else {
            // no sink of the test's own: the headless default box
            yes = ConfirmYesNo("删除这条记录吗？") || ConfirmOkCancel("恢复备份吗？") || AskYesNo("退出吗？") == IDYES;
        }
        printf("answered yes: %d\n", int(yes));
    }

    void unscriptedQuestionFailsTheTest_data()
    {
        QTest::addColumn<QString>("sink");
        QTest::newRow("scripted sink, empty queue") << "scripted";
        QTest::newRow("headless default box") << "default";
    }
    void unscriptedQuestionFailsTheTest()
    {
        QFETCH(QString, sink);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TAVIMO_UNSCRIPTED_CHILD", sink);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {"unscriptedChild"});
        QVERIFY(child.waitForFinished(30000));
        const QString out = QString::fromUtf8(child.readAllStandardOutput() + child.readAllStandardError());
        QVERIFY2(child.exitCode() != 0, qPrintable(out));
        QVERIFY2(out.contains("FAIL!  : TestMessages::unscriptedChild() unscripted question \"确认提示\": 删除这条记录吗？"),
                 qPrintable(out));
        QVERIFY2(out.contains("answered yes: 0"), qPrintable(out));
    }
};

QTEST_MAIN(TestMessages)
#include "tst_messages.moc"
