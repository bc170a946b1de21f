#pragma once

#include <QString>

#include "clientdataset.h"
#include "mysqlquery.h"

// The houses tab of the real-estate project ledger: what was invoiced on a
// house, its sale state with the parties of its last transfer, and the save
// of the house list. Shared with the ledger opened from the queries.

// Every invoice line on the house with its invoice's printed code, kind name,
// date (CZRQ), void state ("正常", "作废", "预售" as zfbj), house number and
// payment nature (KXXZXS), by kind, code, number and line; with a project
// key only the lines written on that project. Throws DbError.
void OpenHouseInvoiceLines(TMySQLQuery &query, const QString &fcnm, const QString &projectKey = QString());

// An invoice date as the lines grid shows it: "yyyy-mm-dd", empty for
// 99991231, an empty value or one that is no date.
QString LedgerDateText(const QString &yyyymmdd);

// The sale state of a house and, for a second-hand house with a current
// transfer, the terms and the transferees: certificate or taxpayer numbers
// and names, each list joined by ",".
struct HouseSaleState {
    QString state;         // "一手房[未售]", "二手房", "自用房[注销]" ...
    QString disposalCode;  // HDCZFSBM of the first transferee row
    QString contractNo;
    QString price;
    QString idNumbers;
    QString names;
};
// From the house's FCSX, ZXRQ and CZRQ_FCBGB; the transferee rows (ZRFBJ 2)
// are read only for a valid second-hand house. Throws DbError.
HouseSaleState ReadHouseSaleState(TMySQLQuery &query, const QString &fcnm, int fcsx, const QString &zxrq,
                                  const QString &czrqFcbgb);

// The outcome of saving the house list.
enum class HouseListSave { Saved, Refused, ApplyFailed };
struct HouseListSaveResult {
    HouseListSave outcome = HouseListSave::Saved;
    QString message;  // the refusal or "提交数据出现错误！"
    int recNo = 0;    // the row to show for a refusal
};

// Saves the pending house rows (changed or added) all or nothing in one
// transaction on query's connection: a location or number "0" is refused
// ("房屋座落和房号不允许为空！"), as is another house of the database or a
// later row of the list at the same location and number
// ("房屋座落和房号不允许重复！"); one log row "BDC_FCDJB" per pending house
// under one stamp (XH 1, 2, 3 ...); then the rows, applied inside the same
// transaction. A refused apply rolls back ("提交数据出现错误！") and keeps
// the changes pending. With nothing pending nothing is sent. Other database
// errors roll back and are thrown (DbError).
HouseListSaveResult SaveLedgerHouseList(TMySQLQuery &query, TClientDataSet &houses);
