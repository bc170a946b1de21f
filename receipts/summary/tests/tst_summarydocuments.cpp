/*
 * Runs the summary routines, their forms and the upload hooks against a test database. A test
 * inserts rows with the helpers, lets the selection dialog turn them into a choice, then builds,
 * lists or writes back, and compares the tables as one concatenated string. The choice passes
 * between dialog, form and hooks through global variables, so a test adds its receipts first,
 * chooses second and builds third. Write-back tests do without the upload and fill the staging
 * table by hand. init empties the working tables and the choice flag between tests; the code
 * tables stay filled.
 */
#include <QtTest>

#include "datamodule.h"
#include "globals.h"
#include "messages.h"
#include "publicfunctions.h"
#include "summarydocuments.h"
#include "sysparams.h"
#include "testdatabase.h"
#include "tfrmdkdj_hzjks.h"
#include "tfrmspkj_hzjks.h"
#include "tfrmpopup.h"
#include "tfrmspkj_hzjks_selectsp.h"
#include "tfrmxxjh_spxxjh.h"
#include "ui_tfrmspkj_hzjks.h"
#include "ui_tfrmspkj_hzjks_selectsp.h"
#include "ui_tfrmxxjh_spxxjh.h"

// Summary payment documents of agent-collected receipts and the withholding
// summary: building, the dialog's conditions, the upload hooks' write-backs.
namespace {

// kKind and kSeries go into PZBM and ZGBM of the receipts. The documents a build makes carry PZBM
// 99999 instead, which is how the queries below tell the two apart.
constexpr int kKind = 101, kSeries = 5, kItemA = 1010001, kItemB = 1010002, kZero = 1010003;

QString today()
{
    return QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
}

// Picks, once the shared pick list waits, the row whose field holds value;
// rows counts the rows offered.
void pickWhere(const QString &field, const QString &value, int *rows = nullptr)
{
    // The pick call blocks until a row is chosen, so the choice is queued before it: the zero
    // timer fires in the event loop that runs while the call waits. With frmPopup as the context
    // object the timer does nothing once the popup is gone.
    QTimer::singleShot(0, frmPopup, [field, value, rows] {
        QVERIFY(frmPopup->Waiting());
        TPopupListModel *m = frmPopup->Model();
        if (rows)
            *rows = m->rowCount();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->Value(r, field) == value) {
                frmPopup->SetCurrentRow(r);
                frmPopup->Pick();
                return;
            }
        frmPopup->Cancel();
    });
}

QStringList columnTexts(const QTableWidget *grid, int column)
{
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        out << (grid->item(r, column) ? grid->item(r, column)->text() : QString());
    return out;
}

// What the detail view shows once it is up: the receipts' numbers and
// amounts, the lines of the first receipt and of the second after a click,
// and the count; then it is closed.
struct DetailSeen {
    QStringList numbers, amounts, firstLines, secondLines;
    QString count;
};
void readDetailView(DetailSeen *seen)
{
    // ShowSummaryReceipts blocks on a modal view, so this is called before it and the timer fires
    // inside that view's event loop. seen has to outlive that call.
    QTimer::singleShot(0, [seen] {
        auto *view = qobject_cast<TFrmXXJH_SPXXJH *>(QApplication::activeModalWidget());
        if (!view) {
            // Some other modal window is closed so that the blocked call can return; seen stays
            // empty and the comparisons in the test fail.
            if (QWidget *other = QApplication::activeModalWidget())
                other->close();
            return;
        }
        seen->numbers = columnTexts(view->ui->dbgrdhSP, 0);
        seen->amounts = columnTexts(view->ui->dbgrdhSP, 7);
        seen->count = view->ui->lblZS->text();
        const auto lines = [view] {
            QStringList out;
            for (int r = 0; r < view->ui->dbgrdhMX->rowCount(); ++r)
                out << view->ui->dbgrdhMX->item(r, 0)->text() + QLatin1Char(':') + view->ui->dbgrdhMX->item(r, 2)->text() +
                           QLatin1Char(':') + view->ui->dbgrdhMX->item(r, 8)->text();
            return out;
        };
        seen->firstLines = lines();
        if (view->ui->dbgrdhSP->rowCount() > 1) {
            // The signal is emitted by hand in place of a mouse click on the second row. The view
            // reloads its lines before emit returns, so they can be read at once.
            emit view->ui->dbgrdhSP->cellClicked(1, 0);
            seen->secondLines = lines();
        }
        view->ui->btnExit->click();
    });
}

}  // namespace

