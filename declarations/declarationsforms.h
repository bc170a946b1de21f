#pragma once

// Registers the openers of this library's forms with the core's registry:
// the statistical report viewer "TFrmBB" (the menu sets ReportNo first) and
// the registration print viewer "Tfrmdjbbcx" (the project forms hand over
// RegistrationReportProjectCode and RegistrationReportPrintKind); and fills
// the settlement page of the upload window in the exchange's services table.
void RegisterDeclarationsForms();
