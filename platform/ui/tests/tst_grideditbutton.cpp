#include <QtTest>

#include <QTableWidget>
#include <QToolButton>

#include "gridkeys.h"
#include "grideditbutton.h"
#include "gridrows.h"

// The edit button of a grid's picked columns, pressed on a real grid: where
// it shows, and which presses and keys open the column's pick.
class TestGridEditButton : public QObject {
    Q_OBJECT

    std::unique_ptr<QTableWidget> grid_;
    QList<int> opened_;  // the columns whose pick opened, in order

    TGridEditButton *make(int rows)
    {
        opened_.clear();
        grid_ = std::make_unique<QTableWidget>(rows, 3);
        grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        TGridRows::Hooks h;
        h.append = [this] { grid_->setRowCount(grid_->rowCount() + 1); };
        TGridRows::Attach(grid_.get(), TGridRows::Rows::Editable, h);
        TGridEditButton *b = TGridEditButton::Attach(grid_.get(), {1, 2}, [this](int column) { opened_ << column; });
        grid_->resize(400, 200);
        grid_->show();
        return b;
    }
    void settle() { QCoreApplication::processEvents(); }

private slots:
    // The button stands on the current cell of a picked column only, at its
    // right end, and goes with the cell.
    void shownOnPickedCells()
    {
        TGridEditButton *b = make(2);
        QToolButton *button = b->Button();
        ClickGridCell(grid_.get(), 0, 0);
        settle();
        QVERIFY(button->isHidden());
        ClickGridCell(grid_.get(), 1, 1);
        settle();
        QVERIFY(button->isVisible());
        const QRect cell = grid_->visualRect(grid_->model()->index(1, 1));
        QCOMPARE(button->geometry().right(), cell.right());
        QCOMPARE(button->geometry().top(), cell.top());
        QVERIFY(cell.contains(button->geometry()));
        grid_->setColumnWidth(0, 150);
        settle();
        QCOMPARE(button->geometry().right(), grid_->visualRect(grid_->model()->index(1, 1)).right());
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(opened_, QList<int>{1});

        // A grid that takes no input shows none.
        grid_->setEnabled(false);
        settle();
        QVERIFY(button->isHidden());
        grid_->setEnabled(true);
        TGridRows::Of(grid_.get())->SetRows(TGridRows::Rows::ReadOnly);
        ClickGridCell(grid_.get(), 0, 2);
        settle();
        QVERIFY(button->isHidden());
    }

    void keys_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("opens");
        QTest::newRow("Return on a picked cell") << 1 << int(Qt::Key_Return) << 0 << true;
        QTest::newRow("keypad Enter") << 2 << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true;
        QTest::newRow("Ctrl+Return") << 2 << int(Qt::Key_Return) << int(Qt::ControlModifier) << true;
        QTest::newRow("Return on a typed cell") << 0 << int(Qt::Key_Return) << 0 << false;
        QTest::newRow("Shift+Return") << 1 << int(Qt::Key_Return) << int(Qt::ShiftModifier) << false;
        QTest::newRow("Space") << 1 << int(Qt::Key_Space) << 0 << false;
    }
    void keys()
    {
        QFETCH(int, column);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, opens);
        make(2);
        ClickGridCell(grid_.get(), 1, column);
        PressOnGrid(grid_.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(opened_, opens ? QList<int>{column} : QList<int>{});
    }

    // On a grid without rows the key begins the first row and opens the pick
    // of its first column when that one is picked.
    void emptyGridBeginsItsFirstRow()
    {
        make(0);
        TGridEditButton::Attach(grid_.get(), {0}, [this](int column) { opened_ << column; });
        grid_->setFocus();
        PressOnGrid(grid_.get(), Qt::Key_Return);
        QCOMPARE(grid_->rowCount(), 1);
        QCOMPARE(opened_, QList<int>{0});
        QCOMPARE(grid_->currentIndex(), grid_->model()->index(0, 0));
    }
};

QTEST_MAIN(TestGridEditButton)
#include "tst_grideditbutton.moc"
