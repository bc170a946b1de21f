#pragma once

#include <QString>

// Registers the menu's openers of the construction works form (both its menu
// items share it), the construction-investment form and the house split and
// merge. Called once at start-up by the registration library.
void RegisterConstructionForms();

// The pick buttons of the project forms: the selection dialog on table, with
// its search captions (as many as "," separates), the fields shown and the
// condition, on page pageId. True when it closed with OK (SelectParams.Result
// holds the row).
bool PickFromList(const QString &title, const QString &table, const QString &captions, const QString &fields,
                  const QString &where, int pageId);
