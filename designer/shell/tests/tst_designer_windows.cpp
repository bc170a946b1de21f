/*
 * Exercises the designer's small windows, toolbars and combo fillers through QtTest, mostly by
 * building real widgets and reading their state back. The cases make their own widgets and share
 * no fields, so data passes between functions only from the gradient's height table to its test.
 * The splash window is the exception in kind: its state sits behind static calls, which makes its
 * result depend on what has run earlier in the process. Where a window reacts to input, the test
 * sends synthetic key events and then checks the resulting text or visibility.
 */
#include <QtTest>

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "cdropdowntoolbar.h"
#include "choverbutton.h"
#include "cinputbox.h"
#include "coutputbar.h"
#include "cprogressdlg.h"
#include "csplashwnd.h"
#include "messages.h"

// The designer's small windows and toolbars.
class TestDesignerWindows : public QObject {
    Q_OBJECT
private slots:
    // The focus is put in another window first, so the lines have to arrive in the bar without it
    // holding the keyboard focus.
    void outputBarAppendsLines()
    {
        QWidget other;
        auto *elsewhere = new QLineEdit(&other);
        COutputBar bar(QStringLiteral("输出"));
        bar.show();
        other.show();
        QApplication::setActiveWindow(&bar);
        elsewhere->setFocus();
        bar.AddLine(QStringLiteral("第一行"));
        bar.AddLine(QStringLiteral("second"));
        QCOMPARE(bar.OutputField()->toPlainText(), QString("第一行\nsecond\n"));
        // The caret must end up behind the last newline: 3 + 1 + 6 + 1 characters put it at
        // position 11, the length of the text.
        QCOMPARE(bar.OutputField()->textCursor().position(), bar.OutputField()->toPlainText().size());
        // Added lines must leave nothing on the undo stack, so output cannot be taken back like
        // typed text.
        QVERIFY(!bar.OutputField()->document()->isUndoAvailable());
        QCOMPARE(bar.TabContainer()->tabText(0), QString("输出"));
        bar.StyleDispl(0x8001);
        QCOMPARE(bar.Look(), 0x8001);
    }

    // QtTest pairs this table with hoverGradient() by the _data suffix and runs that slot once per
    // row. The column name must match the one given to QFETCH.
    void hoverGradient_data()
    {
        QTest::addColumn<int>("height");
        QTest::newRow("1") << 1;
        QTest::newRow("19") << 19;
        QTest::newRow("63") << 63;
        QTest::newRow("200") << 200;
    }
    void hoverGradient()
    {
        // Integer division decides the first row: height 1 gives 126, capped to 63; height 19
        // gives 6; height 63 gives 2; height 200 gives 0.
        QFETCH(int, height);
        // Rows run from the top edge (2) to h + 2: the first row uses 126/h,
        // every row from y = h on uses 63, and no step ever exceeds 63.
        QCOMPARE(CHoverButton::FillStep(2, height), std::min(126 / height, 63));
        // The loop runs two rows past the height to reach the cap. At height 19 and row 21 a plain
        // 63 * y / height would be 69, yet 63 is expected.
        for (int y = 2; y <= height + 2; ++y) {
            QVERIFY(CHoverButton::FillStep(y, height) <= 63);
            if (y >= height)
                QCOMPARE(CHoverButton::FillStep(y, height), 63);
        }
        // A height of zero must yield step 0 rather than a division by zero.
        QCOMPARE(CHoverButton::FillStep(5, 0), 0);
    }

    void hoverColours()
    {
        // Step 63 of each look: red/green and blue fall at their own rates.
        QCOMPARE(CHoverButton::FillColor(63, true, true), QColor(240, 240, 234));
        // From white, step 63 takes 15 off red and green when the first flag is set and 21 when it
        // is not; blue loses 21, 15 or 12 depending on both flags.
        QCOMPARE(CHoverButton::FillColor(63, true, false), QColor(240, 240, 243));
        QCOMPARE(CHoverButton::FillColor(63, false, true), QColor(234, 234, 240));
        QCOMPARE(CHoverButton::FillColor(63, false, false), QColor(234, 234, 243));
        QCOMPARE(CHoverButton::FillColor(0, false, false), QColor(255, 255, 255));
        CHoverButton button(QStringLiteral("确定"));
        button.resize(80, 24);
        // grab() renders the button into a pixmap, so the paint code runs without the button being
        // shown.
        QVERIFY(!button.grab().isNull());
    }

