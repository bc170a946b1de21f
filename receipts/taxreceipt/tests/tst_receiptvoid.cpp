/*
 * Drives the receipt window as an operator would and then checks the outcome in the message boxes,
 * the database rows and the printed PDFs. initTestCase connects the program to a test database,
 * adds the reference rows and redirects printing; init gives each test a fresh number segment
 * starting at 12345. Windows come from openWindow, which sets the mode first, and leave through
 * closeWindow. Popups and dialogs block the call that opens them, so their answers are queued
 * beforehand with pickLater, monthLater or the scripted boxes. Failure cases kill the program's
 * database session from a hook and then check that nothing was half saved.
 */
#include <QtTest>

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include "datamodule.h"
#include "formopeners.h"
#include "globals.h"
#include "messages.h"
#include "pdftext.h"
#include "printitems.h"
#include "qbrender.h"
#include "receiptissue.h"
#include "receiptprint.h"
#include "receiptsforms.h"
#include "receiptvoid.h"
#include "testdatabase.h"
#include "tfrmpopup.h"
#include "tfrmpreview.h"
#include "tfrmselectderecord.h"
#include "tfrmspkj_spkjke.h"
#include "ui_tfrmselectderecord.h"
#include "ui_tfrmspkj_spkjke.h"

// Voiding, cancelling a void, void-and-reprint and the fixed-amount records of
// the tax receipt window on a private database, papers printed to PDF.
namespace {

const QString kPayer = QStringLiteral("10000000000000004");
// Entered in initTestCase with DEQYBJ 1 and DYQYNM 'DE8'. Its pending records are stored under
// 'DE8', not under this number, until a receipt is issued for them.
const QString kFixedPayer = QStringLiteral("10000000000000008");
const QString kReprintFailed = QStringLiteral("无法更新数据库，作废重打操作不成功。请重试！");
const QString kIssueFailed = QStringLiteral("无法保存税票，税票填开操作不成功。请重试！");

// Builds a one-page print style with three text items. top grows before it is used, so the items
// land at 500, 800 and 1100 and don't overlap. The text holds double quotes but no single ones,
// which lets initTestCase wrap it in single quotes for SQL.
QString style()
{
    QString objects;
    int top = 200;
    for (const char *key : {"SPH", "NSRMC", "XXJE"})
        objects += QStringLiteral("<O Name=\"%1\" Text=\"\" Left=\"500\" Top=\"%2\" Width=\"1900\" Height=\"250\"/>")
                       .arg(QLatin1String(key))
                       .arg(top += 300);
    return QStringLiteral("<Papers><Paper id=\"1\" title=\"p\"><QBPaper Width=\"21\" Height=\"29.7\"/>") + objects
           + QStringLiteral("</Paper></Papers>");
}

// Makes one tax line at the rate 0.05 with the tax worked out from the amount: "1000" gives 50 and
// "200" gives 10. amount must parse, because the result is dereferenced without a check.
TaxLine line(const char *amount)
{
    TaxLine l;
    l.XH = l.ZSXH = QStringLiteral("1");
    l.SZBM = QStringLiteral("10000");
    l.SZMC = QStringLiteral("营业税");
    l.SMBM = QStringLiteral("10101");
    l.SMMC = QStringLiteral("建筑业");
    l.YSJCBM = QStringLiteral("11");
    l.YSSR = Money::parse(QLatin1String(amount));
    l.SL = Rate::parse(QStringLiteral("0.05"));
    l.YZSJ = l.YSSR->times(l.SL);
    return l;
}

// The mode is a global, so it has to be set before the opener creates the window. Returns null
// when no opener is registered under that name or it creates another type; callers use the result
// unchecked, so RegisterReceiptsFormOpeners must have run.
TfrmSPKJ_SPKJke *openWindow(int mode)
{
    ReceiptFormMode = mode;
    const FormOpener *opener = FindFormOpener(QStringLiteral("TfrmSPKJ_SPKJke"));
    return opener ? qobject_cast<TfrmSPKJ_SPKJke *>(opener->create(nullptr)) : nullptr;
}

// The tests run outside an event loop, where a posted deletion would stay pending. Sending the
// DeferredDelete events by hand makes it happen here, before the next window opens.
void closeWindow(TfrmSPKJ_SPKJke *form)
{
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Picks row of the pick list once it shows.
void pickLater(int row)
{
    // The timer fires in the event loop that runs while the list waits, so this must be queued
    // before the call that opens the list. With frmPopup as context the call is dropped if the
    // popup is destroyed first. A failed QVERIFY leaves just the lambda, not the test.
    QTimer::singleShot(0, frmPopup, [row] {
        QVERIFY(frmPopup->Waiting());
        frmPopup->SetCurrentRow(row);
        frmPopup->Pick();
    });
}

// Answers the month dialog once it shows: the items it listed, then the
// choice (-1 cancels).
void monthLater(QStringList *items, int choice)
{
    // Must be queued before the call that opens the dialog, and items has to live until the timer
    // fires, since only the pointer is captured.
    QTimer::singleShot(0, [items, choice] {
        auto *dialog = qobject_cast<TfrmSelectDERecord *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        for (int i = 0; i < dialog->ui->cbb1->count(); ++i)
            items->append(dialog->ui->cbb1->itemText(i));
        // Read before the choice is made, so the last entry is the month the dialog preselected.
        // Three months therefore give four entries.
        items->append(dialog->ui->cbb1->currentText());
        if (choice < 0) {
            dialog->ui->btnCancel->click();
            return;
        }
        dialog->ui->cbb1->setCurrentIndex(choice);
        // setCurrentIndex from code doesn't emit activated, which Qt keeps for a choice by the
        // user, so the signal is sent by hand.
        emit dialog->ui->cbb1->activated(choice);
        dialog->ui->btnOK->click();
    });
}

}  // namespace

// The tests share one database and one data module, but init empties the receipt tables before
// each test function and each data row, so none of them relies on rows left by another.
class TestReceiptVoid : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    // Declared before dm_ so that it is destroyed after it: the data module goes away while its
    // database still exists.
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<TDM> dm_;
    // Paths of the PDFs printed since init, in order. An entry is added after its print returns,
    // so the size is the number of finished prints.
    QStringList printed_;

