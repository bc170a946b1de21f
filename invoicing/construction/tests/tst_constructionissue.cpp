/*
 * Runs the issue, void and re-issue transactions and the invoice form against a private database
 * and compares the resulting rows, number stock, message boxes and PDF text with expected strings.
 * initTestCase seeds the lasting data (enterprises, projects, receipts, tax template, print
 * style), while init empties the invoice tables and refills the stock before each test or data
 * row, so number 300 is free again every time. The form also reads globals such as InvoicePayers
 * and the picked receipts, which init clears. Tests that change the monthly limit, a receipt or an
 * enterprise put it back before their final comparisons, because a failed QCOMPARE returns from
 * the function at once. The concurrency tests hold a row lock on a further connection until the
 * save under test is waiting for it.
 */
#include <QtTest>

#include <atomic>
#include <mutex>
#include <thread>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "constructionissue.h"
#include "constructionsave.h"
#include "datamodule.h"
#include "globals.h"
#include "messages.h"
#include "mysqlquery.h"
#include "pdftext.h"
#include "printitems.h"
#include "qbrender.h"
#include "servertime.h"
#include "sysparams.h"
#include "testdatabase.h"
#include "tfrmkjfp_jzy.h"

// Issuing, voiding and re-issuing construction invoices: the transactions on
// the private database, the checks, and the form's OK with its boxes scripted
// and its prints going to a PDF.
class TestConstructionIssue : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    // Declared after db_, so it is destroyed first: the data module goes while the database its
    // connections point to still exists.
    std::unique_ptr<TDM> dm_;
    // Server date as yyyyMMdd text, read once. It stamps the invoices and is pasted unquoted into
    // SQL, where the date columns hold plain numbers such as 20200101.
    QString today_;
    QTemporaryDir dir_;

    static QString object(const QString &name, int top)
    {
        // Only Top varies between objects, so every printed key gets a row of its own and its text
        // can be found separately in the PDF.
        return QStringLiteral("<O Name=\"%1\" Text=\"\" Left=\"500\" Top=\"%2\" Width=\"6000\" Height=\"250\"/>")
            .arg(name)
            .arg(top);
    }
    // A style printing the keys the tests read back.
    static QString style()
    {
        // The eight single keys and then twelve XMMC/JE pairs make 32 objects, 300 apart. The
        // first lands at 600 and the last at 300 + 32 * 300 = 9900.
        QString objects;
        int top = 300;
        for (const char *k : {"HM", "FKFMC", "XXJE", "DXJE", "ZBRBJ", "FBRBJ", "SE", "SPHM"})
            objects += object(QString::fromLatin1(k), top += 300);
        // The keys come from LineItemKey, as numbers above nine get no extra padding change: the
        // twelfth is XMMC_012. printItems fills all twelve rows.
        for (int i = 1; i <= 12; ++i) {
            objects += object(LineItemKey(QStringLiteral("XMMC"), i), top += 300);
            objects += object(LineItemKey(QStringLiteral("JE"), i), top += 300);
        }
        return QStringLiteral("<Papers><Paper id=\"1\" title=\"p\"><QBPaper Width=\"21\" Height=\"40\"/>") + objects
               + QStringLiteral("</Paper></Papers>");
    }

    // Operator 7's segments as "first-last@next", for example "300-399@300" after init and
    // "301-399@301" once 300 is issued. Operator 8's segment does not show up here.
    QString stock() { return rows("select concat(QSHM,'-',ZZHM,'@',DQSYHM) from BDC_PJDT where KPYBM=7 order by QSHM"); }
    QString rows(const QString &sql)
    {
        // Reads on the admin connection instead of the one under test, so the result does not come
        // from inside the tested connection's own transaction.
        TMySQLQuery q(&db_->admin());
        // The queries contain colons inside string literals, as in concat(XH,':',JE). With
        // parameter parsing on, these could be taken for named parameters.
        q.ParamCheck = false;
        q.SetSQL(sql);
        try {
            q.Open();
        } catch (const DbError &e) {
            // Logs the statement and the server's text before rethrowing, so a broken query can be
            // told from a failed expectation in the test output.
            qWarning() << e.Sql() << e.Message();
            throw;
        }
        // Only the first column is read and the rows are joined by blanks, hence the concat in
        // most queries. MySQL's concat yields NULL as soon as one argument is NULL, which is why
        // nullable columns are wrapped in ifnull.
        QStringList out;
        for (q.First(); !q.Eof(); q.Next())
            out << q.Fields(0).AsString();
        return out.join(QLatin1Char(' '));
    }

    static TJzInvoiceLine line(const QString &amount, const QString &project = QStringLiteral("J1"))
    {
        // A complete, valid line except for the receipt columns and the base, which stay empty.
        // Tests that need those fill them in afterwards.
        TJzInvoiceLine l;
        l.project = project;
        l.projectName = QStringLiteral("项目") + project;
        l.item = QStringLiteral("1");
        l.itemName = QStringLiteral("工程款");
        l.amount = amount;
        l.projectClass = QStringLiteral("200");
        return l;
    }
    TJzInvoice invoice(qint64 fphm, int mode, const QList<TJzInvoiceLine> &lines, int kindCode = -1)
    {
        // The defaults describe an invoice that saves without further setup in mode 0: an
        // enterprise payer, seeded parties, and kind 30001 series 1, which operator 7 has in
        // stock. Mode 1 with a positive amount also needs receipts if the project has a tax
        // template.
        TJzInvoice inv;
        inv.FPHM = fphm;
        inv.FPBM = 30001;
        inv.ZGBM = 1;
        inv.mode = mode;
        // Neither value is 1, so lines leave their receipt columns out unless a test sets lineKind
        // to 1 itself.
        inv.lineKind = mode == 1 ? 3 : 0;
        inv.kindCode = kindCode;
        inv.lines = lines;
        inv.payer.QYMC = QStringLiteral("client");
        inv.payer.NSRSBH = QStringLiteral("PAYER2");
        inv.payer.ZJLXBM = QStringLiteral("0");
        inv.payerName = QStringLiteral("client");
        inv.payerId = QStringLiteral("PAYER2");
        inv.payeeName = QStringLiteral("builder");
        inv.payeeId = QStringLiteral("PAYEE1");
        inv.CZRQ = today_;
        // A "1" followed by the number padded to eight digits, so 300 gives "100000300". Different
        // invoice numbers therefore get different stamps.
        inv.SBH = QStringLiteral("1%1").arg(fphm, 8, 10, QLatin1Char('0'));
        inv.operatorId = QStringLiteral("7");
        return inv;
    }
    static TSpinfo receipt(const char *sph)
    {
        // The number comes first; the last two values, 20001 and 1, are the kind and series the
        // seeded BDC_KP rows carry. All three are needed to select a receipt.
        return TSpinfo{QString::fromLatin1(sph), QString(), QString(), QString(), QStringLiteral("20001"), QStringLiteral("1")};
    }
    // An uploaded agent invoice of one line.
    void uploaded(int fphm, int fpbm, const QString &je, int kxxzbm = -1, int csbj = 0, int zfbj = 0)
    {
        // With the defaults the row is uploaded (CSBJ 0) and valid (ZFBJ 0), which is what a
        // re-issue source must be. The arg calls fill the lowest placeholder first, so their order
        // is number, kind, amount, CSBJ, ZFBJ, KXXZBM, although %5 stands before %4 in the text.
        // No party rows are written.
        db_->exec(QStringLiteral("insert into FP_BDC_ZB (FPHM,FPBM,ZGBM,XMLB,KPBJ,ZFBJ,BLBJ,CZRQ,CZYBM,SBH,JBLSH,CSBJ) "
                                 "values (%1,%2,1,200,2,%5,0,20200101,'7',1,0,%4);"
                                 "insert into FP_BDC_PMMX (FPHM,FPBM,ZGBM,XH,XMNM,JSXMBM,KXXZBM,JE) values "
                                 "(%1,%2,1,1,'J1',1,%6,%3);")
                      .arg(fphm)
                      .arg(fpbm)
                      .arg(je)
                      .arg(csbj)
                      .arg(zfbj)
                      .arg(kxxzbm));
    }
    TFrmkjfp_JZY *open(int mode)
    {
        // The mode must be set before the form is created and shown, because the form sets itself
        // up from this global.
        InvoiceFormMode = mode;
        auto *f = new TFrmkjfp_JZY;
        f->show();  // sets itself up for the mode, as from the menu
        edit(f, "edtSKFSBH_BDC")->setText(QStringLiteral("PAYEE1"));
        edit(f, "edtSKFMC_BDC")->setText(QStringLiteral("builder"));
        // The payer is held in two places, the global pick list and the form's text fields, so
        // both are filled. The caller owns the returned form and wraps it in a unique_ptr.
        InvoicePayers = {invoice(0, 0, {}).payer};
        edit(f, "edtFKFSBH_BDC")->setText(QStringLiteral("PAYER2"));
        edit(f, "edtFKFMC_BDC")->setText(QStringLiteral("client"));
        return f;
    }
    // The cast gives null if the named control is not a line edit, so a renamed or replaced
    // control crashes the test instead of passing it.
    static QLineEdit *edit(TFrmkjfp_JZY *f, const char *name) { return qobject_cast<QLineEdit *>(f->Control(name)); }
    static void addLine(TFrmkjfp_JZY *f, const QString &amount, const QString &name = QStringLiteral("项目J1"))
    {
        // Fills the cells the way a picked project and item would, with the amount last. The
        // project key stays J1 even when another name is given, so the name can serve as a marker
        // in the printed text.
        const int r = f->AppendLine();
        f->SetCell(r, TFrmkjfp_JZY::colGcxmnm, QStringLiteral("J1"));
        f->SetCell(r, TFrmkjfp_JZY::colGcxmmc, name);
        f->SetCell(r, TFrmkjfp_JZY::colJsxmbm, QStringLiteral("1"));
        f->SetCell(r, TFrmkjfp_JZY::colJsxmmc, QStringLiteral("工程款"));
        f->SetCell(r, TFrmkjfp_JZY::colXMLB, QStringLiteral("200"));
        f->SetCell(r, TFrmkjfp_JZY::colJE, amount);
    }
    QString printTo(const QString &name)
    {
        const QString pdf = dir_.filePath(name);
        // Deletes an earlier file of that name, so a later PdfText cannot succeed on the output of
        // a previous print.
        QFile::remove(pdf);
        reportoutput::setPdfFile(pdf);
        return pdf;
    }
    void linkStyle(bool linked)
    {
        // The link ties operator 7 and kind 30001 series 1 to style 77 from the seed. Without it
        // PrintInvoice finds no style for the invoice, which the reprint test uses to make
        // printing fail.
        db_->exec(linked ? QStringLiteral("replace into BM_CZYDYGSDYB (CZYBM,PJLXBM,PJBM,PJZGBM,DYSYBM,QYBJ) values (7,1,30001,1,77,1)")
                         : QStringLiteral("delete from BM_CZYDYGSDYB"));
    }
    // Kills the connection whose statement waits for a lock another holds.
    static void killWaiter(TestDatabase &db, const QString &victim, std::atomic<bool> &killed)
    {
        // Works on a connection of its own: the victim's is blocked inside the save, and the
        // holder's must keep its lock.
        TMySQLServer s;
        db.configure(s);
        s.Connect();
        TMySQLQuery k(&s);
        QElapsedTimer waited;
        waited.start();
        // Gives up after 40 seconds, so a save that never blocks leaves killed false and fails the
        // test instead of hanging it.
        while (!killed && waited.elapsed() < 40000) {
            // A statement running for more than 300 ms is taken to be the one stuck on the lock;
            // the save's other statements are expected to finish well below that.
            k.SetSQL(QStringLiteral("select count(*) from information_schema.processlist where COMMAND='Query' and "
                                    "TIME_MS>300 and ID=") + victim);
            k.Open();
            if (k.Fields(0).AsInteger() > 0) {
                // Kills the whole connection, not just the statement, so the server rolls back the
                // open transaction and the client must reconnect before it can save again.
                k.SetSQL(QStringLiteral("kill connection ") + victim);
                k.ExecSQL();
                killed = true;
            }
            QThread::msleep(5);
        }
    }
    static QString connectionId(TMySQLServer &s)
    {
        // Has to run before the save starts, since the connection cannot answer a second query
        // while a statement of its own is blocked.
        TMySQLQuery q(&s);
        q.SetSQL(QStringLiteral("select connection_id()"));
        q.Open();
        return q.Fields(0).AsString();
    }

