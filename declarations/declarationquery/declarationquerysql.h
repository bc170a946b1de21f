#pragma once

#include <QList>
#include <QString>

class TMySQLQuery;
class TMySQLServer;

// The statements of the declaration query and its schedule views over the
// stored levy rows (ZS_BDC_FXMNSMX with their detail tables) and the
// collection rows (BDC_ZSQK). Every key reaches them as a bound parameter.

// One declaration as the tree lists it: year and month texts, the key
// (date yyyymmdd, unit, serial) and the kind ("1" comprehensive,
// "2" settlement, "3" supplementary entry, "4" zero declaration).
struct DeclarationTreeRow {
    QString year, month, date, unit, serial, kind;
};
// The declarations of levy dates from start to end (yyyymmdd), by date.
// Throws DbError.
QList<DeclarationTreeRow> LoadDeclarationTreeRows(TMySQLServer &server, const QString &start, const QString &end);

// The grid of the query form. The period summary takes :KSSJ and :JSSJ;
// the declaration lines of kinds 1 and 2 :CZRQ, :QYNM, :SBH, of kind 3 :CZRQ.
QString PeriodSummarySql();
QString DeclarationLinesSql(const QString &kind);

// The schedule views; each takes the parameters named beside it.
QString Schedule1Sql();   // :CZRQ :QYNM :SBH
QString Schedule11Sql();  // :CZRQ :QYNM :SBH :XMNM
QString Schedule2Sql();   // :CZRQ :QYNM :SBH
QString EquipmentSql();   // :CZRQ :CZYBM :SBH
QString MaterialsSql();   // :CZRQ :CZYBM :SBH
QString Schedule3Sql();   // :CZRQ :QYNM :SBH
QString Schedule4Sql();   // :CZRQ :QYNM :SBH
QString Schedule5Sql();   // :CZRQ :QYNM :SBH
QString SupplementaryProjectsSql();              // :CZRQ
QString SupplementaryLinesSql(int projectKind);  // :XMNM :CZRQ

// Whether deduction items were saved with a levy line (ZS_BDC_FXMNSMX_FB).
// Throws DbError.
bool HasLatDeductionRows(TMySQLServer &server, const QString &xh, const QString &serial, const QString &czybm,
                         const QString &date);

// "2026年02月01日" for 20260201; the text itself when it is no date.
QString ChineseDateText(const QString &yyyymmdd);