class TestSummaryDocuments : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    // Declared after db_ and so destroyed before it: the data module goes while the database still
    // exists.
    std::unique_ptr<TDM> dm_;

    // One receipt with one agent-collected line.
    void addReceipt(qint64 sph, int item, int level, const QString &tax, const QString &kprq = today(),
                    int sbh = 0, int dkdj = 2)
    {
        // SBH is part of the key (CZRQ, QYNM, SBH, XH) on which a receipt joins its line. By
        // default it takes the receipt number, which keeps receipts of one day apart. dkdj 2 makes
        // the line agent-collected; the detail test passes 1 for a line that must not be found.
        const int s = sbh ? sbh : int(sph);
        db_->exec(QStringLiteral("insert into BDC_KP (KPXH, SPH, PZBM, ZGBM, YHBM, YHZH, KPRQ, KPSJ, KPJE, CZRQ, QYNM, "
                                 "SBH, XH, ZT, HZBJ, CSBJ, CZYBM_KPY) values (1, %1, %2, %3, 0, 0, %4, 1, %5, %4, 'E1', "
                                 "%6, 1, 0, 0, 2, 3);"
                                 "insert into BDC_ZSQK (CZRQ, QYNM, SBH, XH, CZYBM, DJZCLXBM, CZFPBM, SSQSRQ, SSZZRQ, "
                                 "ZSPMBM, YSJCBM, DKDJBM, YZSJ, KPS, KPRQ) values (%4, 'E1', %6, 1, 3, 0, 0, 20261101, "
                                 "20261130, %7, %8, %9, %5, %5, %4)")
                      .arg(sph).arg(kKind).arg(kSeries).arg(kprq, tax).arg(s).arg(item).arg(level).arg(dkdj));
    }
    // A withholding line of a receipt (the receipt row carries KPXH = XH).
    void addWithholding(qint64 sph, int xh, const QString &kprq, const QString &tax, int zt = 0, int csbj = 2)
    {
        // zt goes to the receipt row and csbj to the withholding line, so a void receipt and a
        // sent line can be made separately; the receipt row's own CSBJ is 2 in any case. Two calls
        // with one sph and xh 1 and 2 give one receipt of two lines, with a BDC_KP row for each
        // whose KPJE is that line's tax.
        db_->exec(QStringLiteral("insert ignore into BDC_KP (KPXH, SPH, PZBM, ZGBM, YHBM, YHZH, KPRQ, KPSJ, KPJE, CZRQ, "
                                 "QYNM, SBH, XH, ZT, HZBJ, CSBJ, CZYBM_KPY) values (%2, %1, %3, %4, 0, 0, %5, 1, %6, %5, "
                                 "'E1', %1, %2, %7, 0, 2, 3);"
                                 "insert into BDC_KJBGB (SPH, PZBM, ZGBM, XH, ZSPMBM, SKSRLXBM, SSQSRQ, SSZZRQ, KPRQ, "
                                 "CZYBM, NSRSBH, NSRMC, YSJCBM, YSSR, SL, YZSJ, KJS, FBGCNM, ZBGCNM, CSBJ) values (%1, %3, "
                                 "%4, %2, %9, 10, 20261101, 20261130, %5, 3, 'N', 'M', 1, 1000, 0.03, %6, 0, '', '', %8)")
                      .arg(sph).arg(xh).arg(kKind).arg(kSeries).arg(kprq, tax).arg(zt).arg(csbj).arg(kItemA));
    }

    // The dialog's conditions as the build sees them: every receipt of today.
    void chooseToday()
    {
        // The dialog may go once OK is clicked, because the choice lives on in the global
        // conditions, SummaryChosen and SummaryReceiptCount. Receipts have to be in the tables
        // before this call: the search runs here, and one that finds neither receipts nor waiting
        // invoices leaves SummaryChosen false.
        TfrmSPKJ_HZJKS_SelectSP dialog;
        dialog.btnSelectClick();
        dialog.btnOKClick();
    }

