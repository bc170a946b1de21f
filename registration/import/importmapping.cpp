/*
 * Holds the built-in description of the sheet columns for the four import kinds and gets the
 * database tables that depend on it ready. PrepareImportTables creates or converts the shared work
 * table temp_dr and fills dr_pz from kMappingRows, under a database-wide lock when there is
 * something to do. Afterwards OpenSheetColumns reads the rows of one kind back from dr_pz,
 * ImportColumnsOf turns them into a list, and ShownMappingRows counts the shown ones, so the
 * preparation has to come first. The mark column and the grid layout are fixed in code and must
 * agree with the column numbers of the mapping.
 */
#include "importmapping.h"

#include <optional>

#include "mysqlquery.h"
#include "mysqlserver.h"

namespace {

// These texts are keys, not just captions: they are stored in dr_pz.drmc, bound when the mapping
// is read, and compared exactly in MarkColumnOf and ImportGridColumnsOf. The house text is
// repeated literally in the probe of PrepareImportTables, so the two have to change together.
const QString kPersons = QStringLiteral("自然人信息导入");
const QString kConstruction = QStringLiteral("建筑项目发票导入");
const QString kRealEstate = QStringLiteral("不动产项目发票导入");
const QString kHouses = QStringLiteral("房产导入");

// One row of DR_PZ. nullptr is no value (NULL); "" an empty text.
struct MappingRow {
    int id;
    int kind;  // index into ImportKinds()
    // The work column this row describes: number 5 stands for zd5. Numbering starts at 1 again for
    // each kind.
    int number;
    // 2 for a column of the sheet, 1 for an extra column behind them that takes a code belonging
    // to a sheet column.
    int type;
    const char *tableName;
    const char *fieldName;
    // Selects the check of the column. In the table below, the sheet columns with 1 name a joined
    // table, and those with 9 carry a value list.
    int checkType;
    // For a column looked up in another table: the code field, the table and the text field.
    // Persons column 1 names ZJLXBM and ZJLX of BM_ZJLX.
    const char *joinedField;
    const char *joinedTable;
    const char *showField;
    // 1 makes ShownMappingRows count the row.
    int show1;
    // Number of the work column that takes the code for this one, 0 for none. Several columns may
    // share a target: the real-estate columns 6 and 7 both point to 33, as address and house
    // number together identify one house.
    int dataZD;
    // Permitted values as code|text pairs, with a comma before, between and after them, as in
    // ",1|一手房,2|二手房,".
    const char *listValues;
};

// The import statements address work columns by these numbers, for example zd33 as the house key
// of a real-estate invoice, so renumbering a row means changing them too. A database that already
// holds the house rows keeps its dr_pz, so an edit here does not reach it by itself.
const MappingRow kMappingRows[] = {
    // Persons: 11 sheet columns, 3 descriptive code columns.
    {1, 0, 1, 2, "bdc_zrrxxb", "ZJLXBM", 1, "ZJLXBM", "BM_ZJLX", "ZJLX", 0, 12, ""},
    {2, 0, 2, 2, "bdc_zrrxxb", "ZJH", 2, "", "", "", 1, 0, ""},
    {3, 0, 3, 2, "bdc_zrrxxb", "XM", 2, "", "", "", 1, 0, ""},
    {4, 0, 4, 2, "bdc_zrrxxb", "XB", 9, "", "", "", 1, 16, ",0|女,1|男,"},
    {5, 0, 5, 2, "bdc_zrrxxb", "JTDZ", 2, "", "", "", 1, 0, ""},
    {6, 0, 6, 2, "bdc_zrrxxb", "SJHM", 2, "", "", "", 1, 0, ""},
    {7, 0, 7, 2, "bdc_zrrxxb", "DWDHHM", 2, "", "", "", 1, 0, ""},
    {8, 0, 8, 2, "bdc_zrrxxb", "GJBM", 1, "GJBM", "BM_GJ", "GJ", 0, 13, ""},
    {9, 0, 9, 2, "bdc_zrrxxb", "WHCDBM", 1, "WHCDBM", "bm_whcd", "WHCD", 0, 14, ""},
    {10, 0, 10, 2, "bdc_zrrxxb", "JTDH", 2, "", "", "", 1, 0, ""},
    {11, 0, 11, 2, "bdc_zrrxxb", "CSRQ", 3, "", "", "", 1, 0, ""},
    {12, 0, 12, 1, "bdc_zrrxxb", "证件类型名称", 2, "", "", "", 1, 0, ""},
    {13, 0, 13, 1, "bdc_zrrxxb", "国籍名称", 2, "", "", "", 1, 0, ""},
    {14, 0, 14, 1, "bdc_zrrxxb", "文化程度名称", 2, "", "", "", 1, 0, ""},
    // Construction invoices: 10 sheet columns, 6 code columns.
    {15, 1, 1, 2, "FP_BDC_PMMX", "XMNM", 1, "jzxmnm", "bdc_jzxmdjb", "jzxmmc", 0, 11, ""},
    {16, 1, 2, 2, "fp_bdc_zb", "FPBM", 5, "", "", "", 0, 12, ""},
    {17, 1, 3, 2, "fp_bdc_zb", "ZGBM", 5, "", "", "", 0, 13, ""},
    {18, 1, 4, 2, "fp_bdc_zb", "FPHM", 6, "", "", "", 1, 0, ""},
    {19, 1, 5, 2, "FP_BDC_PMMX", "xh", 10, "", "", "", 1, 0, ""},
    {20, 1, 6, 2, "fp_bdc_jyfxx", "QYNM_FKF", 1, "qynm", "bdc_swdjzb", "qymc", 0, 14, ""},
    {21, 1, 7, 2, "fp_bdc_zb", "KPBJ", 9, "", "", "", 0, 15, ",1|税务机关代开,2|企业自开,3|企业代开,"},
    {22, 1, 8, 2, "FP_BDC_PMMX", "JE", 2, "", "", "", 1, 0, ""},
    {23, 1, 9, 2, "FP_BDC_PMMX", "JSXMBM", 1, "jsxmbm", "bm_jsxm", "jsxm", 0, 16, ""},
    {24, 1, 10, 2, "fp_bdc_zb", "CZRQ", 3, "", "", "", 1, 0, ""},
    {25, 1, 11, 1, "fp_bdc_zb", "建筑项目", 2, "", "", "", 1, 0, ""},
    {26, 1, 12, 1, "fp_bdc_zb", "发票名称", 2, "", "", "", 1, 0, ""},
    {27, 1, 13, 1, "fp_bdc_zb", "发票代码", 2, "", "", "", 1, 0, ""},
    {28, 1, 14, 1, "fp_bdc_zb", "付款方名称", 2, "", "", "", 1, 0, ""},
    {29, 1, 15, 1, "fp_bdc_zb", "开票标记", 2, "", "", "", 1, 0, ""},
    {30, 1, 16, 1, "fp_bdc_zb", "结算方式", 2, "", "", "", 1, 0, ""},
    // Real-estate invoices: 23 sheet columns, 13 code columns.
    {31, 2, 1, 2, "FP_BDC_PMMX", "XMNM", 1, "BDCXMNM", "BDC_BDCXMDJB", "BDCXMMC", 1, 24, ""},
    {32, 2, 2, 2, "FP_BDC_ZB", "FPBM", 5, "", "", "", 1, 25, ""},
    {33, 2, 3, 2, "FP_BDC_ZB", "ZGBM", 5, "", "", "", 1, 26, ""},
    {34, 2, 4, 2, "FP_BDC_ZB", "FPHM", 6, "", "", "", 1, 0, ""},
    {35, 2, 5, 2, "FP_BDC_PMMX", "XH", 10, "", "", "", 1, 0, ""},
    {36, 2, 6, 2, "BDC_FCDJB", "FCZL", 7, "", "", "", 1, 33, ""},
    {37, 2, 7, 2, "BDC_FCDJB", "FH", 7, "", "", "", 1, 33, ""},
    {38, 2, 8, 2, "FP_BDC_JYFXX", "FKFMC1", 8, "", "", "", 1, 27, ""},
    {39, 2, 9, 2, "FP_BDC_JYFXX", "FKFZJH1", 8, "", "", "", 1, 27, ""},
    {40, 2, 10, 2, "FP_BDC_JYFXX", "BL1", 11, "", "", "", 1, 27, ""},
    {41, 2, 11, 2, "FP_BDC_JYFXX", "FKFMC2", 8, "", "", "", 1, 29, ""},
    {42, 2, 12, 2, "FP_BDC_JYFXX", "FKFZJH2", 8, "", "", "", 1, 29, ""},
    {43, 2, 13, 2, "FP_BDC_JYFXX", "BL2", 11, "", "", "", 1, 29, ""},
    {44, 2, 14, 2, "FP_BDC_JYFXX", "FKFMC3", 8, "", "", "", 1, 31, ""},
    {45, 2, 15, 2, "FP_BDC_JYFXX", "FKFZJH3", 8, "", "", "", 1, 31, ""},
    {46, 2, 16, 2, "FP_BDC_JYFXX", "BL3", 11, "", "", "", 1, 31, ""},
    {47, 2, 17, 2, "FP_BDC_ZB", "KPBJ", 9, "", "", "", 1, 34, ",1|税务机关代开,2|企业自开,3|企业代开,"},
    {48, 2, 18, 2, "FP_BDC_PMMX", "MJLXBM", 9, "", "", "", 1, 35, ",1|建筑面积,2|套内面积,"},
    {49, 2, 19, 2, "FP_BDC_PMMX", "MJ", 2, "", "", "", 1, 0, ""},
    {50, 2, 20, 2, "FP_BDC_PMMX", "DJ", 2, "", "", "", 1, 0, ""},
    {51, 2, 21, 2, "FP_BDC_PMMX", "JE", 2, "", "", "", 1, 0, ""},
    {52, 2, 22, 2, "FP_BDC_PMMX", "KXXZBM", 1, "KXXZBM", "BM_KXXZ", "KXXZ", 1, 36, ""},
    {53, 2, 23, 2, "FP_BDC_ZB", "CZRQ", 3, "", "", "", 1, 0, ""},
    {54, 2, 24, 1, "FP_BDC_ZB", "不动产项目", 2, "", "", "", 0, 0, ""},
    {55, 2, 25, 1, "FP_BDC_ZB", "发票名称", 2, "", "", "", 0, 0, ""},
    {56, 2, 26, 1, "FP_BDC_ZB", "发票代码", 2, "", "", "", 0, 0, ""},
    {57, 2, 27, 1, "FP_BDC_ZB", "证件类型1", 2, "", "", "", 0, 0, ""},
    {58, 2, 28, 1, "FP_BDC_ZB", "证件号1", 2, "", "", "", 0, 0, ""},
    {59, 2, 29, 1, "FP_BDC_ZB", "证件类型2", 2, "", "", "", 0, 0, ""},
    {60, 2, 30, 1, "FP_BDC_ZB", "证件号2", 2, "", "", "", 0, 0, ""},
    {61, 2, 31, 1, "FP_BDC_ZB", "证件类型3", 2, "", "", "", 0, 0, ""},
    {62, 2, 32, 1, "FP_BDC_ZB", "证件号3", 2, "", "", "", 0, 0, ""},
    {63, 2, 33, 1, "FP_BDC_ZB", "房产内码", 2, "", "", "", 0, 0, ""},
    {64, 2, 34, 1, "FP_BDC_ZB", "开票标记", 2, "", "", "", 0, 0, ""},
    {65, 2, 35, 1, "FP_BDC_PMMX", "面积类型", 2, "", "", "", 0, 0, ""},
    {66, 2, 36, 1, "FP_BDC_ZB", "款项性质", 2, "", "", "", 0, 0, ""},
    // Houses: 6 sheet columns, 4 code columns.
    {71, 3, 1, 2, "BDC_FCDJB", "BDCXMNM", 1, "BDCXMNM", "BDC_BDCXMDJB", "BDCXMMC", 1, 7, ""},
    {72, 3, 2, 2, "BDC_FCDJB", "FCLXBM", 1, "FCLXBM", "BM_FCLX", "FCLX", 1, 8, ""},
    {73, 3, 3, 2, "BDC_FCDJB", "DZBM", 12, "DZBM", "BM_DZ", "DZ", 1, 9, ""},
    {74, 3, 4, 2, "BDC_FCDJB", "FH", 2, "", "", "", 1, 0, ""},
    {75, 3, 5, 2, "BDC_FCDJB", "JZMJ", 2, "", "", "", 1, 0, ""},
    {76, 3, 6, 2, "BDC_FCDJB", "FCSX", 9, "", "", "", 1, 10, ",1|一手房,2|二手房,"},
    {77, 3, 7, 1, "BDC_FCDJB", "不动产项目内码", 1, "", "", "", 0, 0, ""},
    {78, 3, 8, 1, "BDC_FCDJB", "房产类型编码", 1, "", "", "", 0, 0, ""},
    {79, 3, 9, 1, "BDC_FCDJB", "地址编码", 1, "", "", "", 0, 0, ""},
    {80, 3, 10, 1, "BDC_FCDJB", "房产属性", 1, nullptr, nullptr, nullptr, 0, 0, nullptr},
};

QString mappingInsert(const TMySQLServer &server)
{
    // Keeps the difference between nullptr, written as an unquoted NULL, and an empty text,
    // written as a quoted empty string.
    auto text = [&](const char *s) { return s ? server.QuoteString(QString::fromUtf8(s)) : QStringLiteral("NULL"); };
    QString sql = QStringLiteral(
        "INSERT INTO `dr_pz` (`id`,`drmc`,`number`,`type`,`tablename`,`fieldName`,`checkoftype`,`joinedfield`,"
        "`joinedtable`,`showField`,`show1`,`dataZD`,`listvalues`) VALUES ");
    bool first = true;
    for (const MappingRow &r : kMappingRows) {
        if (!first)
            sql += QLatin1Char(',');
        first = false;
        // The markers are filled in several steps, so a text containing something like %8 would be
        // hit by a later arg. None of the texts in the table has a percent sign, and new ones must
        // not bring one in.
        sql += QStringLiteral("(%1,%2,%3,'%4',%5,%6,'%7',%8,%9,%10,%11,'%12',%13)")
                   .arg(r.id)
                   .arg(server.QuoteString(ImportKinds()[r.kind]))
                   .arg(r.number)
                   .arg(r.type)
                   .arg(text(r.tableName), text(r.fieldName))
                   .arg(r.checkType)
                   .arg(text(r.joinedField), text(r.joinedTable), text(r.showField))
                   .arg(r.show1)
                   .arg(r.dataZD)
                   .arg(text(r.listValues));
    }
    return sql;
}

// The work table's engine. The import rewrites every row several times (codes,
// marks, duplicates), each time making it longer; MyISAM's dynamic rows then
// split into linked pieces and every later pass slows down several times,
// while Aria's paged rows grow in place. Aria holds only this transient work
// and needs no crash log. A MySQL server has no Aria: MyISAM as before.
QString workTableEngine(bool aria)
{
    return aria ? QStringLiteral("ENGINE=Aria TRANSACTIONAL=0") : QStringLiteral("ENGINE=MyISAM");
}

QString createTempDr(bool aria)
{
    // Dropping the table discards the work rows of all operators, so this is used when the table
    // is absent or too narrow to keep. The auto_increment id records the order of the sheet rows,
    // which the import relies on when it takes the first row of an invoice.
    QString s = QStringLiteral("SET FOREIGN_KEY_CHECKS=0;DROP TABLE IF EXISTS `temp_dr`;CREATE TABLE `temp_dr` (\n"
                               "  `id` int(11) NOT NULL auto_increment,\n  `czyid` int(11) default NULL,\n");
    // kWorkColumns has to reach 40: workTableWide looks for zd40, and without that column a new
    // table would be dropped and built again on the next call.
    for (int i = 1; i <= kWorkColumns; ++i)
        s += QStringLiteral("  `zd%1` varchar(200) default NULL,\n").arg(i);
    return s + QStringLiteral("  PRIMARY KEY (`id`)\n) ") + workTableEngine(aria) + QStringLiteral(" DEFAULT CHARSET=gbk");
}

bool rowExists(TMySQLServer &server, const QString &sql)
{
    TMySQLQuery q(&server);
    q.SetSQL(sql);
    q.Open();
    return !q.IsEmpty();
}

// Probed on the given connection, so that the test under the lock sees what
// the workstation holding the lock did.
bool workTableWide(TMySQLServer &server)
{
    // Finds nothing both when temp_dr does not exist and when it lacks zd40, so the caller handles
    // the two cases alike. The names are compared in lower case because servers differ in how they
    // store table names.
    return rowExists(server, QStringLiteral("SELECT 1 FROM information_schema.COLUMNS WHERE TABLE_SCHEMA=DATABASE() "
                                            "AND LOWER(TABLE_NAME)='temp_dr' AND LOWER(COLUMN_NAME)='zd40'"));
}

bool serverHasAria(TMySQLServer &server)
{
    // An engine can be listed and still be disabled, so SUPPORT is tested as well.
    return rowExists(server, QStringLiteral("SELECT 1 FROM information_schema.ENGINES WHERE ENGINE='Aria' "
                                            "AND SUPPORT IN ('YES','DEFAULT')"));
}

bool workTableOnAria(TMySQLServer &server)
{
    return rowExists(server, QStringLiteral("SELECT 1 FROM information_schema.TABLES WHERE TABLE_SCHEMA=DATABASE() "
                                            "AND LOWER(TABLE_NAME)='temp_dr' AND ENGINE='Aria'"));
}

bool workTableCurrent(TMySQLServer &server)
{
    // A wide table on another engine is accepted if the server has no Aria; otherwise such servers
    // would try the conversion each time. The cheaper outcomes come first, so a narrow table costs
    // one probe.
    return workTableWide(server) && (workTableOnAria(server) || !serverHasAria(server));
}

}  // namespace

