#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include "mysqlquery.h"

// Construction works projects (BDC_JZXMDJB) as the registration form saves,
// lists and deletes them. Keys are "03" inner codes; a project without a prime
// contract or parent points to itself in JZXMNM_ZBGC / JZXMNM_SJ.

// The template codes the bureau's setting 600/lxgcxmszmb names: a comma list of
// whole numbers. Anything else (an empty text, a word, a stray bracket) names
// none, so that no text of the setting ever reaches a statement.
QList<int> ParseTemplateCodes(const QString &setting);

// The "where" clause of the sporadic works' template list for codes; empty
// when codes is empty (no template is then offered).
QString SporadicTemplateWhere(const QList<int> &codes);

// The project list of the form: works types 1 and 3 (with the transfer state)
// or, sporadic, type 2; deleted projects (state 4) never; only projects whose
// builder is of an enterprise kind in mzhbjList (a program-made list of
// numbers). With nameFilter the statement holds the parameter :JZXMMC, a LIKE
// pattern bound by the caller.
QString WorksListSql(bool sporadic, const QString &mzhbjList, bool nameFilter);

// The condition of the project pick (by 项目名称) and of the prime contract pick
// (by 总建筑项目): prime contracts, and the current project itself.
QString WorksPickWhere(bool sporadic, const QString &mzhbjList);
QString PrimeContractWhere(const QString &currentKey);

// Whether another project names key as its prime contract. Throws DbError.
bool HasSubContracts(TMySQLQuery &query, const QString &key);

// One project as the form hands it to the save: texts trimmed, optional texts
// empty for none (written as NULL), codes null when no entry is chosen, dates
// yyyymmdd with 99991231 for an unticked box, amounts and areas as exact
// decimal texts (blank stored as 0).
struct WorksInput {
    QString JZXMMC;
    QVariant XMLXBM;
    QVariant XMZTBM;
    QString DZ;
    QVariant CZFPBM;  // the builder's financial district
    int KGSJ = 99991231;
    int JGSJ = 99991231;
    QVariant XMYTBM;
    QString XMYS;
    QString JZMJ;
    QVariant GCLXBM;
    QVariant CBFSBM;
    QString JZXMNM_ZBGC;  // empty: the project itself
    QString JZXMNM_SJ;    // empty: the project itself
    QString QYNM_JSDW;    // empty: none
    QString QYNM_SGDW;    // empty: none
    QString WJZFFDW;
    QString WJZHM;
    QVariant DWBM_SGXKZ;
    QString SGZBH;
    QString JSXMNM;       // empty: none
    QString GCJSHZWH;
    QString JGGCJK;
    QVariant JSFSBM;
    QVariant XMMBBM;      // written only in template mode
    QString JSDW;
    QString NSRSBH_JSDW;
    QString SGDW;
    QString NSRSBH_SGDW;
};

// A new project under a new "03" key (made again while a project holds it),
// in one transaction. Template mode: state 0, the template and one change-log
// row; otherwise state 2, no template and no log row. Returns the key; throws
// DbError after "rollback;".
QString InsertWorks(TMySQLQuery &query, const WorksInput &input, bool templateMode);

// Changes project key and writes one change-log row, in one transaction; the
// template only in template mode. The district, the end dates, the state and
// the class keep their values. Throws DbError after "rollback;".
void UpdateWorks(TMySQLQuery &query, const QString &key, const WorksInput &input, bool templateMode);

// What a deletion came to, in the order the checks run.
enum class WorksDeletion {
    SubContracts,  // a sub-contract that is not deleted names it as prime contract
    ValidInvoice,  // a line of an invoice that is not void names it
    Uploaded,      // its state is not 2: the row stays
    Deleted,
};
// Deletes project key when it may go (no change-log row); the row check and
// the DELETE run in one transaction. Throws DbError after "rollback;".
WorksDeletion DeleteWorks(TMySQLQuery &query, const QString &key);
