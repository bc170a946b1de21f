#include <QtTest>

#include <QStringList>
#include <QTableWidget>

#include "gridkeys.h"
#include "gridrows.h"
#include "messages.h"

// The row keys every editable grid shares, pressed on a real grid over a
// list of rows: what each key does on an editable, a no-append and a
// read-only grid, and what the hooks are told.
class TestGridRows : public QObject {
    Q_OBJECT

    QStringList rows_;       // the form's data
    QStringList told_;       // posts and cancels, in order
    bool valid_ = true;      // the current row's checks
    std::unique_ptr<QTableWidget> grid_;

    void redraw()
    {
        grid_->setRowCount(int(rows_.size()));
        for (int r = 0; r < rows_.size(); ++r)
            grid_->setItem(r, 0, new QTableWidgetItem(rows_.at(r)));
    }
    TGridRows *make(TGridRows::Rows kind)
    {
        rows_ = {QStringLiteral("a"), QStringLiteral("b")};
        told_.clear();
        valid_ = true;
        grid_ = std::make_unique<QTableWidget>(0, 2);
        TGridRows::Hooks h;
        h.append = [this] {
            rows_ << QString();
            redraw();
        };
        h.remove = [this](int row) {
            rows_.removeAt(row);
            redraw();
        };
        h.rowValid = [this](int) {
            if (!valid_)
                ShowInfo(QStringLiteral("当前行输入不完整或非法！"));
            return valid_;
        };
        h.post = [this](int row) { told_ << QStringLiteral("post %1").arg(row); };
        h.cancel = [this](int row) { told_ << QStringLiteral("cancel %1").arg(row); };
        redraw();
        TGridRows *g = TGridRows::Attach(grid_.get(), kind, h);
        grid_->show();
        ClickGridCell(grid_.get(), 1, 0);
        return g;
    }

private slots:
    void keys_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("afterDown");
        QTest::addColumn<int>("afterInsert");
        QTest::addColumn<int>("afterCtrlDelete");
        QTest::newRow("editable") << int(TGridRows::Rows::Editable) << 3 << 4 << 3;
        QTest::newRow("no append") << int(TGridRows::Rows::NoAppend) << 2 << 2 << 1;
        QTest::newRow("read-only") << int(TGridRows::Rows::ReadOnly) << 2 << 2 << 2;
    }
    // Down on the last row, Insert, then Ctrl+Delete answered OK.
    void keys()
    {
        QFETCH(int, kind);
        QFETCH(int, afterDown);
        QFETCH(int, afterInsert);
        QFETCH(int, afterCtrlDelete);
        ui::ScriptedMessages boxes;
        make(TGridRows::Rows(kind));
        PressOnGrid(grid_.get(), Qt::Key_Down);
        QCOMPARE(rows_.size(), afterDown);
        QCOMPARE(grid_->currentRow(), afterDown - 1);
        PressOnGrid(grid_.get(), Qt::Key_Insert);
        QCOMPARE(rows_.size(), afterInsert);
        boxes.answer(ui::Answer::Ok);
        PressOnGrid(grid_.get(), Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(rows_.size(), afterCtrlDelete);
        if (afterCtrlDelete != afterInsert)
            QCOMPARE(boxes.texts(), QStringList{QStringLiteral("是否删除当前记录?")});
        else
            QVERIFY(boxes.texts().isEmpty());
    }

    // The row's checks refuse the next row; the question declined keeps the
    // row; Esc cancels the current row; leaving a row posts it.
    void refusalsCancelAndPost()
    {
        ui::ScriptedMessages boxes;
        make(TGridRows::Rows::Editable);
        valid_ = false;
        PressOnGrid(grid_.get(), Qt::Key_Down);
        QCOMPARE(rows_.size(), 2);
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("当前行输入不完整或非法！")});
        boxes.clear();
        boxes.answer(ui::Answer::Cancel);
        PressOnGrid(grid_.get(), Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(rows_.size(), 2);
        told_.clear();
        PressOnGrid(grid_.get(), Qt::Key_Escape);
        QCOMPARE(told_, QStringList{QStringLiteral("cancel 1")});
        told_.clear();
        PressOnGrid(grid_.get(), Qt::Key_Up);
        QCOMPARE(told_, QStringList{QStringLiteral("post 1")});
    }

    // A double click on an empty grid gives it its first row and goes on to
    // that row's cell.
    void emptyGridOffersItsFirstRow()
    {
        make(TGridRows::Rows::Editable);
        rows_.clear();
        redraw();
        QModelIndex opened;
        connect(grid_.get(), &QAbstractItemView::doubleClicked, this, [&opened](const QModelIndex &i) { opened = i; });
        DoubleClickFirstRow(grid_.get(), 1);
        QCOMPARE(rows_.size(), 1);
        QCOMPARE(opened.row(), 0);
        QCOMPARE(opened.column(), 1);
    }
};

QTEST_MAIN(TestGridRows)
#include "tst_gridrows.moc"
