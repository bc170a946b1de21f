#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include "taxlines.h"

// One tax receipt or payment voucher as it goes on paper: what the run saved
// for it, kept by the window so that it can be printed again without reading
// the database.
struct ReceiptPaper {
    qint64 number = 0;     // receipt number, or the voucher number of a voucher
    bool voucher = false;  // printed with the voucher style
    QString PJBM, ZGBM;    // form kind and series
    QString ZCLX, ZSJGMC, NSRSBH, NSRMC, ADDR, BZ;
    QDate periodBegin, periodEnd;
    QList<TaxLine> lines;  // at most one form's lines
    Money totalKJS, totalYZSJ;
};
