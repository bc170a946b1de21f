/*
 * Drives the real-estate project form and checks its boxes, its widgets and the rows it writes.
 * The helpers reach the form through the global Frmbdcxmdj: open makes it, saveNew and
 * confirmedProject bring projects into the state a test needs, and choose loads one as the chooser
 * would. Projects stay in the database from test to test, so checks go by a project's key or
 * compare counts before and after. CSBJ runs through the tests: 2 is waiting for upload, 1
 * uploaded but not confirmed, 0 confirmed, and sales plan lines and houses can be added only to a
 * confirmed project. Changes made with SQL behind the form's back reach it when the project is
 * chosen again.
 */
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>

#include "datasetgrid.h"
#include "formopeners.h"
#include "housestab.h"
#include "messages.h"
#include "registrationfixture.h"
#include "registrationforms.h"
#include "salesplan.h"
#include "sysparams.h"
#include "tepdatetimepickerfornull.h"
#include "tfrmbdcxmdj.h"
#include "tfrmdzbmxz.h"
#include "tfrmselect.h"

// The real-estate project form, driven through its handlers: the save's checks
// in order, what a new project and an update write and show, deletion, the
// frozen and the own project, the houses tab under the form's button bar, the
// sales plan tab and printing.
class TestProjectForm : public QObject {
    Q_OBJECT
    RegistrationFixture fx_;

    // The form is found through the global from here on, so just one can be open. cleanup closes
    // it.
    Tfrmbdcxmdj *open()
    {
        Frmbdcxmdj = new Tfrmbdcxmdj;
        Frmbdcxmdj->show();
        return Frmbdcxmdj;
    }
    // Finds a child of the open form by name and type, a line edit unless another type is given.
    // It gives null for an unknown name and needs the form to be open.
    template <class T = QLineEdit>
    T *c(const char *name)
    {
        return Frmbdcxmdj->findChild<T *>(QLatin1String(name));
    }
    TepDateTimePickerForNull *date(const char *name) { return c<TepDateTimePickerForNull>(name); }
    // A picker that is not checked counts as empty, so setting the date alone would not be enough.
    void setDate(const char *name, const QDate &d)
    {
        date(name)->setDate(d);
        date(name)->setChecked(true);
    }
    QString value(const QString &sql) { return fx_.db->value(sql); }
    int count(const QString &sql) { return fx_.db->count(sql); }
    // BGBM names the table that was changed and NM holds the key of the changed record.
    int logRows(const QString &bgbm, const QString &key)
    {
        return count("select count(*) from BDC_DJBGQKB where BGBM='" + bgbm + "' and NM='" + key + "'");
    }

    // Everything the save requires, on a new project.
    void fillValid()
    {
        c("edtxmmc")->setText(QStringLiteral("甲项目"));
        c("edtxmdz")->setText(QStringLiteral("三路"));
        c<QComboBox>("cbbxmlx")->setCurrentIndex(0);
        c<QComboBox>("cbbxmyt")->setCurrentIndex(0);
        // Amounts are typed in units of ten thousand, so 12.5 is stored as 125000.00.
        c("edtxmztz")->setText(QStringLiteral("12.5"));
        c("edtgczzj")->setText(QStringLiteral("3"));
        c("edtxmlxr")->setText(QStringLiteral("张三"));
        c("edtzjzmj")->setText(QStringLiteral("1000.5"));
        c("edtksmj")->setText(QStringLiteral("900"));
        // This is the completion date that checksInOrder compares with a start date. The start
        // date is left empty here, as the save does not require one.
        setDate("dtpfyjjgsj", QDate(2025, 1, 1));
        setDate("dtpfyjsfsj", QDate(2024, 6, 1));
        // The choosers hand over a row as |field|value. OWN has to be the unit itself, because a
        // project developed by another unit cannot be deleted.
        Frmbdcxmdj->DeveloperChosen(QStringLiteral("|QYNM|OWN"));
        Frmbdcxmdj->LandChosen(QStringLiteral("|TDNM|05L"));
    }

    // A project saved through the form, its key.
    QString saveNew(const QString &name)
    {
        // Starts a blank project first, so that calling this repeatedly inserts new projects
        // rather than updating the one shown.
        Frmbdcxmdj->btnaddClick();
        fillValid();
        c("edtxmmc")->setText(name);
        ui::ScriptedMessages boxes;
        boxes.answer(ui::Answer::Yes);
        Frmbdcxmdj->btnsaveClick();
        // QCOMPARE returns without a value and so cannot be used in a function that returns a
        // string. The warning tells why a later check of the calling test fails.
        if (boxes.texts() != QStringList{QStringLiteral("是否确认保存数据?"), QStringLiteral("保存成功！")})
            qWarning() << boxes.texts();
        return Frmbdcxmdj->CurrentKey;
    }
    void choose(const QString &key, bool variant = false)
    {
        Frmbdcxmdj->ProjectChosen(QStringLiteral("|BDCXMNM|") + key, variant);
    }

