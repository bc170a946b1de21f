/*
 * Turns the work tables of a declaration into numbered records and stages them in bdc_sjsc_temp
 * for the upload. Both staging functions write a 700001 record for each main line;
 * StageDeclarationRecords adds 700002 records for the lines below it, and under those 700003
 * income, 700004 materials, 700005 equipment and 700052 deductions. The data is read whole through
 * select and indexed by text keys before the writing on exchange begins. A StagingWriter batches
 * the rows inside one transaction, so a failure leaves no partial upload of its own.
 */
#include "declarationupload.h"

#include <memory>

#include <QHash>
#include <QList>
#include <QStringList>

#include "globals.h"
#include "money.h"
#include "mysqlquery.h"
#include "servertime.h"

namespace {

// The widest record (700001, 700002) has 33 fields.
constexpr int kStagedColumns = 33;
// Records per INSERT: one statement per record costs a round trip each; a few
// hundred keep the statement far below the server's packet limit.
constexpr int kRowsPerInsert = 250;

// A record set read whole; a cell is a null QString for NULL.
class RecordSet {
public:
    RecordSet(TMySQLServer &server, const QString &sql)
    {
        TMySQLQuery q(&server);
        q.SetSQL(sql);
        q.Open();
        // The shared result keeps the rows alive after the query object is gone.
        result_ = q.Result();
    }
    int size() const { return result_ ? int(result_->rows.size()) : 0; }
    int column(const char *name) const
    {
        // A missing column throws instead of giving an empty value, so a select list that no
        // longer fits its record stops the upload.
        const int c = result_ ? result_->columnIndex(QString::fromLatin1(name)) : -1;
        if (c < 0)
            throw DbError(kClientSideError, QStringLiteral("缺少字段 %1").arg(QString::fromLatin1(name)));
        return c;
    }
    QString text(int row, int column) const
    {
        // A null QString travels through the record lists unchanged and is written as NULL by add,
        // apart from an empty text.
        const TField f(&result_->columns[column], &result_->rows[row][column]);
        return f.IsNull() ? QString() : f.AsString();
    }

private:
    std::shared_ptr<const DbResult> result_;
};

// Appends the records to bdc_sjsc_temp in the order given (ID ascends with it).
class StagingWriter {
public:
    // The column list is fixed at zd1 to zd33, so a field's place in a record list alone decides
    // where it is stored: the first goes to zd1.
    explicit StagingWriter(TMySQLServer &server) : server_(server), q_(&server)
    {
        QStringList columns;
        for (int i = 1; i <= kStagedColumns; ++i)
            columns << QStringLiteral("zd%1").arg(i);
        head_ = QStringLiteral("INSERT INTO bdc_sjsc_temp (") + columns.join(QLatin1Char(',')) + QStringLiteral(") VALUES ");
    }

    // Joins a transaction the caller holds open; else runs its own.
    void begin()
    {
        // A transaction that was already open belongs to the caller. Then commit only sends the
        // remaining rows and rollback does nothing, and the caller decides about both.
        own_ = !server_.InTransaction();
        if (own_)
            run(QStringLiteral("begin;"));
    }
    void commit()
    {
        // Sends the last, incomplete batch: 600 records go out as 250, 250 and 100. It has to
        // precede the commit statement, or those 100 would fall outside the transaction.
        flush();
        if (own_)
            run(QStringLiteral("commit;"));
    }
    // Called while another exception is being handled, so a DbError is swallowed here and the
    // first error reaches the caller.
    void rollback() noexcept
    {
        if (!own_)
            return;
        try {
            run(QStringLiteral("rollback;"));
        } catch (const DbError &) {
            // The connection is gone: the server drops the open transaction itself.
        }
    }

    void add(const QStringList &fields)
    {
        QString row;
        row.reserve(kStagedColumns * 12);
        row += QLatin1Char('(');
        // Shorter records are filled up with NULL to 33 columns, for example 700052 with its ten
        // fields. Fields beyond 33 are not written, so a wider record needs a larger
        // kStagedColumns.
        for (int i = 0; i < kStagedColumns; ++i) {
            if (i)
                row += QLatin1Char(',');
            if (i < fields.size() && !fields[i].isNull())
                row += server_.QuoteString(fields[i]);
            else
                row += QLatin1String("NULL");
        }
        row += QLatin1Char(')');
        // The comma goes before each row but the first of a batch; pending_ is back at 0 after a
        // flush, so a new statement starts without one.
        if (pending_ > 0)
            values_ += QLatin1Char(',');
        values_ += row;
        if (++pending_ >= kRowsPerInsert)
            flush();
    }

private:
    void flush()
    {
        if (pending_ == 0)
            return;
        // The buffer is emptied before the statement runs, so a failed batch is not sent a second
        // time.
        const QString sql = head_ + values_;
        values_.clear();
        pending_ = 0;
        run(sql);
    }
    void run(const QString &sql)
    {
        q_.SetSQL(sql);
        q_.ExecSQL();
    }

