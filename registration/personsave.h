#pragma once

#include <QDate>
#include <QString>

#include "mysqlquery.h"

// A natural person (BDC_ZRRXXB, key ZJLXBM + ZJH) as the person forms hand it
// to the save: texts trimmed, codes looked up from the lists' names.
struct PersonInput {
    QString XM;
    QString ZJLXBM;
    QString ZJH;
    int XB = 0;  // 0 female, 1 male
    QString JTDZ;
    QString SJHM;
    QString DWDHHM;
    QString GJBM;
    QString WHCDBM;
    QString JTDH;
    int CSRQ = 0;  // yyyymmdd
};

// Whether a person with the certificate type and number exists. Throws DbError.
bool PersonExists(TMySQLQuery &query, const QString &idType, const QString &idNo);

// "出生年月错误！" for a birth date before 31 December 1899 or after today,
// else empty.
QString CheckBirthDate(const QDate &birthDate, const QDate &today);

// A new person, marked for the next upload (CSBJ 2); the mark itself brings
// the person to the bureau, so no change-log row. Throws DbError.
void InsertPerson(TMySQLQuery &query, const PersonInput &person);

// Changes the person with the old key and writes the change-log row naming
// the new key (type followed by number), both in one transaction: on a
// DbError nothing is written and the error goes on to the caller.
void UpdatePerson(TMySQLQuery &query, const PersonInput &person, const QString &oldIdType, const QString &oldIdNo);

// Why the person's type and number may not change any more: named by an
// invoice or by an ownership change not yet uploaded. Empty when they may.
// Throws DbError.
QString PersonKeyLockText(TMySQLQuery &query, const QString &idType, const QString &idNo);

// Marks the person for the next upload again. Throws DbError.
void MarkPersonForUpload(TMySQLQuery &query, const QString &idType, const QString &idNo);

// The person list of the export: type, number and name, sex as text, address,
// phones, nationality, education and birth date of every person whose three
// codes are known. Throws DbError.
void OpenPersonExportList(TMySQLQuery &query);
