/*
 * Moves the downloaded rows from the staging table bdc_sjxz_temp into the local tables by
 * generated SQL. A staged row carries its record type in zd1 and its values from zd2 on; kTypes
 * describes for each type the target table, key and columns. buildStatements turns such a
 * description into statements, checked against the table's real columns, and applyType runs them
 * in order. The public functions choose the types and work on the caller's query without starting
 * or ending a transaction, so undoing a failed run is up to the caller. Depending on the function,
 * a failure comes back as false with a message or is raised.
 */
#include "downloadapply.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include <QRegularExpression>

#include "mysqlquery.h"
#include "mysqlserver.h"
#include "sysparams.h"

namespace {

// How a type's staged rows reach its table.
enum class Strategy {
    UpdateInsert,  // rows matching the key updated, the others inserted
    DeleteInsert,  // local rows matching the key deleted, the staged rows inserted
    Replace,       // the table emptied, the staged rows inserted
};

// One record type. Field maps are "COLUMN=n" tokens (column filled from zd<n>),
// with a mark after n: "*" NULL for an empty text, "^" NULL and "~" 0 for an
// empty text or a number 0, "U" the text in upper case; a leading "+" limits a
// token to the insert, a leading "-" to the update. Constants are
// "COLUMN:value" tokens with the same prefixes; "@today" is the server date
// as yyyymmdd, "@op" the download's operator code.
struct TypeScript {
    // Compared as text with zd1 of the staged rows.
    int type;
    const char *table;
    Strategy strategy;
    const char *key;  // update key, or the columns a delete matches
    const char *fields;
    const char *constants;
    const char *order = nullptr;     // ORDER BY of the insert (b.id when empty)
    bool insertOnlyMissing = false;  // insert only rows whose primary key has no local row
};

// Line numbers in zd5 and zd6 are sorted as numbers, so that 10 comes after 9 and not after 1.
const char *const kCommonOrder = "b.zd2, b.zd3, b.zd4, CAST(b.zd5 AS SIGNED), CAST(b.zd6 AS SIGNED)";

// A column may appear twice with different prefixes. In 200001, +LXDH=9* with -LXDH=9 stores an
// empty zd9 as NULL in a new row but as an empty text in an existing one. A new entry takes effect
// only when its type is also in one of the lists below or is named by a function of its own.
const TypeScript kTypes[] = {
    {200000, "bdc_bdctddyb", Strategy::DeleteInsert, "BDCXMNM=2 TDNM=3", "BDCXMNM=2 TDNM=3 JZMJ=4 TDMJ=5",
     "CSBJ:0 JYM:NULL"},
    {200001, "bdc_swdjzb", Strategy::UpdateInsert, "DYQYNM=4 MZHBJ=16",
     "NSRSBH=2 QYID=3 DYQYNM=4 +QYNM=4 QYMC=5 DJZCLXBM=6* +DZ=7* -DZ=7 DEQYBJ=8* +LXDH=9* -LXDH=9 JAZZBM=10* "
     "KFZZBM=11* CZFPBM=12* ZCZJ=13* KFZZPZJGBM=14* JZZZPSZJGBM=15* MZHBJ=16 SWBMBM=17*",
     "CSBJ:0 +JYM:''"},
    {200002, "bdc_bdcxmdjb", Strategy::UpdateInsert, "BDCXMNM=2",
     "BDCXMNM=2 BDCXMMC=3 XMDZ=4 XMLXBM=5* XMZTBM=6* +XMLXR=7* -XMLXR=7 +LXRDH=8* -LXRDH=8 +QYNM_KFDW=9* "
     "-QYNM_KFDW=9 DWBM_GHXKZ=10* GHXKZHM=11 GHXKZFZRQ=12* XMYTBM=13* CZFPBM=14* ZTZ=15* GCZZJ=16* KZSJ=17* "
     "YJJGSJ=18* YJSFSJ=19* DWBM_SSXKZ=20* SSXKZBH=21 XSXKZFZRQ=22* JZMJ=23* KSMJ=24* XMLYBM=25* SWJBM=26* "
     "XMLBBM=27* XMMBBM=28* XMMBZZRQ=29* DKFBJ=30* ZXRQ=31* CZYBM_ZXR=32* SGTSCDW=33 JLDW=34 DTYZBJ=35* BDCXMHM=36",
     "CZRQ:@today CZYBM:@op CSBJ:0 +JYM:''"},
    {200003, "bdc_tddjb", Strategy::UpdateInsert, "TDNM=2",
     "TDNM=2 TDMC=3 TDDJBM=4* TDMJ=5* HDFSBM=6* HTBH=7 HTQSRQ=8* HTZZRQ=9* CRJ=10* DWBM_TDSYZ=11* TDSYZBH=12 "
     "TDSYZQDSJ=13* HTQDRQ=14* TDJFRQ=15*",
     "CZYBM:@op CSBJ:0 +CZRQ:@today -CZRQ:20110331"},
    {200004, "bdc_fcdjb", Strategy::UpdateInsert, "FCNM=2",
     "FCNM=2 FCLXBM=3* DZBM=4* XQBM=5* FH=6 JZMJ=7* ZXRQ=8* CZYBM_ZX=9* BDCXMNM=10 CZRQ_FCBGB=11* CZRQ=12* "
     "CZYBM=13* FCSX=14*",
     "CSBJ:0 +JYM:''"},
    {200005, "bdc_fcbgb", Strategy::DeleteInsert, "CZRQ=2 FCNM=3",
     "CZRQ=2 FCNM=3 XH=4 QYNM=5* ZJH=6* ZJLXBM=7* HDCZFSBM=8* ZRFBJ=9* FCBL=10* HTLBBM=11* HTBH=12 ZRJG=13* MC=14",
     "CSBJ:0 JYM:''"},
    {200006, "bdc_zrrxxb", Strategy::UpdateInsert, "ZJLXBM=2 ZJH=3",
     "ZJLXBM=2 ZJH=3U XM=4 XB=5* JTDZ=6 SJHM=7 DWDHHM=8 GJBM=9* WHCDBM=10* JTDH=11 CSRQ=12*", "CSBJ:0 +JYM:''"},
    {200020, "bdc_jsxmdjb", Strategy::UpdateInsert, "JSXMNM=2",
     "JSXMNM=2 JSXMMC=3 XMLXBM=4* XMZTBM=5* SGDZ=6 DWBM_PZDW=7* PZWH=8 PZRQ=9* BDCXMNM=10* QYNM_JSDW=11* "
     "JSDWLXR=12 JSDWLXDH=13 ZJSXMNM_SJ=14* KGSJ=15* JHJGSJ=16* XMYTBM=17* ZXMYS=18* JZMJ=19* ZXMJS=20* WGRQ=21* "
     "CZYBM_WGR=22* ZFRQ=23* CZYBM_ZFR=24* JSDW=25 NSRSBH_JSDW=26",
     "CZYBM:@op CSBJ:0 +CZRQ:@today -CZRQ:20110331 +JYM:''"},
    {200030, "bdc_jzxmdjb", Strategy::UpdateInsert, "JZXMNM=2",
     "JZXMNM=2 JZXMMC=3 XMLXBM=4* XMZTBM=5* DZ=6 CZFPBM=7* KGSJ=8* JGSJ=9* XMYTBM=10* XMYS=11* JZMJ=12* GCLXBM=13* "
     "CBFSBM=14* JZXMNM_ZBGC=15* JZXMNM_SJ=16* QYNM_JSDW=17* QYNM_SGDW=18* WJZFFDW=19 WJZHM=20 DWBM_SGXKZ=21* "
     "SGZBH=22 JSXMNM=23* GCJSHZWH=24 JGGCJK=25* SWJBM=26* XMLBBM=27* XMMBBM=28* XMMBZZRQ=29* JSFSBM=30* "
     "XMZXRQ=31* XMZXR=32* BDCXMNM=33* JZXMHM=34 JSDW=35 NSRSBH_JSDW=36* ZDGCBJ=37* WGRQ=38* CZYBM_WGR=39* "
     "SGDW=40 NSRSBH_SGDW=41*",
     "CZYBM:@op CSBJ:0 +CZRQ:@today -CZRQ:20110331 +JYM:''"},
    {200035, "jc_wtlrd_bd", Strategy::DeleteInsert, "XLH_BDBH=5",
     "XLH_FZBH=2 XH=3 XMLBBM=4* XLH_BDBH=5 XMJE=6* XMYE=7* ZFRQ=8* CZYBM_ZFR=9*", "CSBJ:0", nullptr, true},
    {200036, "bdc_qtwkpbkye", Strategy::DeleteInsert, "XMNM=8",
     "CZRQ_MX=2 CZYBM_MX=3 SBH_MX=4 XH_MX=5 XH=6 XMLBBM=7* XMNM=8* XMJE=9* XMYE=10* ZFRQ=11* CZYBM_ZFR=12*",
     "CSBJ:0", nullptr, true},
    {200037, "bdc_xmskjhqkb", Strategy::UpdateInsert, "XMNM=2 XH=3",
     "XMNM=2 XH=3 XMLBBM=4* FKRQ=5* JE=6* CZRQ=7* CZYBM=8* ZXRQ=9* ZXRBM=10*", ""},
    {200038, "bdc_nmdyb", Strategy::Replace, "", "XMLB=2 CZRQ=3 CZYBM=4 SBH=5 QYNM=6 XMNM=7", ""},
    {200040, "fp_bdc_zb", Strategy::UpdateInsert, "FPHM=2 FPBM=3 ZGBM=4",
     "FPHM=2 FPBM=3 ZGBM=4 XMLB=5* KPBJ=6* ZFRQ=7* ZFR=8* ZFBJ=9* SKM=10* BLBJ=11* CZRQ=12* CZYBM=13*",
     "CSBJ:0 JYM:''"},
    {200041, "fp_bdc_pmmx", Strategy::UpdateInsert, "FPHM=2 FPBM=3 ZGBM=4 XH=5",
     "FPHM=2 FPBM=3 ZGBM=4 XH=5 XMNM=6* FCNM=7* JSXMBM=8* KXXZBM=9* MJLXSX=10* MJ=11* DJ=12* JE=13* SPH=14* "
     "PZBM=15* ZGBM_ZG=16* SE=17* FCSX=18*",
     "JYM:''"},
    {200042, "fp_bdc_jyfxx", Strategy::UpdateInsert, "FPHM=2 FPBM=3 ZGBM=4 XH=5",
     "FPHM=2 FPBM=3 ZGBM=4 XH=5 QYNM_FKF=6* ZJH_FKF=7* ZJLXBM_FKF=8* MC=9 FKFBJ=10* ZBRBJ=11* BL=12*", "+JYM:''"},
    {200043, "bdc_yskzxsdyb", Strategy::UpdateInsert, "FPHM_XS=2 FPBM_XS=3 ZGBM_XS=4 XH_XS=5 XH=6",
     "FPHM_XS=2 FPBM_XS=3 ZGBM_XS=4 XH_XS=5 XH=6 FPHM_YS=7* FPBM_YS=8* ZGBM_YS=9* XH_YS=10* JE=11*", "+JYM:''"},

    // Levy details.
    {200044, "zs_bdc_fxmnsmx", Strategy::DeleteInsert, "CZRQ=2",
     "CZRQ=2 CZYBM=3 SBH=4 XH=5 XMLB=6 XMNM=7 ZSPMBM=8 DKDJBM=9 FCLXBM=10^ KFDTMJ=11 KSMJ=12 BQWSMJ=13 TDDJBM=14^ "
     "YSSR=15 ZZL=16 SL=17 SSKCXS=18 KCS=19 YJS=20 YZSJ=21 JMS=22 DJS=23 CZRQ_ZS=24^ QYNM_ZS=25^ SBH_ZS=26^ "
     "XH_ZS=27^ JSBJ=28 BLBJ=29",
     "CSBJ:0", "CAST(b.zd2 AS SIGNED), CAST(b.zd3 AS SIGNED), CAST(b.zd4 AS SIGNED), CAST(b.zd5 AS SIGNED)"},
    {200045, "zs_bdc_yys_fb", Strategy::DeleteInsert, "CZRQ_MX=2",
     "CZRQ_MX=2 CZYBM_MX=3 SBH_MX=4 XH_MX=5 XH=6 XMLB=7 XMNM=8 FCNM=9 XMSRLXBM=10 JE=11 FPHM=12^ FPBM=13^ "
     "ZGBM=14^ XH_FP=15^",
     "", kCommonOrder},
    {200046, "zs_bdc_fxmnsmx_fb", Strategy::DeleteInsert, "CZRQ_MX=2",
     "CZRQ_MX=2 CZYBM_MX=3 SBH_MX=4 XH_MX=5 XH=6 FCLXBM=7^ KCXMBM=8^ MJ=9~ JE=10~", "", kCommonOrder},
    {200049, "zs_bdc_sbjkmxb", Strategy::DeleteInsert, "JZXMNM=2 CZRQ=12",
     "JZXMNM=2 XH=3 FPHM=4 FPDM=5 GRSBMC=6 GRRQ=7 JE=10~ SYJE=11~ CZRQ=12* CZYBM=13* SBH=14*", ""},
    {200050, "zs_bdc_jgcmxb", Strategy::DeleteInsert, "JZXMNM=2 CZRQ=6",
     "JZXMNM=2 XH=3 CLMC=4 JE=5~ CZRQ=6* CZYBM=7* SBH=8*", ""},

    // Collections. The bureau's rows are marked sent (CSBJ 0), as every
    // other downloaded row: the table's default would queue them for upload.
    {200051, "bdc_kjbgb", Strategy::DeleteInsert, "KPRQ=18",
     "SPH=2 PZBM=3 ZGBM=4 XH=5 ZSPMBM=6* SKSRLXBM=7* YSJCBM=8* SSQSRQ=9 SSZZRQ=10 KSSL=11* YSSR=12* SL=13* "
     "YZSJ=14* KJS=15* FBGCNM=16 ZBGCNM=17 KPRQ=18*",
     "CSBJ:0"},
    {200200, "bdc_zsqk", Strategy::DeleteInsert, "CZRQ=2",
     "CZRQ=2 QYNM=3 SBH=4 XH=5 CZYBM=6 DJZCLXBM=7 CZFPBM=8 SSQSRQ=9 SSZZRQ=10 SBXJRQ=11 YYKKRQ=12 ZSPMBM=13 "
     "SZBM=14 YSJCBM=15 KXSRLXBM=16 DKDJBM=17 YSSR=18 SBJSJ=19 JCXMS=20 SL=21 KCS=22 KJS=23 YJS=24 YZSJ=25 "
     "KPS=26 JMS=27 DJS=28 LSBBJ=29 SBZFRQ=30 SBZFRBM=31 KPRQ=32 RKRQ=33 DEBJ=34",
     "CSBJ:0"},

    // Payment plans of the full record set.
    {200007, "bdc_xmskjhqkb", Strategy::DeleteInsert, "XMNM=2",
     "XMNM=2 XH=5 XMLBBM=6 FKRQ=7 JE=8 CZRQ=9 SBH=11 ZXRQ=12 ZXRBM=13", "CZYBM:@op"},
};

// Applied in this order by ApplyRegistrationDownload, through ApplyDownloadType. Each type here
// must therefore also be in kStandaloneTypes, or it would be passed over.
const int kRegistrationTypes[] = {200000, 200001, 200002, 200003, 200004, 200005, 200006, 200020,
                                  200030, 200035, 200036, 200037, 200040, 200041, 200042, 200043};
// Types ApplyDownloadType serves on its own.
const int kStandaloneTypes[] = {200000, 200001, 200002, 200003, 200004, 200005, 200006, 200020, 200030,
                                200035, 200036, 200037, 200038, 200040, 200041, 200042, 200043};
// These and the collection types are applied as whole lists; ApplyDownloadType reports them as
// undefined.
const int kLevyTypes[] = {200044, 200045, 200046, 200049, 200050};
const int kCollectionTypes[] = {200051, 200200};

// Taken from the database server's clock, so a wrong date on the workstation does not get into the
// rows.
const QString kServerDate = QStringLiteral("CAST(DATE_FORMAT(CURDATE(), '%Y%m%d') AS SIGNED)");
const QString kDefaultOperatorCode = QStringLiteral("900000000");

// Returns null for an unknown type. The callers use the result unchecked, so each type in the
// lists above needs an entry in kTypes.
const TypeScript *findType(int type)
{
    for (const TypeScript &t : kTypes)
        if (t.type == type)
            return &t;
    return nullptr;
}

struct Mapped {
    QString column;
    int zd = 0;
    // Stays a null character when the token has no mark, which valueExpr treats as plain text.
    QChar mark;
    QChar phase;  // 'b' both, 'i' insert, 'u' update
};

struct Constant {
    QString column;
    QString value;
    QChar phase;
};

// Removes the prefix from the caller's token, so it has to run before the column name is cut out;
// otherwise the name would begin with a plus or minus.
QChar phaseOf(QString &token)
{
    if (token.startsWith(QLatin1Char('+'))) {
        token.remove(0, 1);
        return QLatin1Char('i');
    }
    if (token.startsWith(QLatin1Char('-'))) {
        token.remove(0, 1);
        return QLatin1Char('u');
    }
    return QLatin1Char('b');
}

// For example, +DZ=7* gives column DZ, zd 7, mark * and phase i, while TDNM=2 gives column TDNM,
// zd 2, no mark and phase b.
QList<Mapped> parseFields(const char *text)
{
    QList<Mapped> out;
    const QStringList tokens = QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString token : tokens) {
        Mapped m;
        m.phase = phaseOf(token);
        m.column = token.section(QLatin1Char('='), 0, 0);
        QString n = token.section(QLatin1Char('='), 1);
        // Only the last character is looked at, so a token can carry one mark at most.
        if (!n.isEmpty() && !n.back().isDigit()) {
            m.mark = n.back();
            n.chop(1);
        }
        m.zd = n.toInt();
        out << m;
    }
    return out;
}

