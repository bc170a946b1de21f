#pragma once

#include <QList>
#include <QString>

#include "bdcinvoice.h"  // TInvoiceKeys

class TMySQLQuery;

// Undoing a supplementary invoice (BLBJ 1): what the construction form's
// replacement and the supplementary list's deletion share. Every step runs on
// the caller's query, inside its transaction, and lets database errors
// through as DbError.

struct TSupplementaryFacts {
    bool found = false;    // a valid supplementary invoice with at least one line
    int CSBJ = -1;         // transfer state of the header as read
    int XMLB = 0;          // below 200 real estate, 200 construction
    int firstNature = 0;   // KXXZBM of the first line
    struct Line {
        QString FCNM;
        int KXXZBM = 0;
    };
    QList<Line> lines;     // in line order

    bool RealEstate() const { return XMLB < 200; }
    // The bureau holds the invoice: its deletion is recorded for the next upload.
    bool Uploaded() const { return CSBJ == 0; }
};

// The header and lines of the valid supplementary invoice named by keys.
TSupplementaryFacts ReadSupplementaryInvoice(TMySQLQuery &query, const TInvoiceKeys &keys);

// A valid invoice with a negative line reverses one of this invoice's lines:
// on the same house for real estate, on the same project for construction.
bool ReversedByRedLetter(TMySQLQuery &query, const TInvoiceKeys &keys, const TSupplementaryFacts &facts);

// A valid sale invoice offsets this invoice as its pre-sale side (real estate only).
bool OffsetBySale(TMySQLQuery &query, const TInvoiceKeys &keys, const TSupplementaryFacts &facts);

// Deletes the invoice's header, lines and parties. The houses of its sale
// lines go back to unsold with that sale's owner rows gone, unless a sale line
// of another valid invoice still holds them; pre-sale lines leave their houses
// alone. record: the deletion is kept in BDC_SCFPHM (state 2) for the next
// upload; keepParties leaves the party rows (a replacement keeps its
// parties). The header is deleted only in the state it was read in; when it has
// changed meanwhile (an upload staging it), DbError is thrown so that the
// caller rolls back.
void DeleteSupplementaryRows(TMySQLQuery &query, const TInvoiceKeys &keys, const TSupplementaryFacts &facts,
                             bool record, bool keepParties = false);
