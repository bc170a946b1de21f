/*
 * Works the stock voucher screens as a user would and checks both the widgets and the tables
 * behind them. Before each test, init empties the stock, segment and journal tables and puts
 * numbers 1 to 100 in store 10, so voucher numbers start again at 1. Tests open a form through the
 * registered openers, add rows by a pick or by AppendRow, press OK, and read back messages, cells
 * and table rows. A closed form is deleted through a posted event, so tests send that event
 * themselves before they expect the form's global pointer to be null.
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
#include "receiptsforms.h"
#include "testdatabase.h"
#include "tfrmpjff.h"
#include "tfrmpjhx.h"
#include "tfrmpjxx.h"
#include "tfrmpopup.h"

#include <QToolButton>

namespace {
// Searches the whole widget tree and gives null unless both the object name and the type match, so
// the names used here must follow those in the forms.
template <typename T>
T *child(QObject *form, const char *name)
{
    return form->findChild<T *>(QLatin1String(name));
}
}  // namespace

class TestStockForms : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    // Destroyed before db_, since members go in reverse order of declaration.
    std::unique_ptr<TDM> dm_;

    QWidget *open(const QString &formClass, int mode)
    {
        // The mode travels in a global, so it is set before the form is created. Mode 1 opens the
        // issue screen, 21 and 22 the write-off screen.
        FormStockOpKind = mode;
        const FormOpener *opener = FindFormOpener(formClass);
        // The form gets no parent, so closing it is what frees it. An unregistered class name
        // gives null.
        return opener ? opener->create(nullptr) : nullptr;
    }

private slots:
    void initTestCase()
    {
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        OperatorId = QStringLiteral("7");
        // FindFormOpener can find these forms only after this registration.
        RegisterReceiptsFormOpeners();
        // The tests type the two names into the issuer box and expect ids 3 and 4 in the tables.
        // Kind 101 and series 5 are the ones used by the stock rows in init.
        db_->exec(QStringLiteral(
            "delete from BM_CZY where CZYID in ('3', '4');"
            "insert into BM_CZY (CZYID, PWD, CZYNAME, CZYDLM, QYBJ) values ('3', '', '张三', 'zs', 1), ('4', '', '李四', 'ls', 1);"
            "insert into BM_PJBM (PJLX, PJBM, PJMC, QYBJ) values (2, 101, '完税证', 1);"
            "insert into BM_PZZGB (PJLXBM, PJBM, PJZGBM, PJZGMC, PJDM, QYBJ) values (2, 101, 5, '甲字', '', 1);"));
    }
    void init()
    {
        // The row holds first number 1, count 100 and last number 100. Count must equal last -
        // first + 1, because the tests derive the remaining stock from it.
        db_->exec(QStringLiteral("delete from BDC_PJJC; delete from BDC_PJDT; delete from BDC_PJZJMXB;"
                                 "insert into BDC_PJJC (CKBM, CKLX, PJLX, PJBM, ZGBM, QSHM, JCSJ, ZZHM, CZYBM, CZSJ) values "
                                 "(10, 1, 2, 101, 5, 1, 100, 100, 1, 1);"));
    }

    // The stock pick fills the grid, the count rule narrows the row, and the
    // voucher books and starts afresh.
    void issueThroughTheScreen()
    {
        // Created before the form, so that message boxes from here on are recorded instead of
        // waiting for a click.
        ui::ScriptedMessages boxes;
        auto *form = qobject_cast<TfrmPJFF *>(open(QStringLiteral("TfrmPJFF"), 1));
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), QStringLiteral("税票发放"));
        QCOMPARE(child<QLabel>(form, "lblTitle")->text(), QStringLiteral("税 票 发 放 凭 证"));
        QCOMPARE(child<QLineEdit>(form, "edtPZHM")->text(), QStringLiteral("1"));

        TFrmPJXX pick(form, 1, QString());
        QCOMPARE(child<QTableWidget>(&pick, "grdKC")->rowCount(), 1);
        QVERIFY(!child<QPushButton>(&pick, "btnOK")->isEnabled());
        child<QTableWidget>(&pick, "grdKC")->selectRow(0);
        QCOMPARE(child<QLabel>(&pick, "lblCount")->text(), QStringLiteral("共选中了1行"));
        pick.btnOKClick();
        QTableWidget *grid = child<QTableWidget>(form, "grdPJ");
        QCOMPARE(grid->rowCount(), 1);
        QCOMPARE(grid->item(0, 0)->text(), QStringLiteral("完税证"));
        QCOMPARE(grid->item(0, 3)->text(), QStringLiteral("0000000001"));
        // Column 2 is the count, 3 the first number and 4 the last. A count of 50 from number 1
        // gives 1 + 50 - 1 = 50, shown padded to ten digits.
        grid->item(0, 2)->setText(QStringLiteral("50"));
        QCOMPARE(grid->item(0, 4)->text(), QStringLiteral("0000000050"));

        // Without an issuer the voucher is refused but kept, so the second press can book the same
        // row.
        form->btnOKClick();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("请选择开票员！")});
        child<QComboBox>(form, "cmbKPY")->setEditText(QStringLiteral("李四"));
        form->btnOKClick();
        QCOMPARE(boxes.texts().last(), QStringLiteral("票据发放成功。"));
        QCOMPARE(grid->rowCount(), 0);
        QCOMPARE(child<QLineEdit>(form, "edtPZHM")->text(), QStringLiteral("2"));
        // The typed name was resolved to issuer 4, and the padded cell texts were stored as plain
        // numbers.
        QCOMPARE(db_->value(QStringLiteral("select concat(KPYBM, ':', QSHM, '-', ZZHM) from BDC_PJDT")), QStringLiteral("4:1-50"));
        form->close();
        // The deletion waits in the event queue and the test is not in an event loop, so it is
        // sent by hand. Only then is the global pointer null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!frmPJFF);
    }

    void refusalKeepsTheVoucher()
    {
        ui::ScriptedMessages boxes;
        auto *form = qobject_cast<TfrmPJFF *>(open(QStringLiteral("TfrmPJFF"), 1));
        StockVoucherRow a;
        a.PJBM = 101;
        a.ZGBM = 5;
        a.first = QStringLiteral("1");
        a.last = QStringLiteral("100");
        a.count = QStringLiteral("100");
        // Copies the kind and series, without which the ranges would not clash: 1-100 and 50-150
        // share 50 to 100. The second range also goes past the stock, yet the overlap is what gets
        // reported.
        StockVoucherRow b = a;
        b.first = QStringLiteral("50");
        b.last = QStringLiteral("150");
        form->AppendRow(a);
        form->AppendRow(b);
        child<QComboBox>(form, "cmbKPY")->setEditText(QStringLiteral("张三"));
        form->btnOKClick();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("第2段号码与前重复！请重新选择或输入。")});
        QCOMPARE(child<QTableWidget>(form, "grdPJ")->rowCount(), 2);
        // The message counts rows from 1 and the grid from 0, so the second segment is current row
        // 1.
        QCOMPARE(child<QTableWidget>(form, "grdPJ")->currentRow(), 1);
        // The first row alone would have been valid, but a voucher is booked as a whole or not at
        // all.
        QCOMPARE(db_->count(QStringLiteral("select count(*) from BDC_PJZJMXB")), 0);
        form->close();
    }

    void writeOffScreen()
    {
        ui::ScriptedMessages boxes;
        auto *form = qobject_cast<TfrmPJHX *>(open(QStringLiteral("TfrmPJHX"), 22));
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), QStringLiteral("发票核销"));
        // The grid is still empty here, and the missing write-off kind is what gets reported.
        form->btnOKClick();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("请选择核销类型！")});
        // The exit button asks first: No leaves the form open, Yes closes it.
        boxes.answer(ui::Answer::No);
        form->btnExitClick();
        QVERIFY(frmPJHX);
        boxes.answer(ui::Answer::Yes);
        form->btnExitClick();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!frmPJHX);
    }

    // The start cell's edit button picks from the stock of the row's kind and
    // series; the count cell takes digits only; Delete removes no row.
    void startPickAndGridKeys()
    {
        ui::ScriptedMessages boxes;
        auto *form = qobject_cast<TfrmPJFF *>(open(QStringLiteral("TfrmPJFF"), 1));
        form->show();
        StockVoucherRow row;
        row.PJMC = QStringLiteral("完税证");
        row.PJBM = 101;
        row.ZGBM = 5;
        row.count = QStringLiteral("10");
        // The row has a count but no first number yet, so the pick below has to supply the start
        // and bring about the end.
        form->AppendRow(row);
        QTableWidget *grid = child<QTableWidget>(form, "grdPJ");
        grid->setCurrentCell(0, 3);
        // The pick button belongs to the cell's editor, so it can be looked up only once editing
        // has begun.
        grid->editItem(grid->item(0, 3));
        auto *pick = grid->findChild<QToolButton *>(QStringLiteral("startPickButton"));
        QVERIFY(pick);
        // Stays -1 if the popup never came up, which differs from a popup that offered no rows.
        int offered = -1;
        // Tries again every 10 ms until the popup is ready for a choice. It is a std::function
        // because the callback has to pass itself to the timer.
        std::function<void()> choose = [&] {
            if (!frmPopup || !frmPopup->Waiting()) {
                QTimer::singleShot(10, choose);
                return;
            }
            offered = frmPopup->Model()->rowCount();
            frmPopup->SetCurrentRow(0);
            frmPopup->Pick();
        };
        // Queued before the click, because the popup may hold up the click until something is
        // picked.
        QTimer::singleShot(10, choose);
        QTest::mouseClick(pick, Qt::LeftButton);
        QTRY_COMPARE(grid->item(0, 3)->text(), QStringLiteral("0000000001"));
        QCOMPARE(offered, 1);
        QCOMPARE(grid->item(0, 4)->text(), QStringLiteral("0000000010"));

        // Clears away the first cell's editor if it is waiting for deletion, so the search below
        // finds the new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        grid->setCurrentCell(0, 2);
        grid->editItem(grid->item(0, 2));
        auto *count = grid->viewport()->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(count);
        count->selectAll();
        // The letter is dropped and the digit replaces the selected text, so the count is 7 and
        // the run ends at 1 + 7 - 1 = 7.
        QTest::keyClicks(count, QStringLiteral("x7"));
        QTest::keyClick(count, Qt::Key_Return);
        QTRY_COMPARE(grid->item(0, 2)->text(), QStringLiteral("7"));  // the cell takes the edit queued
        QCOMPARE(grid->item(0, 4)->text(), QStringLiteral("0000000007"));
        // The keys must reach the grid itself and not a cell editor.
        grid->setFocus();
        // Rows come from the stock pick only: no key adds or deletes one.
        for (const auto &[key, modifiers] : {std::pair{Qt::Key_Delete, Qt::KeyboardModifiers()},
                                             std::pair{Qt::Key_Delete, Qt::KeyboardModifiers(Qt::ControlModifier)},
                                             std::pair{Qt::Key_Down, Qt::KeyboardModifiers()},
                                             std::pair{Qt::Key_Insert, Qt::KeyboardModifiers()}}) {
            QTest::keyClick(grid, key, modifiers);
            QCOMPARE(grid->rowCount(), 1);
        }
        QVERIFY(boxes.texts().isEmpty());
        form->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Another workstation books the number shown meanwhile: the success box
    // stands beside the number this voucher was booked under.
    void bookedVoucherNumberShown()
    {
        ui::ScriptedMessages boxes;
        auto *form = qobject_cast<TfrmPJFF *>(open(QStringLiteral("TfrmPJFF"), 1));
        auto *number = child<QLineEdit>(form, "edtPZHM");
        QCOMPARE(number->text(), QStringLiteral("1"));
        // Takes voucher number 1 after the form has shown it. The row has operation 1, so the
        // query for operation 4 below leaves it out.
        db_->exec(QStringLiteral("insert into BDC_PJZJMXB (PZHM, XH, PJLXBM, PJBM, ZGBM, PJSL, QSHM, ZZHM, CZLX, CZYBM, "
                                 "CZSJ) values (1, 1, 2, 101, 5, 1, 500, 500, 1, 1, 1)"));
        QString shownWithMessage;
        // Reads the field while the box is up. Afterwards is too late, because by then the form
        // has moved on to the next number.
        boxes.onShow([&](const ui::Message &) { shownWithMessage = number->text(); });
        StockVoucherRow row;
        row.PJBM = 101;
        row.ZGBM = 5;
        row.first = QStringLiteral("1");
        row.last = QStringLiteral("10");
        row.count = QStringLiteral("10");
        form->AppendRow(row);
        child<QComboBox>(form, "cmbKPY")->setEditText(QStringLiteral("李四"));
        QTest::mouseClick(child<QPushButton>(form, "btnOK"), Qt::LeftButton);
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("票据发放成功。")});
        // The field goes from 1 when opened to 2 when booked, and to 3 for the next voucher.
        QCOMPARE(shownWithMessage, QStringLiteral("2"));
        QCOMPARE(db_->value(QStringLiteral("select group_concat(distinct PZHM) from BDC_PJZJMXB where CZLX = 4")),
                 QStringLiteral("2"));
        QCOMPARE(number->text(), QStringLiteral("3"));
        form->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The end number follows start and count, and goes when the count is cleared.
    void partlyCancelledRunEnd()
    {
        ui::ScriptedMessages boxes;
        QWidget *form = open(QStringLiteral("Tfrmsgpjrk"), 0);
        QVERIFY(form);
        form->show();
        auto *start = child<QLineEdit>(form, "edtQSHM");
        auto *count = child<QLineEdit>(form, "edtFS");
        auto *end = child<QLineEdit>(form, "edtZZHM");
        QTest::keyClicks(start, QStringLiteral("401"));
        QTest::keyClick(start, Qt::Key_Return);
        QTest::keyClicks(count, QStringLiteral("100"));
        QTest::keyClick(count, Qt::Key_Return);
        // The last number counts the first one in: 401 + 100 - 1 = 500.
        QCOMPARE(end->text(), QStringLiteral("500"));
        count->setFocus();
        count->selectAll();
        QTest::keyClick(count, Qt::Key_Backspace);
        QTest::keyClick(count, Qt::Key_Return);
        // An empty count must clear the end. Treated as zero it would give 401 + 0 - 1 = 400, a
        // number before the start.
        QCOMPARE(end->text(), QString());
        form->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A new unit ships its write-off kinds: a write-off books with the kind chosen.
    void writeOffWithShippedKinds()
    {
        ui::ScriptedMessages boxes;
        auto *form = qobject_cast<TfrmPJHX *>(open(QStringLiteral("TfrmPJHX"), 21));
        QVERIFY(form);
        auto *kinds = child<QComboBox>(form, "cmbHXLX");
        // The test inserts no kinds, so these five come with the new database.
        QCOMPARE(kinds->count(), 5);
        // A text that is not found gives index -1, which leaves no kind chosen.
        kinds->setCurrentIndex(kinds->findText(QStringLiteral("损毁缴销")));
        StockVoucherRow row;
        row.PJBM = 101;
        row.ZGBM = 5;
        row.first = QStringLiteral("1");
        row.last = QStringLiteral("10");
        row.count = QStringLiteral("10");
        // A write-off row names the store it takes from, here the one filled by init. The issue
        // rows above leave this out.
        row.CKBM = 10;
        row.CKLX = 1;
        form->AppendRow(row);
        QTest::mouseClick(child<QPushButton>(form, "btnOK"), Qt::LeftButton);
        // The result reads operation 2, write-off kind 3, then the range.
        QCOMPARE(db_->value(QStringLiteral("select concat(CZLX, ':', HXLX, ':', QSHM, '-', ZZHM) from BDC_PJZJMXB")),
                 QStringLiteral("2:3:1-10"));
        QCOMPARE(db_->value(QStringLiteral("select concat(QSHM, '-', ZZHM) from BDC_PJJC")), QStringLiteral("11-100"));
        form->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

QTEST_MAIN(TestStockForms)
#include "tst_stockforms.moc"
