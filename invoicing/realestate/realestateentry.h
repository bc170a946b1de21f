#pragma once

#include <QList>
#include <QString>

#include "money.h"
#include "parties.h"
#include "realestatelines.h"

// What the real-estate invoice form shows and offers, without the window.

// Names and numbers of a side's parties joined with ",": a person by name
// and certificate number, an enterprise by name and taxpayer number.
void PartyBoxTexts(const Tjyfinfoarr &parties, QString &names, QString &numbers);

// The operator's real-estate invoice segments, in use or not (bound :KPYBM).
QString NumberPickSql();

// Setting 200/2sfxnxmbh as template codes: a comma list of whole numbers;
// anything else gives none.
QList<qint64> ParseSecondHandTemplateCodes(const QString &setting);

// The receipts an agent-issued invoice may be issued against. Mode 3: today's
// valid receipts with tax left to give. Mode 1 with a payee name: the valid
// receipts whose payer's taxpayer number is one of the enterprise payees'
// numbers. Mode 1 without: every valid receipt.
TBoundSql ReceiptPickSql(int mode, bool payeeNamed, const Tjyfinfoarr &payees, const QString &serverDate);

// The total box text ("#,##0.00") and the capital words of the total.
QString TotalBoxText(const Money &total);
QString CapitalText(const Money &total);
