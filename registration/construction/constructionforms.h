#pragma once

#include <QString>

// Registers the menu's openers of the construction works form (both its menu
// items share it), the construction-investment form and the house split and
// merge. Called once at start-up by the registration library.
void RegisterConstructionForms();

