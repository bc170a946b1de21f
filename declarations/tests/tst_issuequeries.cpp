/*
 * Drives the invoice query, the house stock windows and the tax receipt forms against one fixture,
 * mostly by calling the handlers of the forms directly. initTestCase loads the projects, houses,
 * invoices, payers and receipts whose sums the tests expect. A test opens a form or prepares the
 * query itself, runs it, and compares the rows of its QueryRowsModel. Message boxes are caught by
 * ScriptedMessages, modal windows are served by callbacks queued with WhenModal, and other forms
 * are replaced by FakeForm. Tests that add rows delete them again, as later ones count on the same
 * data.
 */
#include <QtTest>

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>

#include "biffwriter.h"
#include "datamodule.h"
#include "formopeners.h"
#include "globals.h"
#include "housestock.h"
#include "messages.h"
#include "mysqlquery.h"
#include "publicfunctions.h"
#include "servertime.h"
#include "sysparams.h"
#include "taxreceiptquery.h"
#include "testdatabase.h"
#include "tfrmfpkjqkcx.h"
#include "tfrmprogressbar.h"
#include "tfrmselect.h"
#include "ui_tformdkdj.h"
#include "ui_tformfclxfyqk.h"
#include "ui_tformfyqk.h"
#include "ui_tfrmfpkjqkcx.h"
#include "ui_tfrmsppy.h"
#include "waitformodal.h"

