#pragma once

#include <optional>

#include <QDate>
#include <QString>
#include <QVariant>

#include "mysqlquery.h"

// A real-estate project as the project tab hands it to the save: texts
// trimmed, optional texts empty for none (written as NULL), codes null when
// no entry is chosen, dates as yyyymmdd with 99991231 for an unticked box.
struct ProjectInput {
    QString BDCXMMC;
    QString XMDZ;
    QVariant XMLXBM;
    QVariant XMZTBM;
    QString XMLXR;
    QString LXRDH;
    QString QYNM_KFDW;
    QVariant CZFPBM;
    QString GHXKZHM;
    int GHXKZFZRQ = 99991231;
    QVariant DWBM_GHXKZ;
    QVariant XMYTBM;
    QString ZTZ;    // 万元 as typed (exact decimal text)
    QString GCZZJ;  // 万元 as typed
    int KZSJ = 99991231;
    int YJJGSJ = 99991231;
    int YJSFSJ = 99991231;
    QString SSXKZBH;
    int XSXKZFZRQ = 99991231;
    QVariant DWBM_SSXKZ;
    QString JZMJ;   // exact decimal text
    QString KSMJ;   // exact decimal text
    QString SGTSCDW;
    QString JLDW;
    bool DKFBJ = false;
    // The land block: the parcel's key and area; no link is written while the
    // land-use certificate number is empty.
    QString TDNM;
    QString TDMJ;
    QString TDSYZBH;
};

// 万元 as typed -> the yuan amount stored ("12.5" -> "125000.00"); an empty
// text is 0. Throws std::invalid_argument for a text that is no number.
QString WanYuanToAmount(const QString &wanYuan);
// A stored yuan amount -> 万元 as shown, without trailing zeros ("125000.00" -> "12.5").
QString AmountToWanYuan(const QString &amount);

// One permit's number, date and issuer: all or none. The caption of the first
// of them (in that order) left empty while another is given, followed by
// " 不能为空！"; empty when they pass.
QString CheckPermitTriple(const QString &number, const std::optional<QDate> &date, const QString &issuer,
                          const QString &numberCaption, const QString &dateCaption, const QString &issuerCaption);

// The planning permit, the sale permit, then the dates: the first warning, or
// empty. Completion may equal the start, not lie before it; an unticked date
// on either side skips the comparison.
struct ProjectPermits {
    QString planningNumber;
    std::optional<QDate> planningDate;
    QString planningIssuer;
    QString saleNumber;
    std::optional<QDate> saleDate;
    QString saleIssuer;
    std::optional<QDate> start;
    std::optional<QDate> completion;
};
QString CheckProjectPermits(const ProjectPermits &permits);

// A new project in one transaction: the row (state 2 for upload, no change-log
// row) under a new "01" key, made again while a project has it, and its land
// link (state 2) when a land-use certificate number is given. Returns the key;
// throws DbError after "rollback;".
QString InsertProject(TMySQLQuery &query, const ProjectInput &input);

// Changes project key in one transaction: the editable columns (optional ones
// cleared to NULL when empty), the land link (state 0) only when the project
// had none and a certificate number is given, and one change-log row. Throws
// DbError after "rollback;".
void UpdateProject(TMySQLQuery &query, const QString &key, const ProjectInput &input, bool hadLandLink);

// Why project key cannot be deleted, or empty when it can: the developer must
// be the own unit, no house (cancelled ones too) and no live investment
// project may hang on it. Throws DbError.
QString ProjectDeleteRefusal(TMySQLQuery &query, const QString &key);

// Marks the project deleted (state 4, the row stays) with one change-log row,
// in one transaction. Throws DbError after "rollback;".
void DeleteProject(TMySQLQuery &query, const QString &key);

// Whether the unit runs its own project: the unit attribute 100/dwsx has
// "1" at its first and at its sixth character.
bool RunsOwnProject(const QString &dwsx);

// The key of the project whose tax-side key (its three BDCXMBM_*_DS columns
// joined with ",") is taxKey, as the setting 600/rsfxnxmbh names it; empty
// when none, or when taxKey is empty or "0". Throws DbError.
QString FindProjectByTaxKey(TMySQLQuery &query, const QString &taxKey);