const QStringList &ImportKinds()
{
    // MappingRow::kind indexes this list, so a new kind belongs at the end; inserting one earlier
    // would attach the existing mapping rows to the wrong names.
    static const QStringList kinds{kPersons, kConstruction, kRealEstate, kHouses};
    return kinds;
}

// The mark column is the one right behind the last mapping column of the kind: persons have 14, so
// 15; construction invoices 16, so 17; real-estate invoices 36, so 37; houses 10, so 11. Adding a
// mapping column therefore moves it. An unknown kind gives 0, which is no work column.
int MarkColumnOf(const QString &kind)
{
    if (kind == kPersons)
        return 15;
    if (kind == kConstruction)
        return 17;
    if (kind == kRealEstate)
        return 37;
    if (kind == kHouses)
        return 11;
    return 0;
}

// Returns the sheet columns alone, without the code columns behind them: 11, 10, 23 and 6 for the
// four kinds, and an empty list for an unknown kind.
QList<ImportGridColumn> ImportGridColumnsOf(const QString &kind)
{
    using C = ImportGridColumn;
    constexpr auto L = Qt::AlignLeft;
    constexpr auto R = Qt::AlignRight;
    constexpr auto M = Qt::AlignHCenter;
    QList<C> columns;
    auto add = [&](const QString &caption, int width, Qt::AlignmentFlag alignment = Qt::AlignHCenter) {
        // The field name comes from the position, the first call giving zd1. The calls below must
        // therefore follow the numbers of kMappingRows, or a caption would stand over the data of
        // another column.
        columns.append(C{QStringLiteral("zd%1").arg(columns.size() + 1), caption, width, alignment});
    };
    if (kind == kPersons) {
        for (const auto &[caption, width] : std::initializer_list<std::pair<const char *, int>>{
                 {"证件类型", 70}, {"证件号", 80}, {"姓名", 70}, {"性别", 50}, {"家庭地址", 90}, {"手机号码", 70},
                 {"单位电话", 70}, {"国籍", 70}, {"文化程度", 70}, {"家庭电话", 70}, {"出生日期", 70}})
            add(QString::fromUtf8(caption), width);
    } else if (kind == kConstruction) {
        add(QStringLiteral("建筑项目名称"), 100, L);
        add(QStringLiteral("发票名称"), 100, L);
        add(QStringLiteral("发票代码"), 80);
        add(QStringLiteral("发票号码"), 80);
        add(QStringLiteral("序号"), 50);
        add(QStringLiteral("付款方名称"), 100, L);
        add(QStringLiteral("开票标记"), 100);
        add(QStringLiteral("金额"), 90);
        add(QStringLiteral("结算项目"), 80);
        add(QStringLiteral("开票日期"), 70);
    } else if (kind == kRealEstate) {
        add(QStringLiteral("不动产项目名称"), 100, L);
        add(QStringLiteral("发票名称"), 100, L);
        for (const auto &[caption, width] : std::initializer_list<std::pair<const char *, int>>{
                 {"发票代码", 80}, {"发票号码", 80}, {"序号", 50}, {"房屋坐落", 80}, {"房号", 80},
                 {"付款方名称1", 80}, {"证件号1", 80}, {"比例1", 50}, {"付款方名称2", 80}, {"证件号2", 80},
                 {"比例2", 50}, {"付款方名称3", 80}, {"证件号3", 80}, {"比例3", 50}, {"开票标记", 70},
                 {"面积类型", 70}, {"面积", 70}, {"单价", 70}, {"金额", 70}, {"款项性质", 70}, {"开票日期", 70}})
            add(QString::fromUtf8(caption), width, M);
    } else if (kind == kHouses) {
        add(QStringLiteral("不动产项目名称"), 100, L);
        add(QStringLiteral("房产类型"), 80);
        add(QStringLiteral("房产地址"), 80);
        add(QStringLiteral("房号"), 80, L);
        add(QStringLiteral("建筑面积"), 70, R);
        add(QStringLiteral("房产属性"), 70);
    }
    return columns;
}

