/*
 * Drives the project ledger form through its controls and handlers against a live test database,
 * then checks the widgets, the message texts and the stored rows. One seeding step fills the
 * tables before the other slots run, and what a slot writes stays for those after it, so their
 * order matters and some put their changes back. The form slots follow one path: open the form,
 * choose a project by its key, act, compare, close. ScriptedMessages supplies the answers to
 * questions and records the texts shown. Modal windows are handled by a callback registered before
 * the click that opens them, because that click returns only once the window has closed.
 */
#include <QtTest>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>

#include "datamodule.h"
#include "globals.h"
#include "gridkeys.h"
#include "ledgerhouses.h"
#include "ledgersforms.h"
#include "messages.h"
#include "projectledger.h"
#include "selectlistmodel.h"
#include "sysparams.h"
#include "tepdatetimepickerfornull.h"
#include "testdatabase.h"
#include "tfrmbdcfppy.h"
#include "tfrmcheckbox.h"
#include "tfrmfkfxz.h"
#include "tfrmselect.h"
#include "tfrmbdcxmtz.h"
#include "waitformodal.h"
#include "paperinvoicekeys.h"

using namespace paperinvoicekeys;

// The real-estate project ledger: its list and panel, the supplementary
// entry window, the houses with their invoice lines and save, the tab guards
// and the sales plan.
class TestBdcxmtz : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    // Declared after db_ and therefore destroyed before it, so the data module goes while the test
    // database object still exists.
    std::unique_ptr<TDM> dm_;
    QTemporaryDir programDir_;
    QString today_;

    // Sets the global frmbdcxmtz as well as returning the form. Each call makes a new form, so a
    // slot pairs it with close().
    Tfrmbdcxmtz *open()
    {
        frmbdcxmtz = new Tfrmbdcxmtz;
        frmbdcxmtz->show();
        return frmbdcxmtz;
    }
    // Deferred deletions normally wait for the event loop. They are run here at once, so that a
    // form which deletes itself on closing is gone before the next slot opens another.
    static void close(Tfrmbdcxmtz *form)
    {
        form->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Clicks the project of the list with key.
    static void choose(Tfrmbdcxmtz *form, const QString &key)
    {
        // Dataset records count from 1 and grid rows from 0, hence the r - 1 below. The helper
        // only clicks: it does not check that the choice was accepted, which pendingHouseGuards
        // relies on when a guard turns the click down.
        TClientDataSet &list = form->Projects();
        for (int r = 1; r <= list.RecordCount(); ++r)
            if (list.RowFieldValue(r, QStringLiteral("BDCXMNM")).toString() == key) {
                form->dbgrdhbdcxmCellClick(r - 1);
                return;
            }
        // QFAIL marks the test as failed but returns only from this helper, so the calling slot
        // runs on.
        QFAIL(qPrintable(QStringLiteral("project not listed: ") + key));
    }
    // Gives the keys in the order of the list, so comparisons with it check sorting as well as
    // content.
    static QStringList keys(TClientDataSet &list)
    {
        QStringList k;
        for (int r = 1; r <= list.RecordCount(); ++r)
            k.append(list.RowFieldValue(r, QStringLiteral("BDCXMNM")).toString());
        return k;
    }
    // The cast is unchecked, so name must belong to a QLineEdit.
    static QString text(Tfrmbdcxmtz *form, const char *name)
    {
        return static_cast<QLineEdit *>(form->Control(name))->text();
    }
    static QTabWidget *tabs(Tfrmbdcxmtz *form) { return static_cast<QTabWidget *>(form->Control("pgc1")); }
    static void click(Tfrmbdcxmtz *form, const char *name) { static_cast<QPushButton *>(form->Control(name))->click(); }
    // Counts change log rows by the table name kept in BGBM. Callers pass it in the spelling they
    // expect in the log.
    int logRows(const QString &bgbm) { return db_->count("select count(*) from BDC_DJBGQKB where BGBM='" + bgbm + "'"); }

private slots:
    void initTestCase()
    {
        InitProgramDir(programDir_.path());
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        // The connection settings have to be in place before ConnectAllServers below uses them.
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        RegisterLedgersForms();
        // The plan slot expects this operator number in zxrbm after a line is cancelled.
        OperatorId = QStringLiteral("7");
        // The date comes from the database server. The projects are registered on it, so they fall
        // well inside the 30 day supplementary window set next.
        today_ = db_->value(QStringLiteral("select date_format(now(), '%Y%m%d')"));
        QVERIFY(SetSysParam(QStringLiteral("700"), QStringLiteral("blzq"), QStringLiteral("30")));
        // Developers of kind 5 are the unit's (no unit attribute set); kind 4 is not.
        db_->exec(QStringLiteral(
            "delete from BDC_SWDJZB; delete from BDC_BDCXMDJB; delete from BM_DZ; delete from BM_FCLX;"
            "delete from BDC_ZRRXXB; delete from BM_KXXZ; delete from BM_PJBM; delete from BM_PZZGB;"
            "insert into BDC_SWDJZB (QYNM, QYID, NSRSBH, QYMC, MZHBJ) values (1, 'ID1', 'TAX1', '开发一', 5),"
            " (2, 'ID2', 'TAX2', '外户', 4), (9, 'ID9', 'TAX9', '将删', 5), (3, 'ID3', 'TAX3', '买方企业', 5);"
            "insert into BDC_BDCXMDJB (BDCXMNM, BDCXMMC, CSBJ, XMZTBM, QYNM_KFDW, GCZZJ, ZTZ, CZRQ, XMLBBM) values"
            " ('PA', '项目A', 0, 1, 1, 2500000, 2505000, %1, 100),"
            " ('PB', '项目B', 1, 1, 1, 0, 0, %1, 100),"
            " ('PC', '项目C', 2, 1, 1, NULL, NULL, %1, 100),"
            " ('PD', '项目D', 0, 4, 1, 0, 0, %1, 100),"
            " ('PE', '项目E', 3, 1, 1, 0, 0, %1, 100),"
            " ('PF', '项目F', 0, 1, 2, 0, 0, %1, 100),"
            " ('PG', '别的G', 0, 1, 9, 0, 0, %1, 100),"
            " ('PH', '计划H', 0, 1, 1, 0, 0, %1, 100);"
            "insert into BDC_BDCTDDYB (BDCXMNM, TDNM, CSBJ) values ('PC', 'T1', 0);"
            "insert into BDC_TDDJB (TDNM, TDMC, TDSYZBH, TDMJ, TDSYZQDSJ) values ('T1', '地一', 'TD-001', 500, 20200102);"
            "insert into BM_DZ (DZBM, DZ, DZCJBM, DZBM_SJ, ZDCBJ, CJBJ, QYBJ) values (1, '一号路', 1, 0, 1, 1, 1);"
            "insert into BM_FCLX (FCLXBM, FCLXDM, FCLX, QYBJ) values (1, '1', '住宅', 1), (2, '2', '商铺', 1);"
            "insert into BDC_ZRRXXB (XM, ZJLXBM, ZJH, XB, GJBM, WHCDBM, CSRQ, CSBJ) values"
            " ('张三', 1, 'P001', 1, 1, 1, 19800101, 0), ('李四', 1, 'P002', 1, 1, 1, 19800101, 0);"
            "insert into BDC_FCDJB (FCNM, BDCXMNM, DZBM, FH, FCLXBM, JZMJ, FCSX, ZXRQ, CZRQ_FCBGB, CSBJ) values"
            " ('H1', 'PA', 1, '101', 1, 80, 1, 99991231, 99991231, 0),"
            " ('H2', 'PA', 1, '102', 1, 80, 1, 99991231, 20250101, 0),"
            " ('H3', 'PA', 1, '103', 1, 80, 1, 20250301, 20250101, 0),"
            " ('H4', 'PA', 1, '104', 1, 80, 2, 99991231, 20250202, 0),"
            " ('H5', 'PA', 1, '105', 1, 80, 2, 99991231, 20250303, 0),"
            " ('H6', 'PA', 1, '106', 2, 80, 3, 20250101, 99991231, 0),"
            " ('H7', 'PA', 1, '107', 1, 80, 2, 99991231, 20250404, 0);"
            "insert into BDC_FCBGB (CZRQ, FCNM, XH, ZJLXBM, ZJH, HDCZFSBM, ZRFBJ, FCBL, HTBH, ZRJG, CSBJ) values"
            " (20250202, 'H4', 1, 1, 'P001', 1, 2, 0.5, 'HT-4', 900000, 0),"
            " (20250202, 'H4', 2, 1, 'P002', 1, 2, 0.5, 'HT-4', 900000, 0),"
            " (20250202, 'H4', 3, NULL, NULL, 1, 1, 1, 'HT-4', 900000, 0);"
            "insert into BDC_FCBGB (CZRQ, FCNM, XH, QYNM, HDCZFSBM, ZRFBJ, FCBL, HTBH, ZRJG, CSBJ) values"
            " (20250404, 'H7', 1, 3, 1, 2, 1, 'HT-7', 100, 0);"
            "insert into BM_KXXZ (KXXZBM, KXXZDM, KXXZ, QYBJ) values (30, '3', '售房款', 1);"
            "insert into BM_PJBM (PJLX, PJBM, PJMC, QYBJ) values (1, 80001, '不动产发票', 1);"
            "insert into BM_PZZGB (PJLXBM, PJBM, PJZGBM, PJZGMC, PJDM, QYBJ) values (1, 80001, 1, '甲', 'D81', 1);"
            "insert into FP_BDC_ZB (FPHM, FPBM, ZGBM, XMLB, KPBJ, ZFBJ, BLBJ, CZRQ, SBH, JBLSH, CSBJ) values"
            " (501, 80001, 1, 100, 3, 0, 0, 20250105, 1, 0, 0), (502, 80001, 1, 100, 3, 1, 0, 99991231, 1, 0, 0);"
            "insert into FP_BDC_PMMX (FPHM, FPBM, ZGBM, XH, XMNM, FCNM, KXXZBM, MJLXSX, MJ, DJ, JE) values"
            " (501, 80001, 1, 1, 'PA', 'H1', 30, 1, 80, 100, 8000), (502, 80001, 1, 1, 'PA', 'H1', 30, 1, 80, 100, 8000);"
            "insert into BDC_XMSKJHQKB (xmnm, xh, fkrq, je, zxrq) values ('PH', 1, 20250101, 10, 99991231),"
            " ('PH', 2, 20250101, 10, 99991231), ('PH', 3, 20250101, 10, 99991231);")
                      .arg(today_));
    }

    void supplementaryWindow_data()
    {
        QTest::addColumn<QString>("czrq");
        QTest::addColumn<QString>("days");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("refusal");
        const QString late = QStringLiteral("当前时间超过补录周期！不允许补录！");
        const QString invalid = QStringLiteral("系统权限补录周期无效！");
        // Registration on 20260101 plus 30 days gives 2026-01-31 at midnight. That moment itself
        // is still allowed, and one second more is refused.
        const QDateTime limit(QDate(2026, 1, 31), QTime(0, 0));
        QTest::newRow("at the limit") << "20260101" << "30" << limit << QString();
        QTest::newRow("one second later") << "20260101" << "30" << limit.addSecs(1) << late;
        QTest::newRow("well inside") << "20260101" << "30" << limit.addDays(-20) << QString();
        QTest::newRow("days with a unit") << "20260101" << "30天" << limit << invalid;
        // The time is 2026-01-02 00:00, which one and a half days from the registration would
        // still cover. The refusal is thus about the form of the number and not about the time.
        QTest::newRow("days with a point") << "20260101" << "1.5" << limit.addDays(-29) << invalid;
        // Zero days put the limit at midnight of the registration day, so nine o'clock that
        // morning is already late.
        QTest::newRow("no setting, same day") << "20260101" << "0" << QDateTime(QDate(2026, 1, 1), QTime(9, 0)) << late;
        // A missing registration date or server time counts as late, so an unknown value never
        // opens the window.
        QTest::newRow("no registration date") << "" << "30" << limit << late;
        QTest::newRow("no server time") << "20260101" << "30" << QDateTime() << late;
    }
    void supplementaryWindow()
    {
        QFETCH(QString, czrq);
        QFETCH(QString, days);
        QFETCH(QDateTime, now);
        QFETCH(QString, refusal);
        QCOMPARE(SupplementaryWindowRefusal(czrq, days, now), refusal);
    }

    void wanYuan_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("shown");
        QTest::newRow("whole") << "2500000" << "250";
        // The amount is divided by 10000 and trailing zeros are dropped: 2505000 / 10000 = 250.5.
        // Text that is no number gives an empty string, not a zero.
        QTest::newRow("fraction") << "2505000" << "250.5";
        QTest::newRow("decimal text") << "2505000.0000" << "250.5";
        QTest::newRow("small") << "1" << "0.0001";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("no number") << "x" << "";
    }
    void wanYuan()
    {
        QFETCH(QString, amount);
        QFETCH(QString, shown);
        QCOMPARE(WanYuanText(amount), shown);
    }

    void listSearchAndPanel()
    {
        ui::ScriptedMessages boxes;
        Tfrmbdcxmtz *form = open();
        // by name: 别的G sorts before the 项目 names in GBK
        QCOMPARE(keys(form->Projects()), (QStringList{"PG", "PH", "PA", "PB", "PC"}));
        static_cast<QLineEdit *>(form->Control("edt1"))->setText(QStringLiteral("项目"));
        form->btn9Click();
        // The search filters differently from the first list, beyond the name: PB with CSBJ 1
        // drops out and PD with XMZTBM 4 comes in. PE with CSBJ 3 and PF with a developer of kind
        // 4 are in neither.
        QCOMPARE(keys(form->Projects()), (QStringList{"PA", "PC", "PD"}));
        // a pattern character is taken literally
        static_cast<QLineEdit *>(form->Control("edt1"))->setText(QStringLiteral("%"));
        form->btn9Click();
        // Put unescaped into a LIKE pattern, the percent sign would match every name instead of
        // none.
        QCOMPARE(form->Projects().RecordCount(), 0);
        static_cast<QLineEdit *>(form->Control("edt1"))->setText(QString());
        form->btn9Click();

        choose(form, "PA");
        QCOMPARE(text(form, "edtxmmc"), QStringLiteral("项目A"));
        QCOMPARE(text(form, "edtgczzj"), QStringLiteral("250"));
        QCOMPARE(text(form, "edtxmztz"), QStringLiteral("250.5"));
        QCOMPARE(text(form, "edtdwmc"), QStringLiteral("开发一"));
        // PA has no land row, so the land number stays empty and the date picker unchecked. PC is
        // tied to T1 through BDC_BDCTDDYB and gets both filled.
        QCOMPARE(text(form, "edttdsyzbh"), QString());
        QVERIFY(!static_cast<TepDateTimePickerForNull *>(form->Control("dtpftdsyzqdsj"))->isChecked());
        QVERIFY(!form->Control("btnsave")->isEnabled());

        choose(form, "PC");
        QCOMPARE(text(form, "edttdsyzbh"), QStringLiteral("TD-001"));
        QVERIFY(static_cast<TepDateTimePickerForNull *>(form->Control("dtpftdsyzqdsj"))->isChecked());

        // the developer went away after the list was read
        db_->exec(QStringLiteral("delete from BDC_SWDJZB where QYNM=9"));
        // The row was deleted while the form was open, so the panel has to read the developer
        // afresh and leave its fields blank without a message. The deletion lasts, and no later
        // slot chooses PG.
        choose(form, "PG");
        QCOMPARE(text(form, "edtdwmc"), QString());
        QCOMPARE(text(form, "edtnsrsbh"), QString());
        QVERIFY(boxes.texts().isEmpty());
        close(form);
    }

    void supplementaryInvoice()
    {
        ui::ScriptedMessages boxes;
        Tfrmbdcxmtz *form = open();
        // Pressed before any choice, since opening the form selects no project. PB and PC then
        // reach the refusals for CSBJ 1 and CSBJ 2.
        form->btnfpblClick();
        choose(form, "PB");
        form->btnfpblClick();
        choose(form, "PC");
        form->btnfpblClick();
        QCOMPARE(boxes.texts(), (QStringList{QStringLiteral("请选择具体的项目！"),
                                             QStringLiteral("不动产项目已上传税务端，未下载。不能补录！"),
                                             QStringLiteral("不动产项目未上传税务端，不能补录！")}));
        boxes.clear();

        // The form is already open, so the refusal below shows that the setting is read at the
        // press of the button. It is put back to 30 afterwards, because later slots share the
        // stored value.
        QVERIFY(SetSysParam(QStringLiteral("700"), QStringLiteral("blzq"), QStringLiteral("30d")));
        choose(form, "PA");
        form->btnfpblClick();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("系统权限补录周期无效！")});
        QVERIFY(!frmbdcfppy);
        QVERIFY(SetSysParam(QStringLiteral("700"), QStringLiteral("blzq"), QStringLiteral("30")));

        boxes.clear();
        bool seen = false;
        WhenModal([] { return frmbdcfppy; }, [&seen] {
            // The state is gathered in a flag and checked after the window has closed. A failing
            // QVERIFY in the callback would return before close() and leave the modal window open.
            seen = frmbdcfppy->EntryMode && !frmbdcfppy->ModifyMode && frmbdcfppy->InvoiceNo == "0"
                   && frmbdcfppy->InvoiceKind == "0" && frmbdcfppy->InvoiceSeries == "0";
            frmbdcfppy->close();
        });
        form->btnfpblClick();
        QVERIFY(seen);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        close(form);
    }

    void houseStates()
    {
        ui::ScriptedMessages boxes;
        Tfrmbdcxmtz *form = open();
        choose(form, "PA");
        tabs(form)->setCurrentIndex(1);
        // Rows are H1 to H7. FCSX gives the kind of house. For kind 1 an open CZRQ_FCBGB means
        // unsold and a set one presold, but a set ZXRQ wins over both, as in H3. H4 joins its two
        // rows with ZRFBJ 2 and leaves out the third with ZRFBJ 1. H5 has no transfer rows and so
        // no owner. The owner of H7 is a company, shown with its tax number and name.
        const struct {
            const char *state, *ids, *names, *contract;
        } expected[] = {{"一手房[未售]", "", "", ""},
                        {"一手房[预售]", "", "", ""},
                        {"一手房[注销]", "", "", ""},
                        {"二手房", "P001,P002", "张三,李四", "HT-4"},
                        {"二手房", "", "", ""},
                        {"自用房[注销]", "", "", ""},
                        {"二手房", "TAX3", "买方企业", "HT-7"}};
        QCOMPARE(form->Houses().RecordCount(), 7);
        for (int r = 0; r < 7; ++r) {
            form->dbgrdhfcCellClick(r);
            QCOMPARE(text(form, "edtzt"), QString::fromUtf8(expected[r].state));
            QCOMPARE(text(form, "edtdwsbh"), QString::fromUtf8(expected[r].ids));
            QCOMPARE(text(form, "edtfdwmc"), QString::fromUtf8(expected[r].names));
            QCOMPARE(text(form, "edthtbh"), QString::fromUtf8(expected[r].contract));
        }

        // the lines of H1: a void one dated 99991231 shows no date
        form->dbgrdhfcCellClick(0);
        auto *lines = static_cast<QTableWidget *>(form->Control("dbgrdhfpxx"));
        QCOMPARE(lines->rowCount(), 2);
        QCOMPARE(lines->item(0, 7)->text(), QStringLiteral("2025-01-05"));
        QCOMPARE(lines->item(0, 8)->text(), QStringLiteral("正常"));
        QCOMPARE(lines->item(1, 7)->text(), QString());
        QCOMPARE(lines->item(1, 8)->text(), QStringLiteral("作废"));
        // The stored codes are resolved to names: FPBM 80001 with ZGBM 1 gives D81, and KXXZBM 30
        // gives 售房款.
        QCOMPARE(lines->item(0, 2)->text(), QStringLiteral("D81"));
        QCOMPARE(lines->item(0, 6)->text(), QStringLiteral("售房款"));

        // query by part of a number and a type
        static_cast<QLineEdit *>(form->Control("edtfh_cx"))->setText(QStringLiteral("10"));
        auto *type = static_cast<QComboBox *>(form->Control("cbbfclx_cx"));
        type->setCurrentIndex(type->findText(QStringLiteral("商铺")));
        form->btn11Click();
        // All seven house numbers contain 10, so it is the type that narrows the result to H6.
        QCOMPARE(form->Houses().RecordCount(), 1);
        QCOMPARE(form->Houses().RowFieldValue(1, "FCNM").toString(), QStringLiteral("H6"));
        static_cast<QLineEdit *>(form->Control("edtfh_cx"))->setText(QStringLiteral("5"));
        type->setCurrentIndex(0);
        form->btn11Click();
        // With the type back at its first entry only the number counts, and 105 alone contains a
        // 5.
        QCOMPARE(form->Houses().RecordCount(), 1);
        QVERIFY(boxes.texts().isEmpty());
        close(form);
    }

    void houseSave()
    {
        ui::ScriptedMessages boxes;
        Tfrmbdcxmtz *form = open();
        choose(form, "PA");
        tabs(form)->setCurrentIndex(1);
        // clicking houses changes nothing: 保存 asks nothing and logs nothing
        form->dbgrdhfcCellClick(0);
        form->dbgrdhfcCellClick(1);
        QVERIFY(form->Control("btnsave")->isEnabled());
        form->btnsaveClick();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("保存成功！")});
        QCOMPARE(logRows("BDC_FCDJB"), 0);

        TClientDataSet &houses = form->Houses();
        // Posts an edit into the dataset only. Nothing reaches the database until btnsaveClick, so
        // several calls build up one save.
        auto change = [&](int recNo, const char *field, const QString &value) {
            houses.SetRecNo(recNo);
            houses.SetFieldValue(QLatin1String(field), value);
            houses.Post();
        };
        // The first case repeats a number between two edited houses, the second takes the number
        // of H3, which is not edited. A zero in FH or DZBM counts as empty. In the last case the
        // first edit is acceptable and the database refuses the second, so the save must be undone
        // as a whole.
        const struct {
            const char *field1, *value1, *field2, *value2, *message;
        } refusals[] = {{"FH", "X", "FH", "X", "房屋座落和房号不允许重复！"},
                        {"FH", "103", "JZMJ", "81", "房屋座落和房号不允许重复！"},
                        {"FH", "0", "JZMJ", "81", "房屋座落和房号不允许为空！"},
                        {"DZBM", "0", "JZMJ", "81", "房屋座落和房号不允许为空！"},
                        {"JZMJ", "90", "FH", "BAD", "提交数据出现错误！"}};
        // Makes the server refuse a value that passes the form's own checks, which is the only way
        // to reach the last message.
        db_->exec(QStringLiteral("create trigger refuse_bad before update on BDC_FCDJB for each row "
                                 "begin if new.FH='BAD' then signal sqlstate '45000'; end if; end"));
        for (const auto &r : refusals) {
            boxes.clear();
            change(1, r.field1, QString::fromUtf8(r.value1));
            change(2, r.field2, QString::fromUtf8(r.value2));
            // The answer has to be queued before the click that asks for it.
            boxes.answer(ui::Answer::Yes);  // 是否保存数据到数据库！
            form->btnsaveClick();
            QCOMPARE(boxes.texts(), (QStringList{QStringLiteral("是否保存数据到数据库！"), QString::fromUtf8(r.message)}));
            QCOMPARE(logRows("BDC_FCDJB"), 0);
            QCOMPARE(db_->value("select FH from BDC_FCDJB where FCNM='H1'"), QStringLiteral("101"));
            QCOMPARE(db_->count("select count(*) from BDC_FCDJB where FCNM='H2' and JZMJ=80"), 1);
            QVERIFY(houses.ChangeCount() > 0);  // still pending
            // Refused edits stay pending, so they are dropped here. Otherwise the number X of the
            // first case would still be set on H2 in the second.
            houses.CancelUpdates();
        }
        db_->exec(QStringLiteral("drop trigger refuse_bad"));

        // two houses saved together: one stamp, numbered 1 and 2
        boxes.clear();
        change(1, "JZMJ", "81");
        change(3, "JZMJ", "83");
        boxes.answer(ui::Answer::Yes);
        form->btnsaveClick();
        QCOMPARE(boxes.texts(), (QStringList{QStringLiteral("是否保存数据到数据库！"), QStringLiteral("保存成功！")}));
        // Grouping by SBH puts both houses into one string only if they share that stamp. XH then
        // follows the order of the records.
        QCOMPARE(db_->value("select group_concat(concat(NM,':',XH) order by XH) from BDC_DJBGQKB "
                            "where BGBM='BDC_FCDJB' group by SBH"),
                 QStringLiteral("H1:1,H3:2"));
        QCOMPARE(db_->count("select count(*) from BDC_FCDJB where FCNM='H3' and JZMJ=83"), 1);
        // Puts back the area of 80 that all seeded houses have and empties the log, since the
        // database outlives this slot.
        db_->exec(QStringLiteral("update BDC_FCDJB set JZMJ=80; delete from BDC_DJBGQKB;"));
        close(form);
    }

    void pendingHouseGuards()
    {
        ui::ScriptedMessages boxes;
        Tfrmbdcxmtz *form = open();
        choose(form, "PA");
        tabs(form)->setCurrentIndex(1);
        form->dbgrdhfcCellClick(0);
        // Left unposted, unlike the edits in houseSave. The guards must still count it as a
        // change.
        form->Houses().SetFieldValue(QStringLiteral("JZMJ"), QStringLiteral("99"));

        boxes.answer(ui::Answer::No);
        tabs(form)->setCurrentIndex(0);
        // The answer No brings the tab back to the houses, where the pending edit is.
        QCOMPARE(tabs(form)->currentIndex(), 1);
        boxes.answer(ui::Answer::No);
        choose(form, "PC");
        QCOMPARE(form->CurrentProjectKey(), QStringLiteral("PA"));
        // Refusing the change of project must also move the list's own cursor back. Otherwise the
        // list would stand on PC while the panel and houses belong to PA.
        QCOMPARE(form->Projects().FieldString(QStringLiteral("BDCXMNM")), QStringLiteral("PA"));
        QCOMPARE(form->Houses().ChangeCount(), 1);
        boxes.answer(ui::Answer::No);
        form->btncanClick();
        QCOMPARE(form->Houses().ChangeCount(), 1);
        QCOMPARE(boxes.texts(), (QStringList{QStringLiteral("数据已经被修改,是否放弃修改！"),
                                             QStringLiteral("数据已经被修改,是否放弃修改！"),
                                             QStringLiteral("是否放弃修改！")}));

        boxes.clear();
        boxes.answer(ui::Answer::Yes);
        tabs(form)->setCurrentIndex(4);
        // The answer Yes drops the edit and lets the tab change go through. The save button is
        // disabled on this tab.
        QCOMPARE(tabs(form)->currentIndex(), 4);
        QCOMPARE(form->Houses().ChangeCount(), 0);
        QVERIFY(!form->Control("btnsave")->isEnabled());
        close(form);
    }

    void plan()
    {
        ui::ScriptedMessages boxes;
        Tfrmbdcxmtz *form = open();
        tabs(form)->setCurrentIndex(4);
        choose(form, "PB");
        form->btn12Click();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("不动产项目未上传税务端确认！")});
        boxes.clear();

        choose(form, "PA");
        form->btn12Click();
        // PA has no plan lines, so numbering starts at 1. Removing the unsaved line asks nothing,
        // as the message list checked further down shows.
        QCOMPARE(form->PlanLines().FieldString("xh"), QStringLiteral("1"));
        form->btn13Click();
        QCOMPARE(form->PlanLines().RecordCount(), 0);

        choose(form, "PH");
        QCOMPARE(form->LastPlanLineNo(), 3);
        form->btn12Click();
        QCOMPARE(form->PlanLines().FieldString("xh"), QStringLiteral("4"));
        form->btn13Click();
        auto *amount = static_cast<QLineEdit *>(form->Control("edtxsje"));
        form->btn12Click();
        QCOMPARE(form->PlanLines().FieldString("xh"), QStringLiteral("5"));
        amount->clear();
        // Clearing the field in code does not run its exit handler, so it is called by hand. An
        // empty amount becomes 0 and is saved as such.
        form->edtxsjeExit();
        QCOMPARE(amount->text(), QStringLiteral("0"));
        form->btn15Click();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("保存成功！")});
        // Adding 0 turns the stored decimal into a plain number, so the comparison does not depend
        // on its decimal places.
        QCOMPARE(db_->value("select je+0 from BDC_XMSKJHQKB where xmnm='PH' and xh=5"), QStringLiteral("0"));
        QCOMPARE(db_->value("select concat(NM,':',CSBJ) from BDC_DJBGQKB where BGBM='bdc_xmskjhqkb'"),
                 QStringLiteral("PH:2"));

        // nothing changed: no message, no row
        boxes.clear();
        form->btn15Click();
        QVERIFY(boxes.texts().isEmpty());

        // 注销 and 反注销 of line 1
        auto *grid = static_cast<QTableWidget *>(form->Control("DBGridEh1"));
        auto *toggle = static_cast<QPushButton *>(form->Control("btn14"));
        // The caption of the toggle button follows the state of the clicked line, so the line is
        // clicked again after each save.
        form->DBGridEh1CellClick(0);
        QCOMPARE(toggle->text(), QStringLiteral("注销"));
        form->btn14Click();
        QCOMPARE(grid->item(0, 2)->text(), QStringLiteral("作废"));
        form->btn15Click();
        // Cancelling writes the day and the operator, here 7. The expected day is that of the
        // machine running the test.
        QCOMPARE(db_->value("select concat(zxrq,':',zxrbm) from BDC_XMSKJHQKB where xmnm='PH' and xh=1"),
                 QDate::currentDate().toString("yyyyMMdd") + QStringLiteral(":7"));
        form->DBGridEh1CellClick(0);
        QCOMPARE(toggle->text(), QStringLiteral("反注销"));
        form->btn14Click();
        QCOMPARE(grid->item(0, 2)->text(), QStringLiteral("正常"));
        form->btn15Click();
        // Taking the cancellation back restores 99991231 and clears the operator. Without ifnull,
        // the NULL would make the whole concat NULL.
        QCOMPARE(db_->value("select concat(zxrq,':',ifnull(zxrbm,'NULL')) from BDC_XMSKJHQKB where xmnm='PH' and xh=1"),
                 QStringLiteral("99991231:NULL"));
        // One log row for each save that changed something: the new line, the cancellation and its
        // reversal. The save without changes added none.
        QCOMPARE(logRows("bdc_xmskjhqkb"), 3);

        // a line refused at save: nothing of that save stays
        db_->exec(QStringLiteral("create trigger refuse_plan before insert on BDC_XMSKJHQKB for each row "
                                 "begin if new.je=666 then signal sqlstate '45000'; end if; end"));
        boxes.clear();
        form->btn12Click();
        amount->setText(QStringLiteral("666"));
        form->edtxsjeExit();
        form->btn15Click();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("保存失败！失败记录条数1")});
        QCOMPARE(logRows("bdc_xmskjhqkb"), 3);
        QCOMPARE(db_->count("select count(*) from BDC_XMSKJHQKB where xmnm='PH'"), 4);
        db_->exec(QStringLiteral("drop trigger refuse_plan"));
        close(form);
    }

