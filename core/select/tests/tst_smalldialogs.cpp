/*
 * Drives the small windows and the help parser through their public calls, with real widgets and a
 * running event loop. The help cases lead from parsing lines and breaking text to the pop-up that
 * uses both. The window cases fill frmjdt and frmcheckbox themselves and expect them to be null
 * again after closing, since those windows delete themselves. Ticks and deletions arrive as
 * events, so such checks wait for events or flush them first.
 */
#include <QtTest>

#include <QLineEdit>

#include "fieldhelp.h"
#include "gbk.h"
#include "tfrmcheckbox.h"
#include "tfrmjdt.h"
#include "tfrmjmhelp.h"

// The progress window, the party choice and the field help.
class TestSmallDialogs : public QObject {
    Q_OBJECT

private slots:
    void helpLines()
    {
        const QMap<int, THelpMessage> table = ParseHelpLines({
            "企业登记",                      // heading
            "地税编码&1001&输入地税编码。",
            "单位名称&1002",                 // no text
            "旧&1003&old", "新&1003&new",    // the later line wins
            "低&0999&too low", "高&2001&too high", "字&12a4&not a number", "",
            "名&2000&&with an ampersand",
        });
        // 999 and 2001 lie just outside the accepted numbers while 2000 is still inside; 12a4 is
        // not a number, and lines without a number leave no entry.
        QCOMPARE(table.keys(), (QList<int>{1001, 1002, 1003, 2000}));
        QCOMPARE(table[1001].Text, QStringLiteral("输入地税编码。"));
        QCOMPARE(table[1001].FieldName, QStringLiteral("地税编码"));
        QCOMPARE(table[1002].Text, QString());
        QCOMPARE(table[1003].Text, QStringLiteral("new"));
        // Only the first two ampersands separate fields, so a third one stays in the text.
        QCOMPARE(table[2000].Text, QStringLiteral("&with an ampersand"));
        // The built-in lines give the texts of the registration forms.
        QCOMPARE(ParseHelpLines(BuiltInHelpLines()).value(1326).Text, QStringLiteral("工程总造价(万元)"));
        QCOMPARE(ParseHelpLines(BuiltInHelpLines()).size(), 16);
    }

