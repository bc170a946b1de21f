#pragma once

#include <QString>

class TMySQLQuery;

// Once the bureau accepted a comprehensive declaration, its staged rows in
// bdc_sjsc_temp (zd1 the record type, zd2.. the fields) become the local levy
// records, record type by record type in this order: 700001 BDC_ZSQK, 700002
// ZS_BDC_FXMNSMX, 700003 ZS_BDC_YYS_FB (income type 3 also BDC_QTWKPBKYE),
// 700004 ZS_BDC_JGCMXB (and XH_ZS of its work table), 700005 ZS_BDC_SBJKMXB
// (likewise), 700052 ZS_BDC_FXMNSMX_FB in one insert-select.
//
// Everything runs on the caller's query inside the caller's open transaction;
// nothing is begun, committed or rolled back here, and no box is shown. The
// first failure (also staged rows that cannot be read) gives false and the
// record type's title followed by the server's text; the caller rolls back.
bool ApplyDeclarationUpload(TMySQLQuery &query, QString &message);

// DJZCLXBM of the enterprise qynm (BDC_SWDJZB), empty when there is none.
// Throws DbError.
QString GetEnterpriseRegType(TMySQLQuery &query, const QString &qynm);
