/*
 * Drives the receipt window on a private database and checks four results: the messages shown, the
 * rows written, the numbers left in stock and the text of the printed PDFs. The master data is
 * loaded once, while the receipts and the stock are reset before every test, so a test that
 * changes master data has to put it back. Printing goes through the replaceable ReceiptPrinter,
 * which normally writes one PDF per paper. The racing tests start this same program again as
 * worker processes, and main sends those to raceWorker instead of the tests.
 */
#include <QtTest>

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "datamodule.h"
#include "formopeners.h"
#include "globals.h"
#include "messages.h"
#include "noprinter.h"
#include "pdftext.h"
#include "printitems.h"
#include "qbrender.h"
#include "receiptissue.h"
#include "receiptprint.h"
#include "receiptsforms.h"
#include "testdatabase.h"
#include "tfrmpreview.h"
#include "tfrmpzedit.h"
#include "tfrmspkj_spkjke.h"
#include "ui_tfrmspkj_spkjke.h"

// Issuing tax receipts and payment vouchers through the receipt window on a
// private database, the papers printed to PDF files and read back.
namespace {

const QString kFailed = QStringLiteral("无法保存税票，税票填开操作不成功。请重试！");
const QString kNoVoucher = QStringLiteral("没有此缴款单号码或者此缴款单已经开票！");
// Must equal the QYNM that initTestCase inserts into BDC_SWDJZB, or PayerChosen finds no payer.
const QString kPayer = QStringLiteral("10000000000000004");

QString object(const QString &name, int top, int left = 500)
{
    return QStringLiteral("<O Name=\"%1\" Text=\"\" Left=\"%2\" Top=\"%3\" Width=\"1900\" Height=\"250\"/>")
        .arg(name)
        .arg(left)
        .arg(top);
}

// A receipt form: the header, the totals and eight lines; the voucher style
// differs by its fixed text T1.
QString style(const QString &title)
{
    // T1 is the only text fixed in the layout, so finding it in a PDF proves which style the paper
    // was printed with.
    QString objects = QStringLiteral("<O Name=\"T1\" Text=\"%1\" Left=\"500\" Top=\"200\" Width=\"3000\" Height=\"250\"/>")
                          .arg(title);
    int top = 500;
    // Each header field gets a row of its own, from 800 for SPH to 2300 for KPR. The eight lines
    // follow from 2600 to 4700.
    for (const char *key : {"SPH", "NSRMC", "KPRQ", "XXJE", "DXJE", "KPR"})
        objects += object(QLatin1String(key), top += 300);
    for (int n = 1; n <= 8; ++n) {
        top += 300;
        // The loop adds 2000 before it uses the value, so the five columns start at 300, 2300,
        // 4300, 6300 and 8300. With a width of 1900 they do not overlap.
        int left = -1700;
        for (const char *key : {"SMMC", "JSJE", "SL", "YNSE", "SKSSSQ"})
            objects += object(LineItemKey(QLatin1String(key), n), top, left += 2000);
    }
    return QStringLiteral("<Papers><Paper id=\"1\" title=\"p\"><QBPaper Width=\"21\" Height=\"29.7\"/>") + objects
           + QStringLiteral("</Paper></Papers>");
}

// The tax is worked out here as amount times rate, so "1000" at the default 0.05 carries 50.00.
// The item and its tax kind exist in the master data; a test that wants an unknown item overwrites
// SMBM.
TaxLine line(int level, const char *amount, const char *rate = "0.05", const char *item = "10101")
{
    TaxLine l;
    l.XH = l.ZSXH = QStringLiteral("1");
    l.SZBM = QStringLiteral("10000");
    l.SZMC = QStringLiteral("营业税");
    l.SMBM = QLatin1String(item);
    l.SMMC = QStringLiteral("建筑业");
    l.YSJCBM = QString::number(level);
    l.YSSR = Money::parse(QLatin1String(amount));
    l.SL = Rate::parse(QLatin1String(rate));
    l.YZSJ = l.YSSR->times(l.SL);
    return l;
}

TfrmSPKJ_SPKJke *openWindow(int mode)
{
    // The mode reaches the window through a global, so it is set before the opener creates the
    // form. The openers must have been registered, otherwise the result is null.
    ReceiptFormMode = mode;
    const FormOpener *opener = FindFormOpener(QStringLiteral("TfrmSPKJ_SPKJke"));
    return opener ? qobject_cast<TfrmSPKJ_SPKJke *>(opener->create(nullptr)) : nullptr;
}

void closeWindow(TfrmSPKJ_SPKJke *form)
{
    // A test slot does not return to the event loop between windows, so a deletion put off by
    // close() is carried out here. The form must not be used afterwards.
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The window with the payer chosen and the lines entered, period March 2024.
TfrmSPKJ_SPKJke *preparedWindow(const QList<TaxLine> &lines, int mode = 1)
{
    TfrmSPKJ_SPKJke *form = openWindow(mode);
    form->PayerChosen(kPayer);
    // The lines are written straight into the form's data, and ShowLines then brings them to the
    // screen. The period set below is what the tests expect as 20240301 and 20240331 in rows and
    // on paper.
    form->Lines.lines() = lines;
    form->ShowLines();
    form->ui->dtpSKSSSQ_Begin->setDate(QDate(2024, 3, 1));
    form->ui->dtpSKSSSQ_End->setDate(QDate(2024, 3, 31));
    return form;
}

// Connects the program to the database and issues numbers as a second
// workstation would: exit code 0 when it issued, 1 when refused or rolled back.
int raceWorker(const QString &database, const QString &operatorId, qint64 number, qint64 voucher)
{
    // A new process shares nothing with the test but the database, so the connection globals are
    // filled again before ConnectAllServers uses them.
    DbHost = TestDatabase::host();
    DbPort = TestDatabase::port();
    DbName = database;
    qputenv("TAVIMO_DB_PASSWORD", TestDatabase::password().toUtf8());
    TDM dm;
    // An exit code above 1 fails the racing tests, so a worker that never connected is not
    // mistaken for one that lost the race.
    if (!ConnectAllServers())
        return 3;
    OperatorId = operatorId;
    ui::ScriptedMessages boxes;
    boxes.answer(ui::Answer::Ok);
    RegisterReceiptsFormOpeners();
    // The race is about numbers and rows, so the worker prints nothing and needs no output file.
    ReceiptPrinter() = [](const QString &, const QStringList &) {};
    TfrmSPKJ_SPKJke *form = nullptr;
    // A voucher above 0 is loaded and receipted, and number is then not used. With voucher 0 a new
    // receipt of one line is issued under number.
    if (voucher > 0) {
        form = openWindow(1);
        form->ui->edt_jkd->setText(QString::number(voucher));
        LoadPaymentVoucher(*form);
    } else {
        form = preparedWindow({line(11, "100")});
        form->ui->edtSPHM->setText(QString::number(number));
    }
    IssueReceipts(*form, kTaxReceipt);
    // Read before closeWindow, which may delete the form.
    const bool issued = !form->IssuedPapers.isEmpty();
    // The parent test adds this output to its failure text. The carriage returns inside messages
    // become blanks so that they cannot overwrite the line on a terminal.
    std::fprintf(stderr, "%s\n", qPrintable(boxes.texts().join(QStringLiteral(" | ")).replace(u'\r', u' ')));
    closeWindow(form);
    return issued ? 0 : 1;
}

}  // namespace

class TestReceiptIssue : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    // Members are destroyed in reverse order, so the data module goes before the database it is
    // connected to, and the directory with the PDFs goes last.
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<TDM> dm_;
    QStringList printed_;  // the PDF of each paper, in order
    int failAt_ = 0;       // the paper whose print fails (from 1), 0 for none