QList<Constant> parseConstants(const char *text)
{
    QList<Constant> out;
    const QStringList tokens = QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString token : tokens) {
        Constant c;
        c.phase = phaseOf(token);
        c.column = token.section(QLatin1Char(':'), 0, 0);
        // The value goes into the SQL as written, so it must be a complete SQL expression. It
        // cannot contain a space, because the tokens are split at spaces.
        c.value = token.section(QLatin1Char(':'), 1);
        out << c;
    }
    return out;
}

QString zd(int n)
{
    // The alias b is fixed here, so each statement that uses these expressions must name the
    // staging table b.
    return QStringLiteral("b.zd%1").arg(n);
}

// An empty text, or one that reads as the number 0.
QString zeroish(const QString &f)
{
    // The pattern is needed because MySQL casts a text such as abc to 0, which would then pass for
    // a zero. With it, 0, -0.00 and .0 count as zero, while abc and 0a do not.
    return QStringLiteral("(IFNULL(TRIM(%1), '') = '' OR (TRIM(%1) REGEXP '^[-+]?([0-9]+([.][0-9]*)?|[.][0-9]+)$' "
                          "AND CAST(TRIM(%1) AS DECIMAL(65,10)) = 0))")
        .arg(f);
}

// Gives the SQL for one staged value. A staged 0.00 stays 0.00 with the mark *, becomes NULL with
// ^ and 0 with ~. Without a mark, a staged NULL becomes an empty text.
QString valueExpr(const Mapped &m)
{
    const QString f = zd(m.zd);
    switch (m.mark.unicode()) {
    case '*':
        return QStringLiteral("NULLIF(%1, '')").arg(f);
    case '^':
        return QStringLiteral("CASE WHEN %1 THEN NULL ELSE %2 END").arg(zeroish(f), f);
    case '~':
        return QStringLiteral("CASE WHEN %1 THEN '0' ELSE %2 END").arg(zeroish(f), f);
    case 'U':
        return QStringLiteral("UPPER(IFNULL(%1, ''))").arg(f);
    default:
        return QStringLiteral("IFNULL(%1, '')").arg(f);
    }
}

