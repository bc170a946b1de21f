#pragma once

#include <array>

#include <QString>
#include <QStringList>

class TMySQLQuery;

// Sending the rows staged in bdc_sjsc_temp to the bureau: packets of at most
// 280 records behind a business header, through the gateway library (or, for
// the vehicle-tax batch, the relay library), and reading the bureau's answer.
// Every exchange text ends each field with "~|~" and each record with "~@~".

// The business header of an upload: enterprise code, three empty fields, tax
// office code, control code, enterprise code again, dbz_sbh. A reply with
// code 4 replaces fields 0-4 for the packets that follow.
using TYWSJT = std::array<QString, 8>;

inline constexpr int kUploadPacketRecords = 280;
inline constexpr int kUploadedFields = 50;

// Fills the header from ExchangeCtrlState and 100/swjbm.
void InitYwsjt(TYWSJT &ywsjt);

// The header record of a gateway packet: own code, header fields 0-4, control
// code, declaration control code, last mark ("0" last, "1" more), start index,
// caller flag, 40 empty fields, "~@~".
bool BuildUploadHeader(const TYWSJT &ywsjt, QString &text, const QString &ownCode, const QString &callerFlag,
                       bool last, int startIndex, const QString &ctrlCode, const QString &declareCtrlCode);
// The header record of a relay packet.
bool BuildUploadHeaderD(const TYWSJT &ywsjt, QString &text, const QString &ownCode, const QString &sbSbh,
                        const QString &sbCzrq);

// The next packet's records after lastId (0: from the start), in id order,
// over the exchange connection; last is set when no staged row follows. An
// empty table gives an empty text and last. False on a database error.
bool ReadUploadBatch(QString &records, int &count, bool &last, qint64 &lastId);
// The same in the relay layout, over mysqlsrvrTotal.
bool ReadUploadBatchD(const TYWSJT &ywsjt, QString &records, int &count, bool &last, qint64 &lastId);

// One request through SendDeptMsg as NetTaxLoginName on CarrierLine. It is
// made again (three calls at most) only when it reached nobody (return codes
// -2 and -3): a request the bureau may have carried out is never repeated.
bool CallDeptMsg(const QString &transCode, const QString &body, int &returnCode, int &replyLength, QString &reply,
                 QString &message);
// One request through the relay library's SendDeptMsgD, mode "FORMAL".
bool CallDeptMsgD(const QString &transCode, const QString &body, int &returnCode, const QString &enterpriseCode,
                  const QString &taxOfficeCode, int &replyLength, QString &reply, QString &message);

// The first record's fields of a reply (at least one). With code 0 or 1 the
// renumbering records that follow are applied in one transaction; an unknown
// record type, or a failure, makes the result the unreadable one ("6" and
// eleven empty fields; the failure rolls the renumbering back).
QStringList ParseUploadReply(const QString &reply);

// Sends bdc_sjsc_temp (caller flag "1" for business uploads, "0" otherwise).
// True when the bureau accepted every packet with "0" (result text "0", or the
// reply fields on "1336501"), or when nothing is staged (result "0"). The new
// control code stays in ExchangeCtrlState: the caller stores it inside its
// write-back transaction (StoreUploadedCtrlCode). A packet answered "4" goes
// once more with the new header values; a second "4" fails the upload.
bool UploadStagedRows(const QString &callerFlag, QString &result, TMySQLQuery &query, const QString &transCode);
// The relay road for the vehicle-tax batch ("6501").
bool UploadStagedRowsD(QString &result, TMySQLQuery &query, const QString &transCode);

// Stores the kept control code (700/dbz_czrq) through the caller's query,
// inside its transaction; nothing while OneSidedRepairFlag is set. False with
// "写入数据库控制码出错".
bool StoreUploadedCtrlCode(TMySQLQuery &query, QString &message);

// The folder of the packet trace files ("1-scsj.txt" ...): the setting
// UploadTraceFolder, by default a folder of the user's own; empty when the
// setting is "off".
QString UploadTraceFolder();
