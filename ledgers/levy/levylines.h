#pragma once

#include <QHash>
#include <QString>

#include "clientdataset.h"
#include "money.h"
#include "mysqlquery.h"

// The rules of supplementary levy lines (ZS_BDC_FXMNSMX rows entered in a
// project ledger), testable without a window.

// ---- Line arithmetic ----------------------------------------------------------
// An income as typed: rounded once to cents, half away from zero. An empty
// text is 0. False (out untouched) for a text that is no number.
bool LevyIncomeFromText(const QString &text, Money &out);
// A rate as typed, kept exact to six places. An empty text is 0. False (out
// untouched) for a text that is no number or has more than six places.
bool LevyRateFromText(const QString &text, Rate &out);
// Tax due: income x rate, rounded once to cents.
Money LevyTaxDue(const Money &income, const Rate &rate);

// ---- Levy items ---------------------------------------------------------------
struct LevyItem {
    QString name;      // ZSPM
    QString kindName;  // the ZSPM of its tax kind (SZMC)
    QString kindCode;  // SZBM
    QString rate;      // SL as stored
};
// Every levy item with the name of its tax kind, by code. Throws DbError.
QHash<QString, LevyItem> LoadLevyItems(TMySQLQuery &query);

// ---- Lines --------------------------------------------------------------------
struct LevyLineFilter {
    bool byDate = false;
    int fromDate = 0;  // yyyymmdd, inclusive
    int toDate = 0;
    QString kindCode;  // empty: every tax kind
    QString orderBy = QStringLiteral("CZRQ");  // "CZRQ" or "FCLXBM"
};
// Opens the levy lines of a project into lines (its table and key set).
// Throws DbError.
void OpenLevyLines(TMySQLQuery &query, TClientDataSet &lines, const QString &projectKey,
                   const LevyLineFilter &filter = {});

struct LevyLineStart {
    QString date;        // CZRQ, the server's date
    QString operatorId;  // CZYBM
    QString stamp;       // SBH
    int lineNo = 1;      // XH
    int projectClass = 100;  // XMLB
    QString projectKey;  // XMNM
    bool houseTypeZero = false;  // FCLXBM 0 (else left NULL)
};
// Appends a new supplementary line with its starting values and posts it.
void AppendLevyLine(TClientDataSet &lines, const LevyLineStart &start);

// The first pending line that cannot be saved, checked in the given order
// ("ZSPMBM" before "DKDJBM" or the other way): its message, the cursor left
// on it. Empty when every pending line is complete.
QString LevyLinesRefusal(TClientDataSet &lines, bool itemFirst);
