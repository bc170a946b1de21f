#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "money.h"

// One invoice party (payer or payee): an enterprise or a natural person with
// its share of the deal as a fraction text of six places at most ("1", "0.5").
struct Tjyfinfo {
    QString QYNM;    // enterprise key (enterprises only)
    QString QYMC;    // enterprise name
    QString NSRSBH;  // taxpayer number
    QString DZ;      // address
    QString XM;      // person's name (persons only)
    QString ZJLXBM;  // certificate type; "0" for an enterprise
    QString ZJH;     // certificate number
    QString BL;      // share
    int mark = 0;    // 1 first payee / own unit, 2 first payer, 0 added rows

    // A person when the certificate type is not 0 and a number is given.
    bool isPerson() const
    {
        return ZJLXBM.trimmed() != QLatin1String("0") && !ZJLXBM.trimmed().isEmpty() && !ZJH.isEmpty();
    }
    bool operator==(const Tjyfinfo &) const = default;
};
using Tjyfinfoarr = QList<Tjyfinfo>;

// One tax receipt picked for an invoice issued against receipts.
struct TSpinfo {
    QString SPH;     // receipt number
    QString PJMC;    // form kind name
    QString PJZGMC;  // series name
    QString YZSJ;    // amount due ("应征税金")
    QString PJBM;    // form kind code
    QString PJZGBM;  // series code
};
using TSpinfoarr = QList<TSpinfo>;

// The parties and picked receipts of the invoice being issued, carried between
// the invoice forms and their dialogs.
extern Tjyfinfoarr InvoicePayers;
extern Tjyfinfoarr InvoicePayees;
extern TSpinfoarr PickedReceiptsRealEstate;
extern TSpinfoarr PickedReceiptsConstruction;
// Key and name of the project picked last in an invoice line.
extern QString ChosenProjectKey;
extern QString ChosenProjectName;
// The statement of the house pick list, kept for the address pick list's search.
extern QString HousePickSql;

void ClearInvoiceParties();
// InvoicePayees := the own unit alone, share "1", mark 1.
void SetOwnUnitAsPayee();
void ClearSelectedReceipts();

// ---- Shares as the party dialog takes them ---------------------------------

// The per-cent value of a share box: a trimmed decimal of at most four places
// from 0 to 100 (four places, so that the share as a fraction keeps six).
// False for anything else.
bool ParseSharePercent(const QString &text, Rate &percent);
// The share as a fraction of the whole, as a number text ("1", "0.5", "0.333").
QString ShareFractionText(const Rate &percent);

// The first fault of the names and share texts of one side's rows, in order:
// an empty name, a share that is no share, a share of 0; after the last row a
// total outside 99..100 (payers) or other than 100 (payees). row is the
// offending row (the last one for the total); ok true when there is none.
struct TShareCheck {
    bool ok = true;
    int row = -1;
    bool onName = false;  // the fault is the name, not the share
    QString message;
};
TShareCheck CheckPartyShares(bool payers, const QStringList &names, const QStringList &shares);
