#pragma once

#include <functional>

#include <QString>

// The tax bases of the prepared template lines (BM_HYMB_TMP) from the income
// rows (BDC_FPDYB_TMP), the materials and the equipment of the running
// declaration, and from them the main sheet BDCJZY_ZHSBZB_TMP: one row per
// tax item, period, rate, finance area, deadline, budget level, withholding
// mark and debit date, with the summed base and tax.
//
// Main lines take their base from the income rows of their project (and
// house) by formula JSGSBM: 0 (business tax, item group 102), 5 and 13; a
// project whose main bases sum to a negative amount gets FLAG 1 on those main
// lines, which then count 0 in the sheet and give their dependent lines 0.
// Dependent lines follow their main line: 1 the main tax (base x rate), 2 the
// main base, 12 the main base x the line's share BL; any other formula 0.
// Every line's tax is rounded to cents before it is summed, so that the sheet
// equals the sum of what each line would pay.
//
// When no project is declared, the sheet gets one zero line per group of all
// due lines and ZeroDeclaration becomes true; the upload then sends the zero
// declaration. Everything runs on the select connection, outside any
// transaction, one statement or batch per numbered step.

// True after a computation that found nothing to declare and wrote the zero
// lines; false after one that found lines. A failed computation leaves it as
// it was unless it failed in the last step.
extern bool ZeroDeclaration;

// Runs the 13 steps. True when all ran; a database error stops the run with
// ErrStep := the step's number ("1" to "13") and false, keeping what the
// earlier steps wrote (after step 11 the sheet is empty). stepDone, when set,
// is called after each numbered step (for timing).
bool CalcDeclarationSummary(QString &ErrStep, QString *reason = nullptr,
                            const std::function<void(int step)> &stepDone = {});
