/*
 * Drives the two entry forms through their real save handlers and checks the result twice over, in
 * the texts of the message boxes and in the database rows. initTestCase starts the program and
 * seeds the lookup tables once; a test then opens a form, fills it with valid input, changes what
 * it is about and clicks save. Scripted answers must be queued before the click that raises the
 * question, because the click runs the whole save. The tests share one database, so cleanup closes
 * the forms and empties the invoice tables after each of them.
 */
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPointer>

#include "formopeners.h"
#include "messages.h"
#include "paperformtest.h"
#include "tfrmcheckbox.h"
#include "tfrmfpbl.h"
#include "tfrmjzfpbl.h"
#include "tfrmselect.h"
#include "waitformodal.h"

// The flat supplementary entry forms on a private database: the own unit's
// invoice kind with a received run 100-199, two persons, two enterprises, a
// house of a real-estate project and a construction project.
class TestFlatEntry : public QObject, TPaperFormTest {
    Q_OBJECT

    static QString enterprise(const QString &key, const QString &name)
    {
        // The key fills %1 in both places, so E2 with 开发商 gives |QYNM|E2|QYMC|开发商|NSRSBH|N-E2. The
        // leading |QYNM is what parties() uses to tell an enterprise from a person.
        return QStringLiteral("|QYNM|%1|QYMC|%2|NSRSBH|N-%1").arg(key, name);
    }
    static void setEdit(QWidget *form, const char *name, const QString &text)
    {
        // The name must be the object name of a child of that class, as the result is used at
        // once. setText emits textChanged but not textEdited or editingFinished, so a handler tied
        // to those has to be called by the test itself.
        form->findChild<QLineEdit *>(QString::fromLatin1(name))->setText(text);
    }
    static void setCombo(QWidget *form, const char *name, const QString &text)
    {
        auto *combo = form->findChild<QComboBox *>(QString::fromLatin1(name));
        // findText gives -1 for a text that is not in the list, which clears the selection. The
        // texts used here therefore have to match the rows seeded in initTestCase.
        combo->setCurrentIndex(combo->findText(text));
    }
    static QString editText(QWidget *form, const char *name)
    {
        return form->findChild<QLineEdit *>(QString::fromLatin1(name))->text();
    }
    // Fills side's rows with the parties at the shares.
    static void parties(TPartyRows *rows, const QStringList &results, const QStringList &shares)
    {
        // Rows are added but not removed, so a side that already has more rows than results keeps
        // the extra ones with their old contents.
        while (rows->RowCount() < results.size())
            rows->btn2Click();
        for (int i = 0; i < results.size(); ++i) {
            if (results.at(i).startsWith(QLatin1String("|QYNM")))
                rows->EnterpriseChosen(i, results.at(i));
            else
                rows->PersonChosen(i, results.at(i));
            // Each share is written explicitly, since a row added by btn2Click starts at 0 and
            // only a single first row starts at 100.
            rows->ShareEdit(i)->setText(shares.at(i));
        }
    }
    static QString zhang() { return QStringLiteral("|ZJH|110|XM|张三|ZJLXBM|1"); }
    static QString li() { return QStringLiteral("|ZJH|120|XM|李四|ZJLXBM|1"); }

