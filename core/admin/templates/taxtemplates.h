#pragma once

#include <QList>
#include <QString>

class TMySQLQuery;

// Tax templates, free of any window: the withholding templates the unit makes
// (HYBM other than 0) with their lines, and the project templates the bureau
// sends (HYBM 0, code XMMBBM). Line numbers (XH, ZSXH, FSXH) are texts that
// compare and sort as numbers.

struct TaxTemplate {
    QString code;  // HYBM, or XMMBBM of a project template
    QString name;  // XMMB
};

struct TemplateLine {
    QString xh, zsxh, fsxh;
    QString itemCode, itemName;  // ZSPMBM, ZSPM
    QString kindCode, kindName;  // the item's tax kind
    QString rate;                // SL
    QString formulaCode, formulaName;
    QString levelCode, levelName;  // YSJCBM, YSJC
    QString withholding;           // DKDJBJ
    QString periodName;            // NSQX
    bool isMain() const { return xh == zsxh; }
};

QList<TaxTemplate> LoadWithholdingTemplates(TMySQLQuery &query);
// Every line of a withholding template, sorted by number.
QList<TemplateLine> LoadTemplateLines(TMySQLQuery &query, const QString &templateCode);
// Enabled project templates, and the enabled lines of one whose item belongs
// to an enabled tax kind.
QList<TaxTemplate> LoadProjectTemplates(TMySQLQuery &query);
QList<TemplateLine> LoadProjectTemplateLines(TMySQLQuery &query, const QString &templateCode);

// A new withholding template under NextTemplateCode: its code, 0 after an
// error (reported).
qint64 CreateWithholdingTemplate(TMySQLQuery &query, const QString &name);
bool RenameWithholdingTemplate(TMySQLQuery &query, const QString &templateCode, const QString &name);
// The template with all its lines, in one transaction. A template without a
// code deletes nothing.
bool DeleteWithholdingTemplate(TMySQLQuery &query, const QString &templateCode);
// A main-tax line that surcharges still name is refused with
// "当前主税存在附加税，请先把附加税的主税是当前税种的附加税先清除掉！".
bool DeleteTemplateLine(TMySQLQuery &query, const QString &templateCode, const QString &xh);

// One more than the largest line number of the template, as numbers; 1 for
// the first line.
int NextTemplateLineNo(TMySQLQuery &query, const QString &templateCode);
// Other lines name this one as their main tax.
bool LineHasSurcharges(TMySQLQuery &query, const QString &templateCode, const QString &xh);

struct CodeName {
    QString code;
    QString name;
};
// Formulas of the given codes, in the order of their codes.
QList<CodeName> LoadFormulas(TMySQLQuery &query, const QList<int> &codes);
// Tax kinds (enabled codes that are multiples of 10000), and the items of one
// kind (all kinds when kindCode is empty) with their rate and budget level.
QList<CodeName> LoadTaxKinds(TMySQLQuery &query);
struct TaxItem {
    QString code, name, kindCode, rate, levelCode;
};
QList<TaxItem> LoadTaxItems(TMySQLQuery &query, const QString &kindCode);
QString BudgetLevelName(TMySQLQuery &query, const QString &levelCode);

// What the line dialog saves.
struct TemplateLineInput {
    int mode = 1;  // 1 add, 2 change
    QString templateCode;
    QString xh;  // mode 2: the line changed
    QString kindCode, itemCode, formulaCode, rate, levelCode, levelName;
    bool main = true;
    QString mainXh;  // a surcharge's main-tax line
};

// The first failed check: its message and the control to focus (by name);
// both empty when the line may be saved.
struct LineCheck {
    QString message;
    QString control;
};
LineCheck CheckTemplateLine(TMySQLQuery &query, const TemplateLineInput &line);
// Inserts (mode 1, under the next number) or updates the line. False after an
// error (reported).
bool SaveTemplateLine(TMySQLQuery &query, const TemplateLineInput &line);
