/*
 * Opens a party dialog through the registered form openers, fills its rows by calling the row
 * methods directly, and compares the outcome with the global PayerList or PayeeList. initTestCase
 * builds the database, the data module and the opener table once, and the cases rest on it. The
 * two lists outlive a dialog, so each case sets the one it uses before opening. Dialogs are held
 * through QPointer, and a case that expects its dialog to be gone delivers the deferred deletes
 * itself first.
 */
#include <QtTest>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>

#include "datamodule.h"
#include "formopeners.h"
#include "globals.h"
#include "ledgersforms.h"
#include "messages.h"
#include "partylists.h"
#include "testdatabase.h"
#include "waitformodal.h"
#include "tfrmcheckbox.h"
#include "tfrmfkfxz.h"
#include "tfrmselect.h"
#include "tfrmskfxz.h"

// The payer and payee dialogs: the rows, their checks, the limit of the
// import, and the parties left out of the selection list.
class TestPartyDialogs : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    // Declared after db_ and so destroyed before it: the data module goes while the test database
    // object still exists.
    std::unique_ptr<TDM> dm_;
    QTemporaryDir programDir_;

    // Builds a record in the |name|value| form that EnterpriseChosen takes. For "Q0" and "甲" it
    // gives |QYNM|Q0|QYMC|甲|NSRSBH|N-Q0, so the third value can be predicted from the key alone.
    static QString enterprise(const QString &key, const QString &name)
    {
        return QStringLiteral("|QYNM|%1|QYMC|%2|NSRSBH|N-%1").arg(key, name);
    }
    // A dialog shown on its side's list, not yet confirmed.
    static TPartyChoiceDialog *open(bool payers)
    {
        // The opener is looked up by form name, so RegisterLedgersForms must have run. The cast
        // below relies on both names creating a TPartyChoiceDialog.
        const FormOpener *opener = FindFormOpener(payers ? QStringLiteral("Tfrmfkfxz") : QStringLiteral("Tfrmskfxz"));
        auto *dialog = static_cast<TPartyChoiceDialog *>(opener->create(nullptr));
        dialog->show();
        return dialog;
    }