    // The real-estate form on house H1, opened as the ledger opens it, with
    // a complete entry: number, issue mark, nature, amount, one party a side.
    Tfrmfpbl *openHouseForm(const QString &number, const QString &nature, const QString &amount,
                            const QString &issue = QStringLiteral("企业自开"))
    {
        // The cast is unchecked and relies on the opener registered under this name creating
        // exactly this form.
        auto *form = static_cast<Tfrmfpbl *>(FindFormOpener(QStringLiteral("Tfrmfpbl"))->create(nullptr));
        // The house is handed over as dynamic properties before show(); shares() then finds the
        // number and area in the edits although nothing was typed there.
        form->setProperty("ProjectCode", QStringLiteral("P1"));
        form->setProperty("HouseCode", QStringLiteral("H1"));
        form->setProperty("HouseNo", QStringLiteral("1-101"));
        form->setProperty("HouseAttr", QStringLiteral("1"));
        form->setProperty("HouseArea", QStringLiteral("80.5"));
        form->show();
        setCombo(form, "cbbfpmc", QStringLiteral("不动产发票"));
        // Takes the first code in the list, after the invoice kind has been chosen.
        form->findChild<QComboBox *>(QStringLiteral("cbbfpdm"))->setCurrentIndex(0);
        setEdit(form, "edtfphm", number);
        setCombo(form, "cbbkpbj", issue);
        setCombo(form, "cbbkxxz", nature);
        setCombo(form, "cbbczfs", QStringLiteral("买卖"));
        setEdit(form, "edtjg", amount);
        // The price is typed as 1 and does not match amount / area. preSale() relies on this: it
        // expects 1.000000 to be stored next to 5000.00 and 80.5.
        setEdit(form, "edtdj", QStringLiteral("1"));
        parties(form->PayeeRows(), {enterprise(QStringLiteral("E2"), QStringLiteral("开发商"))}, {"100"});
        parties(form->PayerRows(), {zhang()}, {"100"});
        return form;
    }
    Tfrmjzfpbl *openProjectForm(const QString &number, const QString &amount)
    {
        auto *form = static_cast<Tfrmjzfpbl *>(FindFormOpener(QStringLiteral("Tfrmjzfpbl"))->create(nullptr));
        form->setProperty("ProjectCode", QStringLiteral("J1"));
        form->show();
        setCombo(form, "cbbfpmc", QStringLiteral("不动产发票"));
        form->findChild<QComboBox *>(QStringLiteral("cbbfpdm"))->setCurrentIndex(0);
        setEdit(form, "edtfphm", number);
        setCombo(form, "cbbkpbj", QStringLiteral("企业自开"));
        setCombo(form, "cbbjsxm", QStringLiteral("工程款"));
        setEdit(form, "edtjg", amount);
        // E2 is 开发商 in the seeded table but 施工方 here; construction() finds 施工方 in the saved party,
        // so the stored name comes from this string and not from the table.
        parties(form->PayeeRows(), {enterprise(QStringLiteral("E2"), QStringLiteral("施工方"))}, {"100"});
        parties(form->PayerRows(), {enterprise(QStringLiteral("E3"), QStringLiteral("建设方"))}, {"100"});
        return form;
    }
    // Yields one string, so queries over several columns or rows fold them with concat_ws and
    // group_concat. concat_ws leaves out nulls, which would shift the fields, hence the
    // ifnull(...,'-') on columns that may be null.
    QString rows(const QString &sql) { return db_->value(sql); }
    void clearInvoices()
    {
        // Besides the invoice rows this puts the houses back to unsold, because a sale changes
        // FCSX and CZRQ_FCBGB. Dropping the trigger here keeps failedSaveKeepsTheEntry() from
        // breaking the saves of later tests.
        db_->exec(QStringLiteral(
            "delete from FP_BDC_ZB; delete from FP_BDC_JYFXX; delete from FP_BDC_PMMX; delete from BDC_FCBGB;"
            "delete from BDC_DJBGQKB; update BDC_FCDJB set FCSX=1, CZRQ_FCBGB=null;"
            "drop trigger if exists fail_line;"));
    }

private slots:
    void initTestCase()
    {
        // db_ can still be null when the start fails, so the error text is read from it only if it
        // exists.
        QVERIFY2(startProgram(QStringLiteral("11"), QStringLiteral("不动产发票"), QStringLiteral("A01")),
                 qPrintable(db_ ? db_->error() : QString()));
        // The lookup tables are replaced by a few rows with known codes, and the expected strings
        // below depend on them: 预收款 is stored as 10, 销售款 as 30, 买卖 as 101, 工程款 as 3. H2 exists so
        // that lineOnExistingNumber() can seed invoices without touching H1.
        db_->exec(QStringLiteral(
            "update BM_PJBM set PJLX=1;"
            "insert into BDC_SWDJZB (QYNM, QYID, NSRSBH, QYMC, MZHBJ) values ('E2', 'ID2', 'N2', '开发商', 1),"
            " ('E3', 'ID3', 'N3', '建设方', 1), ('E4', 'ID4', 'N4', '其他企业', 1);"
            "delete from BM_KXXZ; insert into BM_KXXZ (KXXZBM, KXXZDM, KXXZ, QYBJ) values (10, '10', '预收款', 1),"
            " (30, '30', '销售款', 1);"
            "delete from BM_HDFS; insert into BM_HDFS (HDFSBM, HDFSDM, HDFS, QYBJ) values (101, '101', '买卖', 1),"
            " (401, '401', '其他', 1);"
            "delete from BM_HTLX; insert into BM_HTLX (HTLXBM, HTLX, QYBJ) values (1, '买卖合同', 1);"
            "delete from BM_JSXM; insert into BM_JSXM (JSXMBM, JSXMDM, JSXM, QYBJ) values (3, '3', '工程款', 1);"
            "delete from BDC_FCDJB; insert into BDC_FCDJB (FCNM, FCLXBM, DZBM, FH, JZMJ, CZYBM, CZRQ, BDCXMNM, FCSX)"
            " values ('H1', 1, 1, '1-101', 80.5, 7, 20200101, 'P1', 1), ('H2', 1, 1, '1-102', 90, 7, 20200101, 'P1', 1);"));
        clearInvoices();
    }
    void cleanup()
    {
        // A failed QCOMPARE returns from the test at once and leaves its form open. Qt Test still
        // runs cleanup, so the forms are closed here, before their rows are deleted; a pointer is
        // null if no such form is there.
        for (QWidget *w : {static_cast<QWidget *>(frmfpbl), static_cast<QWidget *>(frmjzfpbl)})
            if (w)
                close(w);
        clearInvoices();
    }

