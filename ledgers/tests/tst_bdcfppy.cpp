/*
 * Drives the real-estate paper invoice form against a test database and checks the messages shown
 * and the rows left in the tables. A test that needs invoices resets them with houses(), opens a
 * form through the helpers, calls its handlers directly with scripted answers for the message
 * boxes, and reads the result back by SQL. The codes and the project come from initTestCase, which
 * therefore has to succeed first. The form pointer frmbdcfppy and PayerList are globals shared
 * between the tests, so a form is closed before the next one is opened.
 */
#include <QtTest>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTableWidget>

#include "bdcinvoice.h"
#include "messages.h"
#include "paperformtest.h"
#include "gridkeys.h"
#include "waitformodal.h"
#include "tfrmbdcfppy.h"
#include "tfrmselect.h"

// The real-estate invoice drawn as the paper form: a new supplementary
// invoice, its refusals, its replacement, the area correction of another
// invoice and the view.
class TestBdcfppy : public QObject, TPaperFormTest {
    Q_OBJECT

    Tfrmbdcfppy *open(bool entry, bool modify, int mark, const QString &fphm = QStringLiteral("0"),
                      const QString &fpbm = QStringLiteral("0"), const QString &zgbm = QStringLiteral("0"))
    {
        // The flags choose the use of the form: entry for a new invoice, modify with mark 1 for a
        // replacement, modify with mark 0 for the area correction, and neither flag for the view.
        // The default keys of "0" go with a new invoice.
        return showForm(frmbdcfppy, entry, modify, fphm, fpbm, zgbm, mark);
    }
    // Fills one line through the form's own handlers, with the chosen list rows given as
    // |field|value text. The project has to come before the house, because choosing a project
    // leaves the line without a house; the "no house" refusal relies on that. An empty house skips
    // the house step.
    void line(Tfrmbdcfppy *form, const QString &house, const QString &fh, const QString &nature, const QString &amount)
    {
        form->btnaddmxClick();
        const int row = int(form->Lines().size()) - 1;
        form->ProjectChosen(row, QStringLiteral("|BDCXMNM|P1|BDCXMMC|项目一|CZRQ|") + today_);
        if (!house.isEmpty())
            form->HouseChosen(row, QStringLiteral("|FH|%1|FCNM|%2|JZMJ|88.5|FCSX|1").arg(fh, house));
        form->SetAreaKind(row, QStringLiteral("1"));
        form->dbgrdhWare_BDCColumns6UpdateData(row, amount);
        form->SetPaymentNature(row, nature);
    }
    // A new invoice ready to save: a sale line on H1 of 100.01, paid by two
    // persons at 50 per cent each, to the own unit.
    Tfrmbdcfppy *validEntry(const QString &number)
    {
        // Number 150 lies inside the received run of 100 to 199 that startProgram inserts. Tests
        // pass 500 to fall outside the run and 120 to meet an existing invoice.
        Tfrmbdcfppy *form = open(true, false, 0);
        newHeader(form, QStringLiteral("|PJBM|80001|PJMC|不动产发票"), number);
        line(form, QStringLiteral("H1"), QStringLiteral("101"), QStringLiteral("30"), QStringLiteral("100.01"));
        twoPersonPayers(form);
        return form;
    }
    // Another invoice of kind 80001, series 1, dated today, with its lines
    // ("(XH, 'project', 'house', nature, area, price, amount), ...").
    void otherInvoice(int fphm, int blbj, int csbj, const QString &lines)
    {
        // The rows go in by SQL, past the form, so no house state, owner row or party row follows
        // from them. A test that opens such an invoice adds the party rows itself. ZFBJ is 0,
        // which makes it a valid invoice for the checks.
        db_->exec(QStringLiteral(
                      "insert into FP_BDC_ZB (FPHM, FPBM, ZGBM, XMLB, KPBJ, ZFBJ, BLBJ, CZRQ, SBH, JBLSH, CSBJ) values "
                      "(%1, 80001, 1, 100, 3, 0, %2, %3, 1, 0, %4);")
                      .arg(fphm).arg(blbj).arg(today_).arg(csbj));
        QString values = lines;
        // Each opening bracket is taken as the start of a row and gets the invoice keys behind it:
        // for 120, "(1, 'P1'" becomes "(120, 80001, 1, 1, 'P1'". The text passed in must therefore
        // hold no other opening bracket.
        values.replace(QStringLiteral("("), QStringLiteral("(%1, 80001, 1, ").arg(fphm));
        db_->exec(QStringLiteral("insert into FP_BDC_PMMX (FPHM, FPBM, ZGBM, XH, XMNM, FCNM, KXXZBM, MJLXSX, MJ, DJ, "
                                 "JE) values ") + values + QLatin1Char(';'));
    }
    // The valid new invoice 150 saved.
    void saveValidEntry(ui::ScriptedMessages &boxes)
    {
        // The answer is queued before the save because the question comes up inside btnsaveClick.
        // Clearing the boxes at the end lets the caller check its own messages from an empty list.
        Tfrmbdcfppy *form = validEntry(QStringLiteral("150"));
        boxes.answer(ui::Answer::Yes);
        form->btnsaveClick();
        close(form);
        boxes.clear();
    }
    int written()
    {
        // Adds up the row counts of the invoice, owner, change and deletion tables and the number
        // of sold houses, so a refused or failed save can be checked with one comparison. A
        // changed value inside a row, such as an amount or an area, does not move the sum; tests
        // that care about one read it separately.
        return db_->count(QStringLiteral(
            "select (select count(*) from FP_BDC_ZB) + (select count(*) from FP_BDC_PMMX) + "
            "(select count(*) from FP_BDC_JYFXX) + (select count(*) from BDC_FCBGB) + "
            "(select count(*) from BDC_DJBGQKB) + (select count(*) from BDC_XGFPHM) + "
            "(select count(*) from BDC_SCFPHM) + (select count(*) from BDC_FCDJB where FCSX=2)"));
    }
    // Sets the starting state: H1 to H3 unsold (FCSX 1) and H4 sold (FCSX 2). H4 has address code
    // 77, for which initTestCase inserts no address, and the view test depends on that gap.
    // Invoice 120 holds a pre-sale line on H3 and serves two refusals, the existing number and the
    // house with another invoice. The function stands above the private slots because Qt Test
    // would run a slot as a test of its own.
    void houses()
    {
        db_->exec(QStringLiteral(
                      "delete from FP_BDC_ZB; delete from FP_BDC_PMMX; delete from FP_BDC_JYFXX; delete from BDC_FCBGB;"
                      "delete from BDC_DJBGQKB; delete from BDC_XGFPHM; delete from BDC_SCFPHM; delete from BDC_FCDJB;"
                      "insert into BDC_FCDJB (FCNM, FCLXBM, DZBM, FH, JZMJ, ZXRQ, CZYBM, CZRQ, BDCXMNM, FCSX, CSBJ) values "
                      "('H1', 1, 1, '101', 88.5, 99991231, 1, 1, 'P1', 1, 0), ('H2', 1, 1, '102', 88.5, 99991231, 1, 1, "
                      "'P1', 1, 0), ('H3', 1, 1, '103', 70, 99991231, 1, 1, 'P1', 1, 0), ('H4', 1, 77, '104', 70, "
                      "99991231, 1, 1, 'P1', 2, 0);"));
        otherInvoice(120, 0, 0, QStringLiteral("(1, 'P1', 'H3', 10, 1, 70, 0, 20.00)"));
    }

private slots:
    // Qt Test runs this once before the other tests and runs none of them if it fails.
    void initTestCase()
    {
        QVERIFY2(startProgram(QStringLiteral("80001"), QStringLiteral("不动产发票"), QStringLiteral("D81")),
                 qPrintable(db_->error()));
        // Natures 10, 11 and 20 lie below the limit of 30 from which a line counts as a sale, and
        // 30 lies on it, so the tests can use both sides.
        db_->exec(QStringLiteral(
                      "delete from BM_KXXZ; delete from BDC_BDCXMDJB; delete from BM_DZ;"
                      "insert into BM_KXXZ (KXXZBM, KXXZDM, KXXZ, QYBJ) values (10, '1', '预售定金', 1), "
                      "(11, '11', '补开', 1), (20, '2', '预售购房款', 1), (30, '3', '售房款', 1);"
                      "insert into BM_DZ (DZBM, DZ, DZCJBM, DZBM_SJ, ZDCBJ, CJBJ, QYBJ) values (1, '一路', 1, 0, 1, 1, 1);"
                      "insert into BDC_BDCXMDJB (BDCXMNM, BDCXMMC, XMDZ, XMLXBM, XMZTBM, QYNM_KFDW, XMYTBM, CZFPBM, "
                      "JZMJ, CZRQ, CZYBM, CSBJ) values ('P1', '项目一', '一路', 1, 1, '1', 1, 1, 1000, %1, 1, 0);")
                      .arg(today_));
    }

