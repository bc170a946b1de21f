/*
 * Drives the real-estate invoice form and its save routine against a test database, then compares
 * the rows written, the messages shown and the text of the PDF printed. Fixed rows are inserted
 * once for the run, while the tables that an issue or a void writes are emptied and refilled
 * before each test. Most tests open the form in one mode, enter parties and lines directly or
 * through the grid, press OK and read the database back. Parties, project and operator travel in
 * program globals, so they have to be set before the step that reads them. The same executable,
 * started with a certain environment variable, acts as a second workstation that saves invoices on
 * command from the concurrency tests.
 */
#include <QtTest>

#include <atomic>
#include <iostream>
#include <thread>

#include <QApplication>
#include <QClipboard>
#include <QScopeGuard>
#include <QTableView>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>

#include "datamodule.h"
#include "formopeners.h"
#include "gridkeys.h"
#include "globals.h"
#include "messages.h"
#include "mysqlquery.h"
#include "pdftext.h"
#include "printitems.h"
#include "publicfunctions.h"
#include "qbrender.h"
#include "realestatechecks.h"
#include "realestateissue.h"
#include "servertime.h"
#include "sysparams.h"
#include "testdatabase.h"
#include "tfrmcxgpopup.h"
#include "tfrmkjfp_bdc.h"
#include "tfrmpopup.h"
#include "upublic.h"
#include "pickwhenwaiting.h"

using namespace realestate;

namespace {

// One text object of a print style. Its text is empty and just name and top vary, so what a PDF
// shows there is the value printed under that name.
QString object(const QString &name, int top)
{
    return QStringLiteral("<O Name=\"%1\" Text=\"\" Left=\"500\" Top=\"%2\" Width=\"9000\" Height=\"250\"/>")
        .arg(name)
        .arg(top);
}

// A style with the header objects, two lines and the agent items.
QString invoiceStyle()
{
    QString objects;
    int top = 300;
    // The tops go from 300 to 3000 in steps of 300, more than the height of 250, so no two objects
    // overlap. JE has objects for two lines but MJ and LPH for the first alone, so a test on this
    // style can look for both amounts but just one area.
    for (const char *name : {"HM", "FKFMC", "XXJE", "SE", "SPHM", "BZ", "JE_01", "JE_02", "MJ_01", "LPH_01"}) {
        objects += object(QString::fromLatin1(name), top);
        top += 300;
    }
    return QStringLiteral("<Papers><Paper id=\"1\" title=\"invoice\"><QBPaper Width=\"21\" Height=\"29.7\"/>") + objects
           + QStringLiteral("</Paper></Papers>");
}

// The type code 1 and the number match the rows of BDC_ZRRXXB that initTestCase() inserts: 110,
// 120 and 130. The share is a fraction written as text, "0.5" for a half.
Tjyfinfo person(const QString &name, const QString &no, const QString &share)
{
    Tjyfinfo p;
    p.XM = name;
    p.ZJLXBM = QStringLiteral("1");
    p.ZJH = no;
    p.BL = share;
    return p;
}

// The first argument is the key of a BDC_SWDJZB row: "1" is the issuing unit, "E1" and "E2" are
// other sellers. The share is fixed at 1, so an enterprise built here stands as the sole party on
// its side.
Tjyfinfo enterprise(const QString &qynm, const QString &name, const QString &no)
{
    Tjyfinfo p;
    p.QYNM = qynm;
    p.QYMC = name;
    p.NSRSBH = no;
    p.ZJLXBM = QStringLiteral("0");
    p.BL = QStringLiteral("1");
    return p;
}

// A line of house fcnm: nature, amount, area, open pre-sale amount.
QMap<QString, QString> line(const QString &fcnm, const QString &nature, const QString &je, const QString &mj,
                            const QString &wdysk = QStringLiteral("0.00"))
{
    // Nature 30 gets the sale text and 10 the pre-sale text, as in BM_KXXZ. DJ stays 1000 whatever
    // the amount and area are: 120500.00 over 120.5 agrees with it, 100.00 over 100 does not. ybyt
    // repeats JE, so a line built here carries no offset in it even when wdysk is given.
    return {{"bdcxmmc", "项目一"}, {"bdcxmnm", "P1"},     {"fcnm", fcnm},
            {"BDCLPH", "一路  " + fcnm}, {"MJLXSX", "2"},   {"MJ", mj},
            {"DJ", "1000"},          {"JE", je},           {"kxxz", nature.toInt() >= 30 ? "售房款" : "预售定金"},
            {"KXXZBM", nature},      {"wdysk", wdysk},     {"ybyt", je},
            {"xmlb", "100"},         {"htlbbm", ""},       {"htbh", ""}};
}

// A second workstation of the race tests: saves the number the parent names
// on each "go N" line (a self-issued invoice of 1.00) or "draw N" line (an
// agent invoice of 2000.00, whose 100.00 of business tax and 7.00 of surcharge
// it draws on receipt 5001) and answers "ok", or "fail" and what it showed.
int raceChild()
{
    // Directory and database name come from the parent through the environment, so both processes
    // work on the same database.
    InitProgramDir(qEnvironmentVariable("TAVIMO_RE_RACE_DIR"));
    DbHost = TestDatabase::host();
    DbPort = TestDatabase::port();
    DbName = qEnvironmentVariable("TAVIMO_RE_RACE_DB");
    // Scripted boxes record the text of a refusal instead of waiting for a user. The loop below
    // sends that text back to the parent.
    ui::ScriptedMessages boxes;
    TDM dm;
    // Leaving before "ready" is written makes the parent's wait for that word fail, and it warns
    // that a workstation did not start.
    if (!ConnectAllServers())
        return 2;
    // The same operator as in the parent, and the one to whom reset() gives the number stock.
    OperatorId = QStringLiteral("7");
    TRealEstateInvoice inv;
    inv.mode = 0;
    inv.fpbm = QStringLiteral("80001");
    inv.zgbm = QStringLiteral("1");
    inv.payers = {person(QStringLiteral("张三"), QStringLiteral("110"), QStringLiteral("1"))};
    inv.payees = {enterprise(QStringLiteral("1"), QStringLiteral("本单位"), QStringLiteral("OWN1"))};
    inv.payerNames = QStringLiteral("张三");
    inv.payeeNames = QStringLiteral("本单位");
    TInvoiceLine l;
    l.xmnm = QStringLiteral("P1");
    l.fcnm = QStringLiteral("H1");
    // Nature 10 is a pre-sale, which goes with an area and a unit price of 0.
    l.kxxzbm = QStringLiteral("10");
    l.mjlxsx = QStringLiteral("1");
    l.mj = l.dj = QStringLiteral("0");
    l.je = QStringLiteral("1.00");
    l.xmlb = QStringLiteral("100");
    inv.lines = {l};
    inv.total = Money::parse(l.je);
    // Copied once the common fields are complete. What follows changes just what makes it an agent
    // sale: mode, payee, receipt, project, nature, amount and house.
    TRealEstateInvoice agentInv = inv;
    agentInv.mode = 1;
    agentInv.payees = {enterprise(QStringLiteral("E1"), QStringLiteral("卖方公司"), QStringLiteral("N1"))};
    agentInv.payeeNames = QStringLiteral("卖方公司");
    agentInv.receipts = {TSpinfo{"5001", "", "", "", "20001", "1"}};
    agentInv.projectKey = QStringLiteral("P1");
    agentInv.lines[0].kxxzbm = QStringLiteral("30");
    agentInv.lines[0].je = QStringLiteral("2000.00");
    agentInv.lines[0].fcnm = QStringLiteral("H2");
    // The total is a field of its own and does not follow the line, so it is parsed again after
    // the line's amount has changed from 1.00 to 2000.00.
    agentInv.total = Money::parse(agentInv.lines[0].je);
    // The parent blocks until it reads this word. std::endl flushes it, as a pipe would otherwise
    // hold it back in the buffer.
    std::cout << "ready" << std::endl;
    std::string line;
    // The loop ends when the parent closes its end of the pipe, and that is how stopWorkstations()
    // lets the process finish.
    while (std::getline(std::cin, line)) {
        // rfind with start position 0 can match at the beginning alone, so it serves as a prefix
        // test. A line with neither prefix ends the loop.
        const bool draw = line.rfind("draw ", 0) == 0;
        if (!draw && line.rfind("go ", 0) != 0)
            break;
        TRealEstateInvoice &saved = draw ? agentInv : inv;
        // The number is what follows the first space: in "go 100" the space is at 2, so the text
        // from 3 on, "100", is taken.
        saved.fphm = QString::fromStdString(line.substr(line.find(' ') + 1));
        // The same box recorder serves all rounds. Without the clear, an answer would repeat the
        // refusals of earlier rounds.
        boxes.clear();
        // The save routine is called directly, with no form and none of its checks before it. A
        // refusal reported here therefore comes from the save itself.
        if (SaveInvoice(DM->mysqlsrvrSelect, saved))
            std::cout << "ok" << std::endl;
        else
            std::cout << "fail " << boxes.texts().join(QLatin1Char('|')).toStdString() << std::endl;
    }
    return 0;
}

}  // namespace