    // The share checks of both sides, in the form's order.
    void shares_data()
    {
        QTest::addColumn<QStringList>("payeeShares");
        QTest::addColumn<QStringList>("payerShares");
        QTest::addColumn<bool>("pickAll");
        QTest::addColumn<QString>("message");
        // The form is opened without a number, so shares that are accepted show up as the
        // complaint about the empty number. 50 + 49 = 99 still passes, while 98.99 in the next row
        // does not.
        QTest::newRow("50 + 49 pass") << QStringList{"50", "49"} << QStringList{"100"} << true << "发票号码不能为空！";
        QTest::newRow("50 + 48.99") << QStringList{"50", "48.99"} << QStringList{"100"} << true
                                    << "收款比例总和必须100！";
        // Above 100 there is no such leeway: 60 + 40.01 = 100.01 is refused.
        QTest::newRow("payers 60 + 40.01") << QStringList{"100"} << QStringList{"60", "40.01"} << true
                                           << "付款比例总和必须100！";
        // The total is 100 here, so the refusal comes from the zero share alone.
        QTest::newRow("second row at 0") << QStringList{"100", "0"} << QStringList{"100"} << true
                                         << "收款比例不能为0！";
        // With pickAll false the second payee row gets a share but no party. The shares add up to
        // 100, which leaves the missing party as the only thing to complain about.
        QTest::newRow("unused row") << QStringList{"50", "50"} << QStringList{"100"} << false << "收款方不能为空！";
    }
    void shares()
    {
        QFETCH(QStringList, payeeShares);
        QFETCH(QStringList, payerShares);
        QFETCH(bool, pickAll);
        QFETCH(QString, message);
        ui::ScriptedMessages boxes;
        Tfrmfpbl *form = openHouseForm(QString(), QStringLiteral("预收款"), QStringLiteral("100"));
        QCOMPARE(editText(form, "edtfh"), QStringLiteral("1-101"));
        QCOMPARE(editText(form, "edtmj"), QStringLiteral("80.5"));
        TPartyRows *payees = form->PayeeRows();
        TPartyRows *payers = form->PayerRows();
        // Taken while each side has a single row, as the base for the growth checked below.
        const int height = form->height();
        while (payees->RowCount() < payeeShares.size())
            payees->btn2Click();
        while (payers->RowCount() < payerShares.size())
            payers->btn2Click();
        // The last row is either an added one, starting at 0, or the untouched first one, still at
        // the 100 set by openHouseForm().
        QCOMPARE(payees->ShareEdit(payees->RowCount() - 1)->text(),
                 payees->RowCount() > 1 ? QStringLiteral("0") : QStringLiteral("100"));
        // The two rows present at the start are subtracted: two payees and one payer give 2 + 1 -
        // 2 = 1 extra row height.
        QCOMPARE(form->height(),
                 height + int(payeeShares.size() + payerShares.size() - 2) * TPartyRows::kRowHeight);
        QCOMPARE(payers->y(), payees->height());
        for (int i = 0; i < payeeShares.size(); ++i) {
            if (pickAll || i == 0)
                payees->EnterpriseChosen(i, enterprise(QStringLiteral("E%1").arg(i + 2), QStringLiteral("甲%1").arg(i)));
            payees->ShareEdit(i)->setText(payeeShares.at(i));
        }
        for (int i = 0; i < payerShares.size(); ++i) {
            payers->PersonChosen(i, i == 0 ? zhang() : li());
            payers->ShareEdit(i)->setText(payerShares.at(i));
        }
        form->btn1Click();
        // Comparing the whole list also proves that the save stopped at this message and did not
        // go on to ask for confirmation.
        QCOMPARE(boxes.texts(), QStringList{message});
        QVERIFY(form->isVisible());
        QCOMPARE(rows("select count(*) from FP_BDC_ZB"), QStringLiteral("0"));
    }

