#pragma once

class QComboBox;

// Opens the combo box's list at least as wide as its widest entry plus 15
// pixels, so that long names are read whole.
void WidenDropDown(QComboBox *combo);
