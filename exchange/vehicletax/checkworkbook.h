#pragma once

#include <QString>
#include <QStringList>

class QDateTime;

class TClientDataSet;

// The check-result workbook of a vehicle-tax load: the loaded rows in the
// import's own column layout (serial number plus the 30 columns), the titles
// filled blue, every cell its row's ImportErrorList entry names filled red, so
// that the operator can correct the source workbook and load it again.

// The workbook's column titles, 1 to 31.
const QStringList &CheckWorkbookTitles();

// The workbook's name for a load checked at the given local time:
// "车船税校验结果" + yyyymmddhhmmss + ".xlsx".
QString CheckWorkbookFileName(const QDateTime &when);

// The folder the workbooks go to: the program's per-user data folder (made
// when missing), as an installed program folder is not writable.
QString CheckWorkbookFolder();

// Writes rows (from the first, in their order; the cursor is left on the
// last) with entries[i] belonging to row i + 1. The file appears only once it
// is complete (a temporary file renamed): a failure leaves no file and an
// earlier file of the same name as it was. False with the reason in *error;
// started is cleared when the writer could not even begin.
bool WriteCheckWorkbookFile(const QString &path, TClientDataSet &rows, const QStringList &entries,
                            QString *error = nullptr, bool *started = nullptr);
