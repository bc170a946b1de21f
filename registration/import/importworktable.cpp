#include "importworktable.h"

#include <QRegularExpression>
#include <QSet>

#include "gbk.h"
#include "mysqlquery.h"
#include "mysqlserver.h"
#include "workbookreader.h"

namespace {

const int kRowsPerInsert = 500;

QString zd(int i)
{
    return QStringLiteral("t.zd%1").arg(i);
}

void exec(TMySQLServer &server, const QString &sql, const QString &operatorId)
{
    TMySQLQuery q(&server);
    q.SetSQL(sql);
    q.SetParam(QStringLiteral("czyid"), operatorId);
    q.ExecSQL();
}

int workRowCount(TMySQLServer &server, const QString &operatorId)
{
    TMySQLQuery q(&server);
    q.SetSQL(QStringLiteral("select count(*) from temp_dr where czyid=:czyid"));
    q.SetParam(QStringLiteral("czyid"), operatorId);
    q.Open();
    return q.Fields(0).AsInteger();
}

// A table or column named by the mapping, checked before it enters a
// statement: a plain name of a column that exists in this database.
QString checkedName(TMySQLServer &server, const QString &table, const QString &column)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    bool exists = false;
    if (plain.match(table).hasMatch() && plain.match(column).hasMatch()) {
        TMySQLQuery q(&server);
        q.SetSQL(QStringLiteral("SELECT 1 FROM information_schema.COLUMNS WHERE TABLE_SCHEMA=DATABASE() "
                                "AND LOWER(TABLE_NAME)=LOWER(:T) AND LOWER(COLUMN_NAME)=LOWER(:C)"));
        q.SetParam(QStringLiteral("T"), table);
        q.SetParam(QStringLiteral("C"), column);
        q.Open();
        exists = !q.IsEmpty();
    }
    if (!exists)
        throw DbError(kClientSideError, QStringLiteral("导入配置的关联字段不存在：%1.%2").arg(table, column));
    return TMySQLServer::QuoteIdentifier(column);
}

