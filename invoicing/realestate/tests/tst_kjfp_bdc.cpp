#include <QtTest>

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTableWidget>

#include "datamodule.h"
#include "formopeners.h"
#include "globals.h"
#include "messages.h"
#include "mysqlquery.h"
#include "realestateentry.h"
#include "registrationforms.h"
#include "sysparams.h"
#include "testdatabase.h"
#include "tfrmkjfp_bdc.h"

// The real-estate invoice form: its modes, number, parties, receipts,
// templates and totals.
class TestKjfpBdc : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<TDM> dm_;
    QTemporaryDir programDir_;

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
    static void close(TFrmkjfp_BDC *form)
    {
        form->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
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
        QVERIFY(InvoicePayees.isEmpty());
    }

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
        db_->exec(QStringLiteral("update BDC_PJDT set DQSYHM=200 where QSHM=100;"));
        ui::ScriptedMessages sink;
        TFrmkjfp_BDC *form = open(0);
        form->btn3Click();
        QCOMPARE(sink.texts(), QStringList{QStringLiteral("开票号码已经用完，请重新申请！")});
        QCOMPARE(form->Text("edtFPHM"), QString());
        close(form);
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
        PartyBoxTexts({a, b}, names, numbers);
        QCOMPARE(names, QStringLiteral("甲公司,张三"));
        QCOMPARE(numbers, QStringLiteral("N1,110"));

        ui::ScriptedMessages sink;
        TFrmkjfp_BDC *form = open(1);
        InvoicePayers = {a, a};
        AddedPartyName = QStringLiteral("李四");
        AddedPartyIdType = QStringLiteral("1");
        AddedPartyIdNo = QStringLiteral("12x");
        bool accept = true;
        TFrmkjfp_BDC::OpenPersonQuickAdd = [&accept](QWidget *) { return accept; };
        sink.answer(ui::Answer::No);
        form->btnAddfkfClick();
        QCOMPARE(InvoicePayers.size(), 1);
        QCOMPARE(InvoicePayers.first().XM, QStringLiteral("李四"));
        QCOMPARE(form->Text("edt_NSRSBH_FKF_BDC"), QStringLiteral("12X"));
        // A cancelled quick add leaves the party added before.
        accept = false;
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
        form->Lines.SetField(QStringLiteral("JE"), QStringLiteral("1234.20"));
        QCOMPARE(form->Text("edtKPJE_BDC"), QStringLiteral("1,234.30"));
        QVERIFY(form->Text("edtHJDX_BDC").startsWith(QStringLiteral("壹仟贰佰叁拾肆")));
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
        form->Lines.Data.Edit();
        form->Lines.SetField(QStringLiteral("JE"), QStringLiteral("-0.10"));
        QCOMPARE(form->Text("edtKPJE_BDC"), QStringLiteral("0.00"));
        QCOMPARE(form->Text("edtHJDX_BDC"), CapitalText(Money()));
        QVERIFY(!form->Text("edtHJDX_BDC").isEmpty());
        close(form);
    }

    void projectPickNeedsPayee()
    {
        ui::ScriptedMessages sink;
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
        QTest::keyClicks(editor, QStringLiteral("-12.345-a"));
        QCOMPARE(editor->text(), QStringLiteral("-12.34"));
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
        QCOMPARE(column(ReceiptPickSql(1, true, {payee}, QStringLiteral("20200101")), QStringLiteral("sph")),
                 QStringList{QStringLiteral("11")});
        QCOMPARE(column(ReceiptPickSql(1, false, {}, QStringLiteral("20200101")), QStringLiteral("sph")).size(), 2);
        QCOMPARE(ParseSecondHandTemplateCodes(QStringLiteral("3) or (1=1")), QList<qint64>{});
    }
};

QTEST_MAIN(TestKjfpBdc)
#include "tst_kjfp_bdc.moc"