    // A house of a project written straight to the database; its key.
    QString house(const QString &project, int dzbm, const QString &fh)
    {
        // Counts on across the tests because houses are not removed in between. The first key is
        // 10F000001.
        static int seq = 0;
        const QString key = QStringLiteral("10F%1").arg(++seq, 6, 10, QLatin1Char('0'));
        // ZXRQ 99991231 means the house has not been cancelled. The four values go to a single arg
        // call, so a percent sign in one of them is not taken for a placeholder.
        fx_.db->exec(QStringLiteral("insert into BDC_FCDJB (FCNM,FCLXBM,DZBM,FH,JZMJ,ZXRQ,CZYBM,CZRQ,BDCXMNM,FCSX,CSBJ)"
                                    " values ('%1',1,%2,'%3',80,99991231,7,20240101,'%4',1,2)")
                         .arg(key, QString::number(dzbm), fh, project));
        return key;
    }
    // A project saved through the form and confirmed by the tax side, so that
    // houses may be added to it.
    QString confirmedProject(const QString &name)
    {
        // Only the database learns of the confirmation. The form still holds what it saved, so
        // callers choose the project before they rely on it.
        const QString key = saveNew(name);
        fx_.db->exec("update BDC_BDCXMDJB set CSBJ=0 where BDCXMNM='" + key + "'");
        return key;
    }
    THousesTab *houses() { return Frmbdcxmdj->Houses(); }
    QPushButton *button(const char *name) { return c<QPushButton>(name); }
    // setText leaves no field, so the exit handler that takes over the house number is called by
    // hand.
    void typeHouse(const QString &fh)
    {
        c("edtfh")->setText(fh);
        houses()->edtfhExit();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(fx_.setUp());
        // The tests lean on particular rows: state 4 is what a deletion stores, land 05L supplies
        // the certificate number Z-9, and address 101 is the one houses are given.
        fx_.db->exec(QStringLiteral(
            "insert into BM_XMLX (XMLXBM, XMLXDM, XMLX, XMLXBM_SJ) values (1001, '1001', '住宅开发', 1000);"
            "insert into BM_XMZT (XMZTBM, XMZTDM, XMZT) values (1, '1', '正常'), (4, '4', '删除');"
            "insert into BM_XMLB (XMLBBM, XMLBDM, XMLB) values (100, '100', '不动产');"
            "insert into BM_XMYT (XMYTBM, XMYTDM, XMYT, XMLBBM) values (5, '5', '住宅', 100);"
            "insert into BM_SPDWLX (SPDWLXBM, SPDWLXDM, SPDWLX) values (1, '1', '规划'), (2, '2', '房管');"
            "insert into BDC_SPDW (DWBM, DWDM, DWMC, DWLXBM, SWJBM) values (11, '11', '市规划局', 1, 1),"
            " (21, '21', '市房管局', 2, 1);"
            "insert into BM_FCLX (FCLXBM, FCLXDM, FCLX) values (1, '1', '住宅');"
            "insert into BM_DZ (DZBM, DZ, DZCJBM, DZBM_SJ, ZDCBJ, CJBJ) values (101, '一路1号', 1, 101, 1, 1);"
            "insert into BDC_TDDJB (TDNM, TDMC, TDDJBM, TDMJ, HDFSBM, CZRQ, CZYBM, TDSYZBH, DWBM_TDSYZ, TDSYZQDSJ)"
            " values ('05L', '东地块', 1, 500, 401, 20240101, 7, 'Z-9', 31, 20230301);"
            // older unit databases allow a stored NULL here
            "alter table BDC_BDCXMDJB modify DKFBJ tinyint(4) NULL"));
        RegisterRegistrationForms();
    }
    // Runs after each test, and opensOnTheOwnProject also calls it to close the form between two
    // openings. It removes no database rows.
    void cleanup()
    {
        if (Frmbdcxmdj) {
            Frmbdcxmdj->Modified = false;
            // Pending houses would bring up a question too, and quittingWithPendingHousesAsks ends
            // with one on purpose. Both the edit under way and the changes already recorded are
            // dropped.
            houses()->ds1().Cancel();
            houses()->ds1().CancelUpdates();
            Frmbdcxmdj->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // The form is expected to reset the global when it is destroyed. One left over would be
        // picked up by the next test's helpers.
        QVERIFY(!Frmbdcxmdj);
    }

    // The menu's opener makes the form; five tabs, the fourth never shown.
    void openedFromTheMenu()
    {
        const FormOpener *opener = FindFormOpener(QStringLiteral("Tfrmbdcxmdj"));
        QVERIFY(opener);
        // Null before the form is made and the form itself afterwards: this is how the menu can
        // tell whether it is already open.
        QVERIFY(!opener->instance());
        QWidget *form = opener->create(nullptr);
        QCOMPARE(opener->instance(), form);
        form->show();
        auto *tabs = c<QTabWidget>("pgc1");
        QCOMPARE(tabs->count(), 5);
        QStringList shown;
        // The hidden tab keeps its index, so the sales plan is the fourth title listed here but
        // has index 4 in the tab widget.
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->isTabVisible(i))
                shown << tabs->tabText(i);
        QCOMPARE(shown, (QStringList{"不动产项目情况", "房产信息", "票据信息", "项目销售计划"}));
        QCOMPARE(Frmbdcxmdj->EditMode, 1);
        QCOMPARE(c<QComboBox>("cbbxmzt")->currentText(), QStringLiteral("正常"));
        QVERIFY(!c<QPushButton>("btnsave")->isEnabled());
    }

