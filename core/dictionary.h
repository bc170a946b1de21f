#pragma once

#include <QChar>
#include <QList>
#include <QString>

#include "texthelpers.h"

class QComboBox;
class QWidget;

// Code tables (BM_...) on entry forms: a value is edited through a visible combo
// box of names and a hidden one of codes (its name ends in "BM"), filled in step
// so that one item index selects a name and its code.
//
// Table, column and "where" texts of the fillers and look-ups are the calling
// form's constants and are pasted into the statement; values that come from a
// person or from data are bound as parameters.

// ---- Combo fillers: true when rows came back; without rows the combo boxes keep
// their items. All run on DM->mysqlqryh3 unless said otherwise. --------------

// Distinct values of field (QYBJ = 1) ordered by orderField (field when empty).
// Statement errors are raised (DbError).
bool FillComboDistinct(const QString &table, const QString &field, const QString &orderField, bool blank,
                       QComboBox *combo);
// Names and codes of a table; whereText is a whole clause ("where QYBJ=1") or
// empty. An error shows "获取数据失败！详细错误：<table>-<name field>" and gives false.
bool FillCodeNameCombos(const QString &table, const QString &nameField, const QString &codeField,
                        const QString &orderField, QComboBox *nameCombo, QComboBox *codeCombo, bool blank,
                        const QString &whereText = QString());
// The same, swallowing errors (false).
bool FillCodeNameCombosSilent(const QString &table, const QString &nameField, const QString &codeField,
                              const QString &orderField, QComboBox *nameCombo, QComboBox *codeCombo, bool blank,
                              const QString &whereText = QString());
// Names and codes of table joined with a kind table: a.linkField = b.kindKeyField
// and b.kindFilterField = value (bound), ordered by the code. Errors are raised.
bool FillCodeNameCombosJoin(const QString &table, const QString &nameField, const QString &codeField,
                            const QString &linkField, const QString &kindTable, const QString &kindKeyField,
                            const QString &kindFilterField, const QString &value, QComboBox *nameCombo,
                            QComboBox *codeCombo, bool blank);
// The lists of a real-estate project's panel: its uses (project class 100)
// and the issuers of its land-use, planning and sale permits. Errors are raised.
void FillRealEstateProjectLists(QComboBox *use, QComboBox *useCodes, QComboBox *landIssuer,
                                QComboBox *landIssuerCodes, QComboBox *planningIssuer,
                                QComboBox *planningIssuerCodes, QComboBox *saleIssuer, QComboBox *saleIssuerCodes);
// Names and codes of a code table used by a detail table, with an optional
// extra condition. codeCombo may be null. Errors are raised.
bool FillCodeNameCombosWhere(const QString &detailTable, const QString &detailLinkField, const QString &codeTable,
                             const QString &codeLinkField, const QString &nameField, const QString &codeField,
                             const QString &condition, QComboBox *nameCombo, QComboBox *codeCombo = nullptr);
// Names and codes with QYBJ = 1. codeCombo may be null. Errors are raised.
bool FillCodeNameCombosEnabled(const QString &table, const QString &nameField, const QString &codeField,
                               QComboBox *nameCombo, QComboBox *codeCombo = nullptr);
// Appends the project types under parentCode, each level followed by the
// subtrees of its members (BM_XMLX). Own query over mysqlsrvrTotal; errors raised.
bool FillProjectTypeCombos(QComboBox *nameCombo, QComboBox *codeCombo, int parentCode);
// Invoice kinds (BM_PJBM) for kind 1 (not the 3xxxx forms) or another kind
// (not the 8xxxx forms). Errors give false.
bool FillFormKindCombos(QComboBox *nameCombo, QComboBox *codeCombo, int kind);
// Form codes and their series of one form kind (BM_PZZGB); both combo boxes are
// emptied first. Own query over mysqlsrvrTotal; errors give false.
bool FillFormCodeCombos(QComboBox *codeCombo, QComboBox *seriesCombo, const QString &PJBM);

// ---- Value look-ups ----------------------------------------------------------

