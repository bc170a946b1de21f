#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TMySQLQuery;
class TMySQLServer;

// The Excel import's kinds and their mapping (DR_PZ): which sheet column feeds
// which table column, how its text becomes a code and which check applies.
//
// The work table TEMP_DR (zd1..zd40) and the mapping rows are brought to their
// current shape when the import form is shown. That runs under a server lock
// that re-tests the condition, so two workstations opening the import at once
// neither drop each other's work rows nor both refill the mapping, and running
// it again changes nothing.

// The kind list's texts in their order (item index 0 persons, 1 construction
// invoices, 2 real-estate invoices, 3 houses); each is the drmc of its rows.
const QStringList &ImportKinds();

// The column of a work row that holds its validity mark: 15, 17, 37, 11 by
// kind; 0 for any other text.
int MarkColumnOf(const QString &kind);

// Work-table columns the sheet fills, at most.
constexpr int kWorkColumns = 40;
// Characters a work-table cell holds.
constexpr int kWorkCellLength = 200;

// One grid column of a kind: the sheet column's field, caption, width and
// alignment ("left", "right" or centred).
struct ImportGridColumn {
    QString field;
    QString caption;
    int width = 70;
    Qt::AlignmentFlag alignment = Qt::AlignHCenter;
};
QList<ImportGridColumn> ImportGridColumnsOf(const QString &kind);

// Brings TEMP_DR to zd1..zd40 (dropping an older shape) and DR_PZ to its 76
// rows when they lack the house kind, on the given connection. Raises DbError.
void PrepareImportTables(TMySQLServer &server);

// One sheet column of a kind with its field dictionary entry.
struct ImportColumn {
    int number = 0;       // sheet column i, work-table column zd<i>
    QString tableName;
    QString fieldName;
    int checkType = 0;    // checkoftype
    QString joinedField;  // look-up: code column
    QString joinedTable;  // look-up: table
    QString showField;    // look-up: name column
    int dataZD = 0;       // the work-table column receiving the code; 0 none
    QString listValues;   // ",code|text,code|text,"
    QString nullable;     // SFWK of the dictionary ("Y" may be empty)
    QString dataType;     // TYPE of the dictionary; empty without an entry
};

// Opens the sheet-column list of a kind on the query (the real-estate kind
// keeps its columns without a dictionary entry). Raises DbError.
void OpenSheetColumns(TMySQLQuery &query, const QString &kind);
// The rows of an open sheet-column query, position i-1 being sheet column i.
QList<ImportColumn> ImportColumnsOf(TMySQLQuery &query);

// How many of a kind's mapping rows count as sheet columns (show1 = 1), the
// number of columns its sheet must have. Raises DbError.
int ShownMappingRows(TMySQLQuery &query, const QString &kind);
