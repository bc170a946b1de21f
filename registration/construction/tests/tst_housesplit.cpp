/*
 * Drives the split and merge form Tfrmfccb against a test database that is filled once in
 * initTestCase() and kept for the whole run. A typical test inserts its source houses, opens the
 * form with them, fills the rows that a split or merge click makes, saves, and then reads the
 * tables back. The message boxes are scripted, so their texts serve as results too. Rows written
 * by one test stay for the next, so the tests use "21" keys of their own and compare counts taken
 * before and after.
 */
#include <QtTest>

#include <QComboBox>
#include <QTableWidget>

#include "constructionfixture.h"
#include "housesplit.h"
#include "messages.h"
#include "tfrmfccb.h"

// House split and merge: which houses may be sources, the checks of the new
// houses, and a save that closes the sources and inserts the new houses in
// one transaction, or leaves nothing.
class TestHouseSplit : public QObject {
    Q_OBJECT
    ConstructionFixture fx_;

    // The defaults give an open house for sale: FCSX 1 and the closing date 99991231. The row is
    // written with CZYBM 1, so newHouses(), which looks for 7, never counts it.
    void house(const QString &key, const QString &fh, int dzbm, int fcsx = 1, int zxrq = 99991231)
    {
        // The first arg() call fills %1 and %2 together; each later call fills the lowest marker
        // left, so the calls must stay in the order address, FCSX, closing date.
        fx_.db->exec(QStringLiteral("insert into BDC_FCDJB (FCNM, FCLXBM, DZBM, FH, JZMJ, ZXRQ, CZYBM, CZRQ, BDCXMNM, FCSX,"
                                    " CSBJ) values ('%1', 1, %3, '%2', 100, %5, 1, 20240101, '01P', %4, 0)")
                         .arg(key, fh)
                         .arg(dzbm)
                         .arg(fcsx)
                         .arg(zxrq));
    }

    // Each source reaches the form as the text "|FCNM|" plus its key, the same shape a choice in
    // the selection takes.
    Tfrmfccb *open(const QStringList &sources)
    {
        auto *form = new Tfrmfccb;
        form->show();
        for (const QString &key : sources)
            form->SourceChosen(QStringLiteral("|FCNM|") + key);
        return form;
    }

    // Sets a new row's room number, area and address.
    static void row(Tfrmfccb *form, int r, const QString &fh, const QString &area, const QString &address = QString())
    {
        QTableWidget *grid = form->NewHouseGrid();
        grid->item(r, 1)->setText(fh);
        grid->item(r, 3)->setText(area);
        if (!address.isEmpty())
            grid->item(r, 0)->setText(address);
    }

    // Several boxes come back joined by "|", a single one as its bare text. No answer is scripted,
    // since the saves here are expected to ask nothing.
    static QString save(Tfrmfccb *form)
    {
        ui::ScriptedMessages boxes;
        form->btnsaveClick();
        return boxes.texts().join(QLatin1Char('|'));
    }

    // Earlier tests leave their saved houses behind, so the total means little by itself; callers
    // compare it before and after a save.
    int newHouses() { return fx_.db->count("select count(*) from BDC_FCDJB where CZYBM=7"); }

private slots:
    void initTestCase()
    {
        QVERIFY(fx_.setUp());
        // One house for each reason to be offered or not: 21SOLD differs in FCSX, 21CLOSED in its
        // closing date, and 21INV and 21VOID by the invoices inserted below.
        house("21OPEN", "1", 11);
        house("21SOLD", "2", 11, 2);
        house("21CLOSED", "3", 11, 1, 20230101);
        house("21INV", "4", 11);
        house("21VOID", "5", 11);
        // Invoice 1 has ZFBJ 0 and keeps 21INV from being a source; invoice 2 has ZFBJ 1, is void,
        // and leaves 21VOID free.
        fx_.db->exec("insert into FP_BDC_ZB (FPHM, FPBM, ZGBM, XMLB, KPBJ, ZFBJ, BLBJ, CZRQ, SBH, JBLSH) values"
                     " (1, 1, 1, 100, 1, 0, 0, 20240101, 1, 1), (2, 1, 1, 100, 1, 1, 0, 20240101, 1, 1);"
                     "insert into FP_BDC_PMMX (FPHM, FPBM, ZGBM, XH, FCNM, JE) values (1, 1, 1, 1, '21INV', 10),"
                     " (2, 1, 1, 1, '21VOID', 10)");
    }

    // Only open houses for sale that no valid invoice names and that are not chosen yet.
    void offeredSources()
    {
        // 21OPEN drops out because it is passed as already chosen. The second key holds quotes and
        // must stay plain data, or its "or" would change the condition. Qt Test runs the slots in
        // the order they are declared, so only the five houses of initTestCase() exist here; after
        // the later tests the result would hold more keys.
        QCOMPARE(fx_.db->value("select group_concat(FCNM order by FCNM) from BDC_FCDJB where FCNM like '21%' and "
                               + SplitSourceWhere({QStringLiteral("21OPEN"), QStringLiteral("x' or '1'='1")})),
                 QStringLiteral("21VOID"));
    }

