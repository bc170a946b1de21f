/*
 * Opens the real window through its registered opener and drives it by calling its handlers or by
 * typing into its widgets. The series, payers, projects and templates are written once in
 * initTestCase and shared by the tests, so a test that stores issued receipts deletes them again
 * before it ends. Message texts are collected in a ScriptedMessages object and compared as a list,
 * which also proves that no further box appeared. Pick lists and the person dialog block their
 * caller, so the code that answers them is queued on a zero timer before the call that opens them.
 */
#include <QtTest>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "datamodule.h"
#include "formopeners.h"
#include "globals.h"
#include "messages.h"
#include "publicfunctions.h"
#include "receiptsforms.h"
#include "sysparams.h"
#include "taxlinecases.h"
#include "testdatabase.h"
#include "tfrkpaddzrr.h"
#include "tfrmpopup.h"
#include "tfrmspkj_spkjke.h"
#include "ui_tfrmspkj_spkjke.h"

// The tax receipt window offscreen on a private database: its three modes,
// the receipt number, the payer and its templates, and the lines through the
// grid's handlers.
class TestTaxReceiptForm : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    // Declared after db_ and therefore destroyed before it: the data module's connections go while
    // the private database still exists.
    std::unique_ptr<TDM> dm_;

    // QYNM of the payer most tests choose: MZHBJ 4, its own project E4P, the sub-contract S1 under
    // P1, and a registered rate of 0.03 under D4.
    static constexpr const char *kE4 = "10000000000000004";
    // QYNM of a second payer with MZHBJ 4. Its sub-contract S5 hangs under its own project P5, so
    // the pick in mode 3 has to leave it out.
    static constexpr const char *kE5 = "10000000000000005";

    // The mode is set before the window is created because the constructor copies ReceiptFormMode
    // and runs FormShow with it. Changing the global afterwards has no effect on an open window.
    // The result is null when no opener is registered under the name.
    TfrmSPKJ_SPKJke *open(int mode)
    {
        ReceiptFormMode = mode;
        const FormOpener *opener = FindFormOpener(QStringLiteral("TfrmSPKJ_SPKJke"));
        return opener ? qobject_cast<TfrmSPKJ_SPKJke *>(opener->create(nullptr)) : nullptr;
    }
    // close() posts the deletion of the window (WA_DeleteOnClose) and closeEvent posts that of the
    // pick list. Sending the DeferredDelete events here runs both destructors now, so the next
    // test starts without either object.
    static void closeForm(TfrmSPKJ_SPKJke *form)
    {
        form->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static QStringList comboItems(QComboBox *combo)
    {
        QStringList out;
        for (int i = 0; i < combo->count(); ++i)
            out << combo->itemText(i);
        return out;
    }
    // Reads one grid column from top to bottom without the grouping commas: a cell showing
    // "1,234.00" is compared as "1234.00".
    static QStringList column(TfrmSPKJ_SPKJke *form, int c)
    {
        QStringList out;
        for (int r = 0; r < form->ui->dgeWare->rowCount(); ++r)
            out << form->ui->dgeWare->item(r, c)->text().remove(u',');
        return out;
    }
    // Picks a row of the shared pick list once it waits; rows counts its rows.
    static void pickRow(int row, int *rows = nullptr)
    {
        // Call this before the handler that opens the list: the timer fires in the list's own
        // event loop while the handler is still waiting. A window must be open already, since its
        // constructor creates frmPopup. The variable behind rows is written during that wait, so
        // read it after the handler has returned.
        QTimer::singleShot(0, frmPopup, [row, rows] {
            QVERIFY(frmPopup->Waiting());
            if (rows)
                *rows = frmPopup->Model()->rowCount();
            frmPopup->SetCurrentRow(row);
            frmPopup->Pick();
        });
    }
    // Stores the rows as one template under the given code, with the same tax item on every row.
    // The default 10101 has a name in BM_ZSPM; passing 10199 gives lines without an item name.
    void insertTemplate(int code, const QList<TaxTemplateRow> &rows, int item = 10101)
    {
        // Rates and shares are written with six decimals. YSJCBM, DKDJBJ and NSQXBM are the same
        // for every row; what differs between cases comes from the TaxTemplateRow.
        for (const TaxTemplateRow &r : rows)
            db_->exec(QStringLiteral("insert into BM_HYMB (MBBM, XH, ZSPMBM, YSJCBM, DKDJBJ, SL, JSGSBM, DFJSBJ, ZSXH, FSXH, "
                                     "NSQXBM, BL) values (%1, '%2', %3, 1, 0, %4, %5, %6, '%7', '%8', 1, %9)")
                          .arg(code)
                          .arg(r.XH)
                          .arg(item)
                          .arg(r.SL.toText(6))
                          .arg(r.JSGSBM)
                          .arg(r.DFJSBJ)
                          .arg(r.ZSXH, r.FSXH, r.BL.toText(6)));
    }

private slots:
    // The order counts: the database hands its host, port and name to the program's globals before
    // ConnectAllServers uses them, and the openers are registered before the first open().
    void initTestCase()
    {
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        // Matches KPYBM 7 in the BDC_PJDT rows below; the kinds and numbers offered by the window
        // are looked up by this operator.
        OperatorId = QStringLiteral("7");
        RegisterReceiptsFormOpeners();
        SetSysParam(QStringLiteral("100"), QStringLiteral("bdwdsbm"), QStringLiteral("12345"));
        // Operator 7 gets kind 101 with series 5 (100 numbers) and kind 102 with series 6 (50
        // numbers), both with 1 as the next number and with ZZSYBJ 1, which loadSegment(true) asks
        // for. The payers cover MZHBJ 1, 2, 4 and 5; the pick in mode 1 reads 1, 2 and 4. Item
        // 10199 has an empty name so that the name check can fail. The rate 0.03 for D4 differs
        // from the item's 0.05, so a computed tax shows which of the two was used.
        db_->exec(QStringLiteral(
            "insert into BM_PJBM (PJLX, PJBM, PJMC, QYBJ) values (2, 101, '完税证', 1), (2, 102, '专用完税证', 1);"
            "insert into BM_PZZGB (PJLXBM, PJBM, PJZGBM, PJZGMC, PJDM, QYBJ) values (2, 101, 5, '甲字', '', 1), "
            "(2, 102, 6, '乙字', '', 1);"
            "insert into BDC_PJDT (PJLX, PJBM, ZGBM, QSHM, KPYBM, DQSYHM, PJSL, ZZHM, ZZSYBJ) values "
            "(2, 101, 5, 1, 7, 1, 100, 100, 1), (2, 102, 6, 1, 7, 1, 50, 50, 1);"
            "insert into BM_ZSPM (ZSPMBM, ZSPM, SL, NSQXBM, YSJCBM, SZBM) values (10000, '营业税', 0, 1, 1, 10000), "
            "(10101, '建筑业', 0.05, 1, 1, 10000), (10199, '', 0.05, 1, 1, 10000);"
            "insert into BDC_XMMBDYB (SWJBM, HYBM, XMMBBM, XMMB, CZRQ, CZYBM) values (0, 0, 3, '模板三', 20260101, 1), "
            "(0, 0, 5, '模板五', 20260101, 1), (0, 0, 6, '模板六', 20260101, 1), (0, 2000000001, 0, '行业一', 20260101, 1);"
            "insert into BDC_SWDJZB (QYNM, NSRSBH, QYID, DYQYNM, QYMC, DJZCLXBM, DZ, CZFPBM, MZHBJ, SWBMBM) values "
            "('20000000000000001', 'OWN1', 'OWN1', 'DOWN', '本单位', 110, '本地址', 1, 5, 1), "
            "('10000000000000004', 'NSR4', 'Q4', 'D4', '甲建筑', 110, '甲地址', 1, 4, 1), "
            "('10000000000000005', 'NSR5', 'Q5', 'D5', '乙建筑', 110, '乙地址', 1, 4, 1), "
            "('10000000000000002', 'NSR2', 'Q2', 'D2', '丙个体', 110, '丙地址', 1, 2, 1), "
            "('10000000000000001', 'SK', 'SK', 'DSK', '散户', 110, '', 1, 1, 1);"
            "insert into BM_ZJLX (ZJLXBM, ZJLX, QYBJ) values (1, '居民身份证', 1);"
            "insert into BM_GJ (GJBM, GJ, QYBJ) values (156, '中华人民共和国', 1);"
            "insert into BM_WHCD (WHCDBM, WHCD, QYBJ) values (1, '大学', 1);"
            "insert into DJ_SZDJB (DZBM, XH, ZSPMBM, YSJCBM, SL, DFJSBJ, JSGSBM, XH_ZS, YXQX) values "
            "('D4', '1', '10101', 1, 0.03, 1, 0, '1', 20991231);"));
        // kind is written to GCLXBM: 1 for the projects that name themselves as prime, 3 for the
        // sub-contracts. prime goes to JZXMNM_SJ, while JZXMNM_ZBGC stays empty; builder is the
        // payer's QYNM and tpl the template whose lines the project loads.
        auto project = [this](const char *key, const char *name, int kind, const char *prime, const char *builder, int tpl) {
            db_->exec(QStringLiteral("insert into BDC_JZXMDJB (JZXMNM, JZXMMC, XMLXBM, XMZTBM, DZ, CZFPBM, XMYTBM, GCLXBM, "
                                     "CBFSBM, JZXMNM_ZBGC, JZXMNM_SJ, QYNM_SGDW, XMMBBM, JSFSBM, CZRQ, CZYBM, CSBJ) values "
                                     "('%1', '%2', 1, 1, '', 1, 1, %3, 1, '', '%4', '%5', %6, 1, 20260101, 1, 0)")
                          .arg(QLatin1String(key), QString::fromUtf8(name))
                          .arg(kind)
                          .arg(QLatin1String(prime), QLatin1String(builder))
                          .arg(tpl));
        };
        // Prime project of kE4 itself: it is offered as a choice in mode 1 and must be absent from
        // the choices in mode 3.
        project("E4P", "甲工程", 1, "E4P", kE4, 904);
        project("P1", "总包工程", 1, "P1", "20000000000000001", 904);
        // The sub-contract that generalContract works with: its prime P1 is held by
        // 20000000000000001, and template 901 gives three lines.
        project("S1", "甲分包", 3, "P1", kE4, 901);
        project("P5", "他人总包", 1, "P5", kE5, 904);
        // Counterpart to S1: a sub-contract too, but under a prime project of kE5, so the
        // contractor list must stay at one row.
        project("S5", "乙分包", 3, "P5", kE5, 904);
        // These templates go with the cases that addTaxLineCases supplies to lines().
        for (const CaseTemplate &t : caseTemplates())
            insertTemplate(t.code, t.rows);
        // One line on the item without a name, used by lineChecks.
        insertTemplate(905, {caseRow("1", "1", 0, "0.05")}, 10199);
    }

    // withoutStock switches to operator 8. Setting the operator before every test restores it even
    // when that test stopped at a failed check.
    void init() { OperatorId = QStringLiteral("7"); }

    // The three menu items open one window in three modes.
    void modes()
    {
        // Each pass opens a fresh window, because a window keeps the mode it was created with.
        for (const auto &[mode, caption, ok] : {std::tuple{1, "代征开票", "开票(&O)"}, std::tuple{3, "总包代征开票", "开票(&O)"},
                                                std::tuple{2, "税票作废", "作废"}}) {
            TfrmSPKJ_SPKJke *form = open(mode);
            QVERIFY(form);
            QCOMPARE(frmSPKJ_SPKJke, form);
            QCOMPARE(form->windowTitle(), QString::fromUtf8(caption));
            QCOMPARE(form->ui->btnOK->text(), QString::fromUtf8(ok));
            QCOMPARE(form->ui->edt_Date->text().size(), 8);
            QCOMPARE(form->ui->lbl_HDLX->text(), mode == 3 ? QStringLiteral("项目类别") : QStringLiteral("征收核定类型"));
            QCOMPARE(form->ui->cbb_ZSHDLX->isHidden(), mode == 2);
            QCOMPARE(form->ui->btnOK->isEnabled(), mode != 2);
            // Modes 1 and 3 show the next number of series 5. Mode 2 empties the box and keeps the
            // button off, since the number to void has to be typed first.
            QCOMPARE(form->ui->edtSPHM->text(), mode == 2 ? QString() : QStringLiteral("1"));
            QCOMPARE(form->ui->edtNSR_DZ->isReadOnly(), mode == 3);
            QCOMPARE(form->ui->edtZSJG->text().isEmpty(), false);
            // Issuing and voiding plug in; until they do the button does nothing.
            QString ran;
            // The hooks live in one static object shared by the windows, so they can be set after
            // this window was built; the button looks them up when it is clicked.
            TaxReceiptHooks().Issue = [&ran](TfrmSPKJ_SPKJke &) { ran = QStringLiteral("issue"); };
            TaxReceiptHooks().Void = [&ran](TfrmSPKJ_SPKJke &) { ran = QStringLiteral("void"); };
            // In mode 2 the button starts disabled, and click() on a disabled button does nothing.
            form->ui->btnOK->setEnabled(true);
            form->ui->btnOK->click();
            QCOMPARE(ran, mode == 2 ? QStringLiteral("void") : QStringLiteral("issue"));
            // The two lambdas hold a reference to ran, which ends with this pass, so they must be
            // removed here. The click that follows then runs with empty hooks and has to return
            // quietly.
            TaxReceiptHooks() = TaxReceiptPlugins{};
            form->ui->btnOK->click();
            closeForm(form);
            // Checks the clean-up on both sides: the window's destructor resets its own global
            // pointer, and closeEvent resets the one of the pick list.
            QVERIFY(!frmSPKJ_SPKJke);
            QVERIFY(!frmPopup);
        }
    }

    // Follows a change of kind from the combo through cbPJLXChange and loadSegment to the series
    // and the lines, then tries receipt numbers against the stock.
    void kindsAndNumbers()
    {
        ui::ScriptedMessages boxes;
        TfrmSPKJ_SPKJke *form = open(1);
        QCOMPARE(comboItems(form->ui->cbPJLX), (QStringList{QStringLiteral("完税证"), QStringLiteral("专用完税证")}));
        QCOMPARE(form->PJBM, QStringLiteral("101"));
        QCOMPARE(form->ZGBM, QStringLiteral("5"));
        QCOMPARE(form->ui->lblSPTitle->text(), QStringLiteral("完税证"));
        // The number for printing is filled up to ten digits: 1 becomes 0000000001.
        QCOMPARE(form->ui->edtSPHMPrint->text(), QStringLiteral("0000000001"));
        // The template is set directly, without a payer, because the test needs nothing more than
        // a line that the change of series can remove.
        form->TemplateCode = QStringLiteral("904");
        form->LoadTemplateLines(QStringLiteral("0"));
        QCOMPARE(form->ui->dgeWare->rowCount(), 1);
        // Another series empties the lines.
        form->ui->cbPJLX->setCurrentIndex(1);
        // Kind 102 brings series 6 in place of 5, and takeSegmentRow empties the lines when the
        // series differs.
        QCOMPARE(form->ZGBM, QStringLiteral("6"));
        QCOMPARE(form->ui->dgeWare->rowCount(), 0);
        // A number past the stock, one already issued, none at all.
        form->ui->cbPJLX->setCurrentIndex(0);
        form->ui->edtSPHM->clear();
        form->dgeWareEditButtonClick();
        form->ui->edtSPHM->setText(QStringLiteral("500"));
        form->dgeWareEditButtonClick();
        db_->exec(QStringLiteral("insert into BDC_KP (KPXH, SPH, PZBM, ZGBM, KPRQ, KPSJ, KPJE, CZYBM_KPY) values "
                                 "(1, 7, 101, 5, 20260101, 1, 1, 7)"));
        form->ui->edtSPHM->setText(QStringLiteral("7"));
        form->dgeWareEditButtonClick();
        // Number 8 lies in the stock and is not issued, so it adds no message: four numbers are
        // tried and three texts are expected.
        form->ui->edtSPHM->setText(QStringLiteral("8"));
        form->dgeWareEditButtonClick();
        QCOMPARE(boxes.texts(), (QStringList{QStringLiteral("请选择或输入税票号码！"), QStringLiteral("请重新输入或者选择税票号。"),
                                             QStringLiteral("该税票号码已被开具,请使用其他的税票号码！")}));
        // If the row stayed, number 7 would still count as issued in the tests that follow.
        db_->exec(QStringLiteral("delete from BDC_KP"));
        closeForm(form);
    }

    // Covers an operator without numbers: the payer pick refuses for want of a kind, and starting
    // a new receipt finds no next number.
    void withoutStock()
    {
        ui::ScriptedMessages boxes;
        // No BDC_PJDT row belongs to operator 8, so the kind combo stays empty and PJBM becomes
        // "0".
        OperatorId = QStringLiteral("8");
        TfrmSPKJ_SPKJke *form = open(1);
        QCOMPARE(form->ui->cbPJLX->count(), 0);
        QCOMPARE(form->PJBM, QStringLiteral("0"));
        QVERIFY(form->ui->edtSPHM->text().isEmpty());
        form->btn1Click();
        form->btnNewClick();
        QCOMPARE(boxes.texts(), (QStringList{QStringLiteral("请选择票证类型！"), QStringLiteral("您没有可用的税票号码！")}));
        QCOMPARE(boxes.shown().first().caption, QStringLiteral("系统提示："));
        // After the failed start EnableControlsByTags leaves the kind, the number and edt_jkd
        // usable, while the panel, the lines and the issue button are locked.
        for (QWidget *w : {static_cast<QWidget *>(form->ui->cbPJLX), static_cast<QWidget *>(form->ui->edtSPHM),
                           static_cast<QWidget *>(form->ui->edt_jkd)})
            QVERIFY(w->isEnabled());
        for (QWidget *w : {static_cast<QWidget *>(form->ui->Panel1), static_cast<QWidget *>(form->ui->dgeWare),
                           static_cast<QWidget *>(form->ui->btnOK), static_cast<QWidget *>(form->ui->btn_SPHM),
                           static_cast<QWidget *>(form->ui->edt_Date)})
            QVERIFY(!w->isEnabled());
        closeForm(form);
    }

    // Each row gives a payer, the setting that lists template codes, and the choices expected in
    // their order. For kE4 these are its own project, the templates from the setting and its
    // registered tax kinds.
    void payerTemplates_data()
    {
        QTest::addColumn<QString>("payer");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("enterprise") << kE4 << "3,5"
                                    << QStringList{"甲工程", "模板三", "模板五", "企业登记税种"};
        // Text that is not a list of codes must add no template at all: just the project and the
        // registered tax kinds remain.
        QTest::newRow("a setting that is no list") << kE4 << "3) or (1=1" << QStringList{"甲工程", "企业登记税种"};
        // This payer has no project and no DJ_SZDJB row, so the choices are template 6 from the
        // setting and the industry row.
        QTest::newRow("MZHBJ 2 gets the industries") << "10000000000000002" << "6" << QStringList{"模板六", "行业一"};
        // With the setting 0 a walk-in payer is left with the industry row.
        QTest::newRow("walk-in") << "10000000000000001" << "0" << QStringList{"行业一"};
    }
    void payerTemplates()
    {
        QFETCH(QString, payer);
        QFETCH(QString, setting);
        QFETCH(QStringList, items);
        ui::ScriptedMessages boxes;
        SetSysParam(QStringLiteral("200"), QStringLiteral("2sfxnxmbh"), setting);
        TfrmSPKJ_SPKJke *form = open(1);
        // Called directly, without the pick list: the choices depend on the payer's key and not on
        // how it was picked.
        form->PayerChosen(payer);
        QCOMPARE(comboItems(form->ui->cbb_ZSHDLX), items);
        QVERIFY(form->ui->cbb_ZSHDLX->isEnabled());
        QVERIFY(boxes.texts().isEmpty());
        closeForm(form);
    }

    // The pick list filtered by the typed id; a walk-in row and its person.
    void payerPick()
    {
        ui::ScriptedMessages boxes;
        SetSysParam(QStringLiteral("200"), QStringLiteral("2sfxnxmbh"), QStringLiteral("0"));
        TfrmSPKJ_SPKJke *form = open(1);
        form->ui->edtSPHM->clear();
        form->btn1Click();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("请选择或者输入税票号码！")});
        form->ui->edtSPHM->setText(QStringLiteral("1"));
        // Typed in lower case on purpose: the box turns it into NSR4, which the query uses as the
        // prefix NSR4%.
        form->ui->cbNSRSBH->setEditText(QStringLiteral("nsr4"));
        int rows = 0;
        pickRow(0, &rows);
        form->btn1Click();
        // Four payers have an MZHBJ the list accepts, so a single row proves that the typed id was
        // applied.
        QCOMPARE(rows, 1);
        QCOMPARE(form->QYNM, QString::fromLatin1(kE4));
        QCOMPARE(form->ui->edtNSRMC->text(), QStringLiteral("甲建筑"));
        QCOMPARE(form->ui->edtNSR_DZ->text(), QStringLiteral("甲地址"));
        QVERIFY(form->ui->btn3->isHidden());
        QVERIFY(form->ui->edtNSRMC->isReadOnly());

        // A walk-in row: the person buttons; a person added or picked goes
        // with this receipt only.
        form->PayerChosen(QStringLiteral("10000000000000001"));
        QVERIFY(!form->ui->btn3->isHidden() && !form->ui->btn4->isHidden() && form->ui->btn4->isEnabled());
        QVERIFY(!form->ui->edtNSRMC->isReadOnly());
        QCOMPARE(form->RegisteredPayer, 0);
        QVERIFY(form->ui->edtNSRMC->text().isEmpty());
        // "+" adds a person through the quick dialog.
        QTimer::singleShot(0, [&boxes] {
            QVERIFY(FrKPAddzrr);
            FrKPAddzrr->findChild<QLineEdit *>("edtzjh")->setText(QStringLiteral("110101199001011234"));
            FrKPAddzrr->findChild<QLineEdit *>("edtxm")->setText(QStringLiteral("wang"));
            FrKPAddzrr->findChild<QLineEdit *>("edtjtzz")->setText(QStringLiteral("某路1号"));
            // A combo without a selection takes its first entry. The fixture gives the lookup
            // tables for education, country and certificate one row apiece.
            for (const char *name : {"cbbwhcd", "cbbgj", "cbbzjlx"})
                if (auto *c = FrKPAddzrr->findChild<QComboBox *>(name); c && c->currentIndex() < 0)
                    c->setCurrentIndex(0);
            // The answer is put in place before the save, since a question would be asked inside
            // that call.
            boxes.answer(ui::Answer::Yes);
            FrKPAddzrr->btnsaveClick();
            // If the save was refused, the dialog would stay open and btn4Click would not return.
            // Closing it lets the test go on and fail at the comparisons below, with the messages
            // printed.
            if (FrKPAddzrr && FrKPAddzrr->isVisible()) {
                qWarning() << "person not saved:" << boxes.texts();
                FrKPAddzrr->done(QDialog::Rejected);
            }
        });
        form->btn4Click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The name was typed as "wang"; PersonChosen puts it in capitals.
        QCOMPARE(form->ui->edtNSRMC->text(), QStringLiteral("WANG"));
        QCOMPARE(form->ui->edtNSR_DZ->text(), QStringLiteral("某路1号"));
        // Type and number are compared in one string: the leading 1 is the certificate type, the
        // rest is the number typed into the dialog.
        QCOMPARE(form->ZJLXBM + form->ZJH, QStringLiteral("1110101199001011234"));
        // Choosing the walk-in row again must drop the person picked before, even though the
        // payer's key is the same.
        form->PayerChosen(QStringLiteral("10000000000000001"));
        QVERIFY(form->ZJLXBM.isEmpty() && form->ZJH.isEmpty() && form->NSHMC.isEmpty());
        // Stores WANG as the picked name. Setting the box to LI next makes the two differ, which
        // has to clear the certificate.
        form->PersonChosen(QStringLiteral("wang"), QString(), QStringLiteral("1"), QStringLiteral("X1"));
        form->ui->edtNSRMC->setText(QStringLiteral("LI"));
        QVERIFY(form->ZJH.isEmpty());
        form->PersonChosen(QStringLiteral("wang"), QString(), QStringLiteral("1"), QStringLiteral("X1"));
        form->btnNewClick();
        QVERIFY(form->ZJH.isEmpty() && form->ZJLXBM.isEmpty());
        QVERIFY(form->ui->btn3->isHidden());
        // Nothing has been issued from series 5, so the next number is still 1.
        QCOMPARE(form->ui->edtSPHM->text(), QStringLiteral("1"));
        QVERIFY(form->ui->btnOK->isEnabled());
        closeForm(form);
    }

    // The taxpayer id typed as on a keyboard: the keys reach the box (its
    // edit hands it the focus), a key other than a letter, digit or "-" is
    // dropped, and Enter opens the payer pick filtered by the id typed.
    void payerPickByTheKeyboard()
    {
        ui::ScriptedMessages boxes;
        SetSysParam(QStringLiteral("200"), QStringLiteral("2sfxnxmbh"), QStringLiteral("0"));
        TfrmSPKJ_SPKJke *form = open(1);
        // A hidden window gives no widget the focus, so it has to be shown before setFocus.
        form->show();
        form->ui->edtSPHM->setText(QStringLiteral("1"));
        QComboBox *id = form->ui->cbNSRSBH;
        id->setFocus();
        // "#" and the space are dropped and the letters turned into capitals, so six keys leave
        // the four characters NSR4.
        QTest::keyClicks(id, QStringLiteral("ns#r 4"));
        QCOMPARE(id->currentText(), QStringLiteral("NSR4"));
        int rows = 0;
        pickRow(0, &rows);
        // Enter runs btn1Click and returns after the pick, which is why pickRow was queued first.
        QTest::keyClick(id, Qt::Key_Enter);
        QCOMPARE(rows, 1);
        QCOMPARE(form->QYNM, QString::fromLatin1(kE4));
        QCOMPARE(form->ui->edtNSRMC->text(), QStringLiteral("甲建筑"));
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('|')));
        closeForm(form);
    }

    // Issues for a sub-contractor in mode 3 and takes the period rule through its outcomes:
    // refused with an unsent line, allowed with one day, and allowed with no unsent line.
    void generalContract()
    {
        ui::ScriptedMessages boxes;
        SetSysParam(QStringLiteral("100"), QStringLiteral("jzydkdjpzyxkjzq"), QStringLiteral("0"));
        TfrmSPKJ_SPKJke *form = open(3);
        int rows = 0;
        pickRow(0, &rows);
        form->btn1Click();
        // kE4 is listed for S1; kE5 is not, because its sub-contract belongs to its own prime
        // project.
        QCOMPARE(rows, 1);
        QCOMPARE(form->QYNM, QString::fromLatin1(kE4));
        QCOMPARE(comboItems(form->ui->cbb_ZSHDLX), QStringList{QStringLiteral("甲分包")});

        // An unsent line of yesterday closes issuing until it is declared.
        const QString yesterday = QString::number(form->ui->edt_Date->text().toInt() == 0
                                                      ? 0
                                                      : DateToInt(QDate::fromString(form->ui->edt_Date->text(), QStringLiteral("yyyyMMdd")).addDays(-1)));
        // An issued receipt with ZT 0 and its line for S1 under P1, both dated the day before the
        // window's date.
        db_->exec(QStringLiteral("insert into BDC_KP (KPXH, SPH, PZBM, ZGBM, KPRQ, KPSJ, KPJE, CZYBM_KPY, ZT) values "
                                 "(1, 3, 101, 5, %1, 1, 1, 7, 0);"
                                 "insert into BDC_KJBGB (SPH, PZBM, ZGBM, XH, ZSPMBM, SSQSRQ, SSZZRQ, KPRQ, CZYBM, NSRSBH, "
                                 "NSRMC, YSJCBM, YSSR, SL, YZSJ, KJS, FBGCNM, ZBGCNM, CSBJ) values "
                                 "(3, 101, 5, 1, 10101, 1, 1, %1, 7, 'NSR4', '甲', 1, 1, 0.05, 0.05, 0, 'S1', 'P1', 2)")
                      .arg(yesterday));
        // setCurrentIndex does not emit activated, the signal the window listens to, so the
        // handler is called by hand.
        form->ui->cbb_ZSHDLX->setCurrentIndex(0);
        form->cbb_ZSHDLXChange();
        QCOMPARE(boxes.texts().last(), QStringLiteral("允许开票时间已经过期，请先进行申报再开票！"));
        // A refusal also empties the choices, so the payer has to be chosen again before another
        // try.
        QCOMPARE(form->ui->cbb_ZSHDLX->count(), 0);
        QVERIFY(!form->ui->cbb_ZSHDLX->isEnabled());
        QVERIFY(!form->ui->dgeWare->isEnabled());

        // One day allowed: the lines of the sub-contract project's template load.
        SetSysParam(QStringLiteral("100"), QStringLiteral("jzydkdjpzyxkjzq"), QStringLiteral("1"));
        // Fills the choices that the refusal removed; without it index 0 would select nothing.
        form->PayerChosen(QString::fromLatin1(kE4));
        form->ui->cbb_ZSHDLX->setCurrentIndex(0);
        form->cbb_ZSHDLXChange();
        QCOMPARE(form->ui->dgeWare->rowCount(), 3);
        QVERIFY(form->ui->dgeWare->isEnabled());
        // FBGCNM comes with the choice itself, and ZBGCNM is looked up from it: S1 leads to P1.
        QCOMPARE(form->FBGCNM, QStringLiteral("S1"));
        QCOMPARE(form->ZBGCNM, QStringLiteral("P1"));

        // No unsent line: the rule passes with the setting 0.
        db_->exec(QStringLiteral("delete from BDC_KJBGB; delete from BDC_KP;"));
        SetSysParam(QStringLiteral("100"), QStringLiteral("jzydkdjpzyxkjzq"), QStringLiteral("0"));
        // Emptied beforehand, so that the three lines counted below must come from the new load.
        form->ResetLines();
        form->cbb_ZSHDLXChange();
        QCOMPARE(form->ui->dgeWare->rowCount(), 3);
        closeForm(form);
    }

    // The line cases typed into the grid.
    void lines_data() { addTaxLineCases(); }
    // Loads a case's template with the amount 0, plays its edits in order and compares columns,
    // footers and the total in words. The edits build on one another, so their order is part of
    // the case.
    void lines()
    {
        QFETCH(int, code);
        QFETCH(QStringList, edits);
        QFETCH(QStringList, YSSR);
        QFETCH(QStringList, YZSJ);
        QFETCH(QString, paidFooter);
        QFETCH(QString, dueFooter);
        QFETCH(QString, words);
        ui::ScriptedMessages boxes;
        TfrmSPKJ_SPKJke *form = open(1);
        form->TemplateCode = QString::number(code);
        form->LoadTemplateLines(QStringLiteral("0"));
        QCOMPARE(form->ui->lblFooterCount->text(), QString::number(YSSR.size()));
        for (const QString &edit : edits) {
            // An edit is a letter, a row and a text: "A12=5" gives row 12, taken from between the
            // letter and "=", and the text 5. A stands for the amount in column 3, another letter
            // for the paid tax in column 5.
            const int row = edit.mid(1, edit.indexOf(u'=') - 1).toInt();
            const int col = edit.startsWith(u'A') ? 3 : 5;
            // Typed into the cell: the grid's change reaches the update handler.
            form->ui->dgeWare->setCurrentCell(row, col);
            form->ui->dgeWare->item(row, col)->setText(edit.mid(edit.indexOf(u'=') + 1));
        }
        QCOMPARE(column(form, 3), YSSR);
        QCOMPARE(column(form, 6), YZSJ);
        // An empty expectation means that the case does not state this value, not that the label
        // should be empty.
        if (!paidFooter.isEmpty())
            QCOMPARE(form->ui->lblFooterKJS->text(), paidFooter);
        QCOMPARE(form->ui->lblFooterYZSJ->text(), dueFooter);
        if (!words.isEmpty())
            QCOMPARE(form->ui->edtHJDX->text(), words);
        // The lines have names and amounts, so ds2PostError has nothing to report after the edits.
        QVERIFY(boxes.texts().isEmpty());
        closeForm(form);
    }

    // Checks the message for an incomplete line, the lines made from registered tax kinds, and the
    // key filter inside a cell's editor.
    void lineChecks()
    {
        ui::ScriptedMessages boxes;
        TfrmSPKJ_SPKJke *form = open(1);
        form->TemplateCode = QStringLiteral("905");
        form->LoadTemplateLines(QStringLiteral("0"));
        QCOMPARE(form->ui->dgeWare->item(0, 0)->text(), QStringLiteral("营业税"));
        // "abc" is no number and counts as zero, so the cell ends up as 0.00. The message that
        // follows is about the missing item name and not about the amount.
        form->ui->dgeWare->item(0, 3)->setText(QStringLiteral("abc"));
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("品目名称不允许为空！，请选择税种！")});
        QCOMPARE(form->ui->dgeWare->item(0, 3)->text(), QStringLiteral("0.00"));
        // The payer's registered tax kinds as a template.
        form->PayerChosen(QString::fromLatin1(kE4));
        form->ui->cbb_ZSHDLX->setCurrentIndex(form->ui->cbb_ZSHDLX->findText(QStringLiteral("企业登记税种")));
        form->cbb_ZSHDLXChange();
        // The registered tax kinds are no stored template; they are loaded under the code -11.
        QCOMPARE(form->TemplateCode, QStringLiteral("-11"));
        QCOMPARE(form->ui->dgeWare->rowCount(), 1);
        QCOMPARE(form->ui->dgeWare->item(0, 1)->text(), QStringLiteral("建筑业"));
        form->ui->dgeWare->setCurrentCell(0, 3);
        form->ui->dgeWare->item(0, 3)->setText(QStringLiteral("1000"));
        // 1000 at the registered rate 0.03 gives 30.00; the item's general rate 0.05 would give
        // 50.00.
        QCOMPARE(form->ui->dgeWare->item(0, 6)->text(), QStringLiteral("30.00"));
        QCOMPARE(form->ui->edtHJDX->text(), QStringLiteral("叁拾圆整"));
        // Typed into the cell's editor: letters are dropped, Enter posts.
        form->show();
        QTableWidget *g = form->ui->dgeWare;
        g->setCurrentCell(0, 3);
        // Opens the editor made by the window's delegate. It is a child of the viewport, which is
        // where the next line looks for it.
        g->editItem(g->item(0, 3));
        auto *editor = g->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        editor->clear();
        QTest::keyClicks(editor, QStringLiteral("2a00"));
        QCOMPARE(editor->text(), QStringLiteral("200"));
        // Enter passes through the window's filter to the delegate, which writes the text to the
        // cell. 200 at 0.03 then gives 6.00.
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();  // the grid posts the edit after the key
        QCOMPARE(g->item(0, 6)->text(), QStringLiteral("6.00"));
        // Keys: money in the amounts, none in the names.
        QCOMPARE(form->dgeWareKeyPress(3, QStringLiteral("1.23"), 4, u'4'), QChar(0));
        // The first column holds a name, so even a digit is refused there.
        QCOMPARE(form->dgeWareKeyPress(0, QString(), 0, u'1'), QChar(0));
        // Rates take a sixth decimal, while the amount above already refuses a third.
        QCOMPARE(form->dgeWareKeyPress(4, QStringLiteral("0.12345"), 7, u'6'), QChar(u'6'));
        closeForm(form);
    }
};

// The test class is declared in a .cpp, so its moc output has to be included after it; without
// that its meta-object is undefined at link time.
QTEST_MAIN(TestTaxReceiptForm)
#include "tst_taxreceiptform.moc"