QString constantExpr(const Constant &c)
{
    if (c.value == QLatin1String("@today"))
        return kServerDate;
    if (c.value == QLatin1String("@op"))
        return QStringLiteral(":DOWNLOADOP");
    return c.value;
}

bool inPhase(QChar phase, QChar wanted)
{
    return phase == QLatin1Char('b') || phase == wanted;
}

// Staged values are texts, so a key is cast to the kind of number its column holds. For an integer
// column, 007 and 7 then fall into one group and both match a local 7. Columns of other types, and
// columns not found in the table, are compared without a cast.
QString typedExpr(const DownloadTable &table, const QString &column, const QString &expr)
{
    const QString type = table.types.value(column.toLower());
    // The ending covers the whole family, from tinyint to bigint.
    if (type.endsWith(QLatin1String("int")))
        return QStringLiteral("CAST(%1 AS SIGNED)").arg(expr);
    if (type == QLatin1String("decimal"))
        return QStringLiteral("CAST(%1 AS DECIMAL(65,10))").arg(expr);
    return expr;
}

QString quoteId(const QString &name)
{
    return TMySQLServer::QuoteIdentifier(name);
}

// The text may hold more than one statement. The operator code is bound only where the text asks
// for it.
void run(TMySQLQuery &query, const QString &sql, const QString &operatorCode)
{
    query.Close();
    query.SetSQL(sql);
    if (sql.contains(QLatin1String(":DOWNLOADOP")))
        query.SetParam(QStringLiteral("DOWNLOADOP"), operatorCode);
    query.ExecSQL();
}

