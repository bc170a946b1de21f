/*
 * Sends mouse and key events to a CTreeCtrlEx and checks which items end up selected, which item
 * is the caret (the tree's current item) and whether a key was consumed. Most slots build a fresh
 * Fixture, a small visible tree, so no selection carries over from one test to the next. Its run()
 * plays a short script of steps, and selected() and caret() turn the result into text that can be
 * compared. Clicks are aimed at rectangles the tree reports, so the tree must be laid out and the
 * target row visible before a step runs.
 */
#include <QToolTip>
#include <QtTest>

#include "ctreectrlex.h"

namespace {

// A
//   A1
//   A2
// B, C, D, E
struct Fixture {
    CTreeCtrlEx tree;
    Fixture()
    {
        // Tall enough for the seven rows with empty space left below them, which the steps e and b
        // need.
        tree.resize(300, 400);
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::blue);
        for (const char *name : {"A", "B", "C", "D", "E"}) {
            auto *item = new QTreeWidgetItem(QStringList{QString::fromLatin1(name)});
            // The icon gives IconRect an area to hit. The i step and the tool tip test aim at its
            // centre.
            item->setIcon(0, QIcon(pixmap));
            tree.addTopLevelItem(item);
        }
        for (const char *name : {"A1", "A2"}) {
            auto *child = new QTreeWidgetItem(QStringList{QString::fromLatin1(name)});
            child->setIcon(0, QIcon(pixmap));
            tree.topLevelItem(0)->addChild(child);
        }
        // A1 and A2 have no place on screen while A is collapsed, so clicks on them would miss.
        tree.topLevelItem(0)->setExpanded(true);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        // Gaining the focus made the first item current; start without a caret.
        tree.setCurrentItem(nullptr);
    }
    // Takes the first match in the whole tree, so names must be unique. Returns null for an
    // unknown name, which the delete test uses as its proof. Scripts must name existing items,
    // because run() uses the result unchecked.
    HTREEITEM item(const QString &name) const
    {
        const auto found = tree.findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    QPoint label(const QString &name) const { return tree.LabelRect(item(name)).center(); }
    // Lists names in the order the tree walks its selection, not the order of clicking. Clicking
    // E, then B, then A2 still reads A2,B,E.
    QString selected() const
    {
        QStringList names;
        for (HTREEITEM i = tree.GetFirstSelectedItem(); i; i = tree.GetNextSelectedItem(i))
            names << i->text(0);
        return names.join(u',');
    }
    QString caret() const { return tree.currentItem() ? tree.currentItem()->text(0) : QString(); }
    // Sends a key; true when the tree consumed it.
    bool key(int k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, k, m);
        // Events are created as accepted. Clearing the flag first means that a true result comes
        // from a handler that really took the key.
        press.setAccepted(false);
        QCoreApplication::sendEvent(&tree, &press);
        return press.isAccepted();
    }
    // Steps are separated by semicolons; each is one letter, a colon and an argument, so c:A1
    // clicks the label of A1. The case of the letter matters, and an unknown letter is skipped
    // without a failure.
    void run(const QString &script)
    {
        QWidget *v = tree.viewport();
        for (const QString &step : script.split(u';', Qt::SkipEmptyParts)) {
            // Skips the letter and the colon. For a step of one letter, such as a, this yields an
            // empty string.
            const QString arg = step.mid(2);
            switch (step[0].toLatin1()) {
            case 'c': QTest::mouseClick(v, Qt::LeftButton, {}, label(arg)); break;
            case 'C': QTest::mouseClick(v, Qt::LeftButton, Qt::ControlModifier, label(arg)); break;
            case 'S': QTest::mouseClick(v, Qt::LeftButton, Qt::ShiftModifier, label(arg)); break;
            case 'i': QTest::mouseClick(v, Qt::LeftButton, {}, tree.IconRect(item(arg)).center()); break;
            // Any argument other than Down counts as Up, here and in the two other arrow steps.
            case 'k': key(arg == u"Down" ? Qt::Key_Down : Qt::Key_Up); break;
            case '^': key(arg == u"Down" ? Qt::Key_Down : Qt::Key_Up, Qt::ControlModifier); break;
            case 'K': key(arg == u"Down" ? Qt::Key_Down : Qt::Key_Up, Qt::ShiftModifier); break;
            case 'a': key(Qt::Key_A, Qt::ControlModifier); break;
            // Collapses through the item itself, so no click changes the selection beforehand and
            // what is seen afterwards comes from the collapse.
            case 'x': item(arg)->setExpanded(false); break;
            case 'e': QTest::mouseClick(v, Qt::LeftButton, {}, QPoint(5, v->height() - 5)); break;
            case 'b': {
                // A band from the empty bottom-left corner up to the label's centre.
                const QPoint from(1, v->height() - 2), to = label(arg);
                QTest::mousePress(v, Qt::LeftButton, {}, from);
                // Built by hand so that the event reports the left button as held down. A move
                // without it would not count as dragging.
                QMouseEvent move(QEvent::MouseMove, QPointF((from + to) / 2), v->mapToGlobal(QPointF((from + to) / 2)),
                                 Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(v, &move);
                QMouseEvent move2(QEvent::MouseMove, QPointF(to), v->mapToGlobal(QPointF(to)), Qt::NoButton,
                                  Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(v, &move2);
                QTest::mouseRelease(v, Qt::LeftButton, {}, to);
                break;
            }
            }
        }
    }
};

}  // namespace

class TestProjectTree : public QObject {
    Q_OBJECT
private slots:
    // Each row starts from a tree with no selection and no caret. The caret is tracked apart from
    // the selection, since it can rest on an item that is not selected.
    void selection_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("caret");
        QTest::newRow("click selects one") << "c:B;c:D" << "D" << "D";
        QTest::newRow("ctrl adds") << "c:B;C:D" << "B,D" << "D";
        QTest::newRow("ctrl removes a selected non-caret") << "c:B;C:D;C:B" << "D" << "D";
        // Ctrl on the caret deselects D but leaves the caret there, so the caret column names an
        // item missing from the selection.
        QTest::newRow("ctrl on the caret toggles it") << "c:B;C:D;C:D" << "B" << "D";
        QTest::newRow("click on the caret of many") << "c:B;C:D;c:D" << "D" << "D";
        QTest::newRow("shift from the old caret") << "c:A1;S:C" << "A1,A2,B,C" << "C";
        // The range runs from the caret B up to A2. E lies outside it and keeps its earlier
        // selection.
        QTest::newRow("shift upwards keeps earlier") << "c:E;C:B;S:A2" << "A2,B,E" << "A2";
        // With no caret to start from, the range reaches from the clicked item to the last one, E.
        QTest::newRow("shift without a caret") << "S:C" << "C,D,E" << "C";
        QTest::newRow("shift arrows grow") << "c:B;K:Down;K:Down" << "B,C,D" << "D";
        // Going back up takes D out again: the range follows the caret and does not just grow.
        QTest::newRow("shift arrows shrink") << "c:B;K:Down;K:Down;K:Up" << "B,C" << "C";
        QTest::newRow("arrow alone") << "c:B;C:D;k:Down" << "E" << "E";
        // The caret is on B, outside the collapsed branch, so A1 and A2 are dropped and A is not
        // selected in their place. Compare the later row where the caret is on A1: there both
        // caret and selection move up to A.
        QTest::newRow("collapse deselects descendants") << "c:A1;C:A2;C:B;x:A" << "B" << "B";
        // A click on the caret's label reduces the selection to that item, as an earlier row
        // shows, but a click on its icon must leave the others selected.
        QTest::newRow("click on the caret's icon keeps many") << "c:B;C:D;i:D" << "B,D" << "D";
        QTest::newRow("ctrl arrow keeps the selection") << "c:B;C:D;^:Down" << "B,D,E" << "E";
        QTest::newRow("collapse takes the caret up") << "c:A1;x:A" << "A" << "A";
        QTest::newRow("click on empty space keeps") << "c:B;C:D;e" << "B,D" << "D";
        QTest::newRow("ctrl+A") << "c:B;a" << "A,A1,A2,B,C,D,E" << "B";
        // The band ends at the centre of C's label. C is only partly covered and stays out, the
        // earlier selection of A is dropped, and the caret lands on D.
        QTest::newRow("band") << "c:A;b:C" << "D,E" << "D";
    }

