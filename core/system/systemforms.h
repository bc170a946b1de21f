#pragma once

// Fills the transaction-client defaults and registers the openers of the
// administrator's forms of this folder with the main menu. Called once at
// start-up, after the program folder is known.
void RegisterSystemForms();
