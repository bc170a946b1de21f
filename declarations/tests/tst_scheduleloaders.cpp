/*
 * Runs the schedule loaders against one small set of work tables in a private database. The set-up
 * slot points the program's connection settings at that database, creates the data module and
 * inserts the fixture. The loader tests then fill a client data set of DM and compare its rows,
 * joined into one text, so a wrong value, a wrong order and an extra row all show up alike. The
 * tables are shared by the slots, so a slot that changes one has to put it back. The last three
 * tests cover the typing filter and the summing of amounts and read no table.
 */
#include <memory>

#include <QtTest>

#include "clientdataset.h"
#include "datamodule.h"
#include "globals.h"
#include "messages.h"
#include "scheduleloaders.h"
#include "testdatabase.h"

namespace {

// Work tables of a running declaration. Real estate: R1 (declared) with a
// house H1 of 90 m2 (sale 900, advance 100, pre-sale turned into the sale
// 50), a house H2 without income rows and a house H3 of area 0 with a sale;
// R2 (not declared) without income rows. Construction: "12" (not declared)
// and "112" and "13" (declared), each with income; "14" without income rows.
// "12" and "112" both have equipment and materials.
const char *const kFixture =
    "insert into bm_zspm (ZSPMBM, ZSPM, SL, NSQXBM, YSJCBM, SZBM) values (1080001, '土地增值税', 0.01, 1, 31, 1080000),"
    "(1140001, '资源税', 3, 1, 31, 1140000);"
    "insert into bm_fclx (FCLXBM, FCLXDM, FCLX) values (1, '1', '住宅');"
    "insert into bm_dz (DZBM, DZ, DZCJBM, DZBM_SJ, ZDCBJ, CJBJ) values (1, '一街', 1, 0, 1, 1);"
    "insert into bdc_fcdjb (FCNM, FCLXBM, DZBM, FH, JZMJ, CZYBM, CZRQ, BDCXMNM, FCSX) values "
    "('H1', 1, 1, '101', 90, 1, 20240101, 'R1', 1), ('H2', 1, 1, '102', 90, 1, 20240101, 'R1', 1),"
    "('H3', 1, 1, '103', 0, 1, 20240101, 'R1', 1);"
    "insert into bdcjzy_xm_tmp (XMNM, XMLBBM, XMMBBM, XMMC, FLAG, JZMJ, KSMJ, YSMJ, TDDJ, DTYZBJ, SFCZFBGC) values "
    "('R1', 100, 1, '甲', 1, 1200, 10000, 4000, '一级', 1, 0), ('R2', 100, 1, '乙', 0, 0, 0, 0, NULL, 0, 0),"
    "('12', 200, 4, '十二', 0, 0, 0, 0, NULL, NULL, 1), ('112', 200, 4, '一一二', 1, 0, 0, 0, NULL, NULL, 0),"
    "('13', 200, 4, '十三', 1, 0, 0, 0, NULL, NULL, 0), ('14', 200, 4, '十四', 1, 0, 0, 0, NULL, NULL, 0);"
    "insert into bm_hymb_tmp (XMLBBM, XMNM, FCNM, XH, ZSXH, ZSPMBM, SL, DKDJBJ, KSMJ, YSMJ, SR) values "
    "(100, 'R1', 'H3', 3, 3, 1150001, 6, 0, 10000, 4000, 60), (100, 'R1', 'H3', 4, 4, 1080001, 0.01, 0, 10000, 4000, 333.33),"
    "(100, 'R1', 'H3', 5, 5, 1140001, 3, 0, 10000, 4000, 1.5), (100, 'R1', 'H3', 6, 4, 1040001, 0.07, 0, 10000, 4000, 1);"
    "insert into bdc_fpdyb_tmp (XMNM, XMLBBM, FCNM, XMSRLXBM, FPHM, FPBM, ZGBM, XH, JE) values "
    "('R1', 100, 'H1', 1, 1, 1, 1, 1, 900), ('R1', 100, 'H1', 2, 2, 1, 1, 1, 100), ('R1', 100, 'H1', 4, 1, 1, 1, 1, 50),"
    "('R1', 100, 'H3', 1, 3, 1, 1, 1, 500),"
    "('12', 200, '0', 7, 4, 1, 1, 1, 1000), ('112', 200, '0', 7, 5, 1, 1, 1, 2000), ('13', 200, '0', 7, 6, 1, 1, 1, 3000);"
    "insert into jzy_sbkx_tmp (CZRQ, CZYBM, SBH, XH, JZXMNM, GRSBMC, JE, SYJE) values "
    "(20261201, 1, 1, 1, '12', '吊车', 300, 100), (20261201, 1, 1, 2, '112', '泵', 50, 20);"
    "insert into jzy_jgc_tmp (CZRQ, CZYBM, SBH, XH, JZXMNM, CLMC, JE) values "
    "(20261201, 1, 1, 1, '12', '钢材', 200), (20261201, 1, 1, 2, '112', '水泥', 70)";

// The named fields of every row, "|" between fields, "; " between rows.
QString rows(TClientDataSet &d, const QStringList &fields)
{
    // The walk moves the data set's own cursor and leaves it at the end. A caller that wants a
    // certain row afterwards has to position the cursor again, as schedule2 does with First().
    QStringList out;
    for (d.First(); !d.Eof(); d.Next()) {
        QStringList row;
        for (const QString &f : fields)
            row << d.FieldString(f);
        // An empty field still gets its place between two bars, so a missing unit price reads as
        // "||" and cannot be mistaken for a shifted column.
        out << row.join(QLatin1Char('|'));
    }
    return out.join(QStringLiteral("; "));
}

}  // namespace

