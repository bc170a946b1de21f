/*
 * Drives the TFrmselectfskf dialog without a user, on seeded party tables, and checks what it
 * shows and what it leaves in the global arrays InvoicePayers and InvoicePayees. A test opens the
 * form for one side, fills its rows through the form's handlers, presses OK or Exit, and calls
 * closed() to prove that the form is gone. The look-up tests must also answer dialogs that block
 * their caller, so they start timers beforehand that act from inside those modal loops. The form
 * mode and both arrays are shared state, reset before each test and each data row.
 */
#include <QtTest>

#include <QLineEdit>
#include <QScrollBar>
#include <QPointer>
#include <QToolButton>

#include "datamodule.h"
#include "formopeners.h"
#include "globals.h"
#include "messages.h"
#include "parties.h"
#include "selectlistmodel.h"
#include "testdatabase.h"
#include "tfrmcheckbox.h"
#include "tfrmselect.h"
#include "tfrmselectfskf.h"

// The payer and payee dialog: its checks, the arrays it fills and leaves, its
// rows, and the picks it offers.
class TestSelectfskf : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<TDM> dm_;
    QTemporaryDir programDir_;

    // Builds a picked record as alternating field names and values: E1 gives "|QYNM|E1|QYMC|企业E1".
    static QString enterprise(const QString &qynm) { return QStringLiteral("|QYNM|%1|QYMC|企业%1").arg(qynm); }

    TFrmselectfskf *open(bool payee)
    {
        Frmselectfskf = new TFrmselectfskf;
        // The title is the one thing set differently for the two sides, so PayeeMode() has to
        // follow from it.
        Frmselectfskf->setWindowTitle(payee ? QStringLiteral("选择收款方信息") : QStringLiteral("选择付款方信息"));
        Frmselectfskf->show();
        return Frmselectfskf;
    }
    // Rows with the given shares, each holding enterprise E<n> (n from 1), the
    // names of rows in unnamed left empty.
    void fill(TFrmselectfskf *form, bool payee, const QStringList &shares, const QList<int> &unnamed = {})
    {
        // A new form already has its first row, so three shares take two clicks. Surplus rows are
        // not removed.
        while (form->Rows(payee).size() < shares.size())
            form->btnAddClick(payee);
        for (int i = 0; i < shares.size(); ++i) {
            if (!unnamed.contains(i))
                form->EnterpriseChosen(form->Rows(payee)[i].row, enterprise(QStringLiteral("E%1").arg(i + 1)));
            // setText does not pass through key events, so a text such as "a" gets in even where
            // the field filters typed keys.
            form->Rows(payee)[i].share->setText(shares[i]);
        }
    }
    void closed(QPointer<TFrmselectfskf> form)
    {
        // deleteLater() takes effect when control returns to the event loop, which a running test
        // does not do, so pending deletions are delivered by hand. The QPointer turns null once
        // the form is destroyed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!form && !Frmselectfskf);
    }
    // Runs f once the condition holds, from inside the modal loop that waits.
    static void when(std::function<bool()> ready, std::function<void()> f)
    {
        // The timer keeps firing in a nested event loop, so it can act while the test is blocked
        // in a modal dialog. It must be started before the blocking call.
        auto *timer = new QTimer;
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [timer, ready, f] {
            if (!ready())
                return;
            // Stopped before f runs, so that f runs a single time. The deletion is deferred
            // because the timer is still delivering this very signal.
            timer->stop();
            timer->deleteLater();
            f();
        });
        timer->start();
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
        OperatorId = QStringLiteral("7");
        // The four enterprises have MZHBJ 2, 4, 1 and 0. The payee filter tested in
        // payeeEnterprisePick lets through E1 and E2, the ones with 2 and 4.
        db_->exec(QStringLiteral(
            "delete from BDC_SWDJZB;"
            "insert into BDC_SWDJZB (QYNM, NSRSBH, QYID, QYMC, DJZCLXBM, DZ, CZFPBM, MZHBJ, SWBMBM) values "
            "('E1', 'N1', 'D1', '企业E1', 1, '一路', 1, 2, 1), ('E2', 'N2', 'D2', '企业E2', 1, '二路', 1, 4, 1),"
            "('E3', 'N3', 'D3', '企业E3', 1, '三路', 1, 1, 1), ('E4', 'N4', 'D4', '企业E4', 1, '四路', 1, 0, 1);"
            "insert into BDC_ZRRXXB (XM, ZJLXBM, ZJH, XB, GJBM, WHCDBM, CSRQ) values "
            "('张三', 1, '110101199001010011', 1, 156, 1, 19900101)"));
    }
    void init()
    {
        // payeeEnterprisePick changes the mode and accepted dialogs fill the arrays, so neither
        // may carry over into the next run.
        InvoiceFormMode = 0;
        ClearInvoiceParties();
    }

    // A refused case names its message and the field that takes the focus. An accepted one has
    // focusRow -1 and lists the BL values written, which are the shares divided by 100: 49.5
    // becomes 0.495.
    void shareChecks_data()
    {
        QTest::addColumn<bool>("payee");
        QTest::addColumn<QStringList>("shares");
        QTest::addColumn<QList<int>>("unnamed");
        QTest::addColumn<QString>("message");  // "" = accepted
        QTest::addColumn<int>("focusRow");
        QTest::addColumn<bool>("focusName");
        QTest::addColumn<QStringList>("written");
        const QList<int> none;
        QTest::newRow("one payer at 100") << false << QStringList{"100"} << none << "" << -1 << false
                                          << QStringList{"1"};
        // Payers may miss 100 by a little: 99.5 passes here and 99.99 below, while 98 is refused.
        QTest::newRow("payers 50 + 49.5") << false << QStringList{"50", "49.5"} << none << "" << -1 << false
                                          << QStringList{"0.5", "0.495"};
        QTest::newRow("payers 33.33 x 3") << false << QStringList{"33.33", "33.33", "33.33"} << none << "" << -1
                                          << false << QStringList{"0.3333", "0.3333", "0.3333"};
        QTest::newRow("payers 50 + 48") << false << QStringList{"50", "48"} << none << "付款比例总和必须1！" << 1
                                        << false << QStringList{};
        // Payees do not get that margin: the 99.5 accepted from payers is refused.
        QTest::newRow("payees 50 + 49.5") << true << QStringList{"50", "49.5"} << none << "收款比例总和必须100！" << 1
                                          << false << QStringList{};
        QTest::newRow("payees 70 + 30") << true << QStringList{"70", "30"} << none << "" << -1 << false
                                        << QStringList{"0.7", "0.3"};
        QTest::newRow("0 in row 2") << false << QStringList{"100", "0"} << none << "付款比例不能为0！" << 1 << false
                                    << QStringList{};
        QTest::newRow("payee 0") << true << QStringList{"100", " 0 "} << none << "收款比例不能为0！" << 1 << false
                                 << QStringList{};
        QTest::newRow("a") << false << QStringList{"a", "100"} << none << "付款比例不对！" << 0 << false
                           << QStringList{};
        // The sum is 100 here and in the next case, so a check of the single share has to catch
        // it. The first row takes the focus both times, once for -10 and once for 110.
        QTest::newRow("-10 beside 110") << false << QStringList{"-10", "110"} << none << "付款比例不对！" << 0
                                        << false << QStringList{};
        QTest::newRow("110 beside -10") << false << QStringList{"110", "-10"} << none << "付款比例不对！" << 0
                                        << false << QStringList{};
        // These add up to exactly 100, so the refusal comes from the decimals: as a fraction,
        // 99.99999 would need seven places, 0.9999999.
        QTest::newRow("more places than a share holds") << true << QStringList{"99.99999", "0.00001"} << none
                                                        << "收款比例不对！" << 0 << false << QStringList{};
        QTest::newRow("no payer name") << false << QStringList{"50", "50"} << QList<int>{1} << "付款方不能为空！" << 1
                                       << true << QStringList{};
        QTest::newRow("no payee name") << true << QStringList{"100"} << QList<int>{0} << "收款方不能为空！" << 0
                                       << true << QStringList{};
    }
    void shareChecks()
    {
        QFETCH(bool, payee);
        QFETCH(QStringList, shares);
        QFETCH(QList<int>, unnamed);
        QFETCH(QString, message);
        QFETCH(int, focusRow);
        QFETCH(bool, focusName);
        QFETCH(QStringList, written);
        // Collects message texts that would otherwise wait for a user, so it must exist before OK
        // is pressed.
        ui::ScriptedMessages boxes;
        QPointer<TFrmselectfskf> form = open(payee);
        QCOMPARE(form->PayeeMode(), payee);
        fill(form, payee, shares, unnamed);
        form->btnOKClick();
        const Tjyfinfoarr &entries = payee ? InvoicePayees : InvoicePayers;
        if (!message.isEmpty()) {
            QCOMPARE(boxes.texts(), QStringList{message});
            QVERIFY(form && form->isVisible());
            const auto &row = form->Rows(payee).at(focusRow);
            // focusWidget() remembers the form's child that was last given the focus, so the check
            // does not need the window to be active.
            QCOMPARE(form->focusWidget(), focusName ? row.name : row.share);
            QVERIFY(entries.isEmpty());
            form->btnExitClick();
        } else {
            QVERIFY(boxes.texts().isEmpty());
            QCOMPARE(form.isNull() || !form->isVisible(), true);
            QStringList bl;
            for (const Tjyfinfo &e : entries)
                bl << e.BL;
            QCOMPARE(bl, written);
            // The first entry carries 1 for payees or 2 for payers, and the last of several
            // carries 0. A single entry is first and last at once and keeps its 1 or 2.
            QCOMPARE(entries.first().mark, payee ? 1 : 2);
            QCOMPARE(entries.last().mark, entries.size() > 1 ? 0 : (payee ? 1 : 2));
            QVERIFY((payee ? InvoicePayers : InvoicePayees).isEmpty());
        }
        closed(form);
    }

    // OK reads every party from its table; a row that held a person and then
    // an enterprise is that enterprise.
    void entriesFromTheTables()
    {
        QPointer<TFrmselectfskf> form = open(false);
        fill(form, false, {"60", "40"});
        // fill() had put E1 in this row, so it turns from enterprise to person. The name passed
        // here differs from the one stored in BDC_ZRRXXB, and the entry must end up with the
        // stored one.
        form->PersonChosen(form->Rows(false)[0].row, "|ZJH|110101199001010011|XM|旧名|ZJLXBM|1");
        form->PersonChosen(form->Rows(false)[1].row, "|ZJH|110101199001010011|XM|张三|ZJLXBM|1");
        form->EnterpriseChosen(form->Rows(false)[1].row, enterprise("E2"));
        form->btnOKClick();
        QCOMPARE(InvoicePayers.size(), 2);
        const Tjyfinfo &person = InvoicePayers[0];
        QVERIFY(person.isPerson());
        QCOMPARE(person.XM, QStringLiteral("张三"));
        QCOMPARE(person.ZJLXBM, QStringLiteral("1"));
        QCOMPARE(person.ZJH, QStringLiteral("110101199001010011"));
        QCOMPARE(person.BL, QStringLiteral("0.6"));
        QCOMPARE(person.mark, 2);
        const Tjyfinfo &firm = InvoicePayers[1];
        QVERIFY(!firm.isPerson());
        // N2 and 二路 were not in the picked string, so they must come from BDC_SWDJZB. The "0" and
        // the empty ZJH show that nothing of the person remains.
        QCOMPARE(QStringList({firm.QYNM, firm.QYMC, firm.NSRSBH, firm.DZ, firm.ZJLXBM, firm.ZJH, firm.BL}),
                 QStringList({"E2", "企业E2", "N2", "二路", "0", "", "0.4"}));
        QCOMPARE(firm.mark, 0);
        closed(form);
    }

    void removingAMiddleRow()
    {
        QPointer<TFrmselectfskf> form = open(true);
        // 50 + 20 + 50 is 120, but without the middle row it is 100, so OK accepts what is left.
        fill(form, true, {"50", "20", "50"});
        // Kept to compare by identity: the row that moves up to index 1 must be the same widget.
        QWidget *third = form->Rows(true)[2].row;
        form->btnRemoveClick(form->Rows(true)[1].row);
        QCOMPARE(form->Rows(true).size(), 2);
        QCOMPARE(form->Rows(true)[1].row, third);
        // a row added after the removal is removed by its own button
        form->btnAddClick(true);
        // Index 2 is in use for the second time here, so the button must find its own row rather
        // than rely on a stale position.
        form->Rows(true)[2].addRemove->click();
        QCOMPARE(form->Rows(true).size(), 2);
        QCOMPARE(form->Rows(true)[1].row, third);
        form->btnOKClick();
        QCOMPARE(InvoicePayees.size(), 2);
        QCOMPARE(InvoicePayees[0].QYNM, QStringLiteral("E1"));
        QCOMPARE(InvoicePayees[1].QYNM, QStringLiteral("E3"));
        QCOMPARE(InvoicePayees[1].mark, 0);
        closed(form);
    }

    void exitLeavesTheArrays()
    {
        SetOwnUnitAsPayee();
        Tjyfinfo payer;
        payer.XM = QStringLiteral("张三");
        payer.ZJLXBM = QStringLiteral("1");
        payer.ZJH = QStringLiteral("110101199001010011");
        payer.BL = QStringLiteral("1");
        payer.mark = 2;
        InvoicePayers = {payer};
        const Tjyfinfoarr payers = InvoicePayers, payees = InvoicePayees;
        for (bool payee : {false, true}) {
            QPointer<TFrmselectfskf> form = open(payee);
            // 50 + 30 + 20 is a set that OK would accept, so it is Exit that keeps the arrays
            // unchanged.
            fill(form, payee, {"50", "30", "20"});
            form->btnExitClick();
            closed(form);
            QCOMPARE(InvoicePayers, payers);
            QCOMPARE(InvoicePayees, payees);
        }
    }

    // The whole look-up: the person/enterprise choice, then the selection
    // dialog with the payee filter, except for a second-hand house.
    void payeeEnterprisePick_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("self-issue") << 0 << QStringList{"E1", "E2"};
        // Mode 3 lists E3 and E4 too, whose MZHBJ of 1 and 0 the filter drops in mode 0.
        QTest::newRow("second-hand house") << 3 << QStringList{"E1", "E2", "E3", "E4"};
    }
    void payeeEnterprisePick()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, listed);
        InvoiceFormMode = mode;
        QPointer<TFrmselectfskf> form = open(true);
        QStringList seen;
        QString title, picked;
        int page = 0;
        // The answers are prepared before btnLookupClick, which blocks until they are given.
        // Capturing by reference works because the locals outlive that call.
        when([] { return frmcheckbox && frmcheckbox->isVisible(); }, [&] {
            frmcheckbox->ChoosePerson(false);
            frmcheckbox->btn1Click();
            // Set up after the click, since the selection dialog appears once the choice dialog
            // has closed and the look-up goes on.
            when([] { return Frmselect && Frmselect->isVisible(); }, [&] {
                title = Frmselect->windowTitle();
                page = Frmselect->PageId;
                const int column = Frmselect->Model()->columnCount();
                for (int r = 0; r < Frmselect->Model()->rowCount(); ++r) {
                    // Looks through every column for a value starting with 企业, so column order
                    // does not matter. mid(2) drops those two characters and leaves E1 of 企业E1.
                    for (int c = 0; c < column; ++c) {
                        const QString v = Frmselect->Model()->index(r, c).data().toString();
                        if (v.startsWith(QStringLiteral("企业"))) {
                            seen << v.mid(2);
                            picked = v.mid(2);  // the last row's
                        }
                    }
                }
                Frmselect->SetCurrentRow(Frmselect->Model()->rowCount() - 1);
                Frmselect->btn1Click();
            });
        });
        form->btnLookupClick(form->Rows(true)[0].row);
        seen.sort();
        QCOMPARE(seen, listed);
        QCOMPARE(title, QStringLiteral("选择收款企业"));
        QCOMPARE(page, 100101);
        QCOMPARE(form->Rows(true)[0].name->text(), QStringLiteral("企业") + picked);
        QCOMPARE(form->Rows(true)[0].QYNM, picked);
        form->btnOKClick();
        QCOMPARE(InvoicePayees.size(), 1);
        // The share was not touched, so the new row's initial value stands for the whole, written
        // as 1.
        QCOMPARE(InvoicePayees[0].BL, QStringLiteral("1"));
        closed(form);
    }

    void payerPersonPick()
    {
        // Gives type 1 a known name, so the test can tell whether the list shows the name or the
        // code.
        db_->exec(QStringLiteral("delete from BM_ZJLX where ZJLXBM=1;"
                                 "insert into BM_ZJLX (ZJLXBM, ZJLX, QYBJ) values (1, '居民身份证', 1);"));
        QPointer<TFrmselectfskf> form = open(false);
        // The look-up is made on this second row; the first stays unnamed and shows that the pick
        // did not land there.
        form->btnAddClick(false);
        int page = 0;
        QStringList shown;  // the first row as the list draws it
        when([] { return frmcheckbox && frmcheckbox->isVisible(); }, [&] {
            frmcheckbox->ChoosePerson(true);
            frmcheckbox->btn1Click();
            when([] { return Frmselect && Frmselect->isVisible(); }, [&] {
                page = Frmselect->PageId;
                for (int c = 0; c < Frmselect->Model()->columnCount(); ++c)
                    shown << Frmselect->Model()->index(0, c).data().toString();
                Frmselect->SetCurrentRow(0);
                Frmselect->btn1Click();
            });
        });
        form->btnLookupClick(form->Rows(false)[1].row);
        QCOMPARE(page, 100101);
        // the certificate type by its name, not its code
        QVERIFY2(shown.contains(QStringLiteral("居民身份证")), qPrintable(shown.join('|')));
        // the up-down writes its position; only the first payer share filters keys
        form->Rows(false)[1].updown->setValue(30);
        QCOMPARE(form->Rows(false)[1].share->text(), QStringLiteral("30"));
        QTest::keyClick(form->Rows(false)[1].share, Qt::Key_A);
        QCOMPARE(form->Rows(false)[1].share->text(), QStringLiteral("30a"));
        // Puts the cursor behind 100 without selecting it, so that typed keys append. The letter
        // is dropped and the period kept.
        form->Rows(false)[0].share->end(false);
        QTest::keyClick(form->Rows(false)[0].share, Qt::Key_A);
        QTest::keyClick(form->Rows(false)[0].share, Qt::Key_Period);
        QCOMPARE(form->Rows(false)[0].share->text(), QStringLiteral("100."));
        QCOMPARE(form->Rows(false)[1].name->text(), QStringLiteral("张三"));
        QVERIFY(form->Rows(false)[1].isPerson());
        QVERIFY(form->Rows(false)[0].name->text().isEmpty());
        form->btnExitClick();
        closed(form);
    }
};

QTEST_MAIN(TestSelectfskf)
#include "tst_selectfskf.moc"
