#pragma once

#include <QString>

class QBPrinterControl;
class QBReportEngine;

// The statistical report of a report number, as a file name in the program's
// "qbrs" folder; "" for a number without report. unitRoleKind "0" (the unit
// collects on behalf) chooses the collection reports of numbers 2 and 3.
QString ReportTemplateName(int reportNo, const QString &unitRoleKind);

// The registration table or declaration print of a print kind (1-4): its file
// name in "qbrs" and the window caption. False for any other kind.
bool RegistrationPrintTemplate(int printKind, QString &templateName, QString &caption);

// ProgramDir + "qbrs/" + name; "" for an empty name.
QString ReportTemplatePath(const QString &templateName);

// What both viewers do after the template is open and its own parameters are
// given: the connection to the unit's data source, the unit name as DKDWMC,
// and the report on the viewer's one paper "Demo", whole width, at 100 %.
// logDisplay sets the control's log display on (the statistical viewer).
void ShowReportOnViewer(QBReportEngine &engine, QBPrinterControl &viewer, bool logDisplay);