// The statements of one type, built against the table as it stands.
QStringList buildStatements(TMySQLQuery &query, const TypeScript &t)
{
    // Read anew for each type, so the statements fit the columns and primary key the database has
    // now.
    const DownloadTable table = ReadDownloadTable(query, QString::fromLatin1(t.table));
    if (!table.exists)
        throw std::runtime_error(QStringLiteral("表%1不存在！").arg(QString::fromLatin1(t.table)).toStdString());
    const QList<Mapped> fields = parseFields(t.fields);
    const QList<Constant> constants = parseConstants(t.constants);
    const QList<Mapped> key = parseFields(t.key);
    // A missing column is reported by name here, before anything has been changed.
    for (const Mapped &m : fields)
        if (!table.has(m.column))
            throw std::runtime_error(QStringLiteral("表%1缺少字段%2！").arg(table.name, m.column).toStdString());

    const QString name = quoteId(table.name);
    const QString ofType = QStringLiteral("b.zd1 = '%1'").arg(t.type);

    // Insert columns and values.
    QStringList columns;
    QStringList values;
    // Used further down to compare the primary key with the values that will be written. Constants
    // are not entered, so a key column filled by a constant counts as not filled.
    QHash<QString, QString> inserted;  // lower-case column -> value expression
    for (const Mapped &m : fields) {
        if (!inPhase(m.phase, QLatin1Char('i')))
            continue;
        columns << quoteId(m.column);
        values << valueExpr(m);
        inserted.insert(m.column.toLower(), valueExpr(m));
    }
    for (const Constant &c : constants) {
        if (!inPhase(c.phase, QLatin1Char('i')))
            continue;
        columns << quoteId(c.column);
        values << constantExpr(c);
    }

    // The staged rows, the last of each key when the rows have one.
    auto latest = [&](const QStringList &groups) {
        // With no key to group by, all staged rows of the type are taken.
        if (groups.isEmpty())
            return QStringLiteral("bdc_sjxz_temp b WHERE %1").arg(ofType);
        // If the rows with id 5 and id 9 have the same key, MAX(b.id) picks 9, so the row staged
        // last wins. The WHERE 1 = 1 lets a guard beginning with AND follow both forms of the
        // source.
        return QStringLiteral("(SELECT MAX(b.id) AS id FROM bdc_sjxz_temp b WHERE %1 GROUP BY %2) m "
                              "JOIN bdc_sjxz_temp b ON b.id = m.id WHERE 1 = 1")
            .arg(ofType, groups.join(QStringLiteral(", ")));
    };
    // Without an order of its own, a type is inserted in the order it was staged.
    const QString order = t.order ? QString::fromLatin1(t.order) : QStringLiteral("b.id");
    auto insertText = [&](const QString &source, const QString &guard) {
        return QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4%5 ORDER BY %6")
            .arg(name, columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")), source, guard, order);
    };

    QStringList out;
    if (t.strategy == Strategy::UpdateInsert) {
        QStringList groups;
        QStringList match;
        QStringList keyColumns;
        for (const Mapped &k : key) {
            // The same expression serves for grouping and for matching, so rows that would hit one
            // local row are always reduced to one first.
            const QString staged = typedExpr(table, k.column, zd(k.zd));
            groups << staged;
            match << QStringLiteral("a.%1 = %2").arg(quoteId(k.column), staged);
            keyColumns << k.column.toLower();
        }
        const QString matches = match.join(QStringLiteral(" AND "));
        QStringList sets;
        // Key columns are left out because the join has already found them equal.
        for (const Mapped &m : fields)
            if (inPhase(m.phase, QLatin1Char('u')) && !keyColumns.contains(m.column.toLower()))
                sets << QStringLiteral("a.%1 = %2").arg(quoteId(m.column), valueExpr(m));
        for (const Constant &c : constants)
            if (inPhase(c.phase, QLatin1Char('u')))
                sets << QStringLiteral("a.%1 = %2").arg(quoteId(c.column), constantExpr(c));
        // The update must stand before the insert. The other way round, fresh rows would match as
        // well and get the update-only values: in 200003, CZRQ would change from today's date to
        // 20110331 at once.
        if (!sets.isEmpty())
            out << QStringLiteral("UPDATE %1 a JOIN (SELECT MAX(b.id) AS id FROM bdc_sjxz_temp b WHERE %2 GROUP BY %3) m "
                                  "JOIN bdc_sjxz_temp b ON b.id = m.id SET %4 WHERE %5")
                       .arg(name, ofType, groups.join(QStringLiteral(", ")), sets.join(QStringLiteral(", ")), matches);
        // Only keys without a local row are inserted, so applying the same staged rows twice adds
        // nothing the second time.
        out << insertText(latest(groups), QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM %1 a WHERE %2)").arg(name, matches));
        // The check for rows waiting for upload comes later and concerns DeleteInsert only.
        return out;
    }

    // The primary key as the insert fills it: rows of one key are staged
    // once, and the guard below compares with what will be written.
    QStringList pkGroups;
    QStringList pkMatch;
    for (const QString &column : table.primaryKey) {
        const auto it = inserted.constFind(column.toLower());
        // If the insert leaves even one primary key column to the database, the key cannot be
        // compared beforehand. Both lists are then emptied, so all staged rows are inserted
        // without a guard.
        if (it == inserted.constEnd()) {
            pkGroups.clear();
            pkMatch.clear();
            break;
        }
        // Built from the value expression and not from the bare zd field, so empty texts and zeros
        // are compared in the form in which they will be stored.
        const QString staged = typedExpr(table, column, *it);
        pkGroups << staged;
        pkMatch << QStringLiteral("a.%1 = %2").arg(quoteId(column), staged);
    }
    // A local row still waiting for upload is neither deleted nor overwritten.
    const bool pending = table.has(QStringLiteral("CSBJ"));
    // IFNULL is needed because a NULL in CSBJ would make the negated condition NULL too, and the
    // delete would pass over that row.
    const QString waiting = QStringLiteral("IFNULL(a.`CSBJ`, 0) IN (2, 3)");

    if (t.strategy == Strategy::Replace) {
        // DELETE stays within the caller's transaction, whereas TRUNCATE would commit it. It runs
        // even when no row of the type is staged, and the table is then left empty.
        out << QStringLiteral("DELETE FROM %1").arg(name);
    } else {
        QStringList picks;
        QStringList match;
        int i = 0;
        // Local rows are deleted by the key values found in the staged rows. With the key CZRQ=2,
        // as in 200044, all local rows of each staged CZRQ go, including those the bureau no
        // longer sends.
        for (const Mapped &k : key) {
            ++i;
            // An empty key becomes NULL, which equals nothing, so such a row deletes nothing.
            // Without NULLIF, an integer key would be cast to 0 and take the local rows with 0
            // along.
            picks << QStringLiteral("%1 AS k%2").arg(typedExpr(table, k.column, QStringLiteral("NULLIF(%1, '')").arg(zd(k.zd))))
                         .arg(i);
            match << QStringLiteral("a.%1 = s.k%2").arg(quoteId(k.column)).arg(i);
        }
        QString del = QStringLiteral("DELETE a FROM %1 a JOIN (SELECT DISTINCT %2 FROM bdc_sjxz_temp b WHERE %3) s ON %4")
                          .arg(name, picks.join(QStringLiteral(", ")), ofType, match.join(QStringLiteral(" AND ")));
        // Restricts the delete to rows that are not waiting; tables without a CSBJ column have no
        // such state.
        if (pending)
            del += QStringLiteral(" WHERE NOT ") + waiting;
        out << del;
    }
    QString guard;
    // insertOnlyMissing skips a staged row when any local row has its primary key, for instance
    // one stored under another delete key. Otherwise a staged row is skipped only when the local
    // one is waiting for upload, because the delete kept that row and the insert would collide
    // with it. Other collisions still raise an error.
    if (!pkMatch.isEmpty()) {
        if (t.insertOnlyMissing)
            guard = QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM %1 a WHERE %2)").arg(name, pkMatch.join(QStringLiteral(" AND ")));
        else if (pending && t.strategy == Strategy::DeleteInsert)
            guard = QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM %1 a WHERE %2 AND %3)")
                        .arg(name, pkMatch.join(QStringLiteral(" AND ")), waiting);
    }
    // Rows staged twice under one primary key are reduced to the last one, which avoids a
    // duplicate key error within the insert itself.
    out << insertText(latest(pkGroups), guard);
    return out;
}

