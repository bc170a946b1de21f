#pragma once

#include <QString>
#include <QVariant>

#include "mysqlquery.h"
#include "texthelpers.h"

// The values of an enterprise as the entry forms hand them to a save: texts
// trimmed, codes null when no entry is chosen.
struct EnterpriseInput {
    QString QYID;
    QString QYMC;
    QString DZ;
    QString ZCZJ;    // registered capital as typed (exact decimal text), empty for none
    QString LXDH;
    QString NSRSBH;
    QVariant DJZCLXBM;
    QVariant CZFPBM;
    QVariant KFZZBM;
    QVariant KFZZPZJGBM;
    QVariant JAZZBM;
    QVariant JZZZPSZJGBM;
};

// Whether an enterprise with this (trimmed) taxpayer number exists. Throws DbError.
bool TaxpayerNumberExists(TMySQLQuery &query, const QString &NSRSBH);

// A key for a new enterprise: server date and SBH stamp, 17 digits, made again
// while an enterprise has it. Throws DbError.
QString NewEnterpriseKey(TMySQLQuery &query);

// A new enterprise of kind 2 based on the chosen walk-in account (its DEQYBJ
// and SWBMBM are copied, DYQYNM is dyqynm). Throws DbError.
void InsertEnterprise(TMySQLQuery &query, const QString &QYNM, const EnterpriseInput &input,
                      const TDynamicString &walkIn, const QString &DYQYNM, int CSBJ);

// The enterprise register's add: one transaction with the row (state 0) and
// its change-log row. Returns the new key; throws DbError after "rollback;".
QString AddEnterprise(TMySQLQuery &query, const EnterpriseInput &input, const TDynamicString &walkIn);

// The enterprise register's change of QYNM: the editable columns (not the
// registration type, not the state) and a change-log row, in one transaction.
// Throws DbError after "rollback;".
void ChangeEnterprise(TMySQLQuery &query, const QString &QYNM, const EnterpriseInput &input);

// The quick registration's add: one insert in state 2 (the upload finds it by
// its state), no change-log row. Returns the new key. Throws DbError.
QString QuickAddEnterprise(TMySQLQuery &query, const EnterpriseInput &input, const TDynamicString &walkIn);

// The check of a qualification and its approving unit: an empty text when
// they pass, else the warning ("开发资质批准机关不能为空！" ...) and which
// control is at fault (true: the approving unit). kind is "开发" or "建筑".
struct QualificationCheck {
    QString warning;
    bool approverAtFault = false;
};
QualificationCheck CheckQualificationPair(const QString &kind, const QString &qualification,
                                          const QString &qualificationCode, const QString &approver);