    void selection()
    {
        QFETCH(QString, script);
        Fixture f;
        QCOMPARE(f.caret(), QString());
        f.run(script);
        QTEST(f.selected(), "selected");
        QTEST(f.caret(), "caret");
        // Checks the tree's own count against the walk in selected(). Skipping empty parts makes
        // an empty selection count as 0 instead of 1.
        QCOMPARE(f.tree.GetSelectedCount(), f.selected().split(u',', Qt::SkipEmptyParts).size());
    }

    void deleteTakesEachSelectedBranchOnce()
    {
        Fixture f;
        f.run(QStringLiteral("c:A;C:A1;C:C"));
        QCOMPARE(f.selected(), QStringLiteral("A,A1,C"));
        // A1 lies inside A and disappears with it, so it must not be deleted a second time. Of the
        // five root items B, D and E remain, and A2 goes although it was never selected.
        QVERIFY(f.key(Qt::Key_Delete));
        QCOMPARE(f.tree.topLevelItemCount(), 3);
        QVERIFY(!f.item(QStringLiteral("A2")));
        QCOMPARE(f.tree.GetSelectedCount(), 0);
        // With nothing selected Delete deletes nothing but is still consumed.
        QVERIFY(f.key(Qt::Key_Delete));
        QCOMPARE(f.tree.topLevelItemCount(), 3);
        // Unbound combinations go on to the tree's own handling.
        f.run(QStringLiteral("c:B"));
        QVERIFY(!f.key(Qt::Key_Delete, Qt::ShiftModifier));
        QVERIFY(!f.key(Qt::Key_Delete, Qt::ControlModifier));
        QVERIFY(f.item(QStringLiteral("B")));
    }