    QString value(const QString &sql) { return db_->value(sql); }
    // Lists the number segments as first-last. With 12345 issued from the segment 12345-12400 it
    // gives "12346-12400", so it shows whether an operation used up a number.
    QString stock()
    {
        return db_->value(QStringLiteral("select group_concat(concat(QSHM, '-', ZZHM) order by QSHM) from BDC_PJDT"));
    }
    // Asks through the program's own connection, so the id is that of the session to kill. A
    // reconnect gets a new id, so read it again before each kill.
    QString connectionId()
    {
        TMySQLQuery id(&DM->mysqlsrvrSelect);
        id.SetSQL(QStringLiteral("select connection_id() as ID"));
        id.Open();
        return id.FieldByName(QStringLiteral("ID")).AsString();
    }
    QString today() { return QDate::currentDate().toString(QStringLiteral("yyyyMMdd")); }

    // A receipt 12345 of two lines issued through the window in mode 1.
    TfrmSPKJ_SPKJke *issued(ui::ScriptedMessages &boxes)
    {
        TfrmSPKJ_SPKJke *form = openWindow(1);
        form->PayerChosen(kPayer);
        form->Lines.lines() = {line("1000"), line("200")};
        form->ShowLines();
        form->ui->dtpSKSSSQ_Begin->setDate(QDate(2024, 3, 1));
        form->ui->dtpSKSSSQ_End->setDate(QDate(2024, 3, 31));
        boxes.answer(ui::Answer::Ok);
        IssueReceipts(*form, kTaxReceipt);
        boxes.clear();
        return form;
    }

