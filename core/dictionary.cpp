/*
 * Fills combo boxes from code tables, looks up single values and rows, and supports the controls
 * that use them: letter jumps, number keys, linked boxes and required-field checks. The usual path
 * of a list is a select put together here, run through fillPair, which loads a name box and a code
 * box so that equal indexes belong together; LinkCodeNameCombos then keeps the two choices in
 * step. Many routines share one query of the data module, so a result has to be read out before
 * the next routine is called. Some routines turn a DbError into a false or empty result, others
 * let it reach the caller.
 */
#include "dictionary.h"

#include <memory>

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSet>

#include "datamodule.h"
#include "messages.h"
#include "publicfunctions.h"
#include "sysparams.h"
#include "tepdatetimepickerfornull.h"

// LoadMzhbjFilters sets both texts together; until it has succeeded once they are empty.
QString MzhbjFilterList;
QString DwsxFirstFlag;

namespace {

// Put in front of the select in the same statement text, so the character set is in force on
// whichever connection the query runs.
const QString kSetNames = QStringLiteral("set names gbk;");

// Hands out the one shared query, closed. Rows still being read from an earlier call are lost, so
// code that needs two results at once, such as the recursion in fillProjectTypes, makes its own
// query instead.
TMySQLQuery &sharedQuery()
{
    TMySQLQuery &q = DM->mysqlqryh3;
    q.Close();
    return q;
}

// Runs sql on query and fills the combo boxes from its first two columns,
// names and codes in step. Nothing is touched when no row came back.
bool fillPair(TMySQLQuery &q, const QString &sql, QComboBox *nameCombo, QComboBox *codeCombo, bool blank,
              const QString &nameField, const QString &codeField)
{
    q.SetSQL(sql);
    q.Open();
    if (q.IsEmpty())
        return false;
    nameCombo->clear();
    if (codeCombo)
        codeCombo->clear();
    // The blank entry goes into both boxes, otherwise every code would sit one place off its name.
    // With it the first database row has index 1.
    if (blank) {
        nameCombo->addItem(QString());
        if (codeCombo)
            codeCombo->addItem(QString());
    }
    // Qualified names ("BM_X.MC") come back under the bare column name.
    const auto column = [](const QString &field) { return field.mid(field.lastIndexOf(QLatin1Char('.')) + 1); };
    // For "BM_X.MC" the last dot is at 4, so the text from 5 on, "MC", is used. Without a dot
    // lastIndexOf gives -1 and the text from 0 on is the whole name.
    const QString name = column(nameField);
    const QString code = column(codeField);
    // Each row adds one item to each box in the same pass; sorting or filtering one box alone
    // later would break the pairing by index.
    for (q.First(); !q.Eof(); q.Next()) {
        nameCombo->addItem(q.FieldByName(name).AsString());
        if (codeCombo)
            codeCombo->addItem(q.FieldByName(code).AsString());
    }
    // A freshly filled list offers its items without choosing one (Qt would
    // select the first item added to an empty combo).
    nameCombo->setCurrentIndex(-1);
    if (codeCombo)
        codeCombo->setCurrentIndex(-1);
    return true;
}

// An empty orderField sorts by the fallback, which the callers here set to the field being shown.
QString orderBy(const QString &orderField, const QString &fallback)
{
    return QStringLiteral(" order by ") + (orderField.isEmpty() ? fallback : orderField);
}

// whereText is inserted as it stands, so it must bring its own "where"; an empty one lists the
// whole table. DISTINCT works on the pair, so one name with two codes gives two items. Table and
// field names are joined into the text because a statement parameter cannot stand for an
// identifier.
QString codeNameSql(const QString &table, const QString &nameField, const QString &codeField,
                    const QString &orderField, const QString &whereText)
{
    return kSetNames + QStringLiteral("select DISTINCT ") + nameField + QLatin1Char(',') + codeField
           + QStringLiteral(" from ") + table + QLatin1Char(' ') + whereText + orderBy(orderField, nameField);
}

// A widget without the property gives 0, so all untagged widgets share the tag 0 when
// CheckRequiredFields compares them.
int tagOf(const QObject *o)
{
    return o->property("Tag").toInt();
}

// The line edit inside a combo or date box belongs to that control, not to the form.
bool isInnerEditor(const QWidget *w)
{
    const QWidget *parent = w->parentWidget();
    return qobject_cast<const QComboBox *>(parent) || qobject_cast<const QAbstractSpinBox *>(parent);
}

// Statement value of a key: texts as texts, other key types as numbers.
QVariant keyParam(const QString &value, const QString &type, const QString &sql)
{
    // Whole numbers are tried before fractions so that a long key keeps all its digits, which a
    // double could round. " 12 " becomes 12 and "1.5" becomes 1.5; an empty text or "abc" with a
    // type other than VARCHAR throws before the statement is opened.
    if (type.compare(QLatin1String("VARCHAR"), Qt::CaseInsensitive) == 0)
        return value;
    bool ok = false;
    const qlonglong whole = value.trimmed().toLongLong(&ok);
    if (ok)
        return whole;
    const double number = value.trimmed().toDouble(&ok);
    if (ok)
        return number;
    throw DbError(kClientSideError, QStringLiteral("'%1' is not a number").arg(value), sql);
}

// Writes the row the query stands on as "|field|value" pairs run together, for example
// "|BM|3|MC|abc".
QString rowText(const TMySQLQuery &q)
{
    QString text;
    for (int i = 0; i < q.FieldCount(); ++i)
        text += QLatin1Char('|') + q.FieldName(i) + QLatin1Char('|') + q.Fields(i).AsString();
    return text;
}

// Appends the children of parentCode and then, child by child, their own descendants. Each level
// has its own query because the outer rows are still being walked while the inner level is read.
// The result tells only whether parentCode itself has children; what deeper levels return is
// ignored.
bool fillProjectTypes(QComboBox *nameCombo, QComboBox *codeCombo, int parentCode, QSet<int> &visited)
{
    // Marked before descending, so a loop ends: with 5 above 7 and 7 above 5, the call for 7 still
    // lists 5 but finds it visited and does not open it again.
    visited.insert(parentCode);
    TMySQLQuery q(&DM->mysqlsrvrTotal);
    q.SetSQL(kSetNames
             + QStringLiteral("select DISTINCT XMLXBM,XMLX,XMLXBM_SJ from BM_XMLX where XMLXBM_SJ=:XMLXBM_SJ and "
                              "QYBJ=1 order by XMLX"));
    q.SetParam(QStringLiteral("XMLXBM_SJ"), parentCode);
    q.Open();
    if (q.IsEmpty())
        return false;
    for (q.First(); !q.Eof(); q.Next()) {
        nameCombo->addItem(q.FieldByName(QStringLiteral("XMLX")).AsString());
        codeCombo->addItem(q.FieldByName(QStringLiteral("XMLXBM")).AsString());
    }
    // The second pass over the same rows starts after the whole level is listed, so siblings stay
    // together: A, B, then the children of A, then those of B.
    for (q.First(); !q.Eof(); q.Next()) {
        const int code = q.FieldByName(QStringLiteral("XMLXBM")).AsInteger();
        // A type that is its own parent, or a loop in the table, ends the descent.
        if (code != q.FieldByName(QStringLiteral("XMLXBM_SJ")).AsInteger() && !visited.contains(code))
            fillProjectTypes(nameCombo, codeCombo, code, visited);
    }
    return true;
}

// Routes letters typed on a combo box, or in its open list, to the pinyin jump.
class InitialJumpFilter : public QObject {
public:
    // The combo box is the parent, so the filter is deleted along with it and combo_ stays valid
    // as long as the filter lives.
    explicit InitialJumpFilter(QComboBox *combo) : QObject(combo), combo_(combo) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto *key = static_cast<QKeyEvent *>(event);
        // Shortcuts with Ctrl or Alt, and keys that produce no single character, such as the
        // arrows, go on to their normal handling. Shift is let through, since it only makes the
        // letter upper case.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier) || key->text().size() != 1)
            return false;
        if (!ComboInitialKeyPress(combo_, key->text().at(0)))
            return false;
        // An open list has a current row of its own, so it is moved to the new choice as well.
        // Nothing is moved when the letter matched no item.
        if (combo_->view()->isVisible() && combo_->currentIndex() >= 0)
            combo_->view()->setCurrentIndex(combo_->model()->index(combo_->currentIndex(), combo_->modelColumn()));
        // The letter is used up here; otherwise the keyboard search built into Qt would act on it
        // too and could move the choice again.
        return true;
    }

private:
    QComboBox *combo_;
};

}  // namespace

