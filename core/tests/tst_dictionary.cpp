/*
 * Runs the dictionary helpers against a real MySQL database and against Qt widgets, checking
 * return values, combo contents, message boxes and focus. The first slot creates the database,
 * points the program's connection globals at it, connects and inserts a small set of rows; the
 * fillers and look-ups then read those rows, so their expected lists follow from that one insert
 * block. Qt Test runs the private slots in the order they are declared, with initTestCase first.
 * Tests of keys, required fields and linked combos need no rows and build their own widgets. The
 * last test writes a system parameter and reads back the globals derived from it.
 */
#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

#include "datamodule.h"
#include "dictionary.h"
#include "globals.h"
#include "messages.h"
#include "sysparams.h"
#include "tepdatetimepickerfornull.h"
#include "testdatabase.h"

namespace {

// Collects the item texts in list order, so that a whole combo can be compared in one check and a
// failure shows which entry differs.
QStringList items(const QComboBox &combo)
{
    QStringList list;
    for (int i = 0; i < combo.count(); ++i)
        list << combo.itemText(i);
    return list;
}

// Puts a combo into a known state. The index is set last because adding items to an empty combo
// selects an item by itself, which would override an earlier choice.
void setItems(QComboBox &combo, const QStringList &list, int current)
{
    combo.clear();
    combo.addItems(list);
    combo.setCurrentIndex(current);
}

}  // namespace

// Code-table fillers and look-ups on a real database; combo keys, required
// fields and the other form helpers offscreen.
class TestDictionary : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    // Declared after db_, so it is destroyed first: members go in reverse order, and the data
    // module is gone before its database is.
    std::unique_ptr<TDM> dm_;