    // The first column says how fillValid's valid project is altered, the second which box must
    // come first. Where nothing is wrong that box is the confirming question.
    void checksInOrder_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty name") << "name" << "项目名称不能为空！";
        QTest::newRow("empty address") << "address" << "项 目 地 址 不能为空！";
        // A permit is optional, but a permit number makes its date required, and the date in turn
        // leads on to the issuing office.
        QTest::newRow("permit number only") << "number" << "取 得 时 间 不能为空！";
        QTest::newRow("permit number and date") << "number,date" << "发 证 机 关 不能为空！";
        QTest::newRow("no permit") << "" << "是否确认保存数据?";
        // Completion is 2025-01-01 from fillValid. A start on 2025-01-02 is refused, while a start
        // on the same day is accepted.
        QTest::newRow("completion a day before start") << "early" << "竣工时间不能小于开工时间！";
        QTest::newRow("completion on the start day") << "same" << "是否确认保存数据?";
    }
    void checksInOrder()
    {
        QFETCH(QString, change);
        QFETCH(QString, message);
        open();
        fillValid();
        // Skipping empty parts makes an empty column an empty list, so the valid row alters
        // nothing.
        const QStringList changes = change.split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (changes.contains("name"))
            c("edtxmmc")->clear();
        // Filled with blanks, not cleared: an address of blanks counts as empty.
        if (changes.contains("address"))
            c("edtxmdz")->setText(QStringLiteral("  "));
        if (changes.contains("number"))
            c("edtghxkzhm")->setText(QStringLiteral("GH-1"));
        if (changes.contains("date"))
            setDate("dtpfghxkzqdsj", QDate(2024, 1, 1));
        if (changes.contains("early") || changes.contains("same"))
            setDate("dtpfkgsj", changes.contains("same") ? QDate(2025, 1, 1) : QDate(2025, 1, 2));
        QVERIFY(Frmbdcxmdj->Modified);
        // Compared with itself later instead of with 0, because projects of earlier tests are
        // still there.
        const int before = count("select count(*) from BDC_BDCXMDJB");
        ui::ScriptedMessages boxes;
        // Answers the question in the rows that pass the checks, so they write nothing either. In
        // the refused rows it goes unused.
        boxes.answer(ui::Answer::No);
        Frmbdcxmdj->btnsaveClick();
        // Exactly one box: the first check that fails ends the save.
        QCOMPARE(boxes.texts(), QStringList{message});
        QCOMPARE(count("select count(*) from BDC_BDCXMDJB"), before);
        QCOMPARE(Frmbdcxmdj->EditMode, 1);
        QVERIFY(Frmbdcxmdj->Modified);
    }

    // A new project: "01" key, state 2, 万元 × 10000, its land link in state
    // 2, no log row; shown again as typed. An update: one log row, a cleared
    // contact stored as NULL, the link left alone.
    void newProjectThenUpdate()
    {
        open();
        const QString key = saveNew(QStringLiteral("甲项目"));
        QCOMPARE(key.size(), 40);
        QVERIFY(key.startsWith(QStringLiteral("01")));
        QCOMPARE(Frmbdcxmdj->EditMode, 2);
        QVERIFY(!Frmbdcxmdj->Modified);
        // 12.5 and 3 become 125000.00 and 30000.00, and the new project gets state 1.
        QCOMPARE(value("select concat_ws(',', CSBJ, ZTZ, GCZZJ, XMLXR, XMZTBM) from BDC_BDCXMDJB where BDCXMNM='" + key
                       + "'"),
                 QStringLiteral("2,125000.00,30000.00,张三,1"));
        QCOMPARE(value("select concat_ws(',', TDNM, CSBJ) from BDC_BDCTDDYB where BDCXMNM='" + key + "'"),
                 QStringLiteral("05L,2"));
        QCOMPARE(count("select count(*) from BDC_DJBGQKB where NM='" + key + "'"), 0);

        // Blanks the form first, so the values checked next must come from the database and not
        // from what was typed.
        Frmbdcxmdj->btnaddClick();
        QCOMPARE(c("edtxmztz")->text(), QString());
        choose(key);
        QCOMPARE(c("edtxmztz")->text(), QStringLiteral("12.5"));
        // Neither the certificate number nor its office was typed; they come with the land linked
        // to the project.
        QCOMPARE(c("edttdsyzbh")->text(), QStringLiteral("Z-9"));
        QCOMPARE(c<QComboBox>("cbbtdsyzffdw")->currentText(), QStringLiteral("市国土局"));
        QVERIFY(c<QWidget>("pnlxm")->isEnabled());

        c("edtxmlxr")->clear();
        QVERIFY(Frmbdcxmdj->Modified);
        ui::ScriptedMessages boxes;
        boxes.answer(ui::Answer::Yes);
        Frmbdcxmdj->btnsaveClick();
        QCOMPARE(boxes.texts(), (QStringList{"是否确认保存数据?", "保存成功！"}));
        // The word null is returned for a stored NULL, so an empty string would fail here.
        QCOMPARE(value("select ifnull(XMLXR, 'null') from BDC_BDCXMDJB where BDCXMNM='" + key + "'"),
                 QStringLiteral("null"));
        QCOMPARE(logRows("BDC_BDCXMDJB", key), 1);
        // Counted without regard to the table, to show that the update logged nothing else under
        // this key.
        QCOMPARE(count("select count(*) from BDC_DJBGQKB where NM='" + key + "'"), 1);
        QCOMPARE(count("select count(*) from BDC_BDCTDDYB where BDCXMNM='" + key + "'"), 1);

        // A second change right after: still no second link, one more log row.
        c("edtxmlxdh")->setText(QStringLiteral("555"));
        boxes.answer(ui::Answer::Yes);
        Frmbdcxmdj->btnsaveClick();
        QCOMPARE(logRows("BDC_BDCXMDJB", key), 2);
        QCOMPARE(count("select count(*) from BDC_BDCTDDYB where BDCXMNM='" + key + "'"), 1);

        // A NULL in this column is shown as checked, a 0 as unchecked. The project is chosen again
        // after each change to have it read anew.
        fx_.db->exec("update BDC_BDCXMDJB set DKFBJ=NULL where BDCXMNM='" + key + "'");
        choose(key);
        QVERIFY(c<QCheckBox>("chk1")->isChecked());
        fx_.db->exec("update BDC_BDCXMDJB set DKFBJ=0 where BDCXMNM='" + key + "'");
        choose(key);
        QVERIFY(!c<QCheckBox>("chk1")->isChecked());
    }

    // A failed update says why and keeps the typed values and the flag.
    void failedUpdateKeepsTheInput()
    {
        open();
        const QString key = saveNew(QStringLiteral("乙项目"));
        choose(key);
        c("edtxmmc")->setText(QStringLiteral("乙项目改"));
        // Refuses the log row, which is written with the update, so the update has to be undone as
        // well.
        fx_.db->exec(QStringLiteral("create trigger fail_log before insert on BDC_DJBGQKB for each row "
                                    "signal sqlstate '45000' set message_text = 'log refused'"));
        ui::ScriptedMessages boxes;
        boxes.answer(ui::Answer::Yes);
        Frmbdcxmdj->btnsaveClick();
        // Dropped before the first check, since a failed check returns at once and cleanup would
        // not remove the trigger.
        fx_.db->exec(QStringLiteral("drop trigger fail_log"));
        QCOMPARE(boxes.texts().size(), 2);
        QVERIFY2(boxes.texts().at(1).contains(QStringLiteral("log refused")), qPrintable(boxes.texts().at(1)));
        QCOMPARE(value("select BDCXMMC from BDC_BDCXMDJB where BDCXMNM='" + key + "'"), QStringLiteral("乙项目"));
        QCOMPARE(c("edtxmmc")->text(), QStringLiteral("乙项目改"));
        QVERIFY(Frmbdcxmdj->Modified);
        QCOMPARE(Frmbdcxmdj->EditMode, 2);
    }

    // Tries the reasons against a deletion in turn: another unit's project, a house, a
    // construction project. After the last is marked deleted the project goes, without a
    // confirming question. No answer is queued for that reason.
    void deletion()
    {
        open();
        const QString foreign = saveNew(QStringLiteral("丙项目"));
        fx_.db->exec("update BDC_BDCXMDJB set QYNM_KFDW='W001' where BDCXMNM='" + foreign + "'");
        const QString own = saveNew(QStringLiteral("丁项目"));
        const QString other = saveNew(QStringLiteral("戊项目"));
        ui::ScriptedMessages boxes;
        choose(foreign);
        Frmbdcxmdj->btndeleteClick();
        choose(own);
        // This house was cancelled on 20240301 and still prevents the deletion.
        fx_.db->exec("insert into BDC_FCDJB (FCNM, FCLXBM, DZBM, FH, JZMJ, CZYBM, CZRQ, BDCXMNM, ZXRQ)"
                     " values ('02H', 1, 1, '101', 80, 7, 20240101, '" + own + "', 20240301)");
        Frmbdcxmdj->btndeleteClick();
        fx_.db->exec("delete from BDC_FCDJB where FCNM='02H';"
                     "insert into BDC_JSXMDJB (JSXMNM, JSXMMC, XMLXBM, XMZTBM, SGDZ, DWBM_PZDW, QYNM_JSDW,"
                     " ZJSXMNM_SJ, XMYTBM, CZYBM, CZRQ, BDCXMNM) values ('03J', '建', 1, 1, '路', 1, 1,"
                     " '', 1, 7, 20240101, '" + own + "')");
        Frmbdcxmdj->btndeleteClick();
        // A construction project in state 4 is itself deleted and no longer stands in the way.
        fx_.db->exec("update BDC_JSXMDJB set XMZTBM=4 where JSXMNM='03J'");
        Frmbdcxmdj->btndeleteClick();
        QCOMPARE(boxes.texts(), (QStringList{"开发单位不是本单位不能删除！", "不动产项目存在房产，不允许删除！",
                                             "不动产项目存在建设项目，不允许删除！", "保存成功！"}));
        // The record stays and only its state changes, to 4, which is logged like any other
        // update.
        QCOMPARE(value("select XMZTBM from BDC_BDCXMDJB where BDCXMNM='" + own + "'"), QStringLiteral("4"));
        QCOMPARE(logRows("BDC_BDCXMDJB", own), 1);
        QVERIFY(Frmbdcxmdj->CurrentKey.isEmpty());
        QCOMPARE(c("edtxmmc")->text(), QString());

        // The main chooser no longer lists it; the others stay.
        int ownRow = -2, otherRow = -2;
        QTimer::singleShot(0, [&] {
            // FindRow gives -1 for a key that is not listed. The variables start at -2, so a
            // chooser that never opened cannot pass for a project not found.
            ownRow = Frmselect->Model()->FindRow(QStringLiteral("BDCXMNM"), own);
            otherRow = Frmselect->Model()->FindRow(QStringLiteral("BDCXMNM"), other);
            Frmselect->reject();
        });
        // Returns once the chooser is closed, so the timer above has to be waiting beforehand.
        Frmbdcxmdj->btn7Click();
        QCOMPARE(ownRow, -1);
        QVERIFY(otherRow >= 0);
        fx_.db->exec("delete from BDC_JSXMDJB");
    }

    // An uploaded project awaiting confirmation is frozen until "新增".
    void frozenProject()
    {
        open();
        const QString key = saveNew(QStringLiteral("己项目"));
        fx_.db->exec("update BDC_BDCXMDJB set CSBJ=1 where BDCXMNM='" + key + "'");
        // Leaves the project and chooses it again below, so that the state set by SQL is read.
        Frmbdcxmdj->btnaddClick();
        ui::ScriptedMessages boxes;
        choose(key);
        QCOMPARE(boxes.texts(), QStringList{"不动产项目已经上传，未能及时确认下载。当前信息不允许修改！"});
        QVERIFY(!c<QWidget>("pnlxm")->isEnabled());
        // The lock belongs to the project shown, not to the form, so a new project can be entered
        // straight away.
        Frmbdcxmdj->btnaddClick();
        QVERIFY(c<QWidget>("pnlxm")->isEnabled());
        QCOMPARE(c("edtxmmc")->text(), QString());
        QCOMPARE(Frmbdcxmdj->EditMode, 1);
    }

    // A unit that runs its own project opens on it.
    void opensOnTheOwnProject()
    {
        open();
        const QString key = saveNew(QStringLiteral("庚项目"));
        // These three values identify the unit's own project. The parameter set below names them
        // in the same order, separated by commas: 20240101,7,123.
        fx_.db->exec("update BDC_BDCXMDJB set BDCXMBM_CZRQ_DS=20240101, BDCXMBM_CZYBM_DS=7, BDCXMBM_SBH_DS=123"
                     " where BDCXMNM='" + key + "'");
        cleanup();
        QVERIFY(SetSysParam(QStringLiteral("100"), QStringLiteral("dwsx"), QStringLiteral("100001")));
        QVERIFY(SetSysParam(QStringLiteral("600"), QStringLiteral("rsfxnxmbh"), QStringLiteral("20240101,7,123")));
        open();
        QCOMPARE(Frmbdcxmdj->CurrentKey, key);
        QCOMPARE(Frmbdcxmdj->EditMode, 2);
        QVERIFY(Frmbdcxmdj->OwnProject);
        QCOMPARE(c("edtxmmc")->text(), QStringLiteral("庚项目"));
        QVERIFY(c<QWidget>("pnlxm")->isEnabled());
        cleanup();
        // The project parameter is still set at this point, so the blank form opened next shows
        // that dwsx alone switches this behaviour off.
        QVERIFY(SetSysParam(QStringLiteral("100"), QStringLiteral("dwsx"), QStringLiteral("000000")));
        open();
        QCOMPARE(Frmbdcxmdj->EditMode, 1);
        QVERIFY(Frmbdcxmdj->CurrentKey.isEmpty());
        // Parameters outlast the form and cleanup leaves them alone, so the value is put back for
        // the tests that follow.
        QVERIFY(SetSysParam(QStringLiteral("600"), QStringLiteral("rsfxnxmbh"), QStringLiteral("0")));
    }

    // Follows plan lines through adding, saving, cancelling, restoring, editing and discarding.
    // Button3 adds a line, Button6 saves, Button5 cancels or restores the line clicked and Button4
    // drops what is pending.
    void salesPlan()
    {
        open();
        ui::ScriptedMessages boxes;
        Frmbdcxmdj->Button3Click();
        QCOMPARE(boxes.texts(), QStringList{"请先选择不动产项目！"});
        const QString key = saveNew(QStringLiteral("辛项目"));
        boxes.clear();
        Frmbdcxmdj->Button3Click();
        // A project just saved has CSBJ 2 and cannot take plan lines until it is confirmed.
        QCOMPARE(boxes.texts(), QStringList{"不动产项目未上传税务端确认！"});
        QCOMPARE(Frmbdcxmdj->ClientDataSet1.RecordCount(), 0);

        fx_.db->exec("update BDC_BDCXMDJB set CSBJ=0, XMLBBM=100 where BDCXMNM='" + key + "';"
                     "insert into BDC_XMSKJHQKB (xmnm, xh, je, fkrq, zxrq) values ('" + key + "', 3, 10, 20240101, 99991231)");
        choose(key);
        // The highest number in use. The two lines added next become 4 and 5.
        QCOMPARE(Frmbdcxmdj->PlanMaxXh, 3);
        c("edtxsje")->setText(QStringLiteral("1234.5"));
        c<QDateEdit>("DateTimePicker1")->setDate(QDate(2024, 5, 6));
        Frmbdcxmdj->Button3Click();
        // An amount left empty is taken as 0, and the field shows it.
        c("edtxsje")->clear();
        Frmbdcxmdj->Button3Click();
        QCOMPARE(c("edtxsje")->text(), QStringLiteral("0"));
        auto *grid = c<QTableWidget>("DBGridEh1");
        QCOMPARE(grid->rowCount(), 3);
        QCOMPARE(grid->item(1, 1)->text(), QStringLiteral("1,234.50"));
        QCOMPARE(grid->item(1, 2)->text(), QStringLiteral("正常"));
        boxes.clear();
        Frmbdcxmdj->Button6Click();
        QCOMPARE(boxes.texts(), QStringList{"保存成功！"});
        // Open lines carry 99991231 as their cancelling date and no cancelling operator. ifnull
        // keeps that NULL visible, as concat_ws would leave it out.
        QCOMPARE(value("select group_concat(concat_ws(':', xh, je, fkrq, zxrq, ifnull(zxrbm, 'null'), czybm, xmlbbm)"
                       " order by xh) from BDC_XMSKJHQKB where xmnm='" + key + "' and xh > 3"),
                 QStringLiteral("4:1234.5:20240506:99991231:null:7:100,5:0:20240506:99991231:null:7:100"));
        // Lines saved together share one czrq.
        QCOMPARE(value("select count(distinct czrq) from BDC_XMSKJHQKB where xmnm='" + key + "' and xh > 3"),
                 QStringLiteral("1"));
        // One log row for the save, although it stored two lines.
        QCOMPARE(logRows("bdc_xmskjhqkb", key), 1);

        // Cancel and restore the first line, one save each.
        Frmbdcxmdj->DBGridEh1CellClick(0);
        // The caption follows the state of the line clicked, so the same button cancels an open
        // line and restores a cancelled one.
        QCOMPARE(c<QPushButton>("Button5")->text(), QStringLiteral("注销"));
        Frmbdcxmdj->Button5Click();
        QCOMPARE(grid->item(0, 2)->text(), QStringLiteral("作废"));
        boxes.clear();
        Frmbdcxmdj->Button6Click();
        QCOMPARE(boxes.texts(), QStringList{"保存成功！"});
        // A cancelled line gets today's date and the operator's code, here 7.
        QCOMPARE(value("select concat_ws(':', zxrq, zxrbm) from BDC_XMSKJHQKB where xmnm='" + key + "' and xh=3"),
                 QDate::currentDate().toString("yyyyMMdd") + ":7");
        Frmbdcxmdj->DBGridEh1CellClick(0);
        QCOMPARE(c<QPushButton>("Button5")->text(), QStringLiteral("反注销"));
        Frmbdcxmdj->Button5Click();
        QCOMPARE(grid->item(0, 2)->text(), QStringLiteral("正常"));
        boxes.clear();
        Frmbdcxmdj->Button6Click();
        QCOMPARE(boxes.texts(), QStringList{"保存成功！"});
        // Restoring puts both columns back to what an open line has.
        QCOMPARE(value("select concat_ws(':', zxrq, ifnull(zxrbm, 'null')) from BDC_XMSKJHQKB where xmnm='" + key
                       + "' and xh=3"),
                 QStringLiteral("99991231:null"));
        // Three saves so far, three log rows.
        QCOMPARE(logRows("bdc_xmskjhqkb", key), 3);

        // A line clicked takes the amount and the date typed for it.
        Frmbdcxmdj->DBGridEh1CellClick(1);
        QCOMPARE(c("edtxsje")->text(), QStringLiteral("1234.5"));
        // The amount reaches the line when its field is left, so the handler is called; the date
        // below needs no such step.
        c("edtxsje")->setText(QStringLiteral("99.9"));
        Frmbdcxmdj->edtxsjeExit();
        c<QDateEdit>("DateTimePicker1")->setDate(QDate(2024, 7, 8));
        Frmbdcxmdj->Button6Click();
        QCOMPARE(value("select concat_ws(':', je, fkrq) from BDC_XMSKJHQKB where xmnm='" + key + "' and xh=4"),
                 QStringLiteral("99.9:20240708"));

        // "取消" drops what is pending; the counter does not go back.
        Frmbdcxmdj->Button3Click();
        Frmbdcxmdj->Button4Click();
        QCOMPARE(grid->rowCount(), 3);
        QCOMPARE(Frmbdcxmdj->PlanMaxXh, 6);
        boxes.clear();
        Frmbdcxmdj->Button6Click();
        // With nothing pending the save does nothing, not even show a box.
        QVERIFY(boxes.texts().isEmpty());
    }

    // A line refused at save takes the whole save back, the log row too; the
    // lines stay pending and go in once the conflict is gone.
    void refusedPlanLineLeavesNothing()
    {
        open();
        const QString key = saveNew(QStringLiteral("壬项目"));
        fx_.db->exec("update BDC_BDCXMDJB set CSBJ=0 where BDCXMNM='" + key + "'");
        choose(key);
        // The project has no plan yet, so these two lines are numbered 1 and 2.
        Frmbdcxmdj->Button3Click();
        Frmbdcxmdj->Button3Click();
        // another workstation takes the second number meanwhile
        fx_.db->exec("insert into BDC_XMSKJHQKB (xmnm, xh, je, zxrq) values ('" + key + "', 2, 1, 99991231)");
        ui::ScriptedMessages boxes;
        Frmbdcxmdj->Button6Click();
        QCOMPARE(boxes.texts(), QStringList{"保存失败！失败记录条数1"});
        QCOMPARE(value("select group_concat(xh) from BDC_XMSKJHQKB where xmnm='" + key + "'"), QStringLiteral("2"));
        QCOMPARE(logRows("bdc_xmskjhqkb", key), 0);
        // Both lines are still pending, the one that was accepted at first included.
        QCOMPARE(Frmbdcxmdj->ClientDataSet1.ChangeCount(), 2);

        fx_.db->exec("delete from BDC_XMSKJHQKB where xmnm='" + key + "'");
        boxes.clear();
        Frmbdcxmdj->Button6Click();
        QCOMPARE(boxes.texts(), QStringList{"保存成功！"});
        QCOMPARE(value("select group_concat(xh order by xh) from BDC_XMSKJHQKB where xmnm='" + key + "'"),
                 QStringLiteral("1,2"));
        QCOMPARE(logRows("bdc_xmskjhqkb", key), 1);
        QCOMPARE(Frmbdcxmdj->ClientDataSet1.ChangeCount(), 0);
    }

    void print()
    {
        open();
        ui::ScriptedMessages boxes;
        Frmbdcxmdj->Button1Click();
        QCOMPARE(boxes.texts(), QStringList{"请先选择要打印的建设项目！"});
        const QString key = saveNew(QStringLiteral("癸项目"));
        boxes.clear();
        Frmbdcxmdj->Button1Click();
        // No opener is registered under this name yet, so the form says the report is not
        // available.
        QCOMPARE(boxes.texts(), QStringList{FormNotAvailableText("Tfrmdjbbcx", "打印")});

        // Turns null by itself when the viewer is deleted, so the opener below can report whether
        // one is open.
        QPointer<QWidget> viewer;
        int made = 0;
        RegisterFormOpener(QStringLiteral("Tfrmdjbbcx"), {[&]() -> QWidget * { return viewer; },
                                                          [&](QWidget *) -> QWidget * {
                                                              ++made;
                                                              viewer = new QWidget;
                                                              return viewer;
                                                          }});
        Frmbdcxmdj->Button1Click();
        Frmbdcxmdj->Button1Click();  // a viewer is open: nothing more
        QCOMPARE(made, 1);
        QCOMPARE(RegistrationReportProjectCode, key);
        QCOMPARE(RegistrationReportPrintKind, 1);
        // The opener returns the widget hidden; showing it is up to the form.
        QVERIFY(viewer->isVisible());
        delete viewer;
        // The opener's lambdas refer to local variables, so it is replaced by an empty one before
        // they go out of scope.
        RegisterFormOpener(QStringLiteral("Tfrmdjbbcx"), {});
    }

    // Leaving the project tab with changes asks; No keeps the tab.
    void leavingTheTab()
    {
        open();
        c("edtxmmc")->setText(QStringLiteral("未存"));
        auto *tabs = c<QTabWidget>("pgc1");
        ui::ScriptedMessages boxes;
        boxes.answer(ui::Answer::No);
        // The tab has already changed when the question is answered, and No has to bring it back
        // to 0.
        tabs->setCurrentIndex(2);
        QCOMPARE(tabs->currentIndex(), 0);
        boxes.answer(ui::Answer::Yes);
        // Index 4 is the sales plan; index 3 is the hidden tab.
        tabs->setCurrentIndex(4);
        QCOMPARE(tabs->currentIndex(), 4);
        QCOMPARE(boxes.texts(), (QStringList{"是否放弃新增数据！", "是否放弃新增数据！"}));
        // Yes discards the input altogether instead of keeping it for a return to the tab.
        QVERIFY(!Frmbdcxmdj->Modified);
        QCOMPARE(c("edtxmmc")->text(), QString());
        QVERIFY(!c<QPushButton>("btnadd")->isVisible());
    }

    // The address picker's save re-reads the open form's address list, and
    // the houses tab names the new address in its grid and location list.
    void addressSavedReopensTheList()
    {
        open();
        const QString key = confirmedProject(QStringLiteral("址项目"));
        choose(key);
        const int before = Frmbdcxmdj->AddressQuery().RecordCount();
        // Written straight to the table, so the open form's address list does not have it yet.
        fx_.db->exec(QStringLiteral("insert into BM_DZ (DZBM, DZ, DZCJBM, DZBM_SJ, ZDCBJ, CJBJ, QYBJ) values"
                                    " (1999999990, '新地址', 1, 0, 1, 1, 1)"));
        house(key, 1999999990, QStringLiteral("N-1"));
        Frmbdcxmdj->btn1Click();
        // A house whose address is not in the list shows the bare code.
        QCOMPARE(houses()->Grid()->CellText(0, 0), QStringLiteral("1999999990"));
        QVERIFY(LocalAddressSaved);
        // The picker calls this hook after a save. Calling it directly tests the refresh without
        // filling in the picker.
        LocalAddressSaved();
        QCOMPARE(Frmbdcxmdj->AddressQuery().RecordCount(), before + 1);
        QCOMPARE(houses()->Grid()->CellText(0, 0), QStringLiteral("新地址"));
        QVERIFY(c<QComboBox>("cbbfwzl")->findText(QStringLiteral("新地址")) >= 0);
        // The rows would stay for later tests, since cleanup removes none.
        fx_.db->exec("delete from BDC_FCDJB where BDCXMNM='" + key + "';"
                     "delete from BM_DZ where DZBM=1999999990");
    }

    // The houses tab shows the chosen project's houses; the form's button bar
    // adds, saves, refuses to delete a saved house and discards there; a
    // cleared "保存" comes back with the next house clicked.
    void housesTabUnderTheButtonBar()
    {
        open();
        const QString key = confirmedProject(QStringLiteral("房项目"));
        const QString other = confirmedProject(QStringLiteral("邻项目"));
        house(key, 101, QStringLiteral("1"));
        // A house of another project, to show that the list is limited to the one chosen.
        house(other, 101, QStringLiteral("7"));
        choose(key);
        QCOMPARE(houses()->ProjectKey(), key);
        QCOMPARE(houses()->ds1().RecordCount(), 1);
        QCOMPARE(houses()->Grid()->CellText(0, 0), QStringLiteral("一路1号"));
        QCOMPARE(c("edtfxmmc")->text(), QStringLiteral("房项目"));

        auto *tabs = c<QTabWidget>("pgc1");
        tabs->setCurrentIndex(1);
        for (const char *name : {"btnfcdc", "btnadd", "btncan", "btndelete", "btnsave"})
            QVERIFY2(button(name)->isVisible() && button(name)->isEnabled(), name);
        QCOMPARE(c("edtfh")->text(), QStringLiteral("1"));  // the first house shown

        ui::ScriptedMessages boxes;
        button("btndelete")->click();
        QCOMPARE(boxes.texts(), QStringList{"已经保存的数据不允许删除！"});
        QCOMPARE(Frmbdcxmdj->CurrentKey, key);  // the project is untouched

        button("btnadd")->click();
        QCOMPARE(houses()->ds1().RecordCount(), 2);
        // The new house starts with an address already filled in, the same as the existing
        // house's.
        QCOMPARE(houses()->ds1().FieldString("DZBM"), QStringLiteral("101"));
        typeHouse(QStringLiteral("2"));
        // The key is given when the house is added, so it can be read before the save and used to
        // find the row.
        const QString added = houses()->ds1().FieldString("FCNM");
        boxes.clear();
        boxes.answer(ui::Answer::Yes);
        button("btnsave")->click();
        QCOMPARE(boxes.texts(), (QStringList{"是否保存数据到数据库！", "保存成功！"}));
        QCOMPARE(value("select concat_ws(',', BDCXMNM, DZBM, FH, FCSX, CSBJ) from BDC_FCDJB where FCNM='" + added + "'"),
                 key + QStringLiteral(",101,2,1,2"));
        // Unlike a new project, a new house is logged.
        QCOMPARE(logRows("BDC_FCDJB", added), 1);
        QCOMPARE(logRows("BDC_BDCXMDJB", key), 0);  // the project itself was not changed
        // Nothing is left to save, so the button is disabled until a house is clicked again.
        QVERIFY(!button("btnsave")->isEnabled());
        houses()->dbgrdhfcCellClick();
        QVERIFY(button("btnsave")->isEnabled());

        // "取消" with a house pending asks; Yes drops it.
        button("btnadd")->click();
        QCOMPARE(houses()->ds1().RecordCount(), 3);
        boxes.clear();
        boxes.answer(ui::Answer::Yes);
        button("btncan")->click();
        QCOMPARE(boxes.texts(), QStringList{"是否放弃修改！"});
        QCOMPARE(houses()->ds1().RecordCount(), 2);
        // Counts the stored rows as well: the house dropped had never been written.
        QCOMPARE(count("select count(*) from BDC_FCDJB where BDCXMNM='" + key + "'"), 2);
    }

    // Leaving the houses tab with a pending house asks: No keeps the tab and
    // the house, Yes drops it. Another project chosen shows its own houses;
    // a new project none, and adds none.
    void leavingAndSwitchingProjects()
    {
        open();
        const QString key = confirmedProject(QStringLiteral("离项目"));
        const QString other = confirmedProject(QStringLiteral("换项目"));
        house(key, 101, QStringLiteral("L-1"));
        const QString otherHouse = house(other, 101, QStringLiteral("H-1"));
        house(other, 101, QStringLiteral("H-2"));
        choose(key);
        auto *tabs = c<QTabWidget>("pgc1");
        tabs->setCurrentIndex(1);
        button("btnadd")->click();
        ui::ScriptedMessages boxes;
        boxes.answer(ui::Answer::No);
        tabs->setCurrentIndex(0);
        // No returns to the houses tab with the pending house still in place.
        QCOMPARE(tabs->currentIndex(), 1);
        QCOMPARE(houses()->ds1().ChangeCount(), 1);
        boxes.answer(ui::Answer::Yes);
        tabs->setCurrentIndex(0);
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(boxes.texts(), (QStringList{"数据已经被修改,是否放弃修改！", "数据已经被修改,是否放弃修改！"}));
        QCOMPARE(houses()->ds1().RecordCount(), 1);
        QCOMPARE(houses()->ds1().ChangeCount(), 0);
        // Dropping the house also disables the save button, since no change is left.
        QVERIFY(!button("btnsave")->isEnabled());
        QCOMPARE(count("select count(*) from BDC_FCDJB where BDCXMNM='" + key + "'"), 1);

        choose(other);
        QCOMPARE(houses()->ProjectKey(), other);
        QCOMPARE(houses()->ds1().RecordCount(), 2);
        QCOMPARE(houses()->ds1().RowFieldValue(1, "FCNM").toString(), otherHouse);
        QCOMPARE(c("edtfxmmc")->text(), QStringLiteral("换项目"));

        // A new project: nothing to show; once saved it is not confirmed yet.
        Frmbdcxmdj->btnaddClick();
        // Without a project the house list is closed, not merely empty.
        QVERIFY(!houses()->DataSetOpen());
        QCOMPARE(houses()->ds1().RecordCount(), 0);
        const QString fresh = saveNew(QStringLiteral("新项目"));
        QCOMPARE(houses()->ProjectKey(), fresh);
        // The first save gives the project a key, and that opens its house list.
        QVERIFY(houses()->DataSetOpen());
        tabs->setCurrentIndex(1);
        boxes.clear();
        button("btnadd")->click();
        // The new project is still at CSBJ 2, so the add is refused and no house is begun.
        QCOMPARE(boxes.texts(), QStringList{"项目未上传税务端确认，不允许新增房产！"});
        QCOMPARE(houses()->ds1().RecordCount(), 0);
    }

    // Quitting with houses typed but not saved asks first.
    void quittingWithPendingHousesAsks()
    {
        open();
        const QString key = confirmedProject(QStringLiteral("退项目"));
        choose(key);
        c<QTabWidget>("pgc1")->setCurrentIndex(1);
        button("btnadd")->click();
        // Becomes null if the form is destroyed, so the check below can tell that from a form
        // merely hidden.
        QPointer<Tfrmbdcxmdj> form = Frmbdcxmdj;
        ui::ScriptedMessages boxes;
        boxes.answer(ui::Answer::No);
        button("btnquit")->click();
        QCOMPARE(boxes.texts(), QStringList{"数据已经被修改，是否确认退出！"});
        QVERIFY(form && form->isVisible());
        // The house is still there to be saved; cleanup drops it.
        QCOMPARE(houses()->ds1().ChangeCount(), 1);
    }
};

// Brings its own main, so these tests are a program apart from the person register's.
QTEST_MAIN(TestProjectForm)
#include "tst_projectform.moc"