    // A payee enterprise is not offered for a payer; removing a payee row
    // moves the payers up again.
    void payeeNotOfferedForPayer()
    {
        ui::ScriptedMessages boxes;
        Tfrmfpbl *form = openHouseForm(QString(), QStringLiteral("预收款"), QStringLiteral("100"));
        form->PayeeRows()->btn2Click();
        form->PayeeRows()->EnterpriseChosen(1, enterprise(QStringLiteral("E3"), QStringLiteral("建设方")));
        QCOMPARE(form->PayerRows()->y(), 2 * TPartyRows::kRowHeight);
        QStringList offered;
        // The modal dialogs block the call that opens them, so each action is armed first: the
        // outer one before btnskfcxClick, the inner one before the btn1Click that brings up the
        // selection list.
        WhenModal([] { return frmcheckbox; }, [&] {
            frmcheckbox->ChoosePerson(false);
            WhenModal([] { return Frmselect; }, [&] {
                auto *model = Frmselect->Model();
                const int col = int(model->FieldNames().indexOf(QStringLiteral("QYNM")));
                for (int r = 0; r < model->rowCount(); ++r)
                    offered << model->RowValues(r).at(col);
                QCOMPARE(Frmselect->PageId, 406);
                // Rejecting the list must leave the payer row as it was, which the check for 张三
                // below confirms.
                Frmselect->reject();
            });
            frmcheckbox->btn1Click();
        });
        form->PayerRows()->btnskfcxClick(0);
        // E4 is on neither side and must be offered. Without this check an empty list would
        // satisfy the next line as well.
        QVERIFY(offered.contains(QStringLiteral("E4")));
        QVERIFY(!offered.contains(QStringLiteral("E2")) && !offered.contains(QStringLiteral("E3")));
        QCOMPARE(form->PayerRows()->NameEdit(0)->text(), QStringLiteral("张三"));
        form->PayeeRows()->RemoveRow(1);
        QCOMPARE(form->PayerRows()->y(), TPartyRows::kRowHeight);
    }

    // 单价 follows 金额 / 面积 to six places, shortest form.
    void unitPrice()
    {
        ui::ScriptedMessages boxes;
        Tfrmfpbl *form = openHouseForm(QString(), QStringLiteral("预收款"), QStringLiteral("1000"));
        setEdit(form, "edtmj", QStringLiteral("3"));
        // Called directly because setEdit() only sets the text. 1000 / 3 is cut to 333.333333, and
        // 1000 / 400 gives 2.5 without trailing zeros.
        form->UpdateUnitPrice();
        QCOMPARE(editText(form, "edtdj"), QStringLiteral("333.333333"));
        setEdit(form, "edtmj", QStringLiteral("400"));
        form->UpdateUnitPrice();
        QCOMPARE(editText(form, "edtdj"), QStringLiteral("2.5"));
        setEdit(form, "edtmj", QStringLiteral("0"));
        form->UpdateUnitPrice();
        // An area of 0 cannot be divided by, so the previous price stays in place.
        QCOMPARE(editText(form, "edtdj"), QStringLiteral("2.5"));
    }

