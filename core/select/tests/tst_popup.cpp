/*
 * Drives the pick lists against a test database and checks what they return, what they write into
 * the caller's edits and what they leave on the caller's query. A call that shows its list blocks
 * until the list is answered, so a test first queues an action on a zero timer, then makes the
 * call, and the action picks or cancels while the list waits. The tests share one frmPopup, so its
 * LetterJump and LastPicked carry over from one call to the next. Popup placement is tested apart,
 * as plain arithmetic on rectangles.
 */
#include <QtTest>

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "datamodule.h"
#include "globals.h"
#include "popuppick.h"
#include "testdatabase.h"
#include "tfrmcxgpopup.h"
#include "tfrmpopup.h"

// The pick lists and their wrappers.
class TestPopup : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    // Declared after db_ and therefore destroyed before it: the data module is gone before the
    // test database goes.
    std::unique_ptr<TDM> dm_;

    // Runs action once the list waits for the user.
    void whileWaiting(TPopupListBase *list, std::function<void()> action)
    {
        // Has to be queued before the pick call, because that call blocks and the timer fires in
        // the event loop running inside it. A failed QVERIFY returns from this lambda alone, and
        // action is then not run.
        QTimer::singleShot(0, list, [list, action] {
            QVERIFY(list->Waiting() && list->isVisible());
            action();
        });
    }

    void openQuery(TMySQLQuery &q, const QString &sql)
    {
        q.SetServer(&DM->mysqlsrvrSelect);
        q.SetSQL(sql);
        q.Open();
    }