// ---- Combo fillers -----------------------------------------------------------

bool FillComboDistinct(const QString &table, const QString &field, const QString &orderField, bool blank,
                       QComboBox *combo)
{
    // Lists only rows with qybj=1. A result without rows returns false and leaves the box as it
    // was; a DbError goes to the caller.
    TMySQLQuery &q = sharedQuery();
    q.SetSQL(kSetNames + QStringLiteral("select DISTINCT ") + field + QStringLiteral(" from ") + table
             + QStringLiteral(" where qybj=1") + orderBy(orderField, field));
    q.Open();
    if (q.IsEmpty())
        return false;
    combo->clear();
    if (blank)
        combo->addItem(QString());
    const QString column = field.mid(field.lastIndexOf(QLatin1Char('.')) + 1);
    for (q.First(); !q.Eof(); q.Next())
        combo->addItem(q.FieldByName(column).AsString());
    combo->setCurrentIndex(-1);
    return true;
}

// A DbError is shown to the operator and gives false. A table without matching rows also gives
// false, but without a message.
bool FillCodeNameCombos(const QString &table, const QString &nameField, const QString &codeField,
                        const QString &orderField, QComboBox *nameCombo, QComboBox *codeCombo, bool blank,
                        const QString &whereText)
{
    try {
        return fillPair(sharedQuery(), codeNameSql(table, nameField, codeField, orderField, whereText), nameCombo,
                        codeCombo, blank, nameField, codeField);
    } catch (const DbError &) {
        ShowInfo(QStringLiteral("获取数据失败！详细错误：") + table + QLatin1Char('-') + nameField);
        return false;
    }
}