namespace {

// A stand-in for the forms of other libraries: records what it was handed
// and closes itself as soon as it runs.
struct FakeForm {
    // The name is the key under which install() registers the opener, so it has to match the class
    // name the code under test asks for.
    explicit FakeForm(const QString &name) : formClass(name) {}
    QString formClass;
    // One map of dynamic properties per opening, in order, so the size tells how often the form
    // was opened and the content with which keys.
    QList<QVariantMap> opened;
    // The registered callback captures this, so the object must outlive its registration. Tests
    // that install one on the stack register an empty opener under the same name before they end.
    void install()
    {
        RegisterFormOpener(formClass, {[] { return static_cast<QWidget *>(nullptr); }, [this](QWidget *) -> QWidget * {
                                           auto *d = new QDialog;
                                           d->setAttribute(Qt::WA_DeleteOnClose);
                                           // The zero timer fires only when the event loop of the
                                           // dialog runs. By then the opener has set the
                                           // properties, which would still be missing if they were
                                           // read at creation.
                                           QTimer::singleShot(0, d, [this, d] {
                                               QVariantMap m;
                                               // The properties are copied out because the dialog
                                               // deletes itself once it is closed.
                                               for (const QByteArray &n : d->dynamicPropertyNames())
                                                   m[QString::fromLatin1(n)] = d->property(n);
                                               opened << m;
                                               // Ends the dialog from within, so a caller that
                                               // waits for it returns without a user.
                                               d->reject();
                                           });
                                           return d;
                                       }});
    }
};

// Returns one field of all rows in grid order, so a comparison checks the sorting as well as the
// values.
QStringList column(const QueryRowsModel *m, const QString &field)
{
    QStringList out;
    for (int r = 0; r < m->Rows(); ++r)
        out << m->Value(r, field);
    return out;
}

void pressBackspace(QWidget *w)
{
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack,
    // and the widget needs neither focus nor a visible window.
    QKeyEvent e(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

}  // namespace

// The invoice issuing query, the house stock forms and the tax receipt query
// on one fixture.
class TestIssueQueries : public QObject {
    Q_OBJECT
    QTemporaryDir programDir_;
    // Destroyed after dm_ and before the temporary program directory, by the reverse order of
    // members; cleanupTestCase releases both earlier in the same order.
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<TDM> dm_;
    // The date of the database server as a yyyyMMdd number. The receipts are dated with it, so the
    // list, which opens on today, finds them whatever day the tests run.
    int today_ = 0;

    // Opens the invoice form with its kind, its mode and November to December 2026 chosen, but
    // does not run the query; the caller does that with Button1Click. Invoice 12, dated 20250101,
    // falls outside this period.
    Tfrmfpkjqkcx *openInvoices(bool construction, bool summary)
    {
        frmfpkjqkcx = new Tfrmfpkjqkcx;
        // Called by hand because the form is never shown. It has to come before the settings
        // below, since it sets the form up and would undo them.
        frmfpkjqkcx->FormShow();
        frmfpkjqkcx->ui->cbbxmlb->setCurrentIndex(construction ? 1 : 0);
        (summary ? frmfpkjqkcx->ui->rbhzcx : frmfpkjqkcx->ui->rbmxcx)->setChecked(true);
        frmfpkjqkcx->ui->dtpstate->setDate(QDate(2026, 11, 1));
        frmfpkjqkcx->ui->dtpend->setDate(QDate(2026, 12, 31));
        return frmfpkjqkcx;
    }

private slots:
    void initTestCase()
    {
        // Set before the other program code runs, so that what is kept under this path goes to the
        // temporary directory and not to the settings of the machine.
        qputenv("TAVIMO_REGISTRY_DIR", programDir_.filePath(QStringLiteral("registry")).toUtf8());
        InitProgramDir(programDir_.path());
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        // The connection globals have to be filled before ConnectAllServers uses them.
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        today_ = GetServerDate().toInt();
        // Goes through QDate because subtracting 1 from the number breaks at the start of a month:
        // 20260301 has to become 20260228.
        const int yesterday = DateToInt(QDate::fromString(QString::number(today_), QStringLiteral("yyyyMMdd")).addDays(-1));
        // H1 is on invoices 1, 5 and 12, so 100 + 50 + 0.01 = 150.01; H2 has 200; H4 has 50 - 50 =
        // 0. The last insert copies the construction invoices from FP_BDC_ZB to give them the
        // payer E1, so that table must be filled first. The text must not go through arg(), which
        // would take the %01 in the house number 1%01 for a place marker.
        db_->exec(QStringLiteral(
            "insert into BDC_SWDJZB (QYNM, NSRSBH, QYID, QYMC, MZHBJ, DJZCLXBM, CZFPBM, SWBMBM, DZ) values "
            "('Q0', 'N0', 'E0', '本单位', 5, 1, 1, 9, '本地'), ('E1', 'N1', 'E1', '甲公司', 0, 1, 1, 9, '');"
            "insert into BM_QYZCLX (ZCLXBM, ZCLX) values (1, '国有企业');"
            "insert into BM_SWBM (SWBMBM, SWBM) values (9, '第一税务所');"
            "insert into BDC_ZRRXXB (XM, ZJLXBM, ZJH) values ('张三', 1, '110');"
            "insert into BM_PJBM (PJLX, PJBM, PJMC) values (1, 101, '不动产统一发票'), (1, 102, '建筑业统一发票'), "
            "(2, 201, '通用完税证');"
            "insert into BM_PZZGB (PJLXBM, PJBM, PJZGBM, PJZGMC, PJDM) values (1, 101, 7, '甲', '2441'), "
            "(1, 102, 8, '乙', '2442'), (2, 201, 1, '丙', '');"
            "insert into BM_FCLX (FCLXBM, FCLXDM, FCLX) values (1, '1', '住宅'), (2, '2', '商铺');"
            "insert into BM_DZ (DZBM, DZ) values (1, '江边路');"
            "insert into BDC_BDCXMDJB (BDCXMNM, BDCXMMC, XMDZ, QYNM_KFDW, XMZTBM, KSMJ) values "
            "('P1', '滨江花园', 'x', 'Q0', 1, 500), ('P2', '空项目', 'x', 'Q0', 1, 10);"
            // H1 sold twice, H2 sold, H3 only on a void invoice, H4 lines that cancel out, H5 cancelled.
            "insert into BDC_FCDJB (FCNM, FCLXBM, DZBM, FH, JZMJ, ZXRQ, BDCXMNM) values "
            "('H1', 1, 1, '1%01', 100, 99999999, 'P1'), ('H2', 1, 1, '1101', 80, 99999999, 'P1'), "
            "('H3', 2, 1, '1201', 60, 99999999, 'P1'), ('H4', 1, 1, '2101', 50, 99999999, 'P1'), "
            "('H5', 1, 1, '1301', 70, 20260101, 'P1');"
            "insert into BDC_JZXMDJB (JZXMNM, JZXMMC, DZ, GCLXBM, JZXMNM_ZBGC, QYNM_SGDW) values "
            "('J1', '大桥工程', 'x', 1, 'J1', 'Q0'), ('J2', '桥面分包', 'x', 3, 'J1', 'E1');"
            "insert into FP_BDC_ZB (FPHM, FPBM, ZGBM, XMLB, ZFBJ, BLBJ, CZRQ, czybm, CSBJ) values "
            "(1, 101, 7, 100, 0, 0, 20261201, '1', 0), (2, 101, 7, 100, 0, 0, 20261202, '1', 0), "
            "(3, 101, 7, 100, 1, 0, 20261203, '1', 0), (4, 101, 7, 100, 0, 0, 20261204, '1', 0), "
            "(5, 101, 7, 100, 0, 1, 20261205, '1', 0), (12, 101, 7, 100, 0, 0, 20250101, '1', 0), "
            "(10, 102, 8, 200, 0, 0, 20261201, '1', 0), (11, 102, 8, 200, 0, 0, 20261201, '1', 0), "
            "(20, 102, 8, 200, 0, 0, 20261201, '1', 0), (21, 102, 8, 200, 0, 0, 20261201, '1', 0);"
            "insert into FP_BDC_PMMX (FPHM, FPBM, ZGBM, XH, FCNM, xmnm, KXXZBM, JSXMBM, JE) values "
            "(1, 101, 7, 1, 'H1', null, 30, null, 100.00), (2, 101, 7, 1, 'H2', null, 10, null, 200.00), "
            "(3, 101, 7, 1, 'H3', null, 30, null, 300.00), (4, 101, 7, 1, 'H4', null, 30, null, 50.00), "
            "(4, 101, 7, 2, 'H4', null, 30, null, -50.00), (5, 101, 7, 1, 'H1', null, 30, null, 50.00), "
            "(12, 101, 7, 1, 'H1', null, 30, null, 0.01), "
            "(10, 102, 8, 1, null, 'J1', null, 1, 10.00), (11, 102, 8, 1, null, 'J1', null, 2, 11.00), "
            "(20, 102, 8, 1, null, 'J1', null, 3, 20.00), (21, 102, 8, 1, null, 'J1', null, 9, 21.00);"
            "insert into fp_bdc_jyfxx (FPHM, FPBM, ZGBM, XH, QYNM_FKF, ZJH_FKF, ZJLXBM_FKF, MC, FKFBJ, BL) values "
            "(1, 101, 7, 1, '0', '110', 1, '张三', 1, 50), (1, 101, 7, 2, 'E1', null, null, '甲公司', 1, 50), "
            "(2, 101, 7, 1, '0', '110', 1, '张三', 1, 100), (3, 101, 7, 1, '0', '110', 1, '张三', 1, 100), "
            "(4, 101, 7, 1, 'E1', null, null, '甲公司', 1, 100), (5, 101, 7, 1, '0', '110', 1, '张三', 1, 100), "
            "(1, 101, 7, 3, 'Q0', null, null, '本单位', 0, 100), (2, 101, 7, 2, '0', '110', 1, '张三', 1, 0);"
            "insert into fp_bdc_jyfxx (FPHM, FPBM, ZGBM, XH, QYNM_FKF, MC, FKFBJ, BL) "
            "select FPHM, 102, 8, 1, 'E1', '甲公司', 1, 100 from FP_BDC_ZB where FPBM = 102;"
            "insert into BM_ZSPM (ZSPMBM, ZSPM, SL) values (10000, '营业税', 0), (10001, '建筑业', 0.03);"));
        // Receipts: 1001 of two lines awaiting upload, 1002 void and sent,
        // 1003 of 0 whose receipt is sent, 900 of yesterday still awaiting upload.
        db_->exec(QStringLiteral(
                      "insert into BDC_KJBGB (SPH, PZBM, ZGBM, XH, ZSPMBM, SSQSRQ, SSZZRQ, KPRQ, YSSR, SL, YZSJ, "
                      "FBGCNM, ZBGCNM, ZT, CSBJ) values "
                      "(1001, 201, 1, 1, 10001, 20261101, 20261130, %1, 20000, 0.03, 1000.00, 'J2', 'J1', 0, 2), "
                      "(1001, 201, 1, 2, 10001, 20261101, 20261130, %1, 7816.67, 0.03, 234.50, 'J2', 'J1', 0, 2), "
                      "(1002, 201, 1, 1, 10001, 20261101, 20261130, %1, 100, 0.03, 3.00, 'J2', 'J1', 1, 0), "
                      "(1003, 201, 1, 1, 10001, 20261101, 20261130, %1, 0, 0.03, 0.00, 'J2', 'J1', 0, 2), "
                      "(900, 201, 1, 1, 10001, 20261101, 20261130, %2, 10, 0.03, 0.30, 'J2', 'J1', 0, 2);"
                      "insert into BDC_KP (KPXH, SPH, PZBM, ZGBM, KPRQ, KPJE, CSBJ) values (1, 1003, 201, 1, %1, 0, 0);")
                      .arg(today_)
                      .arg(yesterday));
    }

    // The data module goes first, so that its connections are not left to a database that is
    // already gone.
    void cleanupTestCase()
    {
        dm_.reset();
        db_.reset();
    }

    // Runs of numbers per void state; the mark filter; the empty number edits.
    void invoiceSummary_data()
    {
        // The mark is the object name of a radio button, which the test looks up with findChild.
        QTest::addColumn<QString>("mark");
        QTest::addColumn<QStringList>("runs");
        // Valid invoices are 1, 2, 4 and 5. The void 3 splits them into 1-2 with 100 + 200 = 300
        // and 4-5 with 50 - 50 + 50 = 50.
        QTest::newRow("全部") << "rball" << QStringList{"正常 1-2 2 300.00", "正常 4-5 2 50.00", "作废 3-3 1 300.00"};
        // Invoice 5 carries BLBJ 1 and drops out here, so its run shrinks to 4-4, whose two lines
        // cancel to 0.00 but still give a row.
        QTest::newRow("正常") << "rbzc" << QStringList{"正常 1-2 2 300.00", "正常 4-4 1 0.00", "作废 3-3 1 300.00"};
        QTest::newRow("补录") << "rbbl" << QStringList{"正常 5-5 1 50.00"};
    }
    void invoiceSummary()
    {
        QFETCH(QString, mark);
        QFETCH(QStringList, runs);
        // Collects the boxes raised by the query; an empty list afterwards means that it ran
        // without a complaint.
        ui::ScriptedMessages boxes;
        Tfrmfpkjqkcx *f = openInvoices(false, true);
        f->findChild<QRadioButton *>(mark)->setChecked(true);
        f->Button1Click();
        QVERIFY2(boxes.shown().isEmpty(), qPrintable(boxes.texts().join('\n')));
        QStringList got;
        for (int r = 0; r < f->Model->Rows(); ++r)
            got << QStringLiteral("%1 %2-%3 %4 %5")
                       .arg(f->Model->Value(r, "CLLX"), f->Model->Value(r, "S_NUM"), f->Model->Value(r, "E_NUM"),
                            f->Model->Value(r, "FS"), f->Model->Value(r, "JE"));
        QCOMPARE(got, runs);
        QCOMPARE(f->Model->Value(0, "PJDM"), QStringLiteral("2441"));
        QVERIFY(f->ui->Button2->isEnabled());
        // The numbers narrow the runs; empty edits take every number.
        f->ui->edtstateNo->setText(QStringLiteral("2"));
        f->ui->edtendNo->setText(QStringLiteral("4"));
        f->Button1Click();
        if (mark == QLatin1String("rball"))
            QCOMPARE(column(f->Model, "S_NUM") + column(f->Model, "E_NUM"),
                     (QStringList{"2", "4", "3", "2", "4", "3"}));
        f->close();
    }

    // Normal, pre-sale and void invoices 1..5 of one series: every state is
    // a run of its own, the count is the run's own.
    void invoiceSummaryPreSale()
    {
        // ZFBJ 2 marks invoice 3 as pre-sale. The line amounts are powers of two, so a sum tells
        // which lines went into it: 3.00 is 1 + 2 and 48.00 is 16 + 32.
        db_->exec(QStringLiteral(
            "insert into BM_PJBM (PJLX, PJBM, PJMC) values (1, 103, '不动产预售发票');"
            "insert into BM_PZZGB (PJLXBM, PJBM, PJZGBM, PJZGMC, PJDM) values (1, 103, 9, '丁', '2443');"
            "insert into FP_BDC_ZB (FPHM, FPBM, ZGBM, XMLB, ZFBJ, BLBJ, CZRQ, czybm, CSBJ) values "
            "(1, 103, 9, 100, 0, 0, 20261210, '1', 0), (2, 103, 9, 100, 0, 0, 20261210, '1', 0), "
            "(3, 103, 9, 100, 2, 0, 20261210, '1', 0), (4, 103, 9, 100, 1, 0, 20261210, '1', 0), "
            "(5, 103, 9, 100, 0, 0, 20261210, '1', 0);"
            "insert into FP_BDC_PMMX (FPHM, FPBM, ZGBM, XH, FCNM, xmnm, KXXZBM, JSXMBM, JE) values "
            "(1, 103, 9, 1, 'H2', null, 10, null, 1.00), (2, 103, 9, 1, 'H2', null, 10, null, 2.00), "
            "(3, 103, 9, 1, 'H2', null, 10, null, 4.00), (4, 103, 9, 1, 'H2', null, 10, null, 8.00), "
            "(5, 103, 9, 1, 'H2', null, 10, null, 16.00), (5, 103, 9, 2, 'H2', null, 10, null, 32.00);"));
        ui::ScriptedMessages boxes;
        Tfrmfpkjqkcx *f = openInvoices(false, true);
        f->Button1Click();
        QVERIFY2(boxes.shown().isEmpty(), qPrintable(boxes.texts().join('\n')));
        QStringList got;
        for (int r = 0; r < f->Model->Rows(); ++r)
            if (f->Model->Value(r, "PJDM") == QLatin1String("2443"))
                got << QStringLiteral("%1 %2-%3 %4 %5")
                           .arg(f->Model->Value(r, "CLLX"), f->Model->Value(r, "S_NUM"), f->Model->Value(r, "E_NUM"),
                                f->Model->Value(r, "FS"), f->Model->Value(r, "JE"));
        // The run 5-5 counts one invoice although it has two lines. The pre-sale run is labelled
        // 正常 like the valid ones but comes after the void run, as a state of its own.
        QCOMPARE(got, (QStringList{"正常 1-2 2 3.00", "正常 5-5 1 48.00", "作废 4-4 1 8.00", "正常 3-3 1 4.00"}));
        f->close();
        // These invoices lie in the period openInvoices sets, so left in place they would turn up
        // in the tests that follow.
        db_->exec(QStringLiteral("delete from FP_BDC_PMMX where FPBM = 103; delete from FP_BDC_ZB where FPBM = 103;"));
    }

    void constructionSummaryListsConstructionOnly()
    {
        ui::ScriptedMessages boxes;
        Tfrmfpkjqkcx *f = openInvoices(true, true);
        f->Button1Click();
        // Numbers 10, 11 and 20, 21 give two runs because of the gap between them; the property
        // invoices of the same period must not appear.
        QCOMPARE(column(f->Model, "PJDM"), (QStringList{"2442", "2442"}));
        QCOMPARE(column(f->Model, "S_NUM"), (QStringList{"10", "20"}));
        QCOMPARE(column(f->Model, "FS"), (QStringList{"2", "2"}));
        f->close();
    }

    void unitKindOpensOnConstruction()
    {
        // Stored before FormShow, which picks the starting kind from it. openInvoices is not used
        // here because it would overwrite the kind being tested.
        QVERIFY(SetSysParam("100", "dwsx", "0001000"));
        frmfpkjqkcx = new Tfrmfpkjqkcx;
        frmfpkjqkcx->FormShow();
        QCOMPARE(frmfpkjqkcx->ui->cbbxmlb->currentText(), QStringLiteral("建筑业发票"));
        QCOMPARE(frmfpkjqkcx->ui->ComboBox1->currentText(), QStringLiteral("企业"));
        // isHidden tells whether the widget was hidden itself; isVisible would be false for
        // anything in a window that was never shown.
        QVERIFY(frmfpkjqkcx->ui->edtfh->isHidden());
        QCOMPARE(frmfpkjqkcx->Model->ShownTitles().first(), QStringLiteral("项目名称"));
        QVERIFY(frmfpkjqkcx->Model->ShownTitles().contains(QStringLiteral("结算项目")));
        frmfpkjqkcx->close();
        // Sets the parameter to the property value, so that later forms do not open on the
        // construction kind.
        QVERIFY(SetSysParam("100", "dwsx", "0100000"));
    }

    void detailRows()
    {
        ui::ScriptedMessages boxes;
        Tfrmfpkjqkcx *f = openInvoices(false, false);
        f->Button1Click();
        // Invoice 1 has two paying parties and so two rows. The row of Q0 on the same invoice has
        // FKFBJ 0 and is not listed.
        QCOMPARE(column(f->Model, "FPHM"), (QStringList{"1", "1", "2", "3", "4", "5"}));
        // Each payer row shows the full 100.00 of the invoice, not the half share stored in BL.
        QCOMPARE(column(f->Model, "JE").mid(0, 2), (QStringList{"100.00", "100.00"}));
        QStringList payers = column(f->Model, "FKFBM").mid(0, 2);
        // Sorted because the order of two payers within one invoice is not part of what is
        // checked.
        payers.sort();
        QCOMPARE(payers, (QStringList{"110", "N1"}));
        // Rows 1 and 2 are the second payer of invoice 1, code 30, and invoice 2, code 10.
        QCOMPARE(column(f->Model, "KXXZ").mid(1, 2), (QStringList{"销售款", "预售款"}));
        QCOMPARE(f->Model->Value(2, "FH"), QStringLiteral("1101"));
        // Invoice 2 names the same payer twice: one row, its lines counted per payer row.
        QCOMPARE(f->Model->Value(2, "JE"), QStringLiteral("400.00"));
        QCOMPARE(f->Model->Value(3, "CLLX"), QStringLiteral("作废"));
        f->close();

        f = openInvoices(true, false);
        f->Button1Click();
        // Codes 1, 2 and 3 have names of their own, and the 9 of invoice 21 falls to 其他.
        QCOMPARE(column(f->Model, "JSXM"), (QStringList{"材料款", "人工费", "工程款", "其他"}));
        QCOMPARE(column(f->Model, "JZXMMC").first(), QStringLiteral("大桥工程"));
        f->close();
    }

    // The statement reads the invoices another way for a long period, a few
    // weeks, a project or a house; the rows are the same whichever way. The
    // runs are numbered over the whole table before the house narrows them.
    void invoiceQueryReaches_data()
    {
        // Each row picks a combination of period, project and house that may lead to a different
        // form of the statement, while the expected rows depend on the data alone.
        QTest::addColumn<bool>("construction");
        QTest::addColumn<bool>("summary");
        QTest::addColumn<int>("dateFrom");
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("house");
        QTest::addColumn<QStringList>("rows");
        const QStringList runs{"正常 1-2 2 300.00", "正常 4-5 2 50.00", "作废 3-3 1 300.00"};
        // One entry per invoice and payer: number, identity and amount. N1 is the tax number of
        // enterprise E1, 110 the certificate number of the person. Invoice 4 stays in the list at
        // 0.00.
        const QStringList payers{"1 110 100.00", "1 N1 100.00", "2 110 400.00", "3 110 300.00", "4 N1 0.00",
                                 "5 110 50.00"};
        // The longer period adds invoice 12, which stands apart from 5 and so forms a run of its
        // own with 0.01.
        QTest::newRow("summary, two years") << false << true << 20250101 << "" << ""
                                            << QStringList{"正常 1-2 2 300.00", "正常 4-5 2 50.00",
                                                           "正常 12-12 1 0.01", "作废 3-3 1 300.00"};
        QTest::newRow("summary, project") << false << true << 20260101 << "P1" << "" << runs;
        QTest::newRow("summary, empty project") << false << true << 20260101 << "P2" << "" << QStringList{};
        // Invoice 1 belongs to the run 1-2 and invoice 5 to 4-5. The house keeps only its own
        // invoice of each, so first number, last number and count shrink with it.
        QTest::newRow("summary, house") << false << true << 20250101 << "" << "H1"
                                        << QStringList{"正常 1-1 1 100.00", "正常 5-5 1 50.00", "正常 12-12 1 0.01"};
        // The amounts equal the invoice numbers, so 10 + 11 = 21.00 and 20 + 21 = 41.00 confirm
        // the members of both runs.
        QTest::newRow("construction summary, project") << true << true << 20260101 << "J1" << ""
                                                       << QStringList{"正常 10-11 2 21.00", "正常 20-21 2 41.00"};
        // Invoice 12 has no payer.
        QTest::newRow("detail, two years") << false << false << 20250101 << "" << "" << payers;
        QTest::newRow("detail, a few weeks") << false << false << 20261101 << "" << "" << payers;
        QTest::newRow("detail, project") << false << false << 20260101 << "P1" << "" << payers;
        QTest::newRow("detail, house") << false << false << 20250101 << "" << "H1"
                                       << QStringList{"1 110 100.00", "1 N1 100.00", "5 110 50.00"};
        const QStringList construction{"10 N1 10.00", "11 N1 11.00", "20 N1 20.00", "21 N1 21.00"};
        QTest::newRow("construction detail, year") << true << false << 20260101 << "" << "" << construction;
        QTest::newRow("construction detail, project") << true << false << 20260101 << "J1" << "" << construction;
        // J2 is known as a project, but the construction invoice lines name J1, so the result is
        // empty and not an error.
        QTest::newRow("construction detail, other project") << true << false << 20260101 << "J2" << ""
                                                            << QStringList{};
    }
    void invoiceQueryReaches()
    {
        QFETCH(bool, construction);
        QFETCH(bool, summary);
        QFETCH(int, dateFrom);
        QFETCH(QString, project);
        QFETCH(QString, house);
        QFETCH(QStringList, rows);
        // The statement is prepared without the form, so the filter holds only what the data row
        // sets; empty project and house keys stand for no restriction.
        InvoiceQueryFilter filter;
        filter.dateFrom = dateFrom;
        filter.dateTo = 20261231;
        filter.projectKey = project;
        filter.houseKey = house;
        TMySQLQuery q(&DM->mysqlsrvrUpdate);
        PrepareInvoiceQuery(q, summary ? InvoiceQueryMode::Summary : InvoiceQueryMode::Detail,
                            construction ? InvoiceKind::Construction : InvoiceKind::RealEstate, filter);
        q.Open();
        QueryRowsModel model;
        model.Load(q);
        QStringList got;
        // Both modes are turned into short strings, a run with count and sum or an invoice with
        // payer and amount, so that one comparison serves both.
        for (int r = 0; r < model.Rows(); ++r)
            got << (summary ? QStringLiteral("%1 %2-%3 %4 %5")
                                  .arg(model.Value(r, "CLLX"), model.Value(r, "S_NUM"), model.Value(r, "E_NUM"),
                                       model.Value(r, "FS"), model.Value(r, "JE"))
                            : QStringLiteral("%1 %2 %3")
                                  .arg(model.Value(r, "FPHM"), model.Value(r, "FKFBM"), model.Value(r, "JE")));
        QCOMPARE(got, rows);
    }

    // A few weeks, a project or a house: the runs of the chosen invoices come
    // out as numbering the whole table gives them. Series 104/10 holds 1..500
    // with holes (140, 160, 250-255, 399) and other states inside runs (void
    // 70, 71, 300, 350; pre-sale 150), a second series 104/11 interleaved.
    // The invoices of 16 November, which are also those of house H8 with a
    // few void and pre-sale ones, lie next to each other (130, 131), a few
    // apart across a hole (131, 145), more than 64 apart with a hole or
    // another state among the last 64 (1, 130; 240, 330; 330, 398), only
    // further down (145, 230), or none at all (400, 480).
    void invoiceSummaryRunsOfChosenInvoices_data()
    {
        // The dates and keys are chosen so that none of the rows makes the query number the whole
        // table; the test verifies this before it compares.
        QTest::addColumn<bool>("construction");
        QTest::addColumn<int>("dateFrom");
        QTest::addColumn<int>("dateTo");
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("house");
        QTest::newRow("a few weeks") << false << 20261101 << 20261130 << "" << "";
        // Only the invoices of 16 November count: 130 and 131 give one run with 261.00. 230 and
        // 240 also share a run, as no number between them is missing or in another state, so the
        // row reads 230-240 with count 11 but the sum 470.00 of the two.
        QTest::newRow("one day") << false << 20261116 << 20261116 << "" << "";
        QTest::newRow("project") << false << 20260101 << 20261231 << "P3" << "";
        QTest::newRow("project, a few weeks") << false << 20261101 << 20261130 << "P3" << "";
        QTest::newRow("house") << false << 20260101 << 20261231 << "" << "H7";
        QTest::newRow("house, far apart") << false << 20260101 << 20261231 << "" << "H8";
        QTest::newRow("project, far apart") << false << 20260101 << 20261231 << "P4" << "";
        QTest::newRow("construction, a few weeks") << true << 20261101 << 20261130 << "" << "";
        QTest::newRow("construction project") << true << 20260101 << 20261231 << "J3" << "";
    }
    void invoiceSummaryRunsOfChosenInvoices()
    {
        QFETCH(bool, construction);
        QFETCH(int, dateFrom);
        QFETCH(int, dateTo);
        QFETCH(QString, project);
        QFETCH(QString, house);
        // seq_1_to_500 produces the numbers 1 to 500, and the case expressions give them state,
        // date and house. The line amount is the invoice number itself, so a wrong member shows in
        // the sum. XMLB changes with every third number, so the construction rows are chosen out
        // of runs that other invoices also belong to.
        db_->exec(QStringLiteral(
            "insert into BM_PJBM (PJLX, PJBM, PJMC) values (1, 104, '不动产发票四');"
            "insert into BM_PZZGB (PJLXBM, PJBM, PJZGBM, PJZGMC, PJDM) values (1, 104, 10, '戊', '2444'), "
            "(1, 104, 11, '己', '2445');"
            "insert into BDC_BDCXMDJB (BDCXMNM, BDCXMMC, XMDZ, QYNM_KFDW, XMZTBM) values ('P3', '第三项目', 'x', 'Q0', 1), "
            "('P4', '第四项目', 'x', 'Q0', 1);"
            "insert into BDC_FCDJB (FCNM, FCLXBM, DZBM, FH, JZMJ, ZXRQ, BDCXMNM) values "
            "('H6', 1, 1, '601', 90, 99999999, 'P3'), ('H7', 1, 1, '701', 90, 99999999, 'P3'), "
            "('H8', 1, 1, '801', 90, 99999999, 'P4');"
            "insert into BDC_JZXMDJB (JZXMNM, JZXMMC, DZ, GCLXBM, JZXMNM_ZBGC, QYNM_SGDW) values "
            "('J3', '第三工程', 'x', 1, 'J3', 'Q0');"
            "insert into FP_BDC_ZB (FPHM, FPBM, ZGBM, XMLB, ZFBJ, BLBJ, CZRQ, czybm, CSBJ) "
            "select seq, 104, 10, if(seq mod 3 = 0, 200, 100), "
            "case when seq in (70, 71, 300, 350) then 1 when seq = 150 then 2 else 0 end, 0, "
            "case when seq in (1, 130, 131, 145, 230, 240, 330, 398, 400, 480, 500) then 20261116 "
            "when seq mod 7 = 0 then 20261115 else 20260301 end, '1', 0 "
            "from seq_1_to_500 where seq not in (140, 160, 250, 251, 252, 253, 254, 255, 399);"
            "insert into FP_BDC_ZB (FPHM, FPBM, ZGBM, XMLB, ZFBJ, BLBJ, CZRQ, czybm, CSBJ) "
            "select seq, 104, 11, 100, 0, 0, 20261115, '1', 0 from seq_1_to_500 where seq mod 5 = 0;"
            "insert into FP_BDC_PMMX (FPHM, FPBM, ZGBM, XH, FCNM, xmnm, KXXZBM, JE) "
            "select FPHM, FPBM, ZGBM, 1, case when FPBM = 104 and ZGBM = 10 and FPHM in (1, 70, 71, 130, 131, 145, 150, 230, "
            "240, 330, 350, 398, 400, 480, 500) then 'H8' when FPHM mod 11 = 0 then 'H7' else 'H6' end, "
            "if(FPHM mod 2 = 0, 'J3', 'J1'), 30, FPHM from FP_BDC_ZB where FPBM = 104;"));
        // Turns a query into comparable lines. Only series of kind 104 are kept, because the
        // shared fixture has invoices in the same periods.
        const auto runsOf = [](TMySQLQuery &q) {
            q.Open();
            QStringList rows;
            for (q.First(); !q.Eof(); q.Next())
                if (q.FieldByName(QStringLiteral("FPBM")).AsString() == QLatin1String("104"))
                    rows << QStringLiteral("%1 %2 %3-%4 %5 %6")
                                .arg(q.FieldByName(QStringLiteral("PJDM")).AsString(),
                                     q.FieldByName(QStringLiteral("CLLX")).AsString(),
                                     q.FieldByName(QStringLiteral("S_NUM")).AsString(),
                                     q.FieldByName(QStringLiteral("E_NUM")).AsString(),
                                     q.FieldByName(QStringLiteral("FS")).AsString(),
                                     q.FieldByName(QStringLiteral("JE")).AsString());
            return rows;
        };
        InvoiceQueryFilter filter;
        filter.dateFrom = dateFrom;
        filter.dateTo = dateTo;
        filter.projectKey = project;
        filter.houseKey = house;
        const InvoiceKind kind = construction ? InvoiceKind::Construction : InvoiceKind::RealEstate;
        // Without this check the test could pass by comparing the numbering of the whole table
        // with itself.
        QVERIFY(InvoiceQueryReachFor(kind, filter) != InvoiceQueryReach::WholeTable);
        TMySQLQuery q(&DM->mysqlsrvrUpdate);
        PrepareInvoiceQuery(q, InvoiceQueryMode::Summary, kind, filter);
        // Read before the reference statement is built; both run on the same data, which is
        // removed only after the second one.
        const QStringList got = runsOf(q);

        // The plain way: every invoice numbered in its state, kind and series,
        // then filtered and grouped.
        QString plain = QStringLiteral(
            "SELECT z.FPBM, MIN(p.PJDM) AS PJDM, MIN(z.FPHM) AS S_NUM, MAX(z.FPHM) AS E_NUM, "
            "MAX(z.FPHM) - MIN(z.FPHM) + 1 AS FS, CAST(SUM(m.JE) AS DECIMAL(20,2)) AS JE, "
            "IF(z.ZFBJ = 1, '作废', '正常') AS CLLX "
            "FROM (SELECT r.*, CAST(r.FPHM AS SIGNED) - ROW_NUMBER() OVER (PARTITION BY r.ZFBJ, r.FPBM, r.ZGBM "
            "ORDER BY r.FPHM) AS CC FROM FP_BDC_ZB r) z "
            "JOIN FP_BDC_PMMX m ON m.FPHM = z.FPHM AND m.FPBM = z.FPBM AND m.ZGBM = z.ZGBM ");
        // A construction line names its project directly, while a property line reaches it through
        // the house, so the two kinds need different joins and only the second has a house
        // parameter.
        if (construction)
            plain += QStringLiteral("JOIN bm_pzzgb p ON p.PJBM = z.FPBM AND p.PJZGBM = z.ZGBM AND p.PJLXBM = 1 "
                                    "WHERE z.XMLB = 200 AND (:XMNM IS NULL OR m.xmnm = :XMNM) ");
        else
            plain += QStringLiteral("JOIN BDC_FCDJB f ON f.FCNM = m.FCNM "
                                    "JOIN bm_pzzgb p ON p.PJBM = z.FPBM AND p.PJZGBM = z.ZGBM AND p.PJLXBM = 1 "
                                    "WHERE (:XMNM IS NULL OR f.BDCXMNM = :XMNM) AND (:FCNM IS NULL OR m.FCNM = :FCNM) ");
        // The dates apply after the inner select has numbered everything. Number minus row number
        // is constant along consecutive numbers: 1, 2, 4, 5 have row numbers 1 to 4 and give 0, 0,
        // 1, 1, hence two groups.
        plain += QStringLiteral("AND z.CZRQ BETWEEN :QSRQ AND :ZZRQ GROUP BY z.FPBM, z.ZGBM, z.ZFBJ, z.CC "
                                "ORDER BY z.FPBM, z.ZGBM, z.ZFBJ, S_NUM");
        TMySQLQuery reference(&DM->mysqlsrvrUpdate);
        reference.SetSQL(plain);
        // A null value switches the condition off, since the statement tests the parameter with IS
        // NULL; an empty string would look for an empty key.
        reference.SetParam(QStringLiteral("XMNM"), project.isEmpty() ? QVariant() : QVariant(project));
        // The construction statement has no :FCNM, so the parameter is set for the other kind
        // only.
        if (!construction)
            reference.SetParam(QStringLiteral("FCNM"), house.isEmpty() ? QVariant() : QVariant(house));
        reference.SetParam(QStringLiteral("QSRQ"), dateFrom);
        reference.SetParam(QStringLiteral("ZZRQ"), dateTo);
        const QStringList expected = runsOf(reference);
        // Removed before the checks, because a failing one leaves the function and the rows would
        // then disturb the tests that follow.
        db_->exec(QStringLiteral(
            "delete from FP_BDC_PMMX where FPBM = 104; delete from FP_BDC_ZB where FPBM = 104;"
            "delete from BM_PZZGB where PJBM = 104; delete from BM_PJBM where PJBM = 104;"
            "delete from BDC_FCDJB where FCNM in ('H6', 'H7', 'H8'); delete from BDC_BDCXMDJB where BDCXMNM in ('P3', 'P4');"
            "delete from BDC_JZXMDJB where JZXMNM = 'J3';"));
        // Guards against two empty or nearly empty lists that agree without showing anything.
        QVERIFY(expected.size() > 3);
        QCOMPARE(got, expected);
    }

    // Payers of one identity give one row, named by the payer of the smallest
    // serial number (even a negative one without a name), whether the
    // invoices come from a long period or a few weeks.
    void namesakePayers()
    {
        // Gives the rows of invoice 2 as payer name and amount. The start date is the only thing
        // that varies, so both forms of the statement can be held against the same expectation.
        const auto invoice2 = [](int dateFrom) {
            InvoiceQueryFilter filter;
            filter.dateFrom = dateFrom;
            filter.dateTo = 20261231;
            TMySQLQuery q(&DM->mysqlsrvrUpdate);
            PrepareInvoiceQuery(q, InvoiceQueryMode::Detail, InvoiceKind::RealEstate, filter);
            q.Open();
            QueryRowsModel model;
            model.Load(q);
            QStringList rows;
            for (int r = 0; r < model.Rows(); ++r)
                if (model.Value(r, "FPHM") == QLatin1String("2"))
                    rows << model.Value(r, "FKFMC") + QLatin1Char(' ') + model.Value(r, "JE");
            return rows;
        };
        // Serial number 0 lies below the existing 1 and 2, so its name wins. Three payer rows now
        // meet the line of 200.00, which makes 600.00.
        db_->exec(QStringLiteral("insert into fp_bdc_jyfxx (FPHM, FPBM, ZGBM, XH, QYNM_FKF, ZJH_FKF, ZJLXBM_FKF, MC, "
                                 "FKFBJ, BL) values (2, 101, 7, 0, '0', '110', 1, '李四', 1, 0)"));
        QCOMPARE(invoice2(20250101), QStringList{"李四 600.00"});
        QCOMPARE(invoice2(20261101), QStringList{"李四 600.00"});
        // Serial number -1 has no name, and the row then shows an empty one and not the next name
        // in line. Four payer rows give 800.00.
        db_->exec(QStringLiteral("insert into fp_bdc_jyfxx (FPHM, FPBM, ZGBM, XH, QYNM_FKF, ZJH_FKF, ZJLXBM_FKF, MC, "
                                 "FKFBJ, BL) values (2, 101, 7, -1, '0', '110', 1, null, 1, 0)"));
        QCOMPARE(invoice2(20250101), QStringList{" 800.00"});
        QCOMPARE(invoice2(20261101), QStringList{" 800.00"});
        // The two payers of the fixture have serial numbers 1 and 2, so this takes out just the
        // added rows.
        db_->exec(QStringLiteral("delete from fp_bdc_jyfxx where FPHM = 2 and FPBM = 101 and XH <= 0"));
    }

    // Both payer kinds stay set until Backspace in the payer edit.
    void payerFilters()
    {
        ui::ScriptedMessages boxes;
        Tfrmfpkjqkcx *f = openInvoices(false, false);
        // Picks a payer as a user would: sets the payer kind, opens the selection window and takes
        // the row whose field holds the key.
        const auto choose = [f](int kind, const QString &field, const QString &key) {
            f->ui->ComboBox1->setCurrentIndex(kind);
            // Queued before SpeedButton5Click, which opens the modal window and returns only when
            // it is closed; the callback does the choosing meanwhile.
            WhenModal([] { return Frmselect; }, [field, key] {
                auto *model = Frmselect->Model();
                const int col = int(model->FieldNames().indexOf(field));
                // If the field is missing, col is -1 and no row is selected, so the test fails at
                // its checks and not with an index out of range.
                for (int r = 0; r < model->rowCount(); ++r)
                    if (col >= 0 && model->RowValues(r).at(col) == key)
                        Frmselect->SetCurrentRow(r);
                Frmselect->btn1Click();
            });
            f->SpeedButton5Click();
        };
        choose(0, QStringLiteral("QYNM"), QStringLiteral("E1"));
        QCOMPARE(f->ui->edtfkf->text(), QStringLiteral("甲公司"));
        choose(1, QStringLiteral("ZJH"), QStringLiteral("110"));
        QCOMPARE(f->ui->edtfkf->text(), QStringLiteral("张三"));
        // The second choice replaced the text in the edit, but the enterprise key from the first
        // is still set and goes on filtering.
        QCOMPARE(f->PayerQynm, QStringLiteral("E1"));
        QCOMPARE(f->PayerZjlxbm, QStringLiteral("1"));
        f->Button1Click();
        // Both keys apply together: no payer row is that enterprise and that person.
        QCOMPARE(f->Model->Rows(), 0);
        pressBackspace(f->ui->edtfkf);
        QVERIFY(f->PayerQynm.isEmpty() && f->PayerZjh.isEmpty() && f->ui->edtfkf->text().isEmpty());
        f->Button1Click();
        // The same six rows as the unfiltered detail list, so Backspace cleared both keys and not
        // only the visible text.
        QCOMPARE(f->Model->Rows(), 6);
        f->close();
    }

    void drillDown()
    {
        // Four target forms are replaced: a ledger and an invoice view for each of the two kinds.
        // Which list grows shows where a double click led.
        FakeForm ledger{QStringLiteral("Tfrmbdcxmtz_xs")}, works{QStringLiteral("Tfrmjzxmtz_xs")},
            paper{QStringLiteral("Tfrmbdcfppy")}, paperWorks{QStringLiteral("Tfrmjzfppy")};
        for (FakeForm *x : {&ledger, &works, &paper, &paperWorks})
            x->install();
        ui::ScriptedMessages boxes;
        Tfrmfpkjqkcx *f = openInvoices(false, false);
        f->Button1Click();
        // Looks the column up by its field, so the test does not depend on column positions. A
        // field that is not in the grid leads to no click at all.
        const auto click = [&f](int row, const QString &field) {
            for (int c = 0; c < f->Model->columnCount(); ++c)
                if (f->Model->Columns()[c].field == field)
                    f->DBGridEh1DblClick(f->Model->index(row, c));
        };
        click(2, "BDCXMMC");
        QCOMPARE(ledger.opened.size(), 1);
        // Row 2 is invoice 2, whose house H2 belongs to P1. The ledger receives the project alone
        // and is opened read-only.
        QCOMPARE(ledger.opened[0]["ProjectCode"].toString(), QStringLiteral("P1"));
        QCOMPARE(ledger.opened[0]["HouseCode"].toString(), QString());
        QCOMPARE(ledger.opened[0]["EditEnabled"].toBool(), false);
        click(2, "PJMC");
        click(2, "PJDM");
        // Both the name and the code of the invoice kind open the invoice, which number, kind and
        // series together identify.
        QCOMPARE(paper.opened.size(), 2);
        QCOMPARE(paper.opened[0]["InvoiceNo"].toString(), QStringLiteral("2"));
        QCOMPARE(paper.opened[0]["InvoiceKind"].toString(), QStringLiteral("101"));
        QCOMPARE(paper.opened[0]["InvoiceSeries"].toString(), QStringLiteral("7"));
        QVERIFY(!paper.opened[0].contains("EditEnabled"));
        // These two columns open nothing; the total of three openings checked at the end would
        // show it if they did.
        click(2, "FKFMC");
        click(2, "JE");
        f->close();

        f = openInvoices(true, false);
        f->Button1Click();
        click(0, "JZXMMC");
        click(0, "PJDM");
        QCOMPARE(works.opened.size(), 1);
        QCOMPARE(works.opened[0]["ProjectCode"].toString(), QStringLiteral("J1"));
        QCOMPARE(paperWorks.opened.size(), 1);
        QCOMPARE(paperWorks.opened[0]["InvoiceNo"].toString(), QStringLiteral("10"));
        f->close();

        f = openInvoices(false, true);  // summary rows open nothing
        f->Button1Click();
        for (int c = 0; c < f->Model->columnCount(); ++c)
            f->DBGridEh1DblClick(f->Model->index(0, c));
        f->close();
        // One ledger and two invoice views from the first part; the clicks on the summary row have
        // added none.
        QCOMPARE(ledger.opened.size() + paper.opened.size(), 3);
        // The openers point to local objects that are about to go out of scope, so they are
        // replaced by empty ones.
        for (FakeForm *x : {&ledger, &works, &paper, &paperWorks})
            RegisterFormOpener(x->formClass, {});
    }

    void reupload()
    {
        ui::ScriptedMessages boxes;
        Tfrmfpkjqkcx *f = openInvoices(false, true);
        f->Button1Click();
        // Switches the mode without running the query again, so the grid still holds runs, which
        // name no single invoice to mark. The button has to refuse.
        f->ui->rbmxcx->setChecked(true);  // summary rows still shown
        f->btn1Click();
        QCOMPARE(boxes.texts(), QStringList{"请先选择需要重新上传的发票记录，再重试！"});
        boxes.clear();

        f->Button1Click();
        f->ui->DBGridEh1->setCurrentIndex(f->Model->index(0, 0));
        db_->exec(QStringLiteral("update FP_BDC_ZB set CSBJ = 0 where FPHM = 1"));
        // Queued before the click, since the confirmation is asked from within btn1Click.
        boxes.answer(ui::Answer::Yes);
        f->btn1Click();
        QCOMPARE(boxes.texts(), (QStringList{"你是否确认对发票号码为[1]设置重新上传成功！",
                                             "对发票号码为[1]设置重新上传成功，将在数据上传时进行上传！"}));
        QCOMPARE(db_->value("select CSBJ from FP_BDC_ZB where FPHM = 1 and FPBM = 101"), QStringLiteral("2"));
        // Just one row is marked; the other invoices keep their 0.
        QCOMPARE(db_->count("select count(*) from FP_BDC_ZB where CSBJ = 2"), 1);
        boxes.clear();

        // Already marked: still found.
        boxes.answer(ui::Answer::Yes);
        // The mark is already 2, so the update changes nothing, and MySQL by default reports
        // changed rows, not matched ones. The success message shows that an unchanged row still
        // counts as found.
        f->btn1Click();
        QCOMPARE(boxes.texts().last(), QStringLiteral("对发票号码为[1]设置重新上传成功，将在数据上传时进行上传！"));
        boxes.clear();

        // Gone meanwhile: nothing is reported as done.
        db_->exec(QStringLiteral("update FP_BDC_ZB set FPHM = 99 where FPHM = 1"));
        boxes.answer(ui::Answer::Yes);
        f->btn1Click();
        QCOMPARE(boxes.texts().last(), QStringLiteral("请先选择需要重新上传的发票记录，再重试！"));
        // Gives the invoice its number back and clears the mark, so the fixture is as the next
        // tests expect it.
        db_->exec(QStringLiteral("update FP_BDC_ZB set FPHM = 1, CSBJ = 0 where FPHM = 99"));
        f->close();
    }

    void exportToXls()
    {
        ui::ScriptedMessages boxes;
        QTemporaryDir dir;
        Tfrmfpkjqkcx *f = openInvoices(false, false);
        f->Button1Click();
        // Takes the place of the file dialog, so the test decides on the name.
        f->ChooseExportFile = [&dir] { return dir.filePath(QStringLiteral("a.txt")); };
        f->Button2Click();
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.shown()[0].caption, QStringLiteral("提示"));
        QCOMPARE(boxes.shown()[0].text, QStringLiteral("错误的文件名或文件类型！"));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("a.txt"))));
        boxes.clear();
        // The ending in capitals must be accepted, so the check of the file type cannot depend on
        // case.
        f->ChooseExportFile = [&dir] { return dir.filePath(QStringLiteral("a.XLS")); };
        f->Button2Click();
        QVERIFY(boxes.shown().isEmpty());
        QFile file(dir.filePath(QStringLiteral("a.XLS")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Titles in the first row, then every row of the grid.
        QVERIFY(bytes.contains(biff::LabelRecord(0, 0, QStringLiteral("项目名称"))));
        // Row 0 holds the titles, so the last of the six data rows has the index 6. It belongs to
        // invoice 5.
        const int last = f->Model->Rows();
        QCOMPARE(last, 6);
        QVERIFY(bytes.contains(biff::LabelRecord(quint16(last), 0, QStringLiteral("滨江花园"))));
        QVERIFY(bytes.contains(biff::LabelRecord(quint16(last), 2, QStringLiteral("张三"))));
        // In this export the amount is written as a text label, formatted as in the grid.
        QVERIFY(bytes.contains(biff::LabelRecord(1, 10, QStringLiteral("100.00"))));
        f->close();
    }

    // ---- house stock -------------------------------------------------------------

    // In the work space the project list fills it, its frame without border icons.
    void houseStockMaximised()
    {
        ui::ScriptedMessages boxes;
        // The form has to sit in a visible MDI area, because the state and the flags under test
        // belong to the frame around it.
        QMdiArea area;
        area.resize(800, 600);
        area.show();
        FormFYQKCX = new TFormFYQKCX;
        QPointer<QMdiSubWindow> frame = area.addSubWindow(FormFYQKCX);
        FormFYQKCX->show();
        QVERIFY(frame->isMaximized());
        QVERIFY(!(frame->windowFlags() & (Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                                          | Qt::WindowCloseButtonHint)));
        // The form is a child of the frame and goes with it.
        delete frame;
    }

    void houseStock()
    {
        ui::ScriptedMessages boxes;
        // The constructor already runs the query, so the model has its rows without FormShow or a
        // click.
        FormFYQKCX = new TFormFYQKCX;
        QVERIFY2(boxes.shown().isEmpty(), qPrintable(boxes.texts().join('\n')));
        QueryRowsModel *m = FormFYQKCX->Model;
        QCOMPARE(column(m, "BDCXMNM"), QStringList{"P1"});  // a project without houses is absent
        QCOMPARE(m->Value(0, "KSTS"), QStringLiteral("4"));  // the cancelled house is not counted
        QCOMPARE(m->Value(0, "YSTS"), QStringLiteral("2"));
        QCOMPARE(Money::parse(m->Value(0, "YSMJ")), Money::fromYuan(180));
        // 150.01 for H1 and 200.00 for H2. H1 counts once among the two sold houses although three
        // invoices name it.
        QCOMPARE(Money::parse(m->Value(0, "XSJE")), Money::parse("350.01"));
        // The unsold area is H3 with 60 and H4 with 50: a void invoice or lines that cancel out do
        // not make a house sold.
        QCOMPARE(Money::parse(m->Value(0, "CLMJ")), Money::fromYuan(110));
        // This comes from the project record; the areas of the four counted houses add up to 290.
        QCOMPARE(Money::parse(m->Value(0, "KSMJ")), Money::fromYuan(500));
        // house counts add up as counts, areas as amounts
        QCOMPARE(m->FooterText(1) + " " + m->FooterText(2) + " " + m->FooterText(3),
                 QStringLiteral("4 500.00 2"));

        FakeForm ledger{QStringLiteral("Tfrmbdcxmtz_xs")};
        ledger.install();
        // Column 0 leads to the ledger of the project; a double click on column 1 further down
        // opens the house types instead.
        FormFYQKCX->DBGridEh1DblClick(m->index(0, 0));
        QCOMPARE(ledger.opened.size(), 1);
        QCOMPARE(ledger.opened[0]["ProjectCode"].toString(), QStringLiteral("P1"));
        QCOMPARE(ledger.opened[0]["EditEnabled"].toBool(), false);
        RegisterFormOpener(ledger.formClass, {});

        // The chain: project -> house types -> houses of a type. The windows
        // only record what they show; the checks follow once all are closed.
        QString typeTitle, listTitle, typeLabel, houseFooter;
        QStringList types, prices, houses, states, amounts, literal, sold;
        std::array<QString, 6> exportTitles;
        QStringList exportFooter;
        bool exportsShownGrid = false;
        // The callbacks are nested because each window is opened by the one before and blocks its
        // caller. Each is queued before the call that opens its window. The outer locals can be
        // captured by reference, as the first double click does not return until the chain is
        // closed.
        WhenModal([] { return static_cast<QWidget *>(FormFYQK); }, [&] {
            QueryRowsModel *t = FormFYQK->Model;
            typeTitle = FormFYQK->windowTitle();
            types = column(t, "FCLX");
            prices = column(t, "XSJJ");
            WhenModal([] { return static_cast<QWidget *>(FormFCLXFYQK); }, [&] {
                auto *h = FormFCLXFYQK;
                listTitle = h->windowTitle();
                typeLabel = h->ui->lblType->text();
                houses = column(h->Model, "FH");
                states = column(h->Model, "XSBJ");
                amounts.clear();
                // Read through the display role, so the amounts are compared as the grid shows
                // them.
                for (int r = 0; r < h->Model->Rows(); ++r)
                    amounts << h->Model->data(h->Model->index(r, 4), Qt::DisplayRole).toString();
                houseFooter = h->Model->FooterText(1);
                // h is a local of the surrounding callback, so its pointer is copied and the other
                // results are still taken by reference.
                WhenModal([] { return static_cast<QWidget *>(FrmProgressBar); }, [&, h] {
                    exportTitles = FrmProgressBar->Para.Titles;
                    exportFooter = FrmProgressBar->Grid.footer;
                    exportsShownGrid = FrmProgressBar->Grid.view == h->ui->DBGridEh1;
                    FrmProgressBar->close();
                });
                h->btnExportClick();
                // The percent sign is typed as part of a house number. Used as a wildcard it would
                // also let 1101 and others through.
                h->ui->edtfh->setText(QStringLiteral("1%"));
                h->btnQueryClick();
                literal = column(h->Model, "FH");
                // Cleared first, so that the sold filter is tested without the number filter.
                h->ui->edtfh->clear();
                h->ui->ComboBox1->setCurrentText(QStringLiteral("已售"));
                h->btnQueryClick();
                sold = column(h->Model, "FH");
                // Both windows have to be closed here, or the calls that opened them would never
                // return.
                h->close();
                FormFYQK->close();
            });
            FormFYQK->DBGridEh1DblClick(t->index(0, 0));
        });
        FormFYQKCX->DBGridEh1DblClick(m->index(0, 1));
        QVERIFY2(boxes.shown().isEmpty(), qPrintable(boxes.texts().join('\n')));
        QCOMPARE(typeTitle, QStringLiteral("滨江花园房源情况"));
        QCOMPARE(types, (QStringList{"住宅", "商铺"}));
        QCOMPARE(prices, (QStringList{"1.94", "0.00"}));  // 350.01 / 180; no sold area
        QCOMPARE(listTitle, QStringLiteral("滨江花园房源情况"));
        QCOMPARE(typeLabel, QStringLiteral("房产类型：住宅"));
        // H1 on valid invoices, H2 sold, H4 whose lines cancel out: unsold at 0.
        QCOMPARE(houses, (QStringList{"1%01", "1101", "2101"}));
        QCOMPARE(states, (QStringList{"已售", "已售", "未售"}));
        QCOMPARE(amounts, (QStringList{"150.01", "200.00", "0.00"}));
        QCOMPARE(houseFooter, QStringLiteral("3套"));
        QCOMPARE(literal, QStringList{"1%01"});  // not 1101 or 2101
        QCOMPARE(sold, (QStringList{"1%01", "1101"}));
        // "导出" hands the grid with its footer and the title lines over.
        QVERIFY(exportsShownGrid);
        QCOMPARE(exportTitles[0], QStringLiteral("滨江花园房源情况"));
        QVERIFY(exportTitles[2].startsWith(QStringLiteral("房产类型： 住宅  截至日期： ")));
        // The area 230.00 is 100 + 80 + 50 for the three houses of this type. The column with an
        // empty footer keeps its place, so the amount stays under its own column.
        QCOMPARE(exportFooter, (QStringList{"合计", "3套", "230.00", "", "350.01"}));
        // The house only on a void invoice: unsold, no amount.
        TMySQLQuery q(&db_->admin());
        // Runs the house list statement directly for type 2, whose only house is H3. The empty
        // pattern matches any house number, and the null for XSBJ turns the sold filter off.
        q.SetSQL(HouseListSql());
        q.SetParam(QStringLiteral("BDCXMNM"), QStringLiteral("P1"));
        q.SetParam(QStringLiteral("FCLXBM"), 2);
        q.SetParam(QStringLiteral("FH"), ContainsPattern(QString()));
        q.SetParam(QStringLiteral("XSBJ"), QVariant());
        q.Open();
        QCOMPARE(q.RecordCount(), 1);
        QCOMPARE(q.FieldByName(QStringLiteral("XSBJ")).AsString(), QStringLiteral("未售"));
        QVERIFY(q.FieldByName(QStringLiteral("XSJE")).IsNull());
        FormFYQKCX->close();
    }

    // A house counts in the stock while it is in force: the open date, the
    // column's default, or no date at all (0, which the invoice's house pick
    // and the ledger take as in force too); a cancellation date leaves it out.
    void houseStockCountsHousesInForce_data()
    {
        // The date goes into the insert as text, without quotes, so the column takes it as a
        // number. H8 is always in force, so the expected count is 2 or, with H9 cancelled, 1.
        QTest::addColumn<QString>("zxrq");
        QTest::addColumn<int>("houses");
        QTest::newRow("open date") << "99991231" << 2;
        QTest::newRow("column default") << "99999999" << 2;
        QTest::newRow("no date") << "0" << 2;
        QTest::newRow("cancelled") << "20261130" << 1;
    }
    void houseStockCountsHousesInForce()
    {
        QFETCH(QString, zxrq);
        QFETCH(int, houses);
        db_->exec(QStringLiteral(
                      "insert into BDC_BDCXMDJB (BDCXMNM, BDCXMMC, XMDZ, QYNM_KFDW, XMZTBM, KSMJ) values "
                      "('P3', '单栋楼', 'x', 'Q0', 1, 180);"
                      "insert into BDC_FCDJB (FCNM, FCLXBM, DZBM, FH, JZMJ, ZXRQ, BDCXMNM) values "
                      "('H8', 1, 1, '801', 90, 99991231, 'P3'), ('H9', 1, 1, '901', 90, %1, 'P3');")
                      .arg(zxrq));
        TMySQLQuery q(&db_->admin());
        q.SetSQL(QStringLiteral("select * from (") + ProjectStockSql() + QStringLiteral(") s where s.BDCXMNM = 'P3'"));
        q.Open();
        // Set to -1 when the project is missing altogether, so that this cannot be mistaken for a
        // count of 0.
        const int counted = q.IsEmpty() ? -1 : q.FieldByName(QStringLiteral("KSTS")).AsInteger();
        const int unsold = q.IsEmpty() ? -1 : q.FieldByName(QStringLiteral("CLTS")).AsInteger();
        // Deleted once the figures are read and before they are compared, so the next data row can
        // insert the same keys again even after a failure.
        db_->exec(QStringLiteral("delete from BDC_FCDJB where BDCXMNM = 'P3'; delete from BDC_BDCXMDJB where BDCXMNM = 'P3';"));
        QCOMPARE(counted, houses);
        // No invoice names these houses, so all that are counted are unsold as well.
        QCOMPARE(unsold, houses);
    }

    // ---- tax receipts ------------------------------------------------------------

    void receiptList()
    {
        ui::ScriptedMessages boxes;
        FormDKDJ = new TFormDKDJ;
        FormDKDJ->FormShow();
        FormDKDJ->Button1Click();
        QueryRowsModel *m = FormDKDJ->Model;
        QVERIFY2(boxes.shown().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char(10))));
        // No dates are set here, so this also checks the period the form opens with. Receipt 900
        // is from yesterday and missing.
        QCOMPARE(column(m, "SPH"), (QStringList{"1001", "1002", "1003"}));  // today's
        QCOMPARE(column(m, "ZFBJ"), (QStringList{"正常", "作废", "正常"}));
        // 1001 has CSBJ 2 and is still to be sent, 1002 has 0. The line of 1003 has 2 as well, but
        // its record in BDC_KP has 0, and that one decides.
        QCOMPARE(column(m, "SCBJ"), (QStringList{"未传送", "已传送", "已传送"}));
        // The two lines of receipt 1001 become one row: 1000.00 + 234.50.
        QCOMPARE(m->Value(0, "DKSJ"), QStringLiteral("1234.50"));
        QCOMPARE(m->Value(0, "ZBMC"), QStringLiteral("大桥工程"));
        QCOMPARE(m->Value(0, "FBMC"), QStringLiteral("桥面分包"));

        // The unsent line dated before the latest sent one is listed.
        FormDKDJ->ui->dtpstate->setDate(QDate::currentDate().addDays(-5));
        FormDKDJ->Button1Click();
        QCOMPARE(column(m, "SPH"), (QStringList{"900", "1001", "1002", "1003"}));
        QCOMPARE(m->Value(0, "SCBJ"), QStringLiteral("未传送"));

        FormDKDJ->ui->edtSPH->setText(QStringLiteral("1002"));
        FormDKDJ->Button1Click();
        QCOMPARE(column(m, "SPH"), QStringList{"1002"});
        // Twenty digits exceed a 64-bit integer. The query has to come back empty and without a
        // message, not cut the number or fail.
        FormDKDJ->ui->edtSPH->setText(QStringLiteral("99999999999999999999"));
        FormDKDJ->Button1Click();
        QCOMPARE(m->Rows(), 0);
        FormDKDJ->ui->edtSPH->clear();
        // J2 is the subcontract, while the receipts name J1 as their main project, so filtering by
        // J2 finds nothing.
        FormDKDJ->MainProjectKey = QStringLiteral("J2");
        FormDKDJ->Button1Click();
        QCOMPARE(m->Rows(), 0);
        QVERIFY(boxes.shown().isEmpty());
        FormDKDJ->close();
    }

    void receiptView_data()
    {
        // The column is called void_ because void is a keyword.
        QTest::addColumn<QString>("sph");
        QTest::addColumn<bool>("void_");
        QTest::addColumn<QString>("capitals");
        QTest::addColumn<QString>("plain");
        QTest::newRow("two lines") << "1001" << false << "壹千贰佰叁拾肆元伍角零分整" << "1234.50";
        QTest::newRow("void") << "1002" << true << "叁元零角零分整" << "3.00";
        // A total of 0 leaves both amount fields empty instead of writing out a zero.
        QTest::newRow("zero") << "1003" << false << "" << "";
    }
    void receiptView()
    {
        QFETCH(QString, sph);
        QFETCH(bool, void_);
        QFETCH(QString, capitals);
        QFETCH(QString, plain);
        ui::ScriptedMessages boxes;
        auto *v = new Tfrmsppy;
        // Number, kind and series together identify the receipt and must be set before FormShow
        // loads it.
        v->ReceiptNo = sph;
        v->ReceiptKind = QStringLiteral("201");
        v->ReceiptSeries = QStringLiteral("1");
        v->FormShow();
        QVERIFY(boxes.shown().isEmpty());
        // The window is never shown, so the test asks for the hidden flag of the panel; visibility
        // would be false in all cases.
        QCOMPARE(!v->ui->Panel4->isHidden(), void_);
        QCOMPARE(v->ui->Panel4->text(), QStringLiteral("已作废"));
        QCOMPARE(v->ui->edtHJDX->text(), capitals);
        QCOMPARE(v->ui->edtKPJE_BDC->text(), plain);
        // The taxpayer is the unit of the subcontract J2, enterprise E1, and not the unit Q0 of
        // the main project J1.
        QCOMPARE(v->ui->edtNSRMC->text(), QStringLiteral("甲公司"));
        QCOMPARE(v->ui->edt_ZCLX->text(), QStringLiteral("国有企业"));
        QCOMPARE(v->ui->edtZSJG->text(), QStringLiteral("第一税务所"));
        QCOMPARE(v->Model->Value(0, "SZMC"), QStringLiteral("营业税"));
        QCOMPARE(v->Model->data(v->Model->index(0, 4), Qt::DisplayRole).toString(), QStringLiteral("0.03"));
        QCOMPARE(v->ui->dtpSKSSSQ_End->date(), QDate(2026, 11, 30));
        delete v;
    }
};

// Qt Test runs the private slots in the order they are declared, and the tests here share one
// database, so a new test should leave the fixture as it found it.
QTEST_MAIN(TestIssueQueries)
#include "tst_issuequeries.moc"