// Runs one type; raises std::runtime_error with the failure's text.
void applyType(const TypeScript &t, TMySQLQuery &query, const QString &operatorCode)
{
    // Built whole before any statement runs, so a table that is missing or
    // lacks a column fails the type with nothing written.
    const QStringList statements = buildStatements(query, t);
    // If a later statement fails, for example the insert after its delete, the earlier ones have
    // already run. The caller's rollback has to undo them.
    for (const QString &sql : statements)
        run(query, sql, operatorCode);
}

bool stagedRowsExist(TMySQLQuery &query, int type)
{
    // A separate query on the same server, so the caller's query keeps its text and state.
    TMySQLQuery q(query.Server());
    q.SetSQL(QStringLiteral("SELECT 1 FROM bdc_sjxz_temp WHERE zd1 = :T LIMIT 1"));
    q.SetParam(QStringLiteral("T"), QString::number(type));
    q.Open();
    return !q.IsEmpty();
}

// Runs a list of types, turning a failure into false and the message.
bool applyList(TMySQLQuery &query, QString &Message, const int *types, int count, const QString &failure)
{
    try {
        // Read once and used for the whole list.
        const QString op = DownloadOperatorCode(query);
        // Ends at the first type that fails; the types before it stay written until the caller
        // rolls back.
        for (int i = 0; i < count; ++i)
            applyType(*findType(types[i]), query, op);
        return true;
    } catch (const std::exception &e) {
        Message = failure + QLatin1Char('\n') + DownloadErrorText(e);
        return false;
    }
}

}  // namespace