// Works like FillCodeNameCombos without the message, so the caller cannot tell an error from an
// empty result.
bool FillCodeNameCombosSilent(const QString &table, const QString &nameField, const QString &codeField,
                              const QString &orderField, QComboBox *nameCombo, QComboBox *codeCombo, bool blank,
                              const QString &whereText)
{
    try {
        return fillPair(sharedQuery(),
                        codeNameSql(table, nameField, codeField, orderField,
                                    QLatin1Char(' ') + whereText + QLatin1Char(' ')),
                        nameCombo, codeCombo, blank, nameField, codeField);
    } catch (const DbError &) {
        return false;
    }
}

// Lists the rows of table whose kind matches value. For the use list below this becomes "from
// BM_XMYT as a,BM_XMLB as b where a.XMLBBM=b.XMLBBM and b.XMLBDM=100". nameField and codeField
// stand without a table alias, so neither may exist in both tables. The list is sorted by code,
// not by name, and a DbError goes to the caller.
bool FillCodeNameCombosJoin(const QString &table, const QString &nameField, const QString &codeField,
                            const QString &linkField, const QString &kindTable, const QString &kindKeyField,
                            const QString &kindFilterField, const QString &value, QComboBox *nameCombo,
                            QComboBox *codeCombo, bool blank)
{
    TMySQLQuery &q = sharedQuery();
    // The value stands in the statement as the kind code it is: a whole number
    // compares as a number (also against a text column), anything else as text.
    bool isNumber = false;
    const qlonglong number = value.trimmed().toLongLong(&isNumber);
    const QString sql = kSetNames + QStringLiteral("select DISTINCT ") + nameField + QLatin1Char(',') + codeField
                        + QStringLiteral(" from ") + table + QStringLiteral(" as a,") + kindTable
                        + QStringLiteral(" as b where a.") + linkField + QStringLiteral("=b.") + kindKeyField
                        + QStringLiteral(" and b.") + kindFilterField + QStringLiteral("=:KIND_VALUE order by ")
                        + codeField;
    q.SetSQL(sql);
    q.SetParam(QStringLiteral("KIND_VALUE"), isNumber ? QVariant(number) : QVariant(value));
    return fillPair(q, sql, nameCombo, codeCombo, blank, nameField, codeField);
}

