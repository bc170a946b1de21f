/*
 * Runs the real invoice form against a seeded database and reads the outcome from its widgets, its
 * grid cells and the program's globals. initTestCase replaces the form's shared Dialogs functions,
 * so a click that would open a dialog returns at once with what the test prepared in selectResult_
 * or pickKey_. Those must be set before the call that opens the list, and a scripted answer before
 * the click that asks. Rows and table changes stay in the database for later tests, so the order
 * of the test functions matters. The last two tests work through the grid's keys and mouse instead
 * of calling the form's handlers.
 */
#include <QtTest>

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>

#include "datamodule.h"
#include "globals.h"
#include "gridkeys.h"
#include "messages.h"
#include "mysqlquery.h"
#include "registrationforms.h"
#include "selectlist.h"
#include "testdatabase.h"
#include "tfrmpopup.h"
#include "tfrmkjfp_jzy.h"

// The construction invoice form offscreen: modes, number, parties, project
// pick, collection limits, re-issue box and receipt list, with its dialogs
// and pick lists scripted.
class TestFrmkjfpJzy : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    // Declared after db_, so it is destroyed before the test database object.
    std::unique_ptr<TDM> dm_;
    // The program's own dialog functions, kept so that single tests can bring back a real one and
    // cleanupTestCase can restore the whole set.
    TFrmkjfp_JZY::TDialogs saved_;
    // Counts the openings of the selection dialog, cancelled ones included, so a test can also
    // prove that a refusal came before the dialog.
    int selects_ = 0;
    QString selectResult_;              // "" : the selection dialog is cancelled
    QList<QStringList> pickedRows_;     // what the multi-select pick list returns (row values)
    QStringList pickOneSql_;
    QString pickKey_;                   // the pick list takes the row whose first field is this ("" : the first row)

    // The mode is a global that has to be set before the form is built and shown. The modes opened
    // here are 0 for self-issue, 1 for agent issue and 2 for voiding. The caller owns the returned
    // form, and the tests put it in a unique_ptr.
    TFrmkjfp_JZY *open(int mode)
    {
        InvoiceFormMode = mode;
        auto *form = new TFrmkjfp_JZY;
        form->show();  // sets itself up for the mode, as from the menu
        return form;
    }
    // qobject_cast gives null for a widget of another class and the result is used without a
    // check, so T must be the control's real class or a base of it.
    template <class T> T *control(TFrmkjfp_JZY *f, const char *name) { return qobject_cast<T *>(f->Control(name)); }
    QString text(TFrmkjfp_JZY *f, const char *name) { return control<QLineEdit>(f, name)->text(); }

