/*
 * Helpers for combo boxes: one widens the drop-down list, the other keeps a name combo and its
 * code combo on the same row.
 */
#include "constructionwidgets.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>

#include "dictionary.h"

void WidenDropDown(QComboBox *combo)
{
    const QFontMetrics metrics(combo->view()->font());
    int widest = 0;
    for (int i = 0; i < combo->count(); ++i)
        widest = qMax(widest, metrics.horizontalAdvance(combo->itemText(i)));
    combo->view()->setMinimumWidth(widest + 15);
}

void SelectCodeEntry(QComboBox *nameCombo, QComboBox *codeCombo, const QString &code)
{
    // Index -1 clears both selections.
    const int index = code.isEmpty() ? -1 : ComboIndexOf(codeCombo, code);
    codeCombo->setCurrentIndex(index);
    nameCombo->setCurrentIndex(index);
}