    void insertAddsNewItemAsCaret()
    {
        Fixture f;
        f.run(QStringLiteral("c:A1"));
        QVERIFY(f.key(Qt::Key_Insert));
        HTREEITEM added = f.tree.currentItem();
        QCOMPARE(added->text(0), QStringLiteral("New Item"));
        // The new item becomes a sibling of the caret A1, so its parent is A. It joins the
        // selection instead of replacing it, which leaves two items selected for the next step.
        QCOMPARE(added->parent(), f.item(QStringLiteral("A")));
        QCOMPARE(f.selected(), QStringLiteral("A1,New Item"));
        // Two selected: nothing is inserted and the key is passed on.
        const int before = f.item(QStringLiteral("A"))->childCount();
        QVERIFY(!f.key(Qt::Key_Insert));
        QVERIFY(!f.key(Qt::Key_Insert, Qt::ControlModifier));
        QVERIFY(!f.key(Qt::Key_Insert, Qt::ShiftModifier));
        QCOMPARE(f.item(QStringLiteral("A"))->childCount(), before);
        QCOMPARE(f.tree.topLevelItemCount(), 5);

        // Without a caret, Insert and Ctrl+Insert add at the root level.
        Fixture g;
        // Starts from five root items and no caret, so the new one is the sixth and stands last,
        // at index 5.
        QVERIFY(g.key(Qt::Key_Insert, Qt::ControlModifier));
        QCOMPARE(g.tree.topLevelItemCount(), 6);
        QCOMPARE(g.tree.topLevelItem(5)->text(0), QStringLiteral("New Item"));
        QCOMPARE(CTreeCtrlEx::GetItemLevel(g.tree.topLevelItem(5)), 0);
        QCOMPARE(CTreeCtrlEx::GetItemLevel(g.item(QStringLiteral("A1"))), 1);
        // Levels count from 0 at the root, and a null item is also given 0.
        QCOMPARE(CTreeCtrlEx::GetItemLevel(nullptr), 0);
    }

