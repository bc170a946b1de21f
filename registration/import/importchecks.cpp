/*
 * Builds SQL expressions that judge the cells of an import sheet and runs them over the operator's
 * rows in temp_dr. CheckValueSql gives the bare value test, MarkCharSql chooses the test for a
 * column and turns it into '0' or '1', and CheckColumns joins these characters into the mark
 * stored in the row itself. MarkDuplicatePersons overwrites marks with '9', so it has to run after
 * CheckColumns, which would replace them. FinalCheck only reads, and relies on the marks being up
 * to date. The expressions name the work row by the alias t, which a statement using them must
 * declare.
 */
#include "importchecks.h"

#include <QRegularExpression>

#include "mysqlquery.h"
#include "mysqlserver.h"

namespace {

// The bare column, which may be NULL. It can stand on the left of SET, where the IFNULL form of
// cellOf could not.
QString zd(int i)
{
    return QStringLiteral("t.zd%1").arg(i);
}

// The cell as text, a missing value as "".
QString cellOf(int i)
{
    return QStringLiteral("IFNULL(t.zd%1,'')").arg(i);
}

// NULL, '' and a cell of blanks all count as empty here, while the <>'' tests on cellOf do not
// trim.
QString trimmedEmpty(int i)
{
    return QStringLiteral("TRIM(IFNULL(t.zd%1,''))=''").arg(i);
}

// A 32-bit integer written in decimal digits.
QString isIntSql(const QString &c)
{
    // Ten digits can still exceed the range, so the cast is compared as well: 2147483648 matches
    // the pattern and fails BETWEEN. DECIMAL(12,0) holds any ten-digit number, so the cast itself
    // cannot clamp.
    return QStringLiteral("(%1 REGEXP '^[+-]?[0-9]{1,10}$' AND CAST(%1 AS DECIMAL(12,0)) BETWEEN -2147483648 AND 2147483647)")
        .arg(c);
}

// IF takes NULL as false, so a test with an unknown result marks the cell '0'.
QString boolChar(const QString &condition)
{
    return QStringLiteral("IF(%1,'1','0')").arg(condition);
}

const QString kPersons = QStringLiteral("自然人信息导入");

// The kinds are told apart by their position in ImportKinds(): 0 for persons, 1 and 2 for the two
// invoice kinds, 2 being real estate. Reordering that list would switch the rules without any
// error.
bool isKind(const QString &kind, int index)
{
    return kind == ImportKinds()[index];
}

int markColumnChecked(const QString &kind)
{
    const int m = MarkColumnOf(kind);
    // Stops before a column name such as zd0 gets into a statement.
    if (m <= 0)
        throw DbError(kClientSideError, QStringLiteral("未知的导入类型：%1").arg(kind));
    return m;
}

// Type 6: a self-issued invoice number must lie in a run the enterprise
// received or in its stock; one issued by the tax office or on behalf may lie
// anywhere.
QString invoiceNumberSql(const QString &kind, int column)
{
    const bool realEstate = isKind(kind, 2);
    if (!realEstate && !isKind(kind, 1))
        return boolChar(isIntSql(cellOf(column)));
    // These two stay bare: a NULL code equals nothing, so neither EXISTS finds a run for it.
    const QString fpbm = realEstate ? zd(25) : zd(12);
    const QString zgbm = realEstate ? zd(26) : zd(13);
    const QString kpbj = realEstate ? cellOf(34) : cellOf(15);
    const QString number = QStringLiteral("CAST(%1 AS SIGNED)").arg(zd(column));
    // The integer test comes first, so text that is no number gets '0' whatever the issuing mark
    // says. With a run from 100 to 199 and mark '2', number 150 gives '1' and 200 gives '0'; with
    // another mark, or none, 200 gives '1' too.
    return QStringLiteral("IF(%1, IF(EXISTS(SELECT 1 FROM bdc_lsfply r WHERE r.FPBM=%2 AND r.ZGBM=%3 AND %4 BETWEEN "
                          "r.QSHM AND r.ZZHM) OR EXISTS(SELECT 1 FROM bdc_pjjc p WHERE p.PJBM=%2 AND p.ZGBM=%3 AND %4 "
                          "BETWEEN p.QSHM AND p.ZZHM) OR %5<>'2','1','0'),'0')")
        .arg(isIntSql(cellOf(column)), fpbm, zgbm, number, kpbj);
}

// Type 8 of real-estate invoices: payer 1 needs a certificate type; payers 2
// and 3 are absent altogether or have one.
QString payerSql(int column)
{
    // The verdict on columns 8 and 9 comes from column 27 alone. NOT binds more loosely than =, so
    // it negates the whole comparison.
    if (column == 8 || column == 9)
        return boolChar(QStringLiteral("NOT ") + trimmedEmpty(27));
    int first = 0;
    int typeColumn = 0;
    // Each further payer takes three adjacent columns starting at first, plus a type column
    // further right.
    if (column == 11 || column == 12) {
        first = 11;
        typeColumn = 29;
    } else if (column == 14 || column == 15) {
        first = 14;
        typeColumn = 31;
    } else {
        return boolChar(cellOf(column) + QStringLiteral("<>''"));
    }
    // Both columns of a payer get the same verdict. With column 11 filled and 29 empty, 11 and 12
    // are both '0'; with all four cells empty both are '1'.
    return boolChar(QStringLiteral("(%1 AND %2 AND %3 AND %4) OR NOT %4")
                        .arg(trimmedEmpty(first), trimmedEmpty(first + 1), trimmedEmpty(first + 2),
                             trimmedEmpty(typeColumn)));
}

// Type 11 of real-estate invoices: the integer shares of a row add up to 100.
QString shareSql(int column)
{
    // An empty or non-integer share counts as 0, which keeps the sum from failing as a whole: 60,
    // 40 and an empty cell make 100.
    auto part = [](int i) { return QStringLiteral("IF(%1,CAST(%2 AS SIGNED),0)").arg(isIntSql(cellOf(i)), cellOf(i)); };
    const QString sum = QStringLiteral("(%1+%2+%3)=100").arg(part(10), part(13), part(16));
    // The cell must be an integer itself, besides the sum being right. A wrong sum therefore marks
    // every filled share '0', not just one of them.
    const QString numbered = QStringLiteral("IF(%1,%2,FALSE)").arg(isIntSql(cellOf(column)), sum);
    if (column != 13 && column != 16)
        return boolChar(numbered);
    // Shares 13 and 16 may be empty, but only when the two cells before them are empty too (11 and
    // 12, or 14 and 15). Share 10 has no such exception.
    return boolChar(QStringLiteral("IF(%1<>'',%2,%3 AND %4)")
                        .arg(cellOf(column), numbered, trimmedEmpty(column - 2), trimmedEmpty(column - 1)));
}

// True when LOCATE finds none of the characters. The quote is doubled because it stands inside an
// SQL string literal.
QString noneOf(const QString &c, const QStringList &characters)
{
    QStringList parts;
    for (const QString &ch : characters)
        parts.append(QStringLiteral("LOCATE('%1',%2)=0").arg(ch == QLatin1String("'") ? QStringLiteral("''") : ch, c));
    return QLatin1Char('(') + parts.join(QStringLiteral(" AND ")) + QLatin1Char(')');
}

// The certificate rule of an identity card's number (type code "10").
QString identityCardSql(const QString &cell)
{
    return noneOf(cell, {QStringLiteral("'"), QStringLiteral(","), QStringLiteral("-"), QStringLiteral("?")})
           + QStringLiteral(" AND CHAR_LENGTH(%1) IN (15,18)").arg(cell);
}

// Characters follow the order of the list, while CheckColumns picks old ones by c.number. The list
// must therefore run by column number from 1 without gaps. It must not be empty either; both
// callers return early in that case.
QString fullMark(const QString &kind, const QList<ImportColumn> &columns)
{
    QStringList chars;
    for (const ImportColumn &c : columns)
        chars.append(MarkCharSql(kind, c));
    return QStringLiteral("CONCAT(%1)").arg(chars.join(QLatin1Char(',')));
}

// The statement must contain :czyid, and :id exactly when rowId is given.
void exec(TMySQLServer &server, const QString &sql, const QString &operatorId, const QString &rowId = {})
{
    TMySQLQuery q(&server);
    q.SetSQL(sql);
    q.SetParam(QStringLiteral("czyid"), operatorId);
    if (!rowId.isEmpty())
        q.SetParam(QStringLiteral("id"), rowId);
    q.ExecSQL();
}

// Empty means that no row was found. A found row whose id reads as empty text returns "0", so the
// callers' isEmpty test stays reliable.
QString firstId(TMySQLServer &server, const QString &sql, const QString &operatorId)
{
    TMySQLQuery q(&server);
    q.SetSQL(sql);
    q.SetParam(QStringLiteral("czyid"), operatorId);
    q.Open();
    if (q.IsEmpty())
        return QString();
    const QString id = q.Fields(0).AsString();
    return id.isEmpty() ? QStringLiteral("0") : id;
}

}  // namespace

