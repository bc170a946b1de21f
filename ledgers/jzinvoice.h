#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include "bdcinvoice.h"  // TInvoiceKeys, TSaveRefusal
#include "partylists.h"

class TMySQLQuery;

// The construction invoice of the ledger: a line carries a construction
// project and a settlement item with its amount; no house is touched.
// The line's name stays apart from the issuing form's line type: both live in
// one program, and two layouts under one name share one QList code.

struct TJzLedgerLine {
    QString JZXMNM = QStringLiteral("0");    // project key
    QString JZXMMC = QStringLiteral("空");   // project name
    QString XMCZRQ;                          // the project's registration date (yyyymmdd)
    QString JSXMBM = QStringLiteral("3");    // settlement item
    QString JSXM = QStringLiteral("工程款");
    QString JE = QStringLiteral("0");
    QString KXXZBM;                          // as stored; empty for new lines
};

struct TJzSaveInput {
    QString blzq;  // setting 700/blzq
    QDateTime serverNow;
    QList<TJzLedgerLine> lines;
    QDate invoiceDate;
    QString payerNames;
    QString payeeNames;
};
// The checks up to the parties, in their order: the period setting, a line at
// all, each line (project, amount, period), the invoice date against the
// server's date, payer and payee.
TSaveRefusal CheckJzInvoiceForSave(const TJzSaveInput &in);

struct TJzSupplementaryInvoice {
    TInvoiceKeys keys;
    int issueIndex = 0;  // 0 "税务机关代开", 1 "企业自开", 2 "企业代开"
    QDate invoiceDate;
    QList<TJzLedgerLine> lines;
    Tkjlistarr payers;
    Tkjlistarr payees;
    QString payerNames;
    QString payeeNames;
    bool primeContractor = false;  // the payers are the prime contractor (ZBRBJ 1)
};
// Writes the invoice with XMLB 200 and BLBJ 1, its parties (payees numbered
// from 1, payers after them) and its lines numbered by position. False after
// a refusal (shown): a self-issued number outside the unit's received runs,
// an invoice already there.
bool InsertJzSupplementaryInvoice(TMySQLQuery &query, const TJzSupplementaryInvoice &invoice);

// Deletes the supplementary construction invoice before it is written again;
// its parties stay when keepParties. False after a refusal (shown): not
// found, a valid red-letter line on one of its projects.
bool RemoveJzSupplementaryInvoice(TMySQLQuery &query, const TInvoiceKeys &keys, bool keepParties);
