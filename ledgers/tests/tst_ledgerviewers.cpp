/*
 * Opens the two project ledgers as the queries do, through registered form openers and dynamic
 * properties that name the project, house and edit mode, and compares what they list, load and
 * offer with seeded rows. The helpers reach the ledger inside the created window through that
 * window's global. Tables are seeded once in initTestCase; cleanup closes both windows after every
 * test, so each one starts without an open ledger. realEstateEditing changes houses and invoices
 * of PA and puts a FakeEntry in place of the flat entry form; construction, which runs after it,
 * reads other rows.
 */
#include <QtTest>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include "datamodule.h"
#include "formopeners.h"
#include "globals.h"
#include "ledgersforms.h"
#include "levytab.h"
#include "messages.h"
#include "sysparams.h"
#include "testdatabase.h"
#include "tfrmbdcfppy.h"
#include "tfrmbdcxmtz.h"
#include "tfrmbdcxmtz_xs.h"
#include "tfrmjzxmtz.h"
#include "tfrmjzxmtz_xs.h"
#include "waitformodal.h"

namespace {

// Stands in for the flat entry form: keeps what it was handed and "saves"
// through act.
class FakeEntry : public QDialog {
public:
    // Static, because the ledger creates the entry form through the opener and the test never
    // holds the instance.
    static inline QVariantMap handed;
    static inline std::function<void()> act;
    // Replaces the modal loop: the properties are recorded first, then act plays the save, so
    // handed holds the values from before act changed any rows. The caller may still use the
    // object when exec() returns, so it is freed by deleteLater() and not deleted here.
    int exec() override
    {
        handed.clear();
        for (const char *name : {"ProjectCode", "HouseCode", "HouseNo", "HouseAttr", "HouseArea"})
            handed.insert(QLatin1String(name), property(name));
        if (act)
            act();
        deleteLater();
        return QDialog::Accepted;
    }
};

// shownButtons() reports names in this order, so the expected lists must be written in it too.
const char *const kBottomButtons[] = {"btnfpxg", "btnzsbl", "btnfcdl", "btnfpbl", "btnadd", "btnsave", "btncan", "btnquit"};

}  // namespace

