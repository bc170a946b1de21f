#pragma once

#include <QString>

#include "vehicletaxbatch.h"

class TMySQLQuery;

// Sending saved vehicle-tax batches (ZS_CCDKDJ, CSBJ 2) to the bureau as
// record type 800101: one unit's batch through the gateway ("1336501", the
// bureau answers with the agent's heading, kept in ZS_CCDKDJSCJG), or the
// unsent rows of every unit through the relay library ("6501").

inline constexpr char kVehicleTaxRecordType[] = "800101";

// The selects of the two layouts: the unit's unsent rows (30 fields, XH
// first) and every unit's unsent rows (35 fields, CZRQ, CZYBM, SBH first).
QString VehicleTaxGatewaySelect(const VehicleTaxUnit &unit);
QString VehicleTaxRelaySelect();

// The earliest SSQSRQ and the latest SSZZRQ of a batch; empty when nothing
// is found or the query fails.
QString VehicleTaxPeriodStart(TMySQLQuery &query, const QString &czrq, const QString &czybm, const QString &sbh);
QString VehicleTaxPeriodEnd(TMySQLQuery &query, const QString &czrq, const QString &czybm, const QString &sbh);

// The write-back of an accepted gateway upload, as one transaction on query:
// the ZS_CCDKDJSCJG row of the batch (reply fields 1-5 of result, missing or
// empty ones NULL; CZYBM operatorId) and the batch's staged rows moved to
// CSBJ 0. Both or neither: false with message after the rollback.
bool WriteBackVehicleTaxBatch(TMySQLQuery &query, const QString &result, const QString &czrq,
                              const QString &batchCzybm, const QString &sbh, const QString &operatorId,
                              QString &message);

// The relay road's write-back: every staged 800101 row's table row to CSBJ 0,
// in one transaction. False with message after the rollback.
bool WriteBackVehicleTaxRelay(TMySQLQuery &query, QString &message);

// The part of an upload failure's text before its first blank is "-1": the
// send itself failed, and the staged rows are kept for the next try.
bool IsSendFailure(const QString &result);
