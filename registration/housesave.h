#pragma once

#include <memory>

#include <QList>
#include <QString>
#include <QStringList>

#include "clientdataset.h"
#include "mysqlquery.h"

// The houses of a real-estate project (BDC_FCDJB) and the owners of a
// second-hand house (BDC_FCBGB): the rules and writes behind the project
// form's house tab and the owner dialog, testable without a window.
//
// A house is unique by location and number among the valid houses (ZXRQ
// 99991231) of every project. Houses are never deleted once written; they are
// cancelled by a cancellation date.

constexpr int kHouseCommercial = 1;  // FCSX: a commercial house not yet sold
constexpr int kHouseSecondHand = 2;  // sold (or the unit's own project)
constexpr int kHouseOwnUse = 3;

// A connection of its own to the unit database, for work that must not share
// the main connection's transaction (the export, the owner dialog). Throws
// DbError when it cannot be made.
std::unique_ptr<TMySQLServer> OpenOwnConnection();

// A date column holding a real date: neither empty, "0" nor "99991231".
bool IsRealDate(const QString &text);

// The state text of a house: its kind ("一手房", "二手房", "自用房"),
// "[预售]"/"[未售]" after a commercial one by whether it is on valid invoice
// lines, "[注销]" after a cancelled one.
QString HouseStateText(int fcsx, const QString &zxrq, const QString &czrqFcbgb, bool invoiced);

// Whether the house is on invoice lines of valid invoices whose amounts do not
// sum to 0. Throws DbError.
bool HouseInvoiced(TMySQLQuery &query, const QString &fcnm);

// The houses of a project, ordered by location and number; a number filter
// (contained anywhere, taken literally) and a type code (none when empty)
// narrow them. Throws DbError.
void OpenProjectHouses(TMySQLQuery &query, const QString &projectKey, const QString &numberPart = QString(),
                       const QString &typeCode = QString());

// A new house key: "10" + date, operator, stamp; made again while a house
// has it. Throws DbError.
QString NewHouseKey();

// Why the pending houses cannot be saved, and which row (1-based) to show.
struct HouseSaveRefusal {
    QString message;
    int recNo = 0;
    bool refused() const { return !message.isEmpty(); }
};

// The checks of the pending houses (new and changed rows, first to last): a
// location or number still "0"; an area that is no number the column holds
// exactly ("建筑面积不正确！"); a valid house with the same location and
// number elsewhere in the database; a later valid row of the grid with them.
// Reads only. Throws DbError.
HouseSaveRefusal CheckPendingHouses(TMySQLQuery &query, TClientDataSet &houses);

// Saves the pending houses all or nothing, in one transaction on query's
// connection (which must be the houses' own): the checks above, one log row
// "BDC_FCDJB" per new or changed house under one stamp (XH 1, 2, 3 ...), the
// rows themselves. A refusal rolls back and is returned; a database error
// rolls back and is thrown (DbError). Either way nothing is written and the
// grid keeps its pending changes; on success they count as saved.
HouseSaveRefusal SaveHouseRows(TMySQLQuery &query, TClientDataSet &houses);

// Sets FCSX of a house (commercial 1 <-> own use 3) with its log row, in one
// transaction. Throws DbError after "rollback;".
void SetHouseUse(TMySQLQuery &query, const QString &fcnm, int fcsx);

// Writes the project's houses that are to be uploaded or are the unit's own
// (CSBJ 2 or 0) into an .xls sheet with a title row: type and address codes,
// number, area. Throws DbError, biff::BiffError.
void ExportProjectHouses(TMySQLQuery &query, const QString &projectKey, const QString &fileName);

// ---- Owners of a second-hand house ----------------------------------------

// One owner row of the owner dialog: an enterprise (QYNM not "0") or a person
// (certificate type above 0 and number).
struct OwnerEntry {
    QString name;
    QString share;  // per cent, as typed
    QString QYNM = QStringLiteral("0");
    QString ZJLXBM = QStringLiteral("0");
    QString ZJH;
};

// The condition that leaves the listed owners out of a selection list: kind 1
// enterprises (BDC_SWDJZB), kind 2 persons (BDC_ZRRXXB); empty when none is
// listed. Values are escaped by the connection, so a number with a quote or a
// backslash stays a value.
QString ExcludeListedOwners(const QList<OwnerEntry> &owners, int kind, const TMySQLServer &server);

// The first failing owner row of the shares check, or row -1 when they pass.
struct ShareCheck {
    int row = -1;
    enum class Field { None, Name, Share } field = Field::None;
    QString message;
};
// Row by row: a name, a share that is a number, not 0; then the sum of the
// shares between 99 and 100 (row -1, field None, with the message).
ShareCheck CheckOwnerShares(const QList<OwnerEntry> &owners);

// A share in per cent as the stored fraction, rounded to six places
// ("50" -> "0.500000"). Throws std::invalid_argument.
QString ShareToFraction(const QString &share);
// The stored fraction as the per cent shown ("0.500000" -> "50").
QString FractionToShare(const QString &fraction);

struct OwnerSet {
    int mode = 1;          // 1 a new set, 2 the current set changed
    QString houseKey;      // FCNM
    QString changeDate;    // mode 2: the set's CZRQ
    QString disposalCode;  // HDCZFSBM
    QString price;         // ZRJG, exact decimal text
    QList<OwnerEntry> owners;
};

// Writes the owner side (ZRFBJ 2) of a house's set in one transaction on
// query. Mode 1 dates the set with the server date, logs every row
// "BDC_FCBGB" (NM = CZRQ + FCNM + XH, a stamp of its own each) and points the
// house at it. Mode 2 keeps the set's date and its other side: only its owner
// rows are replaced (numbered after the rows kept), logged the same way, and
// the house gets a "BDC_FCDJB" log row. Returns the set's date. Throws DbError
// after "rollback;".
QString SaveOwnerSet(TMySQLQuery &query, const OwnerSet &set);

// Owners of a set as the dialog shows them (mode 2), in XH order. Throws DbError.
struct OwnerSetRows {
    QList<OwnerEntry> owners;
    QString disposalCode;
    QString price;
};
OwnerSetRows ReadOwnerSet(TMySQLQuery &query, const QString &houseKey, const QString &changeDate);