    // The void window showing receipt number.
    TfrmSPKJ_SPKJke *voidWindow(const QString &number)
    {
        TfrmSPKJ_SPKJke *form = openWindow(2);
        form->ui->edtSPHM->setText(number);
        // Queued ahead of the key press because the pick list opens inside it. The pick is done
        // when the key press returns, so callers can check the loaded lines at once.
        pickLater(0);
        form->edtSPHMKeyPress(QChar(13));
        return form;
    }

private slots:
    void initTestCase()
    {
        InitProgramDir(dir_.path());
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        // The host, port and name must be in the globals before the data module is created and
        // ConnectAllServers runs, or the program wouldn't reach the test database.
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        RegisterReceiptsFormOpeners();
        UnitRoleKind = QStringLiteral("0");
        db_->exec(QStringLiteral(
            "insert into BM_PJBM (PJLX, PJBM, PJMC, QYBJ) values (2, 101, '完税证', 1);"
            "insert into BM_PZZGB (PJLXBM, PJBM, PJZGBM, PJZGMC, PJDM, QYBJ) values (2, 101, 5, '甲字', '', 1);"
            "insert into BM_ZSPM (ZSPMBM, ZSPM, SL, NSQXBM, YSJCBM, SZBM) values (10000, '营业税', 0, 1, 1, 10000), "
            "(10101, '建筑业', 0.05, 1, 1, 10000);"
            "insert into BM_QYZCLX (ZCLXBM, ZCLX, QYBJ) values (110, '国有企业', 1);"
            "insert into BDC_SWDJZB (QYNM, NSRSBH, QYID, DYQYNM, QYMC, DJZCLXBM, DZ, CZFPBM, MZHBJ, SWBMBM, DEQYBJ) values "
            "('10000000000000004', 'NSR4', 'Q4', 'D4', '甲建筑', 110, '甲地址', 1, 4, 1, 0), "
            "('10000000000000008', 'NSR8', 'Q8', 'DE8', '定额户', 110, '乙地址', 1, 4, 1, 1);"
            "insert into BM_DYSY (DYSYBM, DYSY, DYSYMS, DYSYNR, QYBJ) values (9001, '税票', '', :R, 1);"
            "insert into BM_CZYDYGSDYB (CZYBM, PJLXBM, PJBM, PJZGBM, DYSYBM, QYBJ) values (7, 2, 101, 5, 9001, 1);")
                      .replace(QStringLiteral(":R"), QLatin1Char('\'') + style() + QLatin1Char('\'')));
        // Takes the place of the program's printing. The PDF path has to be set before
        // PrintStyleDirect draws. Names count from void1.pdf again after each init, so a later
        // test overwrites the papers of an earlier one.
        ReceiptPrinter() = [this](const QString &styleText, const QStringList &items) {
            const QString pdf = dir_.filePath(QStringLiteral("void%1.pdf").arg(printed_.size() + 1));
            reportoutput::setPdfFile(pdf);
            PrintStyleDirect(styleText, items);
            printed_ << pdf;
        };
    }

    void init()
    {
        OperatorId = QStringLiteral("7");
        OperatorName = QStringLiteral("张三");
        printed_.clear();
        // Clears what receipts write but keeps the reference rows of initTestCase. The segment
        // belongs to operator 7, the OperatorId set above, and holds 12400 - 12345 + 1 = 56
        // numbers.
        db_->exec(QStringLiteral("delete from BDC_KP; delete from BDC_ZSQK; delete from BDC_KJBGB; delete from BDC_ZSQK_MZ; "
                                 "delete from BDC_RZB; delete from BDC_PJDT; delete from ZS_BDC_FXMNSMX; delete from FP_BDC_ZB;"
                                 "insert into BDC_PJDT (PJLX, PJBM, ZGBM, QSHM, KPYBM, DQSYHM, PJSL, ZZHM, ZZSYBJ) values "
                                 "(2, 101, 5, 12345, 7, 12345, 56, 12400, 1)"));
    }

