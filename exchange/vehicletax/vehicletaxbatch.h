#pragma once

#include <functional>

#include <QString>
#include <QStringList>
#include <QVariant>

class TClientDataSet;
class TMySQLQuery;
class TMySQLServer;

// The saved batches of the vehicle-tax withholding table ZS_CCDKDJ: which
// unit they belong to, the save of a loaded batch, its delete, and the unit's
// identity an import is made under. Plain functions over the caller's queries.

struct VehicleTaxUnit {
    QString QYID;   // own local tax code (100/bdwdsbm)
    QString QYNM;   // enterprise code at the bureau (100/dyqynm)
    QString SWJBM;  // tax office code (100/swjbm)
};

// The tax office code as the integer column SWJBM holds and is searched by:
// no office ("" or "0") is 0, what the unit's unset 100/swjbm and a stored
// row both read as; a code that is no number is passed on as it is.
QVariant VehicleTaxOfficeValue(const QString &SWJBM);

// The batch's select list: the key, the 30 columns, CSBJ, JYM and the unit codes.
QString VehicleTaxColumnList();

// True when an entry of the load's list names a failed column ("~").
bool HasImportErrors(const QStringList &entries);

// A saved, unsent batch (CSBJ 2) of the unit exists; any = of any unit.
bool HasUnsentBatch(TMySQLQuery &query, const VehicleTaxUnit *unit = nullptr);

// Inserts every row of rows (their own key, CSBJ and JYM, the unit's codes;
// ZJBM, YHXMBM, JMSPZH and SPH NULL where 0) as one transaction on server:
// either all rows stand afterwards or none. progress is told each row number
// after its insert. Throws DbError (after the rollback).
void SaveVehicleTaxRows(TMySQLServer &server, TClientDataSet &rows, const VehicleTaxUnit &unit,
                        const std::function<void(int)> &progress = {});

// Why a batch cannot be deleted; None: it can.
enum class BatchDeleteRefusal { None, Declared, OneSided };
// Declared when csbj is not 2; OneSided while the staging table holds rows
// of this batch that were sent and not written back: rows naming the batch
// (zd2 its date, zd4 its stamp), or gateway rows (record 800101) whose XH and
// BXDH are those of a row of the batch still at CSBJ 2. A write-back takes its
// staged rows away, so a batch sent earlier blocks no later one.
BatchDeleteRefusal CheckBatchDelete(TMySQLQuery &query, const QString &csbj, const QString &czrq,
                                    const QString &sbh);
// Deletes the unit's unsent rows of the batch; the rows deleted. Throws DbError.
int DeleteVehicleTaxBatch(TMySQLQuery &query, const VehicleTaxUnit &unit, const QString &czrq,
                          const QString &sbh);

// The account's codes against those the unit already holds (empty or "0"
// hold nothing): "" when they agree, else "税务局编码不符" or "企业编码不符".
QString CompareUnitIdentity(const VehicleTaxUnit &held, const VehicleTaxUnit &account);

// The unit's flags (100/dwsx) give it the vehicle-tax role alone: position 7
// set, none of positions 1, 2 and 4.
bool IsVehicleTaxOnlyUnit(const QString &flags);

// Stores the account's codes as the unit's (100/bdwdsbm, dyqynm, swjbm, each
// only after the one before succeeded) and, for a vehicle-tax-only unit, the
// control code 700/dbz_czrq as server date and time. False when a write failed.
bool StoreUnitIdentity(const VehicleTaxUnit &account);
