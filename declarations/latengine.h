#pragma once

#include <QString>

// The land appreciation tax of the real-estate projects listed in
// BDCJZY_XM_TMP with DTYZBJ = 1, in the work tables TEMP_TDFXMNSMX_FB (the
// deduction items of each project) and TEMP_TDFXMNSMX_RESULT_FB (one result
// row per project). The tables are local and hold the result until the next
// run; one workstation at a time fills them (the callers run inside the upload
// window, which needs the unit's exchange lock).
//
// Callers run them in one of these orders:
//   declaration:  PrepareLatDeductionItems, PrepareLatResults(last day of the
//                 previous month), CalcLatDeductions(false), AllocateLatDeductions(false)
//   settlement:   the same with the period's end and AllocateLatDeductions(true)
//   tax sheet:    CalcLatDeductions(true), AllocateLatDeductions(false)
//
// The data is read per project by set-based SELECTs, the arithmetic is
// latcompute.h's, and what changed is written back by bound statements.
// Each routine works outside any transaction on a query of its own; a database
// error stops it, shows its text in "信息提示" and gives false, and the
// statements already run keep their effect.

// Empties TEMP_TDFXMNSMX_FB and fills the items of every listed project: the
// land rows (11010100, one 11010101 per parcel, 11010102) for projects with
// parcels, then one row per active code of BM_KCXM for the costs (class 3)
// and the areas (class 4). XH runs from 1 over the whole table.
bool PrepareLatDeductionItems();

// Empties TEMP_TDFXMNSMX_RESULT_FB and makes one row per project of the items
// table with its income and sold area up to cutOff (yyyymmdd), land price,
// floor and saleable area and the tax already pre-levied.
bool PrepareLatResults(const QString &cutOff);

// The deduction items and their total (KCXMHJ) from the ledgers, the ratios of
// settings 800/QQGCKBL, KFQJFYBL, LXZCBL (a missing or unreadable one is 0)
// and the areas. keepEntered keeps typed 11010203, 11010204 and 11010301.
bool CalcLatDeductions(bool keepEntered);

// Shares the deductions out by area and computes the added value, rate and
// tax. Outside settlement no balance is negative.
bool AllocateLatDeductions(bool settlement);