QString DownloadErrorText(const std::exception &e)
{
    // A database error carries its own message. Other errors are read as UTF-8, the encoding
    // toStdString gives to the texts raised here.
    if (const auto *db = dynamic_cast<const DbError *>(&e))
        return db->Message();
    return QString::fromUtf8(e.what());
}

// When the table is not found, the result has exists false and empty lists; the caller decides
// whether that is an error.
DownloadTable ReadDownloadTable(TMySQLQuery &query, const QString &table)
{
    DownloadTable t;
    TMySQLQuery q(query.Server());
    // The name is searched without regard to case, then the server's own spelling is kept in
    // t.name, since table names are case-sensitive on some platforms.
    q.SetSQL(QStringLiteral("SELECT c.TABLE_NAME, c.COLUMN_NAME, c.DATA_TYPE, c.COLUMN_KEY FROM information_schema.COLUMNS c "
                            "WHERE c.TABLE_SCHEMA = DATABASE() AND LOWER(c.TABLE_NAME) = LOWER(:T) ORDER BY c.ORDINAL_POSITION"));
    q.SetParam(QStringLiteral("T"), table);
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        t.exists = true;
        t.name = q.FieldByName(QStringLiteral("TABLE_NAME")).AsString();
        const QString column = q.FieldByName(QStringLiteral("COLUMN_NAME")).AsString();
        t.columns << column;
        // Stored in lower case because typedExpr looks the column up in lower case.
        t.types.insert(column.toLower(), q.FieldByName(QStringLiteral("DATA_TYPE")).AsString().toLower());
    }
    if (!t.exists)
        return t;
    q.Close();
    // SEQ_IN_INDEX gives the key columns in the order of the index, which can differ from their
    // order in the table.
    q.SetSQL(QStringLiteral("SELECT COLUMN_NAME FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() "
                            "AND TABLE_NAME = :T AND INDEX_NAME = 'PRIMARY' ORDER BY SEQ_IN_INDEX"));
    q.SetParam(QStringLiteral("T"), t.name);
    q.Open();
    for (q.First(); !q.Eof(); q.Next())
        t.primaryKey << q.FieldByName(QStringLiteral("COLUMN_NAME")).AsString();
    return t;
}

