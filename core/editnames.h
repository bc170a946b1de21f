#pragma once

class QWidget;

// Gives every edit of a form (line edits, combo boxes, date and number boxes,
// text boxes) the text of its label as its name for assistive technology.
// Without it a screen reader (or a robot driving the program through it)
// hears the group box's title for every edit inside the group.
//
// The label of an edit is the one its layout puts before it: the label of
// its row in a form layout, the cell to its left in a grid, the item before
// it in a row of widgets; an edit placed by hand takes the nearest label on
// its left on the same line, else the one just above it. A label beside the
// edit becomes its buddy (QLabel::setBuddy, which also gives the label's
// mnemonic to the edit); a label elsewhere gives its text as the edit's
// accessible name. Edits already named (a buddy, an accessible name) and
// edits hidden on purpose are left alone; running it again changes nothing.
void NameEditsAfterLabels(QWidget *form);

// What a user types or chooses into: a line edit, combo, date or number box,
// text box. The line edit inside a combo or date box is part of that box; an
// editor inside a grid belongs to the grid.
bool IsEdit(const QWidget *w);