// Issuing, voiding and printing real-estate invoices through the form's OK
// button, on the fixture's database with the dialogs scripted.
class TestRealEstateIssue : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    // Declared after db_, so it is destroyed first and the data module goes while the test
    // database object still exists.
    std::unique_ptr<TDM> dm_;
    // Serves as the program directory of the run and as the folder for the PDFs, and is removed
    // with the test object.
    QTemporaryDir dir_;
    // The server's date, read once in initTestCase(). Tests compare it with the date columns that
    // an issue or a void fills in.
    QString today_;

    // init() sends the print to the path built from the running test's name, so a test finds its
    // PDF by passing its own name here. The data rows of one test share that file.
    QString pdf(const QString &name) const { return dir_.filePath(name + QStringLiteral(".pdf")); }
    QString value(const QString &sql) { return db_->value(sql); }
    int count(const QString &sql) { return db_->count(sql); }

    // One line typed through the grid: project, house, nature, area type and
    // amount.
    static void typeLine(QTableWidget *grid, int row, const QString &room, const QString &amount)
    {
        // The pick is set up before the double click, because the click is what opens the list.
        // The same order holds for the house and nature lists below. A check that fails inside
        // this helper leaves just the helper, and the calling test runs on to its own next check.
        pickWhenWaiting<TfrmPopup>(&frmPopup, QStringLiteral("BDCXMMC"), QString());  // the payee's one project
        // An empty grid has no cell to double-click, so the first line is begun by the separate
        // helper for the first row.
        if (row == 0 && grid->rowCount() == 0)
            DoubleClickFirstRow(grid, 0);
        else
            DoubleClickGridCell(grid, row, 0);
        pickWhenWaiting<TfrmcxgPopup>(&frmcxgPopup, QStringLiteral("fh"), room);
        DoubleClickGridCell(grid, row, 2);
        // Lines typed here are sales, nature 30. Pre-sale lines are entered through fill().
        pickWhenWaiting<TfrmPopup>(&frmPopup, QStringLiteral("kxxzbm"), QStringLiteral("30"));
        DoubleClickGridCell(grid, row, 7);
        DoubleClickGridCell(grid, row, 3);  // the area type, picked by its name
        // The double click creates the combo box as an editor inside the grid's viewport, so it
        // can be found just after the click. Return keeps its current entry, which is saved as
        // MJLXSX 1.
        auto *areaKind = grid->viewport()->findChild<QComboBox *>();
        QVERIFY(areaKind);
        QTest::keyClick(areaKind, Qt::Key_Return);
        // Lets the editor finish and close before the next cell is edited.
        QCoreApplication::processEvents();
        // The amount goes in last, when house and area are known. The unit price saved is the
        // amount divided by the area: 1000000 for the 120.5 of H1 gives 8298.755187.
        QVERIFY(TypeIntoGridCell(grid, row, 6, amount));
    }


    // Opens the invoice form in a mode: 0 the unit's own sale, 1 an agent sale against receipts, 2
    // voiding, 3 a second-hand sale. The opener takes no mode, so the global has to be set before
    // the form is created.
    TFrmkjfp_BDC *open(int mode)
    {
        InvoiceFormMode = mode;
        auto *form = static_cast<TFrmkjfp_BDC *>(FindFormOpener(QStringLiteral("TFrmkjfp_BDC"))->create(nullptr));
        form->show();
        return form;
    }
    // Closes the form and delivers pending deferred deletions at once. The tests run outside an
    // event loop that would do so, and a form left over could still be alive when the next one
    // opens.
    static void close(TFrmkjfp_BDC *form)
    {
        form->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Looks a box up by its object name and gives null when the form has none of that name.
    static QLineEdit *edit(TFrmkjfp_BDC *form, const char *name)
    {
        return form->findChild<QLineEdit *>(QString::fromLatin1(name));
    }
    // Sets the button from code, which emits toggled but not clicked. Where the click itself
    // matters, the test uses the mouse, as the tax-free sale does.
    static void radio(TFrmkjfp_BDC *form, const char *name)
    {
        form->findChild<QRadioButton *>(QString::fromLatin1(name))->setChecked(true);
    }

    // The entry of an invoice: payers, the lines (the form's totals follow).
    static void fill(TFrmkjfp_BDC *form, const Tjyfinfoarr &payers, const QList<QMap<QString, QString>> &lines)
    {
        // The payers are held twice: as a global list with the shares, and as joined names and
        // numbers in the two boxes. Both are set here from the same list so that they agree; two
        // persons give "张三,李四" and "110,120".
        InvoicePayers = payers;
        QStringList names, ids;
        for (const Tjyfinfo &p : payers) {
            names << (p.isPerson() ? p.XM : p.QYMC);
            ids << (p.isPerson() ? p.ZJH : p.NSRSBH);
        }
        edit(form, "edtFKFMC_BDC")->setText(names.join(','));
        edit(form, "edt_NSRSBH_FKF_BDC")->setText(ids.join(','));
        // Rows are appended to what the data set holds, so it has to be empty. After a successful
        // issue the form has emptied it, and fill() can be called again on the same form.
        TClientDataSet &d = form->Lines.Data;
        QStringList amounts;
        for (const auto &l : lines) {
            d.Append();
            for (auto it = l.begin(); it != l.end(); ++it)
                d.SetFieldValue(it.key(), it.value());
            d.Post();
            amounts << l.value("JE");
        }
        // The rows went straight into the data set, past the routines that handle typed cells, so
        // the amount list and the grid are brought up to date by hand.
        form->Lines.RebuildAmountList();
        form->RefreshGrid();
        // The total is added up from the JE of the lines: 120500.00 and 90000.00 make 210500.00.
        // The amount in words then follows without a further step.
        edit(form, "edtKPJE_BDC")->setText(SumAmountList(amounts).toText());
    }
    // Mode 1 against receipts: the seller E1 as payee, receipts picked.
    static void agent(TFrmkjfp_BDC *form, const QStringList &receipts)
    {
        // Payee list, payee boxes and project key belong together and are set before the receipts
        // are handed over. A successful issue empties the payee list, so another agent invoice on
        // the same form needs this call again.
        InvoicePayees = {enterprise("E1", "卖方公司", "N1")};
        edit(form, "edtSKFMC_BDC")->setText("卖方公司");
        edit(form, "edt_NSRSBH_SKF_BDC")->setText("N1");
        ChosenProjectKey = "P1";
        QList<std::array<QString, 6>> rows;
        for (const QString &r : receipts)
            rows.append({r, "税票", "甲", "0", "20001", "1"});
        form->ReceiptsPicked(rows);
    }

    // Picks the voidable invoice of that number from the pick list.
    static void pick(TFrmkjfp_BDC *form, const QString &number)
    {
        // btn3Click() does not return while its list is open, so the choice is queued first and
        // runs from the list's own event loop.
        QTimer::singleShot(0, [number] {
            TfrmPopup *l = frmPopup;
            // If no list opened there is nothing to pick, and the test then fails on the values it
            // expects in the form.
            if (!l || !l->Waiting())
                return;
            const TPopupListModel &m = *l->Model();
            for (int r = 0; r < m.rowCount(); ++r)
                if (m.Value(r, QStringLiteral("fphm")) == number) {
                    // The row is made current before Pick(), which is given no row of its own.
                    l->SetCurrentRow(r);
                    l->Pick();
                    return;
                }
            // The number is not on the list. Closing it lets btn3Click() return, so the test fails
            // on a comparison instead of hanging.
            l->Cancel();
        });
        form->btn3Click();
    }

    void reset()
    {
        // Puts back what an issue or a void changes: operator 7 holds the numbers 100-199 and
        // 200-299, the houses H1 (120.5) and H2 (90) are unsold with FCSX 1, and style 9100 is
        // assigned. Projects, addresses, tax templates and system parameters are not touched here,
        // so a test that changes one of those has to restore it itself.
        db_->exec(QStringLiteral(
            "delete from FP_BDC_ZB; delete from FP_BDC_PMMX; delete from FP_BDC_JYFXX; delete from BDC_FCBGB;"
            "delete from BDC_DJBGQKB; delete from BDC_YSKZXSDYB; delete from ZS_BDC_FXMNSMX; delete from BDC_PJDT;"
            "delete from JC_WTLRD_BD; delete from BDC_FCDJB; delete from BM_CZYDYGSDYB;"
            "insert into BDC_PJDT (PJLX, PJBM, ZGBM, QSHM, KPYBM, DQSYHM, PJSL, ZZHM, ZZSYBJ) values "
            "(1, 80001, 1, 100, 7, 100, 100, 199, 1), (1, 80001, 1, 200, 7, 200, 100, 299, 1);"
            "insert into BDC_FCDJB (FCNM, FCLXBM, DZBM, FH, JZMJ, ZXRQ, CZYBM, CZRQ, BDCXMNM, FCSX, CSBJ) values "
            "('H1', 1, 1, '101', 120.5, 99991231, 1, 1, 'P1', 1, 0), ('H2', 1, 1, '102', 90, 99991231, 1, 1, 'P1', 1, 0);"
            "insert into BM_CZYDYGSDYB (CZYBM, PJLXBM, PJBM, PJZGBM, DYSYBM, QYBJ) values (7, 1, 80001, 1, 9100, 1);"));
    }
    // An earlier pre-sale invoice of the house, not yet offset.
    void preSale(int number, const QString &fcnm, const QString &je)
    {
        // Dated 20200101, with ZFBJ 0 and nature 10. The invoice number is used as SBH too, so
        // several pre-sales in one test stay distinct. The number is not taken out of the stock.
        db_->exec(QStringLiteral("insert into FP_BDC_ZB (FPHM, FPBM, ZGBM, XMLB, KPBJ, ZFBJ, BLBJ, CZRQ, SBH, JBLSH, CSBJ) "
                                 "values (%1, 80001, 1, 100, 3, 0, 0, 20200101, %1, 0, 1);"
                                 "insert into FP_BDC_PMMX (FPHM, FPBM, ZGBM, XH, XMNM, FCNM, KXXZBM, MJ, JE, FCSX) "
                                 "values (%1, 80001, 1, 1, 'P1', '%2', 10, 0, %3, 1)")
                      .arg(number)
                      .arg(fcnm, je));
    }
    void auditBalance(const QString &amount)
    {
        // The row belongs to project P1 through XLH_BDBH, and XMYE is what is left to issue. An
        // invoice made with rb3 chosen lowers it and its void raises it again.
        db_->exec(QStringLiteral("insert into JC_WTLRD_BD (XLH_FZBH, XH, XMLBBM, XLH_BDBH, XMYE, XMJE, ZFRQ, CZYBM_ZFR, "
                                 "CSBJ) values ('F1', 1, 100, 'P1', %1, 10000, 99991231, 0, 0)")
                      .arg(amount));
    }

    // Project P1 as not yet uploaded (its houses are offered on a new
    // invoice) until the guard returned goes.
    auto projectNotUploaded()
    {
        // A NULL is read as the word null. Put back without quotes in the update, it becomes NULL
        // again rather than a text.
        const QString csbj = value("select ifnull(CSBJ, 'null') from BDC_BDCXMDJB where BDCXMNM='P1'");
        db_->exec(QStringLiteral("update BDC_BDCXMDJB set CSBJ=0 where BDCXMNM='P1'"));
        // The old value is captured by copy, since the guard outlives this call. The caller has to
        // keep the guard in a variable: a discarded one would run at once and restore the project
        // before the test has begun.
        return qScopeGuard(
            [this, csbj] { db_->exec(QStringLiteral("update BDC_BDCXMDJB set CSBJ=%1 where BDCXMNM='P1'").arg(csbj)); });
    }

private slots:
    // Runs once, in an order that matters: the connection settings are exported before the data
    // module connects, and the forms are registered before open() looks one up.
    void initTestCase()
    {
        InitProgramDir(dir_.path());
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        // Fills the program's own connection globals, so the code under test connects to this
        // database. startWorkstations() passes the same DbName on.
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        RegisterRealEstateInvoiceForms();
        // This operator owns the numbers and the style assignment that reset() inserts.
        OperatorId = QStringLiteral("7");
        OperatorName = QStringLiteral("开票员甲");
        QVERIFY(SetSysParam(QStringLiteral("100"), QStringLiteral("bdwdsbm"), QStringLiteral("123")));
        // A monthly limit that the amounts in these tests stay below. The test of the limit lowers
        // it to 1.50 and then sets this value again.
        QVERIFY(SetSysParam(QStringLiteral("400"), QStringLiteral("bdczkje"), QStringLiteral("100000000")));
        today_ = GetServerDate();
        // These rows stay for the whole run. On 2400.00 template 1 gives 120.00 of business tax
        // and 8.40 of surcharge, 128.40 together. The two receipts of E1 hold 150.00 of business
        // tax but just one surcharge row, 8.40 on 5001, and the receipt checks build on that
        // difference.
        db_->exec(QStringLiteral(
            "delete from BDC_SWDJZB; delete from BM_PJBM; delete from BM_PZZGB; delete from BDC_BDCXMDJB;"
            "delete from BM_DZ; delete from BDC_ZRRXXB; delete from BM_KXXZ; delete from BM_HYMB; delete from BDC_KP;"
            "delete from BDC_ZSQK; delete from BM_DYSY where DYSYBM=9100;"
            "insert into BDC_SWDJZB (QYNM, NSRSBH, QYMC, MZHBJ) values ('1', 'OWN1', '本单位', 5), "
            "('E1', 'N1', '卖方公司', 0), ('E2', 'N2', '他人公司', 0);"
            "insert into BM_PJBM (PJLX, PJBM, PJMC, QYBJ) values (1, 80001, '不动产发票', 1);"
            "insert into BM_PZZGB (PJLXBM, PJBM, PJZGBM, PJZGMC, PJDM, QYBJ) values (1, 80001, 1, '甲', 'D81', 1);"
            "insert into BDC_BDCXMDJB (BDCXMNM, BDCXMMC, XMDZ, XMLXBM, XMZTBM, QYNM_KFDW, XMYTBM, CZFPBM, JZMJ, KSMJ, "
            "CZRQ, CZYBM, XMLBBM, XMMBBM) values ('P1', '项目一', '一路', 1, 1, '1', 1, 1, 1000, 1000, 1, 1, 100, 1);"
            "insert into BM_DZ (DZBM, DZ, DZCJBM, DZBM_SJ, ZDCBJ, CJBJ, QYBJ) values (1, '一路', 1, 0, 1, 1, 1);"
            "insert into BDC_ZRRXXB (XM, ZJLXBM, ZJH, XB, GJBM, WHCDBM, CSRQ) values ('张三', 1, '110', 1, 1, 1, 1), "
            "('李四', 1, '120', 1, 1, 1, 1), ('王五', 1, '130', 1, 1, 1, 1);"
            "insert into BM_KXXZ (KXXZBM, KXXZDM, KXXZ, QYBJ) values (10, '1', '预售定金', 1), (30, '3', '售房款', 1), "
            "(93, '93', '稽查补开售房款', 1);"
            // Template 1: business tax 5% on T, with a 7% surcharge on that tax.
            "insert into BM_HYMB (MBBM, XH, ZSPMBM, YSJCBM, DKDJBJ, SL, JSGSBM, DFJSBJ, ZSXH, FSXH, NSQXBM) values "
            "(1, '1', 1020101, 1, 0, 0.05, 0, 0, '1', '', 1), (1, '2', 1010101, 1, 0, 0.07, 1, 0, '1', '', 1);"
            // Receipts of the seller E1 (5001: 100.00 and 8.40; 5002: 50.00) and of E2 (5003).
            "insert into BDC_KP (SPH, PZBM, ZGBM, YHBM, YHZH, KPRQ, KPSJ, KPJE, CZRQ, QYNM, SBH, XH, ZT) values "
            "(5001, 20001, 1, 0, 0, 20240101, 1, 108.40, 20240101, 'E1', 1, 1, 0),"
            "(5001, 20001, 1, 0, 0, 20240101, 1, 108.40, 20240101, 'E1', 1, 2, 0),"
            "(5002, 20001, 1, 0, 0, 20240101, 1, 50, 20240101, 'E1', 2, 1, 0),"
            "(5003, 20001, 1, 0, 0, 20240101, 1, 500, 20240101, 'E2', 3, 1, 0);"
            "insert into BDC_ZSQK (CZRQ, QYNM, SBH, XH, CZYBM, DJZCLXBM, CZFPBM, SSQSRQ, SSZZRQ, ZSPMBM, YSJCBM, "
            "DKDJBM, YZSJ, KPRQ) values (20240101, 'E1', 1, 1, 7, 1, 1, 1, 1, 1020101, 1, 2, 100, 1),"
            "(20240101, 'E1', 1, 2, 7, 1, 1, 1, 1, 1010101, 1, 2, 8.40, 1),"
            "(20240101, 'E1', 2, 1, 7, 1, 1, 1, 1, 1020101, 1, 2, 50, 1),"
            "(20240101, 'E2', 3, 1, 7, 1, 1, 1, 1, 1020101, 1, 2, 500, 1), "
            "(20240101, 'E2', 3, 2, 7, 1, 1, 1, 1, 1010101, 1, 2, 35, 1);"));
        // The style text goes in as a parameter, so its quotes need no escaping inside the
        // statement.
        TMySQLQuery style(&db_->admin());
        style.SetSQL(QStringLiteral("insert into BM_DYSY (DYSYBM, DYSY, DYSYMS, DYSYNR, QYBJ) values "
                                    "(9100, '不动产发票', '', :NR, 1)"));
        style.SetParam(QStringLiteral("NR"), invoiceStyle());
        style.ExecSQL();
    }

    // Runs before each test and each data row, so a row starts from full stock, unsold houses and
    // empty party and receipt lists, even when the row before it failed.
    void init()
    {
        reset();
        ClearInvoiceParties();
        ClearSelectedReceipts();
        // The name of the test function carries no data tag, so the rows of a data-driven test
        // print to the same path one after the other.
        reportoutput::setPdfFile(pdf(QString::fromLatin1(QTest::currentTestFunction())));
    }
    void cleanup() { reportoutput::setPdfFile(QString()); }

    // Two houses sold at once: every record of the sale, the print, the next number.
    void issueSelfSaleOfTwoHouses()
    {
        // Gives the second line something to offset: its open pre-sale amount of 5000.00 is this
        // invoice.
        preSale(900, "H2", "5000");
        ui::ScriptedMessages sink;
        // One answer, for the print confirmation. The success message needs none.
        sink.answer(ui::Answer::Yes);
        TFrmkjfp_BDC *form = open(0);
        // The form proposes the first number of the operator's first segment.
        QCOMPARE(edit(form, "edtFPHM")->text(), QStringLiteral("100"));
        fill(form, {person("张三", "110", "0.5"), person("李四", "120", "0.5")},
             {line("H1", "30", "120500.00", "120.5"), line("H2", "30", "90000.00", "90", "5000.00")});
        form->btnOKClick();
        // value(1) gives an empty text when there is no second message, so the comparison fails
        // and reports it instead of reading past the end.
        QCOMPARE(sink.texts().value(1), QStringLiteral("销售不动产统一发票开票成功！"));
        QCOMPARE(sink.texts().size(), 2);
        QVERIFY(sink.texts().first().startsWith(QStringLiteral("是否确认打印该发票：\r发票号码: 100\r")));

        const QString key = QStringLiteral(" where FPHM=100 and FPBM=80001 and ZGBM=1");
        // KPBJ is 3 for this sale by the unit itself, where the agent and second-hand sales in
        // these tests get 2. CSBJ starts at 2, and the void test treats that state as one that may
        // still be voided.
        QCOMPARE(value("select concat(KPBJ, '/', CSBJ, '/', ZFBJ, '/', XMLB, '/', CZRQ) from FP_BDC_ZB" + key),
                 QStringLiteral("3/2/0/100/") + today_);
        QCOMPARE(value("select group_concat(concat(XH, ':', FCNM, ':', JE, ':', FCSX) order by XH) from FP_BDC_PMMX" + key),
                 QStringLiteral("1:H1:120500.00:1,2:H2:90000.00:1"));
        // One change-log row for each house sold, numbered in line order.
        QCOMPARE(value("select group_concat(concat(XH, ':', BGBM, ':', NM) order by XH) from BDC_DJBGQKB"),
                 QStringLiteral("1:bdc_fcdjb:H1,2:bdc_fcdjb:H2"));
        // FCSX goes from 1 to 2 for a sold house, and the house gets the date of the change of
        // owner.
        QCOMPARE(value("select group_concat(concat(FCNM, ':', FCSX, ':', JZMJ, ':', CZRQ_FCBGB) order by FCNM) from BDC_FCDJB"),
                 QStringLiteral("H1:2:120.5000:%1,H2:2:90.0000:%1").arg(today_));
        // Seller first (transferor), then the buyers with their halves.
        QCOMPARE(value("select group_concat(concat(XH, ':', ifnull(QYNM, ZJH), ':', ZRFBJ, ':', FCBL, ':', ZRJG) "
                       "order by XH) from BDC_FCBGB where FCNM='H1'"),
                 QStringLiteral("1:1:1:1.000000:120500.00,2:110:2:0.500000:60250.00,3:120:2:0.500000:60250.00"));
        // H2 gets the same three rows as H1: the seller and two buyers.
        QCOMPARE(count("select count(*) from BDC_FCBGB where FCNM='H2'"), 3);
        QCOMPARE(value("select concat(XH_XS, ':', FPHM_YS, ':', JE) from BDC_YSKZXSDYB where FPHM_XS=100"),
                 QStringLiteral("2:900:5000.00"));
        // 2 marks the pre-sale as offset, which is distinct from 1 for a voided invoice.
        QCOMPARE(value("select ZFBJ from FP_BDC_ZB where FPHM=900"), QStringLiteral("2"));
        // Both payer rows carry the joined names and differ in their own number and share. The
        // payee follows with FKFBJ 0 and the whole share.
        QCOMPARE(value("select group_concat(concat(XH, ':', FKFBJ, ':', MC, ':', BL) order by XH) from FP_BDC_JYFXX" + key),
                 QStringLiteral("1:1:张三,李四:0.500000,2:1:张三,李四:0.500000,3:0:本单位:1.000000"));
        // The number is out of stock: no remaining segment of the operator covers 100.
        QCOMPARE(count("select count(*) from BDC_PJDT where KPYBM=7 and 100 between QSHM and ZZHM"), 0);
        // The tax lines belong to sales against receipts, and this sale has none.
        QCOMPARE(count("select count(*) from ZS_BDC_FXMNSMX"), 0);

        const QString text = PdfText(pdf("issueSelfSaleOfTwoHouses"));
        // The total prints with a thousands separator, the line amounts without one.
        for (const QString &s : {QStringLiteral("100"), QStringLiteral("张三,李四"), QStringLiteral("210,500.00"),
                                 QStringLiteral("120500.00"), QStringLiteral("90000.00"), QStringLiteral("套内面积 120.5")})
            QVERIFY2(text.contains(s), qPrintable(s + " missing in:\n" + text));
        QVERIFY(!text.contains(QStringLiteral("120,500.00")));
        // A fresh entry with the next number of the segment.
        QCOMPARE(edit(form, "edtFPHM")->text(), QStringLiteral("101"));
        QCOMPARE(form->OkCaption(), QStringLiteral("打印"));
        QCOMPARE(form->Lines.Data.RecordCount(), 0);
        close(form);
    }

    // The issue chain refuses in its order, with its messages.
    void checks_data()
    {
        // Each row names a situation that checks() sets up and the beginning of the last message
        // expected. No row may add an invoice.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");
        QTest::newRow("natures differ") << "natures" << "款项性质必须保持一致！";
        QTest::newRow("audit balance short")
            << "audit" << "当前稽查补开的金额是 1200\r允许稽查补开的余额是 1000 ，稽查补开余额不足！";
        // 0.10 and 0.20 against a balance of 0.30. Added as binary doubles they make slightly more
        // than 0.30 and would be refused; in exact cents they fit, and the confirmation appears.
        QTest::newRow("exact cents pass") << "cents" << "是否确认打印该发票：";
        // The entry starts with 100. The number 250 is held by the same operator but in the
        // segment 200-299, and the check refuses it all the same.
        QTest::newRow("number of another segment") << "segment" << "该发票号码不存在，请重新选择！";
        // An invoice with number 100 is inserted while the stock still offers 100, so the check
        // has to look at the invoices as well as at the stock.
        QTest::newRow("number issued") << "issued" << "当前发票号码已经开具，请重新选择发票号码！";
        // Receipt 5003 was issued to E2, while the payee on the form is E1.
        QTest::newRow("receipt of another payer") << "payer" << "完税凭证号与收款方名称不对应，请重试！";
        // 4000.00 needs 200.00 of business tax, and 5001 and 5002 hold 150.00 together.
        QTest::newRow("receipts short") << "short" << "营业税及其附加税大于税票营业税及其附加税";
        // 800.00 needs 40.00, which the 50.00 on 5002 covers. That receipt has no surcharge row
        // though, and the template asks for one.
        QTest::newRow("item missing") << "item" << "税票品目不全！";
        // The area is left empty on a sale line of nature 30. The pre-sale lines of other tests
        // pass with an area of 0.
        QTest::newRow("line without area") << "area" << "请输入面积！";
    }
    void checks()
    {
        QFETCH(QString, setup);
        QFETCH(QString, message);
        ui::ScriptedMessages sink;
        // The three receipt checks need the agent mode; the others run as the unit's own sale.
        const bool agentMode = setup == "payer" || setup == "short" || setup == "item";
        TFrmkjfp_BDC *form = open(agentMode ? 1 : 0);
        const Tjyfinfoarr buyer = {person("张三", "110", "1")};
        if (setup == "natures") {
            fill(form, buyer, {line("H1", "10", "100.00", "0"), line("H2", "30", "100.00", "90")});
        } else if (setup == "audit") {
            auditBalance("1000");
            radio(form, "rb3");
            fill(form, buyer, {line("H1", "30", "1200.00", "100")});
        } else if (setup == "cents") {
            auditBalance("0.30");
            radio(form, "rb3");
            fill(form, buyer, {line("H1", "30", "0.10", "1"), line("H2", "30", "0.20", "1")});
            // The amounts pass, so the confirmation does come up. Answering No keeps it the last
            // message and leaves nothing saved.
            sink.answer(ui::Answer::No);
        } else if (setup == "segment") {
            fill(form, buyer, {line("H1", "30", "100.00", "100")});
            edit(form, "edtFPHM")->setText("250");
        } else if (setup == "area") {
            fill(form, buyer, {line("H1", "30", "100.00", "")});
        } else if (setup == "issued") {
            preSale(100, "H2", "1");
            fill(form, buyer, {line("H1", "30", "100.00", "100")});
        } else {
            // The surcharge row is on 5001, so the missing item is produced by taking 5002 alone.
            agent(form, setup == "payer" ? QStringList{"5001", "5003"}
                        : setup == "item" ? QStringList{"5002"}
                                          : QStringList{"5001", "5002"});
            fill(form, buyer, {line("H1", "10", setup == "short" ? "4000.00" : "800.00", "0")});
        }
        // Counted after the setup, because the row for a number already issued inserts an invoice
        // itself.
        const int headers = count("select count(*) from FP_BDC_ZB");
        form->btnOKClick();
        // The beginning alone is compared, since the confirmation goes on with the details of the
        // invoice.
        QVERIFY2(!sink.texts().isEmpty() && sink.texts().last().startsWith(message), qPrintable(sink.texts().join('|')));
        QCOMPARE(count("select count(*) from FP_BDC_ZB"), headers);
        close(form);
    }

    // A house on two lines of one invoice: each sale line replaces the house's
    // owners, so only the last line's rows stay, numbered on after today's
    // earlier row and the first line's rows; each line logs the house.
    void houseOnTwoLinesKeepsTheLastOwners()
    {
        ui::ScriptedMessages sink;
        // An owner row of today, number 1, so that the numbering has something to go on from.
        db_->exec(QStringLiteral("insert into BDC_FCBGB (CZRQ, FCNM, XH, QYNM, HDCZFSBM, ZRFBJ, FCBL, ZRJG) values "
                                 "(%1, 'H1', 1, 'E2', 100, 2, 1, 10)")
                      .arg(today_));
        // Built by hand and saved directly, because the form's house list refuses a house that is
        // already on another line.
        TRealEstateInvoice inv;
        inv.fphm = QStringLiteral("100");
        inv.fpbm = QStringLiteral("80001");
        inv.zgbm = QStringLiteral("1");
        inv.payers = {person("张三", "110", "1")};
        inv.payees = {enterprise("1", "本单位", "OWN1")};
        inv.payerNames = QStringLiteral("张三");
        inv.payeeNames = QStringLiteral("本单位");
        for (const char *je : {"100.00", "50.00"}) {
            TInvoiceLine l;
            l.xmnm = QStringLiteral("P1");
            l.fcnm = QStringLiteral("H1");
            l.kxxzbm = QStringLiteral("30");
            l.mjlxsx = QStringLiteral("1");
            l.mj = QStringLiteral("120.5");
            l.dj = QStringLiteral("1");
            l.je = QString::fromLatin1(je);
            l.xmlb = QStringLiteral("100");
            inv.lines << l;
        }
        // The sum of both lines, 100.00 and 50.00. The total does not follow from the lines.
        inv.total = Money::parse(QStringLiteral("150.00"));
        QVERIFY2(SaveInvoice(DM->mysqlsrvrSelect, inv), qPrintable(sink.texts().join('|')));
        // After the existing row 1 the first line writes 2 and 3, seller and buyer. The second
        // line replaces them and writes 4 and 5, so the numbers go on although the earlier rows
        // are gone.
        QCOMPARE(value("select group_concat(concat(XH, ':', ifnull(QYNM, ZJH), ':', ZRFBJ, ':', ZRJG) order by XH) "
                       "from BDC_FCBGB"),
                 QStringLiteral("4:1:1:50.00,5:110:2:50.00"));
        QCOMPARE(value("select group_concat(concat(XH, ':', NM) order by XH) from BDC_DJBGQKB"), QStringLiteral("1:H1,2:H1"));
        QCOMPARE(value("select group_concat(concat(XH, ':', JE) order by XH) from FP_BDC_PMMX where FPHM=100"),
                 QStringLiteral("1:100.00,2:50.00"));
    }

    // An agent invoice against two receipts: its tax lines drawn on them in order.
    void agentIssueSpreadsTaxOverReceipts()
    {
        ui::ScriptedMessages sink;
        sink.answer(ui::Answer::Yes);
        TFrmkjfp_BDC *form = open(1);
        agent(form, {"5001", "5002"});
        // The pre-sale nature 10 lets the line go without an area.
        fill(form, {person("张三", "110", "1")}, {line("H1", "10", "2400.00", "0")});
        // The lines were put in directly, so the tax box is filled by hand: 5% of 2400.00 is
        // 120.00, and 7% of that is 8.40.
        edit(form, "edt_SL_BDC")->setText("128.40");
        form->btnOKClick();
        QVERIFY2(sink.texts().contains(QStringLiteral("销售不动产统一发票开票成功！")), qPrintable(sink.texts().join('|')));
        QCOMPARE(value("select KPBJ from FP_BDC_ZB where FPHM=100"), QStringLiteral("2"));
        // 120.00 of business tax: 100.00 left on 5001, the rest on 5002; the
        // bases add up to the template's 2400.00.
        QCOMPARE(value("select group_concat(concat(XH, ':', ZSPMBM, ':', YSSR, ':', YZSJ, ':', SBH_ZS, '/', XH_ZS) "
                       "order by XH) from ZS_BDC_FXMNSMX"),
                 QStringLiteral("1:1020101:2000.00:100.00:1/1,2:1020101:400.00:20.00:2/1,3:1010101:120.00:8.40:1/2"));
        // The issue has emptied the payee list, which is why agent() is called once more below.
        QVERIFY(InvoicePayees.isEmpty());
        const QString text = PdfText(pdf("agentIssueSpreadsTaxOverReceipts"));
        QVERIFY2(text.contains(QStringLiteral("5001,5002")) && text.contains(QStringLiteral("128.40")), qPrintable(text));
        // The receipts' tax is taken: the same total cannot be issued again.
        agent(form, {"5001", "5002"});
        // Receipt 5001 is used up and 5002 has 30.00 left, while the same total needs another
        // 120.00.
        fill(form, {person("张三", "110", "1")}, {line("H1", "10", "2400.00", "0")});
        form->btnOKClick();
        QCOMPARE(sink.texts().last(), QStringLiteral("营业税及其附加税大于税票营业税及其附加税"));
        close(form);
    }

    // Another workstation draws on the same receipts between the checks and
    // the save: the save reads them under lock, is refused with the message
    // and writes nothing.
    void receiptDrawnMeanwhileRefusesTheSave()
    {
        ui::ScriptedMessages sink;
        sink.answer(ui::Answer::Yes);
        // The confirmation is shown after the form's checks and before the save, so rows inserted
        // while it is on screen land exactly between the two.
        sink.onShow([this](const ui::Message &m) {
            if (!m.text.startsWith(QStringLiteral("是否确认打印该发票")))
                return;
            // Uses up both rows of receipt 5001 under invoice 990 with SBH 99. Just the 50.00 on
            // 5002 remain for the 120.00 needed. The counts further down leave out 990 and 99, as
            // those rows are the test's own.
            db_->exec(QStringLiteral(
                "insert into FP_BDC_ZB (FPHM, FPBM, ZGBM, XMLB, KPBJ, ZFBJ, BLBJ, CZRQ, CZYBM, SBH, JBLSH, CSBJ) values "
                "(990, 80001, 1, 100, 2, 0, 0, 20200101, 8, 99, 0, 2);"
                "insert into ZS_BDC_FXMNSMX (CZRQ, CZYBM, SBH, XH, ZSPMBM, YSSR, SL, YZSJ, CZRQ_ZS, QYNM_ZS, SBH_ZS, XH_ZS) "
                "select 20200101, 8, 99, B.XH, B.ZSPMBM, 0, 0, B.YZSJ, B.CZRQ, B.QYNM, B.SBH, B.XH from BDC_ZSQK B, BDC_KP A "
                "where A.SPH=5001 and A.CZRQ=B.CZRQ and A.QYNM=B.QYNM and A.SBH=B.SBH and A.XH=B.XH;"));
        });
        TFrmkjfp_BDC *form = open(1);
        agent(form, {"5001", "5002"});
        fill(form, {person("张三", "110", "1")}, {line("H1", "10", "2400.00", "0")});
        form->btnOKClick();
        // Searched among all the texts, since other messages may surround the refusal.
        QVERIFY2(sink.texts().contains(QStringLiteral("营业税及其附加税大于税票营业税及其附加税")),
                 qPrintable(sink.texts().join('|')));
        QCOMPARE(count("select count(*) from FP_BDC_ZB where FPHM<>990"), 0);
        QCOMPARE(count("select count(*) from FP_BDC_PMMX"), 0);
        QCOMPARE(count("select count(*) from ZS_BDC_FXMNSMX where SBH<>99"), 0);
        // The houses are unsold too, so the refusal has undone the save as a whole and not just
        // the tax lines.
        QCOMPARE(count("select count(*) from BDC_FCDJB where FCSX=2"), 0);
        close(form);
    }

    // A two-house sale entered through the grid's keys alone: the first line
    // on the empty grid, Down for the second, then "打印": two lines, two
    // houses sold, one number used.
    void twoHousesThroughTheKeys()
    {
        const QString csbj = value("select ifnull(CSBJ, 'null') from BDC_BDCXMDJB where BDCXMNM='P1'");
        db_->exec(QStringLiteral("update BDC_BDCXMDJB set CSBJ=0 where BDCXMNM='P1'"));  // confirmed: offered
        ui::ScriptedMessages sink;
        sink.answer(ui::Answer::Yes);
        TFrmkjfp_BDC *form = open(0);
        auto *grid = form->findChild<QTableWidget *>(QStringLiteral("dbgrdhWare_BDC"));
        typeLine(grid, 0, QStringLiteral("101"), QStringLiteral("120500"));
        // Down adds a line when pressed on the last one, so the last line is made current first,
        // in its amount cell.
        ClickGridCell(grid, 0, 6);
        PressOnGrid(grid, Qt::Key_Down);
        QCOMPARE(grid->rowCount(), 2);
        typeLine(grid, 1, QStringLiteral("102"), QStringLiteral("90000"));
        // A refused pick or amount would have left a message, so an empty list shows that each
        // entry was taken as typed.
        QVERIFY2(sink.texts().isEmpty(), qPrintable(sink.texts().join('|')));
        QCOMPARE(edit(form, "edtKPJE_BDC")->text(), QStringLiteral("210,500.00"));
        // The payers are the one part not entered by key: list and boxes are set together, as in
        // fill().
        InvoicePayers = {person("张三", "110", "1")};
        edit(form, "edtFKFMC_BDC")->setText(QStringLiteral("张三"));
        edit(form, "edt_NSRSBH_FKF_BDC")->setText(QStringLiteral("110"));
        QTest::mouseClick(form->Control("btnOK"), Qt::LeftButton);
        QVERIFY2(sink.texts().contains(QStringLiteral("销售不动产统一发票开票成功！")), qPrintable(sink.texts().join('|')));
        const QString key = QStringLiteral(" where FPHM=100 and FPBM=80001 and ZGBM=1");
        // MJLXSX 1 is the area type that typeLine() took with Return; house and amount come from
        // the picks and the typing.
        QCOMPARE(value("select group_concat(concat(XH, ':', FCNM, ':', MJLXSX, ':', JE) order by XH) from FP_BDC_PMMX"
                       + key),
                 QStringLiteral("1:H1:1:120500.00,2:H2:1:90000.00"));
        QCOMPARE(value("select group_concat(concat(FCNM, ':', FCSX) order by FCNM) from BDC_FCDJB"),
                 QStringLiteral("H1:2,H2:2"));
        QCOMPARE(count("select count(*) from FP_BDC_ZB"), 1);
        QCOMPARE(count("select count(*) from BDC_PJDT where KPYBM=7 and 100 between QSHM and ZZHM"), 0);
        close(form);
        db_->exec(QStringLiteral("update BDC_BDCXMDJB set CSBJ=%1 where BDCXMNM='P1'").arg(csbj));
    }

    // An agent sale that offsets a pre-sale: the tax box, the printed tax and
    // the tax lines written are one figure, on the invoice's amount.
    void agentTaxOnePrintedAndSaved()
    {
        preSale(901, "H1", "1000.00");
        ui::ScriptedMessages sink;
        sink.answer(ui::Answer::Yes);
        TFrmkjfp_BDC *form = open(1);
        agent(form, {"5001", "5002"});
        // A reference to the form's own lines, so the calls below work on what the form will save.
        TRealEstateLines &lines = form->Lines;
        lines.Data.Append();
        // As the picks and the typed cells write them, through the change handler
        // (the project list offers the payee's projects, not this unit's).
        lines.ApplyProjectChoice(QStringLiteral("项目一"), QStringLiteral("P1"), QStringLiteral("100"));
        lines.ApplyNatureChoice(QStringLiteral("30"), QStringLiteral("售房款"));
        lines.ApplyHouseChoice(QStringLiteral("H1"), QStringLiteral("一路"), QStringLiteral("101"));
        // Project, nature and house are chosen before the amount, so the open pre-sale of the
        // house is known when the amount is entered.
        lines.SetField(QStringLiteral("MJLXSX"), QStringLiteral("1"));
        lines.AmountEntered(QStringLiteral("2400.00"));
        lines.AreaEntered(QStringLiteral("120.5"));
        lines.Data.Post();
        form->RefreshGrid();
        QVERIFY2(sink.texts().isEmpty(), qPrintable(sink.texts().join('|')));
        QVERIFY(lines.Field(QStringLiteral("ybyt")) != lines.Field(QStringLiteral("JE")));  // the offset is there
        const QString box = edit(form, "edt_SL_BDC")->text();
        // The tax is on the full 2400.00. On the 1400.00 left after the pre-sale of 1000.00 it
        // would be 70.00 and 4.90, so 74.90.
        QCOMPARE(box, QStringLiteral("128.40"));
        InvoicePayers = {person("张三", "110", "1")};
        edit(form, "edtFKFMC_BDC")->setText(QStringLiteral("张三"));
        edit(form, "edt_NSRSBH_FKF_BDC")->setText(QStringLiteral("110"));
        form->btnOKClick();
        QVERIFY2(sink.texts().contains(QStringLiteral("销售不动产统一发票开票成功！")), qPrintable(sink.texts().join('|')));
        // The cast to two decimals makes the sum comparable as text with the box.
        QCOMPARE(value("select cast(sum(YZSJ) as decimal(20,2)) from ZS_BDC_FXMNSMX"), box);
        QVERIFY(PdfText(pdf("agentTaxOnePrintedAndSaved")).contains(box));
        close(form);
    }

    // The tax box, the tax lines saved and the tax printed are one figure,
    // for amounts where rounding each template row (what is saved) and
    // rounding their sum once differ by a cent: business tax of 5% and 7%
    // on it, entered through the grid against receipts 5001 and 5002.
    void printedTaxIsTheSavedTax_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("tax");
        QTest::addColumn<QString>("roundedOnce");  // what the sum rounded once would say
        // 5% of 1500.67 is 75.0335, rounded 75.03; 7% of that is 5.2521, rounded 5.25; together
        // 80.28. Left unrounded until the end, the sum is 80.285845, which gives 80.29.
        QTest::newRow("1500.67") << "1500.67" << "80.28" << "80.29";
        // The business tax is 100.01, one cent more than 5001 holds, so that cent is drawn on
        // 5002. With 7.00 of surcharge the sum is 107.01, against 107.015515 rounded once.
        QTest::newRow("2000.29, over both receipts") << "2000.29" << "107.01" << "107.02";
        // 50.02 and 3.50 make 53.52, where the unrounded sum is 53.52568.
        QTest::newRow("1000.48") << "1000.48" << "53.52" << "53.53";
        // Both ways give 128.40 here. The empty last column switches off the check that the other
        // figure is absent.
        QTest::newRow("2400.00, where both agree") << "2400.00" << "128.40" << "";
    }
    void printedTaxIsTheSavedTax()
    {
        QFETCH(QString, amount);
        QFETCH(QString, tax);
        QFETCH(QString, roundedOnce);
        const auto restore = projectNotUploaded();
        ui::ScriptedMessages sink;
        sink.answer(ui::Answer::Yes);
        TFrmkjfp_BDC *form = open(1);
        agent(form, {"5001", "5002"});
        auto *grid = form->findChild<QTableWidget *>(QStringLiteral("dbgrdhWare_BDC"));
        typeLine(grid, 0, QStringLiteral("101"), amount);
        // Read before OK, because a successful issue empties the entry.
        const QString box = edit(form, "edt_SL_BDC")->text();
        InvoicePayers = {person("张三", "110", "1")};
        edit(form, "edtFKFMC_BDC")->setText(QStringLiteral("张三"));
        edit(form, "edt_NSRSBH_FKF_BDC")->setText(QStringLiteral("110"));
        QTest::mouseClick(form->Control("btnOK"), Qt::LeftButton);
        QVERIFY2(sink.texts().contains(QStringLiteral("销售不动产统一发票开票成功！")), qPrintable(sink.texts().join('|')));
        close(form);
        QCOMPARE(box, tax);
        QCOMPARE(value("select cast(sum(YZSJ) as decimal(20,2)) from ZS_BDC_FXMNSMX"), tax);
        const QString printed = PdfText(pdf(QStringLiteral("printedTaxIsTheSavedTax")));
        QVERIFY2(printed.contains(tax), qPrintable(printed));
        // The wrong figure must be absent as well, since a PDF showing both would pass the check
        // above.
        if (!roundedOnce.isEmpty())
            QVERIFY2(!printed.contains(roundedOnce), qPrintable(printed));
    }

    // A second-hand sale entered through the grid: under "正  税" the tax box
    // shows the chosen template's tax on the balance (not the project's
    // template); "免  税" empties it, and the invoice saved tax free prints
    // no tax.
    void secondHandTaxFreePrintsNoTax()
    {
        const QString csbj = value("select ifnull(CSBJ, 'null') from BDC_BDCXMDJB where BDCXMNM='P1'");
        // Makes H2 a house that was sold before, with 张三 as its owner at a price of 50000, and
        // adds template 2 with a single tax of 3%. The old template rows are deleted first, so the
        // inserts cannot meet leftovers.
        db_->exec(QStringLiteral(
            "update BDC_BDCXMDJB set CSBJ=0 where BDCXMNM='P1';"
            "update BDC_FCDJB set FCSX=2, CZRQ_FCBGB=20240101 where FCNM='H2';"
            "insert into BDC_FCBGB (CZRQ, FCNM, XH, ZJLXBM, ZJH, HDCZFSBM, ZRFBJ, FCBL, ZRJG) values "
            "(20240101, 'H2', 1, 1, '110', 100, 2, 1, 50000);"
            "delete from BDC_XMMBDYB where XMMBBM=2; delete from BM_HYMB where MBBM=2;"
            "insert into BDC_XMMBDYB (SWJBM, XMMBBM, XMMB, CZRQ, CZYBM) values (1, 2, '二手房三个点', 1, 1);"
            "insert into BM_HYMB (MBBM, XH, ZSPMBM, YSJCBM, DKDJBJ, SL, JSGSBM, DFJSBJ, ZSXH, FSXH, NSQXBM) values "
            "(2, '1', 1020101, 1, 0, 0.03, 0, 0, '1', '', 1);"));
        // Points the second-hand sale to template 2 instead of the project's template 1.
        QVERIFY(SetSysParam(QStringLiteral("200"), QStringLiteral("2sfxnxmbh"), QStringLiteral("2")));
        // Puts back the project, the template and the parameter even if a check leaves the test
        // early. H2 and its owner rows are missing here because reset() rebuilds them. The guard
        // uses csbj by reference, which holds because csbj is declared before it and so outlives
        // it.
        const auto restore = qScopeGuard([&] {
            db_->exec(QStringLiteral("update BDC_BDCXMDJB set CSBJ=%1 where BDCXMNM='P1';"
                                     "delete from BDC_XMMBDYB where XMMBBM=2; delete from BM_HYMB where MBBM=2;")
                          .arg(csbj));
            SetSysParam(QStringLiteral("200"), QStringLiteral("2sfxnxmbh"), QStringLiteral("0"));
        });
        ui::ScriptedMessages sink;
        sink.answer(ui::Answer::Yes);
        TFrmkjfp_BDC *form = open(3);
        // The payee is the person registered as owner of H2.
        InvoicePayees = {person("张三", "110", "1")};
        edit(form, "edtSKFMC_BDC")->setText(QStringLiteral("张三"));
        edit(form, "edt_NSRSBH_SKF_BDC")->setText(QStringLiteral("110"));
        auto *grid = form->findChild<QTableWidget *>(QStringLiteral("dbgrdhWare_BDC"));
        typeLine(grid, 0, QStringLiteral("102"), QStringLiteral("150000.28"));
        QVERIFY(TypeIntoGridCell(grid, 0, 16, QStringLiteral("50000")));  // 原购入金额
        // 3% of the balance 100000.28 by the chosen template, where the
        // project's own would say 5350.01.
        QCOMPARE(edit(form, "edt_SL_BDC")->text(), QStringLiteral("3000.01"));
        auto *taxFree = form->findChild<QRadioButton *>(QStringLiteral("RBMIAN"));
        QTest::mouseClick(taxFree, Qt::LeftButton, {}, QPoint(6, taxFree->height() / 2));  // on its circle
        QVERIFY(taxFree->isChecked());
        QVERIFY(!form->findChild<QRadioButton *>(QStringLiteral("RBZHEN"))->isChecked());
        // The box has to be empty rather than zero.
        QCOMPARE(edit(form, "edt_SL_BDC")->text(), QString());
        InvoicePayers = {person("李四", "120", "1")};
        edit(form, "edtFKFMC_BDC")->setText(QStringLiteral("李四"));
        edit(form, "edt_NSRSBH_FKF_BDC")->setText(QStringLiteral("120"));
        QTest::mouseClick(form->Control("btnOK"), Qt::LeftButton);
        QVERIFY2(sink.texts().contains(QStringLiteral("销售不动产统一发票开票成功！")), qPrintable(sink.texts().join('|')));
        close(form);
        // No tax line at all is written for a tax-free sale.
        QCOMPARE(count("select count(*) from ZS_BDC_FXMNSMX"), 0);
        const QString printed = PdfText(pdf(QStringLiteral("secondHandTaxFreePrintsNoTax")));
        // The sale amount shows that the invoice did print, so the absence of the tax figures
        // below means something.
        QVERIFY2(printed.contains(QStringLiteral("150000.28")), qPrintable(printed));
        for (const char *taxText : {"3000.01", "5350.01"})
            QVERIFY2(!printed.contains(QLatin1String(taxText)), qPrintable(printed));
    }

    // Two lines whose project name and house text are longer than the
    // one-line objects of the built-in style (1113): each prints on its own
    // line, whole, in a smaller type, and both unit prices (six decimals) print.
    void longTextsPrintOnTheirOwnLines()
    {
        const QString csbj = value("select ifnull(CSBJ, 'null') from BDC_BDCXMDJB where BDCXMNM='P1'");
        const QString project = QStringLiteral("滨江花园二期商业综合体");
        const QString address = QStringLiteral("滨江市江北区长江路一百二十八号");
        // Longer names for project and street, and the assignment of style 1113 to operator 7. The
        // guard below leaves the assignment out because reset() inserts it afresh.
        db_->exec(QStringLiteral("update BDC_BDCXMDJB set CSBJ=0, BDCXMMC='%1' where BDCXMNM='P1';"
                                 "update BM_DZ set DZ='%2' where DZBM=1;"
                                 "update BM_CZYDYGSDYB set DYSYBM=1113 where CZYBM=7")
                      .arg(project, address));
        const auto restore = qScopeGuard([&] {
            db_->exec(QStringLiteral("update BDC_BDCXMDJB set CSBJ=%1, BDCXMMC='项目一' where BDCXMNM='P1';"
                                     "update BM_DZ set DZ='一路' where DZBM=1;")
                          .arg(csbj));
        });
        ui::ScriptedMessages sink;
        sink.answer(ui::Answer::Yes);
        TFrmkjfp_BDC *form = open(0);
        auto *grid = form->findChild<QTableWidget *>(QStringLiteral("dbgrdhWare_BDC"));
        typeLine(grid, 0, QStringLiteral("101"), QStringLiteral("1000000"));
        ClickGridCell(grid, 0, 6);
        PressOnGrid(grid, Qt::Key_Down);
        typeLine(grid, 1, QStringLiteral("102"), QStringLiteral("720000.38"));
        InvoicePayers = {person("张三", "110", "1")};
        edit(form, "edtFKFMC_BDC")->setText(QStringLiteral("张三"));
        edit(form, "edt_NSRSBH_FKF_BDC")->setText(QStringLiteral("110"));
        QTest::mouseClick(form->Control("btnOK"), Qt::LeftButton);
        QVERIFY2(sink.texts().contains(QStringLiteral("销售不动产统一发票开票成功！")), qPrintable(sink.texts().join('|')));
        close(form);
        // Amount over area to six decimals: 1000000 / 120.5 and 720000.38 / 90. The zeros that the
        // column's scale adds are trimmed before comparing.
        const QStringList prices{value("select trim(trailing '0' from DJ) from FP_BDC_PMMX where XH=1"),
                                 value("select trim(trailing '0' from DJ) from FP_BDC_PMMX where XH=2")};
        QCOMPARE(prices, (QStringList{"8298.755187", "8000.004222"}));
        const QList<PdfWord> words = PdfWords(pdf(QStringLiteral("longTextsPrintOnTheirOwnLines")));
        // The rows of the style's lines 1 and 2 (twips from the top, in points).
        const double rowCentre[] = {(5492 + 110) / 20.0, (5719 + 110) / 20.0};
        for (int n = 0; n < 2; ++n) {
            // The house text ends in the room, 101 on the first line and 102 on the second.
            for (const QString &text : {project, address + QStringLiteral(" 10") + QString::number(n + 1), prices.at(n)}) {
                // Collects the words of this text that stand on this row. A text that was cut,
                // wrapped to another row or broken up leaves words out or different, and the
                // joined words no longer equal it.
                QStringList found;
                for (const PdfWord &w : words)
                    if (text.split(QLatin1Char(' ')).contains(w.text) && qAbs((w.y0 + w.y1) / 2 - rowCentre[n]) < 4)
                        found << w.text;
                QVERIFY2(found.join(QLatin1Char(' ')) == text,
                         qPrintable(QStringLiteral("line %1: %2 printed as %3").arg(n + 1).arg(text, found.join('|'))));
            }
        }
    }

    // The void window shows the total of the invoice picked, in figures and
    // in words, before the user confirms the void.
    void voidWindowShowsTheTotal()
    {
        // The invoice is inserted directly, so the window has to build both totals from the two
        // stored lines, 500000 and 300000.
        db_->exec(QStringLiteral(
            "insert into FP_BDC_ZB (FPHM, FPBM, ZGBM, XMLB, KPBJ, ZFBJ, BLBJ, CZRQ, CZYBM, SBH, JBLSH, CSBJ) values "
            "(150, 80001, 1, 100, 3, 0, 0, 20240101, 7, 1, 0, 2);"
            "insert into FP_BDC_PMMX (FPHM, FPBM, ZGBM, XH, XMNM, FCNM, KXXZBM, MJLXSX, MJ, DJ, JE, FCSX) values "
            "(150, 80001, 1, 1, 'P1', 'H1', 30, 1, 100, 5000, 500000, 1),"
            "(150, 80001, 1, 2, 'P1', 'H2', 30, 1, 60, 5000, 300000, 1);"
            "insert into FP_BDC_JYFXX (FPHM, FPBM, ZGBM, XH, MC, FKFBJ, ZBRBJ, BL, ZJH_FKF, ZJLXBM_FKF) values "
            "(150, 80001, 1, 1, '张三', 1, 0, 1, '110', 1);"
            "insert into FP_BDC_JYFXX (FPHM, FPBM, ZGBM, XH, MC, FKFBJ, ZBRBJ, BL, QYNM_FKF) values "
            "(150, 80001, 1, 2, '本单位', 0, 0, 1, '1');"));
        ui::ScriptedMessages sink;
        // No answer is scripted, as the test stops before OK.
        TFrmkjfp_BDC *form = open(2);
        pick(form, QStringLiteral("150"));
        QCOMPARE(form->Lines.Data.RecordCount(), 2);
        QCOMPARE(edit(form, "edtKPJE_BDC")->text(), QStringLiteral("800,000.00"));
        // Compared with the conversion function and then with the beginning of the words written
        // out, so an error in the function alone would show too.
        QCOMPARE(edit(form, "edtHJDX_BDC")->text(), MoneyToCapital(Money::parse(QStringLiteral("800000"))));
        QVERIFY(edit(form, "edtHJDX_BDC")->text().startsWith(QStringLiteral("捌拾万")));
        close(form);
    }

    // One house is sold once per invoice: the second line's house list is
    // searched by the room typed and Return, and a house already on the
    // first line is refused there; another house is taken.
    void sameHouseRefusedOnASecondLine()
    {
        const auto restore = projectNotUploaded();
        ui::ScriptedMessages sink;
        TFrmkjfp_BDC *form = open(0);
        auto *grid = form->findChild<QTableWidget *>(QStringLiteral("dbgrdhWare_BDC"));
        typeLine(grid, 0, QStringLiteral("101"), QStringLiteral("100000"));
        ClickGridCell(grid, 0, 6);
        PressOnGrid(grid, Qt::Key_Down);
        // For the second line just the project is picked here, because the house list depends on
        // it and is the subject of the test.
        pickWhenWaiting<TfrmPopup>(&frmPopup, QStringLiteral("BDCXMMC"), QString());
        DoubleClickGridCell(grid, 1, 0);
        // The room typed into the list's room box: Return finds, Return takes.
        const auto byRoom = [](const QString &room) {
            // Queued before the double click that opens the list, and run from the list's own
            // event loop.
            QTimer::singleShot(0, [room] {
                TfrmcxgPopup *l = frmcxgPopup;
                if (!l || !l->Waiting())
                    return;
                auto *fh = l->findChild<QLineEdit *>(QStringLiteral("edtfh"));
                QTest::keyClicks(fh, room);
                QTest::keyClick(fh, Qt::Key_Return);
                QTest::keyClick(l->findChild<QTableView *>(QStringLiteral("DBGridEh1")), Qt::Key_Return);
            });
        };
        // Room 101 is H1, which the first line already has.
        byRoom(QStringLiteral("101"));
        DoubleClickGridCell(grid, 1, 2);
        QCOMPARE(sink.texts(), QStringList{QStringLiteral("该房产已经在本张发票的第1行中，不能重复开具！")});
        // The refusal leaves the cell and the field behind it empty, so no half-taken house
        // remains.
        QCOMPARE(grid->item(1, 2)->text(), QString());
        // The data set counts its rows from 1 and the grid from 0: row 2 here is grid row 1.
        QCOMPARE(form->Lines.Data.RowFieldValue(2, QStringLiteral("fcnm")).toString(), QString());
        byRoom(QStringLiteral("102"));
        DoubleClickGridCell(grid, 1, 2);
        // Still the one message of the refusal, so room 102 was taken without complaint.
        QCOMPARE(sink.texts().size(), 1);
        QCOMPARE(form->Lines.Data.RowFieldValue(2, QStringLiteral("fcnm")).toString(), QStringLiteral("H2"));
        QCOMPARE(grid->item(1, 2)->text(), QStringLiteral("一路 102"));
        close(form);
    }

    // Text pasted into the amount cell that is no amount is refused there,
    // in the system's words, and the cell keeps its amount.
    void pastedTextIsNoAmount()
    {
        const auto restore = projectNotUploaded();
        ui::ScriptedMessages sink;
        TFrmkjfp_BDC *form = open(0);
        auto *grid = form->findChild<QTableWidget *>(QStringLiteral("dbgrdhWare_BDC"));
        typeLine(grid, 0, QStringLiteral("101"), QStringLiteral("100000"));
        QGuiApplication::clipboard()->setText(QStringLiteral("十万"));
        DoubleClickGridCell(grid, 0, 6);
        QLineEdit *editor = nullptr;
        // More than one line edit can be in the viewport. The first visible one is taken, and a
        // visible one with the focus replaces it.
        for (QLineEdit *e : grid->viewport()->findChildren<QLineEdit *>())
            if (e->isVisible() && (!editor || e->hasFocus()))
                editor = e;
        QVERIFY(editor);
        // Makes sure the clipboard still holds the text, because other programs share it and could
        // have changed it.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("十万"));
        // The old amount is selected so that the paste replaces it instead of adding to it.
        editor->selectAll();
        // Ctrl+V as a keyboard sends it: its text is the control character.
        QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_V, QString(QChar(0x16)), Qt::ControlModifier);
        // The editor accepts the text; the refusal comes when Return commits it.
        QCOMPARE(editor->text(), QStringLiteral("十万"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(sink.texts(), QStringList{QStringLiteral("'十万'不是有效的数值！")});
        // The stored amount and the total are the ones from before the paste.
        QCOMPARE(form->Lines.Data.RowFieldValue(1, QStringLiteral("JE")).toString(), QStringLiteral("100000"));
        QCOMPARE(edit(form, "edtKPJE_BDC")->text(), QStringLiteral("100,000.00"));
        close(form);
    }

    // Voiding gives back what the issue took: houses, owners, offsets, balance.
    void voidUndoesTheSale()
    {
        // Two pre-sales of 1000 each, so the open amount of 2000.00 on the line offsets both.
        preSale(901, "H1", "1000");
        preSale(902, "H1", "1000");
        auditBalance("8000");
        ui::ScriptedMessages sink;
        sink.answer(ui::Answer::Yes);
        TFrmkjfp_BDC *form = open(0);
        radio(form, "rb3");
        fill(form, {person("张三", "110", "1")}, {line("H1", "30", "5000.00", "100", "2000.00")});
        form->btnOKClick();
        // 8000 less the 5000.00 issued.
        QCOMPARE(value("select XMYE from JC_WTLRD_BD"), QStringLiteral("3000.00"));
        QCOMPARE(value("select group_concat(ZFBJ) from FP_BDC_ZB where FPHM in (901, 902)"), QStringLiteral("2,2"));
        sink.answer(ui::Answer::Yes);
        // A second sale on the same form, number 101 on house H2, kept for the refused voids
        // further down.
        fill(form, {person("李四", "120", "1")}, {line("H2", "30", "900.00", "90")});
        form->btnOKClick();
        QCOMPARE(count("select count(*) from FP_BDC_ZB where FPHM in (100, 101) and ZFBJ=0"), 2);
        close(form);

        form = open(2);
        pick(form, "100");
        QCOMPARE(edit(form, "edtFKFMC_BDC")->text(), QStringLiteral("张三"));
        QCOMPARE(edit(form, "edtSKFMC_BDC")->text(), QStringLiteral("本单位"));
        QCOMPARE(form->Lines.Data.RecordCount(), 1);
        // rb3 was chosen when the invoice was issued, and the void window finds that again from
        // the stored invoice.
        QVERIFY(form->findChild<QRadioButton *>("rb3")->isChecked());
        QVERIFY(!edit(form, "edtdate")->text().isEmpty());
        // Drops the messages of the two issues, so the comparison below sees just those of the
        // void.
        sink.clear();
        sink.answer(ui::Answer::Yes);
        form->btnOKClick();
        QCOMPARE(sink.texts(), (QStringList{"是否确认作废！", "销售不动产统一发票作废成功！"}));
        // 1 marks the invoice as voided, followed by the operator and the date of the void.
        QCOMPARE(value("select concat(ZFBJ, '/', ZFR, '/', ZFRQ) from FP_BDC_ZB where FPHM=100"),
                 QStringLiteral("1/7/") + today_);
        // Both pre-sales are open again, back from 2 to 0.
        QCOMPARE(value("select group_concat(ZFBJ) from FP_BDC_ZB where FPHM in (901, 902)"), QStringLiteral("0,0"));
        // 3000.00 plus the 5000.00 given back. The second sale of 900.00 took nothing from this
        // balance.
        QCOMPARE(value("select XMYE from JC_WTLRD_BD"), QStringLiteral("8000.00"));
        QCOMPARE(value("select FCSX from BDC_FCDJB where FCNM='H1'"), QStringLiteral("1"));
        // The same day's buyers are gone: the seller alone owns the house now.
        QCOMPARE(value("select group_concat(concat(ifnull(QYNM, ZJH), ':', ZRFBJ, ':', FCBL)) from BDC_FCBGB "
                       "where FCNM='H1' and CZRQ=" + today_),
                 QStringLiteral("1:2:1.000000"));
        QCOMPARE(form->Lines.Data.RecordCount(), 0);

        // Staged by an upload between the pick and OK.
        pick(form, "101");
        // Changed behind the form's back, so what it loaded at the pick is out of date when OK is
        // pressed.
        db_->exec("update FP_BDC_ZB set CSBJ=3 where FPHM=101");
        form->btnOKClick();
        QCOMPARE(sink.texts().last(), QStringLiteral("发票在传送状态，不允许作废！"));
        // Past the form and straight into the save, which has to refuse a staged invoice on its
        // own too.
        TRealEstateInvoice staged = InvoiceFromForm(*form);
        staged.mode = 2;
        QVERIFY(!SaveInvoice(DM->mysqlsrvrSelect, staged));
        QCOMPARE(sink.texts().last(), QStringLiteral("发票在传送状态，不允许作废！"));
        QCOMPARE(value("select ZFBJ from FP_BDC_ZB where FPHM=101"), QStringLiteral("0"));
        QCOMPARE(value("select FCSX from BDC_FCDJB where FCNM='H2'"), QStringLiteral("2"));

        // A house now smaller than the invoice says.
        db_->exec("update FP_BDC_ZB set CSBJ=2 where FPHM=101; update BDC_FCDJB set JZMJ=80 where FCNM='H2'");
        form->btnOKClick();
        QCOMPARE(sink.texts().last(), QStringLiteral("条件不满足不允许作废销售不动产统一发票！"));
        QCOMPARE(value("select ZFBJ from FP_BDC_ZB where FPHM=101"), QStringLiteral("0"));
        close(form);
    }

    // Two other workstations of this unit (raceChild), ready for their lines.
    QList<QProcess *> startWorkstations()
    {
        QList<QProcess *> children;
        for (int i = 0; i < 2; ++i) {
            // Owned by the test object, so a process is cleaned up even when a failed check skips
            // stopWorkstations().
            auto *p = new QProcess(this);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // Setting the database variable is what makes main() take the workstation's path
            // instead of running the tests.
            env.insert("TAVIMO_RE_RACE_DIR", ProgramDir);
            env.insert("TAVIMO_RE_RACE_DB", DbName);
            p->setProcessEnvironment(env);
            // Errors go to the test's own output, so the pipe carries nothing but the answers of
            // the exchange.
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p->start(QCoreApplication::applicationFilePath(), {});
            children << p;
        }
        // Waiting starts after both have been launched, so they come up side by side. A
        // workstation that fails gives just a warning here, and the test then fails on the answer
        // that does not come.
        for (QProcess *p : children)
            if (!p->waitForStarted() || readLine(p) != "ready")
                qWarning() << "a workstation did not start";
        return children;
    }
    // One answer without its line end. It waits up to 60 seconds at a time, and a process that has
    // ended gives "timeout" too, which matches neither "ok" nor "fail".
    static QByteArray readLine(QProcess *p)
    {
        while (!p->canReadLine())
            if (!p->waitForReadyRead(60000))
                return QByteArray("timeout");
        return p->readLine().trimmed();
    }
    void stopWorkstations(QList<QProcess *> &children)
    {
        for (QProcess *p : children) {
            // Closing the pipe ends the read loop of the workstation, so it leaves by itself
            // within the time given.
            p->closeWriteChannel();
            p->waitForFinished(30000);
        }
        qDeleteAll(children);
        children.clear();
    }

    // Two workstations save the same number at once, round after round: one
    // invoice per number, and every number either issued or still in stock.
    void twoWorkstationsOneNumber()
    {
        QList<QProcess *> children = startWorkstations();
        for (int round = 0; round < 30; ++round) {
            // The same number for both, written to each before any answer is read, so that the two
            // saves overlap.
            const QByteArray go = "go " + QByteArray::number(100 + round) + "\n";
            for (QProcess *p : children)
                p->write(go);
            int won = 0;
            for (QProcess *p : children) {
                const QByteArray answer = readLine(p);
                // Anything else, such as a timeout, is a breakdown of the test and not a lost
                // race.
                QVERIFY2(answer == "ok" || answer.startsWith("fail"), answer.constData());
                won += answer == "ok";
            }
            // Two winners would be a doubled number, none a number refused to both.
            QCOMPARE(won, 1);
        }
        stopWorkstations(children);
        QCOMPARE(count("select count(*) from FP_BDC_ZB where FPHM between 100 and 129"), 30);
        QCOMPARE(count("select count(*) from FP_BDC_PMMX"), 30);
        // The two segments hold 200 numbers, and 30 rounds used one each.
        QCOMPARE(count("select sum(ZZHM - QSHM + 1) from BDC_PJDT where KPYBM=7"), 170);
        // No remaining segment overlaps 100 to 129, so none of the numbers issued can be offered
        // again.
        QCOMPARE(count("select count(*) from BDC_PJDT where KPYBM=7 and QSHM <= 129 and ZZHM >= 100"), 0);
    }

    // Two workstations save at once what only one may: both draw the last
    // 100.00 of business tax on receipt 5001, or both issue under a monthly
    // limit that holds one of them. A third connection holds the row both
    // lock until both wait on it, so that each has read (its snapshot taken)
    // before the other commits: one is saved, the other refused with the
    // check's message, leaving nothing.
    void twoWorkstationsOneLastAmount_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("receipt's last tax")
            << "draw" << "select * from BDC_ZSQK where CZRQ=20240101 and QYNM='E1' and SBH=1 and XH=1 for update"
            << "营业税及其附加税大于税票营业税及其附加税";
        // The limit of 1.50 has room for one invoice of 1.00, while two would make 2.00.
        QTest::newRow("monthly limit")
            << "go" << "select * from BM_XTQXKZ where MKBM=400 and BLBM='bdczkje' for update"
            << "本月不动产开票金额已超过认定的每月限额！";
    }
    void twoWorkstationsOneLastAmount()
    {
        QFETCH(QString, command);
        QFETCH(QString, held);
        QFETCH(QString, refusal);
        // Set before the workstations start and before the row is locked, since in the second case
        // this parameter is the very row held.
        QVERIFY(SetSysParam(QStringLiteral("400"), QStringLiteral("bdczkje"), QStringLiteral("1.50")));
        QList<QProcess *> children = startWorkstations();
        // A connection of its own, because a row lock holds back other sessions and not the one
        // that owns it.
        TMySQLServer holder;
        db_->configure(holder);
        holder.Connect();
        TMySQLQuery lock(&holder);
        // The transaction stays open after the select, so the lock lasts until the rollback below.
        lock.SetSQL("begin; " + held);
        lock.Open();
        // One after the other, each once the one before waits: both are held
        // all the same, and their saves do not share the millisecond their
        // change-log rows are keyed by (one operator on both, as a test has it).
        int waiting = 0;
        for (int i = 0; i < 2; ++i) {
            // The numbers 100 and 200 come from different segments, so the two do not compete for
            // a number but just for the tax or the limit.
            children[i]->write(command.toLatin1() + (i == 0 ? " 100\n" : " 200\n"));
            // No event loop runs here, so the bytes have to be pushed out explicitly.
            children[i]->waitForBytesWritten();
            waiting = db_->waitForLockWaiters(i + 1);
        }
        // Releases the row, and both waiting saves go on.
        lock.SetSQL("rollback");
        lock.ExecSQL();
        QByteArrayList answers{readLine(children[0]), readLine(children[1])};
        stopWorkstations(children);
        // Restored before the checks below, as a failed one would leave the test and the low limit
        // would stay for the tests after it.
        QVERIFY(SetSysParam(QStringLiteral("400"), QStringLiteral("bdczkje"), QStringLiteral("100000000")));
        // With fewer than two waiting, the saves did not overlap as intended and the result would
        // prove nothing.
        QVERIFY2(waiting == 2, answers.join('|').constData());
        // Either workstation may win. Sorted, "fail" comes before "ok", so the checks do not
        // depend on which it was.
        std::sort(answers.begin(), answers.end());
        QCOMPARE(answers.at(0), QByteArray("fail " + refusal.toUtf8()));
        QCOMPARE(answers.at(1), QByteArray("ok"));
        QCOMPARE(count("select count(*) from FP_BDC_ZB"), 1);
        QCOMPARE(count("select count(*) from FP_BDC_PMMX"), 1);
        // Payer and payee of the one invoice saved.
        QCOMPARE(count("select count(*) from FP_BDC_JYFXX"), 2);
        const QString saved = value("select FPHM from FP_BDC_ZB");
        // The refused number is still in its issuer's stock.
        QCOMPARE(value("select group_concat(QSHM order by QSHM) from BDC_PJDT"),
                 saved == "100" ? QStringLiteral("101,200") : QStringLiteral("100,201"));
        if (command == "draw")  // drawn once: 100.00 and 7.00 of the surcharge's 8.40
            QCOMPARE(value("select group_concat(concat(XH_ZS, ':', YZSJ) order by XH_ZS) from ZS_BDC_FXMNSMX "
                           "where QYNM_ZS='E1' and SBH_ZS=1"),
                     QStringLiteral("1:100.00,2:7.00"));
    }

    // A second-hand sale without tax, then a red-letter line on the house.
    void secondHandAndRedLetterSaves()
    {
        ui::ScriptedMessages sink;
        TRealEstateInvoice inv;
        // Saved without the form, so mode, tax-free mark and template are set by hand.
        inv.mode = 3;
        inv.taxFree = true;
        inv.templateCode = "0";
        inv.fphm = "100";
        inv.fpbm = "80001";
        inv.zgbm = "1";
        inv.payers = {person("李四", "120", "1")};
        inv.payees = {person("张三", "110", "1")};
        inv.payerNames = "李四";
        inv.payeeNames = "张三";
        TInvoiceLine l;
        l.xmnm = "P1";
        l.fcnm = "H1";
        l.kxxzbm = "30";
        l.mjlxsx = "1";
        l.mj = "100";
        l.dj = "5";
        l.je = "500.00";
        l.xmlb = "100";
        inv.lines = {l};
        // Total and taxable balance are separate fields; here both are the full amount, as no
        // purchase price is deducted.
        inv.total = inv.taxableBalance = Money::parse("500.00");
        QVERIFY(SaveInvoice(DM->mysqlsrvrSelect, inv));
        // On a second-hand sale the line is stored with FCSX 2, where a first sale stores 1.
        QCOMPARE(value("select concat(z.KPBJ, '/', m.FCSX) from FP_BDC_ZB z join FP_BDC_PMMX m using (FPHM, FPBM, ZGBM) "
                       "where z.FPHM=100"),
                 QStringLiteral("2/2"));
        QCOMPARE(count("select count(*) from ZS_BDC_FXMNSMX"), 0);
        QCOMPARE(value("select FCSX from BDC_FCDJB where FCNM='H1'"), QStringLiteral("2"));

        // The same invoice turned into a red letter: next number, mode 0 and a negative amount,
        // with the parties unchanged.
        inv.mode = 0;
        inv.fphm = "101";
        inv.lines[0].je = "-500.00";
        // Line and total are both negated, because neither is derived from the other.
        inv.total = Money::parse("-500.00");
        QVERIFY(SaveInvoice(DM->mysqlsrvrSelect, inv));
        // The reversal: the house is unsold again, the seller owns it again.
        QCOMPARE(value("select FCSX from BDC_FCDJB where FCNM='H1'"), QStringLiteral("1"));
        // In a sale the seller has ZRFBJ 1 and the buyer 2. Here it is the other way round: 110,
        // the seller, gets the house back from 120, and the negative price goes with both rows.
        QCOMPARE(value("select group_concat(concat(ZJH, ':', ZRFBJ, ':', ZRJG) order by XH) from BDC_FCBGB "
                       "where FCNM='H1'"),
                 QStringLiteral("110:2:-500.00,120:1:-500.00"));
        QVERIFY(sink.texts().isEmpty());
    }

    void shares_data()
    {
        QTest::addColumn<QStringList>("shares");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QStringList>("amounts");
        QTest::addColumn<QStringList>("written");
        // Shares that add up to 1 and amounts that come out even, so nothing needs adjusting.
        QTest::newRow("payees 0.3/0.7") << QStringList{"0.3", "0.7"} << "100000.00"
                                        << QStringList{"30000.00", "70000.00"} << QStringList{"0.300000", "0.700000"};
        // The first two get 33330.00, rounded from 33330.003333. The last gets the rest, 33340.01,
        // and with it the rest of the share, 0.3334, so that both columns add up exactly.
        QTest::newRow("payers thirds") << QStringList{"0.3333", "0.3333", "0.3333"} << "100000.01"
                                       << QStringList{"33330.00", "33330.00", "33340.01"}
                                       << QStringList{"0.333300", "0.333300", "0.333400"};
        // Half of -0.05 is -0.025, rounded away from zero to -0.03. The last party gets the
        // remaining -0.02.
        QTest::newRow("red letter") << QStringList{"0.5", "0.5"} << "-0.05" << QStringList{"-0.03", "-0.02"}
                                    << QStringList{"0.500000", "0.500000"};
    }
    // Name and number do not matter here, just the order and the shares of the parties.
    void shares()
    {
        QFETCH(QStringList, shares);
        QFETCH(QString, amount);
        QFETCH(QStringList, amounts);
        QFETCH(QStringList, written);
        Tjyfinfoarr parties;
        for (const QString &s : shares)
            parties << person("某", "1", s);
        QStringList gotAmounts, gotShares;
        for (const TPartyPart &p : SplitOverParties(parties, Money::parse(amount))) {
            gotAmounts << p.amount.toText();
            // Six decimals, the form in which the shares are stored.
            gotShares << p.share.toText(6);
        }
        QCOMPARE(gotAmounts, amounts);
        QCOMPARE(gotShares, written);
    }

    void taxSpread()
    {
        // One template row: 5% of 2400.00 is 120.00, to be spread over what the receipts have
        // left.
        const TTemplateTax row{"1020101", Money::parse("2400.00"), Rate::parse("0.05"), Money::parse("120.00")};
        // The middle entry has nothing left and its flag is false, so it is passed over. The index
        // reported keeps counting it: the second part says 2, not 1.
        const QList<TTaxPart> parts =
            SpreadTaxOverReceipts(row, {Money::parse("100.00"), Money(), Money::parse("50.00")}, {true, false, true});
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts[0].tax.toText() + "/" + parts[0].base.toText() + "/" + QString::number(parts[0].receiptIndex),
                 QStringLiteral("100.00/2000.00/0"));
        // The last part takes what remains of tax and base: 120.00 less 100.00 and 2400.00 less
        // 2000.00.
        QCOMPARE(parts[1].tax.toText() + "/" + parts[1].base.toText() + "/" + QString::number(parts[1].receiptIndex),
                 QStringLiteral("20.00/400.00/2"));
    }

    // The saving connection dies while it waits for a house another
    // workstation holds: nothing of the invoice remains, and a retry works.
    void lostConnectionRollsBack()
    {
        ui::ScriptedMessages sink;
        TFrmkjfp_BDC *form = open(0);
        fill(form, {person("张三", "110", "1")}, {line("H1", "30", "100.00", "100")});
        // Asks the saving connection for its own id, so that the thread can find that session and
        // end it.
        TMySQLQuery id(&DM->mysqlsrvrSelect);
        id.SetSQL("select connection_id() as ID");
        id.Open();
        const QString saver = id.FieldByName("ID").AsString();
        TMySQLServer locker;
        db_->configure(locker);
        locker.Connect();
        TMySQLQuery lock(&locker);
        // Holds the row of H1, so the update of the house in the save has to wait and gives the
        // thread time to find it.
        lock.SetSQL("begin; select * from BDC_FCDJB where FCNM='H1' for update");
        lock.Open();
        std::atomic<bool> killed{false};
        // A second thread, because btnOKClick() occupies this one until the save has ended. It
        // opens a connection of its own rather than sharing one across threads.
        std::thread killer([this, saver, &killed] {
            TMySQLServer k;
            db_->configure(k);
            k.Connect();
            TMySQLQuery q(&k);
            // 600 tries 50 milliseconds apart make at least 30 seconds, so the thread ends even if
            // the update is never seen.
            for (int i = 0; i < 600 && !killed; ++i) {
                // Waits for the house update itself, so the connection is cut in the middle of the
                // save and not before it.
                q.SetSQL("select count(*) as N from information_schema.processlist where ID=" + saver
                         + " and INFO like 'update bdc_fcdjb%'");
                q.Open();
                if (q.FieldByName("N").AsInteger() > 0) {
                    q.SetSQL("KILL " + saver);
                    q.ExecSQL();
                    killed = true;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        sink.answer(ui::Answer::Yes);
        form->btnOKClick();
        // Joined before the flag is checked and before the lock is released, so the thread is done
        // with the captured locals.
        killer.join();
        lock.SetSQL("rollback");
        lock.ExecSQL();
        // Without a kill, the failure below would have some other cause and prove nothing.
        QVERIFY(killed);
        QCOMPARE(sink.texts().last(), QStringLiteral("销售不动产统一发票开票失败！"));
        // None of the tables that a sale writes keeps a row, which shows that the parts of the
        // save written before the cut went with it.
        for (const char *table : {"FP_BDC_ZB", "FP_BDC_PMMX", "BDC_YSKZXSDYB", "BDC_FCBGB", "BDC_DJBGQKB", "FP_BDC_JYFXX"})
            QCOMPARE(count(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))), 0);
        // Both segments are whole, so number 100 was not used up.
        QCOMPARE(value("select group_concat(concat(QSHM, '-', ZZHM) order by QSHM) from BDC_PJDT"),
                 QStringLiteral("100-199,200-299"));
        QCOMPARE(value("select FCSX from BDC_FCDJB where FCNM='H1'"), QStringLiteral("1"));
        QCOMPARE(edit(form, "edtFPHM")->text(), QStringLiteral("100"));
        // The entry stays; the retry goes through on a new connection.
        sink.clear();
        sink.answer(ui::Answer::Yes);
        form->btnOKClick();
        QVERIFY2(sink.texts().contains(QStringLiteral("销售不动产统一发票开票成功！")), qPrintable(sink.texts().join('|')));
        QCOMPARE(count("select count(*) from FP_BDC_ZB where FPHM=100"), 1);
        close(form);
    }

    // No style and No, then a printer that fails: the invoice stays saved,
    // the entry locked for the reprint, which loads the next number.
    void failedPrintOffersReprint()
    {
        // Takes away the style assignment from reset(), so the print has no style to use after the
        // invoice has been saved.
        db_->exec("delete from BM_CZYDYGSDYB");
        ui::ScriptedMessages sink;
        sink.answer(ui::Answer::Yes);  // confirmation
        sink.answer(ui::Answer::Ok);   // issued
        sink.answer(ui::Answer::No);   // no style: assign one now?
        TFrmkjfp_BDC *form = open(0);
        fill(form, {person("张三", "110", "1")}, {line("H1", "30", "100.00", "100")});
        form->btnOKClick();
        QCOMPARE(sink.texts().last(), QStringLiteral("打印失败！"));
        // The print comes after the save, and its failure does not take the invoice back.
        QCOMPARE(count("select count(*) from FP_BDC_ZB where FPHM=100"), 1);
        QCOMPARE(form->OkCaption(), QStringLiteral("重复打印"));
        // The entry is locked so that what is printed again stays what was saved.
        QVERIFY(!form->Control("dbgrdhWare_BDC")->isEnabled());

        db_->exec("insert into BM_CZYDYGSDYB (CZYBM, PJLXBM, PJBM, PJZGBM, DYSYBM, QYBJ) values (7, 1, 80001, 1, 9100, 1)");
        // The style is there now, but the folder of the PDF does not exist, so the print fails for
        // a second and different reason.
        reportoutput::setPdfFile(dir_.filePath("missing/folder/print.pdf"));
        form->btnOKClick();
        QCOMPARE(sink.texts().last(), QStringLiteral("打印失败！"));
        QCOMPARE(form->OkCaption(), QStringLiteral("重复打印"));

        // A path of its own instead of the one from init(), and one that can be written.
        reportoutput::setPdfFile(pdf("reprint"));
        form->btnOKClick();
        QCOMPARE(form->OkCaption(), QStringLiteral("打印"));
        QVERIFY(form->Control("dbgrdhWare_BDC")->isEnabled());
        QCOMPARE(edit(form, "edtFPHM")->text(), QStringLiteral("101"));
        QVERIFY(PdfText(pdf("reprint")).contains(QStringLiteral("张三")));
        // Three presses of OK made one invoice: the two reprints did not save it again.
        QCOMPARE(count("select count(*) from FP_BDC_ZB"), 1);
        close(form);
    }

    // Ten houses sold on one invoice, every line entered through the grid's
    // keys: the tenth line prints into the style's objects of line ten
    // (names ending in _010), the ninth into those of line nine, and no
    // other line lands there.
    void tenLinesThroughTheKeys()
    {
        const QString csbj = value("select ifnull(CSBJ, 'null') from BDC_BDCXMDJB where BDCXMNM='P1'");
        // Eight more houses, rooms 103 to 110, so that row n of the grid takes room 101 + n.
        // reset() deletes them before the next test.
        db_->exec(QStringLiteral("update BDC_BDCXMDJB set CSBJ=0 where BDCXMNM='P1';"
                                 "insert into BDC_FCDJB (FCNM, FCLXBM, DZBM, FH, JZMJ, ZXRQ, CZYBM, CZRQ, BDCXMNM, FCSX, CSBJ) "
                                 "values ('H3', 1, 1, '103', 50, 99991231, 1, 1, 'P1', 1, 0),"
                                 "('H4', 1, 1, '104', 50, 99991231, 1, 1, 'P1', 1, 0),"
                                 "('H5', 1, 1, '105', 50, 99991231, 1, 1, 'P1', 1, 0),"
                                 "('H6', 1, 1, '106', 50, 99991231, 1, 1, 'P1', 1, 0),"
                                 "('H7', 1, 1, '107', 50, 99991231, 1, 1, 'P1', 1, 0),"
                                 "('H8', 1, 1, '108', 50, 99991231, 1, 1, 'P1', 1, 0),"
                                 "('H9', 1, 1, '109', 50, 99991231, 1, 1, 'P1', 1, 0),"
                                 "('H10', 1, 1, '110', 50, 99991231, 1, 1, 'P1', 1, 0);"
                                 "update BM_CZYDYGSDYB set DYSYBM=9101 where CZYBM=7;"));
        QString objects;
        int top = 300;
        for (const char *name : {"XXJE", "DXJE"})
            objects += object(QString::fromLatin1(name), top += 300);
        for (int n : {9, 10})
            for (const char *prefix : {"LPH", "JE", "KXXZ"})
                objects += object(LineItemKey(QString::fromLatin1(prefix), n), top += 300);
        // replace, because the setup removes style 9100 but not 9101, and a row may be there
        // already.
        TMySQLQuery style(&db_->admin());
        style.SetSQL(QStringLiteral("replace into BM_DYSY (DYSYBM, DYSY, DYSYMS, DYSYNR, QYBJ) values "
                                    "(9101, '十行', '', :NR, 1)"));
        style.SetParam(QStringLiteral("NR"), QStringLiteral("<Papers><Paper id=\"1\" title=\"ten\"><QBPaper Width=\"21\" "
                                                            "Height=\"29.7\"/>") + objects + QStringLiteral("</Paper></Papers>"));
        style.ExecSQL();

        ui::ScriptedMessages sink;
        sink.answer(ui::Answer::Yes);
        TFrmkjfp_BDC *form = open(0);
        auto *grid = form->findChild<QTableWidget *>(QStringLiteral("dbgrdhWare_BDC"));
        for (int row = 0; row < 10; ++row) {
            // A new line is opened with Down from the last one, and the row count is checked
            // before typing into it.
            if (row > 0) {
                ClickGridCell(grid, row - 1, 6);
                PressOnGrid(grid, Qt::Key_Down);
                QCOMPARE(grid->rowCount(), row + 1);
            }
            // The amounts run from 1000.25 to 10000.25, different on each line, so an amount in
            // the PDF tells which line it came from.
            typeLine(grid, row, QString::number(101 + row), QString::number(1000 * (row + 1)) + QStringLiteral(".25"));
        }
        QVERIFY2(sink.texts().isEmpty(), qPrintable(sink.texts().join('|')));
        // 1000 to 10000 make 55000, and ten times 0.25 adds 2.50.
        QCOMPARE(edit(form, "edtKPJE_BDC")->text(), QStringLiteral("55,002.50"));
        InvoicePayers = {person("张三", "110", "1")};
        edit(form, "edtFKFMC_BDC")->setText(QStringLiteral("张三"));
        edit(form, "edt_NSRSBH_FKF_BDC")->setText(QStringLiteral("110"));
        QTest::mouseClick(form->Control("btnOK"), Qt::LeftButton);
        QVERIFY2(sink.texts().contains(QStringLiteral("销售不动产统一发票开票成功！")), qPrintable(sink.texts().join('|')));
        QCOMPARE(count("select count(*) from FP_BDC_PMMX where FPHM=100"), 10);
        QCOMPARE(value("select concat(FCNM, ':', JE) from FP_BDC_PMMX where FPHM=100 and XH=10"), QStringLiteral("H10:10000.25"));

        const QString text = PdfText(pdf("tenLinesThroughTheKeys"));
        for (const QString &s : {QStringLiteral("一路 110"), QStringLiteral("10000.25"), QStringLiteral("一路 109"),
                                 QStringLiteral("9000.25"), QStringLiteral("售房款"), QStringLiteral("55,002.50")})
            QVERIFY2(text.contains(s), qPrintable(s + " missing in:\n" + text));
        // None of these is part of a text expected above: 10000.25 does not contain 1000.25. A hit
        // therefore means that another line was printed.
        for (const QString &s : {QStringLiteral("一路 101"), QStringLiteral("1000.25"), QStringLiteral("一路 108")})
            QVERIFY2(!text.contains(s), qPrintable(s + " printed in:\n" + text));
        close(form);
        db_->exec(QStringLiteral("update BDC_BDCXMDJB set CSBJ=%1 where BDCXMNM='P1'").arg(csbj));
    }

    // The amount in words, on the form and on the printed invoice: nothing
    // is "零", a hundred thousand and ten jiao takes the 圆 form.
    void capitalWords_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("words");
        // An amount of zero can be issued too, and its words still have to be printed.
        QTest::newRow("nothing") << "0.00" << QStringLiteral("零");
        QTest::newRow("yuan and jiao") << "100000.10" << QStringLiteral("壹拾万圆壹角");
    }
    void capitalWords()
    {
        QFETCH(QString, amount);
        QFETCH(QString, words);
        // Adds the object for the words to style 9100, below the others. The style is not rebuilt
        // between tests, so the condition keeps the second data row from adding it twice.
        db_->exec(QStringLiteral("update BM_DYSY set DYSYNR=replace(DYSYNR, '</Paper>', "
                                 "'<O Name=\"DXJE\" Text=\"\" Left=\"500\" Top=\"6000\" Width=\"9000\" Height=\"250\"/></Paper>') "
                                 "where DYSYBM=9100 and DYSYNR not like '%DXJE%'"));
        ui::ScriptedMessages sink;
        sink.answer(ui::Answer::Yes);
        TFrmkjfp_BDC *form = open(0);
        // The total in words is read straight afterwards, before OK empties the entry.
        fill(form, {person("张三", "110", "1")}, {line("H1", "30", amount, "120.5")});
        QCOMPARE(edit(form, "edtHJDX_BDC")->text(), words);
        QTest::mouseClick(form->Control("btnOK"), Qt::LeftButton);
        QVERIFY2(sink.texts().contains(QStringLiteral("销售不动产统一发票开票成功！")), qPrintable(sink.texts().join('|')));
        const QString text = PdfText(pdf(QStringLiteral("capitalWords")));
        QVERIFY2(text.contains(words), qPrintable(words + " missing in:\n" + text));
        close(form);
    }

    // Builds the list of print values without form or database, for the line fields, the remark
    // and the receipt numbers.
    void printItems()
    {
        TRealEstatePrint p;
        p.mode = 0;
        p.remark = "备注";
        p.payers = {person("张三", "110", "0.5"), person("李四", "120", "0.5")};
        // Zero area and unit price print as nothing, and the amount is filled up to two decimals.
        TInvoiceLine presale;
        presale.mj = "0";
        presale.dj = "0";
        presale.je = "1234.5";
        // Area type 2 puts its name before the area, whose trailing zeros go: 120.5000 becomes
        // 120.5. An amount of 0 prints as nothing.
        TInvoiceLine sale;
        sale.mj = "120.5000";
        sale.mjlxsx = "2";
        sale.je = "0";
        p.lines = {presale, sale};
        QStringList items = BuildRealEstatePrintItems(p);
        // Mode 0 gives no entry at all for tax and receipt numbers, not even an empty one.
        QVERIFY(!items.filter(QRegularExpression("^(SE|SPHM)=")).size());
        for (const QString &i : {QStringLiteral("MJ_01="), QStringLiteral("DJ_01="), QStringLiteral("JE_01=1234.50"),
                                 QStringLiteral("MJ_02=套内面积 120.5"), QStringLiteral("JE_02="),
                                 QStringLiteral("BZ=备注  张三,110,李四,120")})
            QVERIFY2(items.contains(i), qPrintable(i));
        p.mode = 1;
        p.receipts = {TSpinfo{"5001", "", "", "", "", ""}, TSpinfo{"5002", "", "", "", "", ""}};
        // With one payer the remark lists no names and keeps just the two blanks after it. With
        // two payers it went on with their names and numbers.
        p.payers.removeLast();
        items = BuildRealEstatePrintItems(p);
        QVERIFY(items.contains(QStringLiteral("SPHM=5001,5002")));
        QVERIFY(items.contains(QStringLiteral("BZ=备注  ")));
    }
};

// Runs the tests, or acts as a workstation when the parent has set the database variable. That is
// decided before the test object exists, so a workstation uses the parent's database and does not
// set up one of its own.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("TAVIMO_RE_RACE_DB"))
        return raceChild();
    TestRealEstateIssue test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_realestateissue.moc"
