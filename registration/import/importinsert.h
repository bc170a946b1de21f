#pragma once

#include <QString>

class TMySQLServer;

// "开始导入": the operator's work rows into the registration and invoice
// tables, a few insert-selects over TEMP_DR per kind with every value bound.
// Each function raises DbError with nothing of its kind written.

// Natural persons into BDC_ZRRXXB: one statement; returns the rows written.
int ImportPersons(TMySQLServer &server, const QString &operatorId);

// Construction invoices (headers, lines, payer and own unit) in one
// transaction; returns the headers written. Without the own unit (MZHBJ 5)
// nothing is written and the error says so.
int ImportConstructionInvoices(TMySQLServer &server, const QString &operatorId);

// Real-estate invoices (headers, lines, parties) and, for the final payments
// (payment nature 30 and above), the new owners of each house with their
// transfer prices, the house marked sold and one change-log row per house,
// all in one transaction; returns the headers written.
int ImportRealEstateInvoices(TMySQLServer &server, const QString &operatorId);

// Houses: refused with the message to show when two work rows share address
// and number or a house with them exists already (stop not empty, nothing
// written); otherwise one insert of all rows under new keys, open (cancel
// date 99991231, the one every reader of houses takes as valid), the count.
struct HouseImportResult {
    QString stop;
    int count = 0;
};
HouseImportResult ImportHouses(TMySQLServer &server, const QString &operatorId);
