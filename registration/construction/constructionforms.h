#pragma once

#include <QString>

// Registers the menu's openers of the construction works form (both its menu
// items share it), the construction-investment form and the house split and
// merge. Called once at start-up by the registration library.
void RegisterConstructionForms();

// "打印" of the project forms: opens the registration report viewer
// (Tfrmdjbbcx, through the opener registry, made without owner) for the
// project key and the print kind, handed over in RegistrationReportProjectCode
// and RegistrationReportPrintKind before it is made. Nothing happens while a
// viewer is open; without a viewer in the program the operator is told so.
void OpenRegistrationReport(const QString &projectKey, int printKind);

// The pick buttons of the project forms: the selection dialog on table, with
// its search captions (as many as "," separates), the fields shown and the
// condition, on page pageId. True when it closed with OK (SelectParams.Result
// holds the row).
bool PickFromList(const QString &title, const QString &table, const QString &captions, const QString &fields,
                  const QString &where, int pageId);