    void wrongSourceCount()
    {
        // Two sources are one too many for a split and one source is too few for a merge; both
        // clicks must warn and add no new row.
        house("21W1", "11", 11);
        house("21W2", "12", 11);
        Tfrmfccb *form = open({QStringLiteral("21W1"), QStringLiteral("21W2")});
        QCOMPARE(form->SourceGrid()->rowCount(), 2);
        {
            ui::ScriptedMessages boxes;
            form->btncfClick();
            QCOMPARE(boxes.texts(), QStringList{QStringLiteral("只能对一个房产做拆分操作！")});
        }
        QCOMPARE(form->NewHouseGrid()->rowCount(), 0);
        form->close();
        form = open({QStringLiteral("21W1")});
        {
            ui::ScriptedMessages boxes;
            form->btnhbClick();
            QCOMPARE(boxes.texts(), QStringList{QStringLiteral("只能对多个房产做合并操作！")});
        }
        QCOMPARE(form->NewHouseGrid()->rowCount(), 0);
        form->close();
    }

    void checks_data()
    {
        QTest::addColumn<QStringList>("first");   // room, area, address
        QTest::addColumn<QStringList>("second");
        QTest::addColumn<QString>("warning");
        QTest::newRow("area 0") << QStringList{"501", "0", ""} << QStringList{"502", "10", ""} << "建筑面积不能为空和零！";
        QTest::newRow("negative area") << QStringList{"501", "10", ""} << QStringList{"502", "-5", ""}
                                       << "建筑面积不能为空和零！";
        QTest::newRow("blank room") << QStringList{"", "10", ""} << QStringList{"502", "10", ""} << "房号不能为空！";
        // The source is itself room 101 at the same address. It still counts as existing although
        // the save would close it, so a new house cannot take over its number.
        QTest::newRow("source keeps its room") << QStringList{"101", "10", ""} << QStringList{"102", "10", ""}
                                               << "房号(101)已经存在!";
        // The two rows stand at different addresses and are refused all the same, so among the new
        // rows the room number alone decides.
        QTest::newRow("room twice") << QStringList{"201", "10", "一号楼"} << QStringList{"201", "10", "二号楼"}
                                    << "房号(201)重复输入!";
    }
    void checks()
    {
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        QFETCH(QString, warning);
        // The house is left over from the previous data row; it is made afresh so that each row
        // starts with one open source. In the first row the delete finds nothing.
        fx_.db->exec("delete from BDC_FCDJB where FCNM='21C101'");
        house("21C101", "101", 11);
        Tfrmfccb *form = open({QStringLiteral("21C101")});
        form->btncfClick();
        QCOMPARE(form->NewHouseGrid()->rowCount(), 2);
        // One split click makes two rows that take their address from the source, here DZBM 11. An
        // empty address in the test data leaves that value in place.
        QCOMPARE(form->NewHouseGrid()->item(0, 0)->text(), QStringLiteral("一号楼"));
        row(form, 0, first[0], first[1], first[2]);
        row(form, 1, second[0], second[1], second[2]);
        // A refused save must stop before its first write: no new house appears and the source
        // keeps the date 99991231.
        const int before = newHouses();
        QCOMPARE(save(form), warning);
        QCOMPARE(newHouses(), before);
        QCOMPARE(fx_.db->value("select ZXRQ from BDC_FCDJB where FCNM='21C101'"), QStringLiteral("99991231"));
        ui::ScriptedMessages boxes;
        boxes.answer(ui::Answer::Yes);
        form->btncanClick();
        QCOMPARE(form->NewHouseGrid()->rowCount(), 0);
        form->close();
    }

    // A split: new "21" houses in state 2 without log rows; the source closed
    // today by the operator with one log row.
    void split()
    {
        house("21S1", "601", 11);
        Tfrmfccb *form = open({QStringLiteral("21S1")});
        form->btncfClick();
        form->btncfClick();  // a third row
        QCOMPARE(form->NewHouseGrid()->rowCount(), 3);
        // Only the first row changes its address, so DZBM is expected as 12, 11, 11. The areas 30
        // + 30.5 + 39.5 add up to the source's 100.
        row(form, 0, "601A", "30", "二号楼");
        row(form, 1, "601B", "30.5");
        row(form, 2, "601C", "39.5");
        QCOMPARE(save(form), QStringLiteral("保存成功！"));
        // The underscore in like '601_' stands for exactly one character, so 601A to 601C match
        // and the source 601 does not. The ifnull is needed because concat_ws skips nulls, which
        // would shift the columns.
        QCOMPARE(fx_.db->value("select group_concat(concat_ws(',', FH, DZBM, JZMJ, FCLXBM, BDCXMNM, CSBJ, ZXRQ,"
                               " ifnull(CZYBM_ZX, 'null'), left(FCNM, 2), length(FCNM)) order by FH separator '|')"
                               " from BDC_FCDJB where FH like '601_'"),
                 QStringLiteral("601A,12,30.0000,1,01P,2,99991231,null,21,40|601B,11,30.5000,1,01P,2,99991231,null,21,40|"
                                "601C,11,39.5000,1,01P,2,99991231,null,21,40"));
        QCOMPARE(fx_.db->value("select concat_ws(',', ZXRQ=date_format(curdate(), '%Y%m%d'), CZYBM_ZX) from BDC_FCDJB"
                               " where FCNM='21S1'"),
                 QStringLiteral("1,7"));
        QCOMPARE(fx_.db->count("select count(*) from BDC_DJBGQKB where BGBM='BDC_FCDJB' and NM='21S1'"), 1);
        QCOMPARE(fx_.db->count("select count(*) from BDC_DJBGQKB d join BDC_FCDJB f on f.FCNM=d.NM where f.FH like '601_'"),
                 0);
        // After a successful save nothing can be added, split, merged or saved again in this form,
        // so the same split cannot be written twice.
        for (const char *b : {"btnxz", "btncf", "btnhb", "btnsave"})
            QVERIFY(!form->Control(b)->isEnabled());
        form->close();
    }