// An unknown check type or dictionary type yields TRUE and accepts the value. The chained arg
// calls scan text already inserted, so cell must not contain a marker such as %2.
QString CheckValueSql(const QString &cell, const QString &typeText, int checkType)
{
    switch (checkType) {
    case 1:
    case 5:
    case 7:
    case 8:
    case 9:
    case 12:
        return QStringLiteral("(%1<>'')").arg(cell);
    case 2:
    case 13: {
        const QString type = typeText.toUpper();
        static const QRegularExpression length(QStringLiteral("\\(\\s*(\\d+)\\s*\\)"));
        static const QRegularExpression scale(QStringLiteral(",\\s*(\\d)"));
        // The limit counts bytes: VARCHAR(30) takes 15 Chinese characters or 30 ASCII letters.
        // Without a length there is no limit.
        if (type.contains(QLatin1String("VARCHAR"))) {
            const auto m = length.match(type);
            if (!m.hasMatch())
                return QStringLiteral("TRUE");
            // The tables hold gbk: a Chinese character takes two bytes.
            return QStringLiteral("(LENGTH(CONVERT(%1 USING gbk))<=%2)").arg(cell).arg(m.captured(1).toLongLong());
        }
        // The number in INT(11) is not used as a limit; the 32-bit range decides.
        if (type.contains(QLatin1String("INT")))
            return isIntSql(cell);
        if (type.contains(QLatin1String("DECIMAL"))) {
            static const QRegularExpression precision(QStringLiteral("DECIMAL\\s*\\(\\s*(\\d+)"));
            const auto m = scale.match(type);
            const int digits = m.hasMatch() ? m.captured(1).toInt() : 0;
            const auto p = precision.match(type);
            // DECIMAL alone is DECIMAL(10,0); the server would clamp a value
            // with more whole digits than the column holds, so it is refused.
            const int whole = qMax(0, (p.hasMatch() ? p.captured(1).toInt() : 10) - digits);
            // DECIMAL(16,2) allows 2 decimals and 14 whole digits. Trailing zeros of the fraction
            // and leading zeros of the whole part are not counted, so 7.500 passes and 7.125
            // fails. The LOCATE test is needed because SUBSTRING_INDEX returns the whole text when
            // there is no point, and 12345 would count as five decimals.
            return QStringLiteral("(%1 REGEXP '^[+-]?([0-9]+([.][0-9]*)?|[.][0-9]+)$' AND (LOCATE('.',%1)=0 OR "
                                  "CHAR_LENGTH(TRIM(TRAILING '0' FROM SUBSTRING_INDEX(%1,'.',-1)))<=%2) AND "
                                  "CHAR_LENGTH(TRIM(LEADING '0' FROM TRIM(LEADING '-' FROM TRIM(LEADING '+' FROM "
                                  "SUBSTRING_INDEX(%1,'.',1)))))<=%3)")
                .arg(cell)
                .arg(digits)
                .arg(whole);
        }
        return QStringLiteral("TRUE");
    }
    case 3: {
        // STR_TO_DATE may let through a day its month lacks, such as 20230231. Adding zero days
        // turns that into NULL, and the comparison with the cell then fails. Eight-digit texts
        // sort like dates, so the limits from 19010101 to today are plain text comparisons.
        const QString date = QStringLiteral("DATE_ADD(STR_TO_DATE(%1,'%Y%m%d'),INTERVAL 0 DAY)").arg(cell);
        return QStringLiteral("(%1 REGEXP '^[0-9]{8}$' AND DATE_FORMAT(%2,'%Y%m%d')=%1 AND %1>'19010100' AND "
                              "%1<=DATE_FORMAT(CURDATE(),'%Y%m%d'))")
            .arg(cell, date);
    }
    case 4:
        return QStringLiteral("(%1 IN ('男','女'))").arg(cell);
    default:
        return QStringLiteral("TRUE");
    }
}

