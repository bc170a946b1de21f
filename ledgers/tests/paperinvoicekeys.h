#pragma once

#include <QApplication>
#include <QComboBox>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

#include "gridkeys.h"
#include "paperinvoiceform.h"
#include "selectlistmodel.h"
#include "tfrmcheckbox.h"
#include "tfrmfkfxz.h"
#include "tfrmselect.h"
#include "waitformodal.h"

// A paper invoice put in through its window with the pointer and the keys,
// as the ledgers' "发票补录" opens it: the selection lists, the boxes, the
// head of the invoice and the grid's quiet after the typing.
namespace paperinvoicekeys {

inline TFrmselect *selectionList() { return qobject_cast<TFrmselect *>(QApplication::activeModalWidget()); }

// The open selection list: the row whose field holds value double-clicked.
inline void pickRow(const QString &field, const QString &value)
{
    TFrmselect *list = selectionList();
    QVERIFY(list);
    TSelectListModel *model = list->Model();
    const int column = int(model->FieldNames().indexOf(field));
    QTableView *grid = list->Grid();
    int shown = 0;
    while (shown < model->columnCount() && grid->isColumnHidden(shown))
        ++shown;
    for (int r = 0; r < model->rowCount(); ++r)
        if (column >= 0 && model->RowValues(r).at(column) == value) {
            DoubleClickGridCell(grid, r, shown);
            return;
        }
    QStringList offered;
    for (int r = 0; r < model->rowCount(); ++r)
        offered << model->RowValues(r).join(QLatin1Char(','));
    list->reject();
    QFAIL(qPrintable(QStringLiteral("%1 not offered in %2: %3")
                         .arg(value, model->FieldNames().join(QLatin1Char(',')), offered.join(QLatin1Char('|')))));
}

// A combo box opened with the pointer and the item with text clicked.
inline void chooseByKeys(QComboBox *box, const QString &text)
{
    QVERIFY(box);
    const int wanted = box->findText(text);
    QVERIFY2(wanted >= 0, qPrintable(text));
    QTest::mouseClick(box, Qt::LeftButton);
    QAbstractItemView *list = box->view();
    QTRY_VERIFY(list->isVisible());
    // The list takes no release in the first moment after it opens.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    const QPoint at = list->visualRect(list->model()->index(wanted, box->modelColumn())).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
    QVERIFY2(box->currentIndex() == wanted,
             qPrintable(QStringLiteral("%1: at %2 of %3, enabled %4")
                            .arg(text).arg(box->currentIndex()).arg(box->count()).arg(box->isEnabled())));
}

// The head of the invoice: the kind from its list, the code, the number, the
// first issue mark, and a person paying, picked by number from the payers'
// list.
inline void typeHead(TPaperInvoiceForm *f, const QString &kind, const QString &code, const QString &number,
                     const QString &personNumber)
{
    auto button = [f](const char *name) { return f->Control(name); };
    WhenModal(selectionList, [kind] { pickRow(QStringLiteral("PJBM"), kind); });
    QTest::mouseClick(button("btnxzfp"), Qt::LeftButton);
    chooseByKeys(static_cast<QComboBox *>(button("cbbfpdm")), code);
    QTest::mouseClick(button("edtFPHM"), Qt::LeftButton);
    QTest::keyClicks(button("edtFPHM"), number);
    auto *mark = static_cast<QComboBox *>(button("cbbkpbj"));
    mark->setFocus();
    QTest::keyClick(mark, Qt::Key_Down);

    WhenModal([] { return frmfkfxz; }, [personNumber] {
        WhenModal([] { return frmcheckbox; }, [] {
            QWidget *person = frmcheckbox->findChild<QWidget *>(QStringLiteral("rb1"));  // 个人
            QTest::mouseClick(person, Qt::LeftButton, {}, QPoint(6, person->height() / 2));
            QTest::mouseClick(frmcheckbox->findChild<QWidget *>(QStringLiteral("btn1")), Qt::LeftButton);
        });
        WhenModal(selectionList, [personNumber] { pickRow(QStringLiteral("ZJH"), personNumber); });
        QToolButton *pick = nullptr;
        for (QToolButton *b : frmfkfxz->findChildren<QToolButton *>())
            if (b->text() == QLatin1String("...") && b->isVisible())
                pick = b;
        QVERIFY(pick);
        QTest::mouseClick(pick, Qt::LeftButton);
        QTest::mouseClick(frmfkfxz->findChild<QWidget *>(QStringLiteral("btnsave")), Qt::LeftButton);
    });
    QTest::mouseClick(button("btn1"), Qt::LeftButton);
}

// After the typing: the grid's edits counted once it should be quiet, then
// saved and left. Returns the edits seen after the quiet began.
inline int saveWhenQuiet(TPaperInvoiceForm *f)
{
    QSignalSpy edits(f->Grid(), &QTableWidget::cellChanged);
    QTest::qWait(100);
    const qsizetype settled = edits.size();
    QTest::qWait(300);
    const int quiet = int(edits.size() - settled);
    QTest::mouseClick(f->Control("btnsave"), Qt::LeftButton);
    QTest::mouseClick(f->Control("Button3"), Qt::LeftButton);
    return quiet;
}

}  // namespace paperinvoicekeys
