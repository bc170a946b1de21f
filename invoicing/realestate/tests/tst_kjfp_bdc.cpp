/*
 * Tests the invoice form by opening it in one of its modes and working it through its handlers,
 * keys and mouse, on rows put into a test database. initTestCase sets what the tests share:
 * operator, own unit, number segments and template names; houses() reloads projects and houses for
 * the tests that pick them. A pop-up list blocks the call that opens it, so a test first queues
 * its choice, mostly with whenWaiting. Parties travel in the global lists InvoicePayers and
 * InvoicePayees, and message boxes are answered and recorded by ScriptedMessages.
 */
#include <QtTest>

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTableWidget>
#include <QToolButton>

#include "datamodule.h"
#include "formopeners.h"
#include "globals.h"
#include "gridkeys.h"
#include "messages.h"
#include "mysqlquery.h"
#include "realestateentry.h"
#include "registrationforms.h"
#include "sysparams.h"
#include "tfrmcxgpopup.h"
#include "tfrmpopup.h"
#include "testdatabase.h"
#include "tfrmkjfp_bdc.h"

// The real-estate invoice form: its modes, number, parties, receipts,
// templates and totals.
class TestKjfpBdc : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    // With no cleanupTestCase here, the members' order decides the teardown: dm_ is declared after
    // db_ and so is destroyed while the test database is still there.
    std::unique_ptr<TDM> dm_;
    QTemporaryDir programDir_;

    // Sets the global mode first, because the form takes its mode from it when it is made. Returns
    // null when no opener has that name; the cast relies on the name being registered for this
    // class. A form opened here is ended with close().
    TFrmkjfp_BDC *open(int mode)
    {
        InvoiceFormMode = mode;
        const FormOpener *opener = FindFormOpener(QStringLiteral("TFrmkjfp_BDC"));
        if (!opener)
            return nullptr;
        auto *form = static_cast<TFrmkjfp_BDC *>(opener->create(nullptr));
        form->show();
        return form;
    }
    // Closing only schedules the form's deletion, and deferred deletes are not handled while a
    // test slot runs straight on, so they are sent by hand. Without this the next open would run
    // beside a form still alive; modeZero checks that its QPointer and Frmkjfp_BDC are both null
    // afterwards.
    static void close(TFrmkjfp_BDC *form)
    {
        form->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Runs a statement built by the program on its own select connection, binding each parameter
    // by name, and returns one field of all rows in result order. This way a built statement is
    // judged by the rows it finds, not by its text.
    QStringList column(const TBoundSql &s, const QString &field)
    {
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        q.SetSQL(s.sql);
        for (const auto &[n, v] : s.params)
            q.SetParam(n, v);
        q.Open();
        QStringList out;
        for (q.First(); !q.Eof(); q.Next())
            out << q.FieldByName(field).AsString();
        return out;
    }

    // Runs choose on the list once it waits: choose names the row to pick
    // (-1 cancels) and may look at the rows first.
    template <class List>
    static void whenWaiting(List **list, std::function<int(List &)> choose)
    {
        // The timer fires once, inside the event loop of the list opened next, so whenWaiting must
        // come before the call that opens it, and anew for each list. The pointer's address is
        // kept because the list may not exist yet. choose is copied, but what it captures by
        // reference has to outlive the list.
        QTimer::singleShot(0, [list, choose] {
            List *l = *list;
            if (!l || !l->Waiting())
                return;
            // Cancelling on a negative row fits indexOf, which gives -1 for a missing value: the
            // list closes, the blocked call returns and the test's own comparison reports the
            // failure.
            const int row = choose(*l);
            if (row < 0) {
                l->Cancel();
                return;
            }
            l->SetCurrentRow(row);
            l->Pick();
        });
    }
    static QStringList listed(const TPopupListModel &m, const QString &field)
    {
        // Reads the rows the model holds at the moment, so a call after a search gives the
        // narrowed list.
        QStringList out;
        for (int r = 0; r < m.rowCount(); ++r)
            out << m.Value(r, field);
        return out;
    }
    // Project P1 of the own unit with houses 101 (unsold), 102 (sold, owned
    // now by person 110), 103 (pre-sold), 104 (sold, owned by 110 before its
    // last change), 105 (sold, 110 only the transferor); project P2 of
    // another unit with house 801, sold to person 120.
    void houses()
    {
        // H3 has FCSX 1 like H1 but also an invoice line with KXXZBM 10, hence pre-sold. The
        // current owner is the party with ZRFBJ 2 in the BDC_FCBGB row whose CZRQ equals the
        // house's CZRQ_FCBGB. For H4 that is 120 on 20200101, since the row of 110 dates from
        // 20190101; in H5 the row of 110 has ZRFBJ 1.
        db_->exec(QStringLiteral(
            "delete from BDC_BDCXMDJB; delete from BDC_FCDJB; delete from BM_DZ; delete from FP_BDC_ZB;"
            "delete from FP_BDC_PMMX; delete from BDC_FCBGB; delete from BDC_ZRRXXB;"
            "insert into BDC_BDCXMDJB (BDCXMNM, BDCXMMC, QYNM_KFDW, XMLBBM, CSBJ) values "
            "('P1', '项目一', '1', 100, 0), ('P2', '项目二', '9', 100, 0);"
            "insert into BM_DZ (DZBM, DZ, DZCJBM, DZBM_SJ, ZDCBJ, CJBJ, QYBJ) values (1, '一路', 1, 0, 1, 1, 1);"
            "insert into BDC_FCDJB (FCNM, FCLXBM, DZBM, FH, JZMJ, ZXRQ, CZYBM, CZRQ, BDCXMNM, FCSX, CSBJ, CZRQ_FCBGB) values "
            "('H1', 1, 1, '101', 88.5, 99991231, 1, 1, 'P1', 1, 0, null),"
            "('H2', 1, 1, '102', 90, 99991231, 1, 1, 'P1', 2, 0, 20200101),"
            "('H3', 1, 1, '103', 70, 99991231, 1, 1, 'P1', 1, 0, null),"
            "('H4', 1, 1, '104', 70, 99991231, 1, 1, 'P1', 2, 0, 20200101),"
            "('H5', 1, 1, '105', 70, 99991231, 1, 1, 'P1', 2, 0, 20200101),"
            "('H8', 1, 1, '801', 70, 99991231, 1, 1, 'P2', 2, 0, 20200101);"
            "insert into FP_BDC_ZB (FPHM, FPBM, ZGBM, XMLB, KPBJ, ZFBJ, BLBJ, CZRQ, SBH, JBLSH, CSBJ) "
            "values (1, 1, 1, 100, 3, 0, 0, 20200101, 1, '202001011', 1);"
            "insert into FP_BDC_PMMX (FPHM, FPBM, ZGBM, XH, FCNM, KXXZBM, JE) values (1, 1, 1, 1, 'H3', 10, 100.00);"
            "insert into BDC_ZRRXXB (XM, ZJLXBM, ZJH, XB, GJBM, WHCDBM, CSRQ) values "
            "('张三', 1, '110', 1, 1, 1, 1), ('李四', 1, '120', 1, 1, 1, 1);"
            "insert into BDC_FCBGB (CZRQ, FCNM, XH, ZJLXBM, ZJH, HDCZFSBM, ZRFBJ, FCBL) values "
            "(20200101, 'H2', 1, 1, '110', 1, 2, 1), (20190101, 'H4', 1, 1, '110', 1, 2, 1),"
            "(20200101, 'H4', 1, 1, '120', 1, 2, 1), (20200101, 'H5', 1, 1, '110', 1, 1, 1),"
            "(20200101, 'H8', 1, 1, '120', 1, 2, 1);"));
    }

private slots:
    void initTestCase()
    {
        InitProgramDir(programDir_.path());
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        RegisterRealEstateInvoiceForms();
        OperatorId = QStringLiteral("7");
        QVERIFY(SetSysParam(QStringLiteral("100"), QStringLiteral("bdwdsbm"), QStringLiteral("123")));
        // Two segments are in use: 200 to 299 standing at 205, and 100 to 199 standing at 150. The
        // higher one is inserted first, so a form that simply took the first row entered would
        // show 205 where modeZero expects 150. The template codes have gaps, 0, 1, 3 and 5, which
        // secondHandTemplates uses.
        db_->exec(QStringLiteral(
            "delete from BDC_SWDJZB; delete from BM_PJBM; delete from BM_PZZGB; delete from BDC_PJDT;"
            "insert into BDC_SWDJZB (QYNM, NSRSBH, QYMC, MZHBJ) values (1, 'OWN1', '本单位', 5);"
            "insert into BM_PJBM (PJLX, PJBM, PJMC, QYBJ) values (1, 80001, '不动产发票', 1);"
            "insert into BM_PZZGB (PJLXBM, PJBM, PJZGBM, PJZGMC, PJDM, QYBJ) values (1, 80001, 1, '甲', 'D81', 1);"
            "insert into BDC_PJDT (PJLX, PJBM, ZGBM, QSHM, KPYBM, DQSYHM, ZZHM, ZZSYBJ) values "
            "(1, 80001, 1, 200, 7, 205, 299, 1), (1, 80001, 1, 100, 7, 150, 199, 1);"
            "delete from BDC_XMMBDYB;"
            "insert into BDC_XMMBDYB (XMMBBM, XMMB) values (0, '零号'), (1, '一号'), (3, '三号'), (5, '五号');"));
    }

    // A new form in mode 0 arrives with a number and code filled in from a segment; ResetEntry
    // then empties the number and puts the own unit from BDC_SWDJZB in as the one payee.
    void modeZero()
    {
        ui::ScriptedMessages sink;
        QPointer<TFrmkjfp_BDC> form = open(0);
        QVERIFY(form);
        QCOMPARE(form->Text("lbl_FPMC_BDC"), QStringLiteral("销售不动产统一发票 ( 自  开 )"));
        QCOMPARE(form->Text("edtFPHM"), QStringLiteral("150"));  // the lowest in-use segment
        QCOMPARE(form->Text("edtfpdm"), QStringLiteral("D81"));
        QCOMPARE(form->OkCaption(), QStringLiteral("打印"));
        QVERIFY(!form->Control("btn2")->isVisible() && !form->Control("btnaddskf")->isVisible());
        form->ResetEntry();
        QCOMPARE(form->Text("edtSKFMC_BDC"), QStringLiteral("本单位"));
        QCOMPARE(form->Text("edt_NSRSBH_SKF_BDC"), QStringLiteral("OWN1"));
        QCOMPARE(form->Text("edtFPHM"), QString());
        QCOMPARE(InvoicePayees.size(), 1);
        // Typing a number while the code box is empty does nothing.
        QChar key = QLatin1Char('5');
        form->edtFPHMKeyPress(key);
        QVERIFY(key.isNull());
        close(form);
        QVERIFY(!form && !Frmkjfp_BDC);
        // The global payee list is emptied with the form, so no party passes on to the next
        // invoice.
        QVERIFY(InvoicePayees.isEmpty());
    }

    // Mode 2 starts blank: the operator's segments are there, yet no number, code or date is
    // filled in, the grid and btn1 are disabled and Lines is not bound.
    void modeVoid()
    {
        ui::ScriptedMessages sink;
        QPointer<TFrmkjfp_BDC> form = open(2);
        QCOMPARE(form->windowTitle(), QStringLiteral("发票作废"));
        QCOMPARE(form->Text("edtdate"), QString());
        QCOMPARE(form->Text("edtFPHM"), QString());
        QCOMPARE(form->Text("edtfpdm"), QString());
        QCOMPARE(form->OkCaption(), QStringLiteral("作废"));
        QVERIFY(!form->Control("dbgrdhWare_BDC")->isEnabled() && !form->Control("btn1")->isEnabled());
        QVERIFY(!form->Lines.Bound());
        close(form);
    }

    // Each row gives the stored setting and the names that CBZHEN must then show. 3,5 gives the
    // names of codes 3 and 5; with no setting stored the code is 0; a text that is not a list of
    // numbers gives nothing at all, not even the 3 it starts with.
    void secondHandTemplates_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("two") << "3,5" << QStringList{QStringLiteral("三号"), QStringLiteral("五号")};
        QTest::newRow("missing reads 0") << "" << QStringList{QStringLiteral("零号")};
        QTest::newRow("not a list") << "3) or (1=1" << QStringList{};
    }
    void secondHandTemplates()
    {
        QFETCH(QString, setting);
        QFETCH(QStringList, names);
        // The data row before has left its setting in the table; unless it is removed, the row
        // with an empty setting would still read 3,5.
        db_->exec(QStringLiteral("delete from BM_XTQXKZ where MKBM=200 and BLBM='2sfxnxmbh';"));
        if (!setting.isEmpty())
            QVERIFY(SetSysParam(QStringLiteral("200"), QStringLiteral("2sfxnxmbh"), setting));
        ui::ScriptedMessages sink;
        TFrmkjfp_BDC *form = open(3);
        QCOMPARE(form->Text("lbl_FPMC_BDC"), QStringLiteral("销售不动产统一发票 ( 代  开)"));
        auto *combo = static_cast<QComboBox *>(form->Control("CBZHEN"));
        QStringList shown;
        for (int i = 0; i < combo->count(); ++i)
            shown << combo->itemText(i);
        QCOMPARE(shown, names);
        QCOMPARE(form->TemplateCodes.size(), names.size());
        auto *grid = static_cast<QTableWidget *>(form->Control("dbgrdhWare_BDC"));
        QVERIFY(!grid->isColumnHidden(16) && !grid->isColumnHidden(17));
        QCOMPARE(grid->horizontalHeaderItem(16)->text(), QStringLiteral("原购入金额"));
        QCOMPARE(grid->horizontalHeaderItem(17)->text(), QStringLiteral("余额"));
        close(form);
    }

    void usedUpSegment()
    {
        // The segment ends at 199, so 200 means that its last number is spent. The other segment
        // still stands at 205, yet the form reports the used-up one and leaves the number empty.
        db_->exec(QStringLiteral("update BDC_PJDT set DQSYHM=200 where QSHM=100;"));
        ui::ScriptedMessages sink;
        TFrmkjfp_BDC *form = open(0);
        form->btn3Click();
        QCOMPARE(sink.texts(), QStringList{QStringLiteral("开票号码已经用完，请重新申请！")});
        QCOMPARE(form->Text("edtFPHM"), QString());
        close(form);
        // initTestCase fills this table once for all tests, so the 150 has to be put back for
        // those that follow.
        db_->exec(QStringLiteral("update BDC_PJDT set DQSYHM=150 where QSHM=100;"));
    }

    void parties()
    {
        Tjyfinfo a;
        a.QYMC = QStringLiteral("甲公司");
        a.NSRSBH = QStringLiteral("N1");
        a.ZJLXBM = QStringLiteral("0");
        Tjyfinfo b;
        b.XM = QStringLiteral("张三");
        b.ZJLXBM = QStringLiteral("1");
        b.ZJH = QStringLiteral("110");
        QString names, numbers;
        // The type decides which fields are shown: QYMC and NSRSBH for the unit with type 0, XM
        // and ZJH for the person with type 1. Both texts keep the order of the list, so the first
        // number belongs to the first name.
        PartyBoxTexts({a, b}, names, numbers);
        QCOMPARE(names, QStringLiteral("甲公司,张三"));
        QCOMPARE(numbers, QStringLiteral("N1,110"));

        ui::ScriptedMessages sink;
        TFrmkjfp_BDC *form = open(1);
        // Two payers are there beforehand, so the size of 1 afterwards shows that answering No
        // replaced them with the new person instead of adding to them.
        InvoicePayers = {a, a};
        // These globals carry the result of the quick add; they are filled by hand because the
        // hook below takes the window's place.
        AddedPartyName = QStringLiteral("李四");
        AddedPartyIdType = QStringLiteral("1");
        AddedPartyIdNo = QStringLiteral("12x");
        bool accept = true;
        // Captures accept by reference, so changing the variable later turns the same hook into a
        // cancelled one.
        TFrmkjfp_BDC::OpenPersonQuickAdd = [&accept](QWidget *) { return accept; };
        sink.answer(ui::Answer::No);
        form->btnAddfkfClick();
        QCOMPARE(InvoicePayers.size(), 1);
        QCOMPARE(InvoicePayers.first().XM, QStringLiteral("李四"));
        QCOMPARE(form->Text("edt_NSRSBH_FKF_BDC"), QStringLiteral("12X"));
        // A cancelled quick add leaves the party added before.
        accept = false;
        // Another name waits in the globals, so if the form took it in spite of the cancel, the
        // checks below would show it.
        AddedPartyName = QStringLiteral("王五");
        sink.answer(ui::Answer::No);
        form->btnAddfkfClick();
        QCOMPARE(InvoicePayers.first().XM, QStringLiteral("李四"));
        QCOMPARE(form->Text("edtFKFMC_BDC"), QStringLiteral("李四"));
        close(form);
    }

    void totals()
    {
        ui::ScriptedMessages sink;
        TFrmkjfp_BDC *form = open(0);
        form->Lines.Data.Append();
        form->Lines.SetField(QStringLiteral("JE"), QStringLiteral("0.10"));
        form->Lines.Data.Post();
        form->Lines.Data.Append();
        // This second row is not posted yet, but the total already counts it: 0.10 + 1234.20 =
        // 1,234.30.
        form->Lines.SetField(QStringLiteral("JE"), QStringLiteral("1234.20"));
        QCOMPARE(form->Text("edtKPJE_BDC"), QStringLiteral("1,234.30"));
        QVERIFY(form->Text("edtHJDX_BDC").startsWith(QStringLiteral("壹仟贰佰叁拾肆圆")));
        // The footer row under the grid sums the amount column exactly; the
        // mode-3 columns stay empty in mode 0.
        form->Lines.Data.Post();
        form->RefreshGrid();
        auto *footer = form->findChild<QTableWidget *>(QStringLiteral("dbgrdhWare_BDCFooter"));
        QVERIFY(footer);
        QCOMPARE(form->FooterText(6), QStringLiteral("1,234.30"));
        QCOMPARE(footer->item(0, 6)->text(), QStringLiteral("1,234.30"));
        QCOMPARE(form->FooterText(16), QString());
        QVERIFY(footer->isColumnHidden(16));
        // Edit works on the second row, still the current one: its 1234.20 becomes -0.10, so with
        // the 0.10 of the first row the sum is exactly 0.00 and the words are a plain zero.
        form->Lines.Data.Edit();
        form->Lines.SetField(QStringLiteral("JE"), QStringLiteral("-0.10"));
        QCOMPARE(form->Text("edtKPJE_BDC"), QStringLiteral("0.00"));
        QCOMPARE(form->Text("edtHJDX_BDC"), QStringLiteral("零"));
        close(form);
    }

    void projectPickNeedsPayee()
    {
        ui::ScriptedMessages sink;
        // Mode 1 opens without a payee, so the button on the project column stops with a message
        // before any list opens. That is why no pick is queued here.
        TFrmkjfp_BDC *form = open(1);
        form->dbgrdhWare_BDCEditButtonClick(0);
        QCOMPARE(sink.texts(), QStringList{QStringLiteral("对不起，请输入收款方信息！")});
        close(form);
    }

    // The amount cell takes two places and a leading minus only.
    void amountKeys()
    {
        ui::ScriptedMessages sink;
        TFrmkjfp_BDC *form = open(0);
        form->Lines.Data.Append();
        form->Lines.AmountReadOnly = false;
        form->RefreshGrid();
        auto *grid = static_cast<QTableWidget *>(form->Control("dbgrdhWare_BDC"));
        grid->setCurrentCell(0, 6);
        grid->editItem(grid->item(0, 6));
        auto *editor = grid->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        // Typed key by key: the leading minus and 12.34 are taken, then the 5 is refused as a
        // third decimal, the second minus because it does not lead, and the letter as no digit.
        QTest::keyClicks(editor, QStringLiteral("-12.345-a"));
        QCOMPARE(editor->text(), QStringLiteral("-12.34"));
        close(form);
    }

    // The number pick lists the operator's segments; the one chosen gives
    // the number, the code and the segment.
    void numberPick()
    {
        ui::ScriptedMessages sink;
        TFrmkjfp_BDC *form = open(0);
        QStringList segments;
        // The form opened with 150 from the lower segment, so picking 200 must change the number
        // to that segment's 205.
        whenWaiting<TfrmPopup>(&frmPopup, [&segments](TfrmPopup &l) {
            segments = listed(*l.Model(), QStringLiteral("QSHM"));
            return int(segments.indexOf(QStringLiteral("200")));
        });
        form->btn3Click();
        segments.sort();
        QCOMPARE(segments, (QStringList{QStringLiteral("100"), QStringLiteral("200")}));
        QCOMPARE(form->Text("edtFPHM"), QStringLiteral("205"));
        QCOMPARE(form->Text("edtfpdm"), QStringLiteral("D81"));
        QCOMPARE(form->Number.QSHM, QStringLiteral("200"));
        QCOMPARE(form->Number.PJBM, QStringLiteral("80001"));
        QVERIFY(sink.texts().isEmpty());
        close(form);
    }

    // Project, then house through the real lists: the payee's projects, the
    // project's houses with their states, the find bar over the same houses.
    void gridPicks()
    {
        houses();
        ui::ScriptedMessages sink;
        TFrmkjfp_BDC *form = open(0);
        // Makes the own unit the payee, on which the project list depends.
        form->ResetEntry();
        QStringList projects;
        whenWaiting<TfrmPopup>(&frmPopup, [&projects](TfrmPopup &l) {
            projects = listed(*l.Model(), QStringLiteral("BDCXMMC"));
            return 0;
        });
        form->dbgrdhWare_BDCEditButtonClick(0);
        QCOMPARE(projects, QStringList{QStringLiteral("项目一")});
        QCOMPARE(form->Lines.Field(QStringLiteral("bdcxmnm")), QStringLiteral("P1"));

        QStringList rooms, states, found;
        whenWaiting<TfrmcxgPopup>(&frmcxgPopup, [&](TfrmcxgPopup &l) {
            // The rooms and states are read before the search narrows the list. The row returned
            // has to come from found, since indexes count in the narrowed list by then.
            rooms = listed(*l.Model(), QStringLiteral("fh"));
            states = listed(*l.Model(), QStringLiteral("state"));
            l.SetFindTexts(QString(), QStringLiteral("101"));
            l.FindByAddress();
            found = listed(*l.Model(), QStringLiteral("fh"));
            return int(found.indexOf(QStringLiteral("101")));
        });
        form->dbgrdhWare_BDCEditButtonClick(2);
        QMap<QString, QString> stateOf;
        for (int i = 0; i < rooms.size(); ++i)
            stateOf[rooms[i]] = states.value(i);
        QCOMPARE(stateOf.value(QStringLiteral("101")), QStringLiteral("未销售"));
        QCOMPARE(stateOf.value(QStringLiteral("102")), QStringLiteral("已销售"));
        QCOMPARE(stateOf.value(QStringLiteral("103")), QStringLiteral("已预售"));
        QVERIFY(!rooms.contains(QStringLiteral("801")));
        QCOMPARE(found, QStringList{QStringLiteral("101")});
        QCOMPARE(form->Lines.Field(QStringLiteral("fcnm")), QStringLiteral("H1"));
        QCOMPARE(form->Lines.Field(QStringLiteral("BDCLPH")), QStringLiteral("一路 101"));
        QCOMPARE(form->Lines.Field(QStringLiteral("MJ")), QStringLiteral("88.5000"));
        QVERIFY2(sink.texts().isEmpty(), qPrintable(sink.texts().join(QLatin1Char('|'))));
        close(form);
    }

    // Mode 3 offers only what the payee owns now: the project of such a
    // house, and in it only that house.
    void secondHandPicks()
    {
        houses();
        ui::ScriptedMessages sink;
        TFrmkjfp_BDC *form = open(3);
        Tjyfinfo owner;
        owner.XM = QStringLiteral("张三");
        owner.ZJLXBM = QStringLiteral("1");
        owner.ZJH = QStringLiteral("110");
        InvoicePayees = {owner};
        static_cast<QLineEdit *>(form->Control("edt_NSRSBH_SKF_BDC"))->setText(QStringLiteral("110"));
        QStringList projects, rooms;
        whenWaiting<TfrmPopup>(&frmPopup, [&projects](TfrmPopup &l) {
            projects = listed(*l.Model(), QStringLiteral("BDCXMNM"));
            return 0;
        });
        form->dbgrdhWare_BDCEditButtonClick(0);
        QCOMPARE(projects, QStringList{QStringLiteral("P1")});
        whenWaiting<TfrmcxgPopup>(&frmcxgPopup, [&rooms](TfrmcxgPopup &l) {
            rooms = listed(*l.Model(), QStringLiteral("fh"));
            return 0;
        });
        form->dbgrdhWare_BDCEditButtonClick(2);
        // Of the houses in P1, 101 and 103 have no owner on record, 104 passed on to 120, and in
        // 105 person 110 only gave the house away, which leaves 102.
        QCOMPARE(rooms, QStringList{QStringLiteral("102")});
        QCOMPARE(form->Lines.Field(QStringLiteral("fcnm")), QStringLiteral("H2"));
        QVERIFY2(sink.texts().isEmpty(), qPrintable(sink.texts().join(QLatin1Char('|'))));
        close(form);
    }

    void receiptList()
    {
        db_->exec(QStringLiteral(
            "delete from BDC_KP;"
            "insert into BDC_SWDJZB (QYNM, NSRSBH, QYMC) values (21, 'P21', '付一'), (22, '', '付二');"
            "insert into BM_PJBM (PJLX, PJBM, PJMC, QYBJ) values (2, 20001, '税票', 1);"
            "insert into BM_PZZGB (PJLXBM, PJBM, PJZGBM, PJZGMC, PJDM, QYBJ) values (2, 20001, 1, '乙', 'R', 1);"
            "insert into BDC_KP (KPXH, SPH, PZBM, ZGBM, KPJE, CZRQ, QYNM, SBH, XH, ZT) values "
            "(1, 11, 20001, 1, 10.00, 20200101, 21, 1, 1, 0), (2, 12, 20001, 1, 20.00, 20200101, 22, 2, 1, 0);"));
        Tjyfinfo payee;
        payee.QYMC = QStringLiteral("付一");
        payee.NSRSBH = QStringLiteral("P21");
        payee.ZJLXBM = QStringLiteral("0");
        // With the filter on, only the receipt of the payee's unit is found; with it off and no
        // payee given, the next check expects both.
        QCOMPARE(column(ReceiptPickSql(1, true, {payee}, QStringLiteral("20200101")), QStringLiteral("sph")),
                 QStringList{QStringLiteral("11")});
        QCOMPARE(column(ReceiptPickSql(1, false, {}, QStringLiteral("20200101")), QStringLiteral("sph")).size(), 2);
        QCOMPARE(ParseSecondHandTemplateCodes(QStringLiteral("3) or (1=1")), QList<qint64>{});

        // Through the list: the receipt chosen goes on the invoice.
        ui::ScriptedMessages sink;
        TFrmkjfp_BDC *form = open(1);
        // The payee's name is cleared so that the list offers both receipts, as the unfiltered
        // statement does.
        static_cast<QLineEdit *>(form->Control("edtSKFMC_BDC"))->clear();
        QStringList receipts;
        whenWaiting<TfrmPopup>(&frmPopup, [&receipts](TfrmPopup &l) {
            receipts = listed(*l.Model(), QStringLiteral("sph"));
            return int(receipts.indexOf(QStringLiteral("12")));
        });
        form->btnBitBtn5Click();
        QCOMPARE(receipts.size(), 2);
        QCOMPARE(form->Text("edt_WSPZHM_BDC"), QStringLiteral("12"));
        QCOMPARE(PickedReceiptsRealEstate.size(), 1);
        QCOMPARE(PickedReceiptsRealEstate.first().YZSJ, QStringLiteral("20.00"));
        close(form);
    }

    void linesThroughKeys_data()
    {
        // The projects expected on the first line are in sorted order, as linesThroughKeys sorts
        // what it was offered. P3 has the own unit but no house, so it appears in modes 0 and 1
        // and is missing in mode 3, where the payee must own a house in the project.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("firstProjects");
        QTest::newRow("self-issue") << 0 << QStringList{QStringLiteral("项目一"), QStringLiteral("项目三")};
        QTest::newRow("agent") << 1 << QStringList{QStringLiteral("项目一"), QStringLiteral("项目三")};
        QTest::newRow("second-hand") << 3 << QStringList{QStringLiteral("项目一")};
    }
    // The lines through the grid's keys: a double click on the empty grid
    // opens the project pick on its first line; Down and Insert add lines; a
    // later line offers only the first line's project; an unfinished line
    // takes no next one; Ctrl+Delete asks and removes.
    void linesThroughKeys()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, firstProjects);
        houses();
        db_->exec(QStringLiteral("insert into BDC_BDCXMDJB (BDCXMNM, BDCXMMC, QYNM_KFDW, XMLBBM, CSBJ) values "
                                 "('P3', '项目三', '1', 100, 0);"));
        ui::ScriptedMessages sink;
        TFrmkjfp_BDC *form = open(mode);
        // Each mode gets its payee differently: mode 0 needs nothing here, mode 1 takes the own
        // unit's number, and mode 3 the person who owns house 102.
        auto *payeeNo = static_cast<QLineEdit *>(form->Control("edt_NSRSBH_SKF_BDC"));
        if (mode == 1)
            payeeNo->setText(QStringLiteral("OWN1"));
        if (mode == 3) {
            Tjyfinfo owner;
            owner.XM = QStringLiteral("张三");
            owner.ZJLXBM = QStringLiteral("1");
            owner.ZJH = QStringLiteral("110");
            InvoicePayees = {owner};
            payeeNo->setText(QStringLiteral("110"));
        }
        auto *grid = static_cast<QTableWidget *>(form->Control("dbgrdhWare_BDC"));
        QCOMPARE(grid->rowCount(), 0);
        QStringList offered;
        // The copy in offered is sorted for the comparisons, so the row to pick is looked up in a
        // fresh listing in the list's own order. Called again before each pick, as whenWaiting
        // works once.
        auto pickProject = [&offered] {
            whenWaiting<TfrmPopup>(&frmPopup, [&offered](TfrmPopup &l) {
                offered = listed(*l.Model(), QStringLiteral("BDCXMMC"));
                offered.sort();
                return int(listed(*l.Model(), QStringLiteral("BDCXMMC")).indexOf(QStringLiteral("项目一")));
            });
        };
        pickProject();
        DoubleClickFirstRow(grid, 0);
        QCOMPARE(offered, firstProjects);
        QCOMPARE(grid->rowCount(), 1);
        QCOMPARE(grid->item(0, 0)->text(), QStringLiteral("项目一"));

        ClickGridCell(grid, 0, 0);
        PressOnGrid(grid, Qt::Key_Down);
        QCOMPARE(grid->rowCount(), 2);
        QCOMPARE(grid->currentRow(), 1);
        pickProject();
        DoubleClickGridCell(grid, 1, 0);
        QCOMPARE(offered, QStringList{QStringLiteral("项目一")});
        QCOMPARE(grid->item(1, 0)->text(), QStringLiteral("项目一"));

        PressOnGrid(grid, Qt::Key_Insert);
        QCOMPARE(grid->rowCount(), 3);
        PressOnGrid(grid, Qt::Key_Down);  // the new line has no project yet
        QCOMPARE(grid->rowCount(), 3);
        QCOMPARE(sink.texts(), QStringList{QStringLiteral("当前行输入不完整或非法！")});
        // From here on the script holds only the questions about deleting, so the last check of
        // its texts can count two of them.
        sink.clear();
        sink.answer(ui::Answer::Cancel);
        PressOnGrid(grid, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(grid->rowCount(), 3);
        sink.answer(ui::Answer::Ok);
        PressOnGrid(grid, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(grid->rowCount(), 2);
        QCOMPARE(sink.texts(), QStringList(2, QStringLiteral("是否删除当前记录?")));
        QCOMPARE(form->Lines.Data.RecordCount(), 2);
        InvoicePayees.clear();
        close(form);
        db_->exec(QStringLiteral("delete from BDC_BDCXMDJB where BDCXMNM='P3';"));
    }

    // The picked cells open their lists from the keyboard: Return on the
    // empty grid begins the line and opens its project list; Return on the
    // house, Ctrl+Return on the nature and the cell's edit button open
    // theirs. Each list drops from its cell with the keys in its rows, so the
    // arrow keys and Return take a row at once, and the keys are back in the
    // grid afterwards.
    void picksFromTheCellByKeys()
    {
        houses();
        db_->exec(QStringLiteral("delete from BM_KXXZ; insert into BM_KXXZ (KXXZBM, KXXZDM, KXXZ, QYBJ) values "
                                 "(10, '10', '预售定金', 1), (30, '30', '售房款', 1);"));
        ui::ScriptedMessages sink;
        TFrmkjfp_BDC *form = open(0);
        form->move(0, 0);
        form->activateWindow();
        // QApplication::focusWidget() is null unless a window of the program is active, and the
        // focus checks below rest on it.
        QVERIFY(QTest::qWaitForWindowActive(form));
        auto *grid = static_cast<QTableWidget *>(form->Control("dbgrdhWare_BDC"));
        grid->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), grid);
        QStringList taken;  // per list: where it stood and whether it had the keys
        using List = std::function<TPopupListBase *()>;
        const List popup = [] { return static_cast<TPopupListBase *>(frmPopup); };
        const List houseList = [] { return static_cast<TPopupListBase *>(frmcxgPopup); };
        // Queues one pick made by real key presses and adds a note to taken, such as 101:under the
        // cell:keys, that the test compares later. Like whenWaiting it has to run before the key
        // or click that opens the list.
        const auto takeByKeys = [&taken, grid](const List &list, const QString &field, const QString &value) {
            QTimer::singleShot(0, [&taken, grid, list, field, value] {
                TPopupListBase *l = list();
                if (!l || !l->Waiting())
                    return;
                const bool focused = QTest::qWaitFor([l] { return QApplication::focusWidget() == l->Grid(); }, 2000);
                taken << QStringLiteral("%1:%2:%3")
                             .arg(value, DropsFromCell(l, grid) ? QStringLiteral("under the cell") : QStringLiteral("elsewhere"),
                                  focused ? QStringLiteral("keys") : QStringLiteral("no keys"));
                // Checks the current row before each Down, so a list already on the value needs no
                // key, and makes no more steps than there are rows, so a missing value cannot loop
                // for ever.
                for (int i = 0; focused && i < l->Model()->rowCount(); ++i) {
                    if (l->Model()->Value(l->Grid()->currentIndex().row(), field) == value)
                        break;
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
                }
                // Return takes the row; Escape is sent instead when the focus never reached the
                // list, so no row is taken by chance.
                QTest::keyClick(QApplication::focusWidget(), focused ? Qt::Key_Return : Qt::Key_Escape);
            });
        };
        takeByKeys(popup, QStringLiteral("BDCXMMC"), QStringLiteral("项目一"));
        PressOnGrid(grid, Qt::Key_Return);
        QCOMPARE(grid->rowCount(), 1);
        QCOMPARE(form->Lines.Field(QStringLiteral("bdcxmnm")), QStringLiteral("P1"));
        QTRY_COMPARE(QApplication::focusWidget(), grid);

        QVERIFY(MoveToGridColumn(grid, 2));
        takeByKeys(houseList, QStringLiteral("fh"), QStringLiteral("101"));
        PressOnGrid(grid, Qt::Key_Return);
        QCOMPARE(form->Lines.Field(QStringLiteral("fcnm")), QStringLiteral("H1"));
        QTRY_COMPARE(QApplication::focusWidget(), grid);

        QVERIFY(MoveToGridColumn(grid, 7));
        takeByKeys(popup, QStringLiteral("kxxz"), QStringLiteral("售房款"));
        PressOnGrid(grid, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(form->Lines.Field(QStringLiteral("KXXZBM")), QStringLiteral("30"));
        QCOMPARE(taken, (QStringList{QStringLiteral("项目一:under the cell:keys"), QStringLiteral("101:under the cell:keys"),
                                     QStringLiteral("售房款:under the cell:keys")}));

        // The edit button on the cell does what the key does; a typed cell has none.
        auto *button = grid->viewport()->findChild<QToolButton *>(QStringLiteral("gridEditButton"));
        QVERIFY(button);
        QTRY_VERIFY(button->isVisible());
        QVERIFY(grid->visualRect(grid->currentIndex()).contains(button->geometry()));
        takeByKeys(popup, QStringLiteral("kxxz"), QStringLiteral("预售定金"));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(form->Lines.Field(QStringLiteral("KXXZBM")), QStringLiteral("10"));
        QVERIFY(MoveToGridColumn(grid, 6));
        QTRY_VERIFY(button->isHidden());
        QVERIFY2(sink.texts().isEmpty(), qPrintable(sink.texts().join(QLatin1Char('|'))));
        close(form);
    }

    // The area type is picked by its name and stored as its code; no name
    // can be typed.
    void areaTypePick()
    {
        houses();
        ui::ScriptedMessages sink;
        TFrmkjfp_BDC *form = open(0);
        auto *grid = static_cast<QTableWidget *>(form->Control("dbgrdhWare_BDC"));
        whenWaiting<TfrmPopup>(&frmPopup, [](TfrmPopup &) { return 0; });
        DoubleClickFirstRow(grid, 0);
        QCOMPARE(grid->rowCount(), 1);
        DoubleClickGridCell(grid, 0, 3);
        auto *pick = grid->viewport()->findChild<QComboBox *>();
        QVERIFY(pick);
        QVERIFY(!pick->isEditable());
        QCOMPARE(pick->count(), 2);
        // One Down goes from the first of the two entries to the second, stored as code 2.
        QTest::keyClick(pick, Qt::Key_Down);
        QTest::keyClick(pick, Qt::Key_Return);
        // Return may leave the commit in the event queue, so it is let through before the data is
        // read.
        QCoreApplication::processEvents();
        // RowFieldValue counts rows from 1 and the grid from 0; both address the same line.
        QCOMPARE(form->Lines.Data.RowFieldValue(1, QStringLiteral("MJLXSX")).toString(), QStringLiteral("2"));
        QCOMPARE(grid->item(0, 3)->text(), QStringLiteral("套内面积"));
        QVERIFY(!TypeIntoGridCell(grid, 0, 3, QStringLiteral("建筑面积")));
        QCOMPARE(form->Lines.Data.RowFieldValue(1, QStringLiteral("MJLXSX")).toString(), QStringLiteral("2"));
        close(form);
    }
};

// The moc file has to follow the Q_OBJECT class defined in this source file; without it the
// program does not link.
QTEST_MAIN(TestKjfpBdc)
#include "tst_kjfp_bdc.moc"