private slots:
    void initTestCase()
    {
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        // The connection globals are filled before the data module is made and ConnectAllServers
        // runs, so the program's own connections go to the test database.
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        frmPopup = new TfrmPopup;
    }

    void cleanupTestCase()
    {
        delete frmPopup;
        // Nothing in these tests creates this form directly, so it can still be null when
        // addressFind did not run; delete accepts null.
        delete frmcxgPopup;
    }

    void placing_data()
    {
        // The popup goes under the control with a gap of one pixel: a control at y 100 and 20 high
        // ends at 120, so the first case expects y 121.
        QTest::addColumn<QRect>("control");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("expected");
        // work area: 1024 x 768 at the origin
        QTest::newRow("below the control") << QRect(100, 100, 80, 20) << QSize(200, 150) << QRect(100, 121, 200, 150);
        // At x 950 a width of 200 would end at 1150, so x moves back to 1024 - 200 = 824.
        QTest::newRow("kept inside on the right") << QRect(950, 100, 60, 20) << QSize(200, 150) << QRect(824, 121, 200, 150);
        // Below would start at 721 and leave 47 pixels for a height of 150. Above there are 700,
        // so the popup ends on the control's top edge: 700 - 150 = 550.
        QTest::newRow("above near the bottom") << QRect(100, 700, 80, 20) << QSize(200, 150) << QRect(100, 550, 200, 150);
        // A height of 500 fits neither side: 300 pixels above, 768 - 321 = 447 below. The larger
        // side wins and the height is cut to it.
        QTest::newRow("cut at the bottom when below is larger")
            << QRect(100, 300, 80, 20) << QSize(200, 500) << QRect(100, 321, 200, 447);
        // Here above is the larger side, 400 pixels against 768 - 421 = 347, so the popup starts
        // at 0 and is cut to 400.
        QTest::newRow("cut at the top") << QRect(100, 400, 80, 20) << QSize(200, 700) << QRect(100, 0, 200, 400);
        QTest::newRow("no wider than the screen") << QRect(500, 100, 80, 20) << QSize(2000, 150) << QRect(0, 121, 1024, 150);
        // An empty rectangle means no control: x is (1024 - 200) / 2 = 412 and y is (768 - 100) /
        // 2 = 334.
        QTest::newRow("centred without a control") << QRect() << QSize(200, 100) << QRect(412, 334, 200, 100);
    }
    void placing()
    {
        QFETCH(QRect, control);
        QFETCH(QSize, size);
        QFETCH(QRect, expected);
        QCOMPARE(PlacePopup(control, size, QRect(0, 0, 1024, 768)), expected);
    }

    void pickOne()
    {
        TMySQLQuery q;
        openQuery(q, "select 'A01' as code");
        QLineEdit edit;
        edit.setText("A01");
        // One row equal to the edit: taken without showing the list.
        bool shown = false;
        // This timer can fire during the call only if the call enters an event loop, so shown
        // stays false when the value is taken at once. It then fires in a later wait, after the
        // check.
        QTimer::singleShot(0, [&] { shown = frmPopup->isVisible(); });
        QVERIFY(PopupPickOne(q, "code", "编码", &edit, 80, false));
        QVERIFY(!shown && !frmPopup->isVisible());
        QVERIFY(frmPopup->LetterJump);

        edit.setText("B");
        // "B" matches no row, yet the list still holds its one row: with the last argument false
        // the typed text does not narrow it.
        whileWaiting(frmPopup, [] {
            QCOMPARE(frmPopup->Model()->rowCount(), 1);
            frmPopup->Pick();
        });
        QVERIFY(PopupPickOne(q, "code", "编码", &edit, 80, false));
        QCOMPARE(edit.text(), QStringLiteral("A01"));
        QCOMPARE(frmPopup->LastPicked, QStringLiteral("A01"));

        // Cancel and an empty query change nothing.
        edit.setText("B");
        whileWaiting(frmPopup, [] { frmPopup->Cancel(); });
        QVERIFY(!PopupPickOne(q, "code", "编码", &edit, 80, false));
        QCOMPARE(edit.text(), QStringLiteral("B"));
        // An open query without rows. No action is queued, so the call has to come back by itself
        // instead of waiting for an answer.
        openQuery(q, "select 'A01' as code from dual where 1 = 0");
        QVERIFY(!PopupPickOne(q, "code", "编码", &edit, 80, false));
    }

    void selectTwoFiltersLiterally()
    {
        TMySQLQuery q;
        openQuery(q, "select 'O''Brien' as name, 1 as n union all select 'Other', 2 union all select 'Smith', 3");
        // A prefix in another case and with a quote in it: "o'b" has to match O'Brien, and the
        // quote has to be doubled in the filter text.
        std::array<QString, 2> values{"o'b", QString()};
        whileWaiting(frmPopup, [] {
            QCOMPARE(frmPopup->Model()->rowCount(), 1);
            frmPopup->Pick();
        });
        QVERIFY(frmPopup->SelectTwo(nullptr, q, {"name", "n"}, {"", ""}, {-1, -1}, values, true));
        QCOMPARE(values[0], QStringLiteral("O'Brien"));
        QCOMPARE(values[1], QStringLiteral("1"));
        QCOMPARE(q.Filter(), QStringLiteral("name like 'o''b%'"));
        // The prefix stays on the caller's query: it now holds the one row.
        QCOMPARE(q.RecordCount(), 1);
        q.First();
        QCOMPARE(q.FieldByName("name").AsString(), QStringLiteral("O'Brien"));

        // After a pick, PopupPickTwo opens without positioning or filtering.
        frmPopup->LastPicked = "O'Brien";
        QLineEdit key, second;
        // "Smith" is the third row. Because LastPicked is set, the list is still expected to open
        // with all three rows and to stand on row 0.
        key.setText("Smith");
        whileWaiting(frmPopup, [] {
            QCOMPARE(frmPopup->Model()->rowCount(), 3);
            QCOMPARE(frmPopup->Grid()->currentIndex().row(), 0);
            frmPopup->SetCurrentRow(1);
            frmPopup->Pick();
        });
        QVERIFY(PopupPickTwo(q, "name", "n", "", "", &key, &second, -1, -1, true));
        // The same query carried the prefix filter from the first half of the test; the second
        // call has to clear it.
        QCOMPARE(q.Filter(), QString());
        QCOMPARE(q.RecordCount(), 3);
        QCOMPARE(key.text() + second.text(), QStringLiteral("Other2"));
    }

    void sixMulti()
    {
        TMySQLQuery q;
        openQuery(q, "select 'S1' a, 'k1' b, 'z1' c, 'n1' d, '10.00' e, 'x' f union all "
                     "select 'S2', 'k2', 'z2', 'n2', '20.00', 'y' union all select 'S3', 'k3', 'z3', 'n3', '30.00', 'z'");
        QList<std::array<QString, 6>> handed;
        TfrmPopup::OnSixMultiPicked = [&](const QList<std::array<QString, 6>> &rows) { handed = rows; };
        std::array<QString, 6> values;
        whileWaiting(frmPopup, [] {
            auto *selection = frmPopup->Grid()->selectionModel();
            // Row 2 is selected before row 0, to show that the values are joined in the order of
            // selection, S3 before S1, and not in list order.
            selection->select(frmPopup->Model()->index(2, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            selection->select(frmPopup->Model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
            frmPopup->Pick();
        });
        QVERIFY(frmPopup->SelectSixMulti(nullptr, q, {"a", "b", "c", "d", "e", "f"}, {}, {-1, -1, -1, -1, -1, -1}, values));
        QCOMPARE(values[0], QStringLiteral("S3 \r\nS1"));
        QCOMPARE(values[4], QStringLiteral("30.00 \r\n10.00"));
        QCOMPARE(handed.size(), 2);
        // The handed rows keep that order too, so index 1 is row S1, whose sixth field is x.
        QCOMPARE(handed[1][5], QStringLiteral("x"));
        QVERIFY(frmPopup->Grid()->isColumnHidden(4));
        // The callback is static and captures the local list handed by reference, so it has to be
        // removed before this function returns.
        TfrmPopup::OnSixMultiPicked = nullptr;
    }

    void selectThreeNeedsRows()
    {
        TMySQLQuery q;
        openQuery(q, "select 'a' x, 'b' y, 'c' z from dual where 1 = 0");
        std::array<QString, 3> values;
        // Pick on a list without rows counts as no choice, and SelectThree returns false. The
        // closed query below returns false with no action queued to answer a list.
        whileWaiting(frmPopup, [] { frmPopup->Pick(); });
        QVERIFY(!frmPopup->SelectThree(nullptr, q, {"x", "y", "z"}, {}, {-1, -1, -1}, values));
        TMySQLQuery closed;
        QVERIFY(!frmPopup->SelectThree(nullptr, closed, {"x", "y", "z"}, {}, {-1, -1, -1}, values));
    }

    void letterJump()
    {
        TMySQLQuery q;
        openQuery(q, "select '北京' as city union all select '广州' union all select '上海' union all select '深圳'");
        frmPopup->LetterJump = true;
        QString value;
        whileWaiting(frmPopup, [] {
            // The letter is matched against the reading of the Chinese text. Both 上海 (row 2) and
            // 深圳 (row 3) begin with S, and the first of them is taken.
            QTest::keyClick(frmPopup->Grid(), Qt::Key_S, Qt::NoModifier);
            QCOMPARE(frmPopup->Grid()->currentIndex().row(), 2);
            QTest::keyClick(frmPopup->Grid(), Qt::Key_Q, Qt::NoModifier);  // none: the last row
            QCOMPARE(frmPopup->Grid()->currentIndex().row(), 3);
            // G is 广州 in row 1, above the current row 3, so the jump has to look at the rows above
            // as well. Return then picks it.
            QTest::keyClick(frmPopup->Grid(), Qt::Key_G, Qt::NoModifier);
            QTest::keyClick(frmPopup->Grid(), Qt::Key_Return, Qt::NoModifier);
        });
        QVERIFY(frmPopup->SelectOne(nullptr, q, "city", "", -1, value));
        QCOMPARE(value, QStringLiteral("广州"));
    }

    // The caller's form closes while its list waits: the pick is cancelled
    // and nothing of the form is touched again.
    void callerClosesUnderTheList()
    {
        TMySQLQuery q;
        openQuery(q, "select 'A' as code union all select 'B'");
        auto *form = new QWidget;
        auto *edit = new QLineEdit(form);
        form->show();
        // Deleting the form also deletes edit, its child, while PopupPickOne still holds the
        // pointer. Afterwards the test looks at the return value and the list, not at edit.
        whileWaiting(frmPopup, [form] { delete form; });
        QVERIFY(!PopupPickOne(q, "code", "", edit, -1, false));
        QVERIFY(!frmPopup->isVisible());
    }

    void addressFind()
    {
        // Three houses at two addresses: room 101 at 50%路, rooms 102 and 201 at 东路.
        db_->exec("insert into BM_DZ (DZBM, DZ, DZCJBM, DZBM_SJ, ZDCBJ, CJBJ) values (1, '50%路', 1, 0, 1, 1), (2, '东路', 1, 0, 1, 1);"
                  "insert into BDC_FCDJB (FCNM, FCLXBM, DZBM, FH, JZMJ, CZYBM, CZRQ, BDCXMNM) values "
                  "('F1', 1, 1, '101', 1, 1, 1, 'P'), ('F2', 1, 2, '102', 1, 1, 1, 'P'), ('F3', 1, 2, '201', 1, 1, 1, 'P')");
        // The text ends inside its where clause, so conditions or an order by can be appended to
        // it.
        AddressPickBaseSql = "select f.dz, e.fh, e.FCSX as state from bdc_fcdjb e, bm_dz f where e.DZBM = f.DZBM";
        TMySQLQuery q;
        openQuery(q, AddressPickBaseSql + " order by e.FCNM");
        QLineEdit key, second, third;
        third.setText("untouched");
        TfrmcxgPopup *list = nullptr;
        // "查找" pressed with the address and room typed.
        auto find = [&list](const QString &address, const QString &room) {
            auto *dz = list->findChild<QLineEdit *>("edtdz");
            auto *fh = list->findChild<QLineEdit *>("edtfh");
            // Chinese text comes through the input method, as one commit.
            dz->setText(address);
            // keyClicks adds to what the box already holds, so the room of an earlier find is
            // cleared first.
            fh->clear();
            QTest::keyClicks(fh, room);
            QTest::mouseClick(list->findChild<QPushButton *>("btnfind"), Qt::LeftButton);
        };
        // A plain timer instead of whileWaiting: frmcxgPopup may not exist before the call, so it
        // is read when the timer fires.
        QTimer::singleShot(0, [&] {
            list = frmcxgPopup;
            QCOMPARE(list->Model()->rowCount(), 3);
            // Taken literally, "%" is found in 50%路 alone; as a wildcard it would match all three
            // houses.
            find("%", "");
            QCOMPARE(list->Model()->rowCount(), 1);
            find("东", "20");
            QCOMPARE(list->Model()->rowCount(), 1);
            list->Pick();
        });
        QVERIFY(PopupPickAddress(q, "dz", "fh", "state", "地址", "房号", "状态", &key, &second, &third, 200, 50, 50));
        QCOMPARE(key.text() + "|" + second.text() + "|" + third.text(), QStringLiteral("东路|201|untouched"));
        // By the keys: the room typed and Return in its box finds (the list
        // left with that house, in focus); Return in the list takes it.
        key.clear();
        second.clear();
        openQuery(q, AddressPickBaseSql + " order by e.FCNM");
        int listed = 0;
        QTimer::singleShot(0, [&] {
            auto *fh = frmcxgPopup->findChild<QLineEdit *>("edtfh");
            QTest::keyClicks(fh, "201");
            QTest::keyClick(fh, Qt::Key_Return);
            // -1 marks a list that Return in the room box has closed, which a row count could not
            // tell apart from a find.
            listed = frmcxgPopup->Waiting() ? frmcxgPopup->Model()->rowCount() : -1;
            QTest::keyClick(frmcxgPopup->findChild<QTableView *>("DBGridEh1"), Qt::Key_Return);
        });
        QVERIFY(PopupPickAddress(q, "dz", "fh", "state", "地址", "房号", "状态", &key, &second, &third, 200, 50, 50));
        QCOMPARE(listed, 1);
        QCOMPARE(key.text() + "|" + second.text(), QStringLiteral("东路|201"));
        // A failing find keeps the list.
        key.clear();
        // The base statement now names a column that does not exist, while the caller's query is
        // opened from a full valid text. The list therefore opens, and it is the find that fails.
        AddressPickBaseSql = "select no_such_column from bdc_fcdjb e, bm_dz f where 1";
        openQuery(q, "select f.dz, e.fh, e.FCSX as state from bdc_fcdjb e, bm_dz f where e.DZBM = f.DZBM order by e.FCNM");
        QTimer::singleShot(0, [&] {
            QCOMPARE(frmcxgPopup->Model()->rowCount(), 3);
            // find works through the list pointer stored in the first pass, so this relies on the
            // same form being used again.
            find("东", "");
            QCOMPARE(frmcxgPopup->Model()->rowCount(), 3);
            frmcxgPopup->Cancel();
        });
        QVERIFY(!PopupPickAddress(q, "dz", "fh", "state", "", "", "", &key, &second, &third, 200, 50, 50));
        // The caller's query is still open with its rows.
        QVERIFY(q.Active());
        QCOMPARE(q.RecordCount(), 3);
        // The query is ordered by FCNM, so its last row is F3, room 201.
        q.Last();
        QCOMPARE(q.FieldByName("fh").AsString(), QStringLiteral("201"));
    }
};

// QTEST_MAIN runs the private slots in the order they are declared. The class has Q_OBJECT in a
// .cpp file, so its moc output is included here.
QTEST_MAIN(TestPopup)
#include "tst_popup.moc"
