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

// "打印" of the project forms: without a project (key empty or "-1") the
// operator is asked to choose one first; else opens the registration report
// viewer (Tfrmdjbbcx, through the opener registry, made without owner) for
// the project key and the print kind, handed over in
// RegistrationReportProjectCode and RegistrationReportPrintKind before it is
// made. Nothing happens while a viewer is open; without a viewer in the
// program the operator is told so.
void OpenRegistrationReport(const QString &projectKey, int printKind);

// The pick buttons of the project forms: the selection dialog on table, with
// its search captions (as many as "," separates), the fields shown and the
// condition, on page pageId. True when it closed with OK (SelectParams.Result
// holds the row).
bool PickFromList(const QString &title, const QString &table, const QString &captions, const QString &fields,
                  const QString &where, int pageId);
