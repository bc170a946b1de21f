#pragma once

#include <QString>

class QComboBox;

// Opens the combo box's list at least as wide as its widest entry plus 15
// pixels, so that long names are read whole.
void WidenDropDown(QComboBox *combo);

// Chooses the entry of a code in a name/code combo pair; none when the code
// is empty or missing.
void SelectCodeEntry(QComboBox *nameCombo, QComboBox *codeCombo, const QString &code);