    // The house type, address and project cells are chosen from lists laid
    // over the current cell; the arrow keys do not move between rows.
    void cellLists()
    {
        house("21L1", "901", 11);
        Tfrmfccb *form = open({QStringLiteral("21L1")});
        QTableWidget *grid = form->NewHouseGrid();
        form->btncfClick();
        grid->setCurrentCell(1, 0);
        auto *addresses = qobject_cast<QComboBox *>(form->Control("cbbdz"));
        QVERIFY(addresses->isVisible());
        QCOMPARE(addresses->geometry(), grid->visualItemRect(grid->item(1, 0)));
        QCOMPARE(addresses->currentText(), QStringLiteral("一号楼"));
        // QComboBox emits activated only for a choice by the user, not for setCurrentIndex, so the
        // signal is sent by hand to carry the text into the cell.
        addresses->setCurrentIndex(addresses->findText(QStringLiteral("二号楼")));
        emit addresses->activated(addresses->currentIndex());
        QCOMPARE(grid->item(1, 0)->text(), QStringLiteral("二号楼"));
        // A table would normally move to row 0 on this key; the row must stay 1.
        QTest::keyClick(grid, Qt::Key_Up);
        QCOMPARE(grid->currentRow(), 1);
        grid->setCurrentCell(0, 1);
        QVERIFY(!addresses->isVisible());
        ui::ScriptedMessages boxes;
        boxes.answer(ui::Answer::Yes);
        form->btncanClick();
        form->close();
    }

    // A merge makes one house; the sources' log rows share one stamp, 1, 2.
    void merge()
    {
        house("21M1", "701", 11);
        house("21M2", "702", 12);
        Tfrmfccb *form = open({QStringLiteral("21M1"), QStringLiteral("21M2")});
        form->btnhbClick();
        QCOMPARE(form->NewHouseGrid()->rowCount(), 1);
        QVERIFY(!form->Control("btncf")->isEnabled());
        row(form, 0, "701-702", "200");
        QCOMPARE(save(form), QStringLiteral("保存成功！"));
        QCOMPARE(fx_.db->count("select count(*) from BDC_FCDJB where FH='701-702' and CSBJ=2"), 1);
        // One distinct SBH and the XH values 1 and 2 give "1,1,2": both sources are logged under
        // one stamp and numbered within it.
        QCOMPARE(fx_.db->value("select concat_ws(',', count(distinct SBH), group_concat(XH order by XH)) from BDC_DJBGQKB"
                               " where BGBM='BDC_FCDJB' and NM in ('21M1', '21M2')"),
                 QStringLiteral("1,1,2"));
        QCOMPARE(fx_.db->count("select count(*) from BDC_FCDJB where FCNM in ('21M1', '21M2') and ZXRQ<>99991231"), 2);
        form->close();
    }

    // A log insert that fails takes the new houses and the closing back with
    // it, and the operator is told.
    void failedSaveLeavesNothing()
    {
        house("21F1", "801", 11);
        house("21F2", "802", 11);
        // The trigger makes the log insert fail inside the save, so the form has to undo whatever
        // it had written by then.
        fx_.db->exec("create trigger tst_log_fails before insert on BDC_DJBGQKB for each row"
                     " signal sqlstate '45000' set message_text = 'log refused'");
        Tfrmfccb *form = open({QStringLiteral("21F1"), QStringLiteral("21F2")});
        form->btnhbClick();
        row(form, 0, "801-802", "200");
        const int before = newHouses();
        const QString texts = save(form);
        // Dropped before the checks, because a failed check leaves the function at once and the
        // trigger would stay in the database.
        fx_.db->exec("drop trigger tst_log_fails");
        QVERIFY2(texts.contains(QStringLiteral("log refused")), qPrintable(texts));
        QCOMPARE(newHouses(), before);
        QCOMPARE(fx_.db->count("select count(*) from BDC_FCDJB where FCNM in ('21F1', '21F2') and ZXRQ=99991231"), 2);
        // Unlike after a success, the save button stays enabled, so the operator can try again.
        QVERIFY(form->Control("btnsave")->isEnabled());
        form->close();
    }
};

QTEST_MAIN(TestHouseSplit)
#include "tst_housesplit.moc"