private slots:
    void initTestCase()
    {
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        // Hands the private database's address to the program's globals. This must come before
        // ConnectAllServers, which would otherwise connect with whatever these held before.
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        // Operator 7 is the one whose stock init creates, so form and direct saves draw on the
        // same segment.
        OperatorId = QStringLiteral("7");
        OperatorName = QStringLiteral("开票员七");
        today_ = GetServerDate();
        // Q1 is the payee and owner of receipts 501 (30 left) and 502 (40 left); Q3 owns 503,
        // which serves as a foreign receipt. J1 differs from J2 and J3 in GCLXBM, 1 against 2, and
        // only the latter two fall under the sporadic works limits. The projects share template 9
        // with a single 5% line, so the tax on 1100 is 55.00. Project J9, used elsewhere, is
        // deliberately absent here and so has no template.
        db_->exec(QStringLiteral(
            "delete from BDC_PJDT; delete from BM_PJBM where PJBM in (30001,30002,20001);"
            "delete from BM_PZZGB where PJBM in (30001,30002,20001);"
            "insert into BM_PJBM (PJLX,PJBM,PJMC,QYBJ) values (1,30001,'建筑业发票',1),(1,30002,'建筑业二',1);"
            "insert into BM_PZZGB (PJLXBM,PJBM,PJZGBM,PJZGMC,PJDM,QYBJ) values (1,30001,1,'A','1440001',1),"
            "(1,30002,1,'B','1440002',1);"
            "delete from BDC_SWDJZB where QYNM in ('Q1','Q2','Q3');"
            "insert into BDC_SWDJZB (QYNM,NSRSBH,QYID,QYMC,DJZCLXBM,CZFPBM,SWBMBM,MZHBJ) values "
            "('Q1','PAYEE1','1','builder',1,1,1,2),('Q2','PAYER2','2','client',1,1,1,2),('Q3','OTHER3','3','other',1,1,1,2);"
            "delete from BDC_JZXMDJB where JZXMNM in ('J1','J2','J3');"
            "insert into BDC_JZXMDJB (JZXMNM,JZXMMC,XMLXBM,XMZTBM,DZ,CZFPBM,XMYTBM,GCLXBM,CBFSBM,JZXMNM_ZBGC,"
            "JZXMNM_SJ,QYNM_SGDW,XMLBBM,CSBJ,XMMBBM) values ('J1','项目J1',1,1,'a',1,1,1,1,'J1','J1','Q1',200,0,9),"
            "('J2','零星二',1,1,'a',1,1,2,1,'J2','J2','Q1',200,0,9),('J3','零星三',1,1,'a',1,1,2,1,'J3','J3','Q1',200,0,9);"
            "delete from BM_HYMB where MBBM=9;"
            "insert into BM_HYMB (MBBM,XH,ZSPMBM,YSJCBM,DKDJBJ,SL,JSGSBM,DFJSBJ,ZSXH,FSXH,NSQXBM,BL) values "
            "(9,'1',1020100,1,1,0.05,0,0,'1','1',1,1);"
            "insert into BDC_KP (SPH,PZBM,ZGBM,YHBM,YHZH,KPRQ,KPSJ,KPJE,CZRQ,QYNM,SBH,XH,ZT) values "
            "(501,20001,1,1,1,20200101,1,30,20200101,'Q1',1,1,0),(502,20001,1,1,1,20200101,1,40,20200101,'Q1',2,1,0),"
            "(503,20001,1,1,1,20200101,1,40,20200101,'Q3',3,1,0);"
            "insert into BDC_ZSQK (CZRQ,QYNM,SBH,XH,CZYBM,DJZCLXBM,CZFPBM,SSQSRQ,SSZZRQ,ZSPMBM,YSJCBM,KPRQ,YZSJ,SL,DKDJBM) "
            "values (20200101,'Q1',1,1,7,1,1,1,1,1020100,1,1,30,0.05,3),(20200101,'Q1',2,1,7,1,1,1,1,1020100,1,1,40,0.05,3),"
            "(20200101,'Q3',3,1,7,1,1,1,1,1020100,1,1,40,0.05,3);"
            "insert into BM_DYSY (DYSYBM,DYSY,DYSYNR,QYBJ) values (77,'建筑业',") + db_->admin().QuoteString(style())
                  + QStringLiteral(",1);"));
        // High enough that the monthly limit stays out of the way. Tests that lower it must set
        // this value again, since init does not.
        QVERIFY(SetSysParam(QStringLiteral("400"), QStringLiteral("jzyzkje"), QStringLiteral("100000000")));
        QVERIFY(dir_.isValid());
    }
    void cleanupTestCase() { reportoutput::setPdfFile(QString()); }
    void init()
    {
        // Empties the tables the transactions write. Operator 7 gets 300 to 399 of kind 30001 and
        // operator 8 gets 900 to 909 of kind 30002, so 400 and 905 are numbers operator 7 does not
        // hold. Seeded receipts, enterprises and settings are left alone.
        db_->exec(QStringLiteral(
            "delete from FP_BDC_ZB; delete from FP_BDC_PMMX; delete from FP_BDC_JYFXX; delete from ZS_BDC_FXMNSMX;"
            "delete from bdc_jzfpdeck; delete from JC_WTLRD_BD; delete from BDC_QTWKPBKYE; delete from BDC_PJDT;"
            "insert into BDC_PJDT (PJLX,PJBM,ZGBM,QSHM,KPYBM,DQSYHM,PJSL,ZZHM,ZZSYBJ) values "
            "(1,30001,1,300,7,300,100,399,1),(1,30002,1,900,8,900,10,909,1);"));
        linkStyle(true);
        printTo(QStringLiteral("default.pdf"));
        // These globals outlive a form, so picks left by one test would otherwise reach the next
        // one's OK.
        InvoicePayers.clear();
        PickedReceiptsConstruction.clear();
        ChosenProjectKey.clear();
    }

    // Kind 92 draws on the audit rows oldest first and its void gives back
    // newest first; a red-letter kind-91 invoice gives back, its void takes again.
    void balancesOnIssueAndVoid()
    {
        // Two audit rows, A with 1000 and B with 500, and one kind-91 row that has 500 left of
        // 1000. The partly used row leaves room for the red-letter invoice to give something back.
        db_->exec(QStringLiteral("insert into JC_WTLRD_BD (XLH_FZBH,XH,XMLBBM,XLH_BDBH,XMJE,XMYE,ZFRQ,CZYBM_ZFR,CSBJ) "
                                 "values ('A',1,200,'J1',1000,1000,0,0,0),('B',1,200,'J1',500,500,0,0,0);"
                                 "insert into BDC_QTWKPBKYE (CZRQ_MX,CZYBM_MX,SBH_MX,XH_MX,XH,XMLBBM,XMNM,XMJE,XMYE,"
                                 "ZFRQ,CZYBM_ZFR,CSBJ) values (1,1,'1',1,1,200,'J1',1000,500,0,0,0)"));
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        QString error;
        // 700 + 500 = 1200 is drawn across the rows: A gives its whole 1000 and B the remaining
        // 200, leaving 0.00 and 300.00. Both rows move to CSBJ 2 because both were changed.
        QVERIFY2(SaveConstructionInvoice(q, invoice(300, 0, {line("700"), line("500.00")}, 92), error), qPrintable(error));
        QCOMPARE(rows("select concat(XMYE,'/',CSBJ) from JC_WTLRD_BD order by XLH_FZBH"), QStringLiteral("0.00/2 300.00/2"));
        QCOMPARE(rows("select concat(XH,':',JE,':',KXXZBM,':',ifnull(SPH,'-')) from FP_BDC_PMMX order by XH"),
                 QStringLiteral("1:700.00:92:- 2:500.00:92:-"));
        // KPBJ 3 marks a self-issued invoice (an agent invoice gets 2), and CSBJ 2 with ZFBJ 0 is
        // the state in which it may still be voided.
        QCOMPARE(rows("select concat(KPBJ,'/',XMLB,'/',CSBJ,'/',ZFBJ) from FP_BDC_ZB"), QStringLiteral("3/200/2/0"));
        // The payer's row comes first with FKFBJ 1 and its enterprise Q2, then the payee's with
        // Q1. ZBRBJ is 0 for a payer who is not the prime contractor and 1 for a payee who is not
        // a sub-contractor.
        QCOMPARE(rows("select concat(XH,':',FKFBJ,':',QYNM_FKF,':',ZBRBJ,':',cast(BL as signed)) from FP_BDC_JYFXX order by XH"),
                 QStringLiteral("1:1:Q2:0:1 2:0:Q1:1:1"));
        QCOMPARE(stock(), QStringLiteral("301-399@301"));

        // The void puts back the same 1200: 200 to B, which is then full at 500, and 1000 to A.
        // The number is not returned to the stock.
        QVERIFY2(VoidConstructionInvoice(q, 300, 30001, 1, today_, QStringLiteral("7"), error), qPrintable(error));
        QCOMPARE(rows("select XMYE from JC_WTLRD_BD order by XLH_FZBH"), QStringLiteral("1000.00 500.00"));
        QCOMPARE(rows(QStringLiteral("select concat(ZFBJ,'/',ZFR,'/',CSBJ,'/',zfrq=") + today_ + QStringLiteral(") from FP_BDC_ZB")),
                 QStringLiteral("1/7/2/1"));
        // once voided there is nothing left to void
        QVERIFY(!VoidConstructionInvoice(q, 300, 30001, 1, today_, QStringLiteral("7"), error));
        // An invoice already void is refused with the same text as one in upload, since both fail
        // the one condition on ZFBJ and CSBJ.
        QCOMPARE(error, QStringLiteral("发票在传送状态，不允许作废！"));

        // A negative amount runs the balance the other way: issuing -300 raises 500 to 800, and
        // voiding it takes the 300 off again.
        QVERIFY2(SaveConstructionInvoice(q, invoice(301, 0, {line("-300")}, 91), error), qPrintable(error));
        QCOMPARE(rows("select XMYE from BDC_QTWKPBKYE"), QStringLiteral("800.00"));
        QVERIFY2(VoidConstructionInvoice(q, 301, 30001, 1, today_, QStringLiteral("7"), error), qPrintable(error));
        QCOMPARE(rows("select XMYE from BDC_QTWKPBKYE"), QStringLiteral("500.00"));
        // an upload staged it: refused, nothing changed
        QVERIFY2(SaveConstructionInvoice(q, invoice(302, 0, {line("100")}), error), qPrintable(error));
        db_->exec(QStringLiteral("update FP_BDC_ZB set CSBJ=3 where FPHM=302"));
        QVERIFY(!VoidConstructionInvoice(q, 302, 30001, 1, today_, QStringLiteral("7"), error));
        QCOMPARE(rows("select ZFBJ from FP_BDC_ZB where FPHM=302"), QStringLiteral("0"));
    }

    // A person payer, collection lines with their receipt columns, and a
    // payer no enterprise has.
    void partiesAndCollectionLines()
    {
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        QString error;
        TJzInvoice inv = invoice(300, 0, {line("100")});
        // Line kind 1 is what makes the receipt columns reach FP_BDC_PMMX. The base "150" lands in
        // SE as 150.00, and the series left empty is stored as 0.
        inv.lineKind = 1;
        inv.lines[0].base = QStringLiteral("150");
        inv.lines[0].receiptNo = QStringLiteral("77");
        inv.lines[0].receiptKind = QStringLiteral("20001");
        // Clears the enterprise data of the payer first. The person is then described by name,
        // document type 1 and document number, and these are what the payer's row must hold.
        inv.payer = Tjyfinfo{};
        inv.payer.XM = QStringLiteral("张三");
        inv.payer.ZJLXBM = QStringLiteral("1");
        inv.payer.ZJH = QStringLiteral("110101");
        inv.payerName = QStringLiteral("张三");
        inv.subContractor = true;
        QVERIFY2(SaveConstructionInvoice(q, inv, error), qPrintable(error));
        QCOMPARE(rows("select concat(SPH,'/',PZBM,'/',ZGBM_ZG,'/',SE) from FP_BDC_PMMX"), QStringLiteral("77/20001/0/150.00"));
        // With subContractor set the payee's ZBRBJ turns to 0, where an ordinary payee gets 1. The
        // payee has no document columns, so they read as "-".
        QCOMPARE(rows("select concat(FKFBJ,':',ifnull(ZJH_FKF,'-'),':',ifnull(ZJLXBM_FKF,'-'),':',ZBRBJ,':',MC) from "
                      "FP_BDC_JYFXX order by XH"),
                 QStringLiteral("1:110101:1:0:张三 0:-:-:0:builder"));

        inv = invoice(301, 0, {line("100")});
        inv.payerId = QStringLiteral("NOBODY");
        // Taken after 300 was issued, so it reads 301-399@301. The refused save must leave it so:
        // a number cut out before the party check failed has to come back with the rollback.
        const QString before = stock();
        QVERIFY(!SaveConstructionInvoice(q, inv, error));
        QVERIFY2(error.contains(QStringLiteral("NOBODY")), qPrintable(error));
        QCOMPARE(db_->count(QStringLiteral("select count(*) from FP_BDC_ZB where FPHM=301")), 0);
        QCOMPARE(stock(), before);
        // a number outside the operator's stock
        QVERIFY(!SaveConstructionInvoice(q, invoice(905, 1, {line("100")}), error));
        // The one header left is invoice 300, so neither refusal left a row behind.
        QCOMPARE(db_->count(QStringLiteral("select count(*) from FP_BDC_ZB")), 1);
    }

    // 55.00 of tax over receipts with 30.00 and 40.00 left: 30.00 and 25.00,
    // the bases adding up to the invoice's.
    void agentTaxLines()
    {
        const TSpinfoarr both{receipt("501"), receipt("502")};
        // The tax on 1100 at 5% is 55.00. Receipts with 30 + 40 = 70 cover it (0), 501 alone with
        // 30 does not (1), and no receipts at all is a result of its own (2).
        QCOMPARE(CheckReceiptsCoverTax(QStringLiteral("J1"), both, Money::fromYuan(1100)), 0);
        QCOMPARE(CheckReceiptsCoverTax(QStringLiteral("J1"), {receipt("501")}, Money::fromYuan(1100)), 1);
        QCOMPARE(CheckReceiptsCoverTax(QStringLiteral("J1"), {}, Money::fromYuan(1100)), 2);
        QVERIFY(ReceiptsBelongToPayee(QStringLiteral("501,502"), both, QStringLiteral("PAYEE1")));
        // Receipt 503 belongs to Q3, so one foreign receipt is enough to refuse the pair. An empty
        // text is refused too, even though receipts are picked.
        QVERIFY(!ReceiptsBelongToPayee(QStringLiteral("501,503"), {receipt("501"), receipt("503")}, QStringLiteral("PAYEE1")));
        QVERIFY(!ReceiptsBelongToPayee(QString(), both, QStringLiteral("PAYEE1")));

        TMySQLQuery q(&DM->mysqlsrvrSelect);
        QString error;
        TJzInvoice inv = invoice(300, 1, {line("600"), line("500")});
        inv.receipts = both;
        // Receipts are used up in pick order: 501 gives its 30.00, which at 5% stands for a base
        // of 600.00, and 502 gives the other 25.00 for 500.00. The bases match the line amounts
        // only by the choice of numbers; the split follows the receipts, not the lines.
        QVERIFY2(SaveConstructionInvoice(q, inv, error), qPrintable(error));
        QCOMPARE(rows("select concat(XH,':',YSSR,':',YZSJ,':',SBH_ZS,':',DKDJBM,':',FPHM) from ZS_BDC_FXMNSMX order by XH"),
                 QStringLiteral("1:600.00:30.00:1:3:300 2:500.00:25.00:2:3:300"));
        // what is left: 15.00 on the second receipt
        QCOMPARE(CheckReceiptsCoverTax(QStringLiteral("J1"), both, Money::fromYuan(300)), 0);
        // 320 would need 16.00 of tax against the 15.00 left, whereas the 300 above needs exactly
        // 15.00, so an exact fit is accepted.
        QCOMPARE(CheckReceiptsCoverTax(QStringLiteral("J1"), both, Money::fromYuan(320)), 1);
        // a red-letter agent invoice writes its negative tax without a receipt
        inv = invoice(301, 1, {line("-100")});
        // The invoice names no receipts, and 5% of -100 is written as -5.00 with SBH_ZS null. A
        // negative total therefore does not need receipts to cover it.
        QVERIFY2(SaveConstructionInvoice(q, inv, error), qPrintable(error));
        QCOMPARE(rows("select concat(YSSR,':',YZSJ,':',ifnull(SBH_ZS,'-')) from ZS_BDC_FXMNSMX where FPHM=301"),
                 QStringLiteral("-100.00:-5.00:-"));
    }

    void sporadicLimits_data()
    {
        QTest::addColumn<QString>("lxgcxe");
        QTest::addColumn<QString>("pairLimit");
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<int>("expected");
        // A missing limit counts as nothing allowed, not as unlimited: even 0.01 on sporadic works
        // is refused. The next row shows that J1 is not subject to the limits at all.
        QTest::newRow("no limit set") << QString() << QString() << "J2" << "0.01" << 1;
        QTest::newRow("not sporadic works") << QString() << QString() << "J1" << "99999" << 0;
        // 300 valid on the project, any date and parties
        QTest::newRow("project within") << "1500" << "100000" << "J2" << "1200" << 0;
        QTest::newRow("project over") << "1500" << "100000" << "J2" << "1200.01" << 1;
        // 200 between the pair within the window (today and yesterday), J3 included
        QTest::newRow("pair within") << "100000" << "1000" << "J2" << "800" << 0;
        QTest::newRow("pair over") << "100000" << "1000" << "J2" << "800.01" << 2;
    }
    void sporadicLimits()
    {
        QFETCH(QString, lxgcxe);
        QFETCH(QString, pairLimit);
        QFETCH(QString, project);
        QFETCH(QString, amount);
        QFETCH(int, expected);
        // Removes limits left by an earlier data row, since init does not touch the settings;
        // otherwise the first case could find one.
        db_->exec(QStringLiteral("delete from BM_XTQXKZ where MKBM=600"));
        if (!lxgcxe.isEmpty()) {
            QVERIFY(SetSysParam(QStringLiteral("600"), QStringLiteral("lxgcxe"), lxgcxe));
            QVERIFY(SetSysParam(QStringLiteral("600"), QStringLiteral("tydwlxgcxe"), pairLimit));
            // A window of 2 days covers today and yesterday, so the invoice dated two days back
            // falls just outside it.
            QVERIFY(SetSysParam(QStringLiteral("600"), QStringLiteral("tydwlxgcxezq"), QStringLiteral("2")));
        }
        const QString yesterday = QDate::fromString(today_, QStringLiteral("yyyyMMdd")).addDays(-1).toString(QStringLiteral("yyyyMMdd"));
        const QString before = QDate::fromString(today_, QStringLiteral("yyyyMMdd")).addDays(-2).toString(QStringLiteral("yyyyMMdd"));
        // (number, date, project, payer, amount, void)
        const QList<std::tuple<int, QString, QString, QString, int, int>> invoices{
            {1, today_, "J2", "Q2", 100, 0},    {2, yesterday, "J3", "Q2", 100, 0}, {3, before, "J2", "Q2", 100, 0},
            {4, today_, "J2", "Q3", 100, 0},    {5, today_, "J2", "Q2", 5000, 1}, {6, today_, "J1", "Q2", 7000, 0}};
        // For the project limit invoices 1, 3 and 4 count on J2, 300 in all, and 1500 - 300 leaves
        // 1200. For the pair limit 1 and 2 count, 200 in all, and 1000 - 200 leaves 800. Number 5
        // is void, number 6 is on J1, and number 4 has another payer, so it is missing from the
        // pair's sum. Each case then tests the exact remainder and one cent more.
        for (const auto &[n, date, xm, payer, je, zfbj] : invoices)
            db_->exec(QStringLiteral("insert into FP_BDC_ZB (FPHM,FPBM,ZGBM,XMLB,KPBJ,ZFBJ,BLBJ,CZRQ,SBH,JBLSH) values "
                                     "(%1,30001,1,200,2,%6,0,%2,1,0);insert into FP_BDC_PMMX (FPHM,FPBM,ZGBM,XH,XMNM,JE) "
                                     "values (%1,30001,1,1,'%3',%5);insert into FP_BDC_JYFXX (FPHM,FPBM,ZGBM,XH,QYNM_FKF,"
                                     "FKFBJ,ZBRBJ,BL) values (%1,30001,1,1,'%4',1,0,1),(%1,30001,1,2,'Q1',0,1,1)")
                          .arg(n)
                          .arg(date, xm, payer)
                          .arg(je)
                          .arg(zfbj));
        QCOMPARE(CheckSporadicWorksLimits(project, QStringLiteral("PAYER2"), QStringLiteral("PAYEE1"), Money::parse(amount)),
                 expected);
    }

    // The equal-amount re-issue, its void, and what it refuses.
    void equalAmountReissue()
    {
        uploaded(900, 30002, QStringLiteral("1000.00"));
        uploaded(800, 30002, QStringLiteral("500"), -1, 2);       // not uploaded yet
        uploaded(801, 30002, QStringLiteral("500"), -1, 0, 1);    // void
        uploaded(802, 30002, QStringLiteral("500"), 92);          // audit kind only
        // 803 was not created at all; the other three each miss one condition, so the list stays
        // empty for a different reason each time.
        for (qint64 n : {800, 801, 802, 803})
            QVERIFY(FindReissueSources(DM->mysqlsrvrUpdate, n).isEmpty());
        const QList<TReissueSource> found = FindReissueSources(DM->mysqlsrvrUpdate, 900);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].JE, Money::fromYuan(1000));
        QCOMPARE(found[0].PJMC, QStringLiteral("建筑业二"));

        QString error;
        // Two cents short of the source's 1000.00 is refused. The next save uses number 300 again,
        // so this refusal must not have consumed it.
        TJzInvoice inv = invoice(300, 1, {line("999.98")});
        QVERIFY(!SaveEqualAmountReissue(DM->mysqlsrvrUpdate, inv, found[0], error));
        QCOMPARE(error, QStringLiteral("等额重开的发票金额不相等！"));
        // The totals are compared, not the lines: 600 + 400.00 in two lines replaces a source of
        // one line over 1000.
        inv = invoice(300, 1, {line("600"), line("400.00")});
        QVERIFY2(SaveEqualAmountReissue(DM->mysqlsrvrUpdate, inv, found[0], error), qPrintable(error));
        QCOMPARE(rows("select concat(KPBJ,'/',XMLB,'/',CSBJ) from FP_BDC_ZB where FPHM=300"), QStringLiteral("2/200/2"));
        // Empty receipt columns are stored as 0 and 0.00 here, unlike the null SPH of an ordinary
        // self-issued line.
        QCOMPARE(rows("select concat(KXXZBM,'/',SPH,'/',SE) from FP_BDC_PMMX where FPHM=300 order by XH"),
                 QStringLiteral("0/0/0.00 0/0/0.00"));
        // The source is void but keeps CSBJ 0, while the new invoice and the link row carry CSBJ
        // 2.
        QCOMPARE(rows("select concat(ZFBJ,'/',CSBJ) from FP_BDC_ZB where FPHM=900"), QStringLiteral("1/0"));
        const QString guid = rows("select GUID from bdc_jzfpdeck where FPHM_Y=900 and FPBM_Y=30002 and FPHM_X=300 and "
                                  "FPBM_X=30001 and CSBJ=2");
        // A GUID has 36 characters with its hyphens; the enclosing braces make it 38.
        QCOMPARE(guid.size(), 38);
        QVERIFY(guid.startsWith(QLatin1Char('{')) && guid.endsWith(QLatin1Char('}')));
        QCOMPARE(db_->count(QStringLiteral("select count(*) from ZS_BDC_FXMNSMX")), 0);
        {
            // The re-issue manages its transaction by switching autocommit on the server
            // connection. Were it left off, later statements on this shared connection would stay
            // uncommitted.
            TMySQLQuery ac(&DM->mysqlsrvrUpdate);
            ac.SetSQL(QStringLiteral("select @@autocommit"));
            ac.Open();
            QCOMPARE(ac.Fields(0).AsInteger(), 1);
        }
        // replaced once, it cannot be replaced again
        QVERIFY(!SaveEqualAmountReissue(DM->mysqlsrvrUpdate, invoice(301, 1, {line("1000")}), found[0], error));
        QCOMPARE(db_->count(QStringLiteral("select count(*) from FP_BDC_ZB where FPHM=301")), 0);

        // The void runs on another connection than the re-issue. It makes the source valid again
        // with the open date 99991231 and no voiding operator, and deletes the link, so the source
        // could be replaced anew.
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        QVERIFY2(VoidConstructionInvoice(q, 300, 30001, 1, today_, QStringLiteral("7"), error), qPrintable(error));
        QCOMPARE(rows("select concat(ZFBJ,'/',zfrq,'/',ifnull(ZFR,'-'),'/',CSBJ) from FP_BDC_ZB where FPHM=900"),
                 QStringLiteral("0/99991231/-/0"));
        QCOMPARE(db_->count(QStringLiteral("select count(*) from bdc_jzfpdeck")), 0);
    }

    // A number no segment of the operator holds: nothing written, autocommit back on.
    void reissueOutsideStock()
    {
        uploaded(900, 30002, QStringLiteral("1000"));
        const TReissueSource source = FindReissueSources(DM->mysqlsrvrUpdate, 900).value(0);
        QString error;
        ui::ScriptedMessages boxes;
        // 905 lies outside operator 7's segment, so the save fails on the number although amount
        // and source are fine. The single header and ZFBJ 0 afterwards are the source's own,
        // untouched.
        QVERIFY(!SaveEqualAmountReissue(DM->mysqlsrvrUpdate, invoice(905, 1, {line("1000")}), source, error));
        QCOMPARE(db_->count(QStringLiteral("select count(*) from FP_BDC_ZB")), 1);
        QCOMPARE(db_->count(QStringLiteral("select count(*) from bdc_jzfpdeck")), 0);
        QCOMPARE(rows("select ZFBJ from FP_BDC_ZB"), QStringLiteral("0"));
        TMySQLQuery ac(&DM->mysqlsrvrUpdate);
        ac.SetSQL(QStringLiteral("select @@autocommit"));
        ac.Open();
        QCOMPARE(ac.Fields(0).AsInteger(), 1);
    }

    // Two workstations at once: one invoice per number, one re-issue per source.
    void concurrentSaves()
    {
        uploaded(900, 30002, QStringLiteral("1000"));
        const TReissueSource source = FindReissueSources(DM->mysqlsrvrUpdate, 900).value(0);
        // The first round has both threads issue the same number, 300. The second gives them
        // different numbers, 310 and 311, for one source, so there it is the source and not the
        // number that lets only one through.
        for (bool reissue : {false, true}) {
            std::atomic<int> saved = 0;
            auto work = [&](qint64 number) {
                // Each thread connects for itself, as two workstations would; sharing a connection
                // would put both saves into one session.
                TMySQLServer s;
                db_->configure(s);
                s.Connect();
                QString error;
                // a project without a tax template: no receipts needed
                TJzInvoice inv = invoice(number, 1, {line("1000", QStringLiteral("J9"))});
                TMySQLQuery q(&s);
                if (reissue ? SaveEqualAmountReissue(s, inv, source, error) : SaveConstructionInvoice(q, inv, error))
                    ++saved;
            };
            std::thread a(work, reissue ? 310 : 300), b(work, reissue ? 311 : 300);
            a.join();
            b.join();
            QCOMPARE(int(saved), 1);
        }
        // One invoice from each round: 300 and either 310 or 311.
        QCOMPARE(db_->count(QStringLiteral("select count(*) from FP_BDC_ZB where FPBM=30001")), 2);
        QCOMPARE(db_->count(QStringLiteral("select count(*) from bdc_jzfpdeck")), 1);
    }

    // Two workstations draw the last 100.00 of receipt 504 at once (the
    // template's 5% of 2000.00). A third connection holds the receipt's line
    // until both wait for it, so each has read (its snapshot taken) before the
    // other commits: one invoice is saved, the other refused, leaving nothing.
    void twoWorkstationsDrawOneReceiptsLastTax()
    {
        // The second stock segment lets the threads cut their numbers, 300 and 500, from different
        // rows. With one segment they would already queue for the stock and not both reach the
        // receipt's lock.
        db_->exec(QStringLiteral(
            "insert into BDC_PJDT (PJLX,PJBM,ZGBM,QSHM,KPYBM,DQSYHM,PJSL,ZZHM,ZZSYBJ) values (1,30001,1,500,7,500,10,509,1);"
            "insert into BDC_KP (SPH,PZBM,ZGBM,YHBM,YHZH,KPRQ,KPSJ,KPJE,CZRQ,QYNM,SBH,XH,ZT) values "
            "(504,20001,1,1,1,20200101,1,100,20200101,'Q1',4,1,0);"
            "insert into BDC_ZSQK (CZRQ,QYNM,SBH,XH,CZYBM,DJZCLXBM,CZFPBM,SSQSRQ,SSZZRQ,ZSPMBM,YSJCBM,KPRQ,YZSJ,SL,DKDJBM) "
            "values (20200101,'Q1',4,1,7,1,1,1,1,1020100,1,1,100,0.05,3);"));
        TMySQLServer holder;
        db_->configure(holder);
        holder.Connect();
        TMySQLQuery lock(&holder);
        // The transaction has to be opened with the select: under autocommit the row lock would be
        // released as soon as the statement ended.
        lock.SetSQL(QStringLiteral("begin; select * from BDC_ZSQK where QYNM='Q1' and SBH=4 for update"));
        lock.Open();
        std::atomic<int> saved = 0;
        std::mutex guard;
        QStringList refusals;
        auto work = [&](qint64 number) {
            TMySQLServer s;
            db_->configure(s);
            s.Connect();
            TJzInvoice inv = invoice(number, 1, {line("2000")});
            inv.receipts = {receipt("504")};
            TMySQLQuery q(&s);
            QString error;
            if (SaveConstructionInvoice(q, inv, error)) {
                ++saved;
            } else {
                // Both threads may be refused, and QStringList is not built for concurrent writes,
                // so the append is guarded.
                std::lock_guard<std::mutex> locked(guard);
                refusals << error;
            }
        };
        std::thread a(work, 300), b(work, 500);
        // Waits until both saves are blocked before the rollback lets them go. Releasing earlier
        // could let one finish before the other has read, and the race would not take place. The
        // count is kept and checked only after the threads are joined.
        const int waiting = db_->waitForLockWaiters(2);
        lock.SetSQL(QStringLiteral("rollback;"));
        lock.ExecSQL();
        a.join();
        b.join();
        // The results are read first and the extra receipt is deleted before anything is compared.
        // init does not clear BDC_KP or BDC_ZSQK, so a comparison failing earlier would leave
        // receipt 504 to later tests.
        const QString drawn = rows("select sum(YZSJ) from ZS_BDC_FXMNSMX where QYNM_ZS='Q1' and SBH_ZS=4");
        const QString issued = rows("select FPHM from FP_BDC_ZB");
        const QString left = stock();
        db_->exec(QStringLiteral("delete from BDC_KP where SPH=504; delete from BDC_ZSQK where SBH=4 and QYNM='Q1';"));
        QCOMPARE(waiting, 2);
        QCOMPARE(int(saved), 1);
        QCOMPARE(refusals, QStringList{QStringLiteral("营业税及其附加税大于税票营业税及其附加税！")});
        QCOMPARE(drawn, QStringLiteral("100.00"));
        QCOMPARE(rows("select count(*) from FP_BDC_PMMX"), QStringLiteral("1"));
        QCOMPARE(rows("select count(*) from FP_BDC_JYFXX"), QStringLiteral("2"));
        // the refused number is still the issuer's
        QCOMPARE(left, issued == QLatin1String("300") ? QStringLiteral("301-399@301 500-509@500")
                                                      : QStringLiteral("300-399@300 501-509@501"));
    }

    // The monthly limit is counted under its setting's lock after the save
    // has read its serial numbers: a self-issued invoice another workstation
    // committed while this one waited for the lock counts all the same.
    void monthlyLimitCountsAnInvoiceCommittedWhileWaiting()
    {
        // With 1500 allowed, either invoice of 1000 fits alone but both together make 2000.
        QVERIFY(SetSysParam(QStringLiteral("400"), QStringLiteral("jzyzkje"), QStringLiteral("1500")));
        TMySQLServer other;
        db_->configure(other);
        other.Connect();
        TMySQLQuery issuing(&other);
        // Locks the limit's setting row and inserts invoice 390 in the same open transaction. The
        // save under test thus has to wait on the lock, and 390 becomes visible to others only
        // with the commit.
        issuing.SetSQL(QStringLiteral("begin; select * from BM_XTQXKZ where MKBM=400 and BLBM='jzyzkje' for update;"
                                      "insert into FP_BDC_ZB (FPHM,FPBM,ZGBM,XMLB,KPBJ,ZFBJ,BLBJ,CZRQ,CZYBM,SBH,JBLSH,CSBJ) "
                                      "values (390,30001,1,200,3,0,0,%1,'8',1,0,2);"
                                      "insert into FP_BDC_PMMX (FPHM,FPBM,ZGBM,XH,XMNM,JSXMBM,KXXZBM,JE) values "
                                      "(390,30001,1,1,'J1',1,-1,1000)")
                           .arg(today_));
        issuing.ExecSQL();
        // Commits from a second thread because the main thread is itself stuck in the save.
        // Committing only once a waiter is seen ensures the save began before 390 was visible.
        std::thread commit([&] {
            db_->waitForLockWaiters(1);
            issuing.SetSQL(QStringLiteral("commit;"));
            issuing.ExecSQL();
        });
        ui::ScriptedMessages boxes;
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        QString error;
        const bool saved = SaveConstructionInvoice(q, invoice(300, 0, {line("1000")}), error);
        commit.join();
        // Restores the high limit ahead of the comparisons, so that a failure here does not carry
        // over to the tests that follow.
        QVERIFY(SetSysParam(QStringLiteral("400"), QStringLiteral("jzyzkje"), QStringLiteral("100000000")));
        QVERIFY(!saved);
        QCOMPARE(error, QStringLiteral("本月建筑业开票金额已超过认定的每月限额！"));
        // Only the other workstation's invoice exists and the stock still starts at 300, so the
        // refusal undid everything, the header included.
        QCOMPARE(rows("select FPHM from FP_BDC_ZB"), QStringLiteral("390"));
        QCOMPARE(stock(), QStringLiteral("300-399@300"));
    }

    // The connection dies while it waits for a lock a second one holds:
    // nothing written, the stock unchanged, and once reconnected it saves.
    void killedWhileWaiting_data()
    {
        QTest::addColumn<bool>("reissue");
        QTest::newRow("issue waits on the stock segment") << false;
        QTest::newRow("re-issue waits on the source") << true;
    }
    void killedWhileWaiting()
    {
        QFETCH(bool, reissue);
        uploaded(900, 30002, QStringLiteral("1000"));
        const TReissueSource source = FindReissueSources(DM->mysqlsrvrUpdate, 900).value(0);
        const QString before = stock();
        TMySQLServer holder;
        db_->configure(holder);
        holder.Connect();
        TMySQLQuery lock(&holder);
        // Each case locks the row its save needs: the source invoice for the re-issue, the
        // operator's stock for the issue.
        lock.SetSQL(reissue ? QStringLiteral("begin; select * from FP_BDC_ZB where FPHM=900 and FPBM=30002 and ZGBM=1 for update")
                            : QStringLiteral("begin; select * from BDC_PJDT where KPYBM=7 for update"));
        lock.Open();
        // The program's own connections are used, one per case, so the later ConnectAllServers can
        // bring the killed one back.
        TMySQLServer &victim = reissue ? DM->mysqlsrvrUpdate : DM->mysqlsrvrSelect;
        std::atomic<bool> killed = false;
        // connectionId is evaluated here, on this thread and before the save, while the victim can
        // still answer.
        std::thread killer(killWaiter, std::ref(*db_), connectionId(victim), std::ref(killed));
        ui::ScriptedMessages boxes;
        QString error;
        TMySQLQuery q(&victim);
        const TJzInvoice inv = invoice(300, 1, {line("1000", QStringLiteral("J9"))});
        const bool saved = reissue ? SaveEqualAmountReissue(victim, inv, source, error)
                                   : SaveConstructionInvoice(q, inv, error);
        // The killer is joined before the lock is released. The other way round, the save could
        // get its lock and finish before it was killed.
        killer.join();
        lock.SetSQL(QStringLiteral("rollback;"));
        lock.ExecSQL();
        QVERIFY(killed);
        QVERIFY(!saved);
        QCOMPARE(db_->count(QStringLiteral("select count(*) from FP_BDC_ZB where FPHM=300")), 0);
        QCOMPARE(db_->count(QStringLiteral("select count(*) from FP_BDC_PMMX where FPHM=300")), 0);
        QCOMPARE(rows("select ZFBJ from FP_BDC_ZB where FPHM=900"), QStringLiteral("0"));
        QCOMPARE(stock(), before);

        QVERIFY(ConnectAllServers());
        TMySQLQuery retry(&victim);
        // The same invoice is saved again with the same number. That it succeeds shows that the
        // killed attempt left no lock, header or cut in the stock behind.
        QVERIFY2(reissue ? SaveEqualAmountReissue(victim, inv, source, error) : SaveConstructionInvoice(retry, inv, error),
                 qPrintable(error));
        QCOMPARE(stock(), QStringLiteral("301-399@301"));
    }

    // ---- the form's OK ----------------------------------------------------------

    void okEntryChecks_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("no code") << "code" << "请选择发票号码！";
        QTest::newRow("no payer") << "payer" << "请输入付款方信息！";
        QTest::newRow("no line") << "lines" << "请输入明细信息！";
        QTest::newRow("no item") << "item" << "请选择结算项目！";
        QTest::newRow("no amount") << "amount" << "请输入开票金额！";
        QTest::newRow("not in stock") << "number" << "该发票号码不存在，请重新选择！";
        QTest::newRow("issued already") << "issued" << "当前发票号码已经开具，请重新选择发票号码！";
        QTest::newRow("monthly limit") << "limit" << "本月建筑业开票金额已超过认定的每月限额！";
    }
    void okEntryChecks()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        ui::ScriptedMessages boxes;
        std::unique_ptr<TFrmkjfp_JZY> f(open(0));
        addLine(f.get(), QStringLiteral("100"));
        // Each branch spoils one thing in an otherwise complete entry, so the message names that
        // check and no other. 400 is one past the end of the segment, and a limit of 99.99 is one
        // cent below the line's 100.
        if (fault == QLatin1String("code"))
            edit(f.get(), "edtfpdm")->clear();
        else if (fault == QLatin1String("payer"))
            edit(f.get(), "edtFKFMC_BDC")->clear();
        else if (fault == QLatin1String("lines"))
            f->dgeWare_BDCDelete();
        else if (fault == QLatin1String("item"))
            f->SetCell(0, TFrmkjfp_JZY::colJsxmmc, QString());
        else if (fault == QLatin1String("amount"))
            f->SetCell(0, TFrmkjfp_JZY::colJE, QString());
        else if (fault == QLatin1String("number"))
            edit(f.get(), "edtFPHM")->setText(QStringLiteral("400"));
        else if (fault == QLatin1String("issued"))
            uploaded(300, 30001, QStringLiteral("5"));
        else if (fault == QLatin1String("limit"))
            QVERIFY(SetSysParam(QStringLiteral("400"), QStringLiteral("jzyzkje"), QStringLiteral("99.99")));
        f->btnOKClick();
        // Runs for every fault, not only "limit", and comes before the comparisons so the low
        // limit cannot outlast a failure.
        QVERIFY(SetSysParam(QStringLiteral("400"), QStringLiteral("jzyzkje"), QStringLiteral("100000000")));
        // Exactly one box is expected, so OK must stop at the first failed check without asking
        // for confirmation.
        QCOMPARE(boxes.texts(), QStringList{message});
        // Counts self-issued invoices only: in the "issued" case the prepared header has KPBJ 2
        // and must not be counted.
        QCOMPARE(db_->count(QStringLiteral("select count(*) from FP_BDC_ZB where KPBJ=3")), 0);
    }

    // Lines of 300 and 400 against an audit balance of 500 are refused.
    void okAuditBalanceShort()
    {
        db_->exec(QStringLiteral("insert into JC_WTLRD_BD (XLH_FZBH,XH,XMLBBM,XLH_BDBH,XMJE,XMYE,ZFRQ,CZYBM_ZFR,CSBJ) "
                                 "values ('A',1,200,'J1',500,500,0,0,0)"));
        ui::ScriptedMessages boxes;
        std::unique_ptr<TFrmkjfp_JZY> f(open(0));
        qobject_cast<QRadioButton *>(f->Control("rb1"))->setChecked(true);
        addLine(f.get(), QStringLiteral("300"));
        // Each line would fit the balance of 500 alone; only the sum of 700 exceeds it, so the
        // check must add up the lines.
        addLine(f.get(), QStringLiteral("400"));
        f->btnOKClick();
        QCOMPARE(boxes.texts(),
                 QStringList{QStringLiteral("当前稽查补开的金额是 700\r允许稽查补开的余额是 500 ，稽查补开余额不足！")});
    }

    // Issue, confirm, print, and the next number; then a print without a
    // style: the invoice stays saved and the form waits for a reprint.
    void okIssuePrintAndReprint()
    {
        uploaded(800, 30002, QStringLiteral("500"));  // what the red-letter line reverses
        ui::ScriptedMessages boxes;
        std::unique_ptr<TFrmkjfp_JZY> f(open(0));
        addLine(f.get(), QStringLiteral("-300"), QStringLiteral("红字项目"));
        addLine(f.get(), QStringLiteral("1,000.5"));
        // The confirmation shows the current line's amount as it was typed, 1,000.5, and not the
        // total of 700.5. The thousands separator must be accepted as well.
        f->SetCurrentLine(1);
        const QString pdf = printTo(QStringLiteral("issue.pdf"));
        boxes.answer(ui::Answer::Yes);
        f->btnOKClick();
        QCOMPARE(boxes.texts(), (QStringList{QStringLiteral("是否确认打印该发票：\r发票号码: 300              \r金    额: 1,000.5\r"
                                                            "开票方式: 正常开票"),
                                             QStringLiteral("建筑业统一发票开票成功！")}));
        QCOMPARE(rows("select concat(FPHM,'/',KPBJ) from FP_BDC_ZB where FPBM=30001"), QStringLiteral("300/3"));
        const QString printed = PdfText(pdf);
        QVERIFY2(printed.contains(QStringLiteral("-300.00")) && printed.contains(QStringLiteral("红字项目")),
                 qPrintable(printed));
        QCOMPARE(edit(f.get(), "edtFPHM")->text(), QStringLiteral("301"));
        QCOMPARE(f->LineCount(), 0);

        // Without a style the next print fails after the save has been committed, which is the
        // case the reprint state exists for.
        linkStyle(false);
        // The successful issue cleared the payer, so it is entered again together with its pick;
        // the payee is still there.
        edit(f.get(), "edtFKFSBH_BDC")->setText(QStringLiteral("PAYER2"));
        edit(f.get(), "edtFKFMC_BDC")->setText(QStringLiteral("client"));
        InvoicePayers = {invoice(0, 0, {}).payer};
        addLine(f.get(), QStringLiteral("10"));
        boxes.clear();
        boxes.answer(ui::Answer::Yes);
        boxes.answer(ui::Answer::Ok);  // saved
        boxes.answer(ui::Answer::No);  // no style linked now: do not link one
        f->btnOKClick();
        QVERIFY2(boxes.texts().last() == QStringLiteral("打印失败！"), qPrintable(boxes.texts().join(QLatin1Char('|'))));
        QCOMPARE(db_->count(QStringLiteral("select count(*) from FP_BDC_ZB where FPHM=301")), 1);
        // In the reprint state OK changes its caption, the number becomes read-only and BitBtn4 is
        // disabled, so the saved invoice cannot be swapped for another before it is printed.
        auto *ok = qobject_cast<QPushButton *>(f->Control("btnOK"));
        QCOMPARE(ok->text(), QStringLiteral("重复打印"));
        QVERIFY(edit(f.get(), "edtFPHM")->isReadOnly());
        QVERIFY(!f->Control("BitBtn4")->isEnabled());
        boxes.clear();
        boxes.answer(ui::Answer::No);
        // In this state OK only prints again. Were it to save, number 301 would be refused as
        // already issued and the last message would differ.
        f->btnOKClick();
        QCOMPARE(boxes.texts().last(), QStringLiteral("打印失败！"));
        QCOMPARE(ok->text(), QStringLiteral("重复打印"));

        linkStyle(true);
        const QString again = printTo(QStringLiteral("reprint.pdf"));
        // A successful reprint ends the state: caption, number field and BitBtn4 return to normal,
        // and the form moves on to 302.
        f->btnOKClick();
        QCOMPARE(ok->text(), QStringLiteral("打印"));
        QVERIFY(!edit(f.get(), "edtFPHM")->isReadOnly());
        QVERIFY(f->Control("BitBtn4")->isEnabled());
        QVERIFY(PdfText(again).contains(QStringLiteral("10.00")));
        QCOMPARE(edit(f.get(), "edtFPHM")->text(), QStringLiteral("302"));
    }

    // The amount in words, on the form and on the printed invoice: nothing
    // is "零", a hundred thousand and ten jiao takes the 圆 form.
    void capitalWords_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("words");
        QTest::newRow("nothing") << "0" << QStringLiteral("零");
        QTest::newRow("yuan and jiao") << "100000.10" << QStringLiteral("壹拾万圆壹角");
    }
    void capitalWords()
    {
        QFETCH(QString, amount);
        QFETCH(QString, words);
        ui::ScriptedMessages boxes;
        std::unique_ptr<TFrmkjfp_JZY> f(open(0));
        // Separates an empty entry from an amount of zero: without lines the field is blank, with
        // a line of "0" it reads 零.
        QVERIFY(edit(f.get(), "edtHJDX_BDC")->text().isEmpty());  // no line, no amount: no words
        addLine(f.get(), amount);
        QCOMPARE(edit(f.get(), "edtHJDX_BDC")->text(), words);
        const QString pdf = printTo(QStringLiteral("words.pdf"));
        boxes.answer(ui::Answer::Yes);
        // A real click on the button, so the connection from btnOK to its handler is exercised
        // too; the other tests call btnOKClick directly.
        QTest::mouseClick(f->Control("btnOK"), Qt::LeftButton);
        QVERIFY2(boxes.texts().contains(QStringLiteral("建筑业统一发票开票成功！")), qPrintable(boxes.texts().join('|')));
        const QString printed = PdfText(pdf);
        QVERIFY2(printed.contains(words), qPrintable(words + " missing in:\n" + printed));
        // The entry reset for the next invoice: the words are gone with the lines.
        QCOMPARE(f->LineCount(), 0);
        QVERIFY2(edit(f.get(), "edtHJDX_BDC")->text().isEmpty(), qPrintable(edit(f.get(), "edtHJDX_BDC")->text()));
    }

    // The parties' enterprises are found as the database compares taxpayer
    // numbers: without regard to case or to trailing blanks.
    void partiesFoundAsTheDatabaseCompares_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("typed in lower case") << "payee1" << "PAYEE1";
        QTest::newRow("stored with a trailing blank") << "PAYEE1" << "PAYEE1 ";
    }
    void partiesFoundAsTheDatabaseCompares()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        // Changes the stored number for this case only. init does not reset BDC_SWDJZB, so the
        // original value is written back before the result is verified.
        db_->exec(QStringLiteral("update BDC_SWDJZB set NSRSBH='%1' where QYNM='Q1'").arg(stored));
        TJzInvoice inv = invoice(300, 0, {line("100")});
        inv.payeeId = typed;
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        QString error;
        const bool saved = SaveConstructionInvoice(q, inv, error);
        db_->exec(QStringLiteral("update BDC_SWDJZB set NSRSBH='PAYEE1' where QYNM='Q1'"));
        QVERIFY2(saved, qPrintable(error));
        // Saving alone would not prove the match; the payee's row must also carry the enterprise
        // key Q1.
        QCOMPARE(rows("select concat(FKFBJ,':',QYNM_FKF) from FP_BDC_JYFXX order by XH"), QStringLiteral("1:Q2 0:Q1"));
    }

    // An agent invoice: the receipts must be the payee's, and it prints its tax and receipts.
    void okAgentIssue()
    {
        ui::ScriptedMessages boxes;
        std::unique_ptr<TFrmkjfp_JZY> f(open(1));
        ChosenProjectKey = QStringLiteral("J1");
        addLine(f.get(), QStringLiteral("1100"));
        // The picks and the text field must agree, as the check takes both. Here 503 belongs to
        // another enterprise, so OK is refused before the confirmation.
        PickedReceiptsConstruction = {receipt("501"), receipt("503")};
        edit(f.get(), "edt_WSPZHM_JZY")->setText(QStringLiteral("501,503"));
        f->btnOKClick();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("完税凭证号与收款方名称不对应，请重试！")});

        PickedReceiptsConstruction = {receipt("501"), receipt("502")};
        edit(f.get(), "edt_WSPZHM_JZY")->setText(QStringLiteral("501,502"));
        const QString pdf = printTo(QStringLiteral("agent.pdf"));
        boxes.clear();
        boxes.answer(ui::Answer::Yes);
        f->btnOKClick();
        // The tax of 55.00 needs both receipts, 30.00 and 25.00, which is why two tax lines are
        // expected and the PDF must show both numbers and the total.
        QCOMPARE(boxes.texts().last(), QStringLiteral("建筑业统一发票开票成功！"));
        QCOMPARE(db_->count(QStringLiteral("select count(*) from ZS_BDC_FXMNSMX where FPHM=300")), 2);
        const QString printed = PdfText(pdf);
        QVERIFY2(printed.contains(QStringLiteral("501,502")) && printed.contains(QStringLiteral("55.00")),
                 qPrintable(printed));
    }

    // The re-issue through OK: the operator picks which of two invoices
    // numbered alike, and the totals must agree to the cent.
    void okReissue()
    {
        uploaded(900, 30002, QStringLiteral("1000"));
        // The second invoice 900 is of kind 30001 series 2, and this row gives that series a name
        // and code. Its amount is 700 against 1000 for the other, so the amount shown tells which
        // one was picked.
        db_->exec(QStringLiteral("insert into BM_PZZGB (PJLXBM,PJBM,PJZGBM,PJZGMC,PJDM,QYBJ) values (1,30001,2,'C','1440003',1)"));
        db_->exec(QStringLiteral("insert into FP_BDC_ZB (FPHM,FPBM,ZGBM,XMLB,KPBJ,BLBJ,CZRQ,SBH,JBLSH,CSBJ) values "
                                 "(900,30001,2,200,2,0,20200101,1,0,0);insert into FP_BDC_PMMX (FPHM,FPBM,ZGBM,XH,XMNM,JE) "
                                 "values (900,30001,2,1,'J1',700)"));
        const auto saved = TFrmkjfp_JZY::Dialogs.pickOne;
        QStringList picked;
        // Replaces the pick dialog. It records every kind offered and then returns the first row's
        // values in the order of the requested fields, as the caller reads them by position.
        TFrmkjfp_JZY::Dialogs.pickOne = [&picked](QWidget *, TMySQLQuery &q, const QStringList &fields, const QStringList &,
                                                  QStringList &values) {
            for (q.First(); !q.Eof(); q.Next())
                picked << q.FieldByName(QStringLiteral("FPBM")).AsString();
            q.First();  // the first listed: kind 30001, series 2
            values.clear();
            for (const QString &f : fields)
                values << q.FieldByName(f).AsString();
            return true;
        };
        ui::ScriptedMessages boxes;
        std::unique_ptr<TFrmkjfp_JZY> f(open(1));
        qobject_cast<QCheckBox *>(f->Control("chk1"))->setChecked(true);
        edit(f.get(), "edtckfphm")->setText(QStringLiteral("900"));
        addLine(f.get(), QStringLiteral("700.01"));
        boxes.answer(ui::Answer::Yes);
        f->btnOKClick();
        QCOMPARE(picked, (QStringList{QStringLiteral("30001"), QStringLiteral("30002")}));
        QCOMPARE(boxes.texts().last(), QStringLiteral("等额重开的发票金额不相等！"));
        // The confirmation shows the source's 700.00, while the line is 700.01: a difference of
        // one cent is still refused after the operator has agreed.
        QVERIFY(boxes.texts().first().contains(QStringLiteral("￥700.00")));

        // The same form is corrected and OK pressed again, so the refusal must have kept the entry
        // and the number usable.
        f->SetCell(0, TFrmkjfp_JZY::colJE, QStringLiteral("700"));
        boxes.clear();
        boxes.answer(ui::Answer::Yes);
        f->btnOKClick();
        TFrmkjfp_JZY::Dialogs.pickOne = saved;
        QCOMPARE(boxes.texts().last(), QStringLiteral("建筑业统一发票开票成功！"));
        QCOMPARE(rows("select concat(FPHM_Y,'/',FPBM_Y,'/',ZGBM_Y) from bdc_jzfpdeck"), QStringLiteral("900/30001/2"));
        // Only the picked invoice is void. The other one with number 900 stays valid, so the
        // source is identified by number, kind and series together.
        QCOMPARE(rows("select concat(FPBM,':',ZFBJ) from FP_BDC_ZB where FPHM=900 order by FPBM"),
                 QStringLiteral("30001:1 30002:0"));
    }

    // The void branch: only an invoice no upload has staged.
    void okVoid()
    {
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        QString error;
        QVERIFY2(SaveConstructionInvoice(q, invoice(300, 0, {line("100")}), error), qPrintable(error));
        ui::ScriptedMessages boxes;
        std::unique_ptr<TFrmkjfp_JZY> f(open(2));
        // Sets the number, kind and series the void works on directly, without going through a
        // selection on the form.
        f->Number.DQSYHM = QStringLiteral("300");
        f->Number.PJBM = QStringLiteral("30001");
        f->Number.ZGBM = QStringLiteral("1");
        // CSBJ 3 stands for an invoice an upload has staged. Setting it back to 2 makes the same
        // form's second OK succeed.
        db_->exec(QStringLiteral("update FP_BDC_ZB set CSBJ=3"));
        f->btnOKClick();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("发票在传送状态，不允许作废！")});
        db_->exec(QStringLiteral("update FP_BDC_ZB set CSBJ=2"));
        boxes.clear();
        f->btnOKClick();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("建筑业统一发票作废成功！")});
        QCOMPARE(rows("select ZFBJ from FP_BDC_ZB"), QStringLiteral("1"));
        QVERIFY(edit(f.get(), "edtdate")->text().isEmpty());
    }

    // Twelve lines print their keys _01 .. _09, _010 .. _012; the flags print as 是/否.
    void printItems()
    {
        std::unique_ptr<TFrmkjfp_JZY> f(open(0));
        // The names are padded and closed with an X, so L01X cannot be found inside another line's
        // name. The amounts run from 1 to 12, which gives JE_010=10.00 for the tenth line.
        for (int i = 1; i <= 12; ++i)
            addLine(f.get(), QString::number(i), QStringLiteral("L%1X").arg(i, 2, 10, QLatin1Char('0')));
        qobject_cast<QCheckBox *>(f->Control("ChkZBR"))->setChecked(true);
        QStringList items;
        BuildConstructionPrintItems(*f, items);
        QVERIFY(items.contains(QStringLiteral("ZBRBJ=是")));
        QVERIFY(items.contains(QStringLiteral("FBRBJ=否")));
        QVERIFY(items.contains(QStringLiteral("XMMC_09=L09X")));
        QVERIFY(items.contains(QStringLiteral("XMMC_012=L12X")));
        QVERIFY(items.contains(QStringLiteral("JE_010=10.00")));
        // Starts as true so that the lookup itself has to report the key as absent. A self-issued
        // invoice has no tax or receipt number, and neither SE nor SPHM may appear in the items.
        bool found = true;
        PrintItemValue(items, QStringLiteral("SE"), &found);
        QVERIFY(!found);
        PrintItemValue(items, QStringLiteral("SPHM"), &found);
        QVERIFY(!found);
        const QString pdf = printTo(QStringLiteral("twelve.pdf"));
        ui::ScriptedMessages boxes;
        // Prints straight from the form without saving; the result 1 is a successful print. The
        // PDF then has to hold all twelve names, which also checks that the item keys and the
        // style's keys agree.
        QCOMPARE(PrintInvoice(*f, QStringLiteral("300"), QStringLiteral("30001"), QStringLiteral("1"), QString()), 1);
        const QString printed = PdfText(pdf);
        for (int i = 1; i <= 12; ++i)
            QVERIFY2(printed.contains(QStringLiteral("L%1X").arg(i, 2, 10, QLatin1Char('0'))), qPrintable(printed));
        QVERIFY(printed.contains(QStringLiteral("是")) && printed.contains(QStringLiteral("否")));
    }
};

// Supplies main with an application object, which the form's widgets need. The moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestConstructionIssue)
#include "tst_constructionissue.moc"
