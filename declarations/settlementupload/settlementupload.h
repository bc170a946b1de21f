#pragma once

#include <QList>
#include <QString>

#include "settlement.h"

class TMySQLServer;
class TMySQLQuery;

// A project settlement as the bureau takes it: records in the staging table
// bdc_sjsc_temp (zd1 the record type, zd2.. its fields):
//
//   700050 collection record of a settlement line (later BDC_ZSQK)
//   700051 levy line of the project (later ZS_BDC_FXMNSMX, JSBJ 1)
//     700052 the project's land appreciation deduction rows, only under a
//            1080020 line, keyed to it by date, operator, stamp and line
//            number (later ZS_BDC_FXMNSMX_FB)
//
// Every record of one staging carries one date and one stamp; the line
// number is the line's position, from 1.

// What every record of a settlement shares.
struct SettlementUploadHeader {
    QString date;        // server date yyyymmdd
    QString stamp;       // the SBH stamp
    QString operatorId;
    QString enterpriseCode;  // QYNM of the own unit
    QString dyqynm, djzclxbm;  // of the own unit's registration row
    QString czfpbm;
    QString periodStart, periodEnd;
    QString projectKind;  // "100" real estate, "200" construction
    QString projectCode;
    QString bureauDate, bureauOperator, bureauStamp;  // the project's bureau key; empty when unknown
};

// The own unit's and the project's parts of the header (the stamp, date and
// operator are the caller's). Reads on server; throws DbError.
void ReadSettlementUploadHeader(TMySQLServer &server, SettlementUploadHeader &header);

// Writes the records of the lines into bdc_sjsc_temp on server in one
// transaction (joining one the caller holds open); the deduction rows come
// from the land appreciation work table, read on select. Throws DbError;
// nothing is left staged then. No line: nothing is read or written.
void StageSettlementRecords(TMySQLServer &select, TMySQLServer &server, const SettlementUploadHeader &header,
                            const QList<SettlementLine> &lines);

// Copies the staged 700050, 700051 and 700052 records into BDC_ZSQK,
// ZS_BDC_FXMNSMX and ZS_BDC_FXMNSMX_FB as confirmed rows (CSBJ 0) on the
// caller's query inside the caller's open transaction. A 700052 is stored only
// under a staged 700051 and only when not stored yet: the one-sided repair
// applies a declaration's records first, which copies every 700052 already.
// False with the server's text on the first failure; the caller rolls back.
bool ApplyConfirmedSettlementRecords(TMySQLQuery &query, QString &message);