    // A pre-sale: header, parties and the line; no owner rows, the house unsold.
    void preSale()
    {
        ui::ScriptedMessages boxes;
        boxes.answer(ui::Answer::Yes);
        // The form is read again after the save has accepted it; a QPointer becomes null if the
        // form is deleted, where a plain pointer would dangle.
        QPointer<Tfrmfpbl> form = openHouseForm(QStringLiteral("150"), QStringLiteral("预收款"),
                                                QStringLiteral("5000"));
        setEdit(form, "edtskm", QStringLiteral("SKM1"));
        form->btn1Click();
        QCOMPARE(boxes.texts(), (QStringList{QStringLiteral("是否确认保存数据?"), QStringLiteral("保存成功！")}));
        QCOMPARE(form->result(), int(QDialog::Accepted));
        // The leading 100 marks the real-estate form, where construction() gets 200. The 3 is
        // 企业自开; runsAndDate() gets 1 for 税务机关代开.
        QCOMPARE(rows("select concat_ws('/', XMLB, KPBJ, BLBJ, CSBJ, SKM, CZYBM, ZFRQ) from FP_BDC_ZB where FPHM=150"),
                 QStringLiteral("100/3/1/2/SKM1/7/99991231"));
        // Shares are typed as percentages and stored as fractions, 100 becoming 1.000000. The
        // payee has FKFBJ 0 and comes first, the payer 1; an enterprise is identified by QYNM_FKF,
        // a person by ZJH_FKF.
        QCOMPARE(rows("select group_concat(concat_ws('/', XH, FKFBJ, ifnull(QYNM_FKF,'-'), ifnull(ZJH_FKF,'-'), MC, BL)"
                      " order by XH) from FP_BDC_JYFXX"),
                 QStringLiteral("1/0/E2/-/开发商/1.000000,2/1/-/110/张三/1.000000"));
        QCOMPARE(rows("select concat_ws('/', XH, XMNM, FCNM, KXXZBM, MJLXSX, MJ, DJ, JE, FCSX) from FP_BDC_PMMX"),
                 QStringLiteral("1/P1/H1/10/1/80.5000/1.000000/5000.00/1"));
        QCOMPARE(rows("select count(*) from BDC_FCBGB"), QStringLiteral("0"));
        QCOMPARE(rows("select FCSX from BDC_FCDJB where FCNM='H1'"), QStringLiteral("1"));
    }