// The results of the four fills are not looked at, so a box pair whose query finds nothing keeps
// its former items. A DbError ends the routine, and the pairs after it are then not filled.
void FillRealEstateProjectLists(QComboBox *use, QComboBox *useCodes, QComboBox *landIssuer,
                                QComboBox *landIssuerCodes, QComboBox *planningIssuer,
                                QComboBox *planningIssuerCodes, QComboBox *saleIssuer, QComboBox *saleIssuerCodes)
{
    FillCodeNameCombosJoin(QStringLiteral("BM_XMYT"), QStringLiteral("XMYT"), QStringLiteral("XMYTBM"),
                           QStringLiteral("XMLBBM"), QStringLiteral("BM_XMLB"), QStringLiteral("XMLBBM"),
                           QStringLiteral("XMLBDM"), QStringLiteral("100"), use, useCodes, false);
    // Ties each pair of boxes to the value that BM_SPDWLX.SPDWLXBM must have for it. These lists
    // start with a blank entry, unlike the use list above.
    const struct {
        QComboBox *names, *codes;
        const char *kind;
    } issuers[] = {{landIssuer, landIssuerCodes, "3"},
                   {planningIssuer, planningIssuerCodes, "1"},
                   {saleIssuer, saleIssuerCodes, "2"}};
    for (const auto &i : issuers)
        FillCodeNameCombosJoin(QStringLiteral("BDC_SPDW"), QStringLiteral("DWMC"), QStringLiteral("DWBM"),
                               QStringLiteral("DWLXBM"), QStringLiteral("BM_SPDWLX"), QStringLiteral("SPDWLXDM"),
                               QStringLiteral("SPDWLXBM"), QLatin1String(i.kind), i.names, i.codes, true);
}

// Lists the entries of codeTable that at least one row of detailTable refers to; unused codes do
// not appear. condition is added after " and ", so it must not begin with "and" or "where".
// Without an "order by" the order is left to the server, and a DbError goes to the caller.
bool FillCodeNameCombosWhere(const QString &detailTable, const QString &detailLinkField, const QString &codeTable,
                             const QString &codeLinkField, const QString &nameField, const QString &codeField,
                             const QString &condition, QComboBox *nameCombo, QComboBox *codeCombo)
{
    QString sql = (condition.isEmpty() ? kSetNames + QLatin1Char(' ') : kSetNames) + QStringLiteral("select DISTINCT ")
                  + codeTable + QLatin1Char('.') + nameField + QLatin1Char(',') + codeTable + QLatin1Char('.')
                  + codeField + QStringLiteral(" from ") + detailTable + QLatin1Char(',') + codeTable
                  + QStringLiteral(" where ") + detailTable + QLatin1Char('.') + detailLinkField + QStringLiteral(" = ")
                  + codeTable + QLatin1Char('.') + codeLinkField;
    if (!condition.isEmpty())
        sql += QStringLiteral(" and ") + condition;
    return fillPair(sharedQuery(), sql, nameCombo, codeCombo, false, nameField, codeField);
}

// Has no "order by", so the item order is up to the server and must not be relied on. A DbError
// goes to the caller.
bool FillCodeNameCombosEnabled(const QString &table, const QString &nameField, const QString &codeField,
                               QComboBox *nameCombo, QComboBox *codeCombo)
{
    return fillPair(sharedQuery(),
                    kSetNames + QStringLiteral("select DISTINCT ") + nameField + QLatin1Char(',') + codeField
                        + QStringLiteral(" from ") + table + QStringLiteral(" where QYBJ = 1"),
                    nameCombo, codeCombo, false, nameField, codeField);
}

// Adds to what the boxes already hold, so a caller that wants a fresh list clears both first.
// False means that parentCode has no direct children.
bool FillProjectTypeCombos(QComboBox *nameCombo, QComboBox *codeCombo, int parentCode)
{
    QSet<int> visited;
    // Appending keeps the choice as it was, also on a list that was empty.
    const int nameIndex = nameCombo->currentIndex();
    const int codeIndex = codeCombo->currentIndex();
    const bool filled = fillProjectTypes(nameCombo, codeCombo, parentCode, visited);
    nameCombo->setCurrentIndex(nameIndex);
    codeCombo->setCurrentIndex(codeIndex);
    return filled;
}