    void lineBreaks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        const QString fifty = QString(50, QChar(0x7A0E));  // 税 x 50
        // A line holds 40 columns and a Chinese character takes two, so 100 columns split into 20,
        // 20 and 10 characters.
        QTest::newRow("50 Chinese characters") << fifty << QStringList{fifty.left(20), fifty.mid(20, 20), fifty.right(10)};
        // The letter and 19 characters fill 39 columns; the next character would need columns 40
        // and 41, so it moves down whole.
        QTest::newRow("no straddling") << "a" + fifty.left(20) << QStringList{"a" + fifty.left(19), fifty.left(1)};
        QTest::newRow("ASCII") << QString(45, 'x') << QStringList{QString(40, 'x'), QString(5, 'x')};
        QTest::newRow("short") << "房号." << QStringList{"房号."};
    }
    void lineBreaks()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QCOMPARE(BreakHelpText(text).split('\r'), lines);
    }

    void helpPopupFromFile()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath("help.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(*gbk::encode("企业登记\r\n单位名称&1002\r\n地税编码&1001&自定的说明\r\n"));
        file.close();
        const QString previous = QDir::currentPath();
        // The pop-up loads its table in its constructor, so the directory must be set before the
        // first hover creates it and can be restored right after.
        QDir::setCurrent(dir.path());
        QWidget form;
        form.resize(400, 300);
        auto *frame = new QWidget(&form);
        frame->setGeometry(10, 20, 300, 200);
        auto *edit = new QLineEdit(frame);
        edit->setGeometry(30, 40, 100, 22);
        form.show();
        QWidget *last = nullptr;

        edit->setProperty("Tag", 1001);
        ShowFieldHelpFor(&form, edit, last);
        QDir::setCurrent(previous);
        QVERIFY(frmjmhelp && frmjmhelp->parentWidget() == &form);
        QCOMPARE(frmjmhelp->ShownText(), QStringLiteral("自定的说明"));
        // The offsets of the edit in the frame and of the frame in the form add up to left 45, top
        // 82, just under the edit.
        QCOMPARE(frmjmhelp->pos(), QPoint(10 + 30 + 5, 20 + 40 + 22));
        // It hides itself again at the next tick of its timer.
        QVERIFY(frmjmhelp->Timer()->isActive());
        QCOMPARE(frmjmhelp->Timer()->interval(), 2500);
        // start(10) also replaces the interval, hence the return to 2500 below; the timer repeats,
        // so it has to be stopped as well.
        frmjmhelp->Timer()->start(10);
        QTRY_VERIFY(!frmjmhelp->isVisible());
        frmjmhelp->Timer()->stop();
        frmjmhelp->Timer()->setInterval(2500);

        // The same control again does nothing; a field without text, or
        // a Tag outside the help numbers, hides the pop-up.
        frmjmhelp->ShowHelp();
        edit->setProperty("Tag", 1002);
        // last still holds the edit, so this call returns before it reads Tag 1002.
        ShowFieldHelpFor(&form, edit, last);
        QVERIFY(frmjmhelp->isVisible());
        last = nullptr;
        ShowFieldHelpFor(&form, edit, last);
        QVERIFY(!frmjmhelp->isVisible());
        frmjmhelp->HelpNumber = 1001;
        frmjmhelp->ShowHelp();
        edit->setProperty("Tag", 2500);
        last = nullptr;
        ShowFieldHelpFor(&form, edit, last);
        // The number is stored before ShowHelp rejects it as out of range.
        QCOMPARE(frmjmhelp->HelpNumber, 2500);
        QVERIFY(!frmjmhelp->isVisible());
    }

    void progressWindow()
    {
        int position = 0;
        frmjdt = new Tfrmjdt;
        // Ticks run on this thread, so the plain int needs no lock.
        frmjdt->GetPosition = [&] { return position; };
        frmjdt->SetMin(0);
        frmjdt->SetMax(100);
        frmjdt->LabelText = "正在写入临时数据... 请等待！";
        frmjdt->SetTitle("正在写入临时数据……");
        QVERIFY(!frmjdt->HasCloseBox());
        frmjdt->StartProgress();
        position = 40;
        QTRY_COMPARE(frmjdt->BarPosition(), 40);
        QCOMPARE(frmjdt->LabelShown(), QStringLiteral("正在写入临时数据... 请等待！"));
        // Standing still for more than 30 ticks offers the close box; closing
        // there frees the window while the work goes on.
        QTRY_VERIFY(frmjdt->HasCloseBox());
        // With the position stuck at 40 the idle count has to reach 31, which takes at least about
        // 310 ms of ticks.
        QVERIFY(frmjdt->IdleTicks() > 30);
        frmjdt->close();
        QTRY_VERIFY(frmjdt == nullptr);

        // A moving position keeps the close box away; StopProgress ends it.
        frmjdt = new Tfrmjdt;
        frmjdt->GetPosition = [&] { return ++position; };
        // Calling Tick directly 40 times passes the limit of 30 without a ticker thread; each new
        // position sets the idle count back to 0.
        for (int i = 0; i < 40; ++i)
            frmjdt->Tick();
        QVERIFY(!frmjdt->HasCloseBox());
        frmjdt->StartProgress();
        QTest::qWait(30);
        frmjdt->StopProgress();
        QTRY_VERIFY(frmjdt == nullptr);
    }

    void partyChoice_data()
    {
        QTest::addColumn<int>("how");  // 0 person and 确定, 1 enterprise and 确定, 2 closed
        QTest::addColumn<int>("result");
        QTest::newRow("person") << 0 << int(QDialog::Accepted);
        QTest::newRow("enterprise") << 1 << int(QDialog::Rejected);
        QTest::newRow("closed") << 2 << int(QDialog::Rejected);
    }
    void partyChoice()
    {
        QFETCH(int, how);
        QFETCH(int, result);
        frmcheckbox = new Tfrmcheckbox;
        QCOMPARE(frmcheckbox->windowTitle(), QStringLiteral("选择企业（个人）"));
        QPointer<Tfrmcheckbox> box = frmcheckbox;
        box->show();
        if (how == 2) {
            box->close();
        } else {
            box->ChoosePerson(how == 0);
            box->btn1Click();
        }
        // The result can still be read here because the deletion waits for the deferred-delete
        // event flushed next.
        QCOMPARE(box->result(), result);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!box && !frmcheckbox);
    }
};

QTEST_MAIN(TestSmallDialogs)
#include "tst_smalldialogs.moc"