    // A sale of 100.00 to three payers: the parts add up to the amount, the
    // house is sold and logged once; a second sale on it is refused.
    void saleSharesTheAmount()
    {
        ui::ScriptedMessages boxes;
        boxes.answer(ui::Answer::Yes);
        Tfrmfpbl *form = openHouseForm(QStringLiteral("151"), QStringLiteral("销售款"), QStringLiteral("100.00"));
        // openHouseForm() has already filled one payer, so this adds two rows and writes all three
        // again with shares of 33.33 + 33.33 + 33.34 = 100.
        parties(form->PayerRows(),
                {zhang(), li(), enterprise(QStringLiteral("E3"), QStringLiteral("建设方"))}, {"33.33", "33.33", "33.34"});
        setCombo(form, "cbbhtlx", QStringLiteral("买卖合同"));
        setEdit(form, "edthtbh", QStringLiteral("HT-9"));
        form->btn1Click();
        QCOMPARE(boxes.texts().last(), QStringLiteral("保存成功！"));
        // The payee takes XH 1 with the whole 100.00, the payers follow with their parts: 0.3333
        // of 100.00 is 33.33, twice, and 0.3334 is 33.34, together 100.00 again.
        QCOMPARE(rows("select group_concat(concat_ws('/', XH, ZRFBJ, HDCZFSBM, FCBL, ZRJG, ifnull(HTLBBM,'-'),"
                      " ifnull(HTBH,'-'), MC, CSBJ) order by XH) from BDC_FCBGB where FCNM='H1'"),
                 QStringLiteral("1/1/101/1.000000/100.00/1/HT-9/开发商/2,"
                                "2/2/101/0.333300/33.33/1/HT-9/张三/2,"
                                "3/2/101/0.333300/33.33/1/HT-9/李四/2,"
                                "4/2/101/0.333400/33.34/1/HT-9/建设方/2"));
        QCOMPARE(rows("select concat_ws('/', FCSX, CZRQ_FCBGB) from BDC_FCDJB where FCNM='H1'"),
                 QStringLiteral("2/") + today_);
        QCOMPARE(rows("select count(*) from BDC_DJBGQKB where BGBM='BDC_FCDJB' and NM='H1' and CSBJ=2"),
                 QStringLiteral("1"));
        // The change log entry carries the same SBH as the invoice header, which ties the two
        // together.
        QCOMPARE(rows("select SBH from BDC_DJBGQKB"), rows("select SBH from FP_BDC_ZB"));
        close(form);

        boxes.clear();
        // The number is new and lies in the run, so the refusal can only rest on the house. It
        // comes before the confirmation, and no answer is queued for it.
        form = openHouseForm(QStringLiteral("152"), QStringLiteral("销售款"), QStringLiteral("100.00"));
        form->btn1Click();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("该房产存在预售或销售发票！不允许补录！")});
    }

    // Another workstation saves a sale of the same house between the checks
    // and this save: the save reads the house again under its lock and
    // refuses; nothing of this invoice is written.
    void saleOfAHouseInvoicedMeanwhile()
    {
        ui::ScriptedMessages boxes;
        boxes.answer(ui::Answer::Yes);
        boxes.onShow([this](const ui::Message &m) {
            // The hook runs for each box shown, the refusal included; without this test the rows
            // would be inserted a second time.
            if (m.text != QStringLiteral("是否确认保存数据?"))
                return;
            // The question appears after the form's first checks and before its writes, which
            // makes it the right moment for the rival sale. That sale leaves FCSX of H1 at 1, so
            // the save has to find it through the invoice lines.
            db_->exec(QStringLiteral(
                "insert into FP_BDC_ZB (FPHM, FPBM, ZGBM, XMLB, KPBJ, ZFBJ, BLBJ, CZRQ, SBH, JBLSH, CSBJ) values "
                "(990, 80001, 1, 100, 3, 0, 1, 20200101, 99, 0, 2);"
                "insert into FP_BDC_PMMX (FPHM, FPBM, ZGBM, XH, XMNM, FCNM, KXXZBM, MJ, JE, FCSX) values "
                "(990, 80001, 1, 1, 'P1', 'H1', 30, 0, 100.00, 1);"));
        });
        Tfrmfpbl *form = openHouseForm(QStringLiteral("153"), QStringLiteral("销售款"), QStringLiteral("100.00"));
        form->btn1Click();
        QCOMPARE(boxes.texts(), (QStringList{QStringLiteral("是否确认保存数据?"),
                                             QStringLiteral("该房产存在预售或销售发票！不允许补录！")}));
        QCOMPARE(rows("select count(*) from FP_BDC_ZB where FPHM=153"), QStringLiteral("0"));
        QCOMPARE(rows("select count(*) from FP_BDC_PMMX where FPHM=153"), QStringLiteral("0"));
        QCOMPARE(rows("select FCSX from BDC_FCDJB where FCNM='H1'"), QStringLiteral("1"));
        close(form);
    }

    // A further line on an existing number: only while its header waits for
    // the upload, of the same nature, owner rows after its highest party XH.
    void lineOnExistingNumber()
    {
        ui::ScriptedMessages boxes;
        db_->exec(QStringLiteral(
            "insert into FP_BDC_ZB (FPHM, FPBM, ZGBM, XMLB, KPBJ, BLBJ, CZRQ, SBH, JBLSH, CSBJ) values"
            " (160, 11, 1, 100, 3, 1, 20200101, 1, 0, 2), (161, 11, 1, 100, 3, 1, 20200101, 1, 0, 0),"
            " (162, 11, 1, 100, 3, 1, 20200101, 1, 0, 2);"
            "insert into FP_BDC_JYFXX (FPHM, FPBM, ZGBM, XH, MC, FKFBJ, ZBRBJ, BL) values"
            " (160, 11, 1, 1, 'a', 0, 0, 1), (160, 11, 1, 2, 'b', 1, 0, 1), (160, 11, 1, 3, 'c', 1, 0, 1);"
            "insert into FP_BDC_PMMX (FPHM, FPBM, ZGBM, XH, XMNM, FCNM, KXXZBM, JE) values"
            " (160, 11, 1, 1, 'P1', 'H2', 30, 10), (160, 11, 1, 4, 'P1', 'H2', 30, 10),"
            " (162, 11, 1, 1, 'P1', 'H2', 10, 10);"
));
        boxes.answer(ui::Answer::Yes);
        Tfrmfpbl *form = openHouseForm(QStringLiteral("160"), QStringLiteral("销售款"), QStringLiteral("200"));
        form->btn1Click();
        QCOMPARE(boxes.texts().last(), QStringLiteral("保存成功！"));
        QCOMPARE(rows("select count(*) from FP_BDC_JYFXX where FPHM=160"), QStringLiteral("3"));
        // The new line follows the highest XH, 4 + 1 = 5; counting the two existing lines would
        // have given 3.
        QCOMPARE(rows("select max(XH) from FP_BDC_PMMX where FPHM=160 and FCNM='H1'"), QStringLiteral("5"));
        // The owner rows continue after the highest party XH 3, so payee and payer get 4 and 5.
        // The stored parties stay at three, as the form's own are not added to an existing
        // invoice.
        QCOMPARE(rows("select group_concat(XH order by XH) from BDC_FCBGB where FCNM='H1'"), QStringLiteral("4,5"));
        QCOMPARE(rows("select count(*) from FP_BDC_ZB"), QStringLiteral("3"));
        close(form);

        const QList<std::pair<QString, QString>> refused = {
            {QStringLiteral("161"), QStringLiteral("该发票已经存在并且已上报，不允许添加！")},
            {QStringLiteral("162"), QStringLiteral("该发票已经开具预售发票，不允许补录销售发票！")}};
        // Takes back the sale of H1 just made, otherwise both numbers below would be refused
        // because of the house and not because of the invoice.
        db_->exec(QStringLiteral("update BDC_FCDJB set FCSX=1; delete from FP_BDC_PMMX where FCNM='H1';"
                                 "delete from BDC_FCBGB;"));
        for (const auto &[number, message] : refused) {
            boxes.clear();
            form = openHouseForm(number, QStringLiteral("销售款"), QStringLiteral("200"));
            form->btn1Click();
            QCOMPARE(boxes.texts(), QStringList{message});
            close(form);
        }
        // The three seeded lines are left, two of 160 and one of 162; the refused saves added
        // none.
        QCOMPARE(rows("select count(*) from FP_BDC_PMMX"), QStringLiteral("3"));
    }

    // Self-issued numbers must lie in a received run; the tax office's need
    // not. A date past the server's is refused before anything is read.
    void runsAndDate()
    {
        ui::ScriptedMessages boxes;
        Tfrmfpbl *form = openHouseForm(QStringLiteral("500"), QStringLiteral("预收款"), QStringLiteral("10"));
        form->btn1Click();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("该发票非本企业领用，不允许补录！")});
        boxes.clear();
        boxes.answer(ui::Answer::Yes);
        // Only the issue mark changes on the open form, so the same number 500, outside the run
        // 100-199, is now accepted.
        setCombo(form, "cbbkpbj", QStringLiteral("税务机关代开"));
        form->btn1Click();
        QCOMPARE(boxes.texts().last(), QStringLiteral("保存成功！"));
        QCOMPARE(rows("select KPBJ from FP_BDC_ZB where FPHM=500"), QStringLiteral("1"));
        close(form);

        // tomorrow on a number outside the runs: the date is refused first
        boxes.clear();
        form = openHouseForm(QStringLiteral("501"), QStringLiteral("预收款"), QStringLiteral("10"));
        auto *date = form->findChild<QDateTimeEdit *>(QStringLiteral("dtpkprq"));
        date->setDate(date->date().addDays(1));
        form->btn1Click();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("开票日期不能大于当前日期")});
    }

    // A failure after the header insert leaves nothing written and the form
    // open with its entries, in both forms.
    void failedSaveKeepsTheEntry()
    {
        ui::ScriptedMessages boxes;
        // The trigger fails the insert of the line, which comes after the header. A sale is used
        // because it would also write owner rows, the change log and the house state, and all of
        // these have to be undone together.
        db_->exec(QStringLiteral("create trigger fail_line before insert on FP_BDC_PMMX for each row "
                                 "signal sqlstate '45000' set message_text='forced'"));
        boxes.answer(ui::Answer::Yes);
        Tfrmfpbl *form = openHouseForm(QStringLiteral("170"), QStringLiteral("销售款"), QStringLiteral("10"));
        form->btn1Click();
        QCOMPARE(boxes.texts().size(), 2);
        // The heading is followed by a carriage return and the database's own text, where the
        // trigger's 'forced' must appear.
        QVERIFY(boxes.texts().last().startsWith(QStringLiteral("保存失败！\r")));
        QVERIFY(boxes.texts().last().contains(QStringLiteral("forced")));
        QVERIFY(form->isVisible());
        QCOMPARE(editText(form, "edtfphm"), QStringLiteral("170"));
        QCOMPARE(form->PayerRows()->NameEdit(0)->text(), QStringLiteral("张三"));
        close(form);

        boxes.clear();
        boxes.answer(ui::Answer::Yes);
        Tfrmjzfpbl *jz = openProjectForm(QStringLiteral("171"), QStringLiteral("10"));
        jz->btnsaveClick();
        QVERIFY(boxes.texts().last().startsWith(QStringLiteral("保存失败！\r")));
        QVERIFY(jz->isVisible());
        QCOMPARE(editText(jz, "edtjg"), QStringLiteral("10"));
        // Checked once after both failures, so a row left behind by either form would show.
        for (const char *table : {"FP_BDC_ZB", "FP_BDC_JYFXX", "FP_BDC_PMMX", "BDC_FCBGB", "BDC_DJBGQKB"})
            QCOMPARE(rows(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))), QStringLiteral("0"));
        QCOMPARE(rows("select FCSX from BDC_FCDJB where FCNM='H1'"), QStringLiteral("1"));
    }

    // Construction: a new invoice, then a further line on the same number
    // after Yes; a reported number and a bad amount are refused.
    void construction()
    {
        ui::ScriptedMessages boxes;
        boxes.answer(ui::Answer::Yes);
        // The amount is not a number, so the save ends before the confirmation and the message
        // stands alone in the list.
        Tfrmjzfpbl *form = openProjectForm(QStringLiteral("180"), QStringLiteral("abc"));
        form->btnsaveClick();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("请输入有效的金额！")});
        boxes.clear();
        boxes.answer(ui::Answer::Yes);
        setEdit(form, "edtjg", QStringLiteral("1234.5"));
        form->findChild<QCheckBox *>(QStringLiteral("chksfzcbr"))->setChecked(true);
        form->btnsaveClick();
        QCOMPARE(boxes.texts().last(), QStringLiteral("保存成功！"));
        QCOMPARE(rows("select concat_ws('/', XMLB, KPBJ, BLBJ) from FP_BDC_ZB"), QStringLiteral("200/3/1"));
        // The ticked box sets ZBRBJ to 1 on both party rows. This form stores each name with a
        // comma at its end; together with the separator of group_concat that gives the double
        // comma.
        QCOMPARE(rows("select group_concat(concat_ws('/', XH, FKFBJ, ZBRBJ, MC) order by XH) from FP_BDC_JYFXX"),
                 QStringLiteral("1/0/1/施工方,,2/1/1/建设方,"));
        QCOMPARE(rows("select concat_ws('/', XH, XMNM, JSXMBM, JE, ifnull(FCNM,'-')) from FP_BDC_PMMX"),
                 QStringLiteral("1/J1/3/1234.50/-"));
        close(form);

        boxes.clear();
        boxes.answer(ui::Answer::Yes);
        // Two questions are asked this time, the usual confirmation and the one about adding to an
        // existing number, so two answers are queued.
        boxes.answer(ui::Answer::Yes);
        form = openProjectForm(QStringLiteral("180"), QStringLiteral("10"));
        form->btnsaveClick();
        QCOMPARE(boxes.texts(), (QStringList{QStringLiteral("是否确认保存数据?"),
                                             QStringLiteral("该发票号码已经存在！是否确认在同一发票添加多个项目！"),
                                             QStringLiteral("保存成功！")}));
        QCOMPARE(rows("select group_concat(XH order by XH) from FP_BDC_PMMX"), QStringLiteral("1,2"));
        QCOMPARE(rows("select count(*) from FP_BDC_JYFXX"), QStringLiteral("2"));
        close(form);

        // Sets the header to reported, after which the same entry has to be refused and the line
        // count stays at 2.
        db_->exec(QStringLiteral("update FP_BDC_ZB set CSBJ=0"));
        boxes.clear();
        boxes.answer(ui::Answer::Yes);
        form = openProjectForm(QStringLiteral("180"), QStringLiteral("10"));
        form->btnsaveClick();
        QCOMPARE(boxes.texts().last(), QStringLiteral("该发票已经存在并且已上报，不允许添加！"));
        QCOMPARE(rows("select count(*) from FP_BDC_PMMX"), QStringLiteral("2"));
    }
};

// The class is declared in this source file with Q_OBJECT, so its moc output has to be included
// here, after the class, for the slots to be found and linked.
QTEST_MAIN(TestFlatEntry)
#include "tst_flatentry.moc"