private slots:
    void initTestCase()
    {
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        OperatorId = QStringLiteral("7");
        // replace lets the suite run again over rows that are already there. All three items point
        // through SZBM to 1010000; withholdingSummary takes that parent away to show that the item
        // then gives no group.
        db_->exec(QStringLiteral(
            "replace into BM_ZSPM (ZSPMBM, ZSPM, SL, NSQXBM, XNJBL, YSJCBM, SZBM, QYBJ) values "
            "(1010000, '营业税', 0, 0, 0, 1, 1010000, 1), (1010001, '建筑业', 0.03, 0, 0, 1, 1010000, 1), "
            "(1010002, '销售不动产', 0.05, 0, 0, 1, 1010000, 1), (1010003, '其他', 0.05, 0, 0, 1, 1010000, 1);"
            "replace into BM_YSJC (YSJCBM, YSJCDM, YSJC, YSFPBL, QYBJ) values (1, '1', '中央', 0, 1), (2, '2', '地方', 0, 1);"
            "replace into BM_SKSRLX (SKSRLXBM, SKSRLX, QYBJ) values (10, '正常', 1);"
            "replace into BM_PZZGB (PJLXBM, PJBM, PJZGBM, PJZGMC, PJDM, QYBJ) values (2, 101, 5, 'A', '1', 1);"));
    }
    void init()
    {
        // The setting hzjkshm goes along with the documents, so numbering starts again at 1 unless
        // a test sets it. The two globals below are reset as well, since they outlive a test.
        db_->exec(QStringLiteral("delete from BDC_KP; delete from BDC_ZSQK; delete from BDC_KJBGB; delete from "
                                 "bdc_sjsc_temp; delete from BDC_PJJC; delete from BDC_PJZJMXB; delete from FP_BDC_ZB; "
                                 "delete from ZS_BDC_FXMNSMX; delete from BDC_RZB; delete from bm_xtqxkz where MKBM = 100 and BLBM = 'hzjkshm'"));
        SummaryChosen = false;
        SummaryReceiptCount.clear();
    }

    void nextNumber_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("highest");
        QTest::addColumn<qint64>("next");
        // The rows let each side win once and then leave out both: 120 beats 118, 130 beats 120,
        // and with neither the base is 0. An empty setting and a highest of 0 mean that nothing is
        // stored, not that an empty or zero value is.
        QTest::newRow("setting above the documents") << "120" << 118 << qint64(121);
        QTest::newRow("documents above the setting") << "120" << 130 << qint64(131);
        QTest::newRow("no setting, no documents") << "" << 0 << qint64(1);
    }
    void nextNumber()
    {
        QFETCH(QString, setting);
        QFETCH(int, highest);
        QFETCH(qint64, next);
        if (!setting.isEmpty())
            QVERIFY(SetSysParam(QStringLiteral("100"), QStringLiteral("hzjkshm"), setting));
        if (highest)
            db_->exec(QStringLiteral("insert into BDC_KP (KPXH, SPH, PZBM, ZGBM, YHBM, YHZH, KPRQ, KPSJ, KPJE, CZRQ, SBH, "
                                     "XH, ZT) values (1, %1, 99999, 1000000000, 0, 0, 20261101, 1, 0, 20261101, 1, 1, 2)")
                          .arg(highest));
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        QCOMPARE(NextSummaryNumber(q), next);
        TfrmSPKJ_HZJKS form;
        // The form shows the next number as soon as it is made, padded to ten digits: 121 appears
        // as 0000000121.
        QCOMPARE(form.ui->edtHM->text(), QString::number(next).rightJustified(10, QLatin1Char('0')));
    }

    void buildWritesOneDocumentPerGroup()
    {
        // Receipts 1 and 2 share item and level and make one document of 60 + 40 = 100. Receipts 3
        // and 5 share the item but not the level and get one each, 50 and 25. Receipt 4 sums to
        // zero and gets none, though it still counts among the five chosen.
        addReceipt(1, kItemA, 1, QStringLiteral("60.00"));
        addReceipt(2, kItemA, 1, QStringLiteral("40.00"));
        addReceipt(3, kItemB, 1, QStringLiteral("50.00"));
        addReceipt(4, kZero, 1, QStringLiteral("0.00"));
        addReceipt(5, kItemB, 2, QStringLiteral("25.00"));  // the same item in another budget level
        QVERIFY(SetSysParam(QStringLiteral("100"), QStringLiteral("hzjkshm"), QStringLiteral("200")));
        ui::ScriptedMessages boxes;
        chooseToday();
        QVERIFY(SummaryChosen);
        QCOMPARE(SummaryReceiptCount, QStringLiteral("5"));
        TfrmSPKJ_HZJKS form;
        QVERIFY(form.btnPrintClick());
        QCOMPARE(boxes.texts(), QStringList());
        // The setting is 200 and there are no documents yet, so numbering starts at 201 and runs
        // on without a gap. edtHM then shows the last number made.
        QCOMPARE(form.MadeNumbers, (QList<qint64>{201, 202, 203}));
        QCOMPARE(form.ui->edtHM->text(), QStringLiteral("0000000203"));
        // In each document a.KPJE is the total of the whole build, 175, while b.YZSJ and b.KPS
        // hold the group's own sum. The closing 212 is ZT 2, HZBJ 1 and CSBJ 2 run together.
        QCOMPARE(db_->value(QStringLiteral("select group_concat(concat(a.SPH, ':', a.KPJE, ':', b.YZSJ, ':', b.KPS, ':', "
                                           "b.ZSPMBM, ':', b.YSJCBM, ':', a.ZT, a.HZBJ, a.CSBJ) order by a.SPH) from "
                                           "BDC_KP a join BDC_ZSQK b on a.CZRQ = b.CZRQ and a.QYNM = b.QYNM and a.SBH = "
                                           "b.SBH and a.XH = b.XH where a.PZBM = 99999")),
                 QStringLiteral("201:175.00:100.00:100.00:1010001:1:212,202:175.00:50.00:50.00:1010002:1:212,"
                                "203:175.00:25.00:25.00:1010002:2:212"));
        // SPH_HZJKS on a receipt is the number of its document. Receipt 4 keeps null, shown as -,
        // and HZBJ 0, so it remains ungathered.
        QCOMPARE(db_->value(QStringLiteral("select group_concat(concat(SPH, '>', ifnull(SPH_HZJKS, '-'), ':', HZBJ) "
                                           "order by SPH) from BDC_KP where PZBM <> 99999")),
                 QStringLiteral("1>201:1,2>201:1,3>202:1,4>-:0,5>203:1"));
        QCOMPARE(form.ui->lblXXValue->text(), QStringLiteral("175.00"));
        QCOMPARE(form.ui->lblDXValue->text(), MoneyToCapital(Money::parse(QStringLiteral("175"))));
        QVERIFY2(form.ui->lblDXValue->text().startsWith(QStringLiteral("壹佰柒拾伍")), qPrintable(form.ui->lblDXValue->text()));
    }

    // Built twice before an upload: the second build replaces the first
    // documents of the receipts it gathers again, and leaves no document
    // without receipts.
    void secondBuildReplacesTheFirst()
    {
        addReceipt(1, kItemA, 1, QStringLiteral("60.00"));
        addReceipt(2, kItemB, 1, QStringLiteral("40.00"));
        ui::ScriptedMessages boxes;
        chooseToday();
        TfrmSPKJ_HZJKS form;
        QVERIFY(form.btnPrintClick());
        QCOMPARE(form.MadeNumbers, (QList<qint64>{1, 2}));
        chooseToday();
        QVERIFY(form.btnPrintClick());
        // The same numbers come again because the build removes the first documents before it asks
        // for the next number; otherwise it would go on with 3 and 4.
        QCOMPARE(form.MadeNumbers, (QList<qint64>{1, 2}));
        const QString docs = QStringLiteral("select group_concat(concat(a.SPH, ':', b.YZSJ) order by a.SPH) from BDC_KP a "
                                            "join BDC_ZSQK b on a.CZRQ = b.CZRQ and a.QYNM = b.QYNM and a.SBH = b.SBH and "
                                            "a.XH = b.XH where a.PZBM = 99999");
        const QString links = QStringLiteral("select group_concat(concat(SPH, '>', ifnull(SPH_HZJKS, '-'), ':', HZBJ) "
                                             "order by SPH) from BDC_KP where PZBM <> 99999");
        QCOMPARE(db_->value(docs), QStringLiteral("1:60.00,2:40.00"));
        QCOMPARE(db_->value(links), QStringLiteral("1>1:1,2>2:1"));
        QCOMPARE(db_->count(QStringLiteral("select count(*) from BDC_ZSQK")), 4);
        // Only receipt 1 this time: its document is made anew; receipt 2 keeps
        // its own unsent document.
        TfrmSPKJ_HZJKS_SelectSP dialog;
        // A range from 1 to 1 chooses receipt 1 alone. Its document 1 goes and document 2 stays,
        // so the next number is 2 + 1 = 3 and receipt 1 moves from document 1 to document 3.
        dialog.AddRange({QString::number(kKind), QString::number(kSeries), QStringLiteral("1"), QStringLiteral("1")});
        dialog.btnSelectClick();
        dialog.btnOKClick();
        QCOMPARE(SummaryReceiptCount, QStringLiteral("1"));
        QVERIFY(form.btnPrintClick());
        QCOMPARE(db_->value(docs), QStringLiteral("2:40.00,3:60.00"));
        QCOMPARE(db_->value(links), QStringLiteral("1>3:1,2>2:1"));
        // Counts documents that no gathered receipt points to; document 1 would be one if the
        // build only relinked receipt 1.
        QCOMPARE(db_->count(QStringLiteral("select count(*) from BDC_KP d where d.PZBM = 99999 and not exists (select 1 "
                                           "from BDC_KP a where a.PZBM <> 99999 and a.HZBJ = 1 and a.SPH_HZJKS = d.SPH)")),
                 0);
        QCOMPARE(boxes.texts(), QStringList());
    }

    void badSettingFailsTheBuild()
    {
        addReceipt(1, kItemA, 1, QStringLiteral("60.00"));
        // The setting is no number, so NextSummaryNumber raises std::invalid_argument. The build
        // answers with one message and false, and drops the choice, so a new one is needed before
        // the next attempt.
        QVERIFY(SetSysParam(QStringLiteral("100"), QStringLiteral("hzjkshm"), QStringLiteral("12a")));
        ui::ScriptedMessages boxes;
        chooseToday();
        TfrmSPKJ_HZJKS form;
        QVERIFY(!form.btnPrintClick());
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("写入数据库发生失败！请重新汇总！")});
        QVERIFY(!SummaryChosen);
        // No document and no mark on the receipt may remain; the single BDC_ZSQK row checked next
        // is the receipt's own line.
        QCOMPARE(db_->count(QStringLiteral("select count(*) from BDC_KP where PZBM = 99999 or HZBJ = 1")), 0);
        QCOMPARE(db_->count(QStringLiteral("select count(*) from BDC_ZSQK")), 1);
    }

    void dialogConditions()
    {
        ui::ScriptedMessages boxes;
        TfrmSPKJ_HZJKS_SelectSP dialog;
        // Each end date in turn is put one day before its start. The issue dates are put right
        // before the period is tried, so each Select brings exactly one message.
        dialog.ui->dtpKPRQ2->setDate(dialog.ui->dtpKPRQ1->date().addDays(-1));
        dialog.btnSelectClick();
        dialog.ui->dtpKPRQ2->setDate(dialog.ui->dtpKPRQ1->date());
        dialog.ui->chkSSRQ->setChecked(true);
        dialog.ui->dtpSSRQ2->setDate(dialog.ui->dtpSSRQ1->date().addDays(-1));
        dialog.btnSelectClick();
        QCOMPARE(boxes.texts(), (QStringList{QStringLiteral("开票日期条件中终止日期不能小于起始日期！"),
                                             QStringLiteral("所属日期条件中终止日期不能小于起始日期！")}));
        QVERIFY(!dialog.ui->btnOK->isEnabled());
        boxes.clear();
        // With its box unchecked the period is not checked, though its dates are still the wrong
        // way round.
        dialog.ui->chkSSRQ->setChecked(false);
        dialog.btnSelectClick();  // nothing to gather
        dialog.btnOKClick();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("没有可汇总的税票记录和补传的发票信息！")});
        QVERIFY(!SummaryChosen);
    }

    void stockRangesSelectAnyOfThem()
    {
        for (qint64 n : {10, 20, 30, 40, 50})
            addReceipt(n, kItemA, 1, QStringLiteral("1.00"));
        ui::ScriptedMessages boxes;
        TfrmSPKJ_HZJKS_SelectSP dialog;
        const QString k = QString::number(kKind), s = QString::number(kSeries);
        // 10 to 10 takes receipt 10, 25 to 30 takes 30, 40 to 45 takes 40; 20 and 50 lie in no
        // range. The ranges are alternatives, since no number could meet all three. Read as
        // open-ended, the last row would take in all five receipts.
        dialog.AddRange({k, s, QStringLiteral("10"), QStringLiteral("10")});
        dialog.AddRange({k, s, QStringLiteral("25"), QStringLiteral("30")});
        dialog.AddRange({k, s, QStringLiteral("40"), QStringLiteral("45")});
        dialog.AddRange({k, s, QStringLiteral("1"), QString()});  // no end number: left out
        dialog.btnSelectClick();
        QCOMPARE(SummaryReceiptCount, QStringLiteral("3"));
        QCOMPARE(dialog.ui->dbgrdhEh_SP->rowCount(), 3);
    }

    void rangeGridPicksFromStock()
    {
        // Two stock ranges of a hundred numbers, one per kind and series: 100 to 199 for 101 and
        // 5, 500 to 599 for 102 and 6. The picks below are offered from these.
        db_->exec(QStringLiteral(
            "replace into BM_PJBM (PJLX, PJBM, PJMC, QYBJ) values (2, 101, '完税证', 1), (2, 102, '专用完税证', 1);"
            "replace into BM_PZZGB (PJLXBM, PJBM, PJZGBM, PJZGMC, PJDM, QYBJ) values (2, 102, 6, 'B', '1', 1);"
            "insert into BDC_PJJC (CKBM, CKLX, PJLX, PJBM, ZGBM, QSHM, JCSJ, ZZHM, CZYBM, CZSJ) values "
            "(3, 2, 2, 101, 5, 100, 100, 199, 1, 20200101), (3, 2, 2, 102, 6, 500, 100, 599, 1, 20200101)"));
        for (qint64 n : {99, 100, 101, 102, 103})
            addReceipt(n, kItemA, 1, QStringLiteral("1.00"));
        ui::ScriptedMessages boxes;
        auto *dialog = new TfrmSPKJ_HZJKS_SelectSP;
        QTableWidget *g = dialog->ui->dbgrdhPJ;
        QVERIFY(frmPopup);
        const auto cell = [g](int r, int c) { return g->item(r, c) ? g->item(r, c)->text() : QString(); };

        // The series first (a row appears in the empty grid), then the kind
        // limited to that series, which clears the series again.
        int offered = 0;
        pickWhere(QStringLiteral("ZGBM"), QStringLiteral("5"), &offered);
        dialog->PickRangeSeries(0);
        // With no kind in the row both stocked series are offered; once kind 101 is set, the later
        // pick offers only series 5.
        QCOMPARE(offered, 2);
        QCOMPARE(g->rowCount(), 1);
        QCOMPARE(cell(0, 1), QStringLiteral("A"));
        pickWhere(QStringLiteral("PJBM"), QStringLiteral("101"), &offered);
        dialog->PickRangeKind(0);
        QCOMPARE(offered, 1);
        QCOMPARE(cell(0, 0), QStringLiteral("完税证"));
        QCOMPARE(cell(0, 1), QString());
        pickWhere(QStringLiteral("ZGBM"), QStringLiteral("5"), &offered);
        dialog->PickRangeSeries(0);
        QCOMPARE(offered, 1);

        // The count takes digits only; kind and series take no typing.
        g->setCurrentCell(0, 2);
        g->editItem(g->item(0, 2));
        auto *editor = g->findChild<QLineEdit *>();
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("a3-"));
        QCOMPARE(editor->text(), QStringLiteral("3"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(cell(0, 2), QStringLiteral("3"));  // the edit is committed queued
        g->setCurrentCell(0, 0);
        QTest::keyClicks(g, QStringLiteral("7"));
        QCOMPARE(cell(0, 0), QStringLiteral("完税证"));

        // The start of the picked stock range, the end from the count.
        pickWhere(QStringLiteral("QSHM"), QStringLiteral("100"), &offered);
        dialog->PickRangeStart(0);
        QCOMPARE(offered, 1);
        QCOMPARE(cell(0, 3), QStringLiteral("0000000100"));
        // The end is start + count - 1, here 100 + 3 - 1 = 102, padded to ten digits like the
        // start.
        QCOMPARE(cell(0, 4), QStringLiteral("0000000102"));

        // A row with only its series takes the kind from the picked range;
        // Delete removes the current row.
        g->setCurrentCell(0, 0);
        QTest::keyClick(g, Qt::Key_Down);
        QCOMPARE(g->rowCount(), 2);
        pickWhere(QStringLiteral("ZGBM"), QStringLiteral("6"));
        dialog->PickRangeSeries(1);
        pickWhere(QStringLiteral("QSHM"), QStringLiteral("500"));
        dialog->PickRangeStart(1);
        QCOMPARE(cell(1, 0) + QLatin1Char('/') + cell(1, 3), QStringLiteral("专用完税证/0000000500"));
        g->setCurrentCell(1, 0);
        QTest::keyClick(g, Qt::Key_Delete);
        QCOMPARE(g->rowCount(), 1);

        dialog->btnSelectClick();
        QCOMPARE(boxes.texts(), QStringList());
        QCOMPARE(SummaryReceiptCount, QStringLiteral("3"));
        // Text set on the item is padded at once, just as after an edit. The range is now 100 to
        // 101, so the next Select finds two receipts where 100 to 102 gave three.
        g->item(0, 4)->setText(QStringLiteral("101"));  // typed
        QCOMPARE(cell(0, 4), QStringLiteral("0000000101"));
        dialog->btnSelectClick();
        QCOMPARE(SummaryReceiptCount, QStringLiteral("2"));
        dialog->btnCancelClick();
        // Runs the deletions put off with deleteLater without going back to the event loop. The
        // popup is gone afterwards; the dialog itself is still there and is deleted below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!frmPopup);
        delete dialog;
    }

    void detailViewListsWhatTheUploadSends()
    {
        addReceipt(1, kItemA, 1, QStringLiteral("60.00"));
        addReceipt(2, kItemB, 1, QStringLiteral("50.00"));
        addReceipt(3, kItemA, 1, QStringLiteral("9.00"), today(), 0, 1);  // not agent-collected
        ui::ScriptedMessages boxes;
        chooseToday();
        DetailSeen agent;
        readDetailView(&agent);
        QVERIFY(ShowSummaryReceipts(1));
        QCOMPARE(agent.numbers, (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
        QCOMPARE(agent.amounts, (QStringList{QStringLiteral("60.00"), QStringLiteral("50.00")}));
        QCOMPARE(agent.firstLines, QStringList{QStringLiteral("1:建筑业:60.00")});
        QCOMPARE(agent.secondLines, QStringList{QStringLiteral("1:销售不动产:50.00")});
        QCOMPARE(agent.count, QStringLiteral("2"));

        // Withholding receipts: up to the end of last month, all lines of one
        // receipt, its amount over its rows.
        addWithholding(11, 1, QStringLiteral("20261130"), QStringLiteral("10.00"));
        addWithholding(11, 2, QStringLiteral("20261130"), QStringLiteral("5.00"));
        addWithholding(12, 1, QStringLiteral("20261201"), QStringLiteral("7.00"));
        WithholdingCondition = WithholdingConditionFor(QDate(2026, 11, 30));
        DetailSeen withheld;
        readDetailView(&withheld);
        QVERIFY(ShowSummaryReceipts(2, QStringLiteral("1")));
        // Receipt 11 has two lines of 10 and 5, so its one row shows 15.00. Receipt 12 is dated
        // one day past the condition's limit and is left out.
        QCOMPARE(withheld.numbers, QStringList{QStringLiteral("11")});
        QCOMPARE(withheld.amounts, QStringList{QStringLiteral("15.00")});
        QCOMPARE(withheld.firstLines, (QStringList{QStringLiteral("1:建筑业:10.00"), QStringLiteral("2:建筑业:5.00")}));
        QCOMPARE(withheld.count, QStringLiteral("1"));
        QCOMPARE(boxes.texts(), QStringList());
    }

    void invoiceWaitingForSupplementAllowsEmptySummary()
    {
        db_->exec(QStringLiteral("insert into FP_BDC_ZB (FPHM, FPBM, ZGBM, XMLB, KPBJ, ZFBJ, BLBJ, CZRQ, czybm, SBH, "
                                 "CSBJ) values (7, 1, 1, 1, 2, 0, 0, 20261101, '3', 9, 2)"));
        ui::ScriptedMessages boxes;
        TfrmSPKJ_HZJKS_SelectSP dialog;
        dialog.btnSelectClick();
        // The dialog is never shown, so isVisible would be false whatever the label's state;
        // isVisibleTo asks whether it would show along with the dialog.
        QVERIFY(dialog.ui->lblBC->isVisibleTo(&dialog));
        dialog.btnOKClick();
        QVERIFY(SummaryChosen);
        QCOMPARE(boxes.texts(), QStringList());
        TfrmSPKJ_HZJKS form;
        // With no groups the build still reports success and writes no row.
        QVERIFY(form.btnPrintClick());
        QVERIFY(form.MadeNumbers.isEmpty());
        QCOMPARE(db_->count(QStringLiteral("select count(*) from BDC_KP")), 0);
    }

    void stagingCallsTheEightTablesInOrder()
    {
        addReceipt(1, kItemA, 1, QStringLiteral("60.00"));
        ui::ScriptedMessages boxes;
        chooseToday();
        QStringList calls;
        SetSummaryStager([&calls](const QString &table, const QString &, const QString &, const QString &,
                                  const QString &, int kind) {
            calls << table + QLatin1Char('/') + QString::number(kind);
            return true;
        });
        QVERIFY(StageAgentSummaryRows());
        QCOMPARE(calls.join(QLatin1Char(',')),
                 QStringLiteral("BDC_KP/0,BDC_ZSQK/0,BDC_ZSQK_MZ/1,ZS_BDC_FXMNSMX/2,FP_BDC_ZB/3,FP_BDC_PMMX/4,"
                                "FP_BDC_JYFXX/5,BDC_YSKZXSDYB/6"));
        // An exception from the stager must end as false and not reach the caller.
        SetSummaryStager([](const QString &, const QString &, const QString &, const QString &, const QString &,
                            int) -> bool { throw std::runtime_error("lost"); });
        QVERIFY(!StageAgentSummaryRows());
        // The stager is global and would otherwise stay in place for the tests that follow.
        SetSummaryStager({});
    }

    // Staged rows as the upload leaves them: receipts 1 and 2, document 201,
    // a levy line and an invoice.
    void stageByHand()
    {
        // The ZD columns hold keys as text. Rows under 600001 carry SPH, PZBM and ZGBM, the 600004
        // row the CZRQ, CZYBM, SBH and XH of the levy line inserted below, the 600005 row the
        // FPHM, FPBM and ZGBM of the invoice. The 3 in ZD21 and ZD13 equals the CKBM of the stock
        // rows in agentWriteBack. Change a key here and its row together.
        db_->exec(QStringLiteral(
            "insert into bdc_sjsc_temp (ZD1, ZD2, ZD3, ZD4, ZD21) values ('600001', '1', '101', '5', '3'), "
            "('600001', '2', '101', '5', '3'), ('600001', '201', '99999', '1000000000', '7');"
            "insert into bdc_sjsc_temp (ZD1, ZD2, ZD3, ZD4, ZD5) values ('600004', '20261101', '3', '9', '1');"
            "insert into bdc_sjsc_temp (ZD1, ZD2, ZD3, ZD4, ZD13) values ('600005', '7', '1', '1', '3');"
            "insert into ZS_BDC_FXMNSMX (CZRQ, CZYBM, SBH, XH, ZSPMBM, DKDJBM, CZRQ_ZS, QYNM_ZS, SBH_ZS, XH_ZS, CSBJ) "
            "values (20261101, 3, 9, 1, 1010001, 2, 20261101, 'E1', 1, 1, 2);"
            "insert into FP_BDC_ZB (FPHM, FPBM, ZGBM, XMLB, KPBJ, ZFBJ, BLBJ, CZRQ, czybm, SBH, CSBJ) values "
            "(7, 1, 1, 1, 2, 0, 0, 20261101, '3', 9, 2);"));
        addReceipt(1, kItemA, 1, QStringLiteral("60.00"));
        addReceipt(2, kItemA, 1, QStringLiteral("40.00"));
        // The update has no where clause and must run before the document is inserted, so that
        // only the two receipts are linked to 201.
        db_->exec(QStringLiteral("update BDC_KP set HZBJ = 1, SPH_HZJKS = 201;"
                                 "insert into BDC_KP (KPXH, SPH, PZBM, ZGBM, YHBM, YHZH, KPRQ, KPSJ, KPJE, CZRQ, SBH, XH, "
                                 "ZT, HZBJ, CSBJ) values (1, 201, 99999, 1000000000, 0, 0, 20261101, 1, 100, 20261101, 1, "
                                 "1, 2, 1, 2)"));
    }
    QString states()
    {
        // Each entry is SPH, a colon, then HZBJ, ZT and CSBJ run together; after the bars come the
        // CSBJ of the levy line and of the invoice. As staged by hand this gives
        // 1:102,2:102,201:122|2|2.
        return db_->value(QStringLiteral(
                   "select group_concat(concat(SPH, ':', HZBJ, ZT, CSBJ) order by SPH) from BDC_KP")) +
               QLatin1Char('|') + db_->value(QStringLiteral("select CSBJ from ZS_BDC_FXMNSMX")) + QLatin1Char('|') +
               db_->value(QStringLiteral("select CSBJ from FP_BDC_ZB"));
    }

    void agentWriteBack_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("stock");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("after");
        // Acceptance sets CSBJ to 1 on receipts and document (102 to 101) and the document's ZT
        // from 2 to 0 (122 to 101); the levy line and the invoice go to 0.
        QTest::newRow("accepted") << "1" << true << true << "1:101,2:101,201:101|0|0";
        // Refusal only takes HZBJ back to 0 (102 to 002, 122 to 022), so the receipts no longer
        // count as gathered; CSBJ stays 2 throughout.
        QTest::newRow("refused") << "2" << false << true << "1:002,2:002,201:022|2|2";
        // Numbers no stock holds (written off, or never handed out here) are
        // logged and passed over: the acceptance is written back all the same.
        QTest::newRow("no stock holds the numbers") << "1" << false << true << "1:101,2:101,201:101|0|0";
    }
    void agentWriteBack()
    {
        QFETCH(QString, state);
        QFETCH(bool, stock);
        QFETCH(bool, result);
        QFETCH(QString, after);
        stageByHand();
        if (stock)
            db_->exec(QStringLiteral("insert into BDC_PJJC (CKBM, CKLX, PJLX, PJBM, ZGBM, QSHM, JCSJ, ZZHM, CZYBM, CZSJ) "
                                     "values (3, 2, 2, 101, 5, 1, 10, 10, 1, 20200101), (3, 2, 1, 1, 1, 1, 10, 10, 1, "
                                     "20200101)"));
        ui::ScriptedMessages boxes;
        TMySQLQuery q(&DM->mysqlsrvrscxz);
        // The write-back runs inside a transaction opened by its caller, so the test begins one
        // and ends it according to the result.
        q.SetSQL(QStringLiteral("begin;"));
        q.ExecSQL();
        QCOMPARE(WriteBackAgentSummary(state, q), result);
        q.SetSQL(result ? QStringLiteral("commit;") : QStringLiteral("rollback;"));
        q.ExecSQL();
        QCOMPARE(states(), after);
        // Receipts 1 and 2 leave the front of their range, which becomes 3-10; invoice 7 lies
        // inside its range and splits it into 1-6 and 8-10. Without stock, receipts 1 and 2 form
        // one run and so one log entry, the invoice another; staged document 201 brings none.
        if (stock)  // the used numbers left their issuers' stock
            QCOMPARE(db_->value(QStringLiteral("select group_concat(concat(PJLX, ':', QSHM, '-', ZZHM) order by PJLX, QSHM) "
                                               "from BDC_PJJC")),
                     QStringLiteral("1:1-6,1:8-10,2:3-10"));
        else if (state == QLatin1String("1"))  // the receipts' run and the invoice's, each logged
            QCOMPARE(db_->count(QStringLiteral("select count(*) from BDC_RZB where RZNR like '已用票号%未作核销。'")), 2);
    }

    // The staging table holds numbers as text: runs crossing a digit count
    // (98..101, 998..1002) are journalled and taken from stock as numbers.
    void writeBackRunsAcrossDigitCounts()
    {
        QString staged;
        // As text these sort 100, 1000, 1001, 1002, 101, 98, 99, 998, 999, which would break both
        // runs. In number order they form 98 to 101 and 998 to 1002.
        for (int n : {98, 99, 100, 101, 998, 999, 1000, 1001, 1002})
            staged += QStringLiteral("%1('600001', '%2', '101', '5', '3')").arg(staged.isEmpty() ? "" : ", ").arg(n);
        db_->exec(QStringLiteral("insert into bdc_sjsc_temp (ZD1, ZD2, ZD3, ZD4, ZD21) values ") + staged +
                  QStringLiteral(";insert into BDC_PJJC (CKBM, CKLX, PJLX, PJBM, ZGBM, QSHM, JCSJ, ZZHM, CZYBM, CZSJ) "
                                 "values (3, 2, 2, 101, 5, 1, 2000, 2000, 1, 20200101)"));
        ui::ScriptedMessages boxes;
        TMySQLQuery q(&DM->mysqlsrvrscxz);
        q.SetSQL(QStringLiteral("begin;"));
        q.ExecSQL();
        QVERIFY(WriteBackAgentSummary(QStringLiteral("1"), q));
        q.SetSQL(QStringLiteral("commit;"));
        q.ExecSQL();
        // One journal row per run, with the count last: 101 - 98 + 1 = 4 and 1002 - 998 + 1 = 5.
        QCOMPARE(db_->value(QStringLiteral("select group_concat(concat(QSHM, '-', ZZHM, 'x', PJSL) order by XH) from "
                                           "BDC_PJZJMXB where CZLX = 6")),
                 QStringLiteral("98-101x4,998-1002x5"));
        QCOMPARE(db_->value(QStringLiteral("select group_concat(concat(QSHM, '-', ZZHM) order by QSHM) from BDC_PJJC")),
                 QStringLiteral("1-97,102-997,1003-2000"));
    }

    void withholdingSummary()
    {
        // On the 5th: the last day of last month counts, the 1st of this month not.
        const QDate fifth(2026, 12, 5);
        // The first of the month minus one day: 1 December 2026 gives 30 November, whatever the
        // length of the month before.
        const QString cond = WithholdingConditionFor(QDate(fifth.year(), fifth.month(), 1).addDays(-1));
        addWithholding(1, 1, QStringLiteral("20261130"), QStringLiteral("10.00"));
        addWithholding(1, 2, QStringLiteral("20261130"), QStringLiteral("5.00"));   // the same receipt
        addWithholding(2, 1, QStringLiteral("20261201"), QStringLiteral("7.00"));   // this month
        addWithholding(3, 1, QStringLiteral("20261120"), QStringLiteral("9.00"), 1);  // void receipt
        addWithholding(4, 1, QStringLiteral("20261120"), QStringLiteral("8.00"), 0, 1);  // sent
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        int count = 0;
        const QList<SummaryGroup> groups = LoadWithholdingGroups(q, cond, count);
        // Only receipt 1 remains: 10 + 5 = 15 in one group, counted once although it has two
        // lines.
        QCOMPARE(groups.size(), 1);
        QCOMPARE(groups[0].YZSJ.toText(), QStringLiteral("15.00"));
        QCOMPARE(count, 1);
        // A levy item whose tax kind is gone gives no group.
        db_->exec(QStringLiteral("update BM_ZSPM set ZSPMBM = 1019999 where ZSPMBM = 1010000"));
        // The result is kept and the item table restored before the check, because a failing
        // QVERIFY leaves the function at once and later tests need the row.
        const bool noGroups = LoadWithholdingGroups(q, cond, count).isEmpty();
        db_->exec(QStringLiteral("update BM_ZSPM set ZSPMBM = 1010000 where ZSPMBM = 1019999"));
        QVERIFY(noGroups);

        WithholdingCondition = cond;
        QStringList staged;
        SetSummaryStager([&staged](const QString &table, const QString &c, const QString &, const QString &,
                                   const QString &projects, int kind) {
            staged << table << c << projects << QString::number(kind);
            return true;
        });
        QVERIFY(StageWithholdingRows());
        QCOMPARE(staged, (QStringList{QStringLiteral("BDC_KJBGB"), cond, QStringLiteral("FBGCNM,ZBGCNM"),
                                      QStringLiteral("12")}));
        // Also drops the lambda that refers to the local list staged.
        SetSummaryStager({});

        // Two staged rows for one receipt, one per line, both with number 1. The stock must still
        // lose that number only once and end as 2-10.
        db_->exec(QStringLiteral("insert into bdc_sjsc_temp (ZD1, ZD2, ZD3, ZD4, ZD25) values ('600009', '1', '101', "
                                 "'5', '3'), ('600009', '1', '101', '5', '3');"
                                 "insert into BDC_PJJC (CKBM, CKLX, PJLX, PJBM, ZGBM, QSHM, JCSJ, ZZHM, CZYBM, CZSJ) "
                                 "values (3, 2, 2, 101, 5, 1, 10, 10, 1, 20200101)"));
        TMySQLQuery w(&DM->mysqlsrvrscxz);
        w.SetSQL(QStringLiteral("begin;"));
        w.ExecSQL();
        QVERIFY(WriteBackWithholding(QStringLiteral("1"), w));
        w.SetSQL(QStringLiteral("commit;"));
        w.ExecSQL();
        QCOMPARE(db_->value(QStringLiteral("select group_concat(concat(SPH, ':', CSBJ) order by SPH, XH) from BDC_KJBGB")),
                 QStringLiteral("1:1,1:1,2:2,3:2,4:1"));
        QCOMPARE(db_->value(QStringLiteral("select group_concat(distinct CSBJ) from BDC_KP where SPH = 1")),
                 QStringLiteral("1"));
        QCOMPARE(db_->value(QStringLiteral("select concat(QSHM, '-', ZZHM) from BDC_PJJC")), QStringLiteral("2-10"));
        w.SetSQL(QStringLiteral("begin;"));
        w.ExecSQL();
        // State 2 over the same staged rows sets both lines of receipt 1 back from 1 to 2, so they
        // count as unsent again.
        QVERIFY(WriteBackWithholding(QStringLiteral("2"), w));
        w.SetSQL(QStringLiteral("commit;"));
        w.ExecSQL();
        QCOMPARE(db_->value(QStringLiteral("select group_concat(CSBJ order by XH) from BDC_KJBGB where SPH = 1")),
                 QStringLiteral("2,2"));
    }

    void withholdingFormReadyFlag()
    {
        // A date in 2000 lies before the end of last month on whatever day the test runs.
        addWithholding(1, 1, QStringLiteral("20000101"), QStringLiteral("10.00"));
        TfrmDKDJ_HZJKS form;
        QVERIFY(form.Ready);
        QCOMPARE(form.ReceiptCount, QStringLiteral("1"));
        // With its table renamed the form's query fails while the form is being made; the
        // constructor still returns and leaves Ready false. The name is put back before the check,
        // so a failure there does not leave the database without the table.
        db_->exec(QStringLiteral("rename table BDC_KJBGB to BDC_KJBGB_AWAY"));
        TfrmDKDJ_HZJKS broken;
        db_->exec(QStringLiteral("rename table BDC_KJBGB_AWAY to BDC_KJBGB"));
        QVERIFY(!broken.Ready);
    }
};

QTEST_MAIN(TestSummaryDocuments)
#include "tst_summarydocuments.moc"
