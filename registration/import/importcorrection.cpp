/*
 * Writes corrected cell values into the operator's work rows, either one row or all rows sharing
 * an old value, and deletes single rows. CorrectRows also clears cells that depend on a changed
 * one. It does not touch the marks: RecheckColumns tells which columns a correction affects, in
 * the form CheckColumns takes as its list. A cell newly cleared in CorrectRows therefore needs its
 * column there too.
 */
#include "importcorrection.h"

#include <algorithm>

#include "importmapping.h"
#include "mysqlquery.h"
#include "mysqlserver.h"

void CorrectRows(TMySQLServer &server, const QString &kind, const QString &operatorId, const CorrectionTarget &target,
                 const QMap<int, QString> &values)
{
    // The column number becomes part of the SQL text, so it is checked before use.
    if (values.isEmpty() || target.column < 1 || target.column > kWorkColumns)
        return;
    // The clearing below goes into this copy and wins over a value passed for the same column.
    QMap<int, QString> all = values;
    // A new invoice name leaves the code of the old one behind.
    if (target.column == 2 && values.contains(2)) {
        if (kind == ImportKinds()[1]) {
            all.insert(3, QString());
            all.insert(13, QString());
        } else if (kind == ImportKinds()[2] && target.singleRow()) {
            all.insert(3, QString());
            all.insert(26, QString());
        }
    }
    if (kind == ImportKinds()[2] && target.singleRow() && target.column == 1 && values.contains(24)) {
        // A house of another project no longer fits the row.
        TMySQLQuery probe(&server);
        probe.SetSQL(QStringLiteral("SELECT 1 FROM temp_dr t JOIN BDC_FCDJB h ON h.FCNM=t.zd33 WHERE t.id=:id AND "
                                    "t.czyid=:czyid AND h.BDCXMNM=:BDCXMNM"));
        probe.SetParam(QStringLiteral("id"), target.rowId);
        probe.SetParam(QStringLiteral("czyid"), operatorId);
        probe.SetParam(QStringLiteral("BDCXMNM"), values.value(24));
        probe.Open();
        // No hit also occurs when the row has no house key at all. The second query tells the
        // cases apart, so that a row without a key keeps its columns 6 and 7.
        if (probe.IsEmpty()) {
            TMySQLQuery key(&server);
            key.SetSQL(QStringLiteral("SELECT IFNULL(zd33,'') FROM temp_dr WHERE id=:id AND czyid=:czyid"));
            key.SetParam(QStringLiteral("id"), target.rowId);
            key.SetParam(QStringLiteral("czyid"), operatorId);
            key.Open();
            if (!key.IsEmpty() && !key.Fields(0).AsString().isEmpty())
                for (int c : {6, 7, 33})
                    all.insert(c, QString());
        }
    }
    QStringList sets;
    // The same range test is repeated when binding, so each :V placeholder gets its value.
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        if (it.key() < 1 || it.key() > kWorkColumns)
            continue;
        sets.append(QStringLiteral("zd%1=:V%1").arg(it.key()));
    }
    TMySQLQuery q(&server);
    // With IFNULL an empty old value finds NULL cells as well as ''.
    q.SetSQL(QStringLiteral("UPDATE temp_dr SET %1 WHERE czyid=:czyid AND %2")
                 .arg(sets.join(QLatin1Char(',')),
                      target.singleRow() ? QStringLiteral("id=:id")
                                         : QStringLiteral("IFNULL(zd%1,'')=:OLDVALUE").arg(target.column)));
    // A null QString, as used for clearing, is stored as NULL; an empty but non-null one is passed
    // on as text.
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        if (it.key() >= 1 && it.key() <= kWorkColumns)
            q.SetParam(QStringLiteral("V%1").arg(it.key()), it.value().isNull() ? QVariant() : QVariant(it.value()));
    q.SetParam(QStringLiteral("czyid"), operatorId);
    if (target.singleRow())
        q.SetParam(QStringLiteral("id"), target.rowId);
    else
        q.SetParam(QStringLiteral("OLDVALUE"), target.oldValue);
    q.ExecSQL();
}

QList<int> RecheckColumns(const QString &kind, int column)
{
    QList<int> list{column};
    // The invoice number's run test reads the issuing mark, the form kind
    // and its series; a new name empties the code, which must show red.
    if (kind == ImportKinds()[1]) {
        if (column == 7 || column == 3)
            list.append(4);
        if (column == 2)
            list += {3, 4};
    }
    if (kind == ImportKinds()[2] && column == 3)
        list.append(4);
    if (kind == ImportKinds()[2]) {
        switch (column) {
        case 17: list.append(4); break;
        // The shares are tested by their sum, so changing one can turn the marks of all three.
        case 10:
        case 13:
        case 16: list = {10, 13, 16}; break;
        case 7: list.append(6); break;
        case 2: list += {3, 4}; break;
        case 8: list += {9, 10}; break;
        // Column 12 shares the payer test with 11, and an empty share in 13 is allowed only while
        // both are empty.
        case 11: list += {12, 13}; break;
        case 14: list += {15, 16}; break;
        // A changed project may have cleared the house cells.
        case 1: list += {6, 7}; break;
        default: break;
        }
    }
    // unique drops only neighbouring duplicates, hence the sort.
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    return list;
}

// Marks of other rows stay as they are: the former double of a deleted person keeps its '9' until
// MarkDuplicatePersons runs again.
void DeleteWorkRow(TMySQLServer &server, const QString &operatorId, const QString &rowId)
{
    TMySQLQuery q(&server);
    q.SetSQL(QStringLiteral("DELETE FROM temp_dr WHERE id=:id AND czyid=:czyid"));
    q.SetParam(QStringLiteral("id"), rowId);
    q.SetParam(QStringLiteral("czyid"), operatorId);
    q.ExecSQL();
}