    TMySQLServer &server_;
    TMySQLQuery q_;
    QString head_;
    QString values_;
    int pending_ = 0;
    bool own_ = false;
};

// The order fixes the numbers of the 700001 records. The join to bdc_swdjzb has no link to z, so
// it counts on exactly one row with MZHBJ = 5: none would give no records, and two would double
// them. Lines with a non-zero DKDJBJ are taken only if they carry tax.
const char *const kMainLines =
    "SELECT z.ZSPMBM, z.ssqsrq, z.ssjsrq, z.SL, z.SBXJRQ, z.YSJCBM, z.DKDJBJ, z.czfpbm, z.YYKKRQ, z.sr, z.BQYNSE,"
    " s.QYNM, s.DYQYNM "
    "FROM bdcjzy_zhsbzb_tmp z JOIN bdc_swdjzb s ON s.MZHBJ = 5 "
    "WHERE z.DKDJBJ = 0 OR z.BQYNSE > 0 "
    "ORDER BY z.ZSPMBM, z.ssqsrq, z.ssjsrq, z.SL, z.SBXJRQ, z.YSJCBM, z.DKDJBJ, z.czfpbm";

// The eight columns a 700001 line and its 700002 lines share, in that order.
const char *const kGroupColumns[] = {"ZSPMBM", "SSQSRQ", "SSJSRQ", "SL", "SBXJRQ", "YSJCBM", "DKDJBJ", "CZFPBM"};

QString groupKey(const RecordSet &set, int row, const QList<int> &columns)
{
    QString key;
    for (int c : columns) {
        const QString v = set.text(row, c);
        key += v.isNull() ? QStringLiteral("\x01") : v;
        key += QLatin1Char('\x02');
    }
    return key;
}

// The order of the names is the order within the key, so both sides of a lookup must list
// corresponding columns in the same sequence.
QList<int> columnsOf(const RecordSet &set, std::initializer_list<const char *> names)
{
    QList<int> columns;
    for (const char *n : names)
        columns << set.column(n);
    return columns;
}

// kMainLines selects some of these columns in lower case, so this relies on the column lookup
// ignoring case.
QList<int> groupColumnsOf(const RecordSet &set)
{
    QList<int> columns;
    for (const char *n : kGroupColumns)
        columns << set.column(n);
    return columns;
}

// Rows of a set indexed by a key, in the set's order.
QHash<QString, QList<int>> indexBy(const RecordSet &set, const QList<int> &columns)
{
    // Row numbers are appended in ascending order, so each group keeps the ORDER BY of its query,
    // which the record numbering depends on.
    QHash<QString, QList<int>> index;
    for (int r = 0; r < set.size(); ++r)
        index[groupKey(set, r, columns)].append(r);
    return index;
}

void runUpdate(TMySQLServer &server, const QString &sql)
{
    TMySQLQuery q(&server);
    q.SetSQL(sql);
    q.ExecSQL();
}

// The highest stored numbers of the materials and equipment, and the bureau
// keys of the projects and houses, into the work tables.
void prepareWorkTables(TMySQLServer &select)
{
    // The stored maximum is the base for numbering new material records, and IFNULL makes a
    // project without any start from 0.
    runUpdate(select, QStringLiteral(
        "UPDATE bdc_fpdyb_tmp r SET r.MAX_XH_JGC = IFNULL((SELECT MAX(m.XH) FROM zs_bdc_jgcmxb m "
        "WHERE m.JZXMNM = r.XMNM), 0) WHERE r.XMLBBM = 200 AND r.XMSRLXBM = 8 AND r.JE <> 0"));
    // The same base for equipment, taken from its own table and kept in its own column.
    runUpdate(select, QStringLiteral(
        "UPDATE bdc_fpdyb_tmp r SET r.MAX_XH_SB = IFNULL((SELECT MAX(m.XH) FROM zs_bdc_sbjkmxb m "
        "WHERE m.JZXMNM = r.XMNM), 0) WHERE r.XMSRLXBM = 9 AND r.JE <> 0"));
    // This also sets CZFPBM, one of the eight group columns, so it has to run before the lines are
    // read; otherwise they could miss their main line.
    runUpdate(select, QStringLiteral(
        "UPDATE bm_hymb_tmp h JOIN bdc_bdcxmdjb p ON p.BDCXMNM = h.XMNM SET h.CZRQ_DS_XM = p.BDCXMBM_CZRQ_DS,"
        " h.CZYBM_DS_XM = p.BDCXMBM_CZYBM_DS, h.SBH_DS_XM = p.BDCXMBM_SBH_DS, h.CZFPBM = p.CZFPBM WHERE h.XMLBBM < 200"));
    // Projects with XMLBBM 200 take their keys from another register than those below 200, so the
    // two updates do not touch the same rows.
    runUpdate(select, QStringLiteral(
        "UPDATE bm_hymb_tmp h JOIN bdc_jzxmdjb p ON p.JZXMNM = h.XMNM SET h.CZRQ_DS_XM = p.JZXMBM_CZRQ_DS,"
        " h.CZYBM_DS_XM = p.JZXMBM_CZYBM_DS, h.SBH_DS_XM = p.JZXMBM_SBH_DS, h.CZFPBM = p.CZFPBM WHERE h.XMLBBM = 200"));
    runUpdate(select, QStringLiteral(
        "UPDATE bm_hymb_tmp h JOIN bdc_fcdjb f ON f.FCNM = h.FCNM SET h.CZRQ_DS = f.FCBM_CZRQ_DS,"
        " h.CZYBM_DS = f.FCBM_CZYBM_DS, h.SBH_DS = f.FCBM_SBH_DS WHERE h.XMLBBM < 200"));
}

const QString kNoDate = QStringLiteral("99991231");

QStringList mainLineRecord(const RecordSet &m, int r, int j, const DeclarationUploadStamp &s)
{
    const QString tax = m.text(r, m.column("BQYNSE"));
    const QString income = m.text(r, m.column("sr"));
    // A missing amount and a zero such as "0.00" both set the flag in zd29 to 1; any other amount
    // gives 0.
    const bool noTax = tax.isEmpty() || Money::parseOrZero(tax).isZero();
    const QString czfpbm = m.text(r, m.column("czfpbm"));
    // The list fills all 33 columns by position, so inserting or dropping an entry shifts
    // everything after it. The line number j stands in zd6, and the 700002 records repeat it in
    // zd31.
    return {QStringLiteral("700001"), s.date, m.text(r, m.column("QYNM")), m.text(r, m.column("DYQYNM")), s.time,
            QString::number(j), s.operatorId, czfpbm, czfpbm, m.text(r, m.column("ssqsrq")),
            m.text(r, m.column("ssjsrq")), m.text(r, m.column("SBXJRQ")), m.text(r, m.column("YYKKRQ")),
            m.text(r, m.column("ZSPMBM")), m.text(r, m.column("YSJCBM")), QStringLiteral("10"),
            m.text(r, m.column("DKDJBJ")), income, income, QStringLiteral("0"), m.text(r, m.column("SL")),
            QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), tax, tax, QStringLiteral("0"),
            QStringLiteral("0"), noTax ? QStringLiteral("1") : QStringLiteral("0"), kNoDate, QString(), kNoDate, kNoDate};
}