void PrepareImportTables(TMySQLServer &server)
{
    // The house rows stand for the whole mapping, since the insert writes all kinds in one
    // statement.
    const QString mappingProbe = QStringLiteral("SELECT 1 FROM dr_pz WHERE drmc='房产导入' ");
    if (workTableCurrent(server) && rowExists(server, mappingProbe))
        return;  // the usual case: nothing to wait for
    // A lock of this database only (the server may hold several units); the
    // conditions are tested again under it, as another workstation may have
    // done the work meanwhile.
    const QString lockName = QStringLiteral("CONCAT('tavimo_dr_', MD5(DATABASE()))");
    TMySQLQuery lock(&server);
    // GET_LOCK gives 1 when the lock is obtained, 0 after 60 seconds of waiting and NULL on an
    // error; anything but 1 ends in the message below.
    lock.SetSQL(QStringLiteral("SELECT GET_LOCK(%1, 60)").arg(lockName));
    lock.Open();
    if (lock.Fields(0).AsInteger() != 1)
        throw DbError(kClientSideError, QStringLiteral("另一工作站正在初始化导入数据，请稍后再试！"));
    // The lock belongs to the session, so it is released on the same connection. Errors are
    // swallowed here so that they cannot replace the one being passed on in the handler below.
    auto release = [&] {
        try {
            TMySQLQuery unlock(&server);
            unlock.SetSQL(QStringLiteral("SELECT RELEASE_LOCK(%1)").arg(lockName));
            unlock.Open();
        } catch (const DbError &) {
            // The lock ends with the session anyway.
        }
    };
    try {
        // A missing or narrow table is built anew, while a wide one is converted and keeps its
        // rows. The second branch can ask for Aria outright: a wide table that is not current
        // means that the server has it.
        if (!workTableWide(server)) {
            server.ExecuteDirect(createTempDr(serverHasAria(server)));
        } else if (!workTableCurrent(server)) {
            // Another workstation's unfinished import keeps its rows.
            server.ExecuteDirect(QStringLiteral("ALTER TABLE `temp_dr` ") + workTableEngine(true));
        }
        if (!rowExists(server, mappingProbe)) {
            // The old mapping is removed for all kinds, and the insert brings all of them back.
            // The write lock keeps other sessions from reading dr_pz while it is being filled.
            server.ExecuteDirect(QStringLiteral("TRUNCATE TABLE dr_pz;LOCK TABLES `dr_pz` WRITE;") + mappingInsert(server)
                                 + QStringLiteral(";UNLOCK TABLES;"));
        }
    } catch (...) {
        // If the insert failed, its UNLOCK TABLES may not have run, and the table lock would shut
        // other workstations out for as long as this session lasts. It goes before the named lock,
        // so the next workstation does not find dr_pz still locked.
        try {
            server.ExecuteDirect(QStringLiteral("UNLOCK TABLES"));
        } catch (const DbError &) {
        }
        release();
        throw;
    }
    release();
}