QString MarkCharSql(const QString &kind, const ImportColumn &c)
{
    const QString cell = cellOf(c.number);
    // An empty cell passes this with a VARCHAR type, so such a column may stay blank; with INT or
    // DECIMAL it fails.
    const QString plainText = noneOf(cell, {QStringLiteral("'"), QStringLiteral(","), QStringLiteral("?")})
                              + QStringLiteral(" AND ") + CheckValueSql(cell, c.dataType, 2);
    // The mapping rows give the persons' certificate number a plain text
    // check; an identity card's number must still pass the certificate rule,
    // and every other certificate keeps the text check.
    if (isKind(kind, 0) && c.checkType == 2 && c.tableName.compare(QLatin1String("bdc_zrrxxb"), Qt::CaseInsensitive) == 0
        && c.fieldName.compare(QLatin1String("ZJH"), Qt::CaseInsensitive) == 0)
        return boolChar(QStringLiteral("IF(%1='10',%2,%3)").arg(cellOf(12), identityCardSql(cell), plainText));
    switch (c.checkType) {
    case 1:
    case 5:
    case 7:
    case 9:
    case 12:
        // When the mapping names another work column in dataZD, that column is tested in place of
        // the sheet's own. For number 1 and dataZD 12, character 1 of the mark tells whether zd12
        // is filled. The range test keeps out column names temp_dr is not expected to have.
        return boolChar(CheckValueSql(c.dataZD > 0 && c.dataZD <= kWorkColumns ? cellOf(c.dataZD) : cell,
                                      c.dataType, c.checkType));
    case 2:
        return boolChar(plainText);
    case 6:
        return invoiceNumberSql(kind, c.number);
    case 8:
        if (isKind(kind, 2))
            return payerSql(c.number);
        return boolChar(CheckValueSql(cell, c.dataType, 8));
    case 11:
        if (isKind(kind, 2))
            return shareSql(c.number);
        // For the other kinds, type 11 ends in the general test, which accepts everything.
        break;
    case 13:
        // Unlike type 2, a certificate other than '10' is tested for its dictionary type only, so
        // quotes and commas pass.
        return boolChar(QStringLiteral("IF(%1='10',%2,%3)")
                            .arg(cellOf(12), identityCardSql(cell), CheckValueSql(cell, c.dataType, 13)));
    default:
        break;
    }
    return boolChar(CheckValueSql(cell, c.dataType, c.checkType));
}

