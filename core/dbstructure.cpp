#include "dbstructure.h"

#include <functional>
#include <optional>

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QSet>
#include <QUuid>
#include <QtDebug>

#include "datamodule.h"
#include "messages.h"
#include "mysqlquery.h"
#include "mysqlserver.h"
#include "resources.h"
#include "sysparams.h"

// All statements name the tables in lower case, as the schema script creates
// them: a server on Linux compares table names with their case.

static void initStructureResources()
{
    Q_INIT_RESOURCE(dbstructure);
}

namespace {

DbStructureProbeStats probeStats;

// Counts the time of one look at the structure.
class ProbeTimer {
public:
    ProbeTimer() { timer_.start(); }
    ~ProbeTimer()
    {
        ++probeStats.probes;
        probeStats.probeNanoseconds += timer_.nsecsElapsed();
    }

private:
    QElapsedTimer timer_;
};

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// A probe statement with one text parameter: true when it returns a row.
bool probeReturnsRow(const QString &sql, const QString &param = QString(), const QString &value = QString())
{
    ProbeTimer timer;
    if (!DM)
        return false;
    try {
        TMySQLQuery query(&DM->mysqlsrvrSelect);
        query.SetSQL(sql);
        if (!param.isEmpty())
            query.SetParam(param, value);
        query.Open();
        return !query.IsEmpty();
    } catch (const DbError &) {
        return false;
    }
}

void exec(TMySQLServer &server, const QString &sql, const QList<QPair<QString, QVariant>> &params = {})
{
    TMySQLQuery query(&server);
    query.ParamCheck = !params.isEmpty();
    query.SetSQL(sql);
    for (const auto &p : params)
        query.SetParam(p.first, p.second);
    query.ExecSQL();
}

// ---- What the catalogue says of a table --------------------------------------

struct CatalogColumn {
    QString type;
    bool nullable = true;
    std::optional<QString> defaultValue;  // as information_schema shows it
    QString comment;
    QString key;
    QString collation;
};

struct CatalogTable {
    bool exists = false;
    QString engine;
    QString collation;
    QHash<QString, CatalogColumn> columns;  // by lower-case name
};

CatalogTable readCatalog(TMySQLServer &server, const QString &table)
{
    ProbeTimer timer;
    CatalogTable result;
    TMySQLQuery query(&server);
    query.SetSQL(QStringLiteral("SELECT ENGINE, TABLE_COLLATION FROM information_schema.TABLES "
                                "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = :T"));
    query.SetParam(QStringLiteral("T"), table);
    query.Open();
    if (query.IsEmpty())
        return result;
    result.exists = true;
    result.engine = query.FieldByName(QStringLiteral("ENGINE")).AsString();
    result.collation = query.FieldByName(QStringLiteral("TABLE_COLLATION")).AsString();

    query.SetSQL(QStringLiteral("SELECT COLUMN_NAME, COLUMN_TYPE, IS_NULLABLE, COLUMN_DEFAULT, COLUMN_COMMENT, "
                                "COLUMN_KEY, COLLATION_NAME FROM information_schema.COLUMNS "
                                "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = :T"));
    query.SetParam(QStringLiteral("T"), table);
    query.Open();
    for (query.First(); !query.Eof(); query.Next()) {
        CatalogColumn c;
        c.type = query.FieldByName(QStringLiteral("COLUMN_TYPE")).AsString().toLower();
        c.nullable = query.FieldByName(QStringLiteral("IS_NULLABLE")).AsString() == QLatin1String("YES");
        const TField def = query.FieldByName(QStringLiteral("COLUMN_DEFAULT"));
        if (!def.IsNull())
            c.defaultValue = def.AsString();
        c.comment = query.FieldByName(QStringLiteral("COLUMN_COMMENT")).AsString();
        c.key = query.FieldByName(QStringLiteral("COLUMN_KEY")).AsString();
        c.collation = query.FieldByName(QStringLiteral("COLLATION_NAME")).AsString();
        result.columns.insert(query.FieldByName(QStringLiteral("COLUMN_NAME")).AsString().toLower(), c);
    }
    return result;
}

bool isTextType(const QString &type)
{
    return type.startsWith(QLatin1String("varchar")) || type.startsWith(QLatin1String("char"))
        || type.endsWith(QLatin1String("text"));
}

// ---- Column definitions that the scripts set ---------------------------------

enum Nullability { Null, NotNull };

struct ColumnSpec {
    const char *name;
    const char *type;  // as the catalogue shows it: "int(11)", "varchar(40)"
    Nullability null;
    const char *comment = nullptr;
    const char *defaultValue = nullptr;  // none: NULL for a nullable column
};

QString columnDefinition(const TMySQLServer &server, const ColumnSpec &c)
{
    const QString type = QString::fromLatin1(c.type);
    QString s = QStringLiteral("`%1` %2 %3").arg(u(c.name), type, c.null == NotNull ? QStringLiteral("NOT NULL") : QStringLiteral("NULL"));
    if (c.defaultValue)
        s += QStringLiteral(" DEFAULT ")
            + (isTextType(type) ? server.QuoteString(u(c.defaultValue)) : QString::fromLatin1(c.defaultValue));
    if (c.comment)
        s += QStringLiteral(" COMMENT ") + server.QuoteString(u(c.comment));
    return s;
}

// Whether the column already has the definition (as the server would store it:
// a key column is never nullable and so has no NULL default).
bool columnMatches(const CatalogTable &table, const CatalogColumn &have, const ColumnSpec &want)
{
    const QString type = QString::fromLatin1(want.type);
    if (have.type != type)
        return false;
    const bool nullable = want.null == Null && have.key != QLatin1String("PRI");
    if (have.nullable != nullable)
        return false;
    std::optional<QString> def;
    if (want.defaultValue)
        def = isTextType(type) ? QLatin1Char('\'') + u(want.defaultValue) + QLatin1Char('\'') : u(want.defaultValue);
    else if (nullable)
        def = QStringLiteral("NULL");
    if (have.defaultValue != def)
        return false;
    if (have.comment != (want.comment ? u(want.comment) : QString()))
        return false;
    // MODIFY without a character set gives the column the table's.
    if (isTextType(type) && have.collation != table.collation)
        return false;
    return true;
}

// Re-defines the columns that differ, in one ALTER TABLE, so that a start over
// an up-to-date database rebuilds nothing and a failure leaves the table as it
// was. A missing column is re-defined too, which fails the step.
void ensureColumns(TMySQLServer &server, const QString &table, const QList<ColumnSpec> &columns)
{
    const CatalogTable catalog = readCatalog(server, table);
    QStringList clauses;
    for (const ColumnSpec &c : columns) {
        const auto it = catalog.columns.constFind(u(c.name).toLower());
        if (it == catalog.columns.constEnd() || !columnMatches(catalog, *it, c))
            clauses << QStringLiteral("MODIFY COLUMN ") + columnDefinition(server, c);
    }
    if (!clauses.isEmpty())
        exec(server, QStringLiteral("ALTER TABLE %1 %2").arg(TMySQLServer::QuoteIdentifier(table), clauses.join(QStringLiteral(", "))));
}

// Enterprise keys that older tables declare as int(11): a locally made key
// has 17 digits and a bureau key is text, so they become varchar(40) like every
// other enterprise key, keeping their values, nullability, default and comment.
void widenEnterpriseKeys(TMySQLServer &server, const QString &table, const QStringList &columns)
{
    const CatalogTable catalog = readCatalog(server, table);
    QStringList clauses;
    for (const QString &name : columns) {
        const auto it = catalog.columns.constFind(name.toLower());
        if (it == catalog.columns.constEnd() || it->type == QLatin1String("varchar(40)"))
            continue;
        QString s = QStringLiteral("MODIFY COLUMN %1 varchar(40) %2").arg(TMySQLServer::QuoteIdentifier(name),
                                                                          it->nullable ? QStringLiteral("NULL") : QStringLiteral("NOT NULL"));
        if (it->defaultValue) {
            QString def = *it->defaultValue;
            if (def == QLatin1String("NULL"))
                s += QStringLiteral(" DEFAULT NULL");
            else {
                if (def.size() >= 2 && def.startsWith(QLatin1Char('\'')) && def.endsWith(QLatin1Char('\'')))
                    def = def.mid(1, def.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
                s += QStringLiteral(" DEFAULT ") + server.QuoteString(def);
            }
        }
        if (!it->comment.isEmpty())
            s += QStringLiteral(" COMMENT ") + server.QuoteString(it->comment);
        clauses << s;
    }
    if (!clauses.isEmpty())
        exec(server, QStringLiteral("ALTER TABLE %1 %2").arg(TMySQLServer::QuoteIdentifier(table), clauses.join(QStringLiteral(", "))));
}

// Drops columns the way the older servers did: a column leaves the indexes it
// was part of, and an index left without columns goes. Newer servers refuse to
// drop a column of a multi-column index, so those indexes are rebuilt in the
// same ALTER TABLE.
QString dropColumnsStatement(TMySQLServer &server, const QString &table, const QStringList &columns)
{
    QSet<QString> dropped;
    for (const QString &c : columns)
        dropped.insert(c.toLower());
    struct Index {
        QString name;
        bool unique = false;
        QStringList parts;
        bool touched = false;
    };
    QList<Index> indexes;
    {
        ProbeTimer timer;
        TMySQLQuery query(&server);
        query.SetSQL(QStringLiteral("SELECT INDEX_NAME, NON_UNIQUE, COLUMN_NAME, SUB_PART FROM information_schema.STATISTICS "
                                    "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = :T ORDER BY INDEX_NAME, SEQ_IN_INDEX"));
        query.SetParam(QStringLiteral("T"), table);
        query.Open();
        for (query.First(); !query.Eof(); query.Next()) {
            const QString name = query.FieldByName(QStringLiteral("INDEX_NAME")).AsString();
            if (indexes.isEmpty() || indexes.last().name != name)
                indexes.append({name, query.FieldByName(QStringLiteral("NON_UNIQUE")).AsInteger() == 0, {}, false});
            const QString column = query.FieldByName(QStringLiteral("COLUMN_NAME")).AsString();
            if (dropped.contains(column.toLower())) {
                indexes.last().touched = true;
                continue;
            }
            QString part = TMySQLServer::QuoteIdentifier(column);
            const TField sub = query.FieldByName(QStringLiteral("SUB_PART"));
            if (!sub.IsNull())
                part += QStringLiteral("(%1)").arg(sub.AsInteger());
            indexes.last().parts << part;
        }
    }
    QStringList clauses;
    for (const Index &index : indexes) {
        if (!index.touched)
            continue;
        const bool primary = index.name == QLatin1String("PRIMARY");
        clauses << (primary ? QStringLiteral("DROP PRIMARY KEY") : QStringLiteral("DROP INDEX ") + TMySQLServer::QuoteIdentifier(index.name));
        if (index.parts.isEmpty())
            continue;
        const QString list = index.parts.join(QLatin1Char(','));
        if (primary)
            clauses << QStringLiteral("ADD PRIMARY KEY (%1)").arg(list);
        else
            clauses << QStringLiteral("ADD %1 %2 (%3)")
                           .arg(index.unique ? QStringLiteral("UNIQUE INDEX") : QStringLiteral("INDEX"),
                                TMySQLServer::QuoteIdentifier(index.name), list);
    }
    for (const QString &c : columns)
        clauses << QStringLiteral("DROP COLUMN ") + TMySQLServer::QuoteIdentifier(c);
    return QStringLiteral("ALTER TABLE %1 %2").arg(TMySQLServer::QuoteIdentifier(table), clauses.join(QStringLiteral(", ")));
}

// ---- SQL functions ------------------------------------------------------------

struct FunctionSpec {
    QString name;
    QString signature;  // return type, then each parameter: name type charset
    QString body;
    QString parameters;
    QString returns;
};

const QList<FunctionSpec> &functionSpecs()
{
    static const QList<FunctionSpec> specs = {
        {QStringLiteral("iif"),
         QStringLiteral(" varchar(255) gbk, b tinyint(4) , s1 varchar(255) gbk, s2 varchar(255) gbk"),
         QStringLiteral("RETURN IF(b, s1, s2)"),
         QStringLiteral("b tinyint, s1 varchar(255), s2 varchar(255)"),
         QStringLiteral("varchar(255)")},
        {QStringLiteral("MyDecode"),
         QStringLiteral(" varchar(255) gbk, b tinyint(4) , s1 varchar(255) gbk, s2 varchar(255) gbk, s3 varchar(255) gbk, "
                        "s4 varchar(255) gbk, s5 varchar(255) gbk, s6 varchar(255) gbk, s7 varchar(255) gbk"),
         QStringLiteral("RETURN CASE b WHEN 1 THEN s1 WHEN 2 THEN s2 WHEN 3 THEN s3 WHEN 4 THEN s4 WHEN 5 THEN s5 "
                        "WHEN 6 THEN s6 ELSE s7 END"),
         QStringLiteral("b tinyint, s1 varchar(255) CHARSET gbk, s2 varchar(255) CHARSET gbk, s3 varchar(255) CHARSET gbk, "
                        "s4 varchar(255) CHARSET gbk, s5 varchar(255) CHARSET gbk, s6 varchar(255) CHARSET gbk, "
                        "s7 varchar(255) CHARSET gbk"),
         QStringLiteral("varchar(255)")},
    };
    return specs;
}

bool functionIsCurrent(TMySQLServer &server, const FunctionSpec &f)
{
    ProbeTimer timer;
    TMySQLQuery query(&server);
    query.SetSQL(QStringLiteral("SELECT ROUTINE_DEFINITION FROM information_schema.ROUTINES "
                                "WHERE ROUTINE_SCHEMA = DATABASE() AND ROUTINE_TYPE = 'FUNCTION' AND ROUTINE_NAME = :N"));
    query.SetParam(QStringLiteral("N"), f.name);
    query.Open();
    if (query.RecordCount() != 1 || query.FieldByName(QStringLiteral("ROUTINE_DEFINITION")).AsString() != f.body)
        return false;
    query.SetSQL(QStringLiteral("SELECT PARAMETER_NAME, DTD_IDENTIFIER, CHARACTER_SET_NAME FROM information_schema.PARAMETERS "
                                "WHERE SPECIFIC_SCHEMA = DATABASE() AND ROUTINE_TYPE = 'FUNCTION' AND SPECIFIC_NAME = :N "
                                "ORDER BY ORDINAL_POSITION"));
    query.SetParam(QStringLiteral("N"), f.name);
    query.Open();
    QStringList parts;
    for (query.First(); !query.Eof(); query.Next())
        parts << QStringLiteral("%1 %2 %3").arg(query.FieldByName(QStringLiteral("PARAMETER_NAME")).AsString(),
                                                 query.FieldByName(QStringLiteral("DTD_IDENTIFIER")).AsString(),
                                                 query.FieldByName(QStringLiteral("CHARACTER_SET_NAME")).AsString());
    return parts.join(QStringLiteral(", ")) == f.signature;
}

// A function that is already as defined is left alone: dropping it would make
// the queries of the other workstations fail for a moment.
void ensureFunction(TMySQLServer &select, TMySQLServer &functions, const FunctionSpec &f)
{
    if (functionIsCurrent(select, f))
        return;
    exec(functions, QStringLiteral("set global log_bin_trust_function_creators = 1; DROP FUNCTION IF EXISTS %1; "
                                   "CREATE FUNCTION %1(%2) RETURNS %3 %4")
                        .arg(f.name, f.parameters, f.returns, f.body));
}

// ---- Version row ----------------------------------------------------------------

bool readVersion(QString &version)
{
    version = QStringLiteral("0.0.0");
    if (!DM)
        return false;
    try {
        if (!ColumnExists(QStringLiteral("xt_sj"), QStringLiteral("DBVersion")))
            exec(DM->mysqlsrvrUpdate, QStringLiteral("ALTER TABLE xt_sj ADD `DBVersion` varchar(10) default NULL;"));
        TMySQLQuery query(&DM->mysqlsrvrSelect);
        query.SetSQL(QStringLiteral("SELECT GUID,DBVersion,XH,FILENAME,Version FROM xt_sj WHERE XH=1 "));
        query.Open();
        if (query.IsEmpty()) {
            exec(DM->mysqlsrvrSelect,
                 QStringLiteral("INSERT INTO xt_sj (GUID, XH, FILENAME, Version, DBVersion) "
                                "VALUES (:GUID, 1, 'tavimo.exe', '0.0.0', '0.0.0')"),
                 {{QStringLiteral("GUID"), QUuid::createUuid().toString().toUpper()}});
        } else {
            version = query.FieldByName(QStringLiteral("DBVersion")).AsString().trimmed();
            // The start-up stores "1.0.1" at every start; an edition migration
            // must still run all its steps after it.
            if (version == QLatin1String("1.0.1"))
                version = QStringLiteral("1.0.0");
        }
    } catch (const DbError &e) {
        qWarning() << "database version row:" << e.Message();
        return false;
    }
    if (version.isEmpty())
        version = QStringLiteral("0.0.0");
    return true;
}

bool storeVersion(const QString &version)
{
    try {
        exec(DM->mysqlsrvrSelect, QStringLiteral("UPDATE xt_sj SET DBVersion = :V WHERE XH = 1"),
             {{QStringLiteral("V"), version}});
        return true;
    } catch (const DbError &e) {
        qWarning() << "database version row:" << e.Message();
        return false;
    }
}

void showUpgradeFailed(const QString &version, const DbError &error)
{
    qWarning().noquote() << "database structure" << version << "failed:" << error.Message() << error.Sql();
    ShowInfo(QStringLiteral("升级数据库版本【%1】 失败！下次程序开启将重新升级！").arg(version));
}

QString fixedText(const QString &name)
{
    static const bool init = (initStructureResources(), true);
    (void)init;
    const QString text = CoreSqlScript(name);
    if (text.isEmpty())
        throw DbError(kClientSideError, QStringLiteral("缺少内置脚本 ") + name);
    return text;
}

// The base rows of a table as the schema script writes them, so that a unit
// brought up to date and a new unit hold the same rows.
QString schemaRowsInsert(const char *table, const QString &missing)
{
    const QString schema = fixedText(QStringLiteral("schema.sql"));
    const qsizetype start = schema.indexOf(QStringLiteral("INSERT INTO `%1`").arg(QLatin1String(table)));
    const qsizetype end = start < 0 ? -1 : schema.indexOf(QLatin1String(");\n"), start);
    if (end < 0)
        throw DbError(kClientSideError, missing);
    return schema.mid(start, end + 2 - start);
}

QString importMappingRowsInsert()
{
    return schemaRowsInsert("dr_pz", QStringLiteral("内置脚本中缺少导入配置"));
}

// ---- Table texts ------------------------------------------------------------------

const char *const kCreateJcWtlrdBd = R"(CREATE TABLE `jc_wtlrd_bd` (
  `XLH_FZBH` varchar(40) NOT NULL COMMENT '法制编号',
  `XH` int(11) NOT NULL COMMENT '序号',
  `XMLBBM` int(11) NOT NULL COMMENT '项目类型（100不动产200建筑业）',
  `XLH_BDBH` varchar(40) NOT NULL COMMENT '项目编号',
  `XMJE` decimal(18,2) default NULL COMMENT '项目金额',
  `XMYE` decimal(18,2) NOT NULL COMMENT '项目余额',
  `ZFRQ` int(11) NOT NULL COMMENT '作废日期',
  `CZYBM_ZFR` int(11) NOT NULL COMMENT '作废人',
  `CSBJ` int(11) NOT NULL COMMENT '传送标记',
  PRIMARY KEY (`XLH_FZBH`,`XH`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='稽查补开余额表')";

const char *const kCreateBdcQtwkpbkye = R"(CREATE TABLE `bdc_qtwkpbkye` (
  `CZRQ_MX` int(11) NOT NULL COMMENT '操作日期(明细)',
  `CZYBM_MX` int(11) NOT NULL COMMENT '企业内码(明细)',
  `SBH_MX` varchar(40) NOT NULL COMMENT '识别号(明细)',
  `XH_MX` int(11) NOT NULL COMMENT '序号(明细)',
  `XH` int(11) NOT NULL COMMENT '序号',
  `XMLBBM` smallint(6) NOT NULL COMMENT '项目类别',
  `XMNM` varchar(40) default NULL COMMENT '项目内码',
  `XMJE` decimal(18,2) NOT NULL COMMENT '金额',
  `XMYE` decimal(18,2) NOT NULL COMMENT '项目余额',
  `ZFRQ` int(11) NOT NULL COMMENT '作废日期',
  `CZYBM_ZFR` int(11) NOT NULL COMMENT '作废人',
  `CSBJ` int(11) NOT NULL COMMENT '传送标记',
  PRIMARY KEY (`CZRQ_MX`,`CZYBM_MX`,`SBH_MX`,`XH_MX`,`XH`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='其他未开票补开余额表')";

const char *const kCreateBmXqbm = R"(CREATE TABLE `bm_xqbm` (
  `XQBM` int(11) NOT NULL,
  `XQMC` varchar(100) NOT NULL,
  `QYBJ` tinyint(4) NOT NULL default '1',
  `JYM` varchar(32) default NULL COMMENT '校验码',
  PRIMARY KEY (`XQBM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='小区编码')";

const char *const kCreateBdcNmdyb = R"(DROP TABLE IF EXISTS `bdc_nmdyb`; CREATE TABLE `bdc_nmdyb` (
  `XMNM` varchar(40) NOT NULL COMMENT '项目内码',
  `XMLB` int(11) NOT NULL COMMENT '项目类别',
  `CZRQ` int(11) default NULL COMMENT '操作日期',
  `CZYBM` varchar(40) default NULL COMMENT '操作员编码',
  `SBH` varchar(40) default NULL COMMENT '设别号',
  `QYNM` varchar(40) default NULL COMMENT '企业内码',
  PRIMARY KEY (`XMNM`,`XMLB`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk)";

const char *const kCreateTempkey = R"(CREATE TABLE `tempkey` (
  `id` int(11) NOT NULL auto_increment,
  `dm` int(11) default NULL,
  `nm` varchar(50) default NULL,
  `nm1` varchar(50) default NULL,
  `nm2` varchar(50) default NULL,
  `nm3` varchar(50) default NULL,
  `xnm` varchar(50) default NULL,
  PRIMARY KEY (`id`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk)";

const char *const kCreateBdcKpQy = R"(DROP TABLE IF EXISTS `bdc_kp_qy`; CREATE TABLE `bdc_kp_qy` (
  `KPXH` int(11) NOT NULL auto_increment COMMENT '开票序号',
  `SPH` bigint(20) NOT NULL COMMENT '税票号',
  `PZBM` int(11) NOT NULL COMMENT '票证编码',
  `ZGBM` int(11) NOT NULL COMMENT '字轨编码',
  `YHBM` int(11) NOT NULL COMMENT '银行编码',
  `YHZH` int(11) NOT NULL COMMENT '银行帐号',
  `KPRQ` int(11) NOT NULL COMMENT '开票日期',
  `KPSJ` int(11) NOT NULL COMMENT '开票时间',
  `KPJE` decimal(12,2) NOT NULL COMMENT '开票金额',
  `KPZFRQ` int(11) default '99991231' COMMENT '作废日期',
  `SPZFR` int(11) default NULL COMMENT '税票作废人',
  `CDSPDYYSPHM` int(11) default NULL COMMENT '重打税票对于源税票号码',
  `CDSPDYPZBM` int(11) default NULL COMMENT '重打税票对于票证编码',
  `CDSPDYZGBM` int(11) default NULL COMMENT '重打税票对于字轨编码',
  `CZRQ` int(11) NOT NULL COMMENT '操作日期',
  `QYNM` varchar(40) default NULL COMMENT '企业内码',
  `SBH` int(11) NOT NULL COMMENT '识别号',
  `XH` int(11) NOT NULL COMMENT '序号',
  `SPH_HZJKS` int(11) default NULL COMMENT '汇总缴款书号码',
  `PZBM_HZJKS` int(11) default NULL COMMENT '汇总缴款书票证编码',
  `ZGBM_HZJKS` int(11) default NULL COMMENT '汇总缴款书字轨编码',
  `HZJKSFS` int(11) default NULL,
  `LSH` int(11) default NULL COMMENT '流水号',
  `JBLSH` int(11) default NULL COMMENT '结报流水号',
  `BZ` varchar(60) default NULL COMMENT '备注',
  `ZT` int(11) default '0' COMMENT '据票状态',
  `HZBJ` int(11) default '0' COMMENT '汇总标记',
  `CSBJ` int(11) default '2',
  `CZYBM_KPY` int(11) default NULL COMMENT '开票员编码',
  `JYM` varchar(32) default NULL COMMENT '校验码',
  PRIMARY KEY (`KPXH`,`SPH`,`PZBM`,`ZGBM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='开票表')";

const char *const kCreateBdcKjbgbQy = R"(DROP TABLE IF EXISTS `bdc_kjbgb_qy`; CREATE TABLE `bdc_kjbgb_qy` (
  `SPH` bigint(20) NOT NULL,
  `PZBM` int(11) NOT NULL,
  `ZGBM` int(11) NOT NULL,
  `XH` int(11) NOT NULL,
  `ZSPMBM` int(11) NOT NULL,
  `SKSRLXBM` tinyint(4) NOT NULL default '10',
  `SSQSRQ` int(11) NOT NULL,
  `SSZZRQ` int(11) NOT NULL,
  `KSSL` decimal(11,6) default NULL,
  `CZRQ_MX` int(11) default NULL,
  `CZYBM_MX` int(11) default NULL,
  `SBH_MX` int(11) default NULL,
  `XH_MX` int(11) default NULL,
  `BH` int(11) default NULL,
  `KPRQ` int(11) NOT NULL,
  `CZYBM` int(11) NOT NULL,
  `NSRSBH` varchar(30) NOT NULL,
  `NSRMC` varchar(100) NOT NULL,
  `YSJCBM` int(11) NOT NULL,
  `YSSR` decimal(16,2) NOT NULL,
  `SL` decimal(11,6) NOT NULL,
  `YZSJ` decimal(12,2) NOT NULL,
  `KJS` decimal(12,2) NOT NULL,
  `FBGCNM` varchar(45) NOT NULL,
  `ZBGCNM` varchar(45) NOT NULL,
  `CZRQ_ZF` int(11) NOT NULL default '99991231',
  `CZYBM_ZFR` int(11) default NULL,
  `HM_JKD` bigint(20) default NULL,
  `KPR_JKD` int(11) default NULL,
  `KPRQ_JKD` int(11) default NULL,
  `BZ` varchar(60) default NULL,
  `ZT` int(11) default '0',
  `HZBJ` int(11) default '0',
  `CSBJ` tinyint(4) NOT NULL default '2',
  `JYM` varchar(32) default NULL,
  PRIMARY KEY (`SPH`,`PZBM`,`ZGBM`,`XH`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk)";

const char *const kCreateBmCzxg = R"(CREATE TABLE `bm_czxg` (
  `GUID` varchar(50) NOT NULL,
  `ID` int(11) NOT NULL,
  `WJ` blob,
  `CZY` int(11) NOT NULL,
  `QT` varchar(200) default NULL,
  `InputMethod` varchar(200) default NULL,
  `quitsave` int(11) default NULL,
  PRIMARY KEY (`GUID`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk)";

const char *const kCreateBdcXmskjhqkb = R"(CREATE TABLE `bdc_xmskjhqkb` (
  `xmnm` varchar(40) NOT NULL default '',
  `czrq_ds` int(11) default NULL,
  `czybm_ds` int(11) default NULL,
  `sbh_ds` int(11) default NULL,
  `xh` int(11) NOT NULL,
  `xmlbbm` int(11) default NULL,
  `fkrq` int(11) default NULL,
  `je` double default NULL,
  `czrq` int(11) default NULL,
  `czybm` int(11) default NULL,
  `sbh` int(11) default NULL,
  `zxrq` int(11) default NULL,
  `zxrbm` int(11) default NULL,
  `jym` varchar(32) default NULL,
  PRIMARY KEY (`xmnm`,`xh`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk)";

const char *const kCreateBdcZsmbTmp = R"(CREATE TABLE `bdc_zsmb_tmp` (
  `XMLBBM` decimal(11,0) NOT NULL COMMENT '项目类别编码',
  `XMNM` varchar(40) NOT NULL default '' COMMENT '项目内码',
  `XH` int(11) NOT NULL,
  `DKDJBJ` int(11) NOT NULL,
  `SR` decimal(16,2) NOT NULL,
  `FLAG` int(11) NOT NULL default '0',
  PRIMARY KEY (`XMLBBM`,`XMNM`,`XH`,`DKDJBJ`)
) ENGINE=MyISAM DEFAULT CHARSET=gbk)";

