/*
 * Drives the TFrmkpypjdyys dialog through its combo boxes and btn1Click against a test database.
 * Its lists come from the logged-in operator's stock, and a save either names what is missing,
 * refuses a duplicate, or adds a row to bm_czydygsdyb. Stock and dictionaries are seeded once in
 * initTestCase; init resets the operator and empties the assignments before each case. A
 * ScriptedMessages object in each test records the message boxes, so their texts can be compared.
 */
#include <QtTest>

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QTableWidget>

#include "datamodule.h"
#include "formopeners.h"
#include "globals.h"
#include "messages.h"
#include "receiptsforms.h"
#include "testdatabase.h"
#include "tfrmkpypjdyys.h"
#include "tfrmxtwh_sjzd_xmzt.h"

namespace {

// Keeps the box's order, so comparisons check the order of entries as well as their presence.
QStringList items(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out.append(box->itemText(i));
    return out;
}

}  // namespace

// The dialog that gives the logged-in operator a print style for a form kind
// and series of the operator's stock.
class TestPrintStyleAssignment : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    // Members are destroyed in reverse order: the data module, then this object, then the
    // temporary directory.
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<TDM> dm_;

    // The dialog as the dictionary editor opens it, shown and active.
    std::unique_ptr<TFrmkpypjdyys> open()
    {
        // The window is made active because the tests check keyboard focus, and Qt reports a focus
        // widget only for an active window.
        auto form = std::make_unique<TFrmkpypjdyys>();
        form->show();
        QApplication::setActiveWindow(form.get());
        return form;
    }
    // Qt emits activated only when a user picks an entry, not when code sets one, so the signal is
    // sent by hand after the change.
    static void chooseClass(TFrmkpypjdyys &form, const QString &name)
    {
        form.cbb_pjlxmc->setCurrentText(name);
        emit form.cbb_pjlxmc->activated(form.cbb_pjlxmc->currentIndex());
    }
    // Counts the rows of all operators, so rows a test seeds for others are included.
    int assignments() { return db_->count(QStringLiteral("select count(*) from bm_czydygsdyb")); }