void CheckColumns(TMySQLServer &server, const QString &kind, const QList<ImportColumn> &columns,
                  const QString &operatorId, const QList<int> &list, const QString &rowId)
{
    const int markColumn = markColumnChecked(kind);
    if (columns.isEmpty())
        return;
    const QString mark = zd(markColumn);
    const QString full = fullMark(kind, columns);
    QString value = full;
    // With three columns, mark '101' and list {2}, characters 1 and 3 are copied and only 2 is
    // computed. The caller must list every column whose test reads a changed cell, or its old
    // character stays; RecheckColumns gives that list.
    if (!list.isEmpty()) {
        QStringList chars;
        for (const ImportColumn &c : columns)
            chars.append(list.contains(c.number) ? MarkCharSql(kind, c)
                                                 : QStringLiteral("SUBSTRING(%1,%2,1)").arg(mark).arg(c.number));
        value = QStringLiteral("CASE WHEN CHAR_LENGTH(IFNULL(%1,''))=%2 THEN CONCAT(%3) ELSE %4 END")
                    .arg(mark)
                    .arg(columns.size())
                    .arg(chars.join(QLatin1Char(',')), full);
    }
    exec(server,
         QStringLiteral("UPDATE temp_dr t SET %1=%2 WHERE t.czyid=:czyid%3")
             .arg(mark, value, rowId.isEmpty() ? QString() : QStringLiteral(" AND t.id=:id")),
         operatorId, rowId);
}

