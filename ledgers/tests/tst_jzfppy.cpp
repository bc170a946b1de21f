/*
 * Exercises the construction invoice form in its three modes, entry, view and modification,
 * against a real MySQL test database. The base class supplies the database, the program start and
 * the steps shared by the paper forms, while the helpers here add construction projects and stored
 * invoices. Most tests empty the invoice tables, open the form through open(), fill or read it by
 * calling its handlers, and compare both the messages shown and the rows written. Message boxes
 * are scripted, so a question needs its answer queued before the call that asks it.
 */
#include <QtTest>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPointer>
#include <QTableWidget>

#include "messages.h"
#include "paperformtest.h"
#include "gridkeys.h"
#include "tfrmjzfppy.h"

// The construction invoice drawn as the paper form: a new supplementary
// invoice, its refusals, the view and the replacement of a supplementary
// invoice.
class TestJzfppy : public QObject, TPaperFormTest {
    Q_OBJECT

    Tfrmjzfppy *open(bool entry, bool modify, const QString &fphm = QStringLiteral("0"),
                     const QString &fpbm = QStringLiteral("0"), const QString &zgbm = QStringLiteral("0"))
    {
        // The two flags choose the mode: entry for a new invoice, modify for changing a stored
        // one, neither for a plain view. A new invoice has no key yet, hence the zeros as
        // defaults.
        return showForm(frmjzfppy, entry, modify, fphm, fpbm, zgbm);
    }
    // A new invoice ready to save: one line on J1 of 1000, two person payers.
    Tfrmjzfppy *validEntry(const QString &number)
    {
        Tfrmjzfppy *form = open(true, false);
        newHeader(form, QStringLiteral("|PJBM|30001|PJMC|建筑业发票"), number);
        // The line must be added first, because the project and the amount are then set on row 0.
        // The amount carries a thousands separator on purpose: "1,000" has to arrive as 1000.00 in
        // the total and in the table.
        form->btnaddmxClick();
        // The date handed over with the project is the one held against the supplementary window,
        // so today's date keeps this entry acceptable.
        form->ProjectChosen(0, QStringLiteral("|JZXMNM|J1|JZXMMC|工程一|CZRQ|") + today_);
        form->dgeWare_BDCColumns3UpdateData(0, QStringLiteral("1,000"));
        twoPersonPayers(form);
        return form;
    }
    // A stored construction invoice of kind 30001, series 1.
    void invoice(int fphm, int blbj, int kpbj, int csbj, const QString &lines, const QString &parties)
    {
        db_->exec(QStringLiteral(
                      "insert into FP_BDC_ZB (FPHM, FPBM, ZGBM, XMLB, KPBJ, ZFBJ, BLBJ, CZRQ, SBH, JBLSH, CSBJ) values "
                      "(%1, 30001, 1, 200, %2, 0, %3, %4, 1, 0, %5);")
                      .arg(fphm).arg(kpbj).arg(blbj).arg(today_).arg(csbj));
        QString values = lines;
        // Puts the key behind each opening bracket: for invoice 170, "(1, 'J2', 3, 500)" becomes
        // "(170, 30001, 1, 1, 'J2', 3, 500)". The values themselves must therefore contain no
        // bracket.
        values.replace(QStringLiteral("("), QStringLiteral("(%1, 30001, 1, ").arg(fphm));
        db_->exec(QStringLiteral("insert into FP_BDC_PMMX (FPHM, FPBM, ZGBM, XH, XMNM, JSXMBM, JE) values ") + values
                  + QLatin1Char(';'));
        // Without rows the statement would end in a bare "values ;" and fail. An invoice with no
        // parties is a case of its own, used by view().
        if (parties.isEmpty())
            return;
        values = parties;
        values.replace(QStringLiteral("("), QStringLiteral("(%1, 30001, 1, ").arg(fphm));
        db_->exec(QStringLiteral("insert into FP_BDC_JYFXX (FPHM, FPBM, ZGBM, XH, QYNM_FKF, ZJH_FKF, ZJLXBM_FKF, MC, "
                                 "FKFBJ, ZBRBJ, BL) values ")
                  + values + QLatin1Char(';'));
    }
    // The tests reuse numbers such as 150, so rows left by an earlier test would clash with theirs
    // or be counted as theirs. Projects and settlement items stay.
    void empty()
    {
        db_->exec(QStringLiteral("delete from FP_BDC_ZB; delete from FP_BDC_PMMX; delete from FP_BDC_JYFXX; "
                                 "delete from BDC_SCFPHM; delete from BDC_FCBGB; delete from BDC_DJBGQKB;"));
    }
    // One total over the four tables a save writes to. Zero after empty() means that a refused
    // save left nothing behind, not even a header without lines.
    int written()
    {
        return db_->count(QStringLiteral(
            "select (select count(*) from FP_BDC_ZB) + (select count(*) from FP_BDC_PMMX) + "
            "(select count(*) from FP_BDC_JYFXX) + (select count(*) from BDC_SCFPHM)"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(startProgram(QStringLiteral("30001"), QStringLiteral("建筑业发票"), QStringLiteral("D31")),
                 qPrintable(db_->error()));
        // %1 is the project's key, %2 its name, %3 both its prime and its parent key, and %4 its
        // date. J1 names itself as prime, J2 names J1 and so is a sub-contracted work, and J3 is
        // dated 20000101 to fall outside the supplementary window.
        const QString works = QStringLiteral(
            "('%1', '%2', 1, 1, '一路', 1, 1, 1, 1, '%3', '%3', '1', 1, %4, 1, 0)");
        db_->exec(QStringLiteral(
                      "delete from BM_JSXM; delete from BDC_JZXMDJB;"
                      "insert into BM_JSXM (JSXMBM, JSXMDM, JSXM, QYBJ) values (1, '1', '材料款', 1), (3, '3', '工程款', 1);"
                      "insert into BDC_JZXMDJB (JZXMNM, JZXMMC, XMLXBM, XMZTBM, DZ, CZFPBM, XMYTBM, GCLXBM, CBFSBM, "
                      "JZXMNM_ZBGC, JZXMNM_SJ, QYNM_SGDW, JSFSBM, CZRQ, CZYBM, CSBJ) values ")
                  + works.arg("J1", "工程一", "J1", today_) + QLatin1Char(',')
                  + works.arg("J2", "分包工程", "J1", today_)
                  + QLatin1Char(',') + works.arg("J3", "旧工程", "J3", QStringLiteral("20000101"))
                  // a works project whose prime and parent keys are empty: a contract of its own
                  + QLatin1Char(',') + works.arg("J4", "独立工程", "", today_) + QLatin1Char(';'));
    }

    // "新增" pressed and an amount typed: the total follows and the refill
    // posts no edits to itself (the event loop goes quiet).
    void typedAmountLeavesTheLoopQuiet()
    {
        ui::ScriptedMessages boxes;
        Tfrmjzfppy *form = open(true, false);
        QTest::mouseClick(form->Control("btnaddmx"), Qt::LeftButton);
        QTableWidget *grid = form->Grid();
        QCOMPARE(grid->rowCount(), 1);
        // Created after the line was added, so that it counts just the cell changes that follow
        // from the typing.
        QSignalSpy edits(grid, &QTableWidget::cellChanged);
        // Types through the cell's editor instead of calling the handler, since the loop this test
        // guards against would run through the grid's own change signal.
        QVERIFY(TypeIntoGridCell(grid, 0, 3, QStringLiteral("1000")));
        QTest::qWait(100);
        // After 100 ms the count should be final. Another 200 ms must add nothing, and at most one
        // change may have been seen in all; a refill that set off a new edit each time would keep
        // the number growing.
        const qsizetype settled = edits.size();
        QTest::qWait(200);
        QCOMPARE(edits.size(), settled);
        QVERIFY(settled <= 1);
        QCOMPARE(form->Text("edtKPJE_BDC"), QStringLiteral("1000.00"));
        close(form);
    }

    // A new invoice: header, one line of item 3 with no price, the own unit
    // as payee 1 and the payers after it; no house is touched.
    void newInvoice()
    {
        empty();
        ui::ScriptedMessages boxes;
        QPointer<Tfrmjzfppy> form = validEntry(QStringLiteral("150"));
        // The test never chose a settlement item: item 3 is what the form fills in by itself for a
        // new line.
        QCOMPARE(form->Lines().at(0).JSXM, QStringLiteral("工程款"));
        QCOMPARE(form->Lines().at(0).JSXMBM, QStringLiteral("3"));
        QCOMPARE(form->Text("edtSKFMC_BDC"), QStringLiteral("本单位"));
        QCOMPARE(form->Text("edtKPJE_BDC"), QStringLiteral("1000.00"));
        // One answer for the question whether to save. The success message is a plain notice and
        // takes none.
        boxes.answer(ui::Answer::Yes);
        form->btnsaveClick();
        QCOMPARE(boxes.texts(), (QStringList{QStringLiteral("是否确认保存数据?"), QStringLiteral("保存成功！")}));
        // Once stored, the same entry can't be saved a second time.
        QVERIFY(!form->Control("btnsave")->isEnabled());
        // Reads as XMLB 200 for construction, BLBJ 1 for supplementary, CSBJ 2 and KPBJ 3.
        QCOMPARE(db_->value("select concat(XMLB, ':', BLBJ, ':', CSBJ, ':', KPBJ) from FP_BDC_ZB where FPHM=150 and "
                            "FPBM=30001 and ZGBM=1"),
                 QStringLiteral("200:1:2:3"));
        QCOMPARE(db_->value("select group_concat(concat(XH, ':', XMNM, ':', JSXMBM, ':', DJ, ':', JE, ':', "
                            "ifnull(FCNM, '-')) order by XH) from FP_BDC_PMMX where FPHM=150"),
                 QStringLiteral("1:J1:3:0.000000:1000.00:-"));
        // The payee has QYNM_FKF 1 and the number OWN1, whereas the payers 110 and 120 are persons
        // and leave QYNM_FKF null, shown as a dash. XH runs on from payee to payers.
        QCOMPARE(db_->value("select group_concat(concat(XH, ':', FKFBJ, ':', ZBRBJ, ':', ifnull(QYNM_FKF, '-'), ':', "
                            "ifnull(ZJH_FKF, '-')) order by XH) from FP_BDC_JYFXX where FPHM=150"),
                 QStringLiteral("1:0:0:1:OWN1,2:1:0:-:110,3:1:0:-:120"));
        QCOMPARE(db_->count("select (select count(*) from BDC_FCBGB) + (select count(*) from BDC_DJBGQKB)"), 0);
        close(form);
        QVERIFY(!frmjzfppy);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("message");
        // Each row spoils one thing on the second line and keeps the rest valid, so exactly one
        // message can be the cause. Text that is no number is refused with the message for zero
        // and negative amounts.
        QTest::newRow("no project") << "" << "1000" << "【工程项目】 不允许为空！";
        QTest::newRow("amount no number") << "J1" << "abc" << "【金额】 不允许为零和负数！";
        QTest::newRow("past the window") << "J3" << "1000" << "当前时间超过补录周期！不允许补录！";
    }
    void refusals()
    {
        QFETCH(QString, project);
        QFETCH(QString, amount);
        QFETCH(QString, message);
        empty();
        ui::ScriptedMessages boxes;
        Tfrmjzfppy *form = validEntry(QStringLiteral("150"));
        // Row 0 from validEntry() is sound and the fault sits in row 1, which shows that the check
        // goes beyond the first line.
        form->btnaddmxClick();
        form->dgeWare_BDCColumns3UpdateData(1, amount);
        if (!project.isEmpty())
            form->ProjectChosen(1, QStringLiteral("|JZXMNM|%1|JZXMMC|x|CZRQ|%2")
                                       .arg(project, project == QLatin1String("J3") ? QStringLiteral("20000101")
                                                                                    : today_));
        form->btnsaveClick();
        // The refusal is the one box shown: the question whether to save is never reached, which
        // is why no answer is queued.
        QCOMPARE(boxes.texts(), QStringList{message});
        QCOMPARE(written(), 0);
        close(form);
    }

    // The view: parties from the registers, the contractor boxes of a
    // sub-contracted work; nothing without party rows.
    void view()
    {
        empty();
        // The payers are stored under the name 'x' but must be displayed as 张三 and 李四, so the
        // names can come only from the register, found by the numbers 110 and 120. The line is on
        // J2, whose prime project J1 is another one, and that ticks both contractor boxes.
        invoice(170, 1, 3, 2, QStringLiteral("(1, 'J2', 3, 500)"),
                QStringLiteral("(1, '1', null, null, '本单位', 0, 0, 1), (2, null, '110', 1, 'x', 1, 0, 0.5), "
                               "(3, null, '120', 1, 'x', 1, 0, 0.5)"));
        invoice(171, 1, 3, 2, QStringLiteral("(1, 'J1', 3, 500)"), QString());
        ui::ScriptedMessages boxes;
        Tfrmjzfppy *form = open(false, false, QStringLiteral("170"), QStringLiteral("30001"), QStringLiteral("1"));
        QCOMPARE(form->Text("edtFKFMC_BDC"), QStringLiteral("张三,李四"));
        QCOMPARE(form->Text("edt_NSRSBH_FKF_BDC"), QStringLiteral("110,120"));
        QCOMPARE(form->Text("edtSKFMC_BDC"), QStringLiteral("本单位"));
        QCOMPARE(form->Text("edt_NSRSBH_SKF_BDC"), QStringLiteral("OWN1"));
        QCOMPARE(form->Text("edtFPHM"), QStringLiteral("170"));
        QVERIFY(static_cast<QCheckBox *>(form->Control("ChkZBR"))->isChecked());
        QVERIFY(static_cast<QCheckBox *>(form->Control("chkFBR"))->isChecked());
        QVERIFY(!form->Control("btnsave")->isVisible());
        close(form);
        form = open(false, false, QStringLiteral("171"), QStringLiteral("30001"), QStringLiteral("1"));
        // Invoice 171 has a header and a line but no parties, and the form then stays blank
        // altogether instead of showing half an invoice.
        QCOMPARE(form->Text("edtFPHM"), QString());
        QCOMPARE(form->Text("edtKPJE_BDC"), QString());
        QVERIFY(!static_cast<QCheckBox *>(form->Control("ChkZBR"))->isChecked());
        close(form);
        // An empty prime key names no other project: no contractor marks.
        invoice(172, 1, 3, 2, QStringLiteral("(1, 'J4', 3, 500)"),
                QStringLiteral("(1, '1', null, null, '本单位', 0, 1, 1), (2, null, '110', 1, 'x', 1, 0, 1)"));
        // The payee of 172 carries ZBRBJ 1 and the boxes stay clear, while 170 had ZBRBJ 0
        // throughout and both were ticked: the marks follow the project's keys, not the party
        // rows.
        form = open(false, false, QStringLiteral("172"), QStringLiteral("30001"), QStringLiteral("1"));
        QCOMPARE(form->Text("edtFPHM"), QStringLiteral("172"));
        QVERIFY(!static_cast<QCheckBox *>(form->Control("ChkZBR"))->isChecked());
        QVERIFY(!static_cast<QCheckBox *>(form->Control("chkFBR"))->isChecked());
        close(form);
        QVERIFY(boxes.texts().isEmpty());
    }

    // What a modification opens for editing beside a view: new and removed
    // lines, the amount and the settlement item; never the issue mark.
    void modifyControls()
    {
        empty();
        invoice(165, 1, 3, 2, QStringLiteral("(1, 'J1', 3, 100)"),
                QStringLiteral("(1, '1', null, null, '本单位', 0, 0, 1), (2, null, '110', 1, '张三', 1, 0, 1)"));
        ui::ScriptedMessages boxes;
        // The same stored invoice is opened twice, first as a view and then for modification, so
        // that most checks can simply compare a control's state with the flag.
        for (const bool modify : {false, true}) {
            Tfrmjzfppy *form = open(false, modify, QStringLiteral("165"), QStringLiteral("30001"), QStringLiteral("1"));
            QTableWidget *grid = form->Grid();
            QCOMPARE(grid->rowCount(), 1);
            QCOMPARE(form->Control("btnaddmx")->isVisible(), modify);
            QCOMPARE(form->Control("dtpkprq")->isEnabled(), modify);
            QVERIFY(!form->Control("cbbkpbj")->isVisible());
            // The project cell in column 0 can't be typed into in either mode; a project is set
            // through ProjectChosen.
            QVERIFY(!(grid->item(0, 0)->flags() & Qt::ItemIsEditable));
            QCOMPARE(bool(grid->item(0, 3)->flags() & Qt::ItemIsEditable), modify);
            // A view has no widget in the item column, so the cast gives null there. In a
            // modification the combo box has to start on the stored item 3, or saving without
            // touching it would change the line.
            auto *item = qobject_cast<QComboBox *>(grid->cellWidget(0, 2));
            QCOMPARE(item != nullptr, modify);
            if (item)
                QCOMPARE(item->currentText(), QStringLiteral("工程款"));
            close(form);
        }
        QVERIFY(boxes.texts().isEmpty());
    }

    // A replacement keeps the issue mark and the parties, renumbers the lines
    // and records the deletion of an uploaded invoice; an invoice that is not
    // supplementary is not found.
    void modify()
    {
        empty();
        const QString parties = QStringLiteral("(1, '1', null, null, '本单位', 0, 0, 1), (4, null, '110', 1, '张三', 1, 1, 1)");
        invoice(160, 1, 4, 0, QStringLiteral("(5, 'J1', 3, 100), (7, 'J1', 1, 200)"), parties);
        invoice(180, 0, 4, 0, QStringLiteral("(1, 'J1', 3, 100)"), parties);
        ui::ScriptedMessages boxes;
        Tfrmjzfppy *form = open(false, true, QStringLiteral("160"), QStringLiteral("30001"), QStringLiteral("1"));
        QVERIFY(form->Control("btnsave")->isVisible());
        QCOMPARE(form->Lines().size(), 2);
        form->dgeWare_BDCColumns3UpdateData(1, QStringLiteral("250"));
        boxes.answer(ui::Answer::Yes);
        form->btnsaveClick();
        QCOMPARE(boxes.texts().last(), QStringLiteral("保存成功！"));
        close(form);
        // KPBJ 4 survives the replacement, while CSBJ moves from 0 to 2, the value a newly entered
        // invoice has.
        QCOMPARE(db_->value("select concat(KPBJ, ':', BLBJ, ':', CSBJ) from FP_BDC_ZB where FPHM=160"),
                 QStringLiteral("4:1:2"));
        QCOMPARE(db_->value("select group_concat(concat(XH, ':', JSXMBM, ':', JE) order by XH) from FP_BDC_PMMX "
                            "where FPHM=160"),
                 QStringLiteral("1:3:100.00,2:1:250.00"));
        QCOMPARE(db_->value("select group_concat(concat(XH, ':', FKFBJ, ':', ZBRBJ) order by XH) from FP_BDC_JYFXX "
                            "where FPHM=160"),
                 QStringLiteral("1:0:0,4:1:1"));
        // The uploaded version is recorded as deleted, once, with the construction category 200.
        QCOMPARE(db_->value("select concat(count(*), ':', max(XMLB), ':', max(CSBJ)) from BDC_SCFPHM where FPHM=160"),
                 QStringLiteral("1:200:2"));

        boxes.clear();
        const int before = written();
        // Invoice 180 has BLBJ 0. The form opens it all the same, and the refusal comes at saving.
        form = open(false, true, QStringLiteral("180"), QStringLiteral("30001"), QStringLiteral("1"));
        boxes.answer(ui::Answer::Yes);
        form->btnsaveClick();
        QCOMPARE(boxes.texts().last(), QStringLiteral("该发票找不到！请确认发票是否正确！"));
        QCOMPARE(written(), before);
        // The row count alone would miss a line rewritten in place, so the amount is read as well.
        QCOMPARE(db_->value("select JE from FP_BDC_PMMX where FPHM=180"), QStringLiteral("100.00"));
        close(form);
    }
};

QTEST_MAIN(TestJzfppy)
#include "tst_jzfppy.moc"