bool FillFormKindCombos(QComboBox *nameCombo, QComboBox *codeCombo, int kind)
{
    // The integer division by 10000 leaves the leading part of the code: 31234 gives 3 and is left
    // out for kind 1, 80001 gives 8 and is left out for every other kind.
    const QString excluded = kind == 1 ? QStringLiteral("3") : QStringLiteral("8");
    try {
        const bool filled = fillPair(sharedQuery(),
                                     kSetNames + QStringLiteral("select DISTINCT PJMC,PJBM from BM_PJBM where (PJBM div "
                                                                "10000)<>")
                                         + excluded + QStringLiteral(" and PJLX=1 and QYBJ=1 order by PJMC"),
                                     nameCombo, codeCombo, false, QStringLiteral("PJMC"), QStringLiteral("PJBM"));
        if (filled) {
            nameCombo->setCurrentIndex(-1);
            codeCombo->setCurrentIndex(-1);
        }
        return filled;
    } catch (const DbError &) {
        return false;
    }
}

bool FillFormCodeCombos(QComboBox *codeCombo, QComboBox *seriesCombo, const QString &PJBM)
{
    // Cleared before the query, because fillPair leaves the boxes alone when no row comes back and
    // the codes of the form chosen before would stay on offer.
    codeCombo->clear();
    seriesCombo->clear();
    try {
        TMySQLQuery q(&DM->mysqlsrvrTotal);
        const QString sql = kSetNames + QStringLiteral("select DISTINCT PJDM,PJZGBM from BM_PZZGB where "
                                                       "PJBM=:PJBM and PJLXBM=1 order by PJDM");
        q.SetSQL(sql);
        q.SetParam(QStringLiteral("PJBM"), PJBM);
        const bool filled = fillPair(q, sql, codeCombo, seriesCombo, false, QStringLiteral("PJDM"),
                                     QStringLiteral("PJZGBM"));
        codeCombo->setCurrentIndex(-1);
        seriesCombo->setCurrentIndex(-1);
        return filled;
    } catch (const DbError &) {
        return false;
    }
}

// ---- Value look-ups ---------------------------------------------------------------

QString GetFieldValue(const QString &table, const QString &keyField, const QString &keyValue,
                      const QString &resultField, const QString &keyType, const QString &secondKeyField,
                      const QString &secondKeyValue, const QString &secondKeyType)
{
    // Gives the field of the first row as text. An empty result can mean no row or an empty value,
    // and when several different values match, nothing fixes which one comes first. A DbError goes
    // to the caller.
    TMySQLQuery &q = sharedQuery();
    QString sql = kSetNames + QStringLiteral("select DISTINCT ") + resultField + QStringLiteral(" from ") + table
                  + QStringLiteral(" where ") + keyField;
    // An empty key looks for NULL, not for an empty text, and keyType then plays no part.
    sql += keyValue.isEmpty() ? QStringLiteral("  is null") : QStringLiteral(" = :KEY1");
    // The type, not the field name, switches the second key on. An empty second value is compared
    // as it is: with VARCHAR it looks for an empty text, with a number type keyParam throws.
    if (!secondKeyType.isEmpty())
        sql += QStringLiteral(" and ") + secondKeyField + QStringLiteral(" = :KEY2");
    q.SetSQL(sql);
    if (!keyValue.isEmpty())
        q.SetParam(QStringLiteral("KEY1"), keyParam(keyValue, keyType, sql));
    if (!secondKeyType.isEmpty())
        q.SetParam(QStringLiteral("KEY2"), keyParam(secondKeyValue, secondKeyType, sql));
    q.Open();
    if (q.IsEmpty())
        return QString();
    const QString column = resultField.mid(resultField.lastIndexOf(QLatin1Char('.')) + 1);
    return q.FieldByName(column).AsString();
}