private slots:
    void initTestCase()
    {
        InitProgramDir(programDir_.path());
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        // The connection settings are handed over before ConnectAllServers, so that the program's
        // own connections reach the test database.
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        RegisterLedgersForms();
    }

    void confirm_data()
    {
        QTest::addColumn<bool>("payers");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("shares");
        QTest::addColumn<QString>("message");  // empty: accepted
        QTest::addColumn<int>("focusRow");
        QTest::addColumn<bool>("focusName");
        const QStringList three = {"甲", "乙", "丙"};
        // Three equal shares of two decimals cannot reach 100: these add up to 99.99 and are still
        // accepted, as is the 99 of the next row.
        QTest::newRow("33.33 x 3") << false << three << QStringList{"33.33", "33.33", "33.33"} << "" << -1 << false;
        QTest::newRow("33 x 3") << false << three << QStringList{"33", "33", "33"} << "" << -1 << false;
        QTest::newRow("60 + 50") << false << QStringList{"甲", "乙"} << QStringList{"60", "50"}
                                 << "收款比例总和必须100！" << 1 << false;
        // The sum is 100.01, so even the smallest step above 100 is refused, while a sum slightly
        // below passes.
        QTest::newRow("payers 60 + 40.01") << true << QStringList{"甲", "乙"} << QStringList{"60", "40.01"}
                                           << "付款比例总和必须100！" << 1 << false;
        // The shares add up to 100, so it is the zero check alone that can refuse this row, and
        // the focus goes to the zero share.
        QTest::newRow("a share of 0") << false << QStringList{"甲", "乙"} << QStringList{"0", "100"}
                                      << "收款比例不能为0！" << 0 << false;
        QTest::newRow("no name") << false << QStringList{"甲", ""} << QStringList{"50", "50"} << "收款方不能为空！"
                                 << 1 << true;
        QTest::newRow("no number") << true << QStringList{"甲"} << QStringList{"."} << "付款比例不对！" << 0 << false;
    }
    void confirm()
    {
        QFETCH(bool, payers);
        QFETCH(QStringList, names);
        QFETCH(QStringList, shares);
        QFETCH(QString, message);
        QFETCH(int, focusRow);
        QFETCH(bool, focusName);
        ui::ScriptedMessages boxes;
        Tkjlistarr &list = payers ? PayerList : PayeeList;
        list.clear();
        QPointer<TPartyChoiceDialog> dialog = open(payers);
        // The refused cases compare QApplication::focusWidget(), which needs an active window.
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        TPartyRows *rows = dialog->Rows();
        QCOMPARE(rows->ShareEdit(0)->text(), QStringLiteral("100"));
        const int height = dialog->height();
        for (int i = 1; i < names.size(); ++i)
            QVERIFY(rows->btn2Click());
        // The dialog grows by one row height for each added party: three names mean two clicks and
        // two heights.
        QCOMPARE(dialog->height(), height + (names.size() - 1) * TPartyRows::kRowHeight);
        for (int i = 0; i < names.size(); ++i) {
            // A blank name means no pick is made, which leaves that row's name empty for the
            // check.
            if (!names.at(i).isEmpty())
                rows->EnterpriseChosen(i, enterprise(QStringLiteral("Q%1").arg(i), names.at(i)));
            // QLineEdit::setText bypasses a validator, so even "." gets into the field and meets
            // the check made on saving.
            rows->ShareEdit(i)->setText(shares.at(i));
        }
        dialog->btnsaveClick();
        if (message.isEmpty()) {
            QVERIFY(boxes.texts().isEmpty());
            // A deleteLater takes effect only when its event is delivered. Without this line the
            // QPointer would still be set.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(!dialog);
            QCOMPARE(list.size(), names.size());
            for (int i = 0; i < names.size(); ++i) {
                QCOMPARE(list.at(i).Name, names.at(i));
                QCOMPARE(list.at(i).QYNM, QStringLiteral("Q%1").arg(i));
                QCOMPARE(list.at(i).NSRSBH, QStringLiteral("N-Q%1").arg(i));
                QCOMPARE(list.at(i).Share, Rate::parse(shares.at(i)));
            }
            return;
        }
        QCOMPARE(boxes.texts(), QStringList{message});
        QVERIFY(dialog && dialog->isVisible());
        QWidget *expected = focusName ? rows->NameEdit(focusRow) : rows->ShareEdit(focusRow);
        QCOMPARE(QApplication::focusWidget(), expected);
        // A refused save must not have written part of the parties to the global list.
        QVERIFY(list.isEmpty());
        dialog->btnquitClick();
    }

    // The import's limit: one payer, "+" refused at once.
    void onePayerOnly()
    {
        ui::ScriptedMessages boxes;
        PayerList.clear();
        QPointer<TPartyChoiceDialog> dialog = open(true);
        // Set after the dialog is already shown, so the limit has to take effect at the click and
        // not just at opening.
        dialog->setProperty("MaxPayers", 1);
        QVERIFY(!dialog->Rows()->btn2Click());
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("不允许继续新增多个付款方！")});
        QCOMPARE(dialog->Rows()->RowCount(), 1);
        // The share takes no sign and two decimals at most.
        QLineEdit *share = dialog->Rows()->ShareEdit(0);
        share->clear();
        // Typed key by key so that the field's input rules apply, unlike with setText: the minus
        // and the third decimal are dropped.
        QTest::keyClicks(share, QStringLiteral("-12.345"));
        QCOMPARE(share->text(), QStringLiteral("12.34"));
        dialog->btnquitClick();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!dialog);
    }

    // Removing the middle row keeps the first and third parties; "退出"
    // after the picks leaves the list as it was, and the dialog shows the
    // list it is given.
    void removeAndQuit()
    {
        ui::ScriptedMessages boxes;
        Tkjlist kept;
        kept.QYNM = QStringLiteral("K1");
        kept.Name = QStringLiteral("原有");
        kept.Share = Rate::fromInt(100);
        PayeeList = {kept};
        QPointer<TPartyChoiceDialog> dialog = open(false);
        TPartyRows *rows = dialog->Rows();
        QCOMPARE(rows->NameEdit(0)->text(), QStringLiteral("原有"));
        rows->btn2Click();
        rows->btn2Click();
        QCOMPARE(rows->ShareEdit(1)->text(), QStringLiteral("0"));
        // One step of the up-down control is worth 10, taking the new row from 0 to 10.
        rows->UpDown(1)->stepUp();
        QCOMPARE(rows->ShareEdit(1)->text(), QStringLiteral("10"));
        rows->EnterpriseChosen(0, enterprise(QStringLiteral("A"), QStringLiteral("甲")));
        rows->PersonChosen(1, QStringLiteral("|ZJH|110|XM|乙|ZJLXBM|1"));
        rows->EnterpriseChosen(2, enterprise(QStringLiteral("C"), QStringLiteral("丙")));
        // The outer rows get different shares, 40 and 60, so a share left behind when the rows
        // move up would show.
        rows->ShareEdit(0)->setText(QStringLiteral("40"));
        rows->ShareEdit(2)->setText(QStringLiteral("60"));
        const int height = dialog->height();
        rows->RemoveRow(1);
        QCOMPARE(dialog->height(), height - TPartyRows::kRowHeight);
        const Tkjlistarr parties = rows->Parties();
        QCOMPARE(parties.size(), 2);
        QCOMPARE(parties.at(0).QYNM, QStringLiteral("A"));
        QCOMPARE(parties.at(1).QYNM, QStringLiteral("C"));
        QCOMPARE(parties.at(1).Name, QStringLiteral("丙"));
        QCOMPARE(rows->ShareEdit(1)->text(), QStringLiteral("60"));
        dialog->btnquitClick();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!dialog);
        // The rows held A and C when the dialog was quit, so equality with the single old entry
        // proves that picks stay in the dialog until saved.
        QCOMPARE(PayeeList, Tkjlistarr{kept});
    }

    // An enterprise or person already listed is not offered again, also one
    // whose key holds a quote or a backslash.
    void listedPartiesLeftOut()
    {
        ui::ScriptedMessages boxes;
        // After C++ and SQL escaping the stored keys are E'1, E\2 and E3, the first two matching
        // the parties put into the rows below.
        db_->exec(QStringLiteral(
            "delete from BDC_SWDJZB; insert into BDC_SWDJZB (QYNM, NSRSBH, QYMC, MZHBJ) values "
            "('E''1', 'N1', '甲', 1), ('E\\\\2', 'N2', '乙', 1), ('E3', 'N3', '丙', 1);"));
        PayerList.clear();
        QPointer<TPartyChoiceDialog> dialog = open(true);
        TPartyRows *rows = dialog->Rows();
        rows->btn2Click();
        rows->EnterpriseChosen(0, enterprise(QStringLiteral("E'1"), QStringLiteral("甲")));
        rows->EnterpriseChosen(1, enterprise(QStringLiteral("E\\2"), QStringLiteral("乙")));
        rows->btn2Click();
        QStringList offered;
        // Both handlers are set up ahead of the clicks that open their windows, because the outer
        // click on row 2 comes back only after the modal windows have closed.
        WhenModal([] { return frmcheckbox; }, [&] {
            frmcheckbox->ChoosePerson(false);
            WhenModal([] { return Frmselect; }, [&] {
                auto *model = Frmselect->Model();
                const int col = int(model->FieldNames().indexOf(QStringLiteral("QYNM")));
                for (int r = 0; r < model->rowCount(); ++r)
                    offered << model->RowValues(r).at(col);
                // Row 0 is E3, the one party not yet listed, and its values must arrive in the
                // third row of the dialog.
                Frmselect->SetCurrentRow(0);
                Frmselect->btn1Click();
            });
            frmcheckbox->btn1Click();
        });
        rows->btnskfcxClick(2);
        QCOMPARE(offered, QStringList{QStringLiteral("E3")});
        QCOMPARE(rows->NameEdit(2)->text(), QStringLiteral("丙"));
        QCOMPARE(rows->Parties().at(2).NSRSBH, QStringLiteral("N3"));
        dialog->btnquitClick();
    }
};

// The Q_OBJECT class is defined in this source file, so its moc output has to be included after
// it.
QTEST_MAIN(TestPartyDialogs)
#include "tst_partydialogs.moc"