const char *const kCreateXzRwlb = R"(CREATE TABLE `xz_rwlb` (
  `id` int(11) NOT NULL auto_increment COMMENT '自动编号',
  `GUID` varchar(40) NOT NULL COMMENT 'GUID32位唯一序列',
  `CZYID` int(11) default NULL COMMENT '操作员编号',
  `CZRQ` int(11) default NULL COMMENT '操作时间',
  `CZDM` int(11) default NULL COMMENT '操作代码',
  `RWMS` varchar(200) default NULL COMMENT '任务描述',
  `XZSX` int(11) default NULL COMMENT '下载顺序',
  `XZZT` int(11) default NULL COMMENT '下载状态',
  `XZJG` varchar(1000) default NULL COMMENT '下载结果',
  `XRBJ` int(11) default '0' COMMENT '写入标记',
  `XRJG` varchar(20) default NULL COMMENT '写入结果',
  `XRKSSJ` datetime default NULL COMMENT '写入开始时间',
  `XRJSSJ` datetime default NULL COMMENT '写入结束时间',
  `XZKSSJ` datetime default NULL,
  `XZJSSJ` datetime default NULL,
  `XZTIMES` int(11) default NULL,
  `data1` varchar(200) default NULL,
  `data2` varchar(200) default NULL,
  `data3` varchar(200) default NULL,
  PRIMARY KEY (`id`)
) ENGINE=MyISAM DEFAULT CHARSET=gbk)";