    void refusingHooksPassTheKeyOn()
    {
        struct Refusing : CTreeCtrlEx {
            bool CanDeleteItem(HTREEITEM) override { return false; }
            bool CanInsertItem(HTREEITEM) override { return false; }
            bool CanSortItem(HTREEITEM) override { return false; }
        };
        Refusing tree;
        // Added in the wrong order on purpose, so that a sort carried out despite the refusal
        // would show.
        tree.addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("b")}));
        tree.addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("a")}));
        // A selected caret item is needed for the hooks to matter: Delete with nothing selected is
        // consumed, as the delete test shows, and would hide the refusal.
        tree.SelectCaretItem(tree.topLevelItem(0));
        for (auto [key, mods] : {std::pair{Qt::Key_Delete, Qt::NoModifier}, {Qt::Key_Insert, Qt::NoModifier}}) {
            QKeyEvent press(QEvent::KeyPress, key, mods);
            press.setAccepted(false);
            QCoreApplication::sendEvent(&tree, &press);
            QVERIFY(!press.isAccepted());
        }
        QCOMPARE(tree.topLevelItemCount(), 2);
        // Sorting is consumed even when refused, and sorts nothing then.
        QKeyEvent sort(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier);
        QCoreApplication::sendEvent(&tree, &sort);
        QCOMPARE(tree.topLevelItem(0)->text(0), QStringLiteral("b"));
    }

    // A 0 is added at the end of the root level and an A9 at the top of A, so both levels are out
    // of order. Ctrl+S with the caret on C sorts the root level and leaves A9 first. Adding Shift
    // sorts the branches below as well, which brings A1 to the top.
    void sortKeysSortTheCaretsLevel()
    {
        Fixture f;
        auto *z = new QTreeWidgetItem(QStringList{QStringLiteral("0")});
        f.tree.insertTopLevelItem(5, z);
        f.item(QStringLiteral("A"))->insertChild(0, new QTreeWidgetItem(QStringList{QStringLiteral("A9")}));
        f.run(QStringLiteral("c:C"));
        QVERIFY(f.key(Qt::Key_S, Qt::ControlModifier));
        QCOMPARE(f.tree.topLevelItem(0)->text(0), QStringLiteral("0"));
        QCOMPARE(f.item(QStringLiteral("A"))->child(0)->text(0), QStringLiteral("A9"));
        QVERIFY(f.key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier));
        QCOMPARE(f.item(QStringLiteral("A"))->child(0)->text(0), QStringLiteral("A1"));
    }

    void sortingIgnoresCaseAndKeepsStates()
    {
        Fixture f;
        for (const char *name : {"b2", "a9"})
            f.tree.addTopLevelItem(new QTreeWidgetItem(QStringList{QString::fromLatin1(name)}));
        f.run(QStringLiteral("c:B;C:D"));
        QVERIFY(f.key(Qt::Key_S, Qt::ControlModifier));
        QStringList order;
        for (int i = 0; i < f.tree.topLevelItemCount(); ++i)
            order << f.tree.topLevelItem(i)->text(0);
        // A comparison by character code would put a9 and b2 after E, because capitals come before
        // small letters there.
        QCOMPARE(order, (QStringList{"A", "a9", "B", "b2", "C", "D", "E"}));
        // A QTreeWidget forgets expansion and selection when an item is taken out and put back, so
        // a sort that moves items this way has to restore both, and the caret too.
        QVERIFY(f.item(QStringLiteral("A"))->isExpanded());
        QCOMPARE(f.selected(), QStringLiteral("B,D"));
        QCOMPARE(f.caret(), QStringLiteral("D"));
    }

    void ownerGetsRightAndDoubleClicks()
    {
        Fixture f;
        QSignalSpy right(&f.tree, &CDragTreeCtrl::itemRightClicked);
        QSignalSpy twice(&f.tree, &CDragTreeCtrl::itemDoubleClicked);
        QTest::mouseClick(f.tree.viewport(), Qt::RightButton, {}, f.label(QStringLiteral("C")));
        // Uses another item than the right click, so a signal carrying the wrong item can't pass
        // unnoticed.
        QTest::mouseDClick(f.tree.viewport(), Qt::LeftButton, {}, f.label(QStringLiteral("D")));
        QCOMPARE(right.size(), 1);
        QCOMPARE(right[0][0].value<QTreeWidgetItem *>(), f.item(QStringLiteral("C")));
        QCOMPARE(twice.size(), 1);
        QCOMPARE(twice[0][0].value<QTreeWidgetItem *>(), f.item(QStringLiteral("D")));
    }

    // Sends the help event directly instead of waiting for the mouse to hover. The two probes that
    // expect nothing come first, so no tip shown by this test can still be visible when they run.
    void toolTipsOnlyOverIconsBelowTheRoot()
    {
        Fixture f;
        auto tip = [&](const QPoint &pos) {
            QToolTip::hideText();
            QHelpEvent help(QEvent::ToolTip, pos, f.tree.viewport()->mapToGlobal(pos));
            QCoreApplication::sendEvent(f.tree.viewport(), &help);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        QCOMPARE(tip(f.tree.IconRect(f.item(QStringLiteral("B"))).center()), QString());
        // A2 is below the root, but the point is on its label and not on its icon, so no tip may
        // appear.
        QCOMPARE(tip(f.label(QStringLiteral("A2"))), QString());
        QCOMPARE(tip(f.tree.IconRect(f.item(QStringLiteral("A1"))).center()), QStringLiteral("A1"));
    }
};

// The fixtures show real widgets and so need a QApplication, which QTEST_MAIN creates when the
// program is built with the widgets module.
QTEST_MAIN(TestProjectTree)
#include "tst_projecttree.moc"