    // Qt Test pairs this table with shareParts by name and runs that test once per row.
    void shareParts_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QStringList>("shares");
        QTest::addColumn<QStringList>("parts");
        // Half of 100.01 is 50.005, which becomes 50.01 for the first share; the second gets the
        // remaining 50.00, so the parts still add up to the amount.
        QTest::newRow("half cent goes up") << "100.01" << QStringList{"50", "50"} << QStringList{"50.01", "50.00"};
        QTest::newRow("thirds") << "100.00" << QStringList{"33.33", "33.33", "33.34"}
                                << QStringList{"33.33", "33.33", "33.34"};
        // A share of 33.33 per cent of 10.00 is 3.333, so the first two parts are 3.33 each. The
        // last part is the remainder, 10.00 - 6.66 = 3.34, although the shares add up to 99.99
        // only.
        QTest::newRow("sum 99.99") << "10.00" << QStringList{"33.33", "33.33", "33.33"}
                                   << QStringList{"3.33", "3.33", "3.34"};
    }
    void shareParts()
    {
        QFETCH(QString, amount);
        QFETCH(QStringList, shares);
        QFETCH(QStringList, parts);
        QList<Rate> rates;
        for (const QString &s : shares)
            rates << Rate::parse(s);
        // The parts are compared as text, which checks the two decimals as well as the value.
        QStringList got;
        for (const Money &m : ShareParts(Money::parse(amount), rates))
            got << m.toText();
        QCOMPARE(got, parts);
    }

    // The price is the amount divided by the area, rounded to six decimals: 200 / 3 = 66.6666...
    // ends in 7. An area of 0 gives an empty text instead of a division.
    void unitPrice()
    {
        QCOMPARE(UnitPriceText("1000", "80"), QStringLiteral("12.500000"));
        QCOMPARE(UnitPriceText("100", "3"), QStringLiteral("33.333333"));
        QCOMPARE(UnitPriceText("200", "3"), QStringLiteral("66.666667"));
        QCOMPARE(UnitPriceText("100", "0"), QString());
    }

    // A sale line then a pre-sale line on another house: only the sale line's
    // house is sold, with its log and owner rows.
    void newInvoice()
    {
        houses();
        ui::ScriptedMessages boxes;
        QPointer<Tfrmbdcfppy> form = validEntry(QStringLiteral("150"));
        QCOMPARE(form->Text("edtSKFMC_BDC"), QStringLiteral("本单位"));
        QCOMPARE(form->Text("edt_NSRSBH_SKF_BDC"), QStringLiteral("OWN1"));
        QCOMPARE(form->Text("edtFKFMC_BDC"), QStringLiteral("张三,李四"));
        QCOMPARE(form->Text("edt_NSRSBH_FKF_BDC"), QStringLiteral("110,120"));
        // Nature 10 is a pre-sale, so H2 must stay unsold below, while its 50 still counts in the
        // total: 100.01 + 50 = 150.01.
        line(form, QStringLiteral("H2"), QStringLiteral("102"), QStringLiteral("10"), QStringLiteral("50"));
        QCOMPARE(form->Text("edtKPJE_BDC"), QStringLiteral("150.01"));
        // The amount in words names each place from the highest digit down, zeros included: one
        // hundred, five tens, zero yuan, zero jiao, one fen.
        QCOMPARE(form->Text("edtHJDX_BDC"), QStringLiteral("壹佰伍拾零元零角壹分整"));
        boxes.answer(ui::Answer::Yes);
        form->btnsaveClick();
        QCOMPARE(boxes.texts(), (QStringList{QStringLiteral("是否确认保存数据?"), QStringLiteral("保存成功！")}));
        // A saved form is locked, so the same invoice cannot be entered a second time from it.
        QVERIFY(!form->Control("Panel2")->isEnabled() && !form->Control("Panel1")->isEnabled());
        QVERIFY(!form->Control("btnsave")->isEnabled());
        // The expected digits follow the order of the select: BLBJ 1, XMLB 100, KPBJ 3, CSBJ 2,
        // ZFBJ 0, and a final 1 because the date equals today.
        QCOMPARE(db_->value("select concat(BLBJ, XMLB, KPBJ, CSBJ, ZFBJ, CZRQ = " + today_
                            + ") from FP_BDC_ZB where FPHM=150 and FPBM=80001 and ZGBM=1"),
                 QStringLiteral("11003201"));
        // The payee comes first, with FKFBJ 0 and the full share. Shares are stored as fractions,
        // so the payers' 50 per cent reads 0.500000.
        QCOMPARE(db_->value("select group_concat(concat(XH, ':', FKFBJ, ':', ifnull(QYNM_FKF, '-'), ':', "
                            "ifnull(ZJH_FKF, '-'), ':', BL) order by XH) from FP_BDC_JYFXX where FPHM=150"),
                 QStringLiteral("1:0:1:OWN1:1.000000,2:1:-:110:0.500000,3:1:-:120:0.500000"));
        QCOMPARE(db_->value("select group_concat(concat(XH, ':', FCNM, ':', KXXZBM, ':', JE) order by XH) "
                            "from FP_BDC_PMMX where FPHM=150"),
                 QStringLiteral("1:H1:30:100.01,2:H2:10:50.00"));
        // Each entry is the house, its FCSX and whether CZRQ_FCBGB is today: H1 gives 2 and 1, H2
        // gives 1 and 0. Without the ifnull the concat for H2 would be null and group_concat would
        // leave it out unnoticed.
        QCOMPARE(db_->value("select group_concat(concat(FCNM, FCSX, ifnull(CZRQ_FCBGB, '-') = " + today_
                            + ") order by FCNM) from BDC_FCDJB where FCNM in ('H1', 'H2')"),
                 QStringLiteral("H121,H210"));
        // Only the sold house leaves a change row; H2 was not altered and has none.
        QCOMPARE(db_->value("select group_concat(concat(BGBM, ':', NM, ':', CSBJ)) from BDC_DJBGQKB"),
                 QStringLiteral("BDC_FCDJB:H1:2"));
        // The amounts come from the sale line's 100.01, not from the invoice total of 150.01. The
        // unit's row carries all of it, and the two payers get 50.01 and 50.00, split as in
        // shareParts.
        QCOMPARE(db_->value("select group_concat(concat(XH, ':', ZRFBJ, ':', ZRJG, ':', FCBL, ':', ifnull(MC, '')) "
                            "order by XH) from BDC_FCBGB where FCNM='H1' and CZRQ=" + today_),
                 QStringLiteral("1:1:100.01:1.000000:本单位,2:2:50.01:0.500000:张三,3:2:50.00:0.500000:李四"));
        // close() also delivers the deferred deletion, after which the global pointer must be
        // null, so that no later code reaches a deleted form through it.
        close(form);
        QVERIFY(!frmbdcfppy);
    }

    // The fault number selects the damage done in refusals(), so a new row needs a matching branch
    // there.
    void refusals_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("period setting") << 0 << "系统权限补录周期无效！";
        QTest::newRow("no line") << 1 << "请新增发票明细记录！";
        QTest::newRow("no house") << 2 << "【不动产楼牌号】 不允许为空！";
        QTest::newRow("amount 0") << 3 << "【金额】 不允许为零和负数！";
        QTest::newRow("pre-sale on the house") << 4 << "存在其他相关发票，不允许修改款项性质!";
        QTest::newRow("tomorrow") << 5 << "开票日期不能大于当前日期";
        QTest::newRow("no payer") << 6 << "付款方不能为空！";
        QTest::newRow("outside the runs") << 7 << "该发票非本企业领用，不允许补录！";
        QTest::newRow("number exists") << 8 << "该发票已经存在，不允许补录！";
    }
    void refusals()
    {
        QFETCH(int, fault);
        QFETCH(QString, message);
        // Each row starts from an invoice that would be saved and damages one thing, so the
        // message can be traced to that fault.
        houses();
        const int before = written();
        ui::ScriptedMessages boxes;
        if (fault == 0)
            QVERIFY(SetSysParam(QStringLiteral("700"), QStringLiteral("blzq"), QStringLiteral("abc")));
        Tfrmbdcfppy *form = validEntry(fault == 7 ? QStringLiteral("500") : fault == 8 ? QStringLiteral("120")
                                                                                       : QStringLiteral("150"));
        switch (fault) {
        case 1:
            boxes.answer(ui::Answer::Ok);  // the deletion's question
            form->btndelmxClick();
            break;
        // Choosing the project again empties the house of the line.
        case 2: form->ProjectChosen(0, QStringLiteral("|BDCXMNM|P1|BDCXMMC|项目一|CZRQ|") + today_); break;
        case 3: form->dbgrdhWare_BDCColumns6UpdateData(0, QStringLiteral("0")); break;
        // H3 carries the pre-sale line of invoice 120, so a sale line of nature 30 on it meets
        // another related invoice.
        case 4: form->HouseChosen(0, QStringLiteral("|FH|103|FCNM|H3|JZMJ|70|FCSX|1")); break;
        case 5:
            static_cast<QDateEdit *>(form->Control("dtpkprq"))
                ->setDate(QDate::fromString(today_, "yyyyMMdd").addDays(1));
            break;
        case 6:
            // PayerList is the shared list behind the payer boxes; ShowParties makes the form
            // follow the emptied list.
            PayerList.clear();
            form->ShowParties(true);
            break;
        default: break;
        }
        // Drops the messages and answers left from preparing the form, so that the last text read
        // below comes from the save.
        boxes.clear();
        if (fault >= 7)
            boxes.answer(ui::Answer::Yes);  // the refusals of the writing step come after the question
        form->btnsaveClick();
        QCOMPARE(boxes.texts().last(), message);
        QCOMPARE(written(), before);
        // After a refusal the button stays usable, so the user can correct the entry and save
        // again.
        QVERIFY(form->Control("btnsave")->isEnabled());
        close(form);
        // Fault 0 left "abc" in the setting; the following rows and tests need a valid period
        // again.
        QVERIFY(SetSysParam(QStringLiteral("700"), QStringLiteral("blzq"), QStringLiteral("30")));
    }

    // A number outside the unit's runs is taken when the tax office issued it.
    void taxOfficeIssuedOutsideRuns()
    {
        // Number 500 is the one refused in the row "outside the runs". The difference is the issue
        // mark: newHeader picks index 1, stored as KPBJ 3, and index 0 here is stored as 1.
        houses();
        ui::ScriptedMessages boxes;
        Tfrmbdcfppy *form = validEntry(QStringLiteral("500"));
        static_cast<QComboBox *>(form->Control("cbbkpbj"))->setCurrentIndex(0);
        boxes.answer(ui::Answer::Yes);
        form->btnsaveClick();
        QCOMPARE(boxes.texts().last(), QStringLiteral("保存成功！"));
        QCOMPARE(db_->value("select KPBJ from FP_BDC_ZB where FPHM=500"), QStringLiteral("1"));
        close(form);
    }

    // A failure after the header insert rolls everything back.
    void failedSaveWritesNothing()
    {
        houses();
        const int before = written();
        // The trigger makes the database refuse the first party row, a failure in the middle of
        // the save that no check of the form can catch beforehand.
        db_->exec(QStringLiteral("create trigger jyfxx_fails before insert on FP_BDC_JYFXX for each row "
                                 "signal sqlstate '45000' set message_text = 'party refused';"));
        ui::ScriptedMessages boxes;
        Tfrmbdcfppy *form = validEntry(QStringLiteral("150"));
        boxes.answer(ui::Answer::Yes);
        form->btnsaveClick();
        // The trigger goes before the checks, because a failed check leaves the test at once and
        // the trigger would then break the saves of later tests.
        db_->exec(QStringLiteral("drop trigger jyfxx_fails;"));
        QVERIFY(boxes.texts().last().startsWith(QStringLiteral("保存失败！")));
        QVERIFY(boxes.texts().last().contains(QStringLiteral("party refused")));
        QCOMPARE(written(), before);
        QVERIFY(form->Control("btnsave")->isEnabled());
        close(form);
    }

    // An uploaded supplementary invoice replaced as a whole leaves one
    // deletion row; a red-letter line on one of its houses stops it.
    void modifySupplementary()
    {
        houses();
        ui::ScriptedMessages boxes;
        saveValidEntry(boxes);
        // The save leaves the invoice in state 2. State 0 marks it as uploaded, which is what
        // makes the replacement record a deletion.
        db_->exec(QStringLiteral("update FP_BDC_ZB set CSBJ=0 where FPHM=150;"));
        Tfrmbdcfppy *form = open(false, true, 1, QStringLiteral("150"), QStringLiteral("80001"), QStringLiteral("1"));
        QCOMPARE(form->Lines().size(), 1);
        QCOMPARE(PayerList.size(), 2);
        // The table holds the share as 0.500000, and the form turns it back into 50 per cent for
        // PayerList.
        QCOMPARE(PayerList.at(1).Share, Rate::fromInt(50));
        QCOMPARE(form->Text("edtFKFMC_BDC"), QStringLiteral("张三,李四"));
        QCOMPARE(form->Text("edt_NSRSBH_FKF_BDC"), QStringLiteral("110,120"));
        form->dbgrdhWare_BDCColumns6UpdateData(0, QStringLiteral("200"));
        boxes.answer(ui::Answer::Yes);
        form->btnsaveClick();
        QCOMPARE(boxes.texts().last(), QStringLiteral("保存成功！"));
        close(form);
        // The GUID is 38 characters long: 32 hex digits, 4 hyphens and the two braces. The row
        // carries XMLB 100 and state 2.
        QCOMPARE(db_->value("select group_concat(concat(length(GUID), left(GUID, 1), right(GUID, 1), ':', FPHM, ':', "
                            "xmlb, ':', csbj)) from BDC_SCFPHM"),
                 QStringLiteral("38{}:150:100:2"));
        // The new header starts again in state 2 and keeps its supplementary mark.
        QCOMPARE(db_->value("select concat(CSBJ, BLBJ) from FP_BDC_ZB where FPHM=150"), QStringLiteral("21"));
        QCOMPARE(db_->value("select JE from FP_BDC_PMMX where FPHM=150"), QStringLiteral("200.00"));
        QCOMPARE(db_->value("select FCSX from BDC_FCDJB where FCNM='H1'"), QStringLiteral("2"));
        // One payee and two payers make three owner rows. Six would mean that the rows of the
        // replaced sale had been left behind.
        QCOMPARE(db_->count("select count(*) from BDC_FCBGB where FCNM='H1'"), 3);

        // The negative line names the same project and house as invoice 150, and its own invoice
        // is not voided, so it counts as a reversal.
        otherInvoice(170, 0, 0, QStringLiteral("(1, 'P1', 'H1', 30, 1, 88.5, 0, -200.00)"));
        // Counted after invoice 170 went in, so the comparison below measures the refused save
        // alone.
        const int before = written();
        boxes.clear();
        form = open(false, true, 1, QStringLiteral("150"), QStringLiteral("80001"), QStringLiteral("1"));
        boxes.answer(ui::Answer::Yes);
        form->btnsaveClick();
        QCOMPARE(boxes.texts().last(), QStringLiteral("该发票已被使用！有充红发票存在！"));
        QCOMPARE(written(), before);
        // written() counts rows, and a replacement puts back as many as it removes, so the amount
        // is checked as well.
        QCOMPARE(db_->value("select JE from FP_BDC_PMMX where FPHM=150"), QStringLiteral("200.00"));
        close(form);
    }

    // A replacement that moves the sale to another house: the first house
    // stays sold with its owners while another valid invoice still sells it.
    void replacementKeepsHouseSoldElsewhere()
    {
        houses();
        ui::ScriptedMessages boxes;
        saveValidEntry(boxes);
        // Invoice 180 sells H1 with nature 30 too, so the house is still held once invoice 150
        // moves to H2.
        otherInvoice(180, 0, 0, QStringLiteral("(1, 'P1', 'H1', 30, 1, 88.5, 0, 10.00)"));
        // These owner rows come from the save of invoice 150, as otherInvoice writes none. They
        // must outlive the replacement.
        const int owners = db_->count("select count(*) from BDC_FCBGB where FCNM='H1'");
        Tfrmbdcfppy *form = open(false, true, 1, QStringLiteral("150"), QStringLiteral("80001"), QStringLiteral("1"));
        form->ProjectChosen(0, QStringLiteral("|BDCXMNM|P1|BDCXMMC|项目一|CZRQ|") + today_);
        form->HouseChosen(0, QStringLiteral("|FH|102|FCNM|H2|JZMJ|88.5|FCSX|1"));
        boxes.answer(ui::Answer::Yes);
        form->btnsaveClick();
        QCOMPARE(boxes.texts().last(), QStringLiteral("保存成功！"));
        close(form);
        // Both houses end up sold: H1 through invoice 180, H2 through the replaced invoice 150.
        QCOMPARE(db_->value("select group_concat(concat(FCNM, FCSX) order by FCNM) from BDC_FCDJB "
                            "where FCNM in ('H1', 'H2')"),
                 QStringLiteral("H12,H22"));
        QCOMPARE(db_->count("select count(*) from BDC_FCBGB where FCNM='H1'"), owners);
        QCOMPARE(db_->count("select count(*) from BDC_FCBGB where FCNM='H2'"), 3);
        QCOMPARE(db_->count("select count(*) from BDC_SCFPHM"), 0);  // never uploaded
    }

    // The house list offers the valid unsold houses of the line's project,
    // also when the project key holds a quote.
    void houseListOfTheProject()
    {
        houses();
        // Q1 is unsold and Q2 sold, both in project P'Q, whose quote is doubled for SQL. The
        // unsold houses of P1 are there too, so a list that ignored the project would show them.
        db_->exec(QStringLiteral(
            "insert into BDC_FCDJB (FCNM, FCLXBM, DZBM, FH, JZMJ, ZXRQ, CZYBM, CZRQ, BDCXMNM, FCSX, CSBJ) values "
            "('Q1', 1, 1, '201', 66.25, 99991231, 1, 1, 'P''Q', 1, 0), ('Q2', 1, 1, '202', 60, 99991231, 1, 1, "
            "'P''Q', 2, 0);"));
        ui::ScriptedMessages boxes;
        Tfrmbdcfppy *form = open(true, false, 0);
        form->btnaddmxClick();
        form->ProjectChosen(0, QStringLiteral("|BDCXMNM|P'Q|BDCXMMC|项目二|CZRQ|") + today_);
        QStringList offered;
        // The handler has to be in place before the button click below, which opens the list; it
        // notes the houses offered and takes the first.
        WhenModal([] { return Frmselect; }, [&] {
            auto *model = Frmselect->Model();
            const int col = int(model->FieldNames().indexOf(QStringLiteral("FCNM")));
            for (int r = 0; r < model->rowCount(); ++r)
                offered << model->RowValues(r).at(col);
            Frmselect->SetCurrentRow(0);
            Frmselect->btn1Click();
        });
        form->dbgrdhWare_BDCEditButtonClick(0, 2);
        QCOMPARE(offered, QStringList{QStringLiteral("Q1")});
        QCOMPARE(form->Lines().at(0).FCNM, QStringLiteral("Q1"));
        QCOMPARE(form->Lines().at(0).BDCLPH, QStringLiteral("201"));
        // Compared as parsed values, so the way the area is written as text does not matter.
        QCOMPARE(Money::parse(form->Lines().at(0).MJ), Money::parse(QStringLiteral("66.25")));
        close(form);
    }

    // "新增" pressed and an area typed: the line takes it and the refill
    // posts no edits to itself (the event loop goes quiet).
    void typedAreaLeavesTheLoopQuiet()
    {
        ui::ScriptedMessages boxes;
        Tfrmbdcfppy *form = open(true, false, 0);
        QTest::mouseClick(form->Control("btnaddmx"), Qt::LeftButton);
        QTableWidget *grid = form->Grid();
        QCOMPARE(grid->rowCount(), 1);
        // The spy is attached before the typing, so it counts the typed edit itself as well as
        // those a refill would cause.
        QSignalSpy edits(grid, &QTableWidget::cellChanged);
        QVERIFY(TypeIntoGridCell(grid, 0, 4, QStringLiteral("80")));
        QTest::qWait(100);
        // The count after 100 ms must still hold 200 ms later; a refill that set off another
        // refill would keep raising it. One change at the most is accepted in total.
        const qsizetype settled = edits.size();
        QTest::qWait(200);
        QCOMPARE(edits.size(), settled);
        QVERIFY(settled <= 1);
        QCOMPARE(grid->item(0, 4)->text(), QStringLiteral("80"));
        QCOMPARE(form->Lines().first().MJ, QStringLiteral("80"));
        close(form);
    }

    // Another invoice's area: rewritten with its unit price; a correction row
    // only for an invoice the bureau has confirmed, and none after a failure.
    void areaCorrection()
    {
        houses();
        // The two invoices differ only in number and state: 900 has CSBJ 0 and 901 has CSBJ 2.
        // Both bill 1000.00 for an area of 100 at a price of 10.
        otherInvoice(900, 0, 0, QStringLiteral("(1, 'P1', 'H2', 30, 1, 100, 10, 1000.00)"));
        otherInvoice(901, 0, 2, QStringLiteral("(1, 'P1', 'H2', 30, 1, 100, 10, 1000.00)"));
        // otherInvoice leaves out the parties, so each invoice gets its payee and its payer here.
        db_->exec(QStringLiteral(
            "insert into FP_BDC_JYFXX (FPHM, FPBM, ZGBM, XH, QYNM_FKF, ZJH_FKF, ZJLXBM_FKF, MC, FKFBJ, ZBRBJ, BL) values "
            "(900, 80001, 1, 1, '1', null, null, '本单位', 0, 0, 1), (900, 80001, 1, 2, null, '110', 1, '张三', 1, 0, 1),"
            "(901, 80001, 1, 1, '1', null, null, '本单位', 0, 0, 1), (901, 80001, 1, 2, null, '110', 1, '张三', 1, 0, 1);"));
        ui::ScriptedMessages boxes;
        // Opens the form with mark 0, where the amount in column 6 is locked and the area in
        // column 4 can be typed. The area is set through the grid item, so it takes the same path
        // as an edit in the cell.
        auto correct = [&](const QString &fphm, const QString &area) {
            Tfrmbdcfppy *form = open(false, true, 0, fphm, QStringLiteral("80001"), QStringLiteral("1"));
            QVERIFY(!(form->Grid()->item(0, 6)->flags() & Qt::ItemIsEditable));
            QVERIFY(form->Grid()->item(0, 4)->flags() & Qt::ItemIsEditable);
            form->Grid()->item(0, 4)->setText(area);  // typed into the area cell
            QCoreApplication::processEvents();
            QCOMPARE(form->Grid()->item(0, 4)->text(), area);
            boxes.answer(ui::Answer::Yes);
            form->btnsaveClick();
            close(form);
        };
        correct(QStringLiteral("900"), QStringLiteral("80"));
        QCOMPARE(boxes.texts().last(), QStringLiteral("保存成功！"));
        // The amount stays at 1000.00, so the price follows the area: 1000 / 80 = 12.5.
        QCOMPARE(db_->value("select concat(MJ, '/', DJ) from FP_BDC_PMMX where FPHM=900"),
                 QStringLiteral("80.0000/12.500000"));
        correct(QStringLiteral("900"), QStringLiteral("50"));
        // After two corrections of invoice 900 there is one row, with the last values: area 50 and
        // price 1000 / 50 = 20.
        QCOMPARE(db_->value("select group_concat(concat(xh, ':', mj, ':', dj, ':', csbj)) from bdc_xgfphm"),
                 QStringLiteral("1:50.0000:20.000000:2"));
        // In state 2 the line itself is still rewritten, but no correction row appears.
        correct(QStringLiteral("901"), QStringLiteral("80"));
        QCOMPARE(db_->value("select MJ from FP_BDC_PMMX where FPHM=901"), QStringLiteral("80.0000"));
        QCOMPARE(db_->count("select count(*) from bdc_xgfphm where fphm=901"), 0);

        // The table is emptied first, so a count of 0 afterwards shows that the failed correction
        // left nothing. The trigger refuses the correction row.
        db_->exec(QStringLiteral("delete from bdc_xgfphm; create trigger xgfphm_fails before insert on bdc_xgfphm "
                                 "for each row signal sqlstate '45000' set message_text = 'correction refused';"));
        correct(QStringLiteral("900"), QStringLiteral("40"));
        db_->exec(QStringLiteral("drop trigger xgfphm_fails;"));
        QVERIFY(boxes.texts().last().startsWith(QStringLiteral("保存失败！")));
        QCOMPARE(db_->count("select count(*) from bdc_xgfphm"), 0);
        // The area is still the 50 of the last good correction, so the change of the line was
        // undone together with the refused row.
        QCOMPARE(db_->value("select MJ from FP_BDC_PMMX where FPHM=900"), QStringLiteral("50.0000"));
    }

    // A view: read-only; the kind from the first line; a line whose house has
    // no address is not shown, but counts in the total.
    void view()
    {
        houses();
        otherInvoice(950, 1, 0, QStringLiteral("(1, 'P1', 'H1', 11, 0, 88.5, 0, 300.00), "
                                               "(2, 'P1', 'H4', 30, 1, 70, 0, 700.50)"));
        // The issue mark and the date are set to values other than those of otherInvoice, so the
        // checks below show that the form reads them from the header.
        db_->exec(QStringLiteral(
            "update FP_BDC_ZB set KPBJ=4, CZRQ=20240315 where FPHM=950;"
            "insert into FP_BDC_JYFXX (FPHM, FPBM, ZGBM, XH, QYNM_FKF, ZJH_FKF, ZJLXBM_FKF, MC, FKFBJ, ZBRBJ, BL) values "
            "(950, 80001, 1, 1, '1', null, null, '本单位', 0, 0, 1), (950, 80001, 1, 2, null, '110', 1, '张三', 1, 0, 1);"));
        ui::ScriptedMessages boxes;
        Tfrmbdcfppy *form = open(false, false, 0, QStringLiteral("950"), QStringLiteral("80001"), QStringLiteral("1"));
        QCOMPARE(form->Grid()->rowCount(), 1);
        QCOMPARE(form->Grid()->item(0, 3)->text(), QStringLiteral("建筑面积"));
        // The total covers both lines, 300.00 + 700.50, although the grid holds one row.
        QCOMPARE(form->Text("edtKPJE_BDC"), QStringLiteral("1000.50"));
        // The words keep the empty places: one thousand, zero hundreds, zero tens, zero yuan, five
        // jiao, zero fen.
        QCOMPARE(form->Text("edtHJDX_BDC"), QStringLiteral("壹千零佰零拾零元伍角零分整"));
        // The button follows nature 11 of the first line, not the 30 of the second.
        QVERIFY(static_cast<QRadioButton *>(form->Control("rb2"))->isChecked());
        QCOMPARE(form->Text("cbbkpbj"), QStringLiteral("企业代开"));
        QCOMPARE(form->Text("dtpkprq"), QStringLiteral("2024-03-15"));
        QCOMPARE(form->Text("lbl_FPMC_BDC"), QStringLiteral("不动产发票"));
        QCOMPARE(form->Text("edtSKFMC_BDC"), QStringLiteral("本单位"));
        // The payee row holds the unit's key 1 and no number, so the box shows the unit's QYID. In
        // newInvoice the box shows OWN1, the unit's NSRSBH.
        QCOMPARE(form->Text("edt_NSRSBH_SKF_BDC"), QStringLiteral("ID1"));
        QCOMPARE(form->Text("edtFKFMC_BDC"), QStringLiteral("张三"));
        QVERIFY(!form->Grid()->isEnabled() && !form->Control("btnsave")->isVisible());
        QVERIFY(!form->Control("btn1")->isEnabled() && !form->Control("btnaddmx")->isVisible());
        // With the variable set, a picture of the form is saved under the path it names; the
        // checks do not depend on it.
        if (qEnvironmentVariableIsSet("TAVIMO_SCREENSHOT"))
            form->grab().save(qEnvironmentVariable("TAVIMO_SCREENSHOT"));
        QVERIFY(boxes.texts().isEmpty());
        close(form);

        // Replacing it would lose the line not shown.
        const int before = written();
        form = open(false, true, 1, QStringLiteral("950"), QStringLiteral("80001"), QStringLiteral("1"));
        form->btnsaveClick();
        // The whole list of messages is compared, so the refusal must come without the save
        // question before it; no answer is queued for one.
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("发票有明细无法显示（房产信息不全），不允许修改！")});
        QCOMPARE(written(), before);
        close(form);
    }
};

// Supplies main() with the application object the widgets need and runs the private slots. The moc
// include is needed because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestBdcfppy)
#include "tst_bdcfppy.moc"