const char *const kCreateDrPz = R"(CREATE TABLE `dr_pz` (
  `id` int(11) NOT NULL auto_increment COMMENT '自动递增',
  `drmc` varchar(500) default NULL COMMENT '导入名称',
  `number` int(11) default NULL COMMENT '序号',
  `type` varchar(100) default NULL COMMENT '导入的类型（1、表字段 2、界面显示字段）',
  `tablename` varchar(100) default NULL COMMENT '导入的表名',
  `fieldName` varchar(100) default NULL COMMENT '导入的字段名称',
  `checkoftype` varchar(100) default NULL COMMENT '字段的校验类型(1、有效性校验2、字段宽度3、日期判断)',
  `joinedfield` varchar(100) default NULL COMMENT '关联字段',
  `joinedtable` varchar(100) default NULL COMMENT '关联的字段表名',
  `showField` varchar(100) default NULL,
  `show1` int(11) default NULL,
  `dataZD` varchar(100) default NULL,
  `listvalues` varchar(200) default NULL,
  PRIMARY KEY (`id`)
) ENGINE=MyISAM DEFAULT CHARSET=gbk)";

QString createTempDr()
{
    QString s = QStringLiteral("DROP TABLE IF EXISTS `temp_dr`; CREATE TABLE `temp_dr` (\n"
                               "  `id` int(11) NOT NULL auto_increment,\n  `czyid` int(11) default NULL,\n");
    for (int i = 1; i <= 35; ++i)
        s += QStringLiteral("  `zd%1` varchar(200) default NULL,\n").arg(i);
    return s + QStringLiteral("  PRIMARY KEY (`id`)\n) ENGINE=MyISAM DEFAULT CHARSET=gbk");
}

const char *const kCreateBdcXgfphm = R"(CREATE TABLE `bdc_xgfphm` (
  `fphm` int(11) NOT NULL default '0',
  `fpbm` int(11) NOT NULL default '0',
  `zgbm` int(11) NOT NULL default '0',
  `xh` int(11) NOT NULL default '0',
  `mj` decimal(12,4) default NULL,
  `dj` decimal(12,6) default NULL,
  `csbj` int(11) default NULL,
  PRIMARY KEY (`fphm`,`fpbm`,`zgbm`,`xh`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk)";

const char *const kCreateBdcJzfpdeck = R"(CREATE TABLE `bdc_jzfpdeck` (
  `GUID` varchar(40) NOT NULL default '',
  `FPHM_Y` int(11) default NULL,
  `FPBM_Y` int(11) default NULL,
  `ZGBM_Y` int(11) default NULL,
  `FPHM_X` int(11) default NULL,
  `FPBM_X` int(11) default NULL,
  `ZGBM_X` int(11) default NULL,
  `CZRQ` int(11) default NULL,
  `CSBJ` int(11) default NULL,
  PRIMARY KEY (`GUID`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk)";

