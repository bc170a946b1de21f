#pragma once

#include <functional>

#include <QString>

// The work tables of the comprehensive declaration for the server's current
// month: the own unit's projects (BDCJZY_XM_TMP), the template lines due this
// month with their periods, deadlines and debit dates (BM_HYMB_TMP), the
// entered materials and equipment not yet declared (JZY_JGC_TMP,
// JZY_SBKX_TMP), and the invoice income rows not yet declared (BDC_FPDYB_TMP,
// income types XMSRLXBM), the sold areas, land use tax bases and the dynamic
// pre-levy line 1080020. The land appreciation results of the projects must
// stand in TEMP_TDFXMNSMX_RESULT_FB before it runs.
//
// Entered material and equipment rows are taken by marking them XH_ZS
// 99991231 in ZS_BDC_JGCMXB_TMP and ZS_BDC_SBJKMXB_TMP; the confirmed upload
// numbers them for good. Clearing releases the marks, so a second run takes
// exactly the rows the first one took, and rows with a final number are never
// taken again.
//
// Everything runs on the select connection, one statement or batch per step,
// outside any transaction: a failed step leaves what the earlier steps wrote
// (and their marks) until the next clearing. Nothing is shown here; the
// declaration page shows "数据准备出错！" followed by the reason.

// Releases the marks of an earlier run and empties the five work tables.
// False (with the database text in reason) on any error.
bool ClearDeclarationData(QString *reason = nullptr);

// Clears, then runs the 28 steps. True when all ran. A database error sets
// ErrStep to the step's number ("1" to "28"; the writes of steps 10 and 12
// report as "9" and "11") and gives false; a failed clearing or a period code
// that yields no period or deadline gives false with ErrStep untouched.
// stepDone, when set, is called after each numbered step (for timing).
bool PrepareDeclarationData(const QString &QYNM, QString &ErrStep, QString *reason = nullptr,
                            const std::function<void(int step)> &stepDone = {});
