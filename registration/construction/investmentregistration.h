#pragma once

#include <optional>

#include <QDate>
#include <QString>
#include <QVariant>

#include "mysqlquery.h"

// Construction-investment projects (BDC_JSXMDJB): "02" keys; amounts are
// entered in 万元 and stored in yuan; a project without a parent points to
// itself in ZJSXMNM_SJ.

// One project as the form hands it to the save: texts trimmed, optional texts
// empty for none (written as NULL), codes null when no entry is chosen, dates
// yyyymmdd with 99991231 for an unticked box.
struct InvestmentInput {
    QString JSXMMC;
    QVariant XMLXBM;
    QVariant XMZTBM;
    QString SGDZ;
    QVariant DWBM_PZDW;
    QString PZWH;
    int PZRQ = 99991231;
    QString BDCXMNM;     // empty: no real-estate project
    QString QYNM_JSDW;
    QString JSDWLXR;
    QString JSDWLXDH;
    QString ZJSXMNM_SJ;  // empty: the project itself
    int KGSJ = 99991231;
    int JHJGSJ = 99991231;
    QVariant XMYTBM;
    QString ZXMYS;       // 万元 as typed
    QString JZMJ;        // exact decimal text
    QString ZXMJS;       // 万元 as typed
    QString JSDW;
    QString NSRSBH_JSDW;
};

// The dates' rule as its warning, empty when they pass: the planned
// completion not before the start, the approval not after the start; an
// unticked date skips its comparison.
QString CheckInvestmentDates(const std::optional<QDate> &start, const std::optional<QDate> &plannedCompletion,
                             const std::optional<QDate> &approval);

// A new project in state 2 under a new "02" key (made again while a project
// holds it), one statement and no change-log row. Returns the key. Throws
// DbError, or std::invalid_argument for an amount that is no number (then
// nothing is written).
QString InsertInvestment(TMySQLQuery &query, const InvestmentInput &input);

// Changes project key and writes one change-log row, in one transaction; the
// void date and the transfer state keep their values. Throws as the insert
// (DbError after "rollback;").
void UpdateInvestment(TMySQLQuery &query, const QString &key, const InvestmentInput &input);

// The works list of project key: its construction works with their use and
// state names; the key is bound as :JSXMNM.
QString InvestmentWorksSql();