// Runs sql exactly as given, without the character set prefix, on a query of its own, so a result
// held by the shared query survives. No row and a DbError both give an empty text.
QString GetQueryRowText(const QString &sql)
{
    try {
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        q.SetSQL(sql);
        q.Open();
        return q.IsEmpty() ? QString() : rowText(q);
    } catch (const DbError &) {
        return QString();
    }
}

QString GetRowByKeys(const QString &table, const QString &keyField, const QString &keyValue,
                     const QString &secondKeyField, const QString &secondKeyValue)
{
    TMySQLQuery &q = sharedQuery();
    QString sql = QStringLiteral("select * from ") + table + QStringLiteral(" where ") + keyField + QStringLiteral("=:p1 ");
    // Both the field and the value must be given. An empty second value therefore drops that test
    // and widens the search to the first key alone.
    const bool second = !secondKeyField.isEmpty() && !secondKeyValue.isEmpty();
    if (second)
        sql += QStringLiteral(" and ") + secondKeyField + QStringLiteral("=:p2");
    q.SetSQL(sql);
    q.SetParam(QStringLiteral("p1"), keyValue);
    if (second)
        q.SetParam(QStringLiteral("p2"), secondKeyValue);
    q.Open();
    QString text;
    // Each row replaces the text of the one before, so with several matches the last row read is
    // returned.
    for (q.First(); !q.Eof(); q.Next())
        text = rowText(q);
    return text;
}

// A DbError counts as "not there", so false does not prove that the value is free. condition
// follows " and " and must not bring its own.
bool ValueExists(const QString &value, const QString &field, const QString &table, const QString &condition)
{
    try {
        TMySQLQuery &q = sharedQuery();
        QString sql = QStringLiteral("select ") + field + QStringLiteral(" from ") + table + QStringLiteral(" where ")
                      + field + QStringLiteral(" = :p ");
        if (!condition.isEmpty())
            sql += QStringLiteral(" and ") + condition;
        q.SetSQL(sql);
        q.SetParam(QStringLiteral("p"), value);
        q.Open();
        return !q.IsEmpty();
    } catch (const DbError &) {
        return false;
    }
}

// Without a matching row both output texts keep what the caller had in them, so the result has to
// be checked before they are used. A DbError goes to the caller.
bool GetCodeMapping(const QString &recordType, QString &table, QString &fieldCount)
{
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    q.SetSQL(QStringLiteral("select dm,bm,fcount from bm_DMDYB where dm=:dm"));
    q.SetParam(QStringLiteral("dm"), recordType);
    q.Open();
    if (q.IsEmpty())
        return false;
    table = q.FieldByName(QStringLiteral("bm")).AsString();
    fieldCount = q.FieldByName(QStringLiteral("fcount")).AsString();
    return true;
}

// ---- Combo boxes and keys ---------------------------------------------------------

int ComboIndexOf(QComboBox *combo, const QString &text)
{
    // The comparison is exact, including case and blanks; of equal items the first one counts.
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i) == text)
            return i;
    }
    return -1;
}

bool ComboSelectText(QComboBox *combo, const QString &text)
{
    // Dropping the choice first means a text that is not in the list leaves nothing chosen. It
    // also means that choosing the current item again still raises change signals: a box on 2 goes
    // to -1 and back to 2.
    combo->setCurrentIndex(-1);
    const int index = ComboIndexOf(combo, text);
    if (index < 0)
        return false;
    combo->setCurrentIndex(index);
    return true;
}

// Repeating a letter walks through the items that share it and then starts over. With the initials
// A, B, B, C and the letter b, the choice goes from -1 to 1, from 1 to 2, and from 2, where C
// follows, back to 1. Only the item right after the current one is tried, so the walk needs equal
// initials side by side, as in a list sorted by them.
int ComboFindByInitial(QComboBox *combo, QChar letter)
{
    const int wanted = letter.toUpper().unicode();
    int first = -1;
    for (int i = 0; i < combo->count(); ++i) {
        if (PinyinInitial(combo->itemText(i), true) == wanted) {
            first = i;
            break;
        }
    }
    if (first < 0)
        return -1;
    const int next = combo->currentIndex() + 1;
    if (next < combo->count() && PinyinInitial(combo->itemText(next), true) == wanted)
        return next;
    return first;
}

