#pragma once

#include <QHash>
#include <QString>

#include "mysqlquery.h"

// The rules behind the construction project ledger, testable without a window.

// The project list: works of a known works type, transfer state 0, 1 or 2,
// not deleted, whose contractor is of one of the unit's enterprise kinds; by
// name, with JZXMNM, JZXMMC, GCLX and CSBJ; with a project key only that
// project (when it qualifies). Throws DbError.
void OpenConstructionProjects(TMySQLQuery &query, const QString &projectKey = QString());
// The search: names containing text (taken literally), state 0 or 2 only,
// deleted projects too, same works-type and contractor conditions. Throws DbError.
void SearchConstructionProjects(TMySQLQuery &query, const QString &text);

// The works sub-contracted under the prime contract key (not the project
// itself), with works type, status and contractor; by name. Throws DbError.
void OpenSubContracts(TMySQLQuery &query, const QString &key);

// The sum of the amounts invoiced on project key, void invoices left out, as
// an exact decimal text ("0" when none). Throws DbError.
QString ReadInvoiceTotal(TMySQLQuery &query, const QString &key);
// The invoice lines of project key with their invoice's date, issue kind and
// void text ("正常", "作废", "预售"), form name and code, settlement item;
// lines lacking any of these are not listed. Throws DbError.
void OpenConstructionInvoiceLines(TMySQLQuery &query, const QString &key);

// The payees and payers of one invoice, each list of names joined by ",".
struct InvoiceParties {
    QString payees;
    QString payers;
};
// Parties of every invoice, keyed by InvoicePartyKey. Read once per window.
using InvoicePartyMap = QHash<QString, InvoiceParties>;
QString InvoicePartyKey(const QString &fphm, const QString &fpbm, const QString &zgbm);
// Every party row of the database: an enterprise's name when the row names
// one, else the person's. Throws DbError.
InvoicePartyMap ReadInvoiceParties(TMySQLQuery &query);

// The issue kind of an invoice: 1 "税务机关代开", 3 "企业自开", 4 "企业代开",
// anything else empty.
QString IssueKindText(const QString &kpbj);
// The footer total as "#,##0.00" (an empty or unreadable total is 0).
QString InvoiceTotalText(const QString &total);

// Whether a new plan line's amount is a whole number ("100", "-5"; not "100.5").
bool IsWholeAmount(const QString &text);