    QString count(const QString &sql) { return db_->value(sql); }
    // The segments left, each as first and last number. Issuing 12345 to 12347 turns "12345-12400"
    // into "12348-12400".
    QString stock()
    {
        return db_->value(QStringLiteral("select group_concat(concat(QSHM, '-', ZZHM) order by QSHM) from BDC_PJDT"));
    }
    int rows(const char *table) { return db_->count(QStringLiteral("select count(*) from ") + QLatin1String(table)); }
    // Empties the receipt, levy, general-contract and log tables and leaves operator 7 one
    // segment. PJSL must agree with the ends: 12345 to 12400 is 56 numbers.
    void resetStock(int first, int last)
    {
        db_->exec(QStringLiteral("delete from BDC_KP; delete from BDC_ZSQK; delete from BDC_KJBGB; delete from BDC_ZSQK_MZ; "
                                 "delete from BDC_RZB; delete from BDC_PJDT;"
                                 "insert into BDC_PJDT (PJLX, PJBM, ZGBM, QSHM, KPYBM, DQSYHM, PJSL, ZZHM, ZZSYBJ) values "
                                 "(2, 101, 5, %1, 7, %1, %3, %2, 1)")
                      .arg(first)
                      .arg(last)
                      .arg(last - first + 1));
    }

private slots:
    void initTestCase()
    {
        InitProgramDir(dir_.path());
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        // The program's connection settings are pointed at the private database before the data
        // module connects.
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        RegisterReceiptsFormOpeners();
        // The row in BM_CZYDYGSDYB ties operator 7 and this kind of receipt to style 9001, while
        // vouchers are printed with 1118. The layouts contain double quotes only, so they can
        // stand between single quotes in the statement.
        db_->exec(QStringLiteral(
            "insert into BM_PJBM (PJLX, PJBM, PJMC, QYBJ) values (2, 101, '完税证', 1);"
            "insert into BM_PZZGB (PJLXBM, PJBM, PJZGBM, PJZGMC, PJDM, QYBJ) values (2, 101, 5, '甲字', '', 1);"
            "insert into BM_ZSPM (ZSPMBM, ZSPM, SL, NSQXBM, YSJCBM, SZBM) values (10000, '营业税', 0, 1, 1, 10000), "
            "(10101, '建筑业', 0.05, 1, 1, 10000);"
            "insert into BM_QYZCLX (ZCLXBM, ZCLX, QYBJ) values (110, '国有企业', 1);"
            "insert into BDC_SWDJZB (QYNM, NSRSBH, QYID, DYQYNM, QYMC, DJZCLXBM, DZ, CZFPBM, MZHBJ, SWBMBM) values "
            "('10000000000000004', 'NSR4', 'Q4', 'D4', '甲建筑', 110, '甲地址', 1, 4, 1);"
            "replace into BM_DYSY (DYSYBM, DYSY, DYSYMS, DYSYNR, QYBJ) values (9001, '税票', '', :R, 1), (1118, '缴款单', '', :V, 1);"
            "insert into BM_CZYDYGSDYB (CZYBM, PJLXBM, PJBM, PJZGBM, DYSYBM, QYBJ) values (7, 2, 101, 5, 9001, 1);")
                      .replace(QStringLiteral(":R"), QLatin1Char('\'') + style(QStringLiteral("完税证样式")) + QLatin1Char('\''))
                      .replace(QStringLiteral(":V"), QLatin1Char('\'') + style(QStringLiteral("缴款单样式")) + QLatin1Char('\'')));
        // The file is numbered after the papers printed so far, and the list grows only once
        // PrintStyleDirect has returned. A failed paper therefore adds no entry, and its next
        // attempt gets the same number. The count starts at 1, so a failAt_ of 0 never matches.
        ReceiptPrinter() = [this](const QString &styleText, const QStringList &items) {
            const QString pdf = dir_.filePath(QStringLiteral("paper%1.pdf").arg(printed_.size() + 1));
            // A printer that fails: the PDF cannot be written.
            const bool fail = printed_.size() + 1 == failAt_;
            reportoutput::setPdfFile(fail ? dir_.filePath(QStringLiteral("missing/x.pdf")) : pdf);
            PrintStyleDirect(styleText, items);
            printed_ << pdf;
        };
    }