const char *const kCreateBdcTzydf = R"(CREATE TABLE `bdc_tzydf` (
  `NM` varchar(40) NOT NULL default '',
  `CZRQ_DS` int(11) default NULL,
  `CZYBM_DS` int(11) default NULL,
  `SBH_DS` int(11) default NULL,
  `FLBJ` int(11) NOT NULL COMMENT '分类标记',
  `SWBMBM` int(11) NOT NULL,
  `YXQSRQ` int(11) NOT NULL,
  `YXZZRQ` int(11) NOT NULL,
  `BT` varchar(254) default NULL,
  `NR` varchar(400) default NULL,
  `NR1` varchar(100) default NULL,
  `NR2` varchar(100) default NULL,
  `NR3` varchar(100) default NULL,
  `NR4` varchar(100) default NULL,
  `NM_GL` varchar(40) default NULL,
  `CZRQ_GL` int(11) default NULL,
  `CZYBM_GL` int(11) default NULL,
  `SBH_GL` int(11) default NULL,
  `QY_CZRQ` int(11) default NULL,
  `QY_CZYBM` int(11) default NULL,
  `SFYD` int(11) default '0' COMMENT '是否已经阅读 1已经读 0 未读',
  `CSBJ` int(11) default NULL,
  PRIMARY KEY (`NM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk)";

const char *const kCreateTempTdfxmnsmxResultFb = R"(SET FOREIGN_KEY_CHECKS=0; CREATE TABLE `temp_tdfxmnsmx_result_fb` (
  `ID` int(11) NOT NULL auto_increment COMMENT '主',
  `XH` int(11) default NULL COMMENT '号序',
  `XMNM` varchar(40) default '0' COMMENT '项目内码',
  `SRE` double default NULL COMMENT '收入额',
  `TDJK` double default NULL COMMENT '土地价款',
  `ZJZMJ` double default NULL COMMENT '总建筑面积',
  `KSMJ` double default NULL COMMENT '可售面积',
  `YSMJ` double default NULL COMMENT '已售面积',
  `KCE` double default NULL COMMENT '扣除额',
  `ZZE` double default NULL COMMENT '增值额 ',
  `ZZL` double default NULL COMMENT '增值率',
  `SYSL` double default NULL COMMENT '适用税率',
  `SSKCXS` double default NULL COMMENT '速算扣除系数',
  `YNSE` double default NULL COMMENT '应纳税额',
  `YYZSE` double default NULL COMMENT '已预征税额',
  `YBTSE` double default NULL COMMENT '应补(退)税额 ',
  `YYKKRQ` datetime default NULL COMMENT '预约扣款日期',
  `KCXMHJ` double default NULL COMMENT '扣除项目合计',
  PRIMARY KEY (`ID`)
) ENGINE=MyISAM DEFAULT CHARSET=gbk)";

const char *const kCreateTempTdfxmnsmxFb = R"(SET FOREIGN_KEY_CHECKS=0; CREATE TABLE `temp_tdfxmnsmx_fb` (
  `ID` int(11) NOT NULL auto_increment,
  `XH` int(11) default NULL COMMENT '序号',
  `FLBM` int(4) default NULL COMMENT '分类编码',
  `ZSPMBM` int(11) default NULL COMMENT '征收品名编码',
  `XMNM` varchar(200) default '0' COMMENT '项目内码',
  `FCLXBM` int(11) default '0' COMMENT '房产类型编码',
  `FCLX` varchar(200) default NULL COMMENT '房产类型',
  `KCXMBM` int(11) default '0' COMMENT '扣除项目编码',
  `KCXMMC` varchar(200) default NULL COMMENT '扣除项目',
  `BiLi` varchar(20) default NULL COMMENT '比例',
  `MJ` decimal(12,4) default '0.0000' COMMENT '面积',
  `JE` decimal(16,2) default NULL COMMENT '金额',
  `CZRQ_MX` int(11) default NULL COMMENT '操作日期(明细)',
  `CZYBM_MX` int(11) default NULL COMMENT '操作员编码(明细)',
  `SBH_MX` int(11) default NULL COMMENT '识别号(明细)',
  `XH_MX` int(11) default NULL COMMENT '序号(明细)',
  `XH_FK` int(11) default NULL COMMENT '序号',
  `JYM` varchar(32) default NULL COMMENT '校验码',
  `KCXMHJ` double default NULL COMMENT '扣除项目合计',
  PRIMARY KEY (`ID`)
) ENGINE=MyISAM DEFAULT CHARSET=gbk)";

// ---- A run of one script ------------------------------------------------------

struct Step {
    QString version;  // the version named in the failure message
    std::function<void()> run;
};

class StructureRun {
public:
    StructureRun(TMySQLServer &select, TMySQLServer &update) : select_(select), update_(update) {}

    void sql(const QString &text, const QList<QPair<QString, QVariant>> &params = {}) { exec(update_, text, params); }
    void sql(const char *utf8) { exec(update_, u(utf8)); }

    // Row changes that stand or fall together.
    void transaction(const QString &statements)
    {
        try {
            sql(QStringLiteral("begin; ") + statements + QStringLiteral("; commit;"));
        } catch (const DbError &) {
            try {
                sql(QStringLiteral("rollback;"));
            } catch (const DbError &) {
            }
            throw;
        }
    }
    void createWhenMissing(const char *table, const QString &createText)
    {
        if (!TableExists(u(table)))
            sql(createText);
    }
    void addWhenMissing(const char *table, const char *column, const char *definition)
    {
        if (!ColumnExists(u(table), u(column)))
            sql(QStringLiteral("ALTER TABLE `%1` ADD `%2` %3").arg(u(table), u(column), u(definition)));
    }
    void indexWhenMissing(const char *table, const char *index, const char *columns, const char *before = nullptr)
    {
        if (IndexExists(u(table), u(index)))
            return;
        if (before)
            sql(before);
        sql(QStringLiteral("ALTER TABLE `%1` ADD INDEX `%2` (%3)").arg(u(table), u(index), u(columns)));
    }
    // An index widened since it was first made: built when missing, and
    // rebuilt (in one statement) while it still ends before its last column.
    void indexWithColumns(const char *table, const char *index, const QStringList &columns)
    {
        if (probeReturnsRow(QStringLiteral("show index from `%1` where key_name = :INDEXNAME and seq_in_index = %2 "
                                           "and column_name = %3")
                                .arg(u(table))
                                .arg(columns.size())
                                .arg(select_.QuoteString(columns.last())),
                            QStringLiteral("INDEXNAME"), u(index)))
            return;
        QStringList quoted;
        for (const QString &c : columns)
            quoted << TMySQLServer::QuoteIdentifier(c);
        const QString drop = IndexExists(u(table), u(index)) ? QStringLiteral("DROP INDEX `%1`, ").arg(u(index)) : QString();
        sql(QStringLiteral("ALTER TABLE `%1` %2ADD INDEX `%3` (%4)").arg(u(table), drop, u(index), quoted.join(QLatin1Char(','))));
    }
    void columns(const char *table, const QList<ColumnSpec> &specs) { ensureColumns(update_, u(table), specs); }
    bool rowMissing(const QString &select) { return !probeReturnsRow(select); }

    TMySQLServer &select() { return select_; }
    TMySQLServer &update() { return update_; }

private:
    TMySQLServer &select_;
    TMySQLServer &update_;
};

// ---- The structure script run at every start ---------------------------------

struct MenuList {
    const char *code;
    const char *plain;
};

const MenuList kMenuLists[] = {
    {"bdkzkqx",
     ",1000,1100,1200,1300,1400,1500,2000,2100,2200,2500,2510,4000,4100,4500,5000,5100,5300,5400,5500,5600,6000,6300,6400,"
     "6210,7000,7100,7110,7120,7130,7140,7150,7160,7170,7180,7190,7111,7210,7220,7300,7310,7320,7330,7340,7400,7410,7420,"
     "7430,7440,7450,7460,7470,8000,8100,8110,8130,8140,8150,8160,8170,8180,8190,8114,8111,8112,8113,8200,8210,8220,8300,"
     "8400,8500,9000,9100,9200,"},
    {"jzyzkqx",
     ",1000,1100,1200,1300,1400,1500,2000,2100,2200,2500,2520,3000,3200,3300,4000,4300,4600,5000,5100,5300,5400,5500,5600,"
     "5700,5800,5201,5900,6000,6100,6200,6300,6400,6010,6210,7000,7100,7110,7120,7130,7140,7150,7160,7170,7180,7190,7111,"
     "7200,7210,7220,7300,7310,7320,7330,7340,7400,7410,7420,7430,7440,7450,7460,7470,8000,8100,8110,8130,8140,8150,8160,"
     "8170,8180,8190,8114,8111,8112,8113,8200,8210,8220,8300,8400,8500,9000,9100,9200,"},
    {"dzqx",
     ",1000,1100,1200,1300,1400,1500,2000,2100,2200,2300,2330,2340,2500,2520,3000,3100,3300,4000,4400,4600,4201,5000,5100,"
     "5200,5500,5600,6000,6100,6200,6300,6400,6010,6210,7000,7110,7120,7130,7140,7150,7160,7170,7180,7190,7111,7210,7220,"
     "7300,7310,7330,7340,7400,7410,7420,7430,7440,7450,7460,7470,8000,8100,8110,8120,8130,8140,8150,8160,8170,8180,8190,"
     "8114,8111,8112,8113,8200,8210,8220,8300,8400,8500,9000,9100,9200,"},
    {"bdcjzyzkqx",
     ",1000,1100,1200,1300,1400,1500,2000,2100,2200,2500,2510,2520,3000,3200,3300,4000,4100,4300,4500,4600,5000,5100,5300,"
     "5400,5500,5600,5700,5800,5900,5201,6000,6100,6200,6300,6400,6010,6210,7000,7100,7110,7120,7130,7140,7150,7160,7170,"
     "7180,7190,7111,7200,7210,7220,7300,7310,7320,7330,7340,7400,7410,7420,7430,7440,7450,7460,7470,8000,8100,8110,8120,"
     "8130,8140,8150,8160,8170,8180,8190,8114,8111,8112,8113,8200,8210,8220,8300,8400,8500,9000,9100,9200,"},
};

}  // namespace

void WidenPasswordColumn(TMySQLServer &server)
{
    ensureColumns(server, QStringLiteral("bm_czy"), {{"PWD", "varchar(128)", NotNull, "操作员密码"}});
}

QString BuiltInMenuList(const QString &key)
{
    for (const MenuList &m : kMenuLists)
        if (key == QLatin1String(m.code))
            return u(m.plain);
    return QString();
}

namespace {

const char *const kWorksFieldList =
    "JZXMNM,CZRQ,JZXMBM_CZYBM_DS,JZXMBM_SBH_DS,JZXMMC,XMLXBM,XMZTBM,DZ,CZFPBM,KGSJ,JGSJ,XMYTBM,XMYS,JZMJ,GCLXBM,CBFSBM,"
    "JZXMNM_ZBGC,JZXMNM_SJ,QYNM_JSDW,QYNM_SGDW,WJZFFDW,WJZHM,DWBM_SGXKZ,SGZBH,JSXMNM,GCJSHZWH,JGGCJK,SWJBM,XMLBBM,XMMBBM,"
    "XMMBZZRQ,JSFSBM,NSRSBH_JSDW,JSDW,NSRSBH_SGDW,SGDW";
const char *const kLevyFieldList =
    "c.CZRQ,c.CZYBM,c.SBH,c.XH,c.XMLB,c.XMNM,c.ZSPMBM,c.DKDJBM,c.FCLXBM,c.KFDTMJ,c.KSMJ,c.BQWSMJ,c.TDDJBM,c.YSSR,c.ZZL,"
    "c.SL,c.SSKCXS,c.KCS,c.YJS,c.YZSJ,c.JMS,c.DJS,c.CZRQ_ZS,c.QYNM_ZS,c.SBH_ZS,c.XH_ZS,c.JSBJ,c.BLBJ,h.SPH,h.PZBM,h.ZGBM,"
    "h.KPXH,c.fphm,c.fpbm,c.zgbm";

// The record types of the summary upload tables (staged by their own select
// shapes; the write-backs read their key and issuer columns by position).
const struct { const char *dm, *bm, *flist, *memo; } kSummaryUploadTypes[] = {
    {"600001", "BDC_KP",
     "a.SPH,a.PZBM,a.ZGBM,a.KPXH,a.YHBM,a.YHZH,a.KPRQ,a.KPSJ,a.KPJE,a.KPZFRQ,a.CZRQ,a.QYNM,a.SBH,a.XH,a.SPH_HZJKS,a.PZBM_HZJKS,a.ZGBM_HZJKS,a.HZJKSFS,a.CZYBM_KPY,a.ZT,a.HZBJ,a.SPZFR,a.CDSPDYYSPHM,a.CDSPDYPZBM,a.CDSPDYZGBM,a.LSH,a.JBLSH,a.BZ",
     "开票信息"},
    {"600002", "BDC_ZSQK",
     "b.CZRQ,b.QYNM,b.SBH,b.XH,b.CZYBM,b.DJZCLXBM,b.CZFPBM,b.SSQSRQ,b.SSZZRQ,b.SBXJRQ,b.YYKKRQ,b.SZBM,b.ZSPMBM,b.YSJCBM,b.KXSRLXBM,b.DKDJBM,b.YSSR,b.SBJSJ,b.JCXMS,b.SL,b.KCS,b.KJS,b.YJS,b.YZSJ,b.KPS,b.JMS,b.DJS,b.KPRQ,b.RKRQ,b.DEBJ,b.HM_JKD,b.KPR_JKD,b.KPRQ_JKD,b.KPJE",
     "征收情况"},
    {"600003", "BDC_ZSQK_MZ",
     "c.CZRQ,c.QYNM,c.SBH,c.CZYBM,c.NSHMC,c.NSHDZ,c.ZJLXBM,c.ZJH",
     "征收情况门诊户"},
    {"600004", "ZS_BDC_FXMNSMX", kLevyFieldList,
     "分项目纳税明细"},
    {"600005", "FP_BDC_ZB",
     "d.FPHM,d.FPBM,d.ZGBM,d.XMLB,d.KPBJ,d.zfrq,d.ZFR,d.ZFBJ,d.SKM,d.BLBJ,d.CZRQ,d.czybm,d.SBH,d.BZ,d.JBLSH",
     "发票主表"},
    {"600006", "FP_BDC_PMMX",
     "c.FPHM,c.FPBM,c.ZGBM,c.XH,c.xmnm,c.FCNM,c.JSXMBM,c.KXXZBM,c.MJLXSX,c.MJ,c.DJ,c.JE,c.SPH,c.PZBM,c.ZGBM_ZG,c.SE,c.FCSX",
     "发票品目明细"},
    {"600007", "FP_BDC_JYFXX",
     "c.FPHM,c.FPBM,c.ZGBM,c.XH,c.QYNM_FKF,c.ZJH_FKF,c.ZJLXBM_FKF,c.MC,c.FKFBJ,c.ZBRBJ,c.BL",
     "发票交易方信息"},
    {"600008", "BDC_YSKZXSDYB",
     "c.FPHM_XS,c.FPBM_XS,c.ZGBM_XS,c.XH_XS,c.XH,c.FPHM_YS,c.FPBM_YS,c.ZGBM_YS,c.XH_YS,c.JE",
     "预售款转销售对应"},
    {"600009", "BDC_KJBGB",
     "a.SPH,a.PZBM,a.ZGBM,a.XH,a.ZSPMBM,a.SKSRLXBM,a.SSQSRQ,a.SSZZRQ,a.KSSL,a.CZRQ_MX,a.CZYBM_MX,a.SBH_MX,a.XH_MX,a.BH,a.KPRQ,a.NSRSBH,a.NSRMC,a.YSJCBM,a.YSSR,a.SL,a.YZSJ,a.KJS,a.HM_JKD,a.CZYBM,a.FBGCNM,a.ZBGCNM,a.KPR_JKD,a.KPRQ_JKD,a.BZ,a.ZT,a.CZRQ_ZF,a.CZYBM_ZFR",
     "扣缴报告"},
};

QList<Step> everyStartScript(StructureRun &r, TMySQLServer &functions)
{
    const QString v = QStringLiteral("2.0.1");
    QList<Step> steps;
    auto step = [&](std::function<void()> f) { steps.append({v, std::move(f)}); };

    // 1, 2: the SQL functions, over their own connection.
    for (const FunctionSpec &f : functionSpecs())
        step([&r, &functions, f] { ensureFunction(r.select(), functions, f); });

    // 3: the menu lists of the unit roles, scrambled; a missing row stays missing.
    step([&r] {
        for (const MenuList &m : kMenuLists)
            r.sql(QStringLiteral("update bm_xtqxkz set blz=:blz where mkbm=100 and blbm=:blbm;"),
                  {{QStringLiteral("blz"), EncryptStr(u(m.plain))}, {QStringLiteral("blbm"), u(m.code)}});
    });

    // 4: the edition flag and the first-run flag.
    step([&r] {
        if (r.rowMissing(QStringLiteral("select * from bm_xtqxkz where mkbm='800' and blbm='drbj';")))
            r.sql("insert into bm_xtqxkz (MKBM, BLBM, SWJBM, BLM, BLZ, BMLX, BMSM, YXXGBJ, QYBJ, JYM) values "
                  "('800', 'drbj', '0', 'Drava标记', '0', null, null, '1', '1', null), "
                  "('800', 'scyx', '0', '首次运行', '0', null, null, '1', '1', null)");
    });

    // 5: inner codes become 40-character texts, void dates get their open default.
    step([&r] {
        r.columns("bdc_swdjzb", {{"QYNM", "varchar(40)", Null, "企业内码"}, {"DYQYNM", "varchar(40)", Null, "地税企业内码"}});
        r.columns("bdc_kp", {{"QYNM", "varchar(40)", Null, "企业内码"}, {"KPZFRQ", "int(11)", Null, "作废日期", "99991231"}});
        r.columns("bdc_fcbgb", {{"QYNM", "varchar(40)", Null, "企业内码"}});
        r.columns("bdc_zsqk_mz", {{"QYNM", "varchar(40)", Null, "企业内码"}});
        r.columns("bdc_zsqk", {{"QYNM", "varchar(40)", Null, "企业内码"},
                               {"SBXJRQ", "int(11)", Null, "申报限缴日期", "99991231"},
                               {"YYKKRQ", "int(11)", Null, "预约扣款日期", "99991231"}});
        r.columns("bdc_qyyhzh", {{"QYNM", "varchar(40)", Null, "企业内码"}});
        r.columns("zs_ccdkdj", {{"QYNM", "varchar(40)", Null, "企业内码"}});
        r.columns("dj_szdjb", {{"dzbm", "varchar(40)", Null, "企业内码"}});
        r.columns("zs_bdc_fxmnsmx", {{"QYNM_ZS", "varchar(40)", Null, "企业内码"}});
        r.columns("fp_bdc_jyfxx", {{"QYNM_FKF", "varchar(40)", Null, "企业内码"}});
        r.columns("bdc_bdcxmdjb", {{"QYNM_KFDW", "varchar(40)", NotNull, "开发单位企业内码"}});
    });

    // 6: house change lines saved twice keep only the latest save of the change.
    step([&r] {
        if (!ColumnExists(QStringLiteral("bdc_fcbgb"), QStringLiteral("SBH")))
            return;
        // One latest save per change, so that lines whose own duplicates disagree
        // on the latest save cannot together delete every line of the change.
        r.sql(u("DELETE a FROM bdc_fcbgb a JOIN ("
              "SELECT czrq, fcnm, MAX(sbh) AS sbh FROM ("
              "SELECT czrq, fcnm, MAX(sbh) AS sbh FROM bdc_fcbgb GROUP BY czrq, fcnm, xh HAVING COUNT(*) > 1"
              ") d GROUP BY czrq, fcnm) b ON a.czrq = b.czrq AND a.fcnm = b.fcnm "
              "WHERE a.sbh <> b.sbh; ")
              + dropColumnsStatement(r.update(), QStringLiteral("bdc_fcbgb"), {QStringLiteral("SBH")}));
    });

    // 7-10: columns dropped from and added to houses and projects.
    step([&r] {
        if (ColumnExists(QStringLiteral("bdc_fcdjb"), QStringLiteral("FCNM_FCBGB")))
            r.sql(dropColumnsStatement(r.update(), QStringLiteral("bdc_fcdjb"),
                                       {QStringLiteral("FCNM_FCBGB"), QStringLiteral("FCNM_YS"), QStringLiteral("SBH_FCBGB")}));
    });
    step([&r] {
        if (!ColumnExists(QStringLiteral("bdc_bdcxmdjb"), QStringLiteral("BDCXMHM")))
            r.sql("ALTER TABLE bdc_bdcxmdjb ADD `BDCXMHM` varchar(20) default NULL COMMENT '项目号码', "
                  "ADD `WGRQ` int(11) default NULL COMMENT '完工日期', ADD `XGRQ` int(11) default NULL COMMENT '修改日期', "
                  "ADD `CZYBM_WGR` int(11) default NULL COMMENT '完工人'");
    });
    step([&r] { r.addWhenMissing("bdc_fcbgb", "MC", "varchar(20) default NULL COMMENT '名称'"); });
    step([&r] { r.addWhenMissing("bdc_fcdjb", "XQBM", "varchar(20) default NULL COMMENT '小区编码'"); });

    // 11-13: new tables; the project cross reference is emptied at every start.
    step([&r] {
        r.createWhenMissing("jc_wtlrd_bd", u(kCreateJcWtlrdBd));
        r.createWhenMissing("bdc_qtwkpbkye", u(kCreateBdcQtwkpbkye));
        r.createWhenMissing("bm_xqbm", u(kCreateBmXqbm));
    });
    step([&r] { r.sql(u(kCreateBdcNmdyb)); });
    step([&r] { r.createWhenMissing("tempkey", u(kCreateTempkey)); });

    // 14: more inner codes and void dates, the upload field lists of two record
    // types, template settings that are no longer copied, and the enterprise
    // keys still declared as numbers.
    step([&r] {
        r.columns("bm_hymb", {{"XH", "varchar(40)", NotNull, "序号"},
                              {"ZSXH", "varchar(40)", NotNull, "主税序号"},
                              {"FSXH", "varchar(40)", NotNull, "副税序号"}});
        r.columns("dj_szdjb", {{"DZBM", "varchar(40)", NotNull, "企业内码"},
                               {"XH", "varchar(40)", NotNull, "序号"},
                               {"XH_ZS", "varchar(40)", NotNull, "主税种序号"}});
        r.columns("bdc_jzxmdjb", {{"QYNM_SGDW", "varchar(40)", Null, "施工单位企业内码"},
                                  {"QYNM_JSDW", "varchar(40)", Null, "建设单位企业内码"}});
        r.columns("zs_bdc_fxmnsmx", {{"SBH", "varchar(40)", Null, "识别号"}, {"SBH_ZS", "varchar(40)", Null, "识别号"}});
        r.columns("zs_bdc_yys_fb", {{"SBH_MX", "varchar(40)", Null, "识别号"}});
        r.columns("zs_bdc_fxmnsmx_fb", {{"SBH_MX", "varchar(40)", Null, "识别号"}});
        r.columns("fp_bdc_zb", {{"czybm", "varchar(40)", Null, "czybm"}, {"zfrq", "int(11)", Null, "作废日期", "99991231"}});
        r.columns("bdc_kjbgb", {{"CZRQ_ZF", "int(11)", Null, "作废日期", "99991231"}});
        r.sql(QStringLiteral("update bm_dmdyb set FLIST = :works where DM = '500005'; "
                             "update bm_dmdyb set FLIST = :levies where DM = '600004'; "
                             "update bm_xtqxkz_temp set BMLX = 0 where (MKBM = 500 and BLBM = 'zhsbqynm') "
                             "or (MKBM = 700 and BLBM = 'dbz_sbh') or (MKBM = 600 and BLBM = 'rsfxnxmbh') "
                             "or (MKBM = 200 and BLBM = '2sfxnxmbh') or (MKBM = 700 and BLBM = 'sb_qynm') "
                             "or (MKBM = 700 and BLBM = 'sb_sbh')"),
              {{QStringLiteral("works"), u(kWorksFieldList)}, {QStringLiteral("levies"), u(kLevyFieldList)}});
        r.columns("fp_bdc_pmmx", {{"xmnm", "varchar(40)", Null, "企业内码"}});

        widenEnterpriseKeys(r.update(), QStringLiteral("bdc_jsxmdjb"), {QStringLiteral("QYNM_JSDW")});
        widenEnterpriseKeys(r.update(), QStringLiteral("bdc_jzxmdjb_wbxx"), {QStringLiteral("QYNM_JSDW"), QStringLiteral("QYNM_SGDW")});
        widenEnterpriseKeys(r.update(), QStringLiteral("bdc_qygxdyb"), {QStringLiteral("QYNM"), QStringLiteral("GXQYNM")});
        widenEnterpriseKeys(r.update(), QStringLiteral("zs_bdc_fxmynskmx"), {QStringLiteral("QYNM_ZS")});
        widenEnterpriseKeys(r.update(), QStringLiteral("zs_jzy_fxmdk"), {QStringLiteral("QYNM_MX"), QStringLiteral("QYNM_ZS")});
        widenEnterpriseKeys(r.update(), QStringLiteral("bdc_spkj_temp"), {QStringLiteral("QYNM")});
        widenEnterpriseKeys(r.update(), QStringLiteral("bm_hymb_tmp"), {QStringLiteral("QYNM_ZS")});
        widenEnterpriseKeys(r.update(), QStringLiteral("bdcjzy_zhsbzb_tmp"), {QStringLiteral("QYNM_ZJ")});
    });

    // 15-18: construction-investment, construction works and levy lines.
    step([&r] {
        if (ColumnExists(QStringLiteral("bdc_jsxmdjb"), QStringLiteral("ZXSJ")))
            r.sql(dropColumnsStatement(r.update(), QStringLiteral("bdc_jsxmdjb"), {QStringLiteral("ZXSJ"), QStringLiteral("CZYBM_ZXR")}));
    });
    step([&r] {
        if (!ColumnExists(QStringLiteral("bdc_jsxmdjb"), QStringLiteral("WGRQ")))
            r.sql("ALTER TABLE bdc_jsxmdjb ADD `WGRQ` int(11) default NULL COMMENT '完工日期', "
                  "ADD `CZYBM_WGR` varchar(40) default NULL COMMENT '完工人', "
                  "ADD `JSDW` varchar(100) default NULL COMMENT '建设单位', "
                  "ADD `NSRSBH_JSDW` varchar(30) default NULL COMMENT '建设单位纳税人设别号'");
    });
    step([&r] {
        if (!ColumnExists(QStringLiteral("bdc_jzxmdjb"), QStringLiteral("JZXMHM")))
            r.sql("ALTER TABLE bdc_jzxmdjb ADD `JZXMHM` varchar(40) default NULL COMMENT '建筑项目号码', "
                  "ADD `JSDW` varchar(100) default NULL COMMENT '建设单位', "
                  "ADD `NSRSBH_JSDW` varchar(30) default NULL COMMENT '建设单位纳税人编码', "
                  "ADD `ZDGCBJ` tinyint(4) default NULL COMMENT '重点工程标记', "
                  "ADD `WGRQ` int(11) default NULL COMMENT '完工日期', "
                  "ADD `CZYBM_WGR` varchar(40) default NULL COMMENT '完工人', "
                  "ADD `SGDW` varchar(100) default NULL COMMENT '施工单位', "
                  "ADD `NSRSBH_SGDW` varchar(30) default NULL COMMENT '施工单位纳税人识别号', "
                  "ADD `BDCXMNM` varchar(40) default NULL COMMENT '不动产项目内码'");
    });
    step([&r] {
        if (!ColumnExists(QStringLiteral("zs_bdc_fxmnsmx"), QStringLiteral("FPHM")))
            r.sql("ALTER TABLE zs_bdc_fxmnsmx ADD `FPHM` int(11) default NULL COMMENT '发票号码', "
                  "ADD `FPBM` int(11) default NULL COMMENT '发票编码', ADD `ZGBM` int(11) default NULL COMMENT '字轨编码'");
    });

    // 19: the exchange record type of the residential compounds.
    step([&r] {
        if (r.rowMissing(QStringLiteral("SELECT 1 FROM bm_dmdyb WHERE DM='100048' ")))
            r.sql("insert into bm_dmdyb (ID, dm, bm, fcount, fList, memo, bj, UpdateKey, CreateKey, THQYNM, THXMNM, "
                  "GLFieldList, GLTableN, GLFieldV) values "
                  "('233', '100048', 'BM_XQBM', '4', null, '小区编码', '0', null, null, null, null, null, null, null)");
    });

    // 20: the field dictionary names only columns that exist. Names compare
    // without case, as the dictionary spells them either way.
    step([&r] {
        r.sql("DELETE z FROM bdjcb_zdlb z LEFT JOIN ("
              "SELECT LOWER(TABLE_NAME) AS t, LOWER(COLUMN_NAME) AS c FROM information_schema.COLUMNS "
              "WHERE TABLE_SCHEMA = DATABASE()) k ON k.t = LOWER(z.tablename) AND k.c = LOWER(z.name) "
              "WHERE k.t IS NULL");
    });

    // 21, 22: the parking tables of an edition migration start empty.
    step([&r] { r.sql(u(kCreateBdcKpQy)); });
    step([&r] { r.sql(u(kCreateBdcKjbgbQy)); });

    // The land appreciation tax is exact to the cent: its work tables hold
    // decimals, not doubles (every run refills them, so nothing is lost).
    step([&r] {
        r.columns("temp_tdfxmnsmx_fb", {{"KCXMHJ", "decimal(16,2)", Null, "扣除项目合计"}});
        r.columns("temp_tdfxmnsmx_result_fb",
                  {{"SRE", "decimal(16,2)", Null, "收入额"},         {"TDJK", "decimal(16,2)", Null, "土地价款"},
                   {"ZJZMJ", "decimal(16,4)", Null, "总建筑面积"},   {"KSMJ", "decimal(16,4)", Null, "可售面积"},
                   {"YSMJ", "decimal(16,4)", Null, "已售面积"},      {"KCE", "decimal(16,2)", Null, "扣除额"},
                   {"ZZE", "decimal(16,2)", Null, "增值额 "},        {"ZZL", "decimal(16,2)", Null, "增值率"},
                   {"SYSL", "decimal(12,6)", Null, "适用税率"},      {"SSKCXS", "decimal(12,6)", Null, "速算扣除系数"},
                   {"YNSE", "decimal(16,2)", Null, "应纳税额"},      {"YYZSE", "decimal(16,2)", Null, "已预征税额"},
                   {"YBTSE", "decimal(16,2)", Null, "应补(退)税额 "}, {"KCXMHJ", "decimal(16,2)", Null, "扣除项目合计"}});
    });
    // Levies find the invoice of their save (CZRQ, CZYBM, SBH) by this index;
    // without it the tax computation scans every invoice once per levy. It
    // holds the operator and the void mark too, so that summing the draws on
    // a receipt need not read the invoices. The tax work table is read by
    // project and item.
    step([&r] {
        r.indexWithColumns("fp_bdc_zb", "fp_bdc_zb_sbh", {"SBH", "CZRQ", "CZYBM", "ZFBJ"});
        r.indexWhenMissing("temp_tdfxmnsmx_fb", "temp_tdfxmnsmx_fb_xm", "`XMNM`, `KCXMBM`");
    });
    // A download matches the bureau's enterprises by their inner code at the
    // bureau and the walk-in mark; without this index every enterprise of a
    // download scans the whole table.
    step([&r] { r.indexWhenMissing("bdc_swdjzb", "bdc_swdjzb_dyqynm", "`DYQYNM`, `MZHBJ`"); });
    // Enterprises are found by their taxpayer number when one is registered,
    // an invoice names its parties, a receipt is written and a download
    // matches the bureau's rows; without this index each of those reads every
    // enterprise.
    step([&r] { r.indexWhenMissing("bdc_swdjzb", "bdc_swdjzb_nsrsbh", "`NSRSBH`, `MZHBJ`"); });
    // The registration upload lists join each table with the change log by
    // table name and row key.
    step([&r] { r.indexWhenMissing("bdc_djbgqkb", "bdc_djbgqkb_bgbm_nm", "`BGBM`,`NM`"); });
    // The invoice queries pick a period's invoices by issue date; without
    // this index a month of a large unit reads every invoice.
    step([&r] { r.indexWhenMissing("fp_bdc_zb", "fp_bdc_zb_czrq", "`CZRQ`"); });
    // The tax computations leave out a pre-sale invoice once a sale has taken
    // it over: they look its pre-sale lines up from that side.
    step([&r] { r.indexWhenMissing("bdc_yskzxsdyb", "bdc_yskzxsdyb_ys", "`FPHM_YS`,`FPBM_YS`,`ZGBM_YS`"); });
    // The pre-levied tax leaves out the levies of void invoices and of lines
    // written for a house already sold: both are few, and these indexes find
    // them without reading every invoice and line.
    step([&r] { r.indexWhenMissing("fp_bdc_zb", "fp_bdc_zb_zfbj", "`ZFBJ`"); });
    step([&r] { r.indexWhenMissing("fp_bdc_pmmx", "fp_bdc_pmmx_fcsx", "`FCSX`"); });
    // An invoice drawing its tax on a receipt sums what earlier invoices drew
    // on the receipt's collection line: it looks them up from that side and
    // reads the amounts from the index. The line number comes before the
    // receipt's serial, which is text compared with a number and so cannot
    // narrow the look-up.
    step([&r] {
        r.indexWithColumns("zs_bdc_fxmnsmx", "zs_bdc_fxmnsmx_zs", {"CZRQ_ZS", "QYNM_ZS", "XH_ZS", "SBH_ZS", "YZSJ"});
    });
    // The insurers' vehicle-tax rows: the workbook's columns the table lacked,
    // certificate numbers as texts (an int clamps a long one), a default for
    // the columns an import leaves out, and InnoDB so that a batch is saved
    // whole or not at all. A column already there keeps its type.
    step([&r] {
        const CatalogTable t = readCatalog(r.select(), QStringLiteral("zs_ccdkdj"));
        if (!t.exists)
            return;
        static const char *const added[][2] = {
            {"CJH", "varchar(50)"},    {"FDJHM", "varchar(50)"},  {"CPXH", "varchar(100)"},
            {"ZSPMBM", "int(11)"},     {"PL", "decimal(10,4)"},    {"JSRQ", "int(11)"},
            {"YHXMBM", "int(11)"},     {"MZSE", "decimal(12,2)"},  {"JMSPZH", "varchar(30)"},
            {"DNYJ", "decimal(12,2)"}, {"DBSE", "decimal(12,2)"},  {"DSSKYZNJ", "decimal(12,2)"}};
        QStringList clauses;
        for (const auto &c : added)
            if (!t.columns.contains(u(c[0]).toLower()))
                clauses << QStringLiteral("ADD COLUMN `%1` %2 DEFAULT NULL").arg(u(c[0]), u(c[1]));
        const auto it = t.columns.constFind(QStringLiteral("sph"));
        if (it != t.columns.constEnd() && !isTextType(it->type))
            clauses << QStringLiteral("MODIFY COLUMN `SPH` varchar(30) DEFAULT NULL");
        for (const char *c : {"BXQSRQ", "BXZZRQ", "SWJBM_PZ", "SWJBM_CC", "SWJBM_BX"}) {
            const auto col = t.columns.constFind(u(c).toLower());
            if (col != t.columns.constEnd() && !col->nullable && !col->defaultValue)
                clauses << QStringLiteral("ALTER COLUMN `%1` SET DEFAULT 0").arg(u(c));
        }
        if (t.engine.compare(QLatin1String("InnoDB"), Qt::CaseInsensitive) != 0)
            clauses << QStringLiteral("ENGINE=InnoDB");
        if (!clauses.isEmpty())
            r.sql(QStringLiteral("ALTER TABLE `zs_ccdkdj` ") + clauses.join(QStringLiteral(", ")));
    });
    // A refused sales-plan save rolls back its lines with its change-log row;
    // under MyISAM "rollback;" would leave the lines written before the refusal.
    step([&r] {
        if (TableExists(QStringLiteral("bdc_xmskjhqkb"))
            && readCatalog(r.select(), QStringLiteral("bdc_xmskjhqkb")).engine.compare(QLatin1String("InnoDB"), Qt::CaseInsensitive) != 0)
            r.sql("ALTER TABLE bdc_xmskjhqkb ENGINE=innodb;");
    });
    // The upload write-back marks these inside the caller's transaction; under
    // MyISAM a failed upload would leave its rows marked as sent or renumbered.
    step([&r] {
        for (const char *name : {"bdc_jzfpdeck", "bdc_tzydf", "bdc_xgfphm", "tempkey"}) {
            const CatalogTable t = readCatalog(r.select(), u(name));
            if (t.exists && t.engine.compare(QLatin1String("InnoDB"), Qt::CaseInsensitive) != 0)
                r.sql(QStringLiteral("ALTER TABLE `%1` ENGINE=InnoDB;").arg(u(name)));
        }
    });
    // Payment voucher numbers ("258" + seven digits) pass int(11): the server
    // would clamp every one of them to 2147483647. The indexes let a receipt
    // run lock only the rows of its own numbers and vouchers.
    step([&r] {
        r.columns("bdc_kp", {{"SPH", "bigint(20)", NotNull, "税票号"}});
        r.columns("bdc_kjbgb", {{"SPH", "bigint(20)", NotNull}, {"HM_JKD", "bigint(20)", Null}});
        r.columns("bdc_zsqk", {{"HM_JKD", "bigint(20)", Null, "交款单号码"}});
        r.indexWhenMissing("bdc_kp", "bdc_kp_sph", "`SPH`,`PZBM`,`ZGBM`");
        r.indexWhenMissing("bdc_zsqk", "bdc_zsqk_hm_jkd", "`HM_JKD`");
    });
    // The upload's write-back finds the tables of the staged invoice headers
    // and supplementary levy lines by their record types.
    step([&r] {
        if (r.rowMissing(QStringLiteral("SELECT 1 FROM bm_dmdyb WHERE DM='700053' ")))
            r.sql("INSERT INTO bm_dmdyb (dm,bm,fcount,memo,bj) VALUES ('700053','FP_BDC_ZB',0,'发票信息',2)");
        if (r.rowMissing(QStringLiteral("SELECT 1 FROM bm_dmdyb WHERE DM='700057' ")))
            r.sql("INSERT INTO bm_dmdyb (dm,bm,fcount,memo,bj) VALUES ('700057','ZS_BDC_FXMNSMX',0,'补录征收信息',2)");
        if (r.rowMissing(QStringLiteral("SELECT 1 FROM bm_dmdyb WHERE DM='800101' ")))
            r.sql("INSERT INTO bm_dmdyb (dm,bm,fcount,memo,bj) VALUES ('800101','ZS_CCDKDJ',0,'车船税代收代缴',2)");
        for (const auto &t : kSummaryUploadTypes)
            if (r.rowMissing(QStringLiteral("SELECT 1 FROM bm_dmdyb WHERE DM='%1' ").arg(QLatin1String(t.dm))))
                r.sql(QStringLiteral("INSERT INTO bm_dmdyb (dm,bm,fcount,fList,memo,bj) VALUES (:DM,:BM,:N,:F,:M,2)"),
                      {{QStringLiteral("DM"), QLatin1String(t.dm)},
                       {QStringLiteral("BM"), QLatin1String(t.bm)},
                       {QStringLiteral("N"), QString::fromLatin1(t.flist).count(QLatin1Char(',')) + 1},
                       {QStringLiteral("F"), QLatin1String(t.flist)},
                       {QStringLiteral("M"), QString::fromUtf8(t.memo)}});
    });
    // A full download keeps the rows of every fetched task here until the
    // whole batch is applied in one transaction.
    step([&r] {
        QString columns;
        for (int i = 1; i <= 70; ++i)
            columns += QStringLiteral("  `zd%1` varchar(200) DEFAULT NULL,\n").arg(i);
        // Seventy wide texts pass InnoDB's row-size check only with it off,
        // as for bdc_sjxz_temp; real rows stay far below the limit.
        r.createWhenMissing("xz_sjxz_hold",
                            QStringLiteral("SET SESSION innodb_strict_mode=0; CREATE TABLE `xz_sjxz_hold` (\n"
                                           "  `id` int(11) NOT NULL AUTO_INCREMENT,\n"
                                           "  `GUID` varchar(40) NOT NULL COMMENT '下载批次',\n"
                                           "  `RWID` int(11) NOT NULL COMMENT '下载任务',\n") +
                                columns +
                                QStringLiteral("  PRIMARY KEY (`id`),\n  KEY `xz_sjxz_hold_task` (`GUID`,`RWID`)\n"
                                               ") ENGINE=InnoDB DEFAULT CHARSET=gbk"));
    });
    // The unit's control row carries the menu lists of the roles (its fields 7
    // to 11), longer than any other field: a narrower column would cut them,
    // and the roles of the unit would lose the menus at the end of the lists.
    // Held as wide as the settings table keeps them.
    step([&r] {
        const QList<ColumnSpec> lists = {{"zd7", "varchar(500)", Null}, {"zd8", "varchar(500)", Null},
                                         {"zd9", "varchar(500)", Null}, {"zd10", "varchar(500)", Null},
                                         {"zd11", "varchar(500)", Null}};
        r.columns("bdc_sjxz_temp", lists);
        r.columns("xz_sjxz_hold", lists);
    });
    // Houses imported from a workbook were written without a cancel date and
    // took the column default 99999999, which no reader takes as open: they
    // could not be sold, split or merged. Only such rows are opened: nothing
    // of the program writes 99999999 on purpose, and a cancellation always
    // writes a real date and its operator.
    step([&r] {
        r.sql("UPDATE bdc_fcdjb SET ZXRQ = 99991231 WHERE ZXRQ = 99999999 AND IFNULL(CZYBM_ZX, 0) = 0");
    });
    // The relief items of the vehicle tax, refilled by the download (type 100061).
    step([&r] {
        r.createWhenMissing("bm_yhxm", QStringLiteral("CREATE TABLE `bm_yhxm` (\n"
                                                      "  `YHXMBM` varchar(20) NOT NULL COMMENT '优惠项目编码',\n"
                                                      "  `YHXM` varchar(200) DEFAULT NULL COMMENT '优惠项目',\n"
                                                      "  `QYBJ` tinyint(4) NOT NULL DEFAULT '1' COMMENT '启用标记',\n"
                                                      "  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',\n"
                                                      "  PRIMARY KEY (`YHXMBM`)\n"
                                                      ") ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='车船税减免优惠项目'"));
    });
    // The person pick shows the certificate type by its name: the dictionary
    // row of the type column joins the type table. Units made before the join
    // was in the base rows have the row without it (or, after a clean-up of a
    // damaged unit, no row at all); a row with a join of its own is left alone.
    step([&r] {
        const QString where = QStringLiteral(" where tablename = 'BDC_ZRRXXB' and name = 'ZJLXBM'");
        if (r.rowMissing(QStringLiteral("select 1 from bdjcb_zdlb") + where)) {
            if (ColumnExists(QStringLiteral("BDC_ZRRXXB"), QStringLiteral("ZJLXBM")))
                r.sql(QStringLiteral("insert into bdjcb_zdlb (xh, zwmc, name, type, bj, bm, tablename, sfwk, showYN, "
                                     "GLTablename, GLFieldName, JMXS, JMXSTEXT) values (2, :C, 'ZJLXBM', 'INTEGER', 'P', "
                                     "'BDC_ZRRXXB', 'BDC_ZRRXXB', 'N', 1, 'BM_ZJLX', 'ZJLXBM', 'ZJLX', :C)"),
                      {{QStringLiteral("C"), u("证件类型")}});
        } else {
            r.sql(QStringLiteral("update bdjcb_zdlb set GLTablename = 'BM_ZJLX', GLFieldName = 'ZJLXBM', JMXS = 'ZJLX', "
                                 "JMXSTEXT = :C") + where + QStringLiteral(" and ifnull(GLTablename, '') = ''"),
                  {{QStringLiteral("C"), u("证件类型")}});
        }
    });
    // The write-off kinds: a unit made before they shipped has an empty list,
    // and no write-off can be booked without a kind. Only an empty list is
    // filled, so kinds a unit keeps of its own stay as they are.
    step([&r] {
        if (r.rowMissing(QStringLiteral("select 1 from bm_hxlx limit 1")))
            r.sql(schemaRowsInsert("bm_hxlx", QStringLiteral("内置脚本中缺少核销类型")));
    });

    // The template of the bureau's control row: its first field is the unit
    // attribute (the basic download reads it there too), and the issuing
    // windows of the self-issue invoices follow the other limits. Rows are
    // added where their setting and their place are both free; a unit whose
    // template was changed otherwise keeps it.
    step([&r] {
        r.sql("update bm_xtqxkz_temp a join bm_xtqxkz_temp b on a.RecordID = 1 and b.RecordID = 5 "
              "and a.MKBM = 100 and a.BLBM = 'bdwdsbm' and b.MKBM = 100 and b.BLBM = 'dwsx' "
              "set a.BLBM = 'dwsx', a.BLM = '单位属性', b.BLBM = 'bdwdsbm', b.BLM = '本单位地税编码'");
        static const struct { int id, module; const char *code, *name; int kind; } rows[] = {
            {22, 400, "bdcyxzkqssj", "不动产允许自开的起始时间", 1},
            {23, 400, "bdcyxzkzzsj", "不动产允许自开的终止时间", 1},
            {24, 400, "jzyyxzkqssj", "建筑业允许自开的起始时间", 1},
            {25, 400, "jzyyxzkzzsj", "建筑业允许自开的终止时间", 1},
            {29, 500, "zhsbqynm", "最后申报的企业内码", 0},
            {30, 700, "dbz_sbh", "最后申报的识别号", 0},
            {31, 600, "rsfxnxmbh", "未纳入不动产项目化管理的二手房虚拟项目编号", 0},
            {32, 200, "2sfxnxmbh", "未纳入不动产项目化管理的二手房虚拟项目税种模板", 0},
            {33, 700, "sb_qynm", "外部申报控制码-企业内码", 0},
            {34, 700, "sb_sbh", "外部申报控制码-识别号", 0},
            {35, 600, "lxgcxmszmb", "零星工程的项目税种模板", 0},
            {36, 600, "tydwlxgcxezq", "同一单位的零星工程限额的周期(天)", 0},
            {37, 100, "hzjkshm", "汇总缴款书号码", 0},
        };
        for (const auto &row : rows)
            r.sql(QStringLiteral("insert into bm_xtqxkz_temp (RecordID, MKBM, BLBM, SWJBM, BLM, BLZ, BMLX, BMSM, YXXGBJ, QYBJ, JYM) "
                                 "select :id, :module, :code, 0, :name, '', :kind, null, 1, 1, null from dual where not exists "
                                 "(select 1 from bm_xtqxkz_temp where RecordID = :id or (MKBM = :module and BLBM = :code))"),
                  {{QStringLiteral("id"), row.id}, {QStringLiteral("module"), row.module}, {QStringLiteral("code"), u(row.code)},
                   {QStringLiteral("name"), u(row.name)}, {QStringLiteral("kind"), row.kind}});
    });
    return steps;
}

// A cut hash would lock its operator out. This runs on its own before
// everything else at every start, so that no failure elsewhere in the
// structure check can leave the column narrow.
void widenPasswordColumn()
{
    if (!DM)
        return;
    try {
        WidenPasswordColumn(DM->mysqlsrvrUpdate);
    } catch (const DbError &e) {
        showUpgradeFailed(QStringLiteral("2.0.1"), e);
    }
}

// ---- The stepwise upgrade scripts ---------------------------------------------

struct NoticeField {
    int id;
    const char *caption;
    const char *name;
    const char *type;
    const char *nullable;
};

const NoticeField kNoticeFields[] = {
    {5736, "内码", "NM", "VARCHAR(40)", "N"},           {5737, "操作日期地税", "CZRQ_DS", "INTEGER", "Y"},
    {5738, "操作员编码地税", "CZYBM_DS", "INTEGER", "Y"}, {5739, "识别号地税", "SBH_DS", "INTEGER", "Y"},
    {5740, "分类标记", "FLBJ", "INTEGER", "N"},         {5741, "税务部门编码", "SWBMBM", "INTEGER", "N"},
    {5742, "有效起始日期", "YXQSRQ", "INTEGER", "N"},   {5743, "有效终止日期", "YXZZRQ", "INTEGER", "N"},
    {5744, "标题", "BT", "VARCHAR(100)", "Y"},          {5745, "内容", "NR", "VARCHAR(100)", "Y"},
    {5746, "内码关联", "NM_GL", "VARCHAR(40)", "Y"},    {5747, "操作日期关联", "CZRQ_GL", "INTEGER", "Y"},
    {5748, "操作员编码关联", "CZYBM_GL", "INTEGER", "Y"}, {5749, "识别号关联", "SBH_GL", "INTEGER", "Y"},
    {5750, "企业操作日期", "QY_CZRQ", "INTEGER", "Y"},  {5751, "企业操作员编码", "QY_CZYBM", "INTEGER", "Y"},
    {5752, "是否已读", "SFYD", "INTEGER", "Y"},         {5753, "传送标记", "CSBJ", "INTEGER", "Y"},
};

QString noticeDictionaryInsert(const TMySQLServer &server)
{
    QStringList rows;
    int order = 0;
    for (const NoticeField &f : kNoticeFields)
        rows << QStringLiteral("('%1', '%2', %3, %4, %5, '', 'BDC_TZYDF', 'BDC_TZYDF', %6, '1', '', '', '', '', '', '', '')")
                    .arg(f.id)
                    .arg(++order)
                    .arg(server.QuoteString(u(f.caption)), server.QuoteString(u(f.name)), server.QuoteString(u(f.type)),
                         server.QuoteString(u(f.nullable)));
    return QStringLiteral("insert into bdjcb_zdlb (id, xh, zwmc, name, type, bj, bm, tablename, sfwk, showYN, `default`, "
                          "memo, GLTablename, GLFieldName, JMXS, JMXSTEXT, JMKJ_LX) values ")
        + rows.join(QStringLiteral(", "));
}

// The built-in print style of the real-estate sales invoice, one line.
QString builtInStyle1113()
{
    QStringList lines = fixedText(QStringLiteral("printstyle1113.xml")).split(QLatin1Char('\n'));
    for (QString &line : lines)
        line = line.trimmed();
    return lines.join(QString());
}

void settingRowWhenMissing(StructureRun &r, int templateId, const char *code, const char *name, const char *value)
{
    const QString c = u(code);
    const QString where = QStringLiteral(" where MKBM = 800 and BLBM = ") + r.select().QuoteString(c);
    if (r.rowMissing(QStringLiteral("select 1 from bm_xtqxkz") + where))
        r.sql(QStringLiteral("insert into bm_xtqxkz (MKBM, BLBM, SWJBM, BLM, BLZ, BMLX, BMSM, YXXGBJ, QYBJ, JYM) values "
                             "('800', :code, '0', :name, :value, null, null, '1', '1', null)"),
              {{QStringLiteral("code"), c}, {QStringLiteral("name"), u(name)}, {QStringLiteral("value"), u(value)}});
    if (r.rowMissing(QStringLiteral("select 1 from bm_xtqxkz_temp") + where))
        r.sql(QStringLiteral("insert into bm_xtqxkz_temp (RecordID, MKBM, BLBM, SWJBM, BLM, BLZ, BMLX, BMSM, YXXGBJ, QYBJ, JYM) "
                             "values (:id, '800', :code, '0', :name, '', '1', null, '1', '1', null)"),
              {{QStringLiteral("id"), templateId}, {QStringLiteral("code"), c}, {QStringLiteral("name"), u(name)}});
}

QList<Step> upgradeSteps(StructureRun &r)
{
    QList<Step> steps;

    steps.append({QStringLiteral("1.0.1"), [&r] {
        r.createWhenMissing("bm_czxg", u(kCreateBmCzxg));
        r.createWhenMissing("bdc_xmskjhqkb", u(kCreateBdcXmskjhqkb));
        r.addWhenMissing("bm_czxg", "InputMethod", "varchar(1200) default NULL");
        r.addWhenMissing("bm_czxg", "quitsave", "int(11) default NULL");
        r.createWhenMissing("bdc_zsmb_tmp", u(kCreateBdcZsmbTmp));
        r.addWhenMissing("bm_hymb_tmp", "FLAG", "int(11) default '0'");
        r.indexWhenMissing("xz_temp_key", "xz_temp_key_01", "`XZDM`,`TempKey1`,`TempKey2`,`TempKey3`,`TempKey4`");
        r.indexWhenMissing("bdc_sjxz_temp", "bdc_sjxz_temp_01", "`zd1`", "truncate bdc_sjxz_temp;");
        r.indexWhenMissing("bdc_fcdjb", "bdc_fcdjb_01", "`FCBM_CZRQ_DS`,`FCBM_CZYBM_DS`,`FCBM_SBH_DS`");
        r.indexWhenMissing("bdc_fcdjb", "bdc_fcdjb_02", "`BDCXMNM`");
        r.indexWhenMissing("fp_bdc_pmmx", "fp_bdc_pmmx_01", "`XMNM`");
        r.indexWhenMissing("fp_bdc_pmmx", "fp_bdc_pmmx_02", "`FCNM`");
        r.createWhenMissing("xz_rwlb", u(kCreateXzRwlb));
        // A task's failure is kept whole: a bureau's reason cut at 20 characters says nothing.
        r.columns("xz_rwlb", {{"XZJG", "varchar(1000)", Null, "下载结果"}});
        if (!TableExists(QStringLiteral("dr_pz"))) {
            r.sql(u(kCreateDrPz));
            r.sql(QStringLiteral("LOCK TABLES dr_pz WRITE"));
            try {
                r.sql(importMappingRowsInsert());
            } catch (const DbError &) {
                r.sql(QStringLiteral("UNLOCK TABLES"));
                throw;
            }
            r.sql(QStringLiteral("UNLOCK TABLES"));
        }
        r.createWhenMissing("temp_dr", createTempDr());
    }});

    steps.append({QStringLiteral("1.0.2"), [&r] {
        r.createWhenMissing("bdc_xgfphm", u(kCreateBdcXgfphm));
        r.createWhenMissing("bdc_jzfpdeck", u(kCreateBdcJzfpdeck));
        r.createWhenMissing("bdc_tzydf", u(kCreateBdcTzydf));
        if (r.rowMissing(QStringLiteral("SELECT 1 FROM bm_dmdyb WHERE DM='200008' ")))
            r.sql("insert into bm_dmdyb (ID, dm, bm, fcount, fList, memo, bj, UpdateKey, CreateKey, THQYNM, THXMNM, "
                  "GLFieldList, GLTableN, GLFieldV) values "
                  "('232', '200008', 'bdc_tzydf', '0', null, null, '0', 'CZRQ_DS,CZYBM_DS,SBH_DS', '1', null, null, null, null, null)");
        // The receipt lines move to InnoDB once; rebuilding them at every
        // migration run would cost minutes on a large unit.
        if (readCatalog(r.select(), QStringLiteral("bdc_kjbgb")).engine.compare(QLatin1String("InnoDB"), Qt::CaseInsensitive) != 0)
            r.sql("ALTER TABLE bdc_kjbgb ENGINE=innodb;");
        r.columns("bm_hymb_tmp", {{"FLAG", "int(11)", NotNull, nullptr, "0"}});
        r.sql("update bdjcb_zdlb set GLTABLENAME = 'BDC_SWDJZB', GLFIElDNAME = 'QYNM', JMXS = 'QYMC', JMXSTEXT = '施工单位' "
              "where tablename = 'BDC_JZXMDJB' and name = 'QYNM_SGDW'");
        r.sql(QStringLiteral("delete from bdjcb_zdlb where tablename = 'BDC_TZYDF'; ") + noticeDictionaryInsert(r.update()));
    }});

    steps.append({QStringLiteral("1.0.3"), [&r] { r.sql("update bdjcb_zdlb set type='VARCHAR(60)' WHERE name='FH'; "); }});

    steps.append({QStringLiteral("1.0.4"), [&r] {
        r.sql("update bm_xtcd set CDMC = '  总包代征开票' where CDBM = '3200'; "
              "update bm_xtcd set CDMC = '  总包代征申报' where CDBM = '5201'");
        // The setting and its template row go in together: with only the
        // first in place the guard would never add the second. The template
        // row is already there in every database made from the full schema,
        // so it has a guard of its own; a place 45 held by another row still
        // fails the step rather than being overwritten.
        if (r.rowMissing(QStringLiteral("select 1 from bm_xtqxkz where MKBM = 800 and BLBM = 'qx_zbdz'"))) {
            QString rows = u("insert into bm_xtqxkz (MKBM, BLBM, SWJBM, BLM, BLZ, BMLX, BMSM, YXXGBJ, QYBJ, JYM) values "
                             "('800', 'qx_zbdz', '0', '是否允许总包代征', '0', null, null, '1', '1', null)");
            if (r.rowMissing(QStringLiteral("select 1 from bm_xtqxkz_temp where MKBM = 800 and BLBM = 'qx_zbdz'")))
                rows += u("; insert into bm_xtqxkz_temp (RecordID, MKBM, BLBM, SWJBM, BLM, BLZ, BMLX, BMSM, YXXGBJ, QYBJ, JYM) "
                          "values ('45', '800', 'qx_zbdz', '0', '是否允许总包代征', '', '1', null, '1', '1', null)");
            r.transaction(rows);
        }
    }});

    steps.append({QStringLiteral("1.0.5"), [&r] {
        r.createWhenMissing("temp_tdfxmnsmx_result_fb", u(kCreateTempTdfxmnsmxResultFb));
        r.createWhenMissing("temp_tdfxmnsmx_fb", u(kCreateTempTdfxmnsmxFb));
        r.addWhenMissing("bdc_bdcxmdjb", "DTYZBJ", "tinyint(4) default NULL COMMENT '动态预征标记'");
        r.addWhenMissing("bm_kcxm", "TempMianJi", "double default NULL COMMENT '面积'");
        r.addWhenMissing("bdcjzy_xm_tmp", "DTYZBJ", "tinyint(4) default NULL COMMENT '动态预征标记'");
        settingRowWhenMissing(r, 48, "LXZCBL", "利息支出比例", "0.05");
        settingRowWhenMissing(r, 46, "QQGCKBL", "前期工程款比例", "0.03");
        settingRowWhenMissing(r, 47, "KFQJFYBL", "开发区间费用比例", "0.02");
        // Each move matches the old place and the name, so a second run moves nothing.
        r.sql("update bdjcb_zdlb set xh = 38 where tablename = 'BDC_BDCXMDJB' and xh = 37 and name = 'CZRQ'; "
              "update bdjcb_zdlb set xh = 39 where tablename = 'BDC_BDCXMDJB' and xh = 38 and name = 'CZYBM'; "
              "update bdjcb_zdlb set xh = 40 where tablename = 'BDC_BDCXMDJB' and xh = 39 and name = 'CSBJ'; "
              "update bdjcb_zdlb set xh = 41 where tablename = 'BDC_BDCXMDJB' and xh = 40 and name = 'JYM'");
        if (r.rowMissing(QStringLiteral("select 1 from bdjcb_zdlb where tablename = 'BDC_BDCXMDJB' and name = 'dtyzbj'")))
            r.sql("insert into bdjcb_zdlb (id, xh, zwmc, name, type, bj, bm, tablename, sfwk, showYN, `default`, memo, "
                  "GLTablename, GLFieldName, JMXS, JMXSTEXT, JMKJ_LX) values "
                  "('5754', '37', '动态预征标记', 'DTYZBJ', 'TINYINT', '', null, 'BDC_BDCXMDJB', 'Y', '1', '0', "
                  "null, null, null, null, null, null)");
    }});

    steps.append({QStringLiteral("1.0.7"), [&r] {
        const char *const kinds[][2] = {{"11", "其他未开票补开预售发票"},
                                        {"12", "稽查查补补开预售发票"},
                                        {"92", "稽查查补补开建筑发票"},
                                        {"93", "稽查查补补开售房发票"}};
        for (const auto &k : kinds) {
            const QString code = u(k[0]);
            if (r.rowMissing(QStringLiteral("select 1 from bm_kxxz where kxxzbm = %1 and kxxzdm = '%1'").arg(code)))
                r.sql(QStringLiteral("insert into bm_kxxz (KXXZBM, KXXZDM, KXXZ, QYBJ, JYM) values (:code, :code, :name, '1', '')"),
                      {{QStringLiteral("code"), code}, {QStringLiteral("name"), u(k[1])}});
        }
        if (r.rowMissing(QStringLiteral("select 1 from bm_xtqxkz_temp where MKBM = 800 and BLBM = 'zfbbj'")))
            r.sql("insert into bm_xtqxkz_temp (RecordID, MKBM, BLBM, SWJBM, BLM, BLZ, BMLX, BMSM, YXXGBJ, QYBJ, JYM) values "
                  "('49', '800', 'zfbbj', '0', '总分包控制标记', '', '1', null, '1', '1', null)");
        r.sql("UPDATE dr_pz SET CHECKOFTYPE=13 WHERE TABLENAME='bdc_zrrxxb' AND NUMBER=2 AND FIELDNAME='ZJH';");
        r.sql(QStringLiteral("Update bm_dysy set dysynr=:dysynr where dysybm=1113;"),
              {{QStringLiteral("dysynr"), builtInStyle1113()}});
    }});

    steps.append({QStringLiteral("1.0.8"), [&r] {
        r.indexWhenMissing("zs_bdc_yys_fb", "zs_bdc_yys_fb_fp", "`FPHM`,`FPBM`,`ZGBM`");
    }});
    return steps;
}

}  // namespace

// ---- Public routines --------------------------------------------------------------

int CompareVersion(const QString &a, const QString &b)
{
    auto parts = [](QString v) {
        v = v.trimmed();
        if (v.isEmpty() || v == QLatin1String("0"))
            v = QStringLiteral("0.0.0");
        const qsizetype first = v.indexOf(QLatin1Char('.'));
        const QString major = first < 0 ? v : v.left(first);
        const QString rest = first < 0 ? QString() : v.mid(first + 1);
        const qsizetype second = rest.indexOf(QLatin1Char('.'));
        const QString minor = second < 0 ? rest : rest.left(second);
        const QString release = second < 0 ? QString() : rest.mid(second + 1);
        return QList<int>{major.trimmed().toInt(), minor.trimmed().toInt(), release.trimmed().toInt()};
    };
    const QList<int> pa = parts(a);
    const QList<int> pb = parts(b);
    for (int i = 0; i < 3; ++i) {
        if (pa[i] > pb[i])
            return 1;
        if (pa[i] < pb[i])
            return -1;
    }
    return 0;
}

bool TableExists(const QString &table)
{
    return probeReturnsRow(QStringLiteral(" SHOW   TABLES   LIKE :TABLENAME"), QStringLiteral("TABLENAME"), table);
}

bool IndexExists(const QString &table, const QString &index)
{
    return probeReturnsRow(QStringLiteral("show index from %1 where key_name = :INDEXNAME").arg(TMySQLServer::QuoteIdentifier(table)),
                           QStringLiteral("INDEXNAME"), index);
}

bool ColumnExists(const QString &table, const QString &column)
{
    return probeReturnsRow(QStringLiteral("show columns from %1 like :COLUMNNAME").arg(TMySQLServer::QuoteIdentifier(table)),
                           QStringLiteral("COLUMNNAME"), column);
}

bool CheckDatabaseStructure()
{
    probeStats = {};
    widenPasswordColumn();
    QString version;
    if (!readVersion(version))
        return false;

    // The SQL functions go over a connection of their own, as the server
    // takes a function body as one statement there.
    TMySQLServer functions;
    functions.Host = DM->mysqlsrvrUpdate.Host;
    functions.Port = DM->mysqlsrvrUpdate.Port;
    functions.UserName = DM->mysqlsrvrUpdate.UserName;
    functions.Password = DM->mysqlsrvrUpdate.Password;
    functions.DatabaseName = DM->mysqlsrvrUpdate.DatabaseName;
    functions.Options = DM->mysqlsrvrUpdate.Options;
    try {
        functions.Connect();
    } catch (const DbError &e) {
        qWarning() << "database structure: second connection:" << e.Message();
        return false;
    }

    if (CompareVersion(QStringLiteral("2.0.1"), version) > 0) {
        StructureRun run(DM->mysqlsrvrSelect, DM->mysqlsrvrUpdate);
        for (const Step &step : everyStartScript(run, functions)) {
            try {
                step.run();
            } catch (const DbError &e) {
                showUpgradeFailed(step.version, e);
                return true;
            }
        }
    }
    return storeVersion(QStringLiteral("1.0.1"));
}

bool UpgradeDatabaseSteps()
{
    probeStats = {};
    QString version;
    if (!readVersion(version))
        return false;

    StructureRun run(DM->mysqlsrvrSelect, DM->mysqlsrvrUpdate);
    for (const Step &step : upgradeSteps(run)) {
        if (CompareVersion(step.version, version) <= 0)
            continue;
        try {
            step.run();
            if (step.version == QLatin1String("1.0.1") || step.version == QLatin1String("1.0.8")) {
                if (!storeVersion(step.version))
                    throw DbError(kClientSideError, QStringLiteral("版本号保存失败"));
            }
        } catch (const DbError &e) {
            showUpgradeFailed(step.version, e);
            return true;
        }
    }
    return true;
}

DbStructureProbeStats LastDbStructureProbeStats()
{
    return probeStats;
}