// The project ledgers opened from the queries: what they list and show, the
// buttons they offer, and the editing the real-estate one allows when asked.
class TestLedgerViewers : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<TDM> dm_;
    QTemporaryDir programDir_;
    QString today_;

    // Opens the real-estate copy the way the queries do, shown without exec.
    static Tfrmbdcxmtz *openReal(const QString &project, const QString &house, bool edit)
    {
        // An open window is taken again; one is created only when instance() gives none. A test
        // that needs a fresh ledger therefore calls closeAll() before opening the next project.
        const FormOpener *opener = FindFormOpener(QStringLiteral("Tfrmbdcxmtz_xs"));
        QWidget *w = opener->instance();
        if (!w)
            w = opener->create(nullptr);
        // The properties go in before show(), as the queries put them in before exec(), so the
        // window has them when it appears.
        w->setProperty("ProjectCode", project);
        w->setProperty("HouseCode", house);
        w->setProperty("EditEnabled", edit);
        w->show();
        return frmbdcxmtz_xs->Ledger();
    }
    // Creates a window each time without looking for an open one, so the previous one must have
    // been closed.
    static Tfrmjzxmtz *openConstruction(const QString &project)
    {
        const FormOpener *opener = FindFormOpener(QStringLiteral("Tfrmjzxmtz_xs"));
        QWidget *w = opener->create(nullptr);
        w->setProperty("ProjectCode", project);
        w->show();
        return frmjzxmtz_xs->Ledger();
    }
    // A global that is null is skipped, so this may be called with one, both or neither window
    // open. The posted deletions are delivered here, since no event loop runs between the steps of
    // a test.
    static void closeAll()
    {
        for (QDialog *d : {static_cast<QDialog *>(frmbdcxmtz_xs), static_cast<QDialog *>(frmjzxmtz_xs)})
            if (d)
                d->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static QStringList shownButtons(QWidget *form)
    {
        QStringList shown;
        // isVisibleTo() asks whether a button would show once the form does, which leaves the
        // state of the outer window out of it; a button that does not exist counts as hidden.
        for (const char *name : kBottomButtons)
            if (QWidget *b = form->findChild<QWidget *>(QLatin1String(name)); b && b->isVisibleTo(form))
                shown.append(QLatin1String(name));
        return shown;
    }
    static QStringList keys(TClientDataSet &list, const char *field)
    {
        QStringList k;
        for (int r = 1; r <= list.RecordCount(); ++r)
            k.append(list.RowFieldValue(r, QLatin1String(field)).toString());
        return k;
    }
    static QTableWidget *grid(QWidget *form, const char *name) { return form->findChild<QTableWidget *>(QLatin1String(name)); }
    static QTabWidget *tabs(QWidget *form) { return form->findChild<QTabWidget *>(QStringLiteral("pgc1")); }
    // findChild() gives null for an unknown name or another widget type, so only names of existing
    // line edits may be passed.
    static QString text(QWidget *form, const char *name)
    {
        return form->findChild<QLineEdit *>(QLatin1String(name))->text();
    }

private slots:
    void initTestCase()
    {
        InitProgramDir(programDir_.path());
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        RegisterLedgersForms();
        OperatorId = QStringLiteral("7");
        // The day comes from the database server, not from the local clock, and replaces every %1
        // in the rows below.
        today_ = db_->value(QStringLiteral("select date_format(now(), '%Y%m%d')"));
        QVERIFY(SetSysParam(QStringLiteral("700"), QStringLiteral("blzq"), QStringLiteral("30")));
        // PA is confirmed (CSBJ 0), PC is not (2), PD has status 4 and PE has CSBJ 3. H1, H2 and
        // the second-hand H4 belong to PA, HC to PC. For the levy query JA has one line of today
        // and one of 20080403.
        db_->exec(QStringLiteral(
            "delete from BDC_SWDJZB; delete from BDC_BDCXMDJB; delete from BM_DZ; delete from BM_FCLX;"
            "delete from BM_KXXZ; delete from BM_PJBM; delete from BM_PZZGB; delete from BDC_JZXMDJB;"
            "delete from BM_GCLX; delete from BM_XMZT; delete from ZS_BDC_FXMNSMX;"
            "insert into BDC_SWDJZB (QYNM, QYID, NSRSBH, QYMC, MZHBJ) values (1, 'ID1', 'TAX1', '开发一', 5);"
            "insert into BDC_BDCXMDJB (BDCXMNM, BDCXMMC, CSBJ, XMZTBM, QYNM_KFDW, CZRQ, XMLBBM) values"
            " ('PA', '项目A', 0, 1, 1, %1, 100), ('PC', '项目C', 2, 1, 1, %1, 100),"
            " ('PD', '项目D', 0, 4, 1, %1, 100), ('PE', '项目E', 3, 1, 1, %1, 100);"
            "insert into BM_DZ (DZBM, DZ, DZCJBM, DZBM_SJ, ZDCBJ, CJBJ, QYBJ) values (1, '一号路', 1, 0, 1, 1, 1);"
            "insert into BM_FCLX (FCLXBM, FCLXDM, FCLX, QYBJ) values (1, '1', '住宅', 1);"
            "insert into BDC_FCDJB (FCNM, BDCXMNM, DZBM, FH, FCLXBM, JZMJ, FCSX, ZXRQ, CZRQ_FCBGB, CSBJ) values"
            " ('H1', 'PA', 1, '101', 1, 80, 1, 99991231, 99991231, 0),"
            " ('H2', 'PA', 1, '102', 1, 90.5, 1, 99991231, 99991231, 0),"
            " ('H4', 'PA', 1, '104', 1, 80, 2, 99991231, 99991231, 0),"
            " ('HC', 'PC', 1, '201', 1, 80, 1, 99991231, 99991231, 0);"
            "insert into BM_KXXZ (KXXZBM, KXXZDM, KXXZ, QYBJ) values (30, '3', '售房款', 1);"
            "insert into BM_PJBM (PJLX, PJBM, PJMC, QYBJ) values (1, 80001, '不动产发票', 1);"
            "insert into BM_PZZGB (PJLXBM, PJBM, PJZGBM, PJZGMC, PJDM, QYBJ) values (1, 80001, 1, '甲', 'D81', 1);"
            "insert into FP_BDC_ZB (FPHM, FPBM, ZGBM, XMLB, KPBJ, ZFBJ, BLBJ, CZRQ, SBH, JBLSH, CSBJ) values"
            " (501, 80001, 1, 100, 3, 0, 0, 20250105, 1, 0, 0), (503, 80001, 1, 100, 3, 0, 0, 20250106, 1, 0, 0);"
            // the second line names H1 under another project: not PA's
            "insert into FP_BDC_PMMX (FPHM, FPBM, ZGBM, XH, XMNM, FCNM, KXXZBM, MJLXSX, MJ, DJ, JE) values"
            " (501, 80001, 1, 1, 'PA', 'H1', 30, 1, 80, 100, 8000), (503, 80001, 1, 1, 'PX', 'H1', 30, 1, 80, 100, 8000);"
            // construction: a prime contract, its sub-contract, a deleted one
            "insert into BM_GCLX (GCLXBM, GCLXDM, GCLX, QYBJ) values (1, '1', '总包', 1), (2, '2', '分包', 1);"
            "insert into BM_XMZT (XMZTBM, XMZTDM, XMZT, QYBJ) values (1, '1', '正常', 1), (4, '4', '注销', 1);"
            "insert into BDC_JZXMDJB (JZXMNM, JZXMMC, CSBJ, XMZTBM, QYNM_SGDW, GCLXBM, JZXMNM_ZBGC, JZXMNM_SJ, XMLBBM)"
            " values ('JA', '总包A', 0, 1, 1, 1, 'JA', 'JA', 200), ('JB', '分包B', 0, 1, 1, 2, 'JA', 'JA', 200),"
            " ('JD', '注销D', 0, 4, 1, 1, 'JD', 'JD', 200);"
            "insert into ZS_BDC_FXMNSMX (CZRQ,CZYBM,SBH,XH,XMLB,XMNM,ZSPMBM,DKDJBM,YSSR,ZZL,SL,YZSJ,JSBJ,BLBJ,CSBJ)"
            " values (%1,7,'S1',1,200,'JA',1,0,0,0,0,0,0,1,0), (20080403,7,'S0',1,200,'JA',1,0,0,0,0,0,0,1,0);")
                      .arg(today_));
    }

    // Qt Test calls this after each test and each data row, also when a check has failed, so no
    // window is left for the next one.
    void cleanup() { closeAll(); }

    void realEstateOpening_data()
    {
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("house");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("loaded");
        QTest::addColumn<QString>("houseShown");
        QTest::addColumn<int>("lines");
        QTest::newRow("deleted") << "PD" << "" << QStringList() << "" << "" << 0;
        QTest::newRow("transferred") << "PE" << "H1" << QStringList() << "" << "" << 0;
        // With no project given, the projects that are neither deleted nor transferred are listed
        // and the first one is loaded, without going to a house.
        QTest::newRow("whole list") << "" << "" << QStringList{"PA", "PC"} << "PA" << "" << 0;
        QTest::newRow("on a house") << "PA" << "H2" << QStringList{"PA"} << "PA" << "H2" << 0;
        QTest::newRow("its lines only") << "PA" << "H1" << QStringList{"PA"} << "PA" << "H1" << 1;
        // HC belongs to PC, so it is not found in PA; the window stays on PA's first house, H1,
        // with its one invoice line.
        QTest::newRow("house elsewhere") << "PA" << "HC" << QStringList{"PA"} << "PA" << "H1" << 1;
    }
    void realEstateOpening()
    {
        QFETCH(QString, project);
        QFETCH(QString, house);
        QFETCH(QStringList, listed);
        QFETCH(QString, loaded);
        QFETCH(QString, houseShown);
        QFETCH(int, lines);
        ui::ScriptedMessages boxes;
        Tfrmbdcxmtz *form = openReal(project, house, false);
        QCOMPARE(keys(form->Projects(), "BDCXMNM"), listed);
        QCOMPARE(form->CurrentProjectKey(), loaded);
        // The name is derived from the key: PA gives 项目A, and nothing loaded gives an empty field.
        QCOMPARE(text(form, "edtxmmc"), loaded.isEmpty() ? QString() : QStringLiteral("项目") + loaded.right(1));
        // A house moves the window to page 1; without one it stays on page 0.
        if (houseShown.isEmpty()) {
            QCOMPARE(tabs(form)->currentIndex(), 0);
        } else {
            QCOMPARE(tabs(form)->currentIndex(), 1);
            QCOMPARE(form->Houses().FieldString(QStringLiteral("FCNM")), houseShown);
            QCOMPARE(text(form, "edtfh"), form->Houses().FieldString(QStringLiteral("FH")));
        }
        QCOMPARE(grid(form, "dbgrdhfpxx")->rowCount(), lines);
        QVERIFY(boxes.texts().isEmpty());
    }

    void realEstateViewerLooksOnly()
    {
        ui::ScriptedMessages boxes;
        Tfrmbdcxmtz *form = openReal(QStringLiteral("PA"), QStringLiteral("H1"), false);
        QCOMPARE(shownButtons(form), QStringList{"btnquit"});
        QCOMPARE(tabs(form)->count(), 4);
        QVERIFY(!form->findChild<QWidget *>(QStringLiteral("edt1"))->isVisibleTo(form));
        // the house grid names the location and type
        auto *houses = form->findChild<QAbstractItemView *>(QStringLiteral("dbgrdhfc"));
        // The row stores codes: DZBM 1 is turned into 一号路 and FCLXBM 1 into 住宅.
        QCOMPARE(houses->model()->index(0, 0).data().toString(), QStringLiteral("一号路"));
        QCOMPARE(houses->model()->index(0, 2).data().toString(), QStringLiteral("住宅"));
        // tab changes show nothing more
        for (int t : {3, 0, 1})
            tabs(form)->setCurrentIndex(t);
        // In edit mode a change of page decides whether 发票补录 is shown; here the same changes must
        // bring no button back.
        QCOMPARE(shownButtons(form), QStringList{"btnquit"});

        // an invoice line opens its invoice to look at
        bool seen = false;
        // Set before the double click, which does not return until the invoice window is closed.
        // seen is filled while that window exists: invoice 501 with both entry and modify mode
        // off.
        WhenModal([] { return frmbdcfppy; }, [&seen] {
            seen = frmbdcfppy->InvoiceNo == "501" && frmbdcfppy->InvoiceKind == "80001"
                   && frmbdcfppy->InvoiceSeries == "1" && !frmbdcfppy->EntryMode && !frmbdcfppy->ModifyMode;
            frmbdcfppy->close();
        });
        form->dbgrdhfpxxDblClick(0);
        QVERIFY(seen);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!frmbdcfppy);
        QVERIFY(boxes.texts().isEmpty());
    }

    void realEstateAsTheQueriesCall()
    {
        // exec() as the queries do; 退出 closes and frees it
        ui::ScriptedMessages boxes;
        const FormOpener *opener = FindFormOpener(QStringLiteral("Tfrmbdcxmtz_xs"));
        // instance() has to be empty here, which shows that the earlier windows were really freed.
        QVERIFY(opener && !opener->instance());
        QWidget *w = opener->create(nullptr);
        w->setProperty("ProjectCode", QStringLiteral("PA"));
        w->setProperty("HouseCode", QString());
        w->setProperty("EditEnabled", false);
        QString shown;
        // Without this callback exec() would go on waiting: it notes the loaded project and then
        // presses 退出, which ends the loop.
        WhenModal([] { return frmbdcxmtz_xs; }, [&shown] {
            shown = frmbdcxmtz_xs->Ledger()->CurrentProjectKey();
            frmbdcxmtz_xs->findChild<QPushButton *>(QStringLiteral("btnquit"))->click();
        });
        qobject_cast<QDialog *>(w)->exec();
        QCOMPARE(shown, QStringLiteral("PA"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!frmbdcxmtz_xs);
        QVERIFY(!opener->instance());
    }

    void realEstateEditing()
    {
        ui::ScriptedMessages boxes;
        Tfrmbdcxmtz *form = openReal(QStringLiteral("PA"), QString(), true);
        // the project page shown with the window hides 房产导入 and 发票补录
        QCOMPARE(shownButtons(form), (QStringList{"btnfpxg", "btnzsbl", "btnadd", "btnsave", "btncan", "btnquit"}));
        tabs(form)->setCurrentIndex(1);
        QCOMPARE(shownButtons(form), (QStringList{"btnfpxg", "btnzsbl", "btnfpbl", "btnadd", "btnsave", "btncan", "btnquit"}));
        tabs(form)->setCurrentIndex(3);
        QVERIFY(!shownButtons(form).contains("btnfpbl"));
        tabs(form)->setCurrentIndex(1);

        // no entry form registered: nothing happens
        RegisterFormOpener(QStringLiteral("Tfrmfpbl"), {});
        // Rows count from 0: row 1 is H2, and row 2 below is the second-hand H4.
        form->dbgrdhfcCellClick(1);
        form->btnfpblClick();
        QVERIFY(boxes.texts().isEmpty());

        // a second-hand house is refused
        form->dbgrdhfcCellClick(2);
        form->btnfpblClick();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("二手房不能补录发票！")});
        boxes.clear();

        // the entry form gets the house; after its save the list is read again on it
        RegisterFormOpener(QStringLiteral("Tfrmfpbl"),
                           {[]() -> QWidget * { return nullptr; }, [](QWidget *) -> QWidget * { return new FakeEntry; }});
        // Changes what the ledger must read again: H2's number becomes 102A and invoice 504 is
        // added, the first line on this house.
        FakeEntry::act = [this] {
            db_->exec(QStringLiteral(
                "update BDC_FCDJB set FH='102A' where FCNM='H2';"
                "insert into FP_BDC_ZB (FPHM, FPBM, ZGBM, XMLB, KPBJ, ZFBJ, BLBJ, CZRQ, SBH, JBLSH, CSBJ) values"
                " (504, 80001, 1, 100, 3, 0, 1, 20250107, 1, 0, 2);"
                "insert into FP_BDC_PMMX (FPHM, FPBM, ZGBM, XH, XMNM, FCNM, KXXZBM, MJLXSX, MJ, DJ, JE) values"
                " (504, 80001, 1, 1, 'PA', 'H2', 30, 1, 90.5, 100, 9050)"));
        };
        form->dbgrdhfcCellClick(1);
        form->btnfpblClick();
        // act is static and its lambda holds this, so it is cleared at once and cannot run in a
        // later entry.
        FakeEntry::act = nullptr;
        RegisterFormOpener(QStringLiteral("Tfrmfpbl"), {});
        QCOMPARE(FakeEntry::handed.value("ProjectCode").toString(), QStringLiteral("PA"));
        QCOMPARE(FakeEntry::handed.value("HouseCode").toString(), QStringLiteral("H2"));
        // Still 102 and not 102A: the value was handed over before act renamed the house.
        QCOMPARE(FakeEntry::handed.value("HouseNo").toString(), QStringLiteral("102"));
        QCOMPARE(FakeEntry::handed.value("HouseAttr").toString(), QStringLiteral("1"));
        // Compared as a number, because the area may be passed on with other trailing zeros.
        QCOMPARE(FakeEntry::handed.value("HouseArea").toString().toDouble(), 90.5);
        // After the list is read again the current house must still be H2, not the first one, H1.
        QCOMPARE(form->Houses().FieldString(QStringLiteral("FCNM")), QStringLiteral("H2"));
        QCOMPARE(text(form, "edtfh"), QStringLiteral("102A"));
        QCOMPARE(grid(form, "dbgrdhfpxx")->rowCount(), 1);
        QCOMPARE(grid(form, "dbgrdhfpxx")->item(0, 3)->text(), QStringLiteral("504"));
        QVERIFY(boxes.texts().isEmpty());

        // 征收补录 only speaks for a project the bureau has not confirmed
        form->btnzsblClick();
        QVERIFY(boxes.texts().isEmpty());
        closeAll();
        form = openReal(QStringLiteral("PC"), QString(), true);
        form->btnzsblClick();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("不动产项目未上传税务端确认，不能补录！")});
        boxes.clear();
        closeAll();

        // with no project: 房产导入 asks for one, 新增 does nothing
        form = openReal(QStringLiteral("PD"), QString(), true);
        form->btnfcdlClick();
        tabs(form)->setCurrentIndex(3);
        form->btnaddClick();
        // The one text comes from 房产导入; 新增 on page 3 adds neither a message nor a line.
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("请先选择不动产项目！")});
        QCOMPARE(form->Levy()->Lines().RecordCount(), 0);
    }

    void construction()
    {
        ui::ScriptedMessages boxes;
        Tfrmjzxmtz *form = openConstruction(QStringLiteral("JB"));
        QCOMPARE(keys(form->Projects(), "JZXMNM"), QStringList{"JB"});
        // The project is loaded as the window opens, with no click on the list.
        QCOMPARE(form->LedgerMode(), 2);
        QCOMPARE(text(form, "edtjzxmmc"), QStringLiteral("分包B"));
        // Only JB is listed, yet its prime contract JA is still named, so that name does not come
        // from the list.
        QCOMPARE(text(form, "edtzjzxm"), QStringLiteral("总包A"));
        QCOMPARE(grid(form, "dbgrdhgczbqk")->rowCount(), 0);
        QCOMPARE(shownButtons(form), QStringList{"btnquit"});
        for (const char *hidden : {"btn9", "btn18", "edt1", "btn12", "cbbxmmb"})
            QVERIFY2(!form->findChild<QWidget *>(QLatin1String(hidden))->isVisibleTo(form), hidden);
        QCOMPARE(tabs(form)->count(), 5);
        closeAll();

        form = openConstruction(QStringLiteral("JD"));
        QCOMPARE(form->Projects().RecordCount(), 0);
        QCOMPARE(form->CurrentProjectKey(), QString());
        closeAll();

        // the levy query by declaration date starts at today
        form = openConstruction(QStringLiteral("JA"));
        QCOMPARE(grid(form, "dbgrdhgczbqk")->rowCount(), 1);
        tabs(form)->setCurrentIndex(4);
        TLevyTab *levy = form->Levy();
        // chk2 turns on the filter by declaration date. With its start at today, the line of
        // 20080403 falls out and S1 remains.
        levy->findChild<QCheckBox *>(QStringLiteral("chk2"))->click();
        levy->QueryClick();
        QCOMPARE(levy->Lines().RecordCount(), 1);
        QCOMPARE(levy->Lines().RowFieldValue(1, QStringLiteral("SBH")).toString(), QStringLiteral("S1"));
        QVERIFY(boxes.texts().isEmpty());

        // 退出 closes and frees the window
        form->findChild<QPushButton *>(QStringLiteral("btnquit"))->click();
        // closeAll() is not used here, so it is the button alone that closed the window; the
        // deletion it posts still has to be delivered.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!frmjzxmtz_xs);
    }
};

QTEST_MAIN(TestLedgerViewers)
#include "tst_ledgerviewers.moc"