// QtTest runs the private slots in the order they are declared, with initTestCase first; the
// loader tests rely on the data it inserts.
class TestScheduleLoaders : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    // Declared after db_ and therefore destroyed before it, so the data module is gone before the
    // database object it was connected to.
    std::unique_ptr<TDM> dm_;

private slots:
    void initTestCase()
    {
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        // Has to come before ConnectAllServers(), which would otherwise connect with whatever the
        // three globals held before.
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        db_->exec(QString::fromUtf8(kFixture));
    }

    void schedule1()
    {
        LoadSchedule1Rows();
        // R1 adds up over its houses: sales 900 + 500 = 1400, plus the advance 100 gives 1500,
        // less the 50 turned into the sale gives 1450. The unit price is 1400 / 4000 = 0.35. R2
        // has no income and no area, yet keeps its row, with zero amounts and an empty price.
        QCOMPARE(rows(DM->CxgAqy_ZHSB_DataSet1, {"xmnm", "sbbj", "jzmj", "dj", "xssr", "ysksr", "srhj", "yskzxs", "yssr"}),
                 QStringLiteral("R1|√|4000.0000|0.35|1400.00|100.00|1500.00|50.00|1450.00; "
                                "R2|×|0.0000||0.00|0.00|0.00|0.00|0.00"));
    }

    // Only houses with income rows; no unit price over an area of 0.
    void schedule11()
    {
        // The blanks around the code are deliberate: the loader has to find R1 all the same. For
        // H1 the price is 900 / 90 = 10.00, and 900 + 100 - 50 gives 950.00.
        LoadSchedule11Rows(QStringLiteral(" R1 "));
        QCOMPARE(rows(DM->CxgAqy_ZHSB_DataSet1_1, {"fcnm", "fclx", "dz", "fh", "jzmj", "dj", "srhj", "yssr"}),
                 QStringLiteral("H1|住宅|一街|101|90.0000|10.00|1000.00|950.00; H3|住宅|一街|103|0.0000||500.00|500.00"));
        // Reads the row on which rows() left the cursor. The joined text shows an empty string and
        // a null alike; this line insists on null.
        QVERIFY(DM->CxgAqy_ZHSB_DataSet1_1.FieldIsNull(QStringLiteral("dj")));
    }

    // Declared projects first; the rows are the buffer's unchanged rows, so
    // one edit is one change.
    void schedule2()
    {
        TClientDataSet &d = DM->CxgAqy_ZHSB_DataSet2;
        LoadSchedule2Rows();
        // Codes sort as text within each group, so "112" stands before "13". Materials and
        // equipment are shown beside the income but not added to it: "112" keeps a total of
        // 2000.00 despite 70.00 and 20.00. "14" has no income and is left out.
        QCOMPARE(rows(d, {"xmnm", "sbbj", "kpsr", "jgcsr", "sbjk", "srhj", "yssr", "SFCZFBGC"}),
                 QStringLiteral("112|√|2000.00|70.00|20.00|2000.00|2000.00|0; 13|√|3000.00|0.00|0.00|3000.00|3000.00|0; "
                                "12|×|1000.00|200.00|100.00|1000.00|1000.00|1"));
        // Zero here means the loader's own filling is not counted as edits; otherwise the count
        // after the single Post() below could not be 1.
        QCOMPARE(d.ChangeCount(), 0);
        d.First();
        d.SetFieldValue(QStringLiteral("dkdjsr"), QStringLiteral("10"));
        d.Post();
        QCOMPARE(d.ChangeCount(), 1);
    }

    // The rows of project "12" alone, never those of "112".
    void equipmentAndMaterials()
    {
        LoadSchedule21Rows(QStringLiteral("12"));
        // The remainder is derived: 300 - 100 = 200.00. A loose text match on the code would also
        // bring in the pump of "112".
        QCOMPARE(rows(DM->CxgAqy_ZHSB_DataSet2_1, {"xmnm", "xmmc", "grsbmc", "je", "syje", "shenje", "czrq", "xh"}),
                 QStringLiteral("12|十二|吊车|300.00|100.00|200.00|20261201|1"));
        LoadSchedule22Rows(QStringLiteral("12"));
        QCOMPARE(rows(DM->CxgAqy_ZHSB_DataSet2_2, {"xmnm", "xmmc", "clmc", "je", "CZRQ", "XH"}),
                 QStringLiteral("12|十二|钢材|200.00|20261201|1"));
    }

    void taxLines()
    {
        LoadSchedule3Rows();
        // The tax is the income times the rate, rounded to cents: 333.33 * 0.01 = 3.3333, so 3.33.
        // The fixture's 1040001 line has the same ZSXH of 4 and must not appear.
        QCOMPARE(rows(DM->CxgAqy_ZHSB_DataSet3, {"dtyzbj", "xmnm", "zspm", "xh", "sr", "sl", "bqynse", "bqybytse"}),
                 QStringLiteral("1|R1|土地增值税|4|333.33|0.010000|3.33|3.33"));
        LoadSchedule4Rows();
        TClientDataSet &land = DM->CxgAqy_ZHSB_DataSet4;
        QCOMPARE(land.RecordCount(), 1);
        land.First();
        // The unsold part of the area: (10000 - 4000) / 10000 = 0.6.
        QCOMPARE(land.FieldString("bl"), QStringLiteral("0.600000"));  // six places, as the grid shows it
        // The field ysmj is expected to hold 60.00, which is the SR of the 1150001 line, and not
        // the sold area of 4000 from the column of the same name.
        QCOMPARE(rows(land, {"kptdmj", "ksmj", "wsmj", "ysmj", "tddj"}), QStringLiteral("1200.0000|10000.0000|6000.0000|60.00|一级"));
        LoadSchedule5Rows();
        // Here the SL of 3 is an amount per unit and not a percentage: 1.5 * 3 = 4.50.
        QCOMPARE(rows(DM->CxgAqy_ZHSB_DataSet5, {"xmnm", "zspm", "sr", "bqynse"}), QStringLiteral("R1|资源税|1.50|4.50"));
    }

    // A missing table: its error once, and an empty buffer rather than a
    // partial one.
    void failedLoad()
    {
        LoadSchedule1Rows();
        // The buffer must hold rows before the failure, or the later count of 0 would not prove
        // that the failed load emptied it.
        QCOMPARE(DM->CxgAqy_ZHSB_DataSet1.RecordCount(), 2);
        ui::ScriptedMessages boxes;
        db_->exec("rename table bdc_fpdyb_tmp to bdc_fpdyb_gone");
        LoadSchedule1Rows();
        // Renamed back before the checks, because a failing QCOMPARE leaves the slot at once and
        // the table would stay missing.
        db_->exec("rename table bdc_fpdyb_gone to bdc_fpdyb_tmp");
        QCOMPARE(DM->CxgAqy_ZHSB_DataSet1.RecordCount(), 0);
        QCOMPARE(boxes.texts().size(), 1);
        QVERIFY2(boxes.texts().first().contains(QLatin1String("bdc_fpdyb_tmp")), qPrintable(boxes.texts().first()));
    }

    void filterAmountKey_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("passes");
        QTest::newRow("second point") << "1.2" << 3 << "." << false;
        QTest::newRow("third decimal") << "12.34" << 5 << "5" << false;
        // The text already has two decimals, but the caret stands before the point, so the digit
        // lengthens the whole part and is allowed.
        QTest::newRow("digit before the point") << "12.34" << 1 << "9" << true;
        QTest::newRow("digit right before the point") << "12.34" << 2 << "9" << true;
        QTest::newRow("second decimal") << "12.3" << 4 << "4" << true;
        QTest::newRow("letter") << "12" << 2 << "a" << false;
        QTest::newRow("minus") << "" << 0 << "-" << false;
        // Control keys pass even when the text takes no further digit; otherwise a full amount
        // could be neither corrected nor confirmed.
        QTest::newRow("backspace") << "12.34" << 5 << "\b" << true;
        QTest::newRow("enter") << "12.34" << 5 << "\r" << true;
    }
    void filterAmountKey()
    {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(QString, key);
        QFETCH(bool, passes);
        // A refused key comes back as the null character, which the next test relies on to skip
        // it.
        QCOMPARE(FilterAmountKey(text, caret, key.at(0)), passes ? key.at(0) : QChar(0));
    }

    void typingAnAmount()
    {
        QString cell;
        for (QChar key : QStringLiteral("12.345")) {
            // The caret is kept at the end, as in plain typing. After "12.34" the 5 would be a
            // third decimal and is dropped.
            const QChar passed = FilterAmountKey(cell, int(cell.size()), key);
            if (!passed.isNull())
                cell += passed;
        }
        QCOMPARE(cell, QStringLiteral("12.34"));
    }

    void sumAmountList()
    {
        // A leading blank is tolerated and a text that is no number counts as 0: 1.5 + 0 + 2 =
        // 3.50.
        QCOMPARE(SumAmountList({QStringLiteral(" 1.5"), QStringLiteral("word"), QStringLiteral("2")}).toText(),
                 QStringLiteral("3.50"));
        QCOMPARE(SumAmountList({}).toText(), QStringLiteral("0.00"));
    }
};

// The guiless main starts no widget application, so nothing in these slots may create a widget.
QTEST_GUILESS_MAIN(TestScheduleLoaders)
#include "tst_scheduleloaders.moc"
