#pragma once

#include <functional>

#include <QHash>
#include <QString>
#include <QStringList>

#include "money.h"

// The rows of an insurer's vehicle-tax workbook as the withholding table
// ZS_CCDKDJ takes them, and the checks every row passes before the bureau sees
// it. Plain functions: the import dialog feeds them sheet rows, the tests feed
// them tables.

// Stored in a numeric or number-text column whose cell is not a number.
constexpr qint64 NotANumber = -999999;
// Stored in DNYJ or DSSKYZNJ when the cell was empty.
constexpr qint64 NoValue = -888888;

// One row with the sheet's columns 1..30 converted. Amounts, displacement,
// seats and weight are exact decimals; number texts (JMSPZH, SPH) stay texts so
// that a long certificate number keeps every digit.
struct VehicleTaxRow {
    QString BXDH, NSRSBH;
    qint64 ZJBM = 0;
    QString ZJBH, NSRMC, CCH, CJH, FDJHM, CPXH;
    qint64 BXBLRQ = 0;
    QString CCLXBM = QStringLiteral("0");
    QString ZSPMBM = QStringLiteral("0");
    Money PL, HDZKRS, ZZDW;
    qint64 JSRQ = 0, SSQSRQ = 0, SSZZRQ = 0;
    Money DWSE, YNSE;
    qint64 YHXMBM = 0;
    Money MZSE, JMSE;
    QString JMSPZH = QStringLiteral("0");
    Money YJSE;
    QString SPH = QStringLiteral("0");
    Money DNYJ, DBSE, DSSKYZNJ, ZNJ;

    // Cleared when the MZSE (JMSE) cell was empty.
    bool exemptAmountGiven = true;
    bool reducedAmountGiven = true;
};

// The code tables the checks consult, read once per load.
struct VehicleTaxLookups {
    // BM_ZJLX rows with QYBJ 1 and ZJLXBM below 80: code -> number of rows.
    QHash<qint64, int> certificateTypes;
    // BM_ZSPM rows with QYBJ 1 and ZSPMBM from 1116100 to 1116502: item -> rates.
    QHash<qint64, QList<Rate>> itemRates;
    // Reading BM_ZSPM failed: the rate check gives -3 (no verdict).
    bool itemRatesFailed = false;
};

class TMySQLQuery;

// Reads both code tables through the query's connection (the same rows the
// checks would look up one by one). A failure reading BM_ZJLX throws DbError;
// one reading BM_ZSPM sets itemRatesFailed.
VehicleTaxLookups LoadVehicleTaxLookups(TMySQLQuery &query);

// The text is a certificate number: digits only, and when it has 11 or more
// characters its part after the tenth still reads as a 64-bit integer.
bool IsNumberText(const QString &text);
// The code read as an integer lies from 70101 to 70107.
bool IsReliefItem(qint64 code);
// One BM_ZJLX row of the lookups has exactly this code.
bool IsValidCertificateType(const VehicleTaxLookups &lookups, qint64 code);
// 0 when the item's rate equals dwse, -1 when it differs, -2 when the item has
// no single row, -3 when the table could not be read.
int CheckItemRate(const VehicleTaxLookups &lookups, const QString &item, const Money &dwse);
// Vehicle kind against levy item and the item's condition: 1, 2 or 3 when
// accepted; -1 weight, -2 seats, -3 displacement out of the item's class; -4
// item not one of the kind's; -10 unknown kind.
int CheckKindAndItem(const QString &kind, const QString &item, const Money &displacement, qint64 seats,
                     const Money &weight);

// Converts the cells of one sheet row (cell 0 the serial number, cells 1..30 the
// columns; missing cells count as empty). The vehicle kind name is mapped
// through VehicleKindList.
VehicleTaxRow ConvertVehicleTaxCells(const QStringList &cells);

// Runs the checks on the row (replacing faulty values by the markers the grid
// shows) and returns the row's ImportErrorList entry: "n|" followed by the
// failed column numbers, each with "~". A value the table cannot hold as the
// checks leave it (too long a text, too many decimals, an integer beyond int)
// fails its column at the end of the entry.
QString CheckVehicleTaxRow(VehicleTaxRow &row, int rowNumber, const VehicleTaxLookups &lookups);

class TClientDataSet;

// The entries of the last import, one per loaded row (entry n-1 for row n),
// read by the vehicle-tax window to mark the faulty cells.
extern QStringList ImportErrorList;

// The key one import stamps on all its rows: server date, operator, server time.
struct VehicleTaxBatch {
    QString CZRQ;
    QString CZYBM;
    QString SBH;
};

// Appends one row to target per sheet row (cells as ConvertVehicleTaxCells
// takes them): the batch key, XH from 1, CSBJ "2", JYM empty and the columns
// as the checks leave them; each row's entry goes to entries as it is posted,
// and progress is told the row number first. A row the dataset refuses (a
// column it lacks) is dropped and its DbError thrown: the rows before it stay,
// each with its entry.
void AppendVehicleTaxRows(const QList<QStringList> &sheetRows, const VehicleTaxBatch &batch,
                          const VehicleTaxLookups &lookups, TClientDataSet &target, QStringList &entries,
                          const std::function<void(int)> &progress = {});