// Runs body between begin and commit. The commit is inside the try block, so a failure in the last
// batch is rolled back as well, and the exception then goes on to the caller.
template <typename Body>
void inTransaction(TMySQLServer &exchange, Body body)
{
    StagingWriter writer(exchange);
    writer.begin();
    try {
        body(writer);
        writer.commit();
    } catch (...) {
        writer.rollback();
        throw;
    }
}

}  // namespace

DeclarationUploadStamp NewDeclarationUploadStamp()
{
    // Date and time are read once and handed to the staging call, so the records of one upload
    // carry the same stamp even if staging takes a while.
    return {GetServerDate(), GetServerTimeMs(), OperatorId};
}

void StageZeroDeclarationRecords(TMySQLServer &select, TMySQLServer &exchange, const DeclarationUploadStamp &stamp)
{
    const RecordSet main(select, QString::fromLatin1(kMainLines));
    // Only main lines are written, numbered from 1 in query order. The work tables need no
    // preparation because no detail record is built from them.
    inTransaction(exchange, [&](StagingWriter &w) {
        for (int r = 0; r < main.size(); ++r)
            w.add(mainLineRecord(main, r, r + 1, stamp));
    });
}

void StageDeclarationRecords(TMySQLServer &select, TMySQLServer &exchange, const DeclarationUploadStamp &s)
{
    // Must come first: the queries below read the bureau keys, finance areas and highest numbers
    // that it fills in.
    prepareWorkTables(select);

    const RecordSet main(select, QString::fromLatin1(kMainLines));
    // Adds up the income of template lines that agree in all the grouped columns, for projects
    // with FLAG 1. The tax is worked out on the sum and rounded once: 2000 and 3000 at a rate of
    // 0.05 give 250.00. BQWSMJ is the difference of two areas, so KSMJ 120 and YSMJ 20 give 100.
    const RecordSet lines(select, QStringLiteral(
        "SELECT h.ZSPMBM, h.SSQSRQ, h.SSJSRQ, h.SL, h.SBXJRQ, h.YSJCBM, h.DKDJBJ, h.CZFPBM, h.XMLBBM, h.XMNM,"
        " h.CZRQ_DS_XM, h.CZYBM_DS_XM, h.SBH_DS_XM, h.JZMJ, h.KSMJ, h.YSMJ, h.XH, h.ZSXH,"
        " h.KSMJ - h.YSMJ AS BQWSMJ, SUM(h.SR) AS YSSR, ROUND(CAST(SUM(h.SR) AS DECIMAL(20,4)) * h.SL, 2) AS YZSJ "
        "FROM bm_hymb_tmp h JOIN bdcjzy_xm_tmp x ON x.XMNM = h.XMNM AND x.XMLBBM = h.XMLBBM AND x.FLAG = 1 "
        "WHERE h.FLAG = 0 AND (h.DKDJBJ = 0 OR h.SR <> 0) "
        "GROUP BY h.ZSPMBM, h.SSQSRQ, h.SSJSRQ, h.SL, h.SBXJRQ, h.YSJCBM, h.DKDJBJ, h.CZFPBM, h.XMLBBM, h.XMNM,"
        " h.CZRQ_DS_XM, h.CZYBM_DS_XM, h.SBH_DS_XM, h.JZMJ, h.KSMJ, h.YSMJ, h.XH, h.ZSXH "
        "ORDER BY h.ZSPMBM, h.SSQSRQ, h.SSJSRQ, h.SL, h.SBXJRQ, h.YSJCBM, h.DKDJBJ, h.CZFPBM, h.XMLBBM, h.XMNM,"
        " h.CZRQ_DS_XM, h.CZYBM_DS_XM, h.SBH_DS_XM, h.JZMJ, h.KSMJ, h.YSMJ, h.XH, h.ZSXH"));
    // Income rows under the business-tax main line of their project (and house).
    const RecordSet income(select, QStringLiteral(
        "SELECT h.ZSPMBM, h.SSQSRQ, h.SSJSRQ, h.SL, h.SBXJRQ, h.YSJCBM, h.DKDJBJ, h.CZFPBM, h.XMLBBM, h.XMNM, h.XH AS ZXH,"
        " h.CZRQ_DS_XM, h.CZYBM_DS_XM, h.SBH_DS_XM, r.FCNM, h.CZRQ_DS, h.CZYBM_DS, h.SBH_DS, r.XMSRLXBM, r.JE,"
        " r.FPHM, r.FPBM, r.ZGBM, r.XH, r.MAX_XH_JGC, r.MAX_XH_SB "
        "FROM bdc_fpdyb_tmp r JOIN bm_hymb_tmp h ON h.XMNM = r.XMNM AND h.XMLBBM = r.XMLBBM "
        " AND (r.XMLBBM = 200 OR h.FCNM = r.FCNM) "
        "JOIN bdcjzy_xm_tmp x ON x.XMNM = h.XMNM AND x.XMLBBM = h.XMLBBM AND x.FLAG = 1 "
        "WHERE h.XH = h.ZSXH AND h.ZSPMBM DIV 10000 = 102 AND h.FLAG = 0 AND h.DKDJBJ = 0 "
        "ORDER BY h.ZSPMBM, h.SSQSRQ, h.SSJSRQ, h.SL, h.SBXJRQ, h.YSJCBM, h.DKDJBJ, h.CZFPBM, h.XMLBBM, h.XMNM, r.FCNM,"
        " r.XMSRLXBM, r.FPHM, r.FPBM, r.ZGBM, r.XH"));
    const RecordSet materials(select, QStringLiteral(
        "SELECT m.JZXMNM, p.JZXMBM_CZRQ_DS, p.JZXMBM_CZYBM_DS, p.JZXMBM_SBH_DS, m.CLMC, m.JE, m.CZRQ, m.CZYBM, m.SBH, m.XH "
        "FROM jzy_jgc_tmp m JOIN bdcjzy_xm_tmp x ON x.XMNM = m.JZXMNM AND x.XMLBBM = 200 AND x.FLAG = 1 "
        "JOIN bdc_jzxmdjb p ON p.JZXMNM = m.JZXMNM ORDER BY m.JZXMNM, m.CZRQ, m.CZYBM, m.SBH, m.XH"));
    const RecordSet equipment(select, QStringLiteral(
        "SELECT m.JZXMNM, p.JZXMBM_CZRQ_DS, p.JZXMBM_CZYBM_DS, p.JZXMBM_SBH_DS, m.FPHM, m.FPDM, m.GRSBMC, m.GRRQ, m.JE,"
        " m.SYJE, m.CZRQ, m.CZYBM, m.SBH, m.XH "
        "FROM jzy_sbkx_tmp m JOIN bdcjzy_xm_tmp x ON x.XMNM = m.JZXMNM AND x.XMLBBM = 200 AND x.FLAG = 1 "
        "JOIN bdc_jzxmdjb p ON p.JZXMNM = m.JZXMNM ORDER BY m.JZXMNM, m.CZYBM, m.CZRQ, m.SBH, m.XH"));
    // No project filter is needed here, because deductions are written only when a line looks up
    // their project.
    const RecordSet deductions(select, QStringLiteral(
        "SELECT XMNM, FCLXBM, KCXMBM, MJ, JE FROM temp_tdfxmnsmx_fb ORDER BY XMNM, XH"));

    // Each set is read once in its order into the groups its parents look up.
    const QHash<QString, QList<int>> linesOf = indexBy(lines, groupColumnsOf(lines));
    // The key has eleven parts: the eight group columns, then project type, project and ZXH. ZXH
    // is the template line's own number; the plain XH of this set belongs to the income row and
    // would not match.
    const QHash<QString, QList<int>> incomeOf =
        indexBy(income, groupColumnsOf(income) + columnsOf(income, {"XMLBBM", "XMNM", "ZXH"}));
    const QHash<QString, QList<int>> materialsOf = indexBy(materials, columnsOf(materials, {"JZXMNM"}));
    const QHash<QString, QList<int>> equipmentOf = indexBy(equipment, columnsOf(equipment, {"JZXMNM"}));
    const QHash<QString, QList<int>> deductionsOf = indexBy(deductions, columnsOf(deductions, {"XMNM"}));
    const QList<int> mainGroup = groupColumnsOf(main);
    // The counterpart of the income key above, where this set's XH stands in for ZXH. Change both
    // lists together.
    const QList<int> lineIncomeKey = groupColumnsOf(lines) + columnsOf(lines, {"XMLBBM", "XMNM", "XH"});

    // Both values are the same for the whole upload, so the first main row supplies them. Without
    // main rows they stay null, and the loop below writes nothing.
    const QString qynm = main.size() ? main.text(0, main.column("QYNM")) : QString();
    const QString dyqynm = main.size() ? main.text(0, main.column("DYQYNM")) : QString();
    const QString zero = QStringLiteral("0");
    // groupKey closes each value with \x02, even a single one, so a lookup by project alone has to
    // append it too.
    const auto key = [](const QString &projectKey) { return projectKey + QLatin1Char('\x02'); };

    inTransaction(exchange, [&](StagingWriter &w) {
        // Numbers the 700002 records across the whole upload and does not restart with a main
        // line. Two main lines with three and two details give i from 1 to 5 beside j 1, 1, 1, 2,
        // 2.
        int i = 0;
        for (int m = 0; m < main.size(); ++m) {
            const int j = m + 1;
            w.add(mainLineRecord(main, m, j, s));
            // A main line without matching lines gets an empty list, and its 700001 record then
            // stands alone.
            for (int l : linesOf.value(groupKey(main, m, mainGroup))) {
                ++i;
                const auto L = [&](const char *name) { return lines.text(l, lines.column(name)); };
                const QString zspmbm = L("ZSPMBM");
                const QString xmnm = L("XMNM");
                // Fills all 33 columns by position. i in zd5 is repeated in zd5 of the 700003 and
                // 700052 records below, which ties them to this line, while j near the end ties it
                // to its main line.
                w.add({QStringLiteral("700002"), s.date, s.operatorId, s.time, QString::number(i), L("XMLBBM"), xmnm,
                       L("CZRQ_DS_XM"), L("CZYBM_DS_XM"), L("SBH_DS_XM"), zspmbm, L("DKDJBJ"), QString(), L("JZMJ"),
                       L("KSMJ"), L("BQWSMJ"), QString(), L("YSSR"), zero, L("SL"), zero, zero, zero, L("YZSJ"), zero,
                       zero, s.date, qynm, dyqynm, s.time, QString::number(j), zero, zero});

                // Repeats two conditions of the income query, whose DIV 10000 = 102 picks codes
                // such as 1020100. Other lines have no income rows to look for.
                if (zspmbm.startsWith(QLatin1String("102")) && L("XH") == L("ZSXH")) {
                    // Restarts for each line, so an income record is identified by i and n
                    // together.
                    int n = 0;
                    for (int r : incomeOf.value(groupKey(lines, l, lineIncomeKey))) {
                        const auto I = [&](const char *name) { return income.text(r, income.column(name)); };
                        w.add({QStringLiteral("700003"), s.date, s.operatorId, s.time, QString::number(i),
                               QString::number(++n), I("XMLBBM"), I("XMNM"), I("CZRQ_DS_XM"), I("CZYBM_DS_XM"),
                               I("SBH_DS_XM"), I("ZSPMBM"), I("FCNM"), I("CZRQ_DS"), I("CZYBM_DS"), I("SBH_DS"),
                               I("XMSRLXBM"), I("JE"), I("FPHM"), I("FPBM"), I("ZGBM"), I("XH")});
                        // Materials and equipment exist only for projects of type 200; the rest
                        // are finished with the income record.
                        if (I("XMLBBM") != QLatin1String("200"))
                            continue;
                        const QString type = I("XMSRLXBM");
                        if (type == QLatin1String("8")) {
                            // Numbering goes on after the highest stored number: a base of 7 gives
                            // 8, 9 and 10. A NULL base converts to 0, and the first record then
                            // gets 1.
                            const qint64 base = I("MAX_XH_JGC").toLongLong();
                            qint64 k = 0;
                            for (int t : materialsOf.value(key(xmnm))) {
                                const auto T = [&](const char *name) { return materials.text(t, materials.column(name)); };
                                // Carries neither i nor j: these records refer to their project by
                                // its own keys, and zd6 holds the continued number.
                                w.add({QStringLiteral("700004"), T("JZXMNM"), T("JZXMBM_CZRQ_DS"), T("JZXMBM_CZYBM_DS"),
                                       T("JZXMBM_SBH_DS"), QString::number(base + k++ + 1), T("CLMC"), T("JE"), s.date,
                                       s.operatorId, s.time, T("CZRQ"), T("CZYBM"), T("SBH"), T("XH")});
                            }
                        } else if (type == QLatin1String("9")) {
                            // Works like the materials, but with the equipment's own base, so the
                            // two series are independent of each other.
                            const qint64 base = I("MAX_XH_SB").toLongLong();
                            qint64 k = 0;
                            for (int t : equipmentOf.value(key(xmnm))) {
                                const auto T = [&](const char *name) { return equipment.text(t, equipment.column(name)); };
                                w.add({QStringLiteral("700005"), T("JZXMNM"), T("JZXMBM_CZRQ_DS"), T("JZXMBM_CZYBM_DS"),
                                       T("JZXMBM_SBH_DS"), QString::number(base + k++ + 1), T("FPHM"), T("FPDM"),
                                       T("GRSBMC"), T("GRRQ"), T("JE"), s.date, s.operatorId, s.time, T("SYJE"),
                                       T("CZRQ"), T("CZYBM"), T("SBH"), T("XH")});
                            }
                        }
                    }
                }
                // Deductions are kept by project alone, so a line with such a code takes all rows
                // of its project, numbered from 1 in the order of XH.
                if (zspmbm.startsWith(QLatin1String("1080020"))) {
                    int n = 0;
                    for (int d : deductionsOf.value(key(xmnm))) {
                        const auto D = [&](const char *name) { return deductions.text(d, deductions.column(name)); };
                        w.add({QStringLiteral("700052"), s.date, s.operatorId, s.time, QString::number(i),
                               QString::number(++n), D("FCLXBM"), D("KCXMBM"), D("MJ"), D("JE")});
                    }
                }
            }
        }
    });
}
