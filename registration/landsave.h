#pragma once

#include <optional>

#include <QDate>
#include <QString>
#include <QVariant>

#include "mysqlquery.h"

// A land parcel as the land form hands it to the save: texts trimmed, dates
// as yyyymmdd with 99991231 for an unticked box.
struct LandInput {
    QString TDMC;
    QString TDDJBM;
    QString TDMJ;   // exact decimal text
    QString HDFSBM;
    QString HTBH;
    QString CRJ;    // exact decimal text, empty for none
    QString DWBM_TDSYZ;
    QString TDSYZBH;
    QString DKBH;
    int HTQDRQ = 0;
    int HTQSRQ = 0;
    int HTZZRQ = 0;
    int TDSYZQDSJ = 0;
    int TDJFRQ = 0;
};

// The contract dates and the land-use certificate as the form's boxes hold
// them: a date only when its box is ticked.
struct LandDates {
    std::optional<QDate> signing, start, end, delivery, certificate;
    QString certificateNumber;
    QString issuingUnit;
};

// The first rule the dates and the certificate break, as its warning; empty
// when they pass. The start may not lie after the signing, the end not before
// the start, the delivery (with start and end given) inside them; the
// certificate's number, date and issuing unit come all or none.
QString CheckLandDates(const LandDates &dates);

// Inserts the parcel in state 2 under a new key (prefix "05", made again while
// a parcel has it) and returns that key. Throws DbError.
QString InsertLand(TMySQLQuery &query, const LandInput &input);