private:
    // The combo box in a cell set by its keys to the item with text.
    static void chooseInCell(QTableWidget *grid, int row, int column, const QString &text)
    {
        chooseByKeys(qobject_cast<QComboBox *>(grid->cellWidget(row, column)), text);
    }
    // The supplementary invoice put in with the pointer and the keys: its
    // kind, number, payer and two lines, saved.
    void typeSupplementaryInvoice(Tfrmbdcfppy *f, int &quietEdits, QString &failure)
    {
        // This function runs inside the modal window, where a failing QVERIFY would not end the
        // test slot. Problems are therefore handed back as text in failure.
        auto button = [f](const char *name) { return f->Control(name); };
        // Number 150 lies in the range 100 to 199 that the calling slot stores for kind 80001, and
        // P001 is one of the seeded persons.
        typeHead(f, QStringLiteral("80001"), QStringLiteral("D81"), QStringLiteral("150"), QStringLiteral("P001"));

        QTableWidget *grid = f->Grid();
        // Both lines come to 2000 per unit of area: 181000 / 90.5 and 190000 / 95. H8 is
        // registered with an area of 90, so a saved 90.5 can only come from the typing.
        const struct {
            const char *house, *area, *amount;
        } lines[] = {{"H8", "90.5", "181000"}, {"H9", "95", "190000"}};
        for (int i = 0; i < 2; ++i) {
            QTest::mouseClick(button("btnaddmx"), Qt::LeftButton);
            if (grid->rowCount() != i + 1) {
                failure = QStringLiteral("新增 gave no line");
                return;
            }
            // Each selection window needs its own callback before the double click that opens it.
            // The project is picked before the house, and both houses belong to PA.
            WhenModal(selectionList, [] { pickRow(QStringLiteral("BDCXMNM"), QStringLiteral("PA")); });
            DoubleClickGridCell(grid, i, 0);
            const QString house = QLatin1String(lines[i].house);
            WhenModal(selectionList, [house] { pickRow(QStringLiteral("FCNM"), house); });
            DoubleClickGridCell(grid, i, 2);
            chooseInCell(grid, i, 3, QStringLiteral("建筑面积"));
            // Typed as a person types: the grid takes each edit before the
            // next cell is touched.
            for (const auto &[column, typed] : {std::pair{4, lines[i].area}, std::pair{6, lines[i].amount}}) {
                if (!TypeIntoGridCell(grid, i, column, QLatin1String(typed))) {
                    failure = QStringLiteral("a cell took no typing");
                    return;
                }
                // Gives the events queued by the edit time to run before the next cell is touched.
                QTest::qWait(50);
            }
            chooseInCell(grid, i, 7, QStringLiteral("售房款"));
        }
        quietEdits = saveWhenQuiet(f);
        // The window may already be gone after saving, so the global is tested first. If it is
        // still showing it must be closed, or the click that opened it would never return.
        if (frmbdcfppy && frmbdcfppy->isVisible())
            frmbdcfppy->close();
    }