private slots:
    void initTestCase()
    {
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        // Matches KPYBM 7 in the number segments seeded below, which ties those segments to this
        // operator.
        OperatorId = QStringLiteral("7");
        // Of the three segments, 30001 stands at 301 and 30002 at 105; the one at 50 is lower
        // still but has ZZSYBJ 0, so the expected next number is 105. J1 names itself as prime
        // contract and belongs to Q2, J2 is a sub-contract under J1 carried out by Q1, and J3 has
        // empty keys. The doubled quote gives Q1 the number NO'1, so that an unescaped value would
        // break a statement.
        db_->exec(QStringLiteral(
            "delete from BDC_PJDT; delete from BM_PJBM where PJBM in (30001, 30002);"
            "delete from BM_PZZGB where PJBM in (30001, 30002);"
            "insert into BM_PJBM (PJLX, PJBM, PJMC, QYBJ) values (1, 30001, '建筑业发票', 1), (1, 30002, '建筑业二', 1);"
            "insert into BM_PZZGB (PJLXBM, PJBM, PJZGBM, PJZGMC, PJDM, QYBJ) values (1, 30001, 1, 'A', '1440001', 1),"
            " (1, 30002, 1, 'B', '1440002', 1);"
            "insert into BDC_PJDT (PJLX, PJBM, ZGBM, QSHM, KPYBM, DQSYHM, PJSL, ZZHM, ZZSYBJ) values "
            "(1, 30001, 1, 300, 7, 301, 10, 309, 1), (1, 30002, 1, 100, 7, 105, 10, 109, 1),"
            "(1, 30001, 1, 50, 7, 50, 10, 59, 0);"
            "delete from BDC_SWDJZB where QYNM in ('Q1','Q2');"
            "insert into BDC_SWDJZB (QYNM,NSRSBH,QYID,QYMC,DJZCLXBM,CZFPBM,SWBMBM,MZHBJ) values "
            "('Q1','NO''1','1','builder',1,1,1,2),('Q2','PAYER2','2','client',1,1,1,2);"
            "delete from BDC_JZXMDJB where JZXMNM in ('J1','J2','J3');"
            "insert into BDC_JZXMDJB (JZXMNM,JZXMMC,XMLXBM,XMZTBM,DZ,CZFPBM,XMYTBM,GCLXBM,CBFSBM,JZXMNM_ZBGC,"
            "JZXMNM_SJ,QYNM_SGDW,XMLBBM,CSBJ) values ('J1','prime',1,1,'a',1,1,1,1,'J1','J1','Q2',200,0),"
            "('J2','sub',1,1,'a',1,1,1,1,'J1','J1','Q1',200,0),"
            // empty prime and parent keys: a contract of its own
            "('J3','own',1,1,'a',1,1,1,1,'','','Q2',200,0);"));
        saved_ = TFrmkjfp_JZY::Dialogs;
        // The program reads the chosen record from SelectParams.Result, a text of the form
        // |FIELD|value|FIELD|value, so a test only has to name the fields it needs.
        TFrmkjfp_JZY::Dialogs.select = [this] {
            ++selects_;
            if (selectResult_.isEmpty())
                return int(QDialog::Rejected);
            SelectParams.Result = selectResult_;
            return int(QDialog::Accepted);
        };
        // Takes all rows the query offers, as if the user had ticked the whole list. pickedRows_
        // therefore shows exactly what the form's query let through, and an empty list counts as
        // cancelled.
        TFrmkjfp_JZY::Dialogs.pickMany = [this](QWidget *, TMySQLQuery &q, const QStringList &fields,
                                                const QStringList &, QList<QStringList> &rows) {
            rows.clear();
            for (q.First(); !q.Eof(); q.Next()) {
                QStringList r;
                for (const QString &f : fields)
                    r << q.FieldByName(f).AsString();
                rows << r;
            }
            pickedRows_ = rows;
            return !rows.isEmpty();
        };
        TFrmkjfp_JZY::Dialogs.pickOne = [this](QWidget *, TMySQLQuery &q, const QStringList &fields,
                                               const QStringList &, QStringList &values) {
            // Keeps the statement of each list for a look at what was asked.
            pickOneSql_ << q.SQL();
            // With an empty pickKey_ the loop ends before its first step and the cursor stays on
            // the first row. With a key it stops at the matching row, or runs to the end when
            // there is none.
            for (q.First(); !q.Eof() && !pickKey_.isEmpty(); q.Next())
                if (q.FieldByName(fields.first()).AsString() == pickKey_)
                    break;
            // An empty list or a key that was not found counts as a cancelled pick, and values
            // keeps what it held.
            if (q.Eof())
                return false;
            values.clear();
            for (const QString &f : fields)
                values << q.FieldByName(f).AsString();
            return true;
        };
    }
    // Dialogs is shared by the whole program and the scripted functions refer to this object, so
    // they must not stay behind.
    void cleanupTestCase() { TFrmkjfp_JZY::Dialogs = saved_; }
    // QtTest calls this before each test function. The chosen project lives in globals that
    // outlast the form, and a key left over would hold the next form's later lines to the wrong
    // project. pickKey_ is not reset here, so a test that sets it clears it itself.
    void init()
    {
        selects_ = 0;
        selectResult_.clear();
        ChosenProjectKey.clear();
        ChosenProjectName.clear();
    }

    void modes()
    {
        ui::ScriptedMessages messages;
        std::unique_ptr<TFrmkjfp_JZY> f(open(0));
        QCOMPARE(control<QLabel>(f.get(), "lbl_FPMC_BDC")->text(), QStringLiteral("建筑业统一发票 ( 自  开 )"));
        QVERIFY(control<QRadioButton>(f.get(), "RadioButton1")->isChecked());
        QVERIFY(f->Control("pnl1")->isVisibleTo(f.get()));
        QVERIFY(!f->Control("SpeedButton2")->isVisibleTo(f.get()));
        QVERIFY(!f->Control("chk1")->isVisibleTo(f.get()));
        QCOMPARE(text(f.get(), "edtSKFMC_BDC"), UnitInfo.QYMC);
        QCOMPARE(InvoicePayees.size(), 1);
        auto *grid = control<QTableView>(f.get(), "dgeWare_BDC");
        // The loop relies on the collection columns having consecutive numbers from colPjje to
        // colHm.
        for (int c = TFrmkjfp_JZY::colPjje; c <= TFrmkjfp_JZY::colHm; ++c)
            QVERIFY(!grid->isColumnHidden(c));
        // the lowest in-use segment of the "3" kinds
        QCOMPARE(text(f.get(), "edtFPHM"), QStringLiteral("105"));
        QCOMPARE(text(f.get(), "edtfpdm"), QStringLiteral("1440002"));
        // The segment is known by its first number, 100, while the box shows its current number,
        // 105.
        QCOMPARE(f->Number.QSHM, QStringLiteral("100"));
        QCOMPARE(control<QPushButton>(f.get(), "btnOK")->text(), QStringLiteral("打印"));
        QCOMPARE(f->GetLineKind(), 0);

        // open(1) runs before reset deletes the old form, so for a moment both exist and the
        // global mode is already the new one.
        f.reset(open(1));
        QCOMPARE(control<QLabel>(f.get(), "lbl_FPMC_BDC")->text(), QStringLiteral("建筑业统一发票 ( 代  开 )  "));
        QVERIFY(f->Control("chk1")->isVisibleTo(f.get()));
        QVERIFY(!f->Control("pnl1")->isVisibleTo(f.get()));
        QVERIFY(f->Control("edt_WSPZHM_JZY")->isVisibleTo(f.get()));
        QVERIFY(f->Control("edt_SL_JZY")->isVisibleTo(f.get()));
        QVERIFY(f->Control("SpeedButton2")->isVisibleTo(f.get()));
        // The earlier pointer belonged to the form that was just deleted, so the grid has to be
        // looked up again.
        grid = control<QTableView>(f.get(), "dgeWare_BDC");
        for (int c = TFrmkjfp_JZY::colPjje; c <= TFrmkjfp_JZY::colHm; ++c)
            QVERIFY(grid->isColumnHidden(c));
        QCOMPARE(f->GetLineKind(), 3);
        control<QCheckBox>(f.get(), "chk1")->setChecked(true);
        QVERIFY(f->Control("edtckfphm")->isVisibleTo(f.get()));
        f->UnlockEntry();  // the kind panel stays hidden in the agent mode
        QVERIFY(!f->Control("pnl1")->isVisibleTo(f.get()));

        f.reset(open(2));
        QCOMPARE(f->windowTitle(), QStringLiteral("发票作废"));
        QCOMPARE(control<QPushButton>(f.get(), "btnOK")->text(), QStringLiteral("作废"));
        QVERIFY(!f->Control("dgeWare_BDC")->isEnabled());
        QVERIFY(!f->Control("SpeedButton5")->isEnabled());
        // Voiding starts without a number, since the invoice is picked first and its number is
        // loaded with it.
        QVERIFY(text(f.get(), "edtFPHM").isEmpty());
        QVERIFY(control<QLineEdit>(f.get(), "edtFPHM")->isReadOnly());
        QVERIFY(messages.texts().isEmpty());
    }

    void numberAndReissueKeys()
    {
        std::unique_ptr<TFrmkjfp_JZY> f(open(1));
        auto *number = control<QLineEdit>(f.get(), "edtFPHM");
        control<QLineEdit>(f.get(), "edtfpdm")->clear();
        number->clear();
        // With both the code and the number box empty, typed digits are not taken.
        QTest::keyClicks(number, QStringLiteral("12"));
        QVERIFY(number->text().isEmpty());
        control<QCheckBox>(f.get(), "chk1")->setChecked(true);
        auto *reissue = control<QLineEdit>(f.get(), "edtckfphm");
        QTest::keyClicks(reissue, QStringLiteral("12a"));
        QCOMPARE(reissue->text(), QStringLiteral("12"));
        reissue->clear();
        // Typing delivers one character at a time, but insert hands over the whole text at once,
        // so a filter on key presses alone would let the letter through here.
        reissue->insert(QStringLiteral("12a"));  // as a paste
        QCOMPARE(reissue->text(), QStringLiteral("12"));
    }

    void payerPick()
    {
        ui::ScriptedMessages messages;
        std::unique_ptr<TFrmkjfp_JZY> f(open(0));
        Tjyfinfo one;
        one.QYMC = QStringLiteral("client");
        one.NSRSBH = QStringLiteral("PAYER2");
        one.ZJLXBM = QStringLiteral("0");
        // Stands for the parties dialog, which leaves its result in the global InvoicePayers. It
        // refers to the local variable one, so it must be replaced before this function ends.
        TFrmkjfp_JZY::Dialogs.parties = [&](const QString &caption) {
            QCOMPARE(caption, QStringLiteral("选择付款方信息"));
            InvoicePayers = {one};
        };
        f->SpeedButton5Click();
        QCOMPARE(text(f.get(), "edtFKFMC_BDC"), QStringLiteral("client"));
        QCOMPARE(text(f.get(), "edtFKFSBH_BDC"), QStringLiteral("PAYER2"));
        // two payers: refused, boxes and array as before
        TFrmkjfp_JZY::Dialogs.parties = [&](const QString &) { InvoicePayers = {one, one}; InvoicePayers[1].QYMC = QStringLiteral("x"); };
        // The dialog has already overwritten InvoicePayers with two entries when the form refuses
        // them, so the form has to put the earlier list back itself.
        f->SpeedButton5Click();
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("付款方只允许输入一个！")});
        QCOMPARE(text(f.get(), "edtFKFMC_BDC"), QStringLiteral("client"));
        QVERIFY(InvoicePayers == Tjyfinfoarr{one});
        // a quick add cancelled changes nothing, even with a name left behind
        TFrmkjfp_JZY::Dialogs.addEnterprise = [](QWidget *) {
            AddedPartyName = QStringLiteral("left over");
            return false;
        };
        // The question before a quick add chooses the dialog: Yes opens the enterprise one and No,
        // further down, the person one.
        messages.answer(ui::Answer::Yes);
        f->btnaddfkfClick();
        QCOMPARE(text(f.get(), "edtFKFMC_BDC"), QStringLiteral("client"));
        QVERIFY(InvoicePayers == Tjyfinfoarr{one});
        // a person added with OK
        TFrmkjfp_JZY::Dialogs.addPerson = [](QWidget *) {
            AddedPartyName = QStringLiteral("li");
            AddedPartyIdType = QStringLiteral("1");
            AddedPartyIdNo = QStringLiteral("11010119800101001x");
            return true;
        };
        messages.answer(ui::Answer::No);
        f->btnaddfkfClick();
        // The boxes show name and number in capitals, while the payer kept in InvoicePayers has
        // the number as entered, with its small x.
        QCOMPARE(text(f.get(), "edtFKFMC_BDC"), QStringLiteral("LI"));
        QCOMPARE(text(f.get(), "edtFKFSBH_BDC"), QStringLiteral("11010119800101001X"));
        QCOMPARE(InvoicePayers.size(), 1);
        QCOMPARE(InvoicePayers.first().ZJH, QStringLiteral("11010119800101001x"));
        TFrmkjfp_JZY::Dialogs.parties = saved_.parties;
        TFrmkjfp_JZY::Dialogs.addEnterprise = saved_.addEnterprise;
        TFrmkjfp_JZY::Dialogs.addPerson = saved_.addPerson;
    }

    void projectPick()
    {
        ui::ScriptedMessages messages;
        // The scripted function is copied here because the test wraps and then replaces it, and
        // later tests need it back.
        const auto scripted = TFrmkjfp_JZY::Dialogs.select;
        std::unique_ptr<TFrmkjfp_JZY> f(open(1));
        f->AppendLine();
        f->dgeWare_BDCEditButtonClick(TFrmkjfp_JZY::colGcxmmc);
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("对不起，请输入收款方信息！")});
        // The missing payee is noticed before the dialog, so nothing was opened.
        QCOMPARE(selects_, 0);
        messages.clear();

        // the payee's number with a quote reaches the list as a bound value
        selectResult_ = QStringLiteral("|QYMC|builder|NSRSBH|NO'1|QYNM|Q1");
        f->SpeedButton2Click();
        QCOMPARE(text(f.get(), "edtSKFSBH_BDC"), QStringLiteral("NO'1"));
        // The old function is copied into the new one, so the checks run first and the scripted
        // result is still delivered.
        TFrmkjfp_JZY::Dialogs.select = [this, old = TFrmkjfp_JZY::Dialogs.select] {
            // On failure QVERIFY2 and QCOMPARE leave the function with a plain return, which does
            // not compile in one that returns int. The inner lambda returns nothing, so they can
            // be used there.
            [&] {
                QVERIFY2(!SelectParams.Where.contains(QStringLiteral("NO'1")), qPrintable(SelectParams.Where));
                QCOMPARE(SelectParams.WhereValues.value(QStringLiteral("PAYEENSRSBH")).toString(), QStringLiteral("NO'1"));
                // the condition lists the payee's project J2 (the quote matched literally) and nothing else
                TMySQLQuery q(&DM->mysqlsrvrSelect);
                // Runs the form's condition against the real table with its values bound, which
                // proves that it is valid SQL and that the quote in NO'1 matches. Of the seeded
                // projects only J2 has Q1 as its contractor.
                q.SetSQL(QStringLiteral("select JZXMNM from BDC_JZXMDJB where ") + SelectParams.Where);
                for (auto it = SelectParams.WhereValues.cbegin(); it != SelectParams.WhereValues.cend(); ++it)
                    q.SetParam(it.key(), it.value());
                q.Open();
                QCOMPARE(q.RecordCount(), 1);
                QCOMPARE(q.FieldByName(QStringLiteral("JZXMNM")).AsString(), QStringLiteral("J2"));
            }();
            return old();
        };
        selectResult_ = QStringLiteral("|JZXMNM|J2|JZXMMC|sub");
        f->dgeWare_BDCEditButtonClick(TFrmkjfp_JZY::colGcxmmc);
        QCOMPARE(ChosenProjectKey, QStringLiteral("J2"));
        QCOMPARE(f->Cell(0, TFrmkjfp_JZY::colGcxmmc), QStringLiteral("sub"));
        // J2 names J1 and not itself as its prime contract, which makes it a sub-contract and
        // ticks both boxes.
        QVERIFY(control<QCheckBox>(f.get(), "ChkZBR")->isChecked());
        QVERIFY(control<QCheckBox>(f.get(), "chkFBR")->isChecked());
        // The bound values are cleared after the dialog, so the next selection does not inherit
        // them.
        QVERIFY(SelectParams.WhereValues.isEmpty());

        // the second line is held to the first line's project
        TFrmkjfp_JZY::Dialogs.select = [this] {
            ++selects_;
            [&] {
                QVERIFY(SelectParams.Where.contains(QStringLiteral(":CHOSENPROJECT")));
                QCOMPARE(SelectParams.WhereValues.value(QStringLiteral("CHOSENPROJECT")).toString(), QStringLiteral("J2"));
            }();
            return int(QDialog::Rejected);
        };
        f->AppendLine();
        f->dgeWare_BDCEditButtonClick(TFrmkjfp_JZY::colGcxmmc);
        // One opening for the payee, one for the first line's project and one for the second line;
        // the refused attempt at the start did not count.
        QCOMPARE(selects_, 3);
        QVERIFY(messages.texts().isEmpty());
        TFrmkjfp_JZY::Dialogs.select = scripted;
    }

    void subContractColumnsAndLimits()
    {
        ui::ScriptedMessages messages;
        std::unique_ptr<TFrmkjfp_JZY> f(open(0));
        // Gives J2's contractor a number without a quote for this test. The last statement
        // restores NO'1, which receiptList needs to find the payee.
        db_->exec(QStringLiteral("update BDC_SWDJZB set NSRSBH='OWN' where QYNM='Q1'"));
        control<QLineEdit>(f.get(), "edtSKFSBH_BDC")->setText(QStringLiteral("OWN"));
        f->AppendLine();
        selectResult_ = QStringLiteral("|JZXMNM|J2");
        f->dgeWare_BDCEditButtonClick(TFrmkjfp_JZY::colGcxmmc);
        QVERIFY(f->ColumnEditable(TFrmkjfp_JZY::colPjje));
        QVERIFY(f->ColumnEditable(TFrmkjfp_JZY::colHm));
        QVERIFY(!f->ColumnEditable(TFrmkjfp_JZY::colPjmc));
        // The same form gave 0 before a project was chosen; with a sub-contract picked, self-issue
        // turns into line kind 1.
        QCOMPARE(f->GetLineKind(), 1);
        f->EnterCollectionBase(QStringLiteral("1000"));
        // One cent over the base of 1000 is refused, and the amount falls back to 0.00 while the
        // base stays.
        f->EnterAmount(QStringLiteral("1000.01"));
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("开票金额不能大于总包代征金额！")});
        QCOMPARE(f->Cell(0, TFrmkjfp_JZY::colJE), QStringLiteral("0.00"));
        messages.clear();
        f->EnterAmount(QStringLiteral("800"));
        // The limit also holds from the other side: 799.99 is below the 800 already entered, so
        // this time the base is reset and the amount and total stay at 800.00.
        f->EnterCollectionBase(QStringLiteral("799.99"));
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("总包代征金额不能小于开票金额！")});
        QCOMPARE(f->Cell(0, TFrmkjfp_JZY::colPjje), QStringLiteral("0.00"));
        QCOMPARE(text(f.get(), "edtKPJE_BDC"), QStringLiteral("800.00"));
        QVERIFY(!text(f.get(), "edtHJDX_BDC").isEmpty());

        // a prime contract locks the collection columns and clears the flags
        selectResult_ = QStringLiteral("|JZXMNM|J1");
        // The first line may still change its project; only later lines are held to the one chosen
        // there.
        f->dgeWare_BDCEditButtonClick(TFrmkjfp_JZY::colGcxmmc);  // first line again
        QVERIFY(!f->ColumnEditable(TFrmkjfp_JZY::colPjje));
        QVERIFY(!control<QCheckBox>(f.get(), "ChkZBR")->isChecked());
        QVERIFY(!control<QCheckBox>(f.get(), "chkFBR")->isChecked());

        // so does a project whose parent key is empty, after a sub-contract ticked both
        selectResult_ = QStringLiteral("|JZXMNM|J2");
        f->dgeWare_BDCEditButtonClick(TFrmkjfp_JZY::colGcxmmc);
        QVERIFY(control<QCheckBox>(f.get(), "chkFBR")->isChecked());
        // J2 was picked just before so that both boxes were ticked. Without that the checks below
        // would pass even if J3 changed nothing.
        selectResult_ = QStringLiteral("|JZXMNM|J3");
        f->dgeWare_BDCEditButtonClick(TFrmkjfp_JZY::colGcxmmc);
        QVERIFY(!f->ColumnEditable(TFrmkjfp_JZY::colPjje));
        QVERIFY(!control<QCheckBox>(f.get(), "ChkZBR")->isChecked());
        QVERIFY(!control<QCheckBox>(f.get(), "chkFBR")->isChecked());
        db_->exec(QStringLiteral("update BDC_SWDJZB set NSRSBH='NO''1' where QYNM='Q1'"));
    }

    void redLetterClearsAmount()
    {
        ui::ScriptedMessages messages;
        // Leaves exactly one issued invoice, 300 for project J1 and item 5. The item is deleted by
        // code and by name, so that no other row called works can be picked.
        db_->exec(QStringLiteral(
            "delete from FP_BDC_ZB; delete from FP_BDC_PMMX; delete from BM_JSXM where JSXMBM=5;"
            "delete from BM_JSXM where JSXM='works';insert into BM_JSXM (JSXMBM,JSXMDM,JSXM) values (5,'05','works');"
            "insert into FP_BDC_ZB (FPHM,FPBM,ZGBM,XMLB,KPBJ,ZFBJ,BLBJ,CZRQ,SBH,JBLSH,CSBJ) values "
            "(1,1,1,200,3,0,0,20260101,1,0,1);"
            "insert into FP_BDC_PMMX (FPHM,FPBM,ZGBM,XH,xmnm,JSXMBM,KXXZBM,JE) values (1,1,1,1,'J1',5,-1,300);"));
        std::unique_ptr<TFrmkjfp_JZY> f(open(1));
        // PAYER2 is the number of Q2, the contractor that J1 is registered to.
        control<QLineEdit>(f.get(), "edtSKFSBH_BDC")->setText(QStringLiteral("PAYER2"));
        f->AppendLine();
        selectResult_ = QStringLiteral("|JZXMNM|J1");
        f->dgeWare_BDCEditButtonClick(TFrmkjfp_JZY::colGcxmmc);
        // The scripted list compares this with the first field it is given, the item's name, and
        // so takes works whatever its place in the list.
        pickKey_ = QStringLiteral("works");
        f->dgeWare_BDCEditButtonClick(TFrmkjfp_JZY::colJsxmmc);
        pickKey_.clear();
        // Picking the name also fills the hidden code, and the red-letter check looks up issued
        // amounts by that code.
        QCOMPARE(f->Cell(0, TFrmkjfp_JZY::colJsxmbm), QStringLiteral("5"));
        f->EnterAmount(QStringLiteral("-500"));
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("充红金额大于开票金额！")});
        // A refused red amount empties the cell, unlike a broken collection limit, which sets it
        // to 0.00.
        QVERIFY(f->Cell(0, TFrmkjfp_JZY::colJE).isEmpty());
        messages.clear();
        // Exactly the 300 issued may be taken back, and the cell keeps the text as it was typed,
        // without decimals.
        f->EnterAmount(QStringLiteral("-300"));
        QVERIFY(messages.texts().isEmpty());
        QCOMPARE(f->Cell(0, TFrmkjfp_JZY::colJE), QStringLiteral("-300"));
    }

    void receiptList()
    {
        db_->exec(QStringLiteral(
            "delete from BDC_KP; delete from BM_PJBM where PJBM=20001; delete from BM_PZZGB where PJBM=20001;"
            "insert into BM_PJBM (PJLX, PJBM, PJMC, QYBJ) values (2, 20001, '税票', 1);"
            "insert into BM_PZZGB (PJLXBM, PJBM, PJZGBM, PJZGMC, PJDM, QYBJ) values (2, 20001, 1, 'S', 'S1', 1);"
            "insert into BDC_KP (SPH,PZBM,ZGBM,YHBM,YHZH,KPRQ,KPSJ,KPJE,CZRQ,QYNM,SBH,XH,CSBJ,ZT) values "
            "(11,20001,1,1,1,20260101,0,10.5,20260101,'Q1',1,1,2,0),(11,20001,1,1,1,20260101,0,1,20260101,'Q1',1,2,2,0),"
            "(12,20001,1,1,1,20260101,0,7,20260101,'Q1',1,3,1,0),"   // uploaded
            "(13,20001,1,1,1,20260101,0,7,20260101,'Q1',1,4,2,1),"   // not valid
            "(14,20001,1,1,1,20260101,0,7,20260101,'Q2',1,5,2,0);")); // another payee
        std::unique_ptr<TFrmkjfp_JZY> f(open(1));
        control<QLineEdit>(f.get(), "edtSKFMC_BDC")->setText(QStringLiteral("builder"));
        control<QLineEdit>(f.get(), "edtSKFSBH_BDC")->setText(QStringLiteral("NO'1"));
        f->btnBitBtn5Click();
        // The scripted list takes whatever it is offered, so a size of one proves that the query
        // left out 12, 13 and 14 and merged the two rows of receipt 11.
        QCOMPARE(pickedRows_.size(), 1);
        QCOMPARE(pickedRows_.first().value(0), QStringLiteral("11"));
        // 10.5 + 1 = 11.50. The text is parsed first, so the number of decimals the database
        // returns does not matter.
        QCOMPARE(Money::parse(pickedRows_.first().value(3)).toText(), QStringLiteral("11.50"));
        QCOMPARE(PickedReceiptsConstruction.size(), 1);
        QCOMPARE(text(f.get(), "edt_WSPZHM_JZY"), QStringLiteral("11"));
    }

    void voidModeLoadsInvoice()
    {
        // 302 and 303 differ mainly in CSBJ, which decides whether an invoice may be voided here.
        // Both lines of 302 belong to the sub-contract J2. In the party rows FKFBJ 1 marks the
        // payer, Q2, and 0 the payee, Q1.
        db_->exec(QStringLiteral(
            "delete from FP_BDC_ZB; delete from FP_BDC_PMMX; delete from FP_BDC_JYFXX;"
            "delete from BM_JSXM where JSXMBM=5 or JSXM='works';"
            "insert into BM_JSXM (JSXMBM,JSXMDM,JSXM) values (5,'05','works');"
            "insert into FP_BDC_ZB (FPHM,FPBM,ZGBM,XMLB,KPBJ,ZFBJ,BLBJ,CZRQ,SBH,JBLSH,CSBJ) values "
            "(302,30001,1,200,3,0,0,20260105,1,0,2),"
            "(303,30001,1,200,3,0,0,20260105,2,0,1);"  // uploaded: not voidable here
            "insert into FP_BDC_PMMX (FPHM,FPBM,ZGBM,XH,xmnm,JSXMBM,KXXZBM,JE) values "
            "(302,30001,1,1,'J2',5,91,1200.50),(302,30001,1,2,'J2',5,91,99.50);"
            "insert into FP_BDC_JYFXX (FPHM,FPBM,ZGBM,XH,QYNM_FKF,FKFBJ,ZBRBJ,BL) values "
            "(302,30001,1,1,'Q2',1,0,1),(302,30001,1,2,'Q1',0,0,1);"));
        ui::ScriptedMessages messages;
        std::unique_ptr<TFrmkjfp_JZY> f(open(2));
        f->BitBtn4Click();
        QCOMPARE(text(f.get(), "edtFPHM"), QStringLiteral("302"));
        // The invoice stores only FPBM 30001 and ZGBM 1; the code 1440001 comes from the seeded
        // BM_PZZGB row for that pair.
        QCOMPARE(text(f.get(), "edtfpdm"), QStringLiteral("1440001"));
        QCOMPARE(text(f.get(), "edtFKFMC_BDC"), QStringLiteral("client"));
        QCOMPARE(text(f.get(), "edtSKFMC_BDC"), QStringLiteral("builder"));
        QCOMPARE(f->LineCount(), 2);
        QCOMPARE(f->Cell(0, TFrmkjfp_JZY::colGcxmmc), QStringLiteral("sub"));
        QCOMPARE(f->Cell(1, TFrmkjfp_JZY::colJsxmmc), QStringLiteral("works"));
        // KXXZBM 91 is the code for income not yet invoiced, so loading has to turn the code back
        // into its button.
        QVERIFY(control<QRadioButton>(f.get(), "RadioButton2")->isChecked());
        // Both ticks are worked out again from the project, J2, as they are after a pick.
        QVERIFY(control<QCheckBox>(f.get(), "ChkZBR")->isChecked());
        QVERIFY(control<QCheckBox>(f.get(), "chkFBR")->isChecked());
        // 1200.50 + 99.50 = 1,300.00 over the two lines.
        QCOMPARE(text(f.get(), "edtKPJE_BDC"), QStringLiteral("1,300.00"));
        QCOMPARE(text(f.get(), "edtdate"), QStringLiteral("2026年01月05日"));
        QVERIFY(messages.texts().isEmpty());
    }

    void agentTaxBox()
    {
        // Links J1 to template 7 with rates of 5%, then 7% and 3% of that tax. linesThroughKeys
        // expects its tax from these same rows, so this test has to run before it.
        db_->exec(QStringLiteral(
            "delete from BM_HYMB where MBBM=7;"
            "insert into BM_HYMB (MBBM,XH,ZSPMBM,YSJCBM,DKDJBJ,SL,JSGSBM,DFJSBJ,ZSXH,FSXH,NSQXBM,BL) values "
            "(7,'1',1020101,1,0,0.05,0,1,'1','0',1,1),(7,'2',1090101,1,0,0.07,1,0,'1','0',1,1),"
            "(7,'3',1100101,1,0,0.03,1,0,'1','0',1,1);"
            "update BDC_JZXMDJB set XMMBBM=7 where JZXMNM='J1';"));
        ui::ScriptedMessages messages;
        std::unique_ptr<TFrmkjfp_JZY> f(open(1));
        control<QLineEdit>(f.get(), "edtSKFSBH_BDC")->setText(QStringLiteral("PAYER2"));
        f->AppendLine();
        selectResult_ = QStringLiteral("|JZXMNM|J1");
        f->dgeWare_BDCEditButtonClick(TFrmkjfp_JZY::colGcxmmc);
        f->EnterAmount(QStringLiteral("100000.00"));
        // 100000 x 5% = 5000, plus 350 and 150 on that tax, gives 5500.
        QCOMPARE(f->AgentTaxText(), QStringLiteral("5500.00"));
        QCOMPARE(text(f.get(), "edtKPJE_BDC"), QStringLiteral("100,000.00"));
    }

    // The line's picks from the keyboard: Return on the empty grid begins
    // the line and opens the project selection; on the settlement item the
    // edit button shows and Return opens its list beside the cell with the
    // keys in its rows, so Down and Return take an item at once.
    void settlementItemBesideItsCellByKeys()
    {
        db_->exec(QStringLiteral("delete from BM_JSXM where JSXMBM in (5, 6) or JSXM in ('works', 'design');"
                                 "insert into BM_JSXM (JSXMBM,JSXMDM,JSXM) values (5,'05','works'), (6,'06','design');"));
        ui::ScriptedMessages messages;
        std::unique_ptr<TFrmkjfp_JZY> f(open(0));
        f->move(0, 0);
        f->activateWindow();
        // Key presses and focus need an active window, so the test waits for it before it touches
        // the grid.
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        auto *grid = control<QTableView>(f.get(), "dgeWare_BDC");
        control<QLineEdit>(f.get(), "edtSKFSBH_BDC")->setText(QStringLiteral("PAYER2"));
        grid->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), grid);
        selectResult_ = QStringLiteral("|JZXMNM|J1");
        // selectResult_ is set beforehand because the selection opens and closes within this key
        // press.
        PressOnGrid(grid, Qt::Key_Return);
        QCOMPARE(selects_, 1);
        QCOMPARE(f->Cell(0, TFrmkjfp_JZY::colGcxmmc), QStringLiteral("prime"));

        // Only this test uses the program's own list, so the scripted one is put aside and brought
        // back right after the pick.
        const auto scripted = TFrmkjfp_JZY::Dialogs.pickOne;
        TFrmkjfp_JZY::Dialogs.pickOne = saved_.pickOne;  // the real list
        QVERIFY(MoveToGridColumn(grid, TFrmkjfp_JZY::colJsxmmc));
        auto *button = grid->viewport()->findChild<QToolButton *>(QStringLiteral("gridEditButton"));
        QVERIFY(button);
        QTRY_VERIFY(button->isVisible());
        const QRect cell = grid->visualRect(grid->currentIndex());
        // The button is a child of the viewport, so its geometry and the cell's rectangle share
        // the same coordinates.
        QVERIFY(cell.contains(button->geometry()));
        QString where;
        // The timer is set before Return is pressed because the list waits inside that key press,
        // and the code after PressOnGrid runs only once the list has closed. The lambda is called
        // from the list's own waiting loop and works it from there. If no list is waiting, where
        // stays empty and the comparison below fails.
        QTimer::singleShot(0, [&where, grid] {
            if (!frmPopup || !frmPopup->Waiting())
                return;
            where = DropsFromCell(frmPopup, grid) ? QStringLiteral("under the cell") : QStringLiteral("elsewhere");
            // Without the focus the keys would go elsewhere and the list would wait forever, so
            // after two seconds it is cancelled and the reason is noted in where.
            if (!QTest::qWaitFor([] { return QApplication::focusWidget() == frmPopup->Grid(); }, 2000)) {
                where += QStringLiteral(", no keys");
                frmPopup->Cancel();
                return;
            }
            // Presses Down until the current row is design. The row count limits the presses, so a
            // missing item ends the loop and shows up in the cell comparison instead of hanging
            // the test.
            for (int i = 0; i < frmPopup->Model()->rowCount()
                            && frmPopup->Model()->Value(frmPopup->Grid()->currentIndex().row(), QStringLiteral("JSXM"))
                                   != QLatin1String("design");
                 ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        PressOnGrid(grid, Qt::Key_Return);
        // Restored before the comparisons, because a failing QCOMPARE leaves the function at once.
        TFrmkjfp_JZY::Dialogs.pickOne = scripted;
        QCOMPARE(where, QStringLiteral("under the cell"));
        QCOMPARE(f->Cell(0, TFrmkjfp_JZY::colJsxmmc), QStringLiteral("design"));
        QCOMPARE(f->Cell(0, TFrmkjfp_JZY::colJsxmbm), QStringLiteral("6"));
        QTRY_COMPARE(QApplication::focusWidget(), grid);
        QVERIFY(MoveToGridColumn(grid, TFrmkjfp_JZY::colJE));
        // The edit button belongs to the pick columns and has to disappear on a column that is
        // typed into.
        QTRY_VERIFY(button->isHidden());
        init();
    }

    // The lines through the grid's keys: a double click on the empty grid
    // opens the project pick on its first line; Down and Insert add lines; a
    // later line's pick offers only the first line's project; an unfinished
    // line takes no next one; Ctrl+Delete asks and removes, and the total and
    // the agent tax box follow every line.
    void linesThroughKeys()
    {
        ui::ScriptedMessages messages;
        std::unique_ptr<TFrmkjfp_JZY> f(open(1));
        f->show();
        auto *grid = control<QTableView>(f.get(), "dgeWare_BDC");
        control<QLineEdit>(f.get(), "edtSKFSBH_BDC")->setText(QStringLiteral("PAYER2"));
        selectResult_ = QStringLiteral("|JZXMNM|J1");
        DoubleClickFirstRow(grid, TFrmkjfp_JZY::colGcxmmc);
        QCOMPARE(f->LineCount(), 1);
        QCOMPARE(selects_, 1);
        QCOMPARE(f->Cell(0, TFrmkjfp_JZY::colGcxmmc), QStringLiteral("prime"));
        QVERIFY(TypeIntoGridCell(grid, 0, TFrmkjfp_JZY::colJE, QStringLiteral("1000")));
        // 1000 x 5% = 50, plus 3.50 and 1.50 on that tax, makes 55.00.
        QCOMPARE(f->AgentTaxText(), QStringLiteral("55.00"));

        PressOnGrid(grid, Qt::Key_Down);
        QCOMPARE(f->LineCount(), 2);
        QCOMPARE(grid->currentIndex().row(), 1);
        QString offered;
        // Replaces the scripted function to record which project the form binds for the second
        // line. It writes to a local variable, so it must not outlive this test.
        TFrmkjfp_JZY::Dialogs.select = [&] {
            ++selects_;
            offered = SelectParams.WhereValues.value(QStringLiteral("CHOSENPROJECT")).toString();
            SelectParams.Result = QStringLiteral("|JZXMNM|J1");
            return int(QDialog::Accepted);
        };
        DoubleClickGridCell(grid, 1, TFrmkjfp_JZY::colGcxmmc);
        QCOMPARE(offered, QStringLiteral("J1"));
        QVERIFY(TypeIntoGridCell(grid, 1, TFrmkjfp_JZY::colJE, QStringLiteral("500")));
        QCOMPARE(text(f.get(), "edtKPJE_BDC"), QStringLiteral("1,500.00"));
        // The tax follows the sum of the lines: 1500 x 5% = 75, plus 5.25 and 2.25, makes 82.50.
        QCOMPARE(f->AgentTaxText(), QStringLiteral("82.50"));

        ClickGridCell(grid, 1, TFrmkjfp_JZY::colJE);
        PressOnGrid(grid, Qt::Key_Insert);
        QCOMPARE(f->LineCount(), 3);
        // Insert added the third line without conditions, but Down checks the current line first
        // and adds nothing while its project is missing.
        PressOnGrid(grid, Qt::Key_Down);  // the new line has no project yet
        QCOMPARE(f->LineCount(), 3);
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("当前行输入不完整或非法！")});
        messages.clear();

        // Each deletion asks once and needs its answer prepared. Cancel keeps all three lines, and
        // the Ok that follows removes the empty third one.
        messages.answer(ui::Answer::Cancel);
        PressOnGrid(grid, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(f->LineCount(), 3);
        messages.answer(ui::Answer::Ok);
        PressOnGrid(grid, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(f->LineCount(), 2);
        // Places the cursor on the second line again, so that the next deletion takes the 500 and
        // leaves the first line.
        ClickGridCell(grid, 1, TFrmkjfp_JZY::colJE);
        messages.answer(ui::Answer::Ok);
        PressOnGrid(grid, Qt::Key_Delete, Qt::ControlModifier);
        // Three questions, the cancelled one included.
        QCOMPARE(messages.texts(), QStringList(3, QStringLiteral("是否删除当前记录?")));
        QCOMPARE(f->LineCount(), 1);
        QCOMPARE(text(f.get(), "edtKPJE_BDC"), QStringLiteral("1,000.00"));
        QCOMPARE(f->AgentTaxText(), QStringLiteral("55.00"));
        // This puts back the program's own dialog, not the scripted one from initTestCase, so a
        // test added below would have to set its own.
        TFrmkjfp_JZY::Dialogs.select = saved_.select;
        init();
    }
};

QTEST_MAIN(TestFrmkjfpJzy)
#include "tst_tfrmkjfp_jzy.moc"