private slots:
    void initTestCase()
    {
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        // The connection globals must hold the test database's values before ConnectAllServers
        // runs, and the TDM must exist by then too.
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        // The rows are chosen for their edge cases: QYBJ 0 marks entries some fillers leave out, a
        // doubled quote stores the name O'Neil证, JYM is not given and so stays null, and some
        // project types name themselves or each other as parent. Changing a row here can change
        // expected lists in several tests.
        db_->exec(
            "insert into bm_zjlx(ZJLXBM,ZJLX,QYBJ) values(1,'身份证',1),(2,'护照',1),(3,'军官证',0),(4,'O''Neil证',1);"
            "insert into bm_spdwlx(SPDWLXBM,SPDWLXDM,SPDWLX) values(1,'11','规划'),(2,'22','国土');"
            "insert into bdc_spdw(DWBM,DWDM,DWMC,DWLXBM,SWJBM) values(5,'a','规划局',11,1),(6,'b','国土局',22,1),"
            "(7,'c','规划分局',11,1);"
            "insert into bm_xmlx(XMLXBM,XMLXDM,XMLX,XMLXBM_SJ,QYBJ) values(1100,'1','住宅',1000,1),"
            "(1200,'2','商业',1000,1),(1110,'3','普通住宅',1100,1),(1120,'4','别墅',1100,1),"
            "(1130,'5','停用',1100,0),(1300,'6','自身',1300,1),(1500,'7','甲',1600,1),(1600,'8','乙',1500,1);"
            "insert into bm_pjbm(PJLX,PJBM,PJMC,QYBJ) values(1,10001,'普通发票',1),(1,30001,'收据',1),"
            "(1,80001,'完税证',1),(2,10002,'另一类',1);"
            "insert into bm_pzzgb(PJLXBM,PJBM,PJZGBM,PJZGMC,PJDM) values(1,10001,2,'字轨二','B01'),"
            "(1,10001,1,'字轨一','A01'),(2,10001,3,'字轨三','C01');"
            "insert into bm_dmdyb(dm,bm,fcount) values('QY','BDC_SWDJZB',12);"
            "insert into bm_xmlb(XMLBBM,XMLBDM,XMLB) values(1,'100','房地产'),(2,'0200','建安');"
            "insert into bm_xmyt(XMYTBM,XMYTDM,XMYT,XMLBBM) values(11,'a','住宅用',1),(12,'b','厂房',2);");
    }

    void fillCodeNameCombos()
    {
        // Message boxes raised by the helpers are recorded here. Texts add up until clear(), so
        // each group of checks clears them before expecting a single message.
        ui::ScriptedMessages boxes;
        QComboBox names, codes;
        // no rows: false, and the lists keep their items and selection
        setItems(names, {"x", "y"}, 1);
        // The values 8 and 9 occur in no table, so finding them afterwards proves that the failed
        // fills did not touch the list.
        setItems(codes, {"8", "9"}, 1);
        QVERIFY(!FillCodeNameCombos("bm_zspm", "ZSPM", "ZSPMBM", "", &names, &codes, true));
        // The table has four rows but none with QYBJ 9, so a condition that matches nothing counts
        // as no rows, just like the empty table above.
        QVERIFY(!FillCodeNameCombos("BM_ZJLX", "ZJLX", "ZJLXBM", "", &names, &codes, true, "where QYBJ=9"));
        QCOMPARE(items(names), QStringList({"x", "y"}));
        QCOMPARE(items(codes), QStringList({"8", "9"}));
        QCOMPARE(names.currentIndex(), 1);
        QVERIFY(boxes.texts().isEmpty());

        // names and codes in step, ordered by name, blank first item in both
        QVERIFY(FillCodeNameCombos("BM_ZJLX", "ZJLX", "ZJLXBM", "", &names, &codes, true, "where QYBJ=1"));
        QCOMPARE(items(names), QStringList({"", "O'Neil证", "护照", "身份证"}));
        QCOMPARE(items(codes), QStringList({"", "4", "2", "1"}));
        // Naming ZJLXBM as the order field sorts by code instead. Without a condition the QYBJ 0
        // row is back, and without the blank flag the list starts at code 1.
        QVERIFY(FillCodeNameCombos("BM_ZJLX", "ZJLX", "ZJLXBM", "ZJLXBM", &names, &codes, false));
        QCOMPARE(items(codes), QStringList({"1", "2", "3", "4"}));
        // a filled pair has no choice made yet: a required list is not passed
        // on its first item
        QCOMPARE(names.currentIndex(), -1);
        QCOMPARE(codes.currentIndex(), -1);
        QVERIFY(names.currentText().isEmpty());

        // a failing statement: the box names table and field, the lists stay
        QVERIFY(!FillCodeNameCombos("BM_NOPE", "ZJLX", "ZJLXBM", "", &names, &codes, true));
        QCOMPARE(boxes.texts(), QStringList{"获取数据失败！详细错误：BM_NOPE-ZJLX"});
        QCOMPARE(boxes.shown().first().caption, QString("信息提示"));
        // The four items are those of the last successful fill.
        QCOMPARE(names.count(), 4);
        boxes.clear();
        // The silent variant also returns false for the unknown table, but raises no box, so
        // callers have to look at the result.
        QVERIFY(!FillCodeNameCombosSilent("BM_NOPE", "ZJLX", "ZJLXBM", "", &names, &codes, true));
        QVERIFY(boxes.texts().isEmpty());
        QVERIFY(FillCodeNameCombosSilent("BM_ZJLX", "ZJLX", "ZJLXBM", "", &names, &codes, false, "where QYBJ=0"));
        QCOMPARE(items(names), QStringList{"军官证"});
    }

    void otherFillers()
    {
        QComboBox names, codes;
        // No condition is passed, yet 军官证 with QYBJ 0 is missing: this filler leaves disabled rows
        // out by itself. The order is by code 1, 2, 4.
        QVERIFY(FillComboDistinct("BM_ZJLX", "ZJLX", "ZJLXBM", true, &names));
        QCOMPARE(items(names), QStringList({"", "身份证", "护照", "O'Neil证"}));
        QCOMPARE(names.currentIndex(), -1);
        // Unlike FillCodeNameCombos, which shows a box and returns false, this filler lets the
        // database error reach its caller.
        QVERIFY_THROWS_EXCEPTION(DbError, FillComboDistinct("BM_NOPE", "ZJLX", "", false, &names));

        // The code combo is optional here. Three items mean the old list was replaced, the
        // disabled row was skipped and no blank was added.
        QVERIFY(FillCodeNameCombosEnabled("BM_ZJLX", "ZJLX", "ZJLXBM", &names, nullptr));
        QCOMPARE(names.count(), 3);
        QCOMPARE(names.currentIndex(), -1);

        // offices of one kind; the kind value is a value, not SQL
        QVERIFY(FillCodeNameCombosJoin("BDC_SPDW", "DWMC", "DWBM", "DWLXBM", "BM_SPDWLX", "SPDWLXDM", "SPDWLXBM", "1",
                                       &names, &codes, true));
        QCOMPARE(items(names), QStringList({"", "规划局", "规划分局"}));
        QCOMPARE(items(codes), QStringList({"", "5", "7"}));
        // The quote has to stay inside the value. If it ended the literal, the condition would
        // hold for every row and the call would return true; instead nothing matches and the three
        // items remain.
        QVERIFY(!FillCodeNameCombosJoin("BDC_SPDW", "DWMC", "DWBM", "DWLXBM", "BM_SPDWLX", "SPDWLXDM", "SPDWLXBM",
                                        "9' or '1'='1", &names, &codes, false));
        QCOMPARE(names.count(), 3);
        // a kind value given as a number compares as one, also with a text column
        QVERIFY(FillCodeNameCombosJoin("BM_XMYT", "XMYT", "XMYTBM", "XMLBBM", "BM_XMLB", "XMLBBM", "XMLBDM", "200",
                                       &names, &codes, false));
        QCOMPARE(items(names), QStringList{"厂房"});
        QCOMPARE(items(codes), QStringList{"12"});

        // types used by the offices, with and without a condition
        QVERIFY(FillCodeNameCombosWhere("BDC_SPDW", "DWLXBM", "BM_SPDWLX", "SPDWLXDM", "SPDWLX", "SPDWLXBM", "",
                                        &names, &codes));
        QCOMPARE(names.count(), 2);
        // Office 6 has kind 22, which leaves 国土 alone. The condition names its table because the
        // query spans two.
        QVERIFY(FillCodeNameCombosWhere("BDC_SPDW", "DWLXBM", "BM_SPDWLX", "SPDWLXDM", "SPDWLX", "SPDWLXBM",
                                        "BDC_SPDW.DWBM=6", &names, nullptr));
        QCOMPARE(items(names), QStringList{"国土"});
        QCOMPARE(names.currentIndex(), -1);
        QCOMPARE(codes.count(), 2);  // no code combo given: left alone
    }

    void projectTypeTree()
    {
        QComboBox names, codes;
        // One item is put in beforehand to show that this filler appends, where the code-name
        // fillers above replace the list.
        names.addItem("已有");
        codes.addItem("0");
        // Under 1000 come 1200 and 1100. Then their children follow: 1200 has none, 1100 has 1120
        // and 1110, while 1130 is disabled.
        QVERIFY(FillProjectTypeCombos(&names, &codes, 1000));
        // a level, then the subtree of each member in order; disabled types left out
        QCOMPARE(items(names), QStringList({"已有", "商业", "住宅", "别墅", "普通住宅"}));
        QCOMPARE(items(codes), QStringList({"0", "1200", "1100", "1120", "1110"}));
        // A parent without children gives false and adds nothing, so the five entries stay.
        QVERIFY(!FillProjectTypeCombos(&names, &codes, 9999));
        QCOMPARE(names.count(), 5);

        // a type that is its own parent is listed, not descended into; a loop ends
        names.clear();
        codes.clear();
        QVERIFY(FillProjectTypeCombos(&names, &codes, 1300));
        QCOMPARE(items(codes), QStringList{"1300"});
        QCOMPARE(names.currentIndex(), -1);  // appending chooses nothing
        QCOMPARE(codes.currentIndex(), -1);
        names.clear();
        codes.clear();
        // Under 1500 comes 1600, and under 1600 comes 1500. Going on would list 1600 again, so the
        // walk has to stop at a type it has already listed.
        QVERIFY(FillProjectTypeCombos(&names, &codes, 1500));
        QCOMPARE(items(codes), QStringList({"1600", "1500"}));
    }

    void formCombos()
    {
        QComboBox names, codes;
        // The number picks a set of forms and is not the PJLX column: 1 gives 10001 and 80001
        // without 30001, although all three rows have PJLX 1.
        QVERIFY(FillFormKindCombos(&names, &codes, 1));
        QCOMPARE(items(names), QStringList({"普通发票", "完税证"}));
        QCOMPARE(items(codes), QStringList({"10001", "80001"}));
        QCOMPARE(names.currentIndex(), -1);
        // The second set still comes from the PJLX 1 rows; form 10002, whose PJLX is 2, does not
        // appear. The earlier list is replaced.
        QVERIFY(FillFormKindCombos(&names, &codes, 2));
        QCOMPARE(items(codes), QStringList({"10001", "30001"}));

        QComboBox formCodes, series;
        // The rows were inserted with B01 first, so A01 in front shows that the result is sorted,
        // with the series codes kept in step. C01 belongs to PJLXBM 2 and is left out.
        QVERIFY(FillFormCodeCombos(&formCodes, &series, "10001"));
        QCOMPARE(items(formCodes), QStringList({"A01", "B01"}));
        QCOMPARE(items(series), QStringList({"1", "2"}));
        QCOMPARE(formCodes.currentIndex(), -1);
        // no rows: both emptied
        QVERIFY(!FillFormCodeCombos(&formCodes, &series, "30001"));
        QCOMPARE(formCodes.count(), 0);
        QCOMPARE(series.count(), 0);
    }

    void lookups()
    {
        // The arguments are table, key field, key value, wanted field and key type; a second key
        // with its own type may follow. The type name is accepted in either case.
        QCOMPARE(GetFieldValue("BM_ZJLX", "ZJLX", "O'Neil证", "ZJLXBM", "varchar"), QString("4"));
        QCOMPARE(GetFieldValue("BM_ZJLX", "ZJLXBM", "2", "ZJLX", "INT"), QString("护照"));
        QCOMPARE(GetFieldValue("BM_ZJLX", "ZJLX", "x' or '1'='1", "ZJLXBM", "VARCHAR"), QString());
        // An empty key value is turned into a null test. JYM is null in all four rows, hence 4; a
        // comparison with an empty string would count none.
        QCOMPARE(GetFieldValue("BM_ZJLX", "JYM", "", "count(*)", "VARCHAR"), QString("4"));  // "is null"
        // Both keys must match: QYBJ 1 alone fits codes 1, 2 and 4, and the second key narrows
        // that to 4.
        QCOMPARE(GetFieldValue("BM_ZJLX", "QYBJ", "1", "ZJLX", "INT", "ZJLXBM", "4", "INT"), QString("O'Neil证"));
        QCOMPARE(GetFieldValue("BM_ZJLX", "QYBJ", "1", "ZJLXBM", "INT", "ZJLX", "护照", "VARCHAR"), QString("2"));
        // a number key that is no number is an error, not a match
        QVERIFY_THROWS_EXCEPTION(DbError, GetFieldValue("BM_ZJLX", "ZJLXBM", "2 or 1=1", "ZJLX", "INT"));
        QVERIFY_THROWS_EXCEPTION(DbError, GetFieldValue("BM_NOPE", "A", "1", "B", "INT"));

        // Each field adds a bar, its name, another bar and its value. There is no closing bar, so
        // a row whose last field is null ends with the bar after the name.
        QCOMPARE(GetQueryRowText("select ZJLXBM,ZJLX,JYM from BM_ZJLX where ZJLXBM=1"),
                 QString("|ZJLXBM|1|ZJLX|身份证|JYM|"));
        QCOMPARE(GetQueryRowText("select * from BM_ZJLX where ZJLXBM=99"), QString());
        // A failing statement gives the same empty text as a query without rows, so the result
        // cannot tell the two apart. GetRowByKeys below throws instead.
        QCOMPARE(GetQueryRowText("select * from BM_NOPE"), QString());

        // the second key counts only with both field and value
        QCOMPARE(GetRowByKeys("BM_ZJLX", "ZJLX", "护照", "QYBJ", ""), QString("|ZJLXBM|2|ZJLX|护照|QYBJ|1|JYM|"));
        QCOMPARE(GetRowByKeys("BM_ZJLX", "ZJLX", "护照", "QYBJ", "0"), QString());
        QCOMPARE(GetRowByKeys("BM_ZJLX", "ZJLX", "O'Neil证"), QString("|ZJLXBM|4|ZJLX|O'Neil证|QYBJ|1|JYM|"));
        // The text starts with a bar, so section 0 is empty, 1 is the field name and 2 its value.
        // Codes 1, 2 and 4 match, and the last one is returned.
        QCOMPARE(GetRowByKeys("BM_ZJLX", "QYBJ", "1").section('|', 2, 2), QString("4"));  // the last row
        QVERIFY_THROWS_EXCEPTION(DbError, GetRowByKeys("BM_NOPE", "A", "1"));

        QVERIFY(ValueExists("O'Neil证", "ZJLX", "BM_ZJLX"));
        QVERIFY(!ValueExists("x' or '1'='1", "ZJLX", "BM_ZJLX"));
        QVERIFY(!ValueExists("护照", "ZJLX", "BM_ZJLX", "QYBJ=0"));
        QVERIFY(ValueExists("军官证", "ZJLX", "BM_ZJLX", "QYBJ=0"));
        // An unknown table also reads as not existing; no exception reaches the caller.
        QVERIFY(!ValueExists("1", "A", "BM_NOPE"));

        // Both strings are passed by reference and start with dummy values, so the checks below
        // prove that the call overwrote them.
        QString table = "t", count = "c";
        QVERIFY(GetCodeMapping("QY", table, count));
        QCOMPARE(table, QString("BDC_SWDJZB"));
        QCOMPARE(count, QString("12"));
        QVERIFY(!GetCodeMapping("QY' or '1'='1", table, count));
    }

    void quoteTrimmedRoundTrip()
    {
        // The text combines outer blanks, a backslash directly before a quote, and a non-ASCII
        // character. Reading it back from the server shows whether the literal was understood as
        // meant.
        const QString text = " O'Brien \\' 淺 ";
        QCOMPARE(QuoteTrimmed("  a'b "), QString("'a''b'"));
        // DM is the global data module, so this works only after initTestCase has created and
        // connected it.
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        q.SetSQL("select " + QuoteTrimmed(text) + " as v");
        q.Open();
        QCOMPARE(q.FieldByName("v").AsString(), text.trimmed());
    }

    void initialJumps()
    {
        // The window has to be exposed because the test opens the drop-down list and sends real
        // key events.
        QWidget window;
        auto *combo = new QComboBox(&window);
        combo->addItems({"北京", "上海", "深圳", "苏州", "天津"});
        combo->setCurrentIndex(-1);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy changed(combo, &QComboBox::currentIndexChanged);

        // This only reports the position. Had it also selected item 1, the walk below would start
        // at 2.
        QCOMPARE(ComboFindByInitial(combo, 'S'), 1);
        // the same letter walks through its items and comes back to the first
        QList<int> walk;
        for (int i = 0; i < 4; ++i) {
            // The search starts after the current item and wraps round: from -1 to 1, then 2, 3
            // and back to 1. A small letter works like a capital.
            QVERIFY(ComboInitialKeyPress(combo, 's'));
            walk << combo->currentIndex();
        }
        QCOMPARE(walk, QList<int>({1, 2, 3, 1}));
        QVERIFY(combo->view()->isVisible());  // the list is dropped down
        // A digit is not handled, so the caller can pass it on, and the selection stays.
        QVERIFY(!ComboInitialKeyPress(combo, '1'));
        QCOMPARE(combo->currentIndex(), 1);
        // a letter without items clears the selection, and that is a change
        changed.clear();
        QVERIFY(ComboInitialKeyPress(combo, 'Z'));
        QCOMPARE(combo->currentIndex(), -1);
        QCOMPARE(changed.size(), 1);
        combo->hidePopup();

        // typed on the combo and in its open list
        EnableInitialJump(combo);
        combo->setFocus();
        // The selection is -1 at this point, so reaching 4 is due to this key alone.
        QTest::keyClick(combo, Qt::Key_T);
        QCOMPARE(combo->currentIndex(), 4);
        QTRY_VERIFY(combo->view()->isVisible());
        // With the list open, keys go to the view and not to the combo, so both need the jump. The
        // highlighted row has to move along with the index.
        QTest::keyClick(combo->view(), Qt::Key_B);
        QCOMPARE(combo->currentIndex(), 0);
        QCOMPARE(combo->view()->currentIndex().row(), 0);
        combo->hidePopup();
    }

    void filterNumberKey_data()
    {
        // The column names must match the QFETCH names in filterNumberKey, and each row's values
        // must follow this order.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QChar>("key");
        QTest::addColumn<bool>("passes");
        // The caret counts the characters to its left, so 5 is the end of 12.34, where both
        // decimals are already used.
        QTest::newRow("third decimal refused") << "12.34" << 5 << 2 << QChar('5') << false;
        QTest::newRow("digit before the point") << "12.34" << 1 << 2 << QChar('5') << true;
        // Caret 2 lies just left of the point. The new digit joins the whole part, so the full
        // decimals do not matter.
        QTest::newRow("digit right before the point") << "12.34" << 2 << 2 << QChar('5') << true;
        QTest::newRow("second decimal") << "12.3" << 4 << 2 << QChar('4') << true;
        QTest::newRow("minus at the start") << "12" << 0 << 2 << QChar('-') << true;
        QTest::newRow("minus elsewhere") << "12" << 1 << 2 << QChar('-') << false;
        // The position alone would allow this minus, but the text already has one.
        QTest::newRow("second minus") << "-12" << 0 << 2 << QChar('-') << false;
        QTest::newRow("point without decimals") << "12" << 2 << 0 << QChar('.') << false;
        QTest::newRow("second point") << "1.2" << 3 << 2 << QChar('.') << false;
        QTest::newRow("letter") << "12" << 2 << 2 << QChar('a') << false;
        QTest::newRow("comma") << "12" << 2 << 2 << QChar(',') << false;
        // Control characters pass even though the decimals are full; otherwise a full field could
        // no longer be corrected.
        QTest::newRow("backspace") << "12.34" << 5 << 2 << QChar(8) << true;
        QTest::newRow("Ctrl+C") << "12.34" << 5 << 2 << QChar(3) << true;
        QTest::newRow("Enter") << "12.34" << 5 << 2 << QChar(13) << true;
        QTest::newRow("area, four decimals") << "1.234" << 5 << 4 << QChar('5') << true;
    }
    void filterNumberKey()
    {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(int, decimals);
        QFETCH(QChar, key);
        QFETCH(bool, passes);
        // A refused key comes back as the zero character, an accepted one unchanged.
        QCOMPARE(FilterNumberKey(text, caret, decimals, key), passes ? key : QChar(0));
        QLineEdit edit(text);
        // A line edit created with text has its cursor at the end, so the caret must be set for
        // this overload to see the same situation as the one above.
        edit.setCursorPosition(caret);
        QCOMPARE(FilterNumberKey(&edit, decimals, key), passes ? key : QChar(0));
    }

    void requiredFields()
    {
        QWidget form;
        auto *box = new QGroupBox(&form);
        // Tag ties a label to its edit. The helper returns a plain QWidget pointer, which is why
        // the results are cast back below.
        const auto tagged = [](QWidget *w, int tag) {
            w->setProperty("Tag", tag);
            return w;
        };
        tagged(new QLabel("姓名*", box), 1);
        auto *name = static_cast<QLineEdit *>(tagged(new QLineEdit("张三", &form), 1));
        tagged(new QLabel("证件号*", box), 2);
        auto *other = new QLineEdit(&form);  // untagged, unlabelled
        auto *idNo = static_cast<QLineEdit *>(tagged(new QLineEdit("  ", &form), 2));
        // No star in the caption, so the empty edit with Tag 3 must never be reported.
        tagged(new QLabel("备注", box), 3);
        tagged(new QLineEdit(&form), 3);
        tagged(new QLabel("外部*", &form), 4);  // not in the container
        tagged(new QLineEdit(&form), 4);
        tagged(new QLabel("开工日期*", box), 5);
        auto *date = static_cast<TepDateTimePickerForNull *>(tagged(new TepDateTimePickerForNull(&form), 5));
        // Created empty and before its label, so the pairing cannot depend on which of the two
        // comes first.
        auto *kind = static_cast<QComboBox *>(tagged(new QComboBox(&form), 6));
        tagged(new QLabel("类型*", box), 6);
        auto *layout = new QVBoxLayout(&form);
        // Only direct children go into the layout; the labels must stay inside the group box,
        // because that is the container being searched.
        for (QWidget *w : form.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            layout->addWidget(w);
        form.show();
        // Focus can be checked only in an active window. Focus is then parked on an edit outside
        // the rules, so that any move is visible.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        other->setFocus();

        ui::ScriptedMessages boxes;
        // Blanks count as empty. The combo is empty too, but the check stops at the first failure,
        // so there is one message, made from the caption without its star.
        QVERIFY(!CheckRequiredFields(&form, box));
        QCOMPARE(boxes.texts(), QStringList{"证件号不能为空！"});
        QCOMPARE(boxes.shown().first().caption, QString("错误提示"));
        QCOMPARE(boxes.shown().first().icon, ui::Icon::Warning);
        QTRY_COMPARE(QApplication::focusWidget(), idNo);

        // a disabled edit is reported but not focused
        boxes.clear();
        idNo->setEnabled(false);
        // Focus is parked again after disabling, since a disabled widget cannot hold it; the
        // following check would otherwise compare with an unknown widget.
        other->setFocus();
        QVERIFY(!CheckRequiredFields(&form, box));
        QCOMPARE(boxes.texts(), QStringList{"证件号不能为空！"});
        QCOMPARE(QApplication::focusWidget(), other);
        idNo->setEnabled(true);

        // the unchecked date box fails and keeps no focus; then the empty combo
        boxes.clear();
        idNo->setText("110105194912310021");
        date->setChecked(false);
        QVERIFY(!CheckRequiredFields(&form, box));
        QCOMPARE(boxes.texts(), QStringList{"开工日期不能为空！"});
        QCOMPARE(QApplication::focusWidget(), other);
        date->setChecked(true);
        QVERIFY(!CheckRequiredFields(&form, box));
        QCOMPARE(boxes.texts().last(), QString("类型不能为空！"));
        QTRY_COMPARE(QApplication::focusWidget(), kind);
        // The first item added to an empty combo becomes current, which is enough to fill the
        // field.
        kind->addItem("一般");
        boxes.clear();
        QVERIFY(CheckRequiredFields(&form, box));
        QVERIFY(boxes.texts().isEmpty());

        // a label with Tag 0 pairs with every untagged edit, not with the line
        // edits inside the date box and the combo box
        auto *untagged = new QLabel("名称*", box);
        // With this edit filled the whole form passes, although the label pairs with every edit
        // that has no tag. Clearing it gives exactly one message.
        other->setText("x");
        QVERIFY(CheckRequiredFields(&form, box));
        other->clear();
        QVERIFY(!CheckRequiredFields(&form, box));
        QCOMPARE(boxes.texts(), QStringList{"名称不能为空！"});
        delete untagged;
        Q_UNUSED(name);
    }

    // An emptied list announces -1 again and again; with one box in two links
    // and one pair linked twice, that used to recurse until the stack ran out.
    void linkedPairsSettleWithAnEmptiedList()
    {
        // The box names belongs to two links, and the pair other and names is linked twice. Each
        // index change therefore comes back along several paths.
        QComboBox codes, names, other;
        codes.addItems({"2", "1"});
        names.setEditable(true);
        other.addItem("甲");
        LinkCodeNameCombos(&other, &names);
        LinkCodeNameCombos(&names, &codes);
        LinkCodeNameCombos(&other, &names);
        // From here codes is empty, so any index sent to it ends as -1. The calls below push
        // changes in from each side, and the test passes only if they all return.
        codes.clear();
        names.setCurrentIndex(0);
        codes.setCurrentIndex(3);
        other.addItem("乙");
        names.addItem("x");
        QCOMPARE(codes.currentIndex(), -1);
        // Only equality is checked here; which index the pair settles on is left open.
        QCOMPARE(other.currentIndex(), names.currentIndex());
        // the pair still follows each other once the list is filled again
        codes.addItems({"7", "8"});
        // Index 1 is valid in other but not in names, which therefore drops to -1, and that
        // travels back to other.
        other.setCurrentIndex(1);
        QCOMPARE(names.currentIndex(), -1);  // names holds one item only
        QCOMPARE(other.currentIndex(), -1);  // and the pair stays in step
        names.addItem("y");
        // Now all three lists have an item 1, so one change moves the whole chain: codes to 8 and
        // other to 1.
        names.setCurrentIndex(1);
        QCOMPARE(codes.currentText(), QString("8"));
        QCOMPARE(other.currentIndex(), 1);
    }

    void linkedPairsAndValues()
    {
        QComboBox names, codes;
        names.addItems({"", "身份证", "护照"});
        codes.addItems({"", "1", "2"});
        LinkCodeNameCombos(&names, &codes);
        names.setCurrentIndex(2);
        QCOMPARE(codes.currentText(), QString("2"));
        // loading a record selects by code; the name follows
        QVERIFY(ComboSelectText(&codes, "1"));
        QCOMPARE(names.currentText(), QString("身份证"));
        // A text that is not found clears the selection, and the link carries this over, so no
        // name from the previous record remains.
        QVERIFY(!ComboSelectText(&codes, "9"));
        QCOMPARE(codes.currentIndex(), -1);
        QCOMPARE(names.currentIndex(), -1);
        QCOMPARE(ComboIndexOf(&names, "护照"), 2);
        // The whole text has to match; the first character of an item is not enough.
        QCOMPARE(ComboIndexOf(&names, "护"), -1);

        // a disabled combo keeps the normal text colour
        QVERIFY(PaintComboText(&names));
        names.setEnabled(false);
        QCOMPARE(names.palette().color(QPalette::Disabled, QPalette::ButtonText),
                 names.palette().color(QPalette::Active, QPalette::ButtonText));
        QLineEdit notCombo;
        // A widget that is no combo also gives true, so the result does not tell whether the
        // argument was one.
        QVERIFY(PaintComboText(&notCombo));

        QLineEdit a, b;
        TepDateTimePickerForNull c;
        // The first field says whether an entry is active, followed by two widget pointers, the
        // second of which may be null.
        const TFormInterfaceControl controls = {{false, &a, nullptr}, {true, &b, &a}, {true, &c, nullptr}};
        // Entry 0 holds the widget but is inactive. Entry 1 is active and has it as its second
        // pointer, so the result is 1. Inactive entries still count in the index.
        QCOMPARE(FindControlIndex(&a, controls), 1);  // the first active entry
        QCOMPARE(FindControlIndex(&names, controls), -1);
        QCOMPARE(FindFilledControlIndex(controls, false, &a, &b, &c), 2);  // only the date box has a value
        c.setChecked(false);
        QCOMPARE(FindFilledControlIndex(controls, false, &a, &b, &c), -1);
        // The date box is still unchecked, so this text is the only value left and entry 1 is
        // found.
        b.setText("x");
        QCOMPARE(FindFilledControlIndex(controls, false, &a, &b, &c), 1);
        QCOMPARE(FindFilledControlIndex(controls, true, &a, &b, &c), -1);
        QVERIFY(!ControlHasValue(nullptr));
        // A label has no value in this sense, even with text. Its parent a deletes it at the end
        // of the test.
        QVERIFY(!ControlHasValue(new QLabel("x", &a)));
    }

    void mzhbjFilters()
    {
        // The parameter must be stored before LoadMzhbjFilters, which sets the two globals from
        // it.
        QVERIFY(SetSysParam("100", "dwsx", "11000"));
        QVERIFY(LoadMzhbjFilters());
        QCOMPARE(MzhbjFilterList, QString("4,2,1"));
        QCOMPARE(DwsxFirstFlag, QString("1"));
        // Only the first digit differs from the previous value. The flag follows it from 1 to 0,
        // and the list changes with it, so a second load replaces the earlier result.
        QVERIFY(SetSysParam("100", "dwsx", "01000"));
        QVERIFY(LoadMzhbjFilters());
        QCOMPARE(MzhbjFilterList, QString("5,1,2"));
        QCOMPARE(DwsxFirstFlag, QString("0"));
    }
};

// Supplies main with the application object that the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestDictionary)
#include "tst_dictionary.moc"