    void voidModeLoadsByNumber()
    {
        ui::ScriptedMessages boxes;
        // The receipt is issued and its window closed first, so the void window can get it from
        // the database alone.
        closeWindow(issued(boxes));
        TfrmSPKJ_SPKJke *form = openWindow(2);
        form->ui->edtSPHM->setText(QStringLiteral("99999"));
        form->edtSPHMKeyPress(QChar(13));
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("没有该税票！")});
        boxes.clear();
        form->ui->cbPJLX->setCurrentIndex(-1);
        form->edtSPHMKeyPress(QChar(13));
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("请选择税票类型！")});
        closeWindow(form);

        boxes.clear();
        form = voidWindow(QStringLiteral("12345"));
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(u'|')));
        QCOMPARE(form->Lines.count(), 2);
        QCOMPARE(form->ui->lblFooterYZSJ->text(), QStringLiteral("60.00"));
        QCOMPARE(form->ui->edtNSRMC->text(), QStringLiteral("甲建筑"));
        QCOMPARE(form->ui->dtpSKSSSQ_Begin->date(), QDate(2024, 3, 1));
        // isHidden tells whether the label itself was hidden, so the check doesn't depend on the
        // window being on screen.
        QVERIFY(form->ui->btnOK->isEnabled() && form->ui->lbl_ZFXX->isHidden());

        form->ui->btnOK->click();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("税票作废成功！")});
        // distinct folds the two rows of the receipt into one text if they agree; a row left out
        // of the void would add a second text after a comma.
        QCOMPARE(value(QStringLiteral("select group_concat(distinct concat(ZT, '/', KPZFRQ, '/', SPZFR)) from BDC_KP")),
                 QStringLiteral("1/%1/7").arg(today()));
        // Voiding doesn't give the number back: 12345 stays used and the segment still starts at
        // 12346.
        QCOMPARE(stock(), QStringLiteral("12346-12400"));
        QVERIFY(!form->ui->btnOK->isEnabled() && form->ui->Bt_QXZF->isEnabled());
        closeWindow(form);

        // Shown again: marked void, and the void can be cancelled.
        form = voidWindow(QStringLiteral("12345"));
        QVERIFY(!form->ui->lbl_ZFXX->isHidden() && !form->ui->btnOK->isEnabled() && !form->ui->Bt_QXZF->isHidden());
        form->ui->Bt_QXZF->click();
        // Cancelling puts back the state 0 and the date 99991231, which stands for "not voided",
        // on both rows.
        QCOMPARE(value(QStringLiteral("select group_concat(distinct concat(ZT, '/', KPZFRQ)) from BDC_KP")),
                 QStringLiteral("0/99991231"));
        QVERIFY(form->ui->btnOK->isEnabled() && form->ui->lbl_ZFXX->isHidden());
        closeWindow(form);
    }

    // Checks of a void on a receipt of two rows and a general-contract line.
    void voidChecks_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");
        QTest::newRow("uploaded") << "update BDC_KP set CSBJ = 1" << "税票已经上传成功，不允许作废！";
        // Only state 1 counts as uploaded here; state 2 doesn't stop the void.
        QTest::newRow("upload state 2") << "update BDC_KP set CSBJ = 2" << "税票作废成功！";
        QTest::newRow("gathered") << "update BDC_KP set HZBJ = 1" << "该税票已经汇总到缴款书了！";
        // The invoice is tied to the receipt through ZS_BDC_FXMNSMX: its SBH 77 is that of the
        // contract line, whose SBH_ZS 88 is the SBH of the receipt.
        QTest::newRow("valid invoice") << "insert into FP_BDC_ZB (FPHM, FPBM, ZGBM, XMLB, KPBJ, ZFBJ, BLBJ, CZRQ, czybm, SBH, "
                                          "JBLSH) values (1, 1, 1, 1, 1, 0, 0, 20240301, '3', 77, 0)"
                                       << "此税票已经开具相应发票，不允许作废！";
        // Same invoice with ZFBJ 1 instead of 0: a voided invoice no longer blocks the receipt.
        QTest::newRow("void invoice") << "insert into FP_BDC_ZB (FPHM, FPBM, ZGBM, XMLB, KPBJ, ZFBJ, BLBJ, CZRQ, czybm, SBH, "
                                         "JBLSH) values (1, 1, 1, 1, 1, 1, 0, 20240301, '3', 77, 0)"
                                      << "税票作废成功！";
        QTest::newRow("already void") << "update BDC_KP set ZT = 1" << "税票已经作废，不允许重复作废！";
        QTest::newRow("unknown") << "delete from BDC_KP" << "当前税票号码不存在！";
    }
    void voidChecks()
    {
        QFETCH(QString, setup);
        QFETCH(QString, message);
        // The setup of the data row runs after these inserts in the same batch, so it changes or
        // deletes rows that already exist.
        db_->exec(QStringLiteral(
            "insert into BDC_KP (KPXH, SPH, PZBM, ZGBM, YHBM, YHZH, KPRQ, KPSJ, KPJE, CZRQ, QYNM, SBH, XH, ZT) values "
            "(1, 500, 101, 5, 0, 0, 20240301, 1, 10, 20240301, 'Q', 88, 1, 0), (2, 500, 101, 5, 0, 0, 20240301, 1, 5, "
            "20240301, 'Q', 88, 2, 0);"
            "insert into BDC_KJBGB (SPH, PZBM, ZGBM, XH, ZSPMBM, SSQSRQ, SSZZRQ, KPRQ, CZYBM, NSRSBH, NSRMC, YSJCBM, YSSR, "
            "SL, YZSJ, KJS, FBGCNM, ZBGCNM) values (500, 101, 5, 1, 10101, 1, 1, 1, 7, 'N', 'M', 11, 1, 0, 0, 0, '', '');"
            "insert into ZS_BDC_FXMNSMX (CZRQ, CZYBM, SBH, XH, XMLB, ZSPMBM, DKDJBM, YSSR, ZZL, SL, YZSJ, BLBJ, CZRQ_ZS, "
            "QYNM_ZS, SBH_ZS) values (20240301, 3, '77', 1, 1, 10101, 2, 1, 0, 0, 0, 0, 20240301, 'Q', '88');")
                  + setup);
        TfrmSPKJ_SPKJke *form = openWindow(2);
        // These three fields are set directly, without a search in the window, so VoidReceipt also
        // gets receipts that the search might not offer, such as the deleted one.
        form->SPH = QStringLiteral("500");
        form->PJBM = QStringLiteral("101");
        form->ZGBM = QStringLiteral("5");
        ui::ScriptedMessages boxes;
        VoidReceipt(*form);
        QCOMPARE(boxes.texts(), QStringList{message});
        // A void must mark both BDC_KP rows and the BDC_KJBGB row, the latter with date and
        // operator. A refusal must leave no row marked. The "already void" case is left out of
        // that count because its own setup sets ZT to 1.
        if (message == QStringLiteral("税票作废成功！"))
            QCOMPARE(value(QStringLiteral("select concat((select group_concat(ZT) from BDC_KP), '|', (select concat(ZT, '/', "
                                          "CZRQ_ZF, '/', CZYBM_ZFR) from BDC_KJBGB))")),
                     QStringLiteral("1,1|1/%1/7").arg(today()));
        else if (!setup.contains(QLatin1String("ZT = 1")))
            QCOMPARE(value(QStringLiteral("select (select count(*) from BDC_KP where ZT = 1) + (select count(*) from "
                                          "BDC_KJBGB where ZT = 1)")),
                     QStringLiteral("0"));
        closeWindow(form);
    }

    // The connection dies between the two updates: neither table changed.
    void killedMidwayChangesNothing_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("void") << false;
        QTest::newRow("cancel void") << true;
    }
    void killedMidwayChangesNothing()
    {
        QFETCH(bool, cancel);
        // The state before the operation. A void goes from 0 to 1 and a cancelled void from 1 to
        // 0, so the tables must read "00" or "11" after the broken attempt and the opposite after
        // the repeat.
        const int ZT = cancel ? 1 : 0;
        db_->exec(QStringLiteral(
                      "insert into BDC_KP (KPXH, SPH, PZBM, ZGBM, YHBM, YHZH, KPRQ, KPSJ, KPJE, CZRQ, QYNM, SBH, XH, ZT) "
                      "values (1, 500, 101, 5, 0, 0, 20240301, 1, 10, 20240301, 'Q', 88, 1, %1);"
                      "insert into BDC_KJBGB (SPH, PZBM, ZGBM, XH, ZSPMBM, SSQSRQ, SSZZRQ, KPRQ, CZYBM, NSRSBH, NSRMC, "
                      "YSJCBM, YSSR, SL, YZSJ, KJS, FBGCNM, ZBGCNM, ZT) values (500, 101, 5, 1, 10101, 1, 1, 1, 7, 'N', "
                      "'M', 11, 1, 0, 0, 0, '', '', %1);")
                      .arg(ZT));
        TfrmSPKJ_SPKJke *form = openWindow(2);
        form->SPH = QStringLiteral("500");
        form->PJBM = QStringLiteral("101");
        form->ZGBM = QStringLiteral("5");
        const QString connection = connectionId();
        // The kill is sent over the test's own connection, since the program's session is the one
        // being ended.
        ReceiptVoidStepHook() = [this, connection] { db_->exec(QStringLiteral("kill ") + connection); };
        ui::ScriptedMessages boxes;
        if (cancel)
            CancelVoidReceipt(*form);
        else
            VoidReceipt(*form);
        // Reset before the first check: a failing QCOMPARE returns at once, and a hook left in
        // place would hit the next data row as well.
        ReceiptVoidStepHook() = nullptr;
        QCOMPARE(boxes.texts().size(), 1);
        QVERIFY(!boxes.texts().first().contains(QStringLiteral("成功")));
        // Both states are read into one text, so a half-done operation would show as "01" or "10".
        QCOMPARE(value(QStringLiteral("select concat((select ZT from BDC_KP), (select ZT from BDC_KJBGB))")),
                 QStringLiteral("%1%1").arg(ZT));
        // The connection is back: the same operation now goes through.
        boxes.clear();
        if (cancel)
            CancelVoidReceipt(*form);
        else
            VoidReceipt(*form);
        QCOMPARE(value(QStringLiteral("select concat((select ZT from BDC_KP), (select ZT from BDC_KJBGB))")),
                 QStringLiteral("%1%1").arg(1 - ZT));
        closeWindow(form);
    }

    void cancelRefusedAfterReprint()
    {
        // CDSPDYYSPHM holds the number of the receipt printed in place of this one, here 501. Once
        // it is filled the void is final; otherwise both receipts could be valid for the same tax.
        db_->exec(QStringLiteral(
            "insert into BDC_KP (KPXH, SPH, PZBM, ZGBM, YHBM, YHZH, KPRQ, KPSJ, KPJE, CZRQ, QYNM, SBH, XH, ZT, CDSPDYYSPHM) "
            "values (1, 500, 101, 5, 0, 0, 20240301, 1, 10, 20240301, 'Q', 88, 1, 1, 501)"));
        TfrmSPKJ_SPKJke *form = openWindow(2);
        form->SPH = QStringLiteral("500");
        form->PJBM = QStringLiteral("101");
        form->ZGBM = QStringLiteral("5");
        ui::ScriptedMessages boxes;
        CancelVoidReceipt(*form);
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("此税票已经作废重打，不允许取消作废！")});
        QCOMPARE(value(QStringLiteral("select ZT from BDC_KP")), QStringLiteral("1"));
        closeWindow(form);
    }

    void voidAndReprint()
    {
        ui::ScriptedMessages boxes;
        TfrmSPKJ_SPKJke *form = issued(boxes);
        QCOMPARE(printed_.size(), 1);
        // The date of issue is kept before the field gets another value, to tell later which of
        // the two the reprint saves.
        const QString date = form->ui->edt_Date->text();
        form->ui->edt_Date->setText(QStringLiteral("20240101"));

        // Cancel puts back number and date.
        boxes.answer(ui::Answer::Cancel);
        // The question already names 12346, the next number of the segment, though nothing is
        // taken yet. After the refusal the fields hold what they held before the click, including
        // the date typed in by hand.
        form->ui->btnReprint->click();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("系统将作废税票号[12345]的税票，打印新税票。请确认！\r票据：完税证"
                                                           "\r字轨：甲字\r税票号码：12346")});
        QCOMPARE(form->ui->edtSPHM->text(), QStringLiteral("12345"));
        QCOMPARE(form->ui->edt_Date->text(), QStringLiteral("20240101"));

        // A failure in the save: the old receipt stays valid, nothing printed.
        boxes.clear();
        boxes.answer(ui::Answer::Ok);
        const QString connection = connectionId();
        // Ends the session while the new receipt is being saved. Voiding the old one and saving
        // the new one must stand or fall together, so 12345 stays at state 0 and 12346 stays free.
        ReceiptSavedHook() = [this, connection](int) { db_->exec(QStringLiteral("kill ") + connection); };
        form->ui->btnReprint->click();
        ReceiptSavedHook() = nullptr;
        // The confirmation comes first in the list, so the failure text is the last one.
        QCOMPARE(boxes.texts().last(), kReprintFailed);
        QCOMPARE(value(QStringLiteral("select group_concat(distinct concat(SPH, '/', ZT)) from BDC_KP")),
                 QStringLiteral("12345/0"));
        QCOMPARE(stock(), QStringLiteral("12346-12400"));
        QCOMPARE(printed_.size(), 1);
        QCOMPARE(form->ui->edtSPHM->text(), QStringLiteral("12345"));

        boxes.clear();
        boxes.answer(ui::Answer::Ok);
        form->ui->btnReprint->click();
        QCOMPARE(boxes.texts().size(), 1);
        // ifnull is needed because concat gives null if one part is null, and group_concat skips
        // nulls, so the new receipt would vanish from the result. The old receipt points to
        // number, type and prefix of the new one; both carry the date of issue, not the 20240101
        // typed into the field.
        QCOMPARE(value(QStringLiteral("select group_concat(distinct concat(SPH, '/', ZT, '/', ifnull(CDSPDYYSPHM, '-'), '/', "
                                      "ifnull(CDSPDYPZBM, '-'), '/', ifnull(CDSPDYZGBM, '-'), '/', KPRQ) order by SPH) "
                                      "from BDC_KP")),
                 QStringLiteral("12345/1/12346/101/5/%1,12346/0/-/-/-/%1").arg(date));
        // The new receipt gets its own SBH and its own two BDC_ZSQK rows, so two receipts of two
        // lines make four.
        QCOMPARE(value(QStringLiteral("select count(distinct SBH) from BDC_KP")), QStringLiteral("2"));
        QCOMPARE(value(QStringLiteral("select count(*) from BDC_ZSQK")), QStringLiteral("4"));
        QCOMPARE(stock(), QStringLiteral("12347-12400"));
        QCOMPARE(printed_.size(), 2);
        // The paper shows the number padded with zeros to ten digits.
        QVERIFY(PdfText(printed_.last()).contains(QStringLiteral("0000012346")));
        QCOMPARE(form->ui->edtSPHM->text(), QStringLiteral("12346"));
        QVERIFY(form->ui->btnReprint->isEnabled() && form->ui->btnPrint->isEnabled() && !form->ui->btnOK->isEnabled());

        // The segment used up: no question, nothing changes.
        db_->exec(QStringLiteral("delete from BDC_PJDT"));
        boxes.clear();
        form->ui->btnReprint->click();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("您没有可用的税票号码！")});
        // The two valid rows are the lines of 12346, which must not be voided when no number is
        // left to replace it.
        QCOMPARE(value(QStringLiteral("select count(*) from BDC_KP where ZT = 0")), QStringLiteral("2"));
        closeWindow(form);
    }

    void fixedAmountRecords()
    {
        // Three months pending at the bureau, two lines in March.
        db_->exec(QStringLiteral(
            "insert into BDC_ZSQK (CZRQ, QYNM, SBH, XH, CZYBM, DJZCLXBM, CZFPBM, SSQSRQ, SSZZRQ, SZBM, ZSPMBM, YSJCBM, "
            "YSSR, SL, YZSJ, KPRQ, RKRQ) values "
            "(20240131, 'DE8', 5, 1, 0, 110, 1, 20240101, 20240131, 10000, 10101, 11, 100, 0.05, 5, 0, 99991231), "
            "(20240229, 'DE8', 6, 1, 0, 110, 1, 20240201, 20240229, 10000, 10101, 11, 200, 0.05, 10, 0, 99991231), "
            "(20240331, 'DE8', 7, 1, 0, 110, 1, 20240301, 20240331, 10000, 10101, 11, 300, 0.05, 15, 0, 99991231), "
            "(20240331, 'DE8', 7, 2, 0, 110, 1, 20240301, 20240331, 10000, 10101, 11, 400, 0.05, 20, 0, 99991231)"));
        ui::ScriptedMessages boxes;
        boxes.answer(ui::Answer::Ok);

        // Cancelling the month leaves no lines to issue.
        QStringList months;
        TfrmSPKJ_SPKJke *form = openWindow(1);
        monthLater(&months, -1);
        form->PayerChosen(kFixedPayer);
        // The fourth entry is the preselected month, which is the earliest one.
        QCOMPARE(months, (QStringList{QStringLiteral("2024年01月"), QStringLiteral("2024年02月"), QStringLiteral("2024年03月"),
                                      QStringLiteral("2024年01月")}));
        QCOMPARE(form->Lines.count(), 0);
        QVERIFY(!form->ui->dgeWare->isEnabled() && !form->ui->dtpSKSSSQ_Begin->isEnabled()
                && !form->ui->cbb_ZSHDLX->isEnabled());
        IssueReceipts(*form, kTaxReceipt);
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("请输入税票明细项目信息！")});
        // No payment voucher for such a payer.
        months.clear();
        monthLater(&months, 2);
        form->PayerChosen(kFixedPayer);
        boxes.clear();
        IssueReceipts(*form, kPaymentVoucher);
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("定额税用户不允许打印缴款单！")});

        // A second workstation loads March too.
        TfrmSPKJ_SPKJke *other = openWindow(1);
        // Loading doesn't reserve the records, so both windows now hold the same two March lines.
        monthLater(&months, 2);
        other->PayerChosen(kFixedPayer);
        QCOMPARE(other->Lines.count(), 2);

        // March issued: exactly its two records marked and re-keyed.
        QCOMPARE(form->Lines.count(), 2);
        QCOMPARE(form->ui->dtpSKSSSQ_Begin->date(), QDate(2024, 3, 1));
        // 15 + 20 from the two March records.
        QCOMPARE(form->ui->lblFooterYZSJ->text(), QStringLiteral("35.00"));
        boxes.clear();
        boxes.answer(ui::Answer::Ok);
        form->ui->btnOK->click();
        QCOMPARE(boxes.texts().size(), 1);
        const QString serverDay = TfrmSPKJ_SPKJke::ReceiptServerTimeText(1);
        // The records leave the key 'DE8' for the payer's own number. RKRQ takes the day of the
        // server while KPRQ takes the date shown in the window.
        QCOMPARE(value(QStringLiteral("select group_concat(concat(CZRQ, '/', QYNM, '/', RKRQ, '/', KPRQ, '/', CZYBM) order "
                                      "by CZRQ, XH) from BDC_ZSQK where RKRQ <> 99991231")),
                 QStringLiteral("20240331/%1/%2/%3/7,20240331/%1/%2/%3/7").arg(kFixedPayer, serverDay,
                                                                               form->ui->edt_Date->text()));
        // Still four rows: the pending records are updated in place, whereas a normal receipt adds
        // new ones.
        QCOMPARE(value(QStringLiteral("select count(*) from BDC_ZSQK")), QStringLiteral("4"));
        // The receipt rows take over CZRQ, SBH and XH of the records, which keeps the two tables
        // linked.
        QCOMPARE(value(QStringLiteral("select group_concat(concat(SPH, '/', CZRQ, '/', SBH, '/', XH) order by XH) from BDC_KP")),
                 QStringLiteral("12345/20240331/7/1,12345/20240331/7/2"));
        // Void-and-reprint is refused before any question.
        boxes.clear();
        form->ui->btnReprint->click();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("定额税用户不允许作废重打！")});

        // The other workstation's March is gone: rolled back, one receipt.
        boxes.clear();
        boxes.answer(ui::Answer::Ok);
        // 12345 is already used, so the window is given the next number. The save then stops at
        // the March records, which are no longer pending, and 12346 must remain in the segment.
        other->ui->edtSPHM->setText(QStringLiteral("12346"));
        other->ui->btnOK->click();
        QCOMPARE(boxes.texts().last(), kIssueFailed);
        QCOMPARE(value(QStringLiteral("select count(distinct SPH) from BDC_KP")), QStringLiteral("1"));
        QCOMPARE(stock(), QStringLiteral("12346-12400"));
        closeWindow(other);
        closeWindow(form);

        // The void mode finds the receipt's lines.
        boxes.clear();
        form = voidWindow(QStringLiteral("12345"));
        QCOMPARE(form->Lines.count(), 2);
        QCOMPARE(form->ui->lblFooterYZSJ->text(), QStringLiteral("35.00"));
        closeWindow(form);

        // Two months left; one batch alone loads without the dialog.
        months.clear();
        form = openWindow(1);
        monthLater(&months, 0);
        form->PayerChosen(kFixedPayer);
        // January and February plus the preselected entry make three.
        QCOMPARE(months.size(), 3);
        QCOMPARE(months.first(), QStringLiteral("2024年01月"));
        // Any other date than 99991231 takes January off the pending list, so February is the one
        // batch left. No month answer is queued for the next call, so a dialog opening there would
        // wait for input.
        db_->exec(QStringLiteral("update BDC_ZSQK set RKRQ = 20240401 where CZRQ = 20240131"));
        form->PayerChosen(kFixedPayer);
        QCOMPARE(form->Lines.count(), 1);
        QCOMPARE(form->ui->dtpSKSSSQ_Begin->date(), QDate(2024, 2, 1));
        // Now no record is pending, and choosing the payer gives a message instead of lines.
        db_->exec(QStringLiteral("update BDC_ZSQK set RKRQ = 20240401"));
        boxes.clear();
        form->PayerChosen(kFixedPayer);
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("当前选择的定额税用户没有未开票的定额税信息！")});
        closeWindow(form);
    }
};

// Supplies main with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestReceiptVoid)
#include "tst_receiptvoid.moc"