private slots:
    // 发票补录 pressed on a project opens the paper invoice; two lines typed
    // into it are saved, and the form's grid goes quiet after the typing.
    void supplementaryInvoiceTypedAndSaved()
    {
        // H8 and H9 are added only here because houseStates counts exactly seven houses in PA.
        db_->exec(QStringLiteral(
            "delete from BDC_LSFPLY; insert into BDC_LSFPLY (GUID, FPBM, ZGBM, QSHM, ZZHM) values ('G1', 80001, 1, 100, 199);"
            "insert into BDC_FCDJB (FCNM, BDCXMNM, DZBM, FH, FCLXBM, JZMJ, FCSX, ZXRQ, CZRQ_FCBGB, CSBJ) values"
            " ('H8', 'PA', 1, '108', 1, 90, 1, 99991231, 99991231, 0), ('H9', 'PA', 1, '109', 1, 95, 1, 99991231, 99991231, 0);"));
        ui::ScriptedMessages boxes;
        boxes.answer(ui::Answer::Yes);  // save the invoice
        Tfrmbdcxmtz *form = open();
        auto *list = qobject_cast<QTableView *>(form->Control("dbgrdhbdcxm"));
        QVERIFY(list);
        // The position in the key list equals the grid row, both counting from 0. It is -1 if PA
        // is not listed.
        const int row = int(keys(form->Projects()).indexOf(QStringLiteral("PA")));
        QVERIFY(row >= 0);
        ClickGridCell(list, row, 0);
        QCOMPARE(text(form, "edtxmmc"), QStringLiteral("项目A"));

        // Starts at -1, so a callback that never ran, or stopped early, cannot pass for the
        // expected 0.
        int quietEdits = -1;
        QString failure;
        WhenModal([] { return frmbdcfppy; }, [&] { typeSupplementaryInvoice(frmbdcfppy, quietEdits, failure); });
        QTest::mouseClick(form->Control("btnfpbl"), Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Checked first, so that the report names the typing step that broke and not a later
        // result of it.
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(quietEdits, 0);
        QVERIFY2(boxes.texts().contains(QStringLiteral("保存成功！")), qPrintable(boxes.texts().join(QLatin1Char('|'))));
        // The stored values carry four decimals in MJ and two in JE, and 30 is the code behind the
        // chosen 售房款.
        QCOMPARE(db_->value("select group_concat(concat(XH, ':', FCNM, ':', MJ, ':', JE, ':', KXXZBM) order by XH) "
                            "from FP_BDC_PMMX where FPHM=150 and FPBM=80001"),
                 QStringLiteral("1:H8:90.5000:181000.00:30,2:H9:95.0000:190000.00:30"));
        // The global is null again once the deferred deletion above has run, so a later press
        // would not meet a stale window.
        QVERIFY(!frmbdcfppy);
        close(form);
    }
};

// The Q_OBJECT class is defined in this source file and not in a header, so its moc code has to be
// included at the end.
QTEST_MAIN(TestBdcxmtz)
#include "tst_bdcxmtz.moc"