    // Runs before each test and each data row. OperatorId is set again because paymentVoucher
    // works as another operator.
    void init()
    {
        OperatorId = QStringLiteral("7");
        OperatorName = QStringLiteral("张三");
        printed_.clear();
        failAt_ = 0;
        resetStock(12345, 12400);
    }

    // Budget levels 11 and 31: one receipt of three lines, then eight and two.
    void splitsByBudgetLevelAndPage()
    {
        QList<TaxLine> lines;
        for (int i = 1; i <= 3; ++i)
            lines << line(11, "1000");
        TaxLine idle = line(31, "0");
        idle.SMMC.clear();  // no amount: neither checked nor issued
        lines << idle;
        // Taxes of 5.00, 10.00 and so on up to 50.00. The first eight add up to 180.00 and the
        // last two to 95.00, while the three lines of level 11 make 150.00.
        for (int i = 1; i <= 10; ++i)
            lines << line(31, QByteArray::number(i * 100).constData());
        ui::ScriptedMessages boxes;
        boxes.answer(ui::Answer::Ok);
        TfrmSPKJ_SPKJke *form = preparedWindow(lines);
        form->ui->btnOK->click();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("系统将打印税票。请确认！\r票据类型：完税证\r税票号码：12345")});
        // KPXH starts again at 1 on every receipt, and the idle line appears on none of them.
        QCOMPARE(count(QStringLiteral("select group_concat(concat(SPH, ':', n, ':', k) order by SPH) from (select SPH, "
                                      "count(*) n, group_concat(KPXH order by KPXH) k from BDC_KP group by SPH) t")),
                 QStringLiteral("12345:3:1,2,3,12346:8:1,2,3,4,5,6,7,8,12347:2:1,2"));
        // Each receipt's total in its rows and on its paper.
        QCOMPARE(count(QStringLiteral("select group_concat(distinct concat(a.SPH, '=', b.KPJE) order by a.SPH) from BDC_KP a "
                                      "join BDC_ZSQK b on b.CZRQ = a.CZRQ and b.QYNM = a.QYNM and b.SBH = a.SBH and b.XH = a.XH")),
                 QStringLiteral("12345=150.00,12346=180.00,12347=95.00"));
        QCOMPARE(rows("BDC_ZSQK"), 13);
        QCOMPARE(stock(), QStringLiteral("12348-12400"));
        QCOMPARE(printed_.size(), 3);
        // Paper shows the number filled up with zeros to ten digits, while the tables and the
        // window hold it plain.
        const QStringList expected{QStringLiteral("0000012345"), QStringLiteral("0000012346"), QStringLiteral("0000012347")};
        const QStringList totals{QStringLiteral("150.00"), QStringLiteral("180.00"), QStringLiteral("95.00")};
        for (int i = 0; i < 3; ++i) {
            const QString text = PdfText(printed_.at(i));
            QVERIFY2(text.contains(expected.at(i)) && text.contains(totals.at(i)) && text.contains(QStringLiteral("完税证样式")),
                     qPrintable(text));
        }
        QVERIFY(PdfText(printed_.at(2)).contains(QStringLiteral("玖拾伍圆整")));
        // After a successful run the same lines cannot be issued again: OK and the entry panel are
        // off, and printing again or starting anew is what remains.
        QVERIFY(!form->ui->btnOK->isEnabled());
        QVERIFY(!form->ui->btnPrint->isHidden() && form->ui->btnNew->isEnabled() && !form->ui->Panel1->isEnabled());
        // The window keeps showing the last number issued, not the next one in stock.
        QCOMPARE(form->ui->edtSPHM->text(), QStringLiteral("12347"));
        closeWindow(form);
    }

    void printedTexts()
    {
        // A tax per unit: 2 units at 1234.5 make 2469.00. With 50.00 from the first line and
        // nothing from the third, the receipt's total is 2519.00.
        TaxLine unitTax = line(11, "2", "1234.5");
        ui::ScriptedMessages boxes;
        boxes.answer(ui::Answer::Ok);
        TfrmSPKJ_SPKJke *form = preparedWindow({line(11, "1000"), unitTax, line(11, "50", "0")});
        IssueReceipts(*form, kTaxReceipt);
        QCOMPARE(printed_.size(), 1);
        const QString text = PdfText(printed_.first());
        for (const char *s : {"0000012345", "0.05", "1,234.5", "2,469.00", "20240301-20240331", "张三", "甲建筑"})
            QVERIFY2(text.contains(QString::fromUtf8(s)), qPrintable(QString::fromUtf8(s) + QStringLiteral(" in\n") + text));
        // The period is printed on each of the three lines, not once for the receipt.
        QCOMPARE(text.count(QStringLiteral("20240301-20240331")), 3);
        // A line whose tax is 0 is issued, marked as a zero return.
        QCOMPARE(count(QStringLiteral("select group_concat(concat(XH, ':', LSBBJ, ':', KPJE) order by XH) from BDC_ZSQK")),
                 QStringLiteral("1:0:2519.00,2:0:2519.00,3:1:2519.00"));
        closeWindow(form);
    }

    void refusalsWriteNothing_data()
    {
        QTest::addColumn<QString>("number");
        // Selects the single thing the test spoils before it clicks OK; 0 and 7 spoil nothing, so
        // there the typed number or the cancelled confirmation decides.
        QTest::addColumn<int>("change");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty number") << "" << 0 << "请输入税票号码！";
        QTest::newRow("pasted letters") << "12a" << 0 << "您输入了无效的税票号码，请重新输入。";
        QTest::newRow("used") << "12346" << 1 << "税票号码12346已经被使用，请重新选择。";
        QTest::newRow("not received") << "500" << 0 << "您尚未领用该税票，请重新输入。";
        QTest::newRow("empty item") << "12345" << 2 << "第[2]条记录的明细项目都不能为空，请重新输入或选择！";
        QTest::newRow("negative tax") << "12345" << 3 << "应纳税额不能为负数！";
        QTest::newRow("unknown item") << "12345" << 4 << "征收品目不对，请重新输入或选择！";
        QTest::newRow("no amount") << "12345" << 5 << "没有有效的税票数据！";
        QTest::newRow("beyond the column") << "12345" << 6 << "第[2]条记录的金额超出范围！";
        QTest::newRow("cancelled") << "12345" << 7 << "系统将打印税票。请确认！\r票据类型：完税证\r税票号码：12345";
    }
    void refusalsWriteNothing()
    {
        QFETCH(QString, number);
        QFETCH(int, change);
        QFETCH(QString, message);
        // Takes a number from the middle of the operator's segment, so the refusal comes from the
        // existing receipt and not from the stock.
        if (change == 1)
            db_->exec(QStringLiteral("insert into BDC_KP (KPXH, SPH, PZBM, ZGBM, YHBM, YHZH, KPRQ, KPSJ, KPJE, CZRQ, SBH, XH, ZT) "
                                     "values (1, 12346, 101, 5, 0, 0, 1, 1, 1, 1, 1, 1, 0)"));
        QList<TaxLine> lines{line(11, "100"), line(11, "200")};
        switch (change) {
        case 2: lines[1].SMMC.clear(); break;
        case 3: lines[1].YZSJ = Money::parse(QStringLiteral("-1")); break;
        case 4: lines[1].SMBM = QStringLiteral("99999"); break;
        // Covers both ways of having no amount: a default Money on one line and an unset value on
        // the other.
        case 5: lines[0].YSSR = Money(); lines[1].YSSR.reset(); break;
        case 6: lines[1].YZSJ = Money::parse(QStringLiteral("10000000000")); break;
        default: break;
        }
        // Counted after the planted receipt, so the later comparison holds for every data row.
        const int before = rows("BDC_KP");
        ui::ScriptedMessages boxes;
        // In the cancelled row this answers the confirmation. The other rows expect their refusal
        // as the only message, which shows that the checks run before the user is asked to
        // confirm.
        boxes.answer(ui::Answer::Cancel);
        TfrmSPKJ_SPKJke *form = preparedWindow(lines);
        form->ui->edtSPHM->setText(number);
        form->ui->btnOK->click();
        QCOMPARE(boxes.texts(), QStringList{message});
        QCOMPARE(rows("BDC_KP"), before);
        // A refusal is not logged either, unlike a run that fails while saving.
        QCOMPARE(rows("BDC_ZSQK") + rows("BDC_RZB"), 0);
        QCOMPARE(stock(), QStringLiteral("12345-12400"));
        QVERIFY(printed_.isEmpty());
        QVERIFY(form->ui->btnOK->isEnabled());
        closeWindow(form);
    }

    // The style is found before anything is written.
    void missingStyle()
    {
        // Switches off the operator's only link to a style, which makes the program ask whether to
        // assign one.
        db_->exec(QStringLiteral("update BM_CZYDYGSDYB set QYBJ = 0"));
        {
            ui::ScriptedMessages boxes;
            boxes.answer(ui::Answer::Ok);
            // The first answer confirms the printing and the second declines to assign a style.
            // Exactly two messages show that the run ends there.
            boxes.answer(ui::Answer::No);
            TfrmSPKJ_SPKJke *form = preparedWindow({line(11, "100")});
            form->ui->btnOK->click();
            QCOMPARE(boxes.texts().last(), QStringLiteral("没有关联的打印样式,是否现在关联打印样式?"));
            QCOMPARE(boxes.texts().size(), 2);
            closeWindow(form);
        }
        {
            // The style chosen in the dialog is gone by the time it is read.
            db_->exec(QStringLiteral("insert into BM_DYSY (DYSYBM, DYSY, DYSYMS, DYSYNR, QYBJ) values (9002, '旧样式', '', '', 1)"));
            ui::ScriptedMessages boxes;
            boxes.answer(ui::Answer::Ok);
            boxes.answer(ui::Answer::Yes);
            boxes.answer(ui::Answer::Yes);
            TfrmSPKJ_SPKJke *form = preparedWindow({line(11, "100")});
            // The click further down blocks inside the modal dialog, so the steps for the dialog
            // are queued first and run in its event loop. The style is deleted after it is
            // selected and before it is saved, which leaves the program with a choice it cannot
            // read.
            QTimer::singleShot(0, this, [this] {
                auto *dialog = qobject_cast<TfrmPZEdit *>(QApplication::activeModalWidget());
                QVERIFY(dialog);
                dialog->cbDYYS->setCurrentIndex(dialog->cbDYYS->findText(QStringLiteral("旧样式")));
                db_->exec(QStringLiteral("delete from BM_DYSY where DYSYBM = 9002"));
                QTest::mouseClick(dialog->btnSave, Qt::LeftButton);
            });
            form->ui->btnOK->click();
            QVERIFY2(boxes.texts().contains(QStringLiteral("关联的打印样式不正确，无法打印！")), qPrintable(boxes.texts().join(u'|')));
            closeWindow(form);
        }
        // The master data is loaded only once, so the link that the first two parts changed is
        // built again for operator 7.
        db_->exec(QStringLiteral("delete from BM_CZYDYGSDYB where CZYBM = 7; insert into BM_CZYDYGSDYB (CZYBM, PJLXBM, "
                                 "PJBM, PJZGBM, DYSYBM, QYBJ) values (7, 2, 101, 5, 9001, 1);"));
        {
            // The assigned style's row holds no layout: refused before the run saves.
            db_->exec(QStringLiteral("update BM_DYSY set DYSYNR = '' where DYSYBM = 9001"));
            ui::ScriptedMessages boxes;
            boxes.answer(ui::Answer::Ok);
            TfrmSPKJ_SPKJke *form = preparedWindow({line(11, "100")});
            QTest::mouseClick(form->ui->btnOK, Qt::LeftButton);
            QCOMPARE(boxes.texts().last(), QStringLiteral("关联的打印样式不正确，无法打印！"));
            QVERIFY(form->ui->btnOK->isEnabled());
            closeWindow(form);
            // Later tests print with this style, so its layout is put back.
            db_->exec(QStringLiteral("update BM_DYSY set DYSYNR = '%1' where DYSYBM = 9001").arg(style(QStringLiteral("完税证样式"))));
        }
        // Checked once for all three parts: none of them wrote a row, used a number or printed a
        // paper.
        QCOMPARE(rows("BDC_KP") + rows("BDC_ZSQK"), 0);
        QCOMPARE(stock(), QStringLiteral("12345-12400"));
        QVERIFY(printed_.isEmpty());
    }

    // A run that cannot finish leaves nothing but its log row.
    void failedRunsLeaveNothing_data()
    {
        QTest::addColumn<int>("lastInStock");
        QTest::addColumn<bool>("kill");
        // Twenty lines need three receipts of 8, 8 and 4 lines. A stock ending at 12346 holds two
        // numbers, so the run fails when the third is due.
        QTest::newRow("segment exhausted before page 3") << 12346 << false;
        QTest::newRow("connection killed after page 2") << 12400 << true;
    }
    void failedRunsLeaveNothing()
    {
        QFETCH(int, lastInStock);
        QFETCH(bool, kill);
        resetStock(12345, lastInStock);
        const QString before = stock();
        QList<TaxLine> lines;
        for (int i = 0; i < 20; ++i)
            lines << line(11, "100");
        // Asks the server for the id of the program's connection, so that the test can end exactly
        // that one from its own.
        TMySQLQuery id(&DM->mysqlsrvrSelect);
        id.SetSQL(QStringLiteral("select connection_id() as ID"));
        id.Open();
        const QString connection = id.FieldByName(QStringLiteral("ID")).AsString();
        // By the second page two receipts have been written but the run is not complete. The
        // server rolls back what a killed connection had not committed, and the checks below
        // expect no trace of it.
        if (kill)
            ReceiptSavedHook() = [this, connection](int page) {
                if (page == 2)
                    db_->exec(QStringLiteral("kill ") + connection);
            };
        ui::ScriptedMessages boxes;
        boxes.answer(ui::Answer::Ok);
        TfrmSPKJ_SPKJke *form = preparedWindow(lines);
        form->ui->btnOK->click();
        // The hook is global and would also act on the second run below and on later tests.
        ReceiptSavedHook() = nullptr;
        QCOMPARE(boxes.texts().last(), kFailed);
        QCOMPARE(rows("BDC_KP") + rows("BDC_ZSQK"), 0);
        QCOMPARE(stock(), before);
        QVERIFY(printed_.isEmpty());
        // The log names the first number of the run, although the failure came at a later page.
        QCOMPARE(count(QStringLiteral("select concat(RZLX, '/', XXJB, '/', RZNR) from BDC_RZB")),
                 QStringLiteral("4/1/票据类型：完税证\r字轨：甲字\r发票号码：%1\r代征开票操作失败").arg(12345));
        // Once the connection is back, the same numbers are issued.
        boxes.clear();
        boxes.answer(ui::Answer::Ok);
        form->ui->edtSPHM->setText(QStringLiteral("12345"));
        form->ui->btnOK->click();
        // Only the killed run can succeed now. In the other data row the stock still holds two
        // numbers for three receipts, so the repeat has nothing to prove.
        if (kill) {
            QCOMPARE(boxes.texts().size(), 1);
            QCOMPARE(count(QStringLiteral("select group_concat(distinct SPH order by SPH) from BDC_KP")),
                     QStringLiteral("12345,12346,12347"));
        }
        closeWindow(form);
    }

    void printerFailureKeepsReceipts()
    {
        QList<TaxLine> lines;
        for (int i = 0; i < 20; ++i)
            lines << line(11, "100");
        // The second of three papers fails and the third is not tried, so the message names both
        // 12346 and 12347 while all twenty rows stay saved.
        failAt_ = 2;
        ui::ScriptedMessages boxes;
        boxes.answer(ui::Answer::Ok);
        TfrmSPKJ_SPKJke *form = preparedWindow(lines);
        form->ui->btnOK->click();
        QCOMPARE(count(QStringLiteral("select group_concat(distinct SPH order by SPH) from BDC_KP")),
                 QStringLiteral("12345,12346,12347"));
        QCOMPARE(boxes.texts().last(), QStringLiteral("税票已经保存，但号码为12346、12347的税票没有打印出来，请按“打印”重新打印！"));
        QCOMPARE(printed_.size(), 1);
        failAt_ = 0;
        // One click prints both papers still owed, in the order of their numbers.
        form->ui->btnPrint->click();
        QCOMPARE(printed_.size(), 3);
        QVERIFY(PdfText(printed_.at(1)).contains(QStringLiteral("0000012346")));
        QVERIFY(PdfText(printed_.at(2)).contains(QStringLiteral("0000012347")));
        // Afterwards "打印" prints the last receipt again, touching nothing.
        form->ui->btnPrint->click();
        QVERIFY(PdfText(printed_.at(3)).contains(QStringLiteral("0000012347")));
        QCOMPARE(rows("BDC_KP"), 20);
        closeWindow(form);
    }

    // Where the paper went is told on the window: the run's file and its pages,
    // after issuing and after "打印(&P)"; a print that fails clears the line.
    void tellsWherePrintsWent()
    {
        const QString pdf = dir_.filePath(QStringLiteral("run.pdf"));
        // The usual test printer chooses a new file for each paper. Here the papers have to
        // collect in one file, so it is replaced and put back at the end.
        const ReceiptPrintFunction fixturePrinter = ReceiptPrinter();
        ReceiptPrinter() = [](const QString &styleText, const QStringList &items) { PrintStyleDirect(styleText, items); };
        reportoutput::setPdfFile(pdf);
        QList<TaxLine> lines;
        // Nine lines make two receipts of 8 and 1 lines, hence two pages.
        for (int i = 0; i < 9; ++i)
            lines << line(11, "100");
        ui::ScriptedMessages boxes;
        boxes.answer(ui::Answer::Ok);
        TfrmSPKJ_SPKJke *form = preparedWindow(lines);
        QVERIFY(form->ui->lblPrintOutcome->text().isEmpty());
        QTest::mouseClick(form->ui->btnOK, Qt::LeftButton);
        QCOMPARE(form->ui->lblPrintOutcome->text(),
                 QStringLiteral("已打印 2 页到文件 %1（文件共 2 页）").arg(pdf));
        QTest::mouseClick(form->ui->btnPrint, Qt::LeftButton);
        // The message counts this print and the whole file separately: one page was added to the
        // two already there.
        QCOMPARE(form->ui->lblPrintOutcome->text(),
                 QStringLiteral("已打印 1 页到文件 %1（文件共 3 页）").arg(pdf));
        QCOMPARE(PdfPageCount(pdf), 3);
        // The file cannot be written: nothing is said to have been printed.
        reportoutput::setPdfFile(dir_.filePath(QStringLiteral("missing/x.pdf")));
        QTest::mouseClick(form->ui->btnPrint, Qt::LeftButton);
        QVERIFY(form->ui->lblPrintOutcome->text().isEmpty());
        closeWindow(form);
        reportoutput::setPdfFile(QString());
        ReceiptPrinter() = fixturePrinter;
    }

    // A machine without a printer: the run of three receipts asks once for
    // the PDF file, every paper goes into it in order, and a later print of
    // the program run goes on into the same file without asking.
    void noPrinterAsksOnceForTheRun()
    {
        // A failing QCOMPARE or QVERIFY returns from the test at once, so the printer is restored
        // by a destructor, which runs on that way out too.
        struct Restore {
            ReceiptPrintFunction printer = ReceiptPrinter();
            ~Restore() { ReceiptPrinter() = printer; }
        } restore;
        ReceiptPrinter() = [](const QString &styleText, const QStringList &items) { PrintStyleDirect(styleText, items); };
        NoPrinter printer;
        const QString chosen = dir_.filePath(QStringLiteral("chosen.pdf"));
        // One answer for the file question is all that is prepared, and asked() counts how often
        // the question came.
        printer.answer(chosen);
        QList<TaxLine> lines;
        for (int i = 0; i < 20; ++i)
            lines << line(11, "100");
        ui::ScriptedMessages boxes;
        boxes.answer(ui::Answer::Ok);
        TfrmSPKJ_SPKJke *form = preparedWindow(lines);
        QTest::mouseClick(form->ui->btnOK, Qt::LeftButton);
        QCOMPARE(printer.asked().size(), 1);
        QCOMPARE(PdfPageCount(chosen), 3);
        QCOMPARE(form->ui->lblPrintOutcome->text(), QStringLiteral("已打印 3 页到文件 %1（文件共 3 页）").arg(chosen));
        QTest::mouseClick(form->ui->btnPrint, Qt::LeftButton);
        // Still one question after the reprint, while the chosen file has grown from three pages
        // to four.
        QCOMPARE(printer.asked().size(), 1);
        QCOMPARE(PdfPageCount(chosen), 4);
        const QString text = PdfText(chosen);
        // Each number is searched for behind the place of the one before it, so a page out of
        // order is not found. Starting from -1 lets the first search begin at 0.
        qsizetype at = -1;
        for (const char *number : {"0000012345", "0000012346", "0000012347"}) {
            const qsizetype next = text.indexOf(QLatin1String(number), at + 1);
            QVERIFY2(next > at, qPrintable(QLatin1String(number) + QStringLiteral(" out of order in\n") + text));
            at = next;
        }
        // at now marks the first copy of the last receipt, so a later match can only be the
        // reprint.
        QVERIFY(text.lastIndexOf(QStringLiteral("0000012347")) > at);  // the reprint after the run
        closeWindow(form);
    }

    // Two workstations of one operator issue the same number at once.
    void racingWorkstations()
    {
        // Each round uses the next number, because the winner of the round before has cut its
        // number off the segment. Fifty rounds use 12345 to 12394 of the 56 numbers.
        for (int round = 0; round < 50; ++round) {
            QProcess a, b;
            const QString self = QCoreApplication::applicationFilePath();
            const QString number = QString::number(12345 + round);
            // The order of these arguments is fixed by main: database, operator, number, voucher.
            // The voucher 0 asks for a new receipt.
            a.start(self, {QStringLiteral("--issue-worker"), db_->name(), QStringLiteral("7"), number, QStringLiteral("0")});
            b.start(self, {QStringLiteral("--issue-worker"), db_->name(), QStringLiteral("7"), number, QStringLiteral("0")});
            QVERIFY(a.waitForFinished(60000) && b.waitForFinished(60000));
            // Exactly one worker may issue. Comparing the two results with != excludes both
            // winning and both losing, and the upper bound excludes a worker that could not
            // connect.
            QVERIFY2((a.exitCode() == 0) != (b.exitCode() == 0) && a.exitCode() <= 1 && b.exitCode() <= 1,
                     qPrintable(QStringLiteral("round %1: %2 %3").arg(round).arg(a.exitCode()).arg(b.exitCode())));
        }
        // Each receipt has one line, so equal counts of rows and of distinct numbers mean that no
        // number was given out twice.
        QCOMPARE(count(QStringLiteral("select concat(count(*), '/', count(distinct SPH), '/', min(SPH), '/', max(SPH)) "
                                      "from BDC_KP")),
                 QStringLiteral("50/50/12345/12394"));
        QCOMPARE(stock(), QStringLiteral("12395-12400"));
    }

    // General-contract collection: lines go to BDC_KJBGB, a voucher's lines
    // take its receipt's number, state and date.
    void generalContract()
    {
        ui::ScriptedMessages boxes;
        boxes.answer(ui::Answer::Ok);
        TfrmSPKJ_SPKJke *form = preparedWindow({line(11, "100")}, 3);
        // The two project keys are set directly instead of through a choice in the window, and
        // they must come back unchanged in the saved rows.
        form->FBGCNM = QStringLiteral("S1");
        form->ZBGCNM = QStringLiteral("P1");
        form->ui->btnOK->click();
        QCOMPARE(count(QStringLiteral("select group_concat(concat_ws('/', SPH, XH, NSRSBH, NSRMC, FBGCNM, ZBGCNM, ZT, YZSJ, "
                                      "SSQSRQ, SSZZRQ)) from BDC_KJBGB")),
                 QStringLiteral("12345/1/NSR4/甲建筑/S1/P1/0/5.00/20240301/20240331"));
        QCOMPARE(count(QStringLiteral("select concat_ws('/', SPH, KPJE, ZT) from BDC_KP")), QStringLiteral("12345/5.00/0"));
        QCOMPARE(rows("BDC_ZSQK"), 0);
        closeWindow(form);

        boxes.clear();
        boxes.answer(ui::Answer::Ok);
        form = preparedWindow({line(11, "200"), line(11, "300")}, 3);
        form->FBGCNM = QStringLiteral("S1");
        form->ZBGCNM = QStringLiteral("P1");
        form->ui->btn_jkddy->click();
        const QString voucher = form->ui->edt_jkd->text();
        // Until it is receipted, a voucher uses its own number as SPH, with state 2 and the date
        // 99991231. HM_JKD holds the voucher number as well and keeps it when SPH changes.
        QCOMPARE(count(QStringLiteral("select group_concat(distinct concat_ws('/', SPH, ZT, KPRQ, HM_JKD)) from BDC_KJBGB "
                                      "where SPH <> 12345")),
                 QStringLiteral("%1/2/99991231/%1").arg(voucher));
        closeWindow(form);

        boxes.clear();
        boxes.answer(ui::Answer::Ok);
        form = openWindow(3);
        // The voucher took nothing from the receipt stock, so the next window offers the number
        // after the first receipt.
        QCOMPARE(form->ui->edtSPHM->text(), QStringLiteral("12346"));
        form->ui->edt_jkd->setText(voucher);
        LoadPaymentVoucher(*form);
        QCOMPARE(form->Lines.count(), 2);
        QCOMPARE(form->Lines.line(0).SZMC, QStringLiteral("营业税"));
        form->ui->btnOK->click();
        // The comparison inside the statement gives 1 when KPRQ is the window's date. The rows are
        // found by HM_JKD because SPH is now the receipt number.
        QCOMPARE(count(QStringLiteral("select group_concat(distinct concat_ws('/', SPH, ZT, KPRQ = %1)) from BDC_KJBGB "
                                      "where HM_JKD = %2")
                           .arg(form->ui->edt_Date->text(), voucher)),
                 QStringLiteral("12346/0/1"));
        QCOMPARE(count(QStringLiteral("select group_concat(distinct concat_ws('/', SPH, ZT)) from BDC_KP where SPH <> 12345")),
                 QStringLiteral("12346/0"));
        QCOMPARE(stock(), QStringLiteral("12347-12400"));
        closeWindow(form);

        // A voucher can be receipted once; loading it again is refused with a single message.
        boxes.clear();
        form = openWindow(3);
        form->ui->edt_jkd->setText(voucher);
        LoadPaymentVoucher(*form);
        QCOMPARE(boxes.texts(), QStringList{kNoVoucher});
        closeWindow(form);
    }

    // Two operators receipt one voucher at once: one receipt, one number cut.
    void racingVoucherReceipts()
    {
        // Operator 8 gets a segment and a style link of its own, so either worker could finish the
        // receipt and only the voucher is contested.
        db_->exec(QStringLiteral("insert into BDC_PJDT (PJLX, PJBM, ZGBM, QSHM, KPYBM, DQSYHM, PJSL, ZZHM, ZZSYBJ) values "
                                 "(2, 101, 5, 20001, 8, 20001, 100, 20100, 1);"
                                 "insert into BM_CZYDYGSDYB (CZYBM, PJLXBM, PJBM, PJZGBM, DYSYBM, QYBJ) values "
                                 "(8, 2, 101, 5, 9001, 1);"));
        for (int round = 0; round < 10; ++round) {
            ui::ScriptedMessages boxes;
            boxes.answer(ui::Answer::Ok);
            TfrmSPKJ_SPKJke *form = preparedWindow({line(11, "100")});
            form->ui->btn_jkddy->click();
            const QString voucher = form->ui->edt_jkd->text();
            closeWindow(form);
            // Voucher numbers of operator 7 count up by one per round, also after the earlier
            // vouchers have been receipted.
            QCOMPARE(voucher, QString::number(70000001 + round));
            QProcess a, b;
            const QString self = QCoreApplication::applicationFilePath();
            // The number 0 is only a filler, since a voucher above 0 makes the worker ignore it.
            a.start(self, {QStringLiteral("--issue-worker"), db_->name(), QStringLiteral("7"), QStringLiteral("0"), voucher});
            b.start(self, {QStringLiteral("--issue-worker"), db_->name(), QStringLiteral("8"), QStringLiteral("0"), voucher});
            QVERIFY(a.waitForFinished(60000) && b.waitForFinished(60000));
            QVERIFY2((a.exitCode() == 0) != (b.exitCode() == 0) && a.exitCode() <= 1 && b.exitCode() <= 1,
                     qPrintable(QStringLiteral("round %1: %2 %3\n").arg(round).arg(a.exitCode()).arg(b.exitCode())
                                + QString::fromUtf8(a.readAllStandardError() + b.readAllStandardError())));
        }
        // Ten rows whose states add up to 0 mean that each voucher was receipted and none was
        // copied by the losing worker.
        QCOMPARE(count(QStringLiteral("select concat(count(*), '/', sum(ZT)) from BDC_KP")), QStringLiteral("10/0"));
        QCOMPARE(count(QStringLiteral("select count(*) from BDC_ZSQK where RKRQ = 99991231")), QStringLiteral("0"));
        // Ten numbers left the two stocks, each once.
        QCOMPARE(db_->count(QStringLiteral("select sum(PJSL) from BDC_PJDT")), 56 + 100 - 10);
    }

    void paymentVoucher()
    {
        // Voucher numbers depend on the operator: they start at 2580000001 for this one and at
        // 70000001 for operator 7. The stock and a style link are moved to the new operator so
        // that the receipt can be issued later.
        OperatorId = QStringLiteral("4736258");
        db_->exec(QStringLiteral("update BDC_PJDT set KPYBM = 4736258;"
                                 "insert into BM_CZYDYGSDYB (CZYBM, PJLXBM, PJBM, PJZGBM, DYSYBM, QYBJ) values "
                                 "(4736258, 2, 101, 5, 9001, 1);"));
        ui::ScriptedMessages boxes;
        boxes.answer(ui::Answer::Ok);
        TfrmSPKJ_SPKJke *form = preparedWindow({line(11, "100"), line(11, "300")});
        form->ui->btn_jkddy->click();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("系统将打印缴款单。请确认！\r缴款单号码：2580000001\r票据：完税证")});
        QCOMPARE(count(QStringLiteral("select group_concat(concat(SPH, '/', ZT, '/', KPRQ) order by KPXH) from BDC_KP")),
                 QStringLiteral("2580000001/2/99991231,2580000001/2/99991231"));
        QCOMPARE(count(QStringLiteral("select group_concat(distinct concat(HM_JKD, '/', RKRQ, '/', KPR_JKD)) from BDC_ZSQK")),
                 QStringLiteral("2580000001/99991231/4736258"));
        // Issuing a voucher leaves the stock alone; its first number is cut only when the voucher
        // is receipted further down.
        QCOMPARE(db_->value(QStringLiteral("select min(QSHM) from BDC_PJDT")), QStringLiteral("12345"));
        QVERIFY(PdfText(printed_.first()).contains(QStringLiteral("缴款单样式")));
        QVERIFY(PdfText(printed_.first()).contains(QStringLiteral("2580000001")));
        closeWindow(form);

        // Twelve lines: two vouchers, the next numbers.
        boxes.clear();
        boxes.answer(ui::Answer::Ok);
        // Vouchers are split at eight lines like receipts, so twelve lines make one of 8 and one
        // of 4.
        QList<TaxLine> twelve;
        for (int i = 0; i < 12; ++i)
            twelve << line(11, "10");
        form = preparedWindow(twelve);
        form->ui->btn_jkddy->click();
        QCOMPARE(count(QStringLiteral("select group_concat(concat(HM_JKD, ':', n) order by HM_JKD) from (select HM_JKD, "
                                      "count(*) n from BDC_ZSQK group by HM_JKD) t")),
                 QStringLiteral("2580000001:2,2580000002:8,2580000003:4"));
        closeWindow(form);

        // The first voucher is paid: its receipt on the operator's number.
        boxes.clear();
        boxes.answer(ui::Answer::Ok);
        form = openWindow(1);
        form->ui->edt_jkd->setText(QStringLiteral("2580000001"));
        LoadPaymentVoucher(*form);
        QCOMPARE(form->Lines.count(), 2);
        QCOMPARE(form->ui->edtNSRMC->text(), QStringLiteral("甲建筑"));
        form->ui->btnOK->click();
        // The same OK button issues either kind; with a loaded voucher it must have chosen the
        // voucher receipt.
        QCOMPARE(form->ReceiptIssueKind, int(kVoucherReceipt));
        // The limit leaves out the two vouchers still open, whose SPH is a ten-digit voucher
        // number.
        QCOMPARE(count(QStringLiteral("select group_concat(concat(SPH, '/', ZT) order by KPXH) from BDC_KP where SPH < 100000")),
                 QStringLiteral("12345/0,12345/0"));
        // Receipting replaces the placeholder date 99991231 with a real one.
        QVERIFY(count(QStringLiteral("select min(RKRQ) from BDC_ZSQK where HM_JKD = 2580000001")) != QStringLiteral("99991231"));
        QCOMPARE(db_->value(QStringLiteral("select min(QSHM) from BDC_PJDT")), QStringLiteral("12346"));
        QVERIFY(PdfText(printed_.last()).contains(QStringLiteral("0000012345")));
        QVERIFY(PdfText(printed_.last()).contains(QStringLiteral("完税证样式")));
        closeWindow(form);

        boxes.clear();
        form = openWindow(1);
        form->ui->edt_jkd->setText(QStringLiteral("2580000001"));
        LoadPaymentVoucher(*form);
        QCOMPARE(boxes.texts(), QStringList{kNoVoucher});
        closeWindow(form);
    }
};

int main(int argc, char *argv[])
{
    // The worker opens receipt windows as well, so the application object is created before the
    // two ways part.
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Six arguments including the program's own name mark a worker. Anything else is left to the
    // test library with its usual options.
    if (args.size() == 6 && args.at(1) == QLatin1String("--issue-worker"))
        return raceWorker(args.at(2), args.at(3), args.at(4).toLongLong(), args.at(5).toLongLong());
    TestReceiptIssue t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_receiptissue.moc"