// Leaves the query open on the columns of the kind in sheet order. For real-estate invoices the
// left join keeps columns such as FKFMC1 even without an entry in bdjcb_zdlb; sfwk and datatype
// are then NULL, and TYPE=2 holds back the code columns. The other kinds use an inner join, so a
// row without an entry there drops out.
void OpenSheetColumns(TMySQLQuery &query, const QString &kind)
{
    query.Close();
    if (kind == kRealEstate)
        query.SetSQL(QStringLiteral(
            "SELECT A.*,B.SFWK,B.TYPE AS DATATYPE FROM dr_pz A LEFT JOIN bdjcb_zdlb B on A.tablename=B.tablename and "
            "A.fieldname=B.name WHERE a.drmc=:drmc AND A.TYPE=2 order by a.number "));
    else
        query.SetSQL(QStringLiteral(
            " select a.*,b.sfwk,b.type as datatype from dr_pz a,bdjcb_zdlb b where a.tablename=b.tablename and "
            "a.fieldname=b.name and a.drmc=:drmc order by a.number"));
    query.SetParam(QStringLiteral("drmc"), kind);
    query.Open();
}

// Expects a query opened by OpenSheetColumns, as sfwk and datatype come from its join.
QList<ImportColumn> ImportColumnsOf(TMySQLQuery &query)
{
    QList<ImportColumn> list;
    // The loop moves the cursor of the caller's query, so its position is noted here and restored
    // at the end.
    const int keep = query.RecNo();
    for (query.First(); !query.Eof(); query.Next()) {
        ImportColumn c;
        // Counted from the position in the result, not read from dr_pz.number; the two agree as
        // long as the join leaves no gap among the sheet columns.
        c.number = int(list.size()) + 1;
        c.tableName = query.FieldByName(QStringLiteral("tablename")).AsString();
        c.fieldName = query.FieldByName(QStringLiteral("fieldName")).AsString();
        c.checkType = query.FieldByName(QStringLiteral("checkoftype")).AsInteger();
        c.joinedField = query.FieldByName(QStringLiteral("joinedfield")).AsString();
        c.joinedTable = query.FieldByName(QStringLiteral("joinedtable")).AsString();
        c.showField = query.FieldByName(QStringLiteral("showField")).AsString();
        c.dataZD = query.FieldByName(QStringLiteral("dataZD")).AsInteger();
        c.listValues = query.FieldByName(QStringLiteral("listvalues")).AsString();
        c.nullable = query.FieldByName(QStringLiteral("sfwk")).AsString();
        c.dataType = query.FieldByName(QStringLiteral("datatype")).AsString();
        list.append(c);
    }
    query.SetRecNo(keep);
    return list;
}

// Reuses the given query, so a result opened in it before is lost, and leaves it open on the
// counted rows. With the built-in mapping the count equals the number of sheet columns. For
// construction invoices, 4 sheet columns and 6 code columns are marked as shown, which makes 10.
int ShownMappingRows(TMySQLQuery &query, const QString &kind)
{
    query.Close();
    query.SetSQL(QStringLiteral("select * from DR_PZ WHERE DRMC=:DRMC and show1 = 1 "));
    query.SetParam(QStringLiteral("DRMC"), kind);
    query.Open();
    return query.RecordCount();
}