// Lets other code compare staged keys with the same casts as the statements built here.
QString StagedKeyExpr(const DownloadTable &table, const QString &column, int n)
{
    return typedExpr(table, column, zd(n));
}

// Gives the operator code written into downloaded rows. No setting, several settings or an
// unusable value all lead to the default code, so a download does not fail for lack of one.
QString DownloadOperatorCode(TMySQLQuery &query)
{
    TMySQLQuery q(query.Server());
    q.SetSQL(QStringLiteral("SELECT BLZ FROM bm_xtqxkz WHERE MKBM = 100 AND BLBM = 'XZCZYBM'"));
    q.Open();
    if (q.RecordCount() != 1)
        return kDefaultOperatorCode;
    // The setting is stored encrypted and has to be decrypted before its form can be checked.
    const QString code = DecryptStr(q.FieldByName(QStringLiteral("BLZ")).AsString()).trimmed();
    static const QRegularExpression nineDigits(QStringLiteral("^[0-9]{9}$"));
    // The whole text must be nine digits: 12345678, with eight, gives the default.
    return nineDigits.match(code).hasMatch() && code.toLongLong() <= 2147483647 ? code : kDefaultOperatorCode;
}

// Failure has two forms here: an undefined type returns false, while an error in the statements
// fills Message and is raised as well.
bool ApplyDownloadType(int recordType, QString &Message, TMySQLQuery &query)
{
    if (std::find(std::begin(kStandaloneTypes), std::end(kStandaloneTypes), recordType) == std::end(kStandaloneTypes)) {
        Message = QString::number(recordType) + QStringLiteral("未定义!");
        return false;
    }
    try {
        applyType(*findType(recordType), query, DownloadOperatorCode(query));
        return true;
    } catch (const std::exception &e) {
        Message = DownloadErrorText(e);
        // The new exception carries only the text, so callers can no longer recognise a DbError by
        // its type.
        throw std::runtime_error(Message.toStdString());
    }
}