const ImportColumn *columnNamed(const QList<ImportColumn> &columns, const QString &field)
{
    for (const ImportColumn &c : columns)
        if (c.fieldName.compare(field, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

bool validColumn(int i)
{
    return i >= 1 && i <= kWorkColumns;
}

// Check types 1, 12 and 9 of several columns, written by one UPDATE: each
// statement reads and rewrites every work row of the operator, and a MyISAM
// row that grows by a code once per column is split once per column. A
// column joins the batch only when it reads no column the batch writes and
// writes no column the batch reads or writes, so the one statement gives what
// the statements column by column would.
class CodeBatch
{
public:
    explicit CodeBatch(TMySQLServer &server) : server_(server) {}

    bool accepts(const ImportColumn &c) const
    {
        return !targets_.contains(c.number) && !targets_.contains(c.dataZD) && !sources_.contains(c.dataZD);
    }

    // Type 1 and 12: the code of the row whose name is the cell's text.
    void addLookup(const ImportColumn &c, const QString &operatorId)
    {
        const QString code = checkedName(server_, c.joinedTable, c.joinedField);
        const QString name = checkedName(server_, c.joinedTable, c.showField);
        const QString table = TMySQLServer::QuoteIdentifier(c.joinedTable);
        if (addFewNames(c, code, name, table, operatorId))
            return;
        const QString alias = QStringLiteral("j%1").arg(joins_.size() + 1);
        joins_.append(QStringLiteral(" LEFT JOIN (SELECT %1 AS nm, MIN(%2) AS code, 1 AS hit FROM %3 WHERE %1 IS NOT NULL "
                                     "GROUP BY %1) %4 ON %4.nm = %5 AND ifnull(%5,'')<>''")
                          .arg(name, code, table, alias, zd(c.number)));
        add(c, QStringLiteral("%1 = IF(%2.hit IS NULL, %1, %2.code)").arg(zd(c.dataZD), alias));
    }

    // Type 9: the code of the list entry whose text is the trimmed cell.
    void addList(const ImportColumn &c)
    {
        QString cases;
        QStringList texts;
        for (const QString &entry : c.listValues.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const qsizetype bar = entry.indexOf(QLatin1Char('|'));
            if (bar < 0)
                continue;
            const QString text = entry.mid(bar + 1).trimmed();
            if (text.isEmpty() || texts.contains(text))
                continue;
            texts.append(text);
            cases += QStringLiteral(" WHEN %1 THEN %2")
                         .arg(server_.QuoteString(text), server_.QuoteString(entry.left(bar).trimmed()));
        }
        if (texts.isEmpty())
            return;
        QStringList quoted;
        for (const QString &t : texts)
            quoted.append(server_.QuoteString(t));
        add(c, QStringLiteral("%1 = IF(TRIM(%2) IN (%3), CASE TRIM(%2)%4 END, %1)")
                   .arg(zd(c.dataZD), zd(c.number), quoted.join(QLatin1Char(',')), cases));
    }

    void flush(const QString &operatorId)
    {
        if (!sets_.isEmpty())
            exec(server_,
                 QStringLiteral("UPDATE temp_dr t%1 SET %2 WHERE t.czyid=:czyid")
                     .arg(joins_.join(QString()), sets_.join(QStringLiteral(", "))),
                 operatorId);
        joins_.clear();
        sets_.clear();
        sources_.clear();
        targets_.clear();
    }

private:
    // A code column holds a few names many times over (certificate types,
    // countries): their codes are read once and written as a CASE, which
    // spares the statement a grouped look-up table joined to every row. The
    // CASE compares under the cell's collation as the join does, and a name
    // the look-up lacks leaves its cell as the join would.
    bool addFewNames(const ImportColumn &c, const QString &code, const QString &name, const QString &table,
                     const QString &operatorId)
    {
        TMySQLQuery cells(&server_);
        cells.SetSQL(QStringLiteral("SELECT DISTINCT %1 FROM temp_dr t WHERE t.czyid=:czyid AND ifnull(%1,'')<>'' LIMIT %2")
                         .arg(zd(c.number))
                         .arg(kFewNames + 1));
        cells.SetParam(QStringLiteral("czyid"), operatorId);
        cells.Open();
        if (cells.RecordCount() > kFewNames)
            return false;
        QStringList names;
        for (cells.First(); !cells.Eof(); cells.Next())
            names.append(server_.QuoteString(cells.Fields(0).AsString()));
        sources_.insert(c.number);
        targets_.insert(c.dataZD);
        if (names.isEmpty())
            return true;
        TMySQLQuery codes(&server_);
        codes.SetSQL(QStringLiteral("SELECT %1, MIN(%2) FROM %3 WHERE %1 IN (%4) AND %1<>'' GROUP BY %1")
                         .arg(name, code, table, names.join(QLatin1Char(','))));
        codes.Open();
        QString cases;
        for (codes.First(); !codes.Eof(); codes.Next())
            cases += QStringLiteral(" WHEN %1 THEN %2")
                         .arg(server_.QuoteString(codes.Fields(0).AsString()),
                              codes.Fields(1).IsNull() ? QStringLiteral("NULL")
                                                       : server_.QuoteString(codes.Fields(1).AsString()));
        if (!cases.isEmpty())
            sets_.append(QStringLiteral("%1 = CASE %2%3 ELSE %1 END").arg(zd(c.dataZD), zd(c.number), cases));
        return true;
    }

    static constexpr int kFewNames = 64;

    void add(const ImportColumn &c, const QString &set)
    {
        sets_.append(set);
        sources_.insert(c.number);
        targets_.insert(c.dataZD);
    }

    TMySQLServer &server_;
    QStringList joins_;
    QStringList sets_;
    QSet<int> sources_;
    QSet<int> targets_;
};

// Check type 5: the form kind of an invoice name, then the series of an
// invoice code within that kind.
void convertInvoice(TMySQLServer &server, const QString &kind, const ImportColumn &c, const QList<ImportColumn> &columns,
                    const QString &operatorId)
{
    const bool realEstate = kind == ImportKinds()[2];
    if (!realEstate && kind != ImportKinds()[1])
        return;
    if (c.fieldName.compare(QLatin1String("FPBM"), Qt::CaseInsensitive) == 0) {
        // Only a name that names exactly one form kind gets its code.
        exec(server,
             QStringLiteral("UPDATE temp_dr t JOIN (SELECT PJMC, MIN(PJBM) AS PJBM FROM BM_PJBM WHERE (PJBM div 10000)<>%1 "
                            "AND PJLX=1 AND QYBJ=1 GROUP BY PJMC HAVING COUNT(DISTINCT PJBM)=1) p ON p.PJMC = %2 "
                            "SET %3 = p.PJBM WHERE t.czyid=:czyid")
                 .arg(realEstate ? 3 : 8)
                 .arg(zd(c.number), zd(c.dataZD)),
             operatorId);
    } else if (c.fieldName.compare(QLatin1String("ZGBM"), Qt::CaseInsensitive) == 0) {
        const ImportColumn *name = columnNamed(columns, QStringLiteral("FPBM"));
        if (!name || !validColumn(name->dataZD))
            return;
        const QString kindCode = zd(name->dataZD);
        // An invoice code of exactly one series of the kind gives the series;
        // any other code is emptied with its series, and without a kind the
        // code is emptied.
        exec(server,
             QStringLiteral("UPDATE temp_dr t LEFT JOIN (SELECT PJBM, PJDM, MIN(PJZGBM) AS PJZGBM FROM BM_PZZGB "
                            "WHERE PJLXBM=1 AND QYBJ=1 GROUP BY PJBM, PJDM HAVING COUNT(DISTINCT PJZGBM)=1) s "
                            "ON ifnull(%1,'')<>'' AND s.PJBM = %1 AND s.PJDM = %2 "
                            "SET %3 = IF(s.PJZGBM IS NULL, IF(ifnull(%1,'')<>'', '', %3), s.PJZGBM), "
                            "%2 = IF(s.PJZGBM IS NULL, '', %2) WHERE t.czyid=:czyid")
                 .arg(kindCode, zd(c.number), zd(c.dataZD)),
             operatorId);
    }
}

// Check type 7, on the house-number column: the unsold house at the location
// with that number, in the row's project or, without one, in any project.
void convertHouse(TMySQLServer &server, const ImportColumn &c, const QList<ImportColumn> &columns,
                  const QString &operatorId)
{
    if (c.fieldName.compare(QLatin1String("FH"), Qt::CaseInsensitive) != 0)
        return;
    const ImportColumn *location = columnNamed(columns, QStringLiteral("FCZL"));
    const ImportColumn *project = columnNamed(columns, QStringLiteral("XMNM"));
    if (!location || !project || !validColumn(project->dataZD))
        return;
    exec(server,
         QStringLiteral("UPDATE temp_dr t SET %1 = COALESCE((SELECT A.FCNM FROM BDC_FCDJB A, BM_DZ B WHERE A.FCSX=1 "
                        "AND A.FH=%2 AND B.DZ=%3 AND A.DZBM=B.DZBM AND A.BDCXMNM = CASE WHEN ifnull(%4,'')='' "
                        "THEN A.BDCXMNM ELSE %4 END LIMIT 1), %1) WHERE t.czyid=:czyid")
             .arg(zd(c.dataZD), zd(c.number), zd(location->number), zd(project->dataZD)),
         operatorId);
}

// Check type 8, on a payer-name column: the certificate type and number of
// the one person with that name and certificate number. Payers 2 and 3
// without such a person lose both; payer 1 keeps what it has.
void convertPayer(TMySQLServer &server, const ImportColumn &c, const QList<ImportColumn> &columns,
                  const QString &operatorId)
{
    static const QRegularExpression payerName(QStringLiteral("^FKFMC([123])$"), QRegularExpression::CaseInsensitiveOption);
    const auto m = payerName.match(c.fieldName);
    if (!m.hasMatch() || !validColumn(c.dataZD + 1))
        return;
    const ImportColumn *number = columnNamed(columns, QStringLiteral("FKFZJH") + m.captured(1));
    if (!number)
        return;
    const bool first = m.captured(1) == QLatin1String("1");
    exec(server,
         QStringLiteral("UPDATE temp_dr t %1 JOIN (SELECT ZJH, XM, MIN(ZJLXBM) AS ZJLXBM FROM BDC_ZRRXXB GROUP BY ZJH, XM "
                        "HAVING COUNT(*)=1) p ON p.ZJH = %2 AND p.XM = %3 "
                        "SET %4 = IF(p.XM IS NULL, '', p.ZJLXBM), %5 = IF(p.XM IS NULL, '', %2) WHERE t.czyid=:czyid")
             .arg(first ? QString() : QStringLiteral("LEFT"), zd(number->number), zd(c.number), zd(c.dataZD),
                  zd(c.dataZD + 1)),
         operatorId);
}

}  // namespace

QString CheckSheetLimits(const WorkbookSheet &sheet)
{
    if (sheet.columnCount > kWorkColumns) {
        // The first row holding a value beyond the last column the table has.
        auto beyond = [](const QStringList &row) {
            for (int c = kWorkColumns; c < row.size(); ++c)
                if (!row[c].isEmpty())
                    return c + 1;
            return 0;
        };
        int sheetRow = 1;
        int column = beyond(sheet.heading);
        for (int r = 0; column == 0 && r < sheet.rows.size(); ++r) {
            sheetRow = r + 2;
            column = beyond(sheet.rows[r]);
        }
        return QStringLiteral("工作表第%1行第%2列：导入的数据最多允许%3列，不能导入！")
            .arg(sheetRow)
            .arg(column ? column : kWorkColumns + 1)
            .arg(kWorkColumns);
    }
    for (int r = 0; r < sheet.rows.size(); ++r)
        for (int c = 0; c < sheet.rows[r].size(); ++c)
            if (sheet.rows[r][c].size() > kWorkCellLength)
                return QStringLiteral("工作表第%1行第%2列：内容超过%3个字符，不能导入！")
                    .arg(r + 2)
                    .arg(c + 1)
                    .arg(kWorkCellLength);
    return QString();
}

namespace {

// Rows first..end-1 of the sheet as LOAD DATA reads them by default: a tab
// between cells, a line per row, \N for an empty cell (NULL, as the inserts
// write it), and the backslash, tab, newline and NUL inside a cell escaped.
// Throws DbError when a character has no GBK form.
QByteArray workRowsText(const WorkbookSheet &sheet, qsizetype first, qsizetype end)
{
    QString text;
    text.reserve((end - first) * sheet.columnCount * 12);
    for (qsizetype r = first; r < end; ++r) {
        const QStringList &row = sheet.rows[r];
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (c > 0)
                text += QLatin1Char('\t');
            const QString &cell = row[c];
            if (cell.isEmpty()) {
                text += QLatin1String("\\N");
                continue;
            }
            for (const QChar ch : cell) {
                switch (ch.unicode()) {
                case u'\\': text += QLatin1String("\\\\"); break;
                case u'\t': text += QLatin1String("\\t"); break;
                case u'\n': text += QLatin1String("\\n"); break;
                case u'\0': text += QLatin1String("\\0"); break;
                default: text += ch;
                }
            }
        }
        text += QLatin1Char('\n');
    }
    QString bad;
    auto bytes = gbk::encode(text, &bad);
    if (!bytes)
        throw DbError(kClientSideError, gbk::outsideGbkMessage(bad));
    return *std::move(bytes);
}

void insertSheetRows(TMySQLServer &server, const QString &operatorId, const WorkbookSheet &sheet,
                     const ImportProgress &progress)
{
    QString head = QStringLiteral("insert into temp_dr (czyid");
    for (int c = 1; c <= sheet.columnCount; ++c)
        head += QStringLiteral(",zd%1").arg(c);
    head += QStringLiteral(") values ");
    const QString czyid = server.QuoteString(operatorId);
    for (int start = 0; start < sheet.rows.size(); start += kRowsPerInsert) {
        const int end = qMin(int(sheet.rows.size()), start + kRowsPerInsert);
        QString sql = head;
        sql.reserve(head.size() + (end - start) * sheet.columnCount * 16);
        for (int r = start; r < end; ++r) {
            if (r > start)
                sql += QLatin1Char(',');
            sql += QLatin1Char('(') + czyid;
            for (const QString &cell : sheet.rows[r])
                sql += QLatin1Char(',') + (cell.isEmpty() ? QStringLiteral("NULL") : server.QuoteString(cell));
            sql += QLatin1Char(')');
        }
        TMySQLQuery q(&server);
        q.ParamCheck = false;  // cells may hold ":"
        q.SetSQL(sql);
        q.ExecSQL();
        if (progress)
            progress(end);
    }
}

}  // namespace

void LoadSheetRows(TMySQLServer &server, const QString &operatorId, const WorkbookSheet &sheet,
                   const ImportProgress &progress, WorkRowsRoad road)
{
    exec(server, QStringLiteral("delete  from temp_dr where czyid=:czyid"), operatorId);
    const QString refusal = CheckSheetLimits(sheet);
    if (!refusal.isEmpty())
        throw DbError(kClientSideError, refusal);
    if (sheet.rows.isEmpty() || sheet.columnCount == 0)
        return;
    auto dropRows = [&] {
        try {
            exec(server, QStringLiteral("delete  from temp_dr where czyid=:czyid"), operatorId);
        } catch (const DbError &) {
        }
    };
    if (road == WorkRowsRoad::LocalRows) {
        // One statement streaming the rows is the quickest way in; a server
        // that does not take local rows gets the inserts below. Each piece is
        // made while the server stores the one before.
        QString columns;
        for (int c = 1; c <= sheet.columnCount; ++c)
            columns += (c > 1 ? QStringLiteral(",zd%1") : QStringLiteral("zd%1")).arg(c);
        qsizetype sent = 0;
        bool refused = false;
        try {
            server.LoadLocalRows(QStringLiteral("LOAD DATA LOCAL INFILE 'rows' INTO TABLE temp_dr CHARACTER SET gbk "
                                                "FIELDS TERMINATED BY '\\t' ESCAPED BY '\\\\' "
                                                "LINES TERMINATED BY '\\n' (%1) SET czyid=%2")
                                     .arg(columns, server.QuoteString(operatorId)),
                                 [&] {
                                     const qsizetype end = qMin(sheet.rows.size(), sent + kRowsPerInsert);
                                     QByteArray piece;
                                     try {
                                         piece = workRowsText(sheet, sent, end);
                                     } catch (const DbError &) {
                                         refused = true;
                                         throw;
                                     }
                                     sent = end;
                                     return piece;
                                 });
            if (progress)
                progress(int(sheet.rows.size()));
            return;
        } catch (const DbError &) {
            dropRows();
            if (refused)
                throw;
        } catch (...) {
            dropRows();
            throw;
        }
    }
    try {
        insertSheetRows(server, operatorId, sheet, progress);
    } catch (...) {
        // Half a sheet would pass for a whole one.
        dropRows();
        throw;
    }
}

void ConvertCodes(TMySQLServer &server, const QString &kind, const QList<ImportColumn> &columns,
                  const QString &operatorId, const ImportProgress &progress)
{
    const int rows = workRowCount(server, operatorId);
    int done = 0;
    int reported = 0;
    CodeBatch batch(server);
    auto flush = [&] {
        batch.flush(operatorId);
        if (progress && done > reported)
            progress(done);
        reported = done;
    };
    for (const ImportColumn &c : columns) {
        if (validColumn(c.number) && validColumn(c.dataZD)) {
            const bool batched = c.checkType == 1 || c.checkType == 12 || c.checkType == 9;
            // Every other type reads what the columns before it wrote.
            if (!batched || !batch.accepts(c))
                flush();
            switch (c.checkType) {
            case 1:
            case 12:
                batch.addLookup(c, operatorId);
                break;
            case 5:
                convertInvoice(server, kind, c, columns, operatorId);
                break;
            case 7:
                convertHouse(server, c, columns, operatorId);
                break;
            case 8:
                convertPayer(server, c, columns, operatorId);
                break;
            case 9:
                batch.addList(c);
                break;
            default:
                break;
            }
            done += rows;
            if (!batched)
                flush();
        } else {
            done += rows;
        }
    }
    flush();
}

void RenumberLines(TMySQLServer &server, const QString &kind, const QString &operatorId)
{
    int kindColumn = 0;
    if (kind == ImportKinds()[1])
        kindColumn = 12;
    else if (kind == ImportKinds()[2])
        kindColumn = 25;
    else
        return;
    TMySQLQuery q(&server);
    q.SetSQL(QStringLiteral("select id, zd4, zd%1, zd%2 from temp_dr where czyid=:czyid order by zd2, zd3, zd4, id")
                 .arg(kindColumn)
                 .arg(kindColumn + 1));
    q.SetParam(QStringLiteral("czyid"), operatorId);
    q.Open();
    QList<std::pair<qint64, int>> numbers;
    numbers.reserve(q.RecordCount());
    QString lastNumber, lastKind, lastSeries;
    bool lastHasCodes = false;
    int line = 0;
    for (q.First(); !q.Eof(); q.Next()) {
        const QString number = q.Fields(1).AsString();
        const QString formKind = q.Fields(2).AsString();
        const QString series = q.Fields(3).AsString();
        const bool hasCodes = !formKind.trimmed().isEmpty() && !series.trimmed().isEmpty();
        const bool sameInvoice = hasCodes && lastHasCodes && number == lastNumber && formKind == lastKind
                                 && series == lastSeries;
        line = sameInvoice ? line + 1 : 1;
        numbers.append({q.Fields(0).AsLargeInt(), line});
        lastNumber = number;
        lastKind = formKind;
        lastSeries = series;
        lastHasCodes = hasCodes;
    }
    for (int start = 0; start < numbers.size(); start += kRowsPerInsert) {
        const int end = qMin(int(numbers.size()), start + kRowsPerInsert);
        QString values;
        for (int i = start; i < end; ++i)
            values += (i == start ? QStringLiteral("SELECT %1 AS id, '%2' AS xh") : QStringLiteral(" UNION ALL SELECT %1, '%2'"))
                          .arg(numbers[i].first)
                          .arg(numbers[i].second);
        exec(server,
             QStringLiteral("UPDATE temp_dr t JOIN (%1) n ON n.id = t.id SET t.zd5 = n.xh WHERE t.czyid=:czyid").arg(values),
             operatorId);
    }
}

QString WorkRowsSql(const QString &kind)
{
    const bool invoices = kind == ImportKinds()[1] || kind == ImportKinds()[2];
    return QStringLiteral("select * from temp_dr where czyid=:czyid ")
           + (invoices ? QStringLiteral("order by zd1,zd2,zd3,zd4,zd5 asc ") : QStringLiteral("order by id asc "));
}
