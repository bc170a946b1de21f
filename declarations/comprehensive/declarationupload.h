#pragma once

#include <QString>

class TMySQLServer;

// The comprehensive declaration as the bureau takes it: a tree of records in
// the staging table bdc_sjsc_temp (zd1 the record type, zd2.. its fields;
// the columns after a record's last field stay NULL):
//
//   700001 main-sheet line (BDCJZY_ZHSBZB_TMP, numbered j)
//     700002 template line of a declared project, summed over its houses
//            (BM_HYMB_TMP, numbered i over the whole declaration)
//       700003 income row under a business-tax main line (BDC_FPDYB_TMP)
//         700004 / 700005 the project's materials / equipment after its
//                material / equipment income row (JZY_JGC_TMP, JZY_SBKX_TMP)
//       700052 land appreciation deduction rows under a 1080020 line
//
// A 700002 line whose keys match no staged 700001 line (a withheld line with
// no tax) has no parent at the bureau: it is left out with its children.
//
// Every record carries one stamp (server date, SBH time, operator) taken at
// the start. The records are written on the exchange connection in one
// transaction (joining the caller's when one is open): a failure leaves
// bdc_sjsc_temp as it was. The work tables are read on the select connection;
// the bureau keys of the projects and houses and the highest stored numbers of
// the materials and equipment are copied into them first.

struct DeclarationUploadStamp {
    QString date;      // yyyymmdd
    QString time;      // the SBH stamp
    QString operatorId;
};

// The stamp of now. Throws DbError.
DeclarationUploadStamp NewDeclarationUploadStamp();

// Stage the full tree or, for a zero declaration, the 700001 lines alone.
// Throw DbError; nothing is left staged then.
void StageDeclarationRecords(TMySQLServer &select, TMySQLServer &exchange, const DeclarationUploadStamp &stamp);
void StageZeroDeclarationRecords(TMySQLServer &select, TMySQLServer &exchange, const DeclarationUploadStamp &stamp);