private slots:
    void initTestCase()
    {
        InitProgramDir(dir_.path());
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        // Operator 7 holds receipt kinds 8 and 9 and invoice kind 5; operator 8
        // holds receipt stock only. Kind 8 and its series 3 also exist as an
        // invoice kind, which the receipt lists must not show.
        db_->exec(QStringLiteral(
            "delete from bm_dysy; delete from bm_czydygsdyb; delete from bdc_pjdt; delete from bm_pjbm;"
            "delete from bm_pzzgb;"
            "insert into bm_dysy(DYSYBM,DYSY,QYBJ) values(1,'甲式',1),(2,'乙式',1),(3,'旧式',0);"
            "insert into bm_pjbm(PJLX,PJBM,PJMC) values(2,8,'完税证'),(2,9,'缴款书'),(1,8,'旧发票'),"
            "(1,5,'建安发票'),(2,10,'代收票');"
            "insert into bm_pzzgb(PJLXBM,PJBM,PJZGBM,PJZGMC) values(2,8,3,'丙'),(2,9,4,'丁'),(1,8,3,'错'),"
            "(1,5,1,'甲'),(2,10,6,'己');"
            "insert into bdc_pjdt(PJLX,PJBM,ZGBM,QSHM,KPYBM,DQSYHM,PJSL,ZZHM) values"
            "(2,8,3,1,7,1,10,10),(2,8,3,11,7,11,10,20),(2,9,4,1,7,1,10,10),(1,5,1,1,7,1,50,50),"
            "(2,10,6,1,8,1,5,5);"));
    }

    // One case logs in as operator 8, so the operator is set again here for whatever runs next.
    void init()
    {
        OperatorId = QStringLiteral("7");
        OperatorName = QStringLiteral("张三");
        db_->exec(QStringLiteral("delete from bm_czydygsdyb"));
    }

    void listsFollowTheClass()
    {
        ui::ScriptedMessages boxes;
        // Set to 0 first, so that the 1 checked below is known to come from opening the dialog.
        PrintStyleDialogMode = 0;
        auto form = open();
        QCOMPARE(PrintStyleDialogMode, 1);
        QCOMPARE(form->windowTitle(), QStringLiteral("打印样式设置"));
        QCOMPARE(form->cbb_pjlxmc->currentText(), QStringLiteral("税票"));
        // Names and codes fill separate boxes that match index by index: 完税证 with 8, 缴款书 with 9.
        // The receipt kind 10 is missing because only operator 8 holds it.
        QCOMPARE(items(form->cbb_PJMC), (QStringList{"完税证", "缴款书"}));
        QCOMPARE(items(form->cbb_PJBM), (QStringList{"8", "9"}));
        QCOMPARE(items(form->cbb_pjzg), (QStringList{"丙", "丁"}));
        QCOMPARE(items(form->cbb_PJZGBM), (QStringList{"3", "4"}));
        QCOMPARE(items(form->cbb_dyys), (QStringList{"甲式", "乙式"}));
        // Nothing is preselected, which is what lets a save detect a box the user has not touched.
        QCOMPARE(form->cbb_PJMC->currentIndex(), -1);
        QVERIFY(form->cbb_PJMC->isVisible() && !form->cbb_PJBM->isVisible());

        // A name chosen moves its hidden code along.
        form->cbb_PJMC->setCurrentIndex(1);
        QCOMPARE(form->cbb_PJBM->currentText(), QStringLiteral("9"));

        // Changing the class refills the lists and drops the selection made above. Going back must
        // give the same two codes, not add them a second time.
        chooseClass(*form, QStringLiteral("发票"));
        QCOMPARE(items(form->cbb_PJMC), QStringList{"建安发票"});
        QCOMPARE(items(form->cbb_pjzg), QStringList{"甲"});
        QCOMPARE(form->cbb_PJMC->currentIndex(), -1);
        chooseClass(*form, QStringLiteral("税票"));
        QCOMPARE(items(form->cbb_PJBM), (QStringList{"8", "9"}));
        QVERIFY(boxes.texts().isEmpty());
    }

    // kind and series are list indexes, and -1 leaves the box without a choice. The expected
    // message is for the first empty box in the order name, series, style.
    void emptyBoxesAreNamedInOrder_data()
    {
        QTest::addColumn<QString>("operatorId");
        QTest::addColumn<QString>("formClass");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("series");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focused");
        QTest::newRow("nothing chosen") << "7" << "税票" << -1 << -1 << "选择票据名称！" << "cbb_PJMC";
        // The series is chosen here, yet the name is still the one asked for, because it comes
        // first.
        QTest::newRow("only the series") << "7" << "税票" << -1 << 0 << "选择票据名称！" << "cbb_PJMC";
        QTest::newRow("no series") << "7" << "税票" << 0 << -1 << "选择票据字轨(代码)！" << "cbb_pjzg";
        QTest::newRow("no style") << "7" << "税票" << 0 << 0 << "选择打印样式！" << "cbb_dyys";
        // An operator with receipt stock only has no invoice kind to choose.
        QTest::newRow("invoices without invoice stock") << "8" << "发票" << -1 << -1 << "选择票据名称！" << "cbb_PJMC";
    }

    void emptyBoxesAreNamedInOrder()
    {
        QFETCH(QString, operatorId);
        QFETCH(QString, formClass);
        QFETCH(int, kind);
        QFETCH(int, series);
        QFETCH(QString, message);
        QFETCH(QString, focused);
        // Set before the dialog opens, since its lists depend on the operator.
        OperatorId = operatorId;
        ui::ScriptedMessages boxes;
        auto form = open();
        chooseClass(*form, formClass);
        if (operatorId == QLatin1String("8"))
            QCOMPARE(form->cbb_PJMC->count(), 0);
        form->cbb_PJMC->setCurrentIndex(kind);
        form->cbb_pjzg->setCurrentIndex(series);
        form->btn1Click();
        QCOMPARE(boxes.texts(), QStringList{message});
        QCOMPARE(boxes.shown().first().caption, QStringLiteral("错误提示"));
        // focusWidget may be null; the empty name then fails the comparison instead of crashing
        // the test.
        QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), focused);
        QVERIFY(form->isVisible());
        QCOMPARE(assignments(), 0);
    }

    // A disabled assignment blocks a new one just as an enabled one does.
    void anExistingAssignmentIsRefused_data()
    {
        QTest::addColumn<int>("enabled");
        QTest::newRow("enabled") << 1;
        QTest::newRow("disabled") << 0;
    }

    void anExistingAssignmentIsRefused()
    {
        QFETCH(int, enabled);
        db_->exec(QStringLiteral("insert into bm_czydygsdyb(CZYBM,PJLXBM,PJBM,PJZGBM,DYSYBM,QYBJ) values(7,2,9,4,1,%1)")
                      .arg(enabled));
        ui::ScriptedMessages boxes;
        auto form = open();
        form->cbb_PJMC->setCurrentText(QStringLiteral("缴款书"));
        form->cbb_pjzg->setCurrentText(QStringLiteral("丁"));
        // The stored row has style 1 and this is style 2, so the refusal rests on kind and series
        // and not on the style.
        form->cbb_dyys->setCurrentText(QStringLiteral("乙式"));
        // Focus starts on another box, so finding it on the name box afterwards shows that the
        // refusal moved it.
        form->cbb_dyys->setFocus();
        form->btn1Click();
        QCOMPARE(boxes.texts(), QStringList{"该票据类型已经存在，请重新选择！"});
        QVERIFY(form->cbb_PJMC->hasFocus());
        QVERIFY(form->isVisible());
        // Still one row, with its old style and its old enabled flag: the refused save did not
        // update it either.
        QCOMPARE(db_->value(QStringLiteral("select concat(count(*),':',max(DYSYBM),':',max(QYBJ)) from bm_czydygsdyb")),
                 QStringLiteral("1:1:%1").arg(enabled));
    }

    void aNewAssignmentIsAddedShownAndCloses()
    {
        // The same kind and series of another operator or class do not count.
        db_->exec(QStringLiteral("insert into bm_czydygsdyb(CZYBM,PJLXBM,PJBM,PJZGBM,DYSYBM) values(8,2,9,4,1),"
                                 "(7,1,9,4,1)"));
        ui::ScriptedMessages boxes;
        DictionaryKind = 11;
        auto editor = std::make_unique<TFrmXTWH_SJZD_XMZT>();
        // The unique_ptr owns the editor; if closing deleted it as well, it would be destroyed
        // twice.
        editor->setAttribute(Qt::WA_DeleteOnClose, false);
        FrmXTWH_SJZD_XMZT = editor.get();
        editor->show();
        // Finds the row by the name in column 1 and returns the style in column 3. "(none)" tells
        // a missing row from one whose style is empty.
        const auto styleOf = [&](const QString &kind) {
            for (int r = 0; r < editor->Grid()->rowCount(); ++r)
                if (editor->Grid()->item(r, 1)->text() == kind)
                    return editor->Grid()->item(r, 3)->text();
            return QStringLiteral("(none)");
        };
        QCOMPARE(styleOf(QStringLiteral("缴款书")), QString());

        // Opened through its opener, as the dictionary editor's window does.
        RegisterReceiptsFormOpeners();
        const FormOpener *opener = FindFormOpener(QStringLiteral("TFrmkpypjdyys"));
        QVERIFY(opener);
        // A QPointer turns null when the dialog is deleted, so it cannot be left dangling.
        QPointer<QWidget> created = opener->create(editor.get());
        QCOMPARE(opener->instance(), created.data());
        auto *form = qobject_cast<TFrmkpypjdyys *>(created.data());
        QVERIFY(form);
        form->show();
        form->cbb_PJMC->setCurrentText(QStringLiteral("缴款书"));
        form->cbb_pjzg->setCurrentText(QStringLiteral("丁"));
        form->cbb_dyys->setCurrentText(QStringLiteral("乙式"));
        form->btn1Click();
        QVERIFY(boxes.texts().isEmpty());
        // Class 2, kind 9, series 4, style 2 (乙式), and 1 because a new assignment is enabled.
        QCOMPARE(db_->value(QStringLiteral("select group_concat(concat(PJLXBM,':',PJBM,':',PJZGBM,':',DYSYBM,':',QYBJ)) "
                                           "from bm_czydygsdyb where CZYBM=7 and PJLXBM=2")),
                 QStringLiteral("2:9:4:2:1"));
        // The two rows seeded above plus the new one.
        QCOMPARE(assignments(), 3);
        // The open editor shows the new style without being reopened.
        QCOMPARE(styleOf(QStringLiteral("缴款书")), QStringLiteral("乙式"));
        QCOMPARE(form->result(), int(QDialog::Accepted));
        QVERIFY(!form->isVisible());
        // Accepting only hides the dialog, so it is deleted here, after which the opener must no
        // longer report an instance.
        delete form;
        QVERIFY(!opener->instance());
        // Puts an empty opener under the same name, so the registration does not outlast the test.
        RegisterFormOpener(QStringLiteral("TFrmkpypjdyys"), FormOpener{});
    }
};

QTEST_MAIN(TestPrintStyleAssignment)
#include "tst_printstyleassignment.moc"