    void progressWindow()
    {
        QWidget owner;
        owner.resize(400, 300);
        owner.show();
        auto *dlg = new CProgressDlg(&owner);
        QVERIFY(dlg->windowFlags() & Qt::FramelessWindowHint);
        dlg->show();
        QCOMPARE(dlg->Pos(), 0);
        dlg->SetPos(40);
        QCOMPARE(dlg->Pos(), 40);
        dlg->SetPos(100);
        // Reaching 100 must leave the dialog alive, as it is still read here and deleted by the
        // test afterwards.
        QCOMPARE(dlg->Pos(), 100);
        delete dlg;
    }

    void fontSizes()
    {
        QComboBox combo;
        FillFontSizeCombo(&combo, QString());
        QCOMPARE(combo.count(), 22);
        QCOMPARE(combo.itemText(0), QString("8"));
        QCOMPARE(combo.itemText(3), QString("12"));
        QCOMPARE(combo.itemText(21), QString("96"));
        // Filling an empty QComboBox makes its first item current by itself, so -1 means the fill
        // has to clear the selection when no size matches.
        QCOMPARE(combo.currentIndex(), -1);
        QComboBox chosen;
        FillFontSizeCombo(&chosen, QStringLiteral("14"));
        QCOMPARE(chosen.currentText(), QString("14"));
    }

    void fontNamesListedOnce()
    {
        const QStringList families = QFontDatabase::families();
        QVERIFY(!families.isEmpty());
        // A face whose upper-case spelling differs from it (a family named only
        // in digits and capitals, such as "C059", cannot show the fold).
        QString face;
        for (const QString &family : families) {
            // Qt may report a family as "Name [Foundry]"; only the part before the bracket is used
            // as the face name.
            const QString name = family.section(QStringLiteral(" ["), 0, 0);
            if (name.toUpper() != name) {
                face = name;
                break;
            }
        }
        if (face.isEmpty())
            QSKIP("no installed font family has lower-case letters in its name");
        QComboBox combo;
        combo.addItem(face.toUpper());  // already there in another case
        FillFontNameCombo(&combo, face);
        QStringList folded;
        for (int i = 0; i < combo.count(); ++i)
            folded << combo.itemText(i).toCaseFolded();
        // removeDuplicates() returns how many entries it dropped, so 0 means that no two names
        // differ only in case.
        QCOMPARE(folded.removeDuplicates(), 0);
        QCOMPARE(combo.findText(face, Qt::MatchExactly | Qt::MatchCaseSensitive), -1);
        QCOMPARE(combo.currentIndex(), -1);  // the exact name is not listed

        QComboBox fresh;
        FillFontNameCombo(&fresh, face);
        QCOMPARE(fresh.currentText(), face);
        for (int i = 1; i < fresh.count(); ++i)  // sorted without regard to case
            QVERIFY(fresh.itemText(i - 1).compare(fresh.itemText(i), Qt::CaseInsensitive) <= 0);

        // A face listed before the fill is kept, not selected.
        QComboBox listed;
        listed.addItem(face);
        FillFontNameCombo(&listed, face);
        QCOMPARE(listed.findText(face, Qt::MatchExactly | Qt::MatchCaseSensitive), listed.findText(face));
        QCOMPARE(listed.currentIndex(), -1);
        for (int i = 0; i < fresh.count(); ++i)
            if (QFontDatabase::isSmoothlyScalable(fresh.itemText(i)))
                QCOMPARE(fresh.itemData(i).toInt(), -135);
    }