void MarkDuplicatePersons(TMySQLServer &server, const QString &kind, const QList<ImportColumn> &columns,
                          const QString &operatorId)
{
    if (kind != kPersons || columns.isEmpty())
        return;
    const QString mark = zd(markColumnChecked(kind));
    // GROUP BY puts NULLs into one group, so the join back uses <=>, which matches NULL with NULL.
    // The grouping also makes MySQL materialize this subquery, which lets the same statement
    // update temp_dr.
    const QString doubled = QStringLiteral(
        "(SELECT zd1, zd2 FROM temp_dr WHERE czyid=:czyid GROUP BY zd1, zd2 HAVING COUNT(*)>1)");
    // Rows marked as doubled by an earlier run get their cell marks back
    // when they are no longer doubled; a first run has none and spares the
    // grouping.
    if (!firstId(server, QStringLiteral("SELECT id FROM temp_dr t WHERE t.czyid=:czyid AND ") + mark
                             + QStringLiteral("='9' LIMIT 1"),
                 operatorId)
             .isEmpty())
        exec(server,
             QStringLiteral("UPDATE temp_dr t LEFT JOIN %1 d ON t.zd1<=>d.zd1 AND t.zd2<=>d.zd2 SET %2=%3 "
                            "WHERE t.czyid=:czyid AND %2='9' AND d.zd2 IS NULL AND d.zd1 IS NULL")
                 .arg(doubled, mark, fullMark(kind, columns)),
             operatorId);
    // Most sheets have no doubled rows: a grouping that stops at the first
    // doubled pair costs a quarter of the marking, which is only run when
    // there is something to mark.
    if (firstId(server,
                QStringLiteral("SELECT 1 FROM temp_dr WHERE czyid=:czyid GROUP BY zd1, zd2 HAVING COUNT(*)>1 LIMIT 1"),
                operatorId)
            .isEmpty())
        return;
    // Each row with the number of the operator's rows of its type and
    // number: one sort, where grouping and joining back took two passes.
    exec(server,
         QStringLiteral("UPDATE temp_dr t JOIN (SELECT id, COUNT(*) OVER (PARTITION BY zd1, zd2) AS n FROM temp_dr "
                        "WHERE czyid=:czyid) d ON d.id=t.id SET %1='9' WHERE t.czyid=:czyid AND d.n>1")
             .arg(mark),
         operatorId);
}

FinalCheckResult FinalCheck(TMySQLServer &server, const QString &kind, const QString &operatorId)
{
    const int markColumn = markColumnChecked(kind);
    // A '9' contains no '0', so doubled persons pass this query and are reported by the next one
    // with their own message.
    QString id = firstId(server,
                         QStringLiteral("SELECT id FROM temp_dr WHERE zd") + QString::number(markColumn)
                             + QStringLiteral(" LIKE '%0%' AND czyid=:czyid ORDER BY id LIMIT 1"),
                         operatorId);
    if (!id.isEmpty())
        return {QStringLiteral("数据不合法，请修正！"), id};
    if (isKind(kind, 0)) {
        id = firstId(server,
                     // The first row of each doubled pair, the earliest of them:
                     // grouping needs no sort of the whole sheet.
                     QStringLiteral("SELECT d.id FROM (SELECT MIN(id) AS id FROM temp_dr WHERE czyid=:czyid "
                                    "GROUP BY zd1, zd2 HAVING COUNT(*)>1) d ORDER BY d.id LIMIT 1"),
                     operatorId);
        if (!id.isEmpty())
            return {QStringLiteral("导入数据本身重复，请修正！"), id};
        // Stored persons are matched by the type code in zd12, whereas the doubled test above
        // groups by zd1.
        id = firstId(server,
                     QStringLiteral("SELECT B.id FROM BDC_ZRRXXB A JOIN TEMP_DR B ON A.ZJLXBM=B.ZD12 AND A.ZJH=B.ZD2 "
                                    "WHERE B.czyid=:czyid ORDER BY B.id LIMIT 1"),
                     operatorId);
        if (!id.isEmpty())
            return {QStringLiteral("导入的自然人信息证件号重复，请修正！"), id};
    } else if (isKind(kind, 1) || isKind(kind, 2)) {
        const bool realEstate = isKind(kind, 2);
        // An invoice counts as existing when number, FPBM and ZGBM all match. The columns of the
        // last two differ by kind just as in invoiceNumberSql.
        id = firstId(server,
                     QStringLiteral("SELECT B.id FROM FP_BDC_ZB A JOIN TEMP_DR B ON A.FPHM=B.ZD4 AND A.FPBM=B.ZD%1 "
                                    "AND A.ZGBM=B.ZD%2 WHERE B.czyid=:czyid ORDER BY B.id LIMIT 1")
                         .arg(realEstate ? 25 : 12)
                         .arg(realEstate ? 26 : 13),
                     operatorId);
        if (!id.isEmpty())
            return {QStringLiteral("导入的发票信息已经存在，请修正！"), id};
    }
    // The empty message is what passed() tests for.
    return {};
}