bool ApplyRegistrationDownload(TMySQLQuery &query, QString &Message)
{
    for (int type : kRegistrationTypes) {
        ApplyDownloadType(type, Message, query);
        // Runs again after each type. Every pass empties bdc_lsfply before filling it from the
        // same staged rows, so the rows do not add up.
        ApplyInvoiceRunsDownload(query);
    }
    return true;
}

bool ApplyInvoiceRunsDownload(TMySQLQuery &query)
{
    try {
        // Without staged rows the local table is kept; going on would only empty it.
        if (!stagedRowsExist(query, 200101))
            return true;
        // Delete and insert are sent as one text. UUID() is evaluated for each row, so every row
        // gets its own GUID.
        run(query,
            QStringLiteral("DELETE FROM bdc_lsfply; "
                           "INSERT INTO bdc_lsfply (GUID, FPBM, ZGBM, QSHM, ZZHM) "
                           "SELECT CONCAT('{', UPPER(UUID()), '}'), b.zd2, b.zd3, b.zd4, b.zd5 FROM bdc_sjxz_temp b "
                           "WHERE b.zd1 = '200101' ORDER BY b.id"),
            QString());
        return true;
    } catch (const std::exception &e) {
        throw std::runtime_error(DownloadErrorText(e).toStdString());
    }
}

bool ApplyLevyDetailsDownload(TMySQLQuery &query, QString &Message)
{
    // The types run in list order. On failure Message holds the heading given here, with the
    // error's text on the next line.
    return applyList(query, Message, kLevyTypes, int(std::size(kLevyTypes)), QStringLiteral("更新分项目纳税明细出错！错误是"));
}

bool ApplyCollectionDownload(TMySQLQuery &query, QString &Message)
{
    return applyList(query, Message, kCollectionTypes, int(std::size(kCollectionTypes)),
                     QStringLiteral("更新征收情况信息出错！错误是"));
}

bool ApplyPaymentPlanDownload(TMySQLQuery &query)
{
    try {
        applyType(*findType(200007), query, DownloadOperatorCode(query));
        return true;
    } catch (const std::exception &e) {
        throw std::runtime_error(DownloadErrorText(e).toStdString());
    }
}

bool ApplyReliefItemsDownload(TMySQLQuery &query)
{
    try {
        // As with the invoice runs, a download that brought no such rows leaves the table as it
        // is.
        if (!stagedRowsExist(query, kReliefItemsType))
            return true;
        query.Close();
        // Rows without a code are left out, and an empty zd4 is stored as 1. Where a code repeats
        // under a unique key, the later row overwrites the earlier one, which is why the rows are
        // read in id order.
        query.SetSQL(QStringLiteral(
            "DELETE FROM BM_YHXM; "
            "INSERT INTO BM_YHXM (YHXMBM, YHXM, QYBJ, JYM) "
            "SELECT b.zd2, b.zd3, COALESCE(NULLIF(b.zd4, ''), '1'), b.zd5 FROM bdc_sjxz_temp b "
            "WHERE b.zd1 = :T AND b.zd2 <> '' ORDER BY b.id "
            "ON DUPLICATE KEY UPDATE YHXM = VALUES(YHXM), QYBJ = VALUES(QYBJ), JYM = VALUES(JYM)"));
        // Bound as text, because zd1 holds the type as text.
        query.SetParam(QStringLiteral("T"), QString::number(kReliefItemsType));
        query.ExecSQL();
        return true;
    } catch (const std::exception &e) {
        throw std::runtime_error(DownloadErrorText(e).toStdString());
    }
}