// The resultField of the first row whose keyField equals keyValue (an empty
// value: is null) and, when secondKeyType is given, whose secondKeyField equals
// secondKeyValue. Key types "VARCHAR" (any case) compare as texts, others as
// numbers. Empty when no row; statement errors are raised.
QString GetFieldValue(const QString &table, const QString &keyField, const QString &keyValue,
                      const QString &resultField, const QString &keyType, const QString &secondKeyField = QString(),
                      const QString &secondKeyValue = QString(), const QString &secondKeyType = QString());
// The first row of a statement as "|" + field + "|" + value for each field;
// empty when no row or on an error.
QString GetQueryRowText(const QString &sql);
// The row of table with the keys, in the same form (the last one when several
// match); the second key counts only when both its field and value are given.
// Statement errors are raised.
QString GetRowByKeys(const QString &table, const QString &keyField, const QString &keyValue,
                     const QString &secondKeyField = QString(), const QString &secondKeyValue = QString());
// Whether a row of table has field = value (and the extra condition); false on an error.
bool ValueExists(const QString &value, const QString &field, const QString &table,
                 const QString &condition = QString());
// The import mapping of a record type (bm_DMDYB): target table and field count.
bool GetCodeMapping(const QString &recordType, QString &table, QString &fieldCount);

// ---- Combo boxes and keys ------------------------------------------------------

int ComboIndexOf(QComboBox *combo, const QString &text);
// Selects the first item equal to text; false (and no selection) when none.
bool ComboSelectText(QComboBox *combo, const QString &text);
// The item to go to for a pinyin initial: the next item when it has the
// letter too, else the first item that has it; -1 when none.
int ComboFindByInitial(QComboBox *combo, QChar letter);
// For a combo's key press: a letter drops the list down and moves to
// ComboFindByInitial (the change signal fires when the index changes); true
// when the key was a letter and so handled.
bool ComboInitialKeyPress(QComboBox *combo, QChar key);
// For key presses of amount and area edits: the key, or QChar(0) to drop it.
QChar FilterNumberKey(QWidget *edit, int decimals, QChar key);
QChar FilterNumberKey(const QString &text, int caret, int decimals, QChar key);
// Keeps a disabled combo box's text as readable as an enabled one's. True.
bool PaintComboText(QWidget *combo);
// A quoted SQL literal of the trimmed text.
QString QuoteTrimmed(const QString &text);

// Keeps a hidden code combo on the item of its name combo (and back).
void LinkCodeNameCombos(QComboBox *nameCombo, QComboBox *codeCombo);
// Lets letters typed on the combo (and in its open list) jump by pinyin initial.
void EnableInitialJump(QComboBox *combo);

// ---- Form checks -----------------------------------------------------------------

// For every label of form inside container whose caption holds "*": the edits,
// combo boxes and date boxes of the form with the label's Tag must have a value.
// The first that has none is reported as "<caption before *>不能为空！" and,
// when it is an enabled edit or combo, focused; false then.
bool CheckRequiredFields(QWidget *form, QWidget *container);
// An edit or combo box with a non-blank text, or a checked date box.
bool ControlHasValue(QWidget *control);

// One input control of a registration form.
struct TInterfaceControl {
    bool Active = false;
    QWidget *Control = nullptr;
    QWidget *AlternativeControl = nullptr;
};
using TFormInterfaceControl = QList<TInterfaceControl>;

int FindControlIndex(QWidget *control, const TFormInterfaceControl &controls);
int FindFilledControlIndex(const TFormInterfaceControl &controls, bool skip, QWidget *first, QWidget *second,
                           QWidget *third);

// ---- Enterprise-kind filters ---------------------------------------------------

// MZHBJ lists for "MZHBJ in (...)" conditions, set by LoadMzhbjFilters from
// the unit attribute setting 100/dwsx: "4,2,1" and "1" when it begins with
// "1", else "5,1,2" and "0".
extern QString MzhbjFilterList;
extern QString DwsxFirstFlag;
bool LoadMzhbjFilters();
