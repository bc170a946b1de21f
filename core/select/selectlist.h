#pragma once

#include <functional>

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "mysqlquery.h"

class QWidget;

// What a caller asks of the selection dialog and what it hands back. One global
// instance, SelectParams, keeps its values between uses; Result is meaningful
// only right after the dialog closed with OK.
struct TFormInfo {
    QString Title;
    QString TableName;       // as the field dictionary spells it ("BDC_SWDJZB")
    QString SearchCaptions;  // captions of the search fields, separated by ","
    int SearchCount = 1;
    QString Fields;          // dictionary columns shown in the grid, "a,b,c" or "all"
    QString Where;           // condition without "where"; program text only, never typed by a user
    QHash<QString, QVariant> WhereValues;  // values of the ":NAME" parameters in Where, bound
    QString Result;          // "|" + field + "|" + value for every field of the chosen row
    quint8 ShowTempHouse = 0;
    quint8 KeepAddButton = 0;
};
extern TFormInfo SelectParams;

// One row of the field dictionary (BDJCB_ZDLB) as the dialog uses it.
struct TDictField {
    QString Name;
    QString zwmc;
    QString type;
    QString bj;  // "P" for a key column
    QString memo;
    QString GLTablename;
    QString GLFieldName;
    QString JMXS;
    QString JMXSTEXT;
    bool IsLookup() const { return !GLTablename.isEmpty() && !GLFieldName.isEmpty() && !JMXS.isEmpty(); }
};

// An entry of a "JMXS" code list in a dictionary memo: the column it belongs to,
// the code and the text drawn in place of the code.
struct TCodeText {
    QString Field;
    QString Code;
    QString Text;
};

// Whether text is a plain SQL name (letters, digits, "_", not starting with a
// digit). Table and column names that come from the dictionary must be.
bool IsPlainSqlName(const QString &text);

// The dictionary rows of table with showYN 1, in the server's order. Throws
// DbError on a statement error; a table name that is no plain name gives none.
QList<TDictField> ReadDictFields(TMySQLQuery &query, const QString &table);

// The code list of a memo ("JMXS1,text|2,text"), tagged with field; empty when
// the trimmed memo does not begin with "JMXS".
QList<TCodeText> ParseCodeList(const QString &memo, const QString &field);

// The list statement of a table: the columns of every dictionary row (a look-up
// row adds its look-up column, its table joined under its own name) and the
// caller's condition. Throws DbError when a dictionary name is not a plain name.
struct TSelectStatement {
    QString Table;
    QString Columns;  // "T.A,T.B,L.C"
    QString From;     // "T LEFT JOIN L on T.B = L.K "
    QString Where;    // the caller's condition or empty
    QStringList KeyColumns;  // "T.K" for every key column of the table
    QList<TCodeText> CodeTexts;
};
TSelectStatement BuildSelectStatement(const QString &table, const QList<TDictField> &fields, const QString &where);

// The search captions offered: below 2 the whole text is one caption, else the
// text cut at "," into count captions.
QStringList SearchCaptionList(const QString &captions, int count);

// Whether a dictionary column is among the shown fields: "all", or the text
// holds name + "," or "," + name (a plain substring test, as callers rely on).
bool FieldListed(const QString &fields, const QString &name);

// The search field of a caption: the column whose zwmc is the caption (as
// table.column), else the look-up column whose JMXSTEXT is the caption (as
// lookup-table.column); empty when neither. Runs on DM->mysqlqryh2.
QString GetDictFieldName(const QString &caption, const QString &table);

// A LIKE pattern that finds text anywhere, with "\", "%" and "_" taken literally.
QString LikeContainsPattern(const QString &text);

// "|" + name + "|" + value for every pair, concatenated.
QString NamedValueText(const QStringList &names, const QStringList &values);

// Opens a registration dialog for the "新增" button of the selection dialog.
// Returns true when the dialog ended with OK; keyToShow may name the key value
// of the new row so the list moves to it. The registration forms set these at
// start-up; without one the button does nothing.
using SelectAddOpener = std::function<bool(QWidget *owner, QString &keyToShow)>;
void SetSelectAddOpener(const QString &table, SelectAddOpener opener);
SelectAddOpener GetSelectAddOpener(const QString &table);
