#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>
#include <QPushButton>
#include <QtTest>

#include "gridkeys.h"
#include "journeycase.h"
#include "tfrmcheckbox.h"
#include "tfrmcxgpopup.h"
#include "tfrmpopup.h"
#include "tfrmselect.h"
#include "tfrmselectfskf.h"

// The steps of a self-issued real-estate invoice that more than one journey
// takes: the payer picked through the form's "..." and a line typed into its
// grid.
class RealEstateJourney : public JourneyCase {
protected:
    // The first non-empty entry of a list, chosen by the arrow key.
    static void chooseFirst(QComboBox *list)
    {
        list->setFocus();
        for (int i = 0; i < list->count() && list->currentText().trimmed().isEmpty(); ++i)
            QTest::keyClick(list, Qt::Key_Down);
    }

    // A buyer through the person register: the number (leaving it fills the
    // birth date and sex), the name, the address, the first education and
    // nationality, saved. The register stays open for the caller.
    void registerPerson(const QString &idNumber, const QString &name, const QString &address)
    {
        QVERIFY(chooseMenu({"登记管理", "自然人登记"}));
        QWidget *form = activeForm();
        QVERIFY(form && form->inherits("Tfrmzrrdj"));
        auto *number = child<QLineEdit>(form, "edtzjh");
        number->setFocus();
        replaceText(number, idNumber);
        QTest::keyClick(number, Qt::Key_Tab);
        replaceText(child<QLineEdit>(form, "edtxm"), name);
        replaceText(child<QLineEdit>(form, "edtjtzz"), address);
        for (const char *list : {"cbbwhcd", "cbbgj"}) {
            auto *box = child<QComboBox>(form, list);
            QVERIFY(box && box->count() > 0);
            chooseFirst(box);
        }
        const int from = boxes_->shown().size();
        answerQuestion(ui::Answer::Yes);
        click(child<QPushButton>(form, "btnsave"));
        QVERIFY2(boxes_->texts().mid(from).contains(QStringLiteral("保存成功！")), qPrintable(lastBoxes(from)));
    }

    // The payer through "...": the person side, the person's row of the
    // selection list, OK.
    void pickPersonPayer(QWidget *invoiceForm, const QString &idNumber)
    {
        auto chosen = whenModal<TFrmselectfskf>([this, idNumber](TFrmselectfskf *dialog) {
            auto kind = whenModal<Tfrmcheckbox>([](Tfrmcheckbox *box) {
                settle();
                // the person side: a radio button takes a press on its mark or
                // text only, and the middle of its stretched box is neither
                auto *person = child<QRadioButton>(box, "rb1");  // 个人
                QTest::mouseClick(person, Qt::LeftButton, {}, QPoint(6, person->height() / 2));
                QTest::mouseClick(child<QPushButton>(box, "btn1"), Qt::LeftButton);
            });
            auto picked = whenModal<TFrmselect>([idNumber](TFrmselect *select) {
                settle();
                const int row = rowShowing(select->Grid(), idNumber);
                if (row < 0) {
                    select->reject();
                    return;
                }
                doubleClickRow(select->Grid(), row);
            });
            QTest::mouseClick(child<QToolButton>(dialog, "btnPayerLookup"), Qt::LeftButton);
            settle();
            QTest::mouseClick(child<QPushButton>(dialog, "btnOK"), Qt::LeftButton);
            settle();
            if (dialog->isVisible())  // the person was not taken: leave, the caller fails
                QTest::mouseClick(child<QPushButton>(dialog, "btnExit"), Qt::LeftButton);
        });
        click(child<QToolButton>(invoiceForm, "btn1"));
        QVERIFY(*chosen);
    }

    // One line of the grid: the project (the first line's), the house by its
    // room, the nature 售房款, the area type and the amount typed.
    void typeLine(QTableWidget *grid, int row, const QString &room, const QString &amount)
    {
        auto project = pickWhenListed([] { return static_cast<TPopupListBase *>(frmPopup); }, QString());
        if (grid->rowCount() == 0)
            DoubleClickFirstRow(grid, 0);
        else
            DoubleClickGridCell(grid, row, 0);
        settle();
        QVERIFY2(*project, "no project offered");
        auto house = pickWhenListed([] { return static_cast<TPopupListBase *>(frmcxgPopup); }, room);
        DoubleClickGridCell(grid, row, 2);
        settle();
        QVERIFY2(*house, qPrintable("house " + room + " not offered"));
        auto nature = pickWhenListed([] { return static_cast<TPopupListBase *>(frmPopup); }, QStringLiteral("售房款"));
        DoubleClickGridCell(grid, row, 7);
        settle();
        QVERIFY2(*nature, "售房款 not offered");
        DoubleClickGridCell(grid, row, 3);  // the area type, picked from its list
        auto *areaKind = grid->viewport()->findChild<QComboBox *>();
        QVERIFY(areaKind);
        QTest::keyClick(areaKind, Qt::Key_Return);
        settle();
        QVERIFY(TypeIntoGridCell(grid, row, 6, amount));
        settle();
    }

    // The same line with the keyboard alone, on the grid's current line (the
    // grid has the focus): each pick opened from its cell by a key (Return;
    // for the nature Ctrl+Return, the grid's key for the cell's edit button)
    // and its row taken with Return in the list; the area type chosen in its
    // cell's list (F2, Return) and the amount typed (F2, the digits, Return).
    void typeLineByKeys(QTableWidget *grid, const QString &room, const QString &amount)
    {
        QCOMPARE(QApplication::focusWidget(), grid);
        auto project = takeWhenListed([] { return static_cast<TPopupListBase *>(frmPopup); }, QString());
        QVERIFY(MoveToGridColumn(grid, 0));
        QVERIFY(pressKey(Qt::Key_Return));
        settle();
        QVERIFY2(*project, "no project taken");
        QCOMPARE(QApplication::focusWidget(), grid);  // back in the grid for the next key
        const int row = grid->currentRow();

        auto house = takeWhenListed([] { return static_cast<TPopupListBase *>(frmcxgPopup); }, room);
        QVERIFY(MoveToGridColumn(grid, 2));
        QVERIFY(pressKey(Qt::Key_Return));
        settle();
        QVERIFY2(*house, qPrintable("house " + room + " not taken"));

        auto nature = takeWhenListed([] { return static_cast<TPopupListBase *>(frmPopup); }, QStringLiteral("售房款"));
        QVERIFY(MoveToGridColumn(grid, 7));
        QVERIFY(pressKey(Qt::Key_Return, Qt::ControlModifier));
        settle();
        QVERIFY2(*nature, "售房款 not taken");

        QVERIFY(MoveToGridColumn(grid, 3));
        QVERIFY(pressKey(Qt::Key_F2));
        QVERIFY(qobject_cast<QComboBox *>(QApplication::focusWidget()));
        QVERIFY(pressKey(Qt::Key_Return));
        settle();
        QCOMPARE(grid->item(row, 3)->text(), QStringLiteral("建筑面积"));

        QVERIFY(MoveToGridColumn(grid, 6));
        QVERIFY(pressKey(Qt::Key_F2));
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        QTest::keyClicks(editor, amount);
        QVERIFY(pressKey(Qt::Key_Return));
        settle();
        QCOMPARE(QApplication::focusWidget(), grid);
    }
};