// True means the key was a letter from A to Z and has been dealt with, even if no item matches;
// other keys are left to the caller.
bool ComboInitialKeyPress(QComboBox *combo, QChar key)
{
    const char16_t u = key.unicode();
    if (!((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z')))
        return false;
    if (!combo->view()->isVisible())
        combo->showPopup();
    const int index = ComboFindByInitial(combo, key);
    // A letter without a match gives -1, which clears the current choice. An unchanged index is
    // skipped.
    if (index != combo->currentIndex())
        combo->setCurrentIndex(index);  // currentIndexChanged is the change event
    return true;
}

// Returns the key when it may be typed and QChar(0) when it is to be swallowed. text and caret
// describe the field before the key takes effect.
QChar FilterNumberKey(const QString &text, int caret, int decimals, QChar key)
{
    const char16_t u = key.unicode();
    const bool digit = u >= '0' && u <= '9';
    if (!(digit || u == kCtrlC || u == kCtrlA || u == kBackspace || u == kEnter || u == '-' || u == '.'))
        return QChar(0);
    // One point at most, and none at all when no decimals are wanted.
    if (u == '.' && (decimals == 0 || text.contains(QLatin1Char('.'))))
        return QChar(0);
    // A minus sign is taken once, and only at the very front.
    if (u == '-' && (caret != 0 || text.contains(QLatin1Char('-'))))
        return QChar(0);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    // With 2 decimals, "12.34" has its point at 2 and 5 - 2 = 3 is more than 2, so another digit
    // behind the point is refused; "12.3" gives 2 and still takes one. Digits in front of the
    // point are not limited.
    if (digit && point >= 0 && caret > point && text.size() - point > decimals)
        return QChar(0);
    return key;
}

QChar FilterNumberKey(QWidget *edit, int decimals, QChar key)
{
    QString text;
    int caret = 0;
    KeyEditState(edit, text, caret);
    return FilterNumberKey(text, caret, decimals, key);
}

bool PaintComboText(QWidget *combo)
{
    if (auto *c = qobject_cast<QComboBox *>(combo)) {
        // Gives the disabled state the text colours of the active one, so a locked box stays as
        // readable as an open one. The palette is a copy and takes effect only through setPalette.
        QPalette p = c->palette();
        for (auto role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText})
            p.setColor(QPalette::Disabled, role, p.color(QPalette::Active, role));
        c->setPalette(p);
    }
    return true;
}

QString QuoteTrimmed(const QString &text)
{
    return SqlQuote(text.trimmed());
}

void LinkCodeNameCombos(QComboBox *nameCombo, QComboBox *codeCombo)
{
    // A combo box emptied by clear() announces -1 on every later
    // setCurrentIndex, changed or not. Bounced back without a guard, that -1
    // meets the index still being handed on by a second link of the same box
    // and the two chase each other until the stack runs out. The box the link
    // moves does not move its partner back, and a box already on the index is
    // left alone. A partner that has no such item takes none, and so does the
    // box, so the two stay in step.
    auto syncing = std::make_shared<bool>(false);
    // Both directions share the one flag. When the name box goes to 3, the code box follows to 3,
    // and its own signal finds the flag set and returns. If the name box goes to 5 and the code
    // box has 4 items, Qt sets the code box to -1 and the name box is then put on -1 too.
    auto follow = [syncing](QComboBox *source, QComboBox *target) {
        return [syncing, source, target](int index) {
            if (*syncing || target->currentIndex() == index)
                return;
            *syncing = true;
            target->setCurrentIndex(index);
            if (target->currentIndex() != index)
                source->setCurrentIndex(target->currentIndex());
            *syncing = false;
        };
    };
    // The box to be moved is the context object of each connection, so the link ends when either
    // box is destroyed and the lambda is not run with a dead pointer.
    QObject::connect(nameCombo, &QComboBox::currentIndexChanged, codeCombo, follow(nameCombo, codeCombo));
    QObject::connect(codeCombo, &QComboBox::currentIndexChanged, nameCombo, follow(codeCombo, nameCombo));
}

void EnableInitialJump(QComboBox *combo)
{
    auto *filter = new InitialJumpFilter(combo);
    combo->installEventFilter(filter);
    // While the list is open the keys go to its view and not to the combo box, so the view needs
    // the filter too. A view exchanged after this call would not have it.
    combo->view()->installEventFilter(filter);
}

// ---- Form checks -------------------------------------------------------------------

bool ControlHasValue(QWidget *control)
{
    // For a date box the check mark decides, not the text shown. In edits and combo boxes blanks
    // alone count as empty, and any other kind of control, or a null pointer, gives false.
    if (auto *box = qobject_cast<TepDateTimePickerForNull *>(control))
        return box->isChecked();
    if (auto *e = qobject_cast<QLineEdit *>(control))
        return !e->text().trimmed().isEmpty();
    if (auto *c = qobject_cast<QComboBox *>(control))
        return !c->currentText().trimmed().isEmpty();
    return false;
}

// A label with a star that sits directly in container makes the edits, combo boxes and date boxes
// with the same Tag required, wherever in the form they are. The check stops at the first empty
// one, with one warning per call.
bool CheckRequiredFields(QWidget *form, QWidget *container)
{
    const QList<QWidget *> controls = form->findChildren<QWidget *>();
    for (QLabel *label : form->findChildren<QLabel *>()) {
        const QString caption = label->text();
        const qsizetype star = caption.indexOf(QLatin1Char('*'));
        if (label->parentWidget() != container || star < 0)
            continue;
        const int tag = tagOf(label);
        for (QWidget *w : controls) {
            if (tagOf(w) != tag)
                continue;
            // The list holds every widget, including the labels themselves, so other kinds are
            // sorted out here. The editors inside combo and date boxes have to be left out
            // because, untagged, they would match a label with tag 0.
            const bool edit = (qobject_cast<QLineEdit *>(w) && !isInnerEditor(w)) || qobject_cast<QComboBox *>(w);
            const bool dateBox = qobject_cast<TepDateTimePickerForNull *>(w) != nullptr;
            if ((!edit && !dateBox) || ControlHasValue(w))
                continue;
            // The text before the star names the field: "名称*:" gives "名称不能为空！".
            ShowWarning(caption.left(star) + QStringLiteral("不能为空！"));
            // A disabled control cannot take the focus; a date box gets the warning without being
            // focused.
            if (edit && w->isEnabled())
                w->setFocus();
            return false;
        }
    }
    return true;
}

// Finds the first active entry that has the control as its main or its alternative one. The
// control must not be null, since null would match an active entry in which either pointer is
// unset.
int FindControlIndex(QWidget *control, const TFormInterfaceControl &controls)
{
    for (int i = 0; i < controls.size(); ++i) {
        const TInterfaceControl &c = controls.at(i);
        if (c.Active && (c.Control == control || c.AlternativeControl == control))
            return i;
    }
    return -1;
}

int FindFilledControlIndex(const TFormInterfaceControl &controls, bool skip, QWidget *first, QWidget *second,
                           QWidget *third)
{
    if (skip)
        return -1;
    // The first filled control in the given order decides. If it is not in the list the result is
    // -1, and the remaining ones are not tried.
    for (QWidget *w : {first, second, third}) {
        if (w && ControlHasValue(w))
            return FindControlIndex(w, controls);
    }
    return -1;
}

// ---- Enterprise-kind filters -----------------------------------------------------------

bool LoadMzhbjFilters()
{
    try {
        // Read before either text is assigned, so a failure here leaves both at their former
        // values. A parameter starting with '1' gives "4,2,1" and "1"; anything else, also an
        // empty one, gives "5,1,2" and "0".
        const QString dwsx = GetSysParam(100, QStringLiteral("dwsx"));
        const bool first = dwsx.startsWith(QLatin1Char('1'));
        MzhbjFilterList = first ? QStringLiteral("4,2,1") : QStringLiteral("5,1,2");
        DwsxFirstFlag = first ? QStringLiteral("1") : QStringLiteral("0");
        return true;
    } catch (const std::exception &) {
        return false;
    }
}