    void imageStrips()
    {
        // The colour of the first stored pixel (bottom-left) is transparent.
        QImage strip(48, 16, QImage::Format_RGB32);
        strip.fill(qRgb(255, 0, 255));
        // Column 20 lies in the second 16-pixel picture, at 20 - 16 = 4, which is where the black
        // pixel is looked for below.
        strip.setPixel(20, 5, qRgb(0, 0, 0));
        const QList<QPixmap> images = CDropDownToolBar::SplitStrip(strip, 16);
        QCOMPARE(images.size(), 3);
        const QImage second = images[1].toImage();
        QCOMPARE(qAlpha(second.pixel(0, 0)), 0);
        QCOMPARE(second.pixel(4, 5), qRgb(0, 0, 0));
        // A 48-pixel strip holds no whole picture of width 64, so the result is an empty list.
        QVERIFY(CDropDownToolBar::SplitStrip(strip, 64).isEmpty());

        // Every toolbar's strips hold one picture per button.
        for (const auto &[bar, normal, disabled] : {std::tuple{129, 156, 157}, {130, 158, 159}, {160, 162, 163},
                                                    {168, 164, 165}, {172, 166, 167}, {226, 229, 228}}) {
            QList<int> ids = CDropDownToolBar::ToolBarButtons(bar);
            // Entries of 0 in the button list have no picture, so they must go before counting.
            // Five remaining ids, for example, need a strip 80 pixels wide.
            ids.removeAll(0);
            QCOMPARE(ToolBarBitmap(normal).width(), 16 * int(ids.size()));
            QCOMPARE(ToolBarBitmap(disabled).width(), 16 * int(ids.size()));
        }
    }

    void imageListsOptional()
    {
        QList<QAction *> actions;
        // The actions have no parent, so the test keeps them in a list and deletes them itself at
        // the end.
        auto actionFor = [&actions](int id) {
            auto *a = new QAction(QString::number(id));
            actions << a;
            return a;
        };
        CDropDownToolBar bar(QStringLiteral("常用"));
        QVERIFY(bar.LoadToolBar(129, actionFor));
        // An image list id of 0 means that list is left out and loading still succeeds. An id that
        // cannot be loaded, such as 999 or 998 below, makes the call fail even when it is the last
        // one.
        QVERIFY(bar.LoadImageLists(16, 156, 0, 0));
        QAction *save = bar.ButtonAction(57603);
        QVERIFY(save);
        QVERIFY(!save->icon().isNull());
        // With those lists left out, the icon must carry no pixmap of its own for the Active mode.
        QVERIFY(save->icon().availableSizes(QIcon::Active).isEmpty());
        QVERIFY(!bar.LoadImageLists(16, 999, 0, 0));
        QVERIFY(!bar.LoadImageLists(16, 156, 0, 998));
        CDropDownToolBar unknown(QStringLiteral("x"));
        QVERIFY(!unknown.LoadToolBar(4711, actionFor));
        qDeleteAll(actions);
    }

    void inputBoxReturnsTypedLines()
    {
        CInputBox box;
        QString result = QStringLiteral("unchanged");
        // Connected before Show(), which does not return until the box is closed. The typing
        // therefore has to happen inside this handler, and accept() is what lets Show() finish
        // with IDOK.
        connect(&box, &CInputBox::shown, this, [&box] {
            box.InputField()->insertPlainText(QStringLiteral("第一行"));
            QTest::keyClick(box.InputField(), Qt::Key_Return);  // a new line, not OK
            QVERIFY(box.Box()->isVisible());
            QTest::keyClicks(box.InputField(), QStringLiteral("two"));
            box.Box()->accept();
        });
        QCOMPARE(box.Show(QStringLiteral("请输入："), &result), IDOK);
        QCOMPARE(result, QString("第一行\ntwo"));
    }

    void splashSwallowsFirstKey()
    {
        QWidget frame;
        auto *edit = new QLineEdit(&frame);
        frame.show();
        edit->setFocus();
        // Splash state is static to the class and the window appears at most once per process, so
        // another test showing it earlier would break this one.
        CSplashWnd::EnableSplash(true);
        CSplashWnd::ShowSplash(&frame);
        QVERIFY(CSplashWnd::Current());
        // The key goes to the edit field, not to the splash, and must still be caught: it closes
        // the splash and leaves no text behind.
        QTest::keyClick(edit, Qt::Key_A);
        QVERIFY(edit->text().isEmpty());
        // The splash may vanish only after events have been processed, so this polls instead of
        // checking once. The next key must then reach the field as usual.
        QTRY_VERIFY(!CSplashWnd::Current());
        QTest::keyClick(edit, Qt::Key_B);
        QCOMPARE(edit->text(), QString("b"));
        // At most once per run.
        CSplashWnd::ShowSplash(&frame);
        QVERIFY(!CSplashWnd::Current());
    }
};

// QTEST_MAIN creates the QApplication the widgets need. The moc include after it is required
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestDesignerWindows)
#include "tst_designer_windows.moc"
