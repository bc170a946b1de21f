#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "taxlines.h"

// What the tax receipt window reads from the unit database. Every key and
// value reaches SQL bound; template lists from settings are parsed as whole
// numbers first, so a setting can never change what a statement does.

// A comma list of template codes as settings 200/"2sfxnxmbh" and
// 600/"lxgcxmszmb" hold it ("3,5"). Empty for an empty setting, "0", or
// anything that is not a list of whole numbers.
QList<qint64> ParseTemplateCodeList(const QString &setting);

// The days setting 100/"jzydkdjpzyxkjzq": a text that is no whole number is 0.
int IssuingDaysLimit(const QString &setting);

// One item of the template combo and its codes (mode 1: code is XMMBBM or the
// industry's HYBM; mode 3: code is the project's XMMBBM and code2 its JZXMNM).
struct TemplateChoice {
    QString text;
    QString code;
    QString code2;
};

// The receipt's payer as the pick list gave it.
struct ReceiptPayer {
    QString QYNM, DYQYNM, NSRSBH, QYMC, DZ, ZCLX;
    QString DJZCLXBM, CZFPBM, MZHBJ;
    int DEQYBJ = 0;
};

// The payer of key QYNM; false when there is none.
bool ReadReceiptPayer(const QString &QYNM, ReceiptPayer &payer);

// Mode 1: what a payer can be charged by. A registered enterprise: its
// construction and real-estate projects, the templates of "2sfxnxmbh", then
// "企业登记税种" (code "-11") when it has registered tax kinds, or for MZHBJ
// 2 the industries. A walk-in row: the industries (code2 empty, code HYBM),
// the templates of "lxgcxmszmb" and of "2sfxnxmbh".
QList<TemplateChoice> PayerTemplateChoices(const ReceiptPayer &payer);
// Mode 3: the payer's sub-contract projects.
QList<TemplateChoice> SubContractChoices(const QString &QYNM);

// The pick list of mode 3: the sub-contractors of the own unit's prime projects.
QString SubContractorPickSql();

// Lines of a template (BM_HYMB by MBBM, ordered by XH as a number), or for
// "-11" the registered tax kinds of DJ_SZDJB of DYQYNM. False after a database
// error (shown).
bool ReadTemplateRows(const QString &code, const QString &DYQYNM, QList<TaxTemplateRow> &rows);

// JZXMNM_SJ of a sub-contract project; "0" when empty or none.
QString PrimeProjectOf(const QString &JZXMNM);

// The issuing-period rule of general-contract receipts: the days from the
// oldest valid general-contract receipt line not yet sent up (the window's
// date when there is none) to the window's date must not exceed the setting.
// windowDate yyyymmdd. True when issuing is still allowed.
bool IssuingPeriodAllows(int windowDate);
bool IssuingPeriodAllows(int windowDate, int earliestUnsent, int limitDays);

// The number typed on the lines grid against the operator's segments of kind
// PJBM: NoSegment, Issued (already in BDC_KP) or Free (ZGBM and its name
// filled).
enum class ReceiptNumberState { NoSegment, Issued, Free };
ReceiptNumberState CheckReceiptNumber(const QString &operatorId, const QString &PJBM, const QString &number,
                                      QString &ZGBM, QString &PJZGMC);
