#pragma once

#include <QString>

// Results the registration dialogs hand to their callers. They are never
// cleared: a caller reads them only after its dialog ended with OK.
extern QString AddedPartyIdNo;
extern QString AddedPartyName;
extern QString AddedPartyAddress;
extern QString AddedPartyIdType;
extern QString AddedLandCode;
// The address the address picker handed back (code as decimal text, name).
extern QString PickedAddressCode;
extern QString PickedAddressText;

// Registers the menu's openers of the registration forms and the selection
// dialog's "新增" for land and for persons. Called once at start-up.
void RegisterRegistrationForms();
