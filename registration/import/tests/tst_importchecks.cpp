/*
 * Runs the spreadsheet import against a test database: work rows go into temp_dr for operator 7,
 * the check, correction and insert functions work on them, and SQL reads back the marks or the
 * target tables. A mark is a string with one character per checked column, "1" for passed and "0"
 * for refused, or a lone "9" for a doubled person. The person test shows the full path: check the
 * columns, mark duplicates, run the final check, then insert. All tests share one database, so
 * each clears the work rows first, and the insert tests also empty the target tables they count.
 */
#include <QtTest>

#include "../../tests/registrationfixture.h"
#include "importchecks.h"
#include "importcorrection.h"
#include "importinsert.h"
#include "importmapping.h"
#include "mysqlquery.h"

// The validity marks, the duplicate persons and the final check of the work
// rows, and the four inserts of "开始导入", on the plain functions.
class TestImportChecks : public QObject {
    Q_OBJECT
    RegistrationFixture fx_;

    // Seeds and expected values go through this handle, while the functions under test get
    // server(), so results are judged by what the tables hold.
    TestDatabase &db() { return *fx_.db; }
    TMySQLServer &server() { return DM->mysqlsrvrUpdate; }
    // The tests use index 0 for persons, 1 for construction invoices and 2 for real-estate
    // invoices, so they depend on the order of ImportKinds().
    static QString kind(int i) { return ImportKinds()[i]; }

    // A work row of operator 7 from "zd1=text;zd2=text"; returns its id.
    QString addRow(const QString &cells)
    {
        // The operator is the one column set outside the cell list; an empty list therefore still
        // gives a valid row, with its zd columns left unset.
        QStringList names{"czyid"};
        QStringList values{"7"};
        // A semicolon always ends a cell, so a test value cannot contain one.
        for (const QString &cell : cells.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            // Only the first equals sign separates name and text, and every cell needs one.
            // "zd5=a=b" would store "a=b" in zd5.
            const qsizetype eq = cell.indexOf(QLatin1Char('='));
            names.append(cell.left(eq));
            // Apostrophes are doubled for the SQL literal only: O'Brien Rd is sent as 'O''Brien
            // Rd' and stored with a single apostrophe, which the check must then find.
            values.append(QLatin1Char('\'') + QString(cell.mid(eq + 1)).replace(QLatin1String("'"), QLatin1String("''"))
                          + QLatin1Char('\''));
        }
        // Both arguments are filled in by one arg() call, so a "%1" inside a cell text would not
        // be taken for a placeholder.
        db().exec(QStringLiteral("insert into temp_dr (%1) values (%2)").arg(names.join(','), values.join(',')));
        // The highest id is taken as the new row's, which holds as long as ids grow and nothing
        // else inserts in between.
        return db().value(QStringLiteral("select max(id) from temp_dr"));
    }
    // Deletes the rows of every operator, so the operator 8 row from listedColumns() does not
    // reach later tests.
    void clearRows() { db().exec(QStringLiteral("delete from temp_dr")); }
    QString mark(const QString &id, int markColumn)
    {
        // A row that was never marked reads as an empty string instead of NULL. The mark column
        // depends on the kind: zd15 for persons, zd17 for construction invoices.
        return db().value(QStringLiteral("select ifnull(zd%1,'') from temp_dr where id=%2").arg(markColumn).arg(id));
    }
    // Loads the column list from the database, as opposed to the hand-built columns of marks() and
    // listedColumns(), so tests using it also cover the stored mapping.
    QList<ImportColumn> sheetColumns(int k)
    {
        TMySQLQuery q(&server());
        OpenSheetColumns(q, kind(k));
        return ImportColumnsOf(q);
    }
    // A person row that passes every check when the number has 18 digits. Texts and codes travel
    // in separate cells, such as zd8=中国 with zd13=156, and zd16 is the sex code that ends up in
    // XB.
    QString person(const QString &zjh, const QString &name = QStringLiteral("张三"))
    {
        return QStringLiteral("zd1=身份证;zd2=%1;zd3=%2;zd4=男;zd8=中国;zd9=大学;zd11=20080101;zd12=10;zd13=156;"
                              "zd14=1;zd16=1")
            .arg(zjh, name);
    }

private slots:
    void initTestCase()
    {
        // If this fails, Qt Test runs none of the test functions, so they may rely on the database
        // being there.
        QVERIFY(fx_.setUp());
        PrepareImportTables(server());
        // Number ranges for the invoice checks: a run from 1000 to 1999 and a stock of ten from
        // 5000 to 5009, both under code 101 and ZGBM 1. So 1500 and 5005 are covered while 3000
        // lies in neither.
        db().exec(QStringLiteral(
            "insert into bdc_lsfply (GUID, FPBM, ZGBM, QSHM, ZZHM) values ('run', 101, 1, 1000, 1999);"
            "insert into bdc_pjjc (PJLX, PJBM, ZGBM, QSHM, JCSJ, ZZHM, CZYBM, CZSJ) values (1, 101, 1, 5000, 10, 5009, 7, 0);"));
    }

    // One cell's mark character by check type, dictionary type and the row's
    // other cells.
    void marks_data()
    {
        // The order here must match the order in which every newRow() streams its values. number
        // is the zd column under test; dataZD names the column holding its dictionary code, or 0
        // for none.
        QTest::addColumn<int>("kindIndex");
        QTest::addColumn<int>("checkType");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("dataZD");
        QTest::addColumn<QString>("cells");
        QTest::addColumn<QString>("expected");
        // Computed at run time so that the date stays in the future on whatever day the test runs.
        const QString tomorrow = QDate::currentDate().addDays(1).toString(QStringLiteral("yyyyMMdd"));
        // The text has eight digits but day 00 does not exist, so length and digits alone are not
        // enough to pass.
        QTest::newRow("date 19010100") << 0 << 3 << "INT(11)" << 11 << 0 << "zd11=19010100" << "0";
        QTest::newRow("date tomorrow") << 0 << 3 << "INT(11)" << 11 << 0 << ("zd11=" + tomorrow) << "0";
        QTest::newRow("date 20080101") << 0 << 3 << "INT(11)" << 11 << 0 << "zd11=20080101" << "1";
        // 2008 is a leap year, yet February still ends on the 29th.
        QTest::newRow("date 20080230") << 0 << 3 << "INT(11)" << 11 << 0 << "zd11=20080230" << "0";
        // Check type 13 depends on the certificate type in zd12. With code 10, 17 characters are
        // too few and a hyphen spoils 18; with code 20 the same 17 characters pass further down.
        QTest::newRow("type 10, 17 characters") << 0 << 13 << "VARCHAR(30)" << 2 << 0 << "zd12=10;zd2=11010120080101001" << "0";
        QTest::newRow("type 10, 18 with hyphen") << 0 << 13 << "VARCHAR(30)" << 2 << 0 << "zd12=10;zd2=11010120080101-011" << "0";
        QTest::newRow("type 10, 18 digits") << 0 << 13 << "VARCHAR(30)" << 2 << 0 << "zd12=10;zd2=110101200801010011" << "1";
        // The mapping rows' plain text check on the certificate number.
        QTest::newRow("type 10, 17 characters, text check") << 0 << 2 << "VARCHAR(30)" << 2 << 0 << "zd12=10;zd2=11010120080101001" << "0";
        QTest::newRow("type 20, text check") << 0 << 2 << "VARCHAR(30)" << 2 << 0 << "zd12=20;zd2=11010120080101001" << "1";
        // Other certificates than the identity card keep the plain text rule.
        QTest::newRow("passport with hyphen") << 0 << 2 << "VARCHAR(30)" << 2 << 0 << "zd12=20;zd2=E-1234567" << "1";
        QTest::newRow("passport with apostrophe") << 0 << 2 << "VARCHAR(30)" << 2 << 0 << "zd12=20;zd2=E'1234567" << "0";
        QTest::newRow("passport with comma") << 0 << 2 << "VARCHAR(30)" << 2 << 0 << "zd12=20;zd2=E1,234567" << "0";
        QTest::newRow("passport with question mark") << 0 << 2 << "VARCHAR(30)" << 2 << 0 << "zd12=20;zd2=E1234567?" << "0";
        // Nine characters against VARCHAR(8): the limit is read from the declared type, not fixed
        // in the check.
        QTest::newRow("passport longer than its column") << 0 << 2 << "VARCHAR(8)" << 2 << 0 << "zd12=20;zd2=E12345678" << "0";
        // With zd12 unset the number falls under the plain text rule, which refuses the
        // apostrophe.
        QTest::newRow("no type, apostrophe") << 0 << 2 << "VARCHAR(30)" << 2 << 0 << "zd2=O'12" << "0";
        QTest::newRow("type 10, 18 digits, text check") << 0 << 2 << "VARCHAR(30)" << 2 << 0 << "zd12=10;zd2=110101200801010011" << "1";
        QTest::newRow("type 20, 17 characters") << 0 << 13 << "VARCHAR(30)" << 2 << 0 << "zd12=20;zd2=11010120080101001" << "1";
        // DECIMAL(16,2) leaves 16 - 2 = 14 whole digits and two decimals. The third decimal of
        // 12.345 would be lost, so it is refused, while the one in 12.340 is a zero and passes.
        QTest::newRow("12.345 in DECIMAL(16,2)") << 1 << 2 << "DECIMAL(16,2)" << 8 << 0 << "zd8=12.345" << "0";
        QTest::newRow("12.34") << 1 << 2 << "DECIMAL(16,2)" << 8 << 0 << "zd8=12.34" << "1";
        QTest::newRow("12") << 1 << 2 << "DECIMAL(16,2)" << 8 << 0 << "zd8=12" << "1";
        QTest::newRow("12.340") << 1 << 2 << "DECIMAL(16,2)" << 8 << 0 << "zd8=12.340" << "1";
        // The sign and the leading zeros do not count: 00012345678901234 comes down to 14 digits,
        // which just fits.
        QTest::newRow("14 whole digits") << 1 << 2 << "DECIMAL(16,2)" << 8 << 0 << "zd8=-00012345678901234.5" << "1";
        QTest::newRow("15 whole digits") << 1 << 2 << "DECIMAL(16,2)" << 8 << 0 << "zd8=123456789012345.5" << "0";
        QTest::newRow("15 whole, no point") << 1 << 2 << "DECIMAL(16,2)" << 8 << 0 << "zd8=+123456789012345" << "0";
        // MySQL reads a bare DECIMAL as DECIMAL(10,0), so these eleven digits are one too many.
        QTest::newRow("DECIMAL alone") << 1 << 2 << "DECIMAL" << 8 << 0 << "zd8=12345678901" << "0";
        // An empty cell is refused for DECIMAL and INT but accepted for VARCHAR, as the empty rows
        // below show.
        QTest::newRow("empty amount") << 1 << 2 << "DECIMAL(16,2)" << 8 << 0 << "" << "0";
        QTest::newRow("text amount") << 1 << 2 << "DECIMAL(16,2)" << 8 << 0 << "zd8=12元" << "0";
        // A Chinese character counts as two toward the declared length: 15 make 30 and fit, 16
        // make 32 and do not.
        QTest::newRow("15 Chinese in VARCHAR(30)") << 0 << 2 << "VARCHAR(30)" << 3 << 0 << ("zd3=" + QString(15, QChar(u'张'))) << "1";
        QTest::newRow("16 Chinese in VARCHAR(30)") << 0 << 2 << "VARCHAR(30)" << 3 << 0 << ("zd3=" + QString(16, QChar(u'张'))) << "0";
        QTest::newRow("apostrophe") << 0 << 2 << "VARCHAR(30)" << 5 << 0 << "zd5=O'Brien Rd" << "0";
        QTest::newRow("comma") << 0 << 2 << "VARCHAR(30)" << 5 << 0 << "zd5=a,b" << "0";
        QTest::newRow("empty text") << 0 << 2 << "VARCHAR(30)" << 5 << 0 << "" << "1";
        // One more than 2147483647, the largest value of a signed 32-bit INT.
        QTest::newRow("INT too large") << 0 << 2 << "INT(11)" << 5 << 0 << "zd5=2147483648" << "0";
        QTest::newRow("INT negative") << 0 << 2 << "INT(11)" << 5 << 0 << "zd5=-5" << "1";
        QTest::newRow("INT empty") << 0 << 2 << "INT(11)" << 5 << 0 << "" << "0";
        // Check type 1 goes by the code in the dataZD column: the same text "x" passes with
        // zd12=10 and fails when zd12 is unset.
        QTest::newRow("code found") << 0 << 1 << "INT(11)" << 1 << 12 << "zd1=x;zd12=10" << "1";
        QTest::newRow("code missing") << 0 << 1 << "INT(11)" << 1 << 12 << "zd1=x" << "0";
        QTest::newRow("sex") << 0 << 4 << "" << 4 << 0 << "zd4=男" << "1";
        QTest::newRow("sex unknown") << 0 << 4 << "" << 4 << 0 << "zd4=M" << "0";
        // Invoice numbers: a self-issued one must lie in a run or the stock.
        QTest::newRow("self-issued in a run") << 1 << 6 << "" << 4 << 0 << "zd4=1500;zd12=101;zd13=1;zd15=2" << "1";
        // zd15=2 stands for self-issued, and zd12 and zd13 must match the seeded code and ZGBM.
        // 5005 is found in the stock range 5000 to 5009, whereas 3000 in the next row is in no
        // range.
        QTest::newRow("self-issued in stock") << 1 << 6 << "" << 4 << 0 << "zd4=5005;zd12=101;zd13=1;zd15=2" << "1";
        QTest::newRow("self-issued outside") << 1 << 6 << "" << 4 << 0 << "zd4=3000;zd12=101;zd13=1;zd15=2" << "0";
        // With zd15 at 1 or 3 the ranges are not consulted, so 3000 passes; the number must still
        // be whole, which is why 15a fails.
        QTest::newRow("by the tax office outside") << 1 << 6 << "" << 4 << 0 << "zd4=3000;zd12=101;zd13=1;zd15=1" << "1";
        QTest::newRow("on behalf outside") << 1 << 6 << "" << 4 << 0 << "zd4=3000;zd12=101;zd13=1;zd15=3" << "1";
        QTest::newRow("number not whole") << 1 << 6 << "" << 4 << 0 << "zd4=15a;zd12=101;zd13=1;zd15=1" << "0";
        // The same rule for real estate, read from other cells: zd25 is the invoice code, zd26 the
        // ZGBM and zd34 the issuing mark.
        QTest::newRow("real estate self-issued") << 2 << 6 << "" << 4 << 0 << "zd4=3000;zd25=101;zd26=1;zd34=2" << "0";
        // Shares of real-estate payers.
        const QString sixtyForty = "zd8=甲;zd9=1;zd10=60;zd11=乙;zd12=2;zd13=40";
        // The payers' names sit in zd8, zd11 and zd14, their shares in zd10, zd13 and zd16. The
        // filled shares must total 100, here 60 + 40, and an empty share is fine while its payer
        // is empty too.
        QTest::newRow("60/40 share 1") << 2 << 11 << "" << 10 << 0 << sixtyForty << "1";
        QTest::newRow("60/40 share 2") << 2 << 11 << "" << 13 << 0 << sixtyForty << "1";
        QTest::newRow("60/40 share 3 empty") << 2 << 11 << "" << 16 << 0 << sixtyForty << "1";
        const QString sixtyThirty = "zd8=甲;zd9=1;zd10=60;zd11=乙;zd12=2;zd13=30";
        // 60 + 30 gives 90, so both filled shares are marked, not just one; the empty third has no
        // payer and stays good.
        QTest::newRow("60/30 share 1") << 2 << 11 << "" << 10 << 0 << sixtyThirty << "0";
        QTest::newRow("60/30 share 2") << 2 << 11 << "" << 13 << 0 << sixtyThirty << "0";
        QTest::newRow("60/30 share 3 empty") << 2 << 11 << "" << 16 << 0 << sixtyThirty << "1";
        // Payer 3 is named, so the share is required even though share 1 already makes 100.
        QTest::newRow("share 3 empty with a payer") << 2 << 11 << "" << 16 << 0 << "zd10=100;zd14=丙" << "0";
        // Payers: payer 1 needs a type; payer 2 none at all or with a type.
        QTest::newRow("payer 1 without type") << 2 << 8 << "" << 8 << 0 << "zd8=甲" << "0";
        // zd27 holds the type of payer 1. Payer 1 is mandatory, whereas payer 2 may be missing
        // altogether, as the next row shows.
        QTest::newRow("payer 1 with type") << 2 << 8 << "" << 8 << 0 << "zd8=甲;zd27=10" << "1";
        QTest::newRow("no payer 2") << 2 << 8 << "" << 11 << 0 << "" << "1";
        QTest::newRow("payer 2 without type") << 2 << 8 << "" << 11 << 0 << "zd11=乙" << "0";
    }
    void marks()
    {
        QFETCH(int, kindIndex);
        QFETCH(int, checkType);
        QFETCH(QString, type);
        QFETCH(int, number);
        QFETCH(int, dataZD);
        QFETCH(QString, cells);
        QFETCH(QString, expected);
        // Each data row starts from an empty table, so the mark read below can only come from its
        // own cells.
        clearRows();
        const QString id = addRow(cells);
        ImportColumn c;
        c.number = number;
        c.checkType = checkType;
        c.dataType = type;
        c.dataZD = dataZD;
        if (kindIndex == 0 && number == 2) {  // the persons' certificate number, as the mapping names it
            c.tableName = QStringLiteral("bdc_zrrxxb");
            c.fieldName = QStringLiteral("ZJH");
        }
        // With no column list and no row id, all given columns are checked for all rows of the
        // operator. Only one column is given, so the mark is a single character whatever the
        // column's number.
        CheckColumns(server(), kind(kindIndex), {c}, QStringLiteral("7"));
        QCOMPARE(mark(id, MarkColumnOf(kind(kindIndex))), expected);
    }

    // A re-check of listed columns replaces only their characters; another
    // operator's rows are left alone.
    void listedColumns()
    {
        clearRows();
        // The old mark is all zeros so that a changed character shows which columns were checked
        // again. Column 2 holds a comma and must fail.
        const QString id = addRow(QStringLiteral("zd1=a;zd2=x,y;zd3=c;zd15=000"));
        db().exec(QStringLiteral("insert into temp_dr (czyid, zd1, zd15) values (8, 'a', '000')"));
        QList<ImportColumn> columns;
        for (int i = 1; i <= 3; ++i) {
            ImportColumn c;
            c.number = i;
            c.checkType = 2;
            c.dataType = QStringLiteral("VARCHAR(10)");
            columns.append(c);
        }
        CheckColumns(server(), kind(0), columns, QStringLiteral("7"), {1, 2}, id);
        // Column 1 turned to 1, column 2 stays 0 for its comma, and column 3 keeps its old 0
        // although "c" would pass, because it was not listed.
        QCOMPARE(mark(id, 15), QStringLiteral("100"));
        // A "9" has no character per column to replace, so the next check must rebuild the full
        // mark even though it lists column 1 only.
        db().exec(QStringLiteral("update temp_dr set zd15='9' where id=%1").arg(id));
        CheckColumns(server(), kind(0), columns, QStringLiteral("7"), {1});
        QCOMPARE(mark(id, 15), QStringLiteral("101"));  // the whole mark
        // The operator 8 row would pass as well; its unchanged 000 proves that checks stay within
        // the operator's own rows.
        QCOMPARE(db().value(QStringLiteral("select zd15 from temp_dr where czyid=8")), QStringLiteral("000"));
    }

    // Doubled persons turn "9", the final check stops, a correction of one
    // clears both; an existing person stops the check; then the insert.
    void personsCheckedAndImported()
    {
        clearRows();
        const QList<ImportColumn> columns = sheetColumns(0);
        QCOMPARE(columns.size(), 11);
        const QString a = addRow(person(QStringLiteral("110101200801010011")));
        // Same number as the first row but another name: the two count as doubled by their
        // certificate number.
        const QString b = addRow(person(QStringLiteral("110101200801010011"), QStringLiteral("李四")));
        const QString c = addRow(person(QStringLiteral("110101200801010022"), QStringLiteral("王五"))
                                    .replace(QStringLiteral("zd4=男"), QStringLiteral("zd4=女"))
                                    .replace(QStringLiteral("zd16=1"), QStringLiteral("zd16=0")));
        CheckColumns(server(), kind(0), columns, QStringLiteral("7"));
        // Runs after CheckColumns because it replaces the finished marks of doubled rows with "9";
        // the row with its own number keeps its eleven characters.
        MarkDuplicatePersons(server(), kind(0), columns, QStringLiteral("7"));
        QCOMPARE(mark(a, 15), QStringLiteral("9"));
        QCOMPARE(mark(b, 15), QStringLiteral("9"));
        QCOMPARE(mark(c, 15), QStringLiteral("11111111111"));
        FinalCheckResult r = FinalCheck(server(), kind(0), QStringLiteral("7"));
        QCOMPARE(r.message, QStringLiteral("导入数据本身重复，请修正！"));
        // Both rows are doubled, and the one with the lower id is reported.
        QCOMPARE(r.rowId, a);

        db().exec(QStringLiteral("update temp_dr set zd2='110101200801010033' where id=%1").arg(b));
        // Only the corrected row is checked here. The first row still holds its "9" until the next
        // call finds it no longer doubled and restores its full mark.
        CheckColumns(server(), kind(0), columns, QStringLiteral("7"), {2}, b);
        MarkDuplicatePersons(server(), kind(0), columns, QStringLiteral("7"));
        QCOMPARE(mark(a, 15), QStringLiteral("11111111111"));
        QCOMPARE(mark(b, 15), QStringLiteral("11111111111"));
        QVERIFY(FinalCheck(server(), kind(0), QStringLiteral("7")).passed());

        // Spoils the birth date of one row. All rows are checked again on column 11, yet only this
        // one may be reported.
        db().exec(QStringLiteral("update temp_dr set zd11='19010100' where id=%1").arg(c));
        CheckColumns(server(), kind(0), columns, QStringLiteral("7"), {11});
        r = FinalCheck(server(), kind(0), QStringLiteral("7"));
        QCOMPARE(r.message, QStringLiteral("数据不合法，请修正！"));
        QCOMPARE(r.rowId, c);
        db().exec(QStringLiteral("update temp_dr set zd11='19991231' where id=%1").arg(c));
        CheckColumns(server(), kind(0), columns, QStringLiteral("7"), {11});

        // The marks stay good this time: the stop comes from comparing the work rows with the
        // persons already stored, by number, since name and birth date differ.
        db().exec(QStringLiteral("insert into BDC_ZRRXXB (XM, ZJLXBM, ZJH, XB, GJBM, WHCDBM, CSRQ) values "
                                 "('旧', 10, '110101200801010033', 1, 156, 1, 20000101)"));
        r = FinalCheck(server(), kind(0), QStringLiteral("7"));
        QCOMPARE(r.message, QStringLiteral("导入的自然人信息证件号重复，请修正！"));
        QCOMPARE(r.rowId, b);
        db().exec(QStringLiteral("delete from BDC_ZRRXXB"));
        QVERIFY(FinalCheck(server(), kind(0), QStringLiteral("7")).passed());

        QCOMPARE(ImportPersons(server(), QStringLiteral("7")), 3);
        // Sorted by certificate number, so the corrected row comes last. 王五0219991231156 reads as
        // name, XB 0 from zd16, CSBJ 2, birth date 19991231 and country 156.
        QCOMPARE(db().value(QStringLiteral("select group_concat(concat(XM,XB,CSBJ,CSRQ,GJBM) order by ZJH) from BDC_ZRRXXB")),
                 QStringLiteral("张三1220080101156,王五0219991231156,李四1220080101156"));
        // The work rows survive an import, so a second call meets the same persons again. It must
        // throw and leave the count at 3.
        QVERIFY_THROWS_EXCEPTION(DbError, ImportPersons(server(), QStringLiteral("7")));
        QCOMPARE(db().count(QStringLiteral("select count(*) from BDC_ZRRXXB")), 3);
    }

    // Corrections of construction invoices: the issuing mark re-checks the
    // number, a new name empties the code, an all-rows correction changes
    // every row holding the old value.
    void constructionCorrections()
    {
        clearRows();
        const QString kindText = kind(1);
        const QList<ImportColumn> columns = sheetColumns(1);
        QCOMPARE(columns.size(), 10);
        // Text columns 1, 2, 3, 6, 7 and 9 have their codes in zd11 to zd16, in that order. Number
        // 3000 is in no seeded range and passes only because zd15 is 1.
        const QString row = QStringLiteral("zd1=一号楼;zd11=P1;zd2=建筑发票;zd12=101;zd3=8800;zd13=1;zd4=3000;zd5=1;"
                                           "zd6=门征户甲;zd14=W001;zd7=税务机关代开;zd15=1;zd8=10.00;zd9=进度款;zd16=3;"
                                           "zd10=20240101");
        const QString a = addRow(row);
        const QString b = addRow(row);
        const QString other = addRow(QString(row).replace(QStringLiteral("一号楼;zd11=P1"), QStringLiteral("二号楼;zd11=P2")));
        CheckColumns(server(), kindText, columns, QStringLiteral("7"));
        QCOMPARE(mark(a, 17), QStringLiteral("1111111111"));

        CorrectionTarget target;
        target.column = 7;
        target.rowId = a;
        // The text and its code are changed together; changing zd7 alone would leave zd15 at 1 and
        // the number check would still pass.
        CorrectRows(server(), kindText, QStringLiteral("7"), target, {{7, QStringLiteral("企业自开")}, {15, QStringLiteral("2")}});
        QCOMPARE(RecheckColumns(kindText, 7), (QList<int>{4, 7}));
        CheckColumns(server(), kindText, columns, QStringLiteral("7"), RecheckColumns(kindText, 7), a);
        // Character 4 fell to 0: with zd15 now 2, number 3000 has to be in a run or the stock and
        // is not. The twin row was not the target and keeps its mark.
        QCOMPARE(mark(a, 17), QStringLiteral("1110111111"));
        QCOMPARE(mark(b, 17), QStringLiteral("1111111111"));

        target.column = 2;
        // The target still names the first row. The number in zd3 and its code in zd13 belonged to
        // the old invoice name, so both become NULL, shown as "~" below.
        CorrectRows(server(), kindText, QStringLiteral("7"), target, {{2, QStringLiteral("另一发票")}, {12, QStringLiteral("102")}});
        QCOMPARE(db().value(QStringLiteral("select concat(zd12,'/',ifnull(zd3,'~'),'/',ifnull(zd13,'~')) from temp_dr "
                                           "where id=%1").arg(a)),
                 QStringLiteral("102/~/~"));
        CheckColumns(server(), kindText, columns, QStringLiteral("7"), RecheckColumns(kindText, 2), a);
        // Character 3 fails because its code is gone; character 4 was already 0.
        QCOMPARE(mark(a, 17), QStringLiteral("1100111111"));
        QCOMPARE(FinalCheck(server(), kindText, QStringLiteral("7")).rowId, a);

        // All rows holding "一号楼", with their codes; the other project stays.
        CorrectionTarget all;
        // With no rowId set, oldValue selects the rows, so both rows of the first project change
        // and the third does not.
        all.column = 1;
        all.oldValue = QStringLiteral("一号楼");
        CorrectRows(server(), kindText, QStringLiteral("7"), all, {{1, QStringLiteral("三号楼")}, {11, QStringLiteral("P3")}});
        QCOMPARE(db().value(QStringLiteral("select group_concat(concat(zd1,zd11) order by id) from temp_dr")),
                 QStringLiteral("三号楼P3,三号楼P3,二号楼P2"));
        Q_UNUSED(other);

        // An apostrophe in a value is bound, never part of the statement.
        target.column = 8;
        CorrectRows(server(), kindText, QStringLiteral("7"), target, {{8, QStringLiteral("1'; drop table temp_dr; --")}});
        CheckColumns(server(), kindText, columns, QStringLiteral("7"), {8}, a);
        // Character 8 sits at index 7. It is 0 because the text is no amount, and being able to
        // read it shows that temp_dr still exists.
        QCOMPARE(mark(a, 17).mid(7, 1), QStringLiteral("0"));

        DeleteWorkRow(server(), QStringLiteral("7"), a);
        QCOMPARE(db().count(QStringLiteral("select count(*) from temp_dr")), 2);
    }

    void constructionInvoices()
    {
        clearRows();
        db().exec(QStringLiteral("delete from fp_bdc_zb; delete from fp_bdc_pmmx; delete from fp_bdc_jyfxx"));
        // Three lines of one invoice: same number and code, line numbers 1 to 3 and amounts
        // 100.50, 200.50 and 300.50.
        for (int i = 1; i <= 3; ++i)
            addRow(QStringLiteral("zd4=1500;zd5=") + QString::number(i) + QStringLiteral(";zd8=") + QString::number(i)
                   + QStringLiteral("00.50;zd6=付款甲;zd10=20240102;zd11=P1;zd12=101;zd13=1;zd14=W001;zd15=2;zd16=4"));
        // Without the own unit nothing is written.
        db().exec(QStringLiteral("update BDC_SWDJZB set MZHBJ=4 where QYNM='OWN'"));
        // The own unit is the BDC_SWDJZB row with MZHBJ 5. It is the receiving party of every
        // invoice, so the import must throw without it, before leaving any head row.
        QVERIFY_THROWS_EXCEPTION(DbError, ImportConstructionInvoices(server(), QStringLiteral("7")));
        db().exec(QStringLiteral("update BDC_SWDJZB set MZHBJ=5 where QYNM='OWN'"));
        QCOMPARE(db().count(QStringLiteral("select count(*) from fp_bdc_zb")), 0);

        // The result counts invoices, not work rows: three lines make one head.
        QCOMPARE(ImportConstructionInvoices(server(), QStringLiteral("7")), 1);
        // concat_ws skips NULL values, so a column left NULL would shorten this list and fail the
        // comparison.
        QCOMPARE(db().value(QStringLiteral("select concat_ws(',',FPHM,FPBM,ZGBM,XMLB,KPBJ,zfrq,ZFBJ,BLBJ,CZRQ,czybm,CSBJ) "
                                           "from fp_bdc_zb")),
                 QStringLiteral("1500,101,1,200,2,99991231,0,1,20240102,7,2"));
        QCOMPARE(db().value(QStringLiteral("select group_concat(concat(XH,':',JE,':',JSXMBM,':',xmnm) order by XH) "
                                           "from fp_bdc_pmmx")),
                 QStringLiteral("1:100.50:4:P1,2:200.50:4:P1,3:300.50:4:P1"));
        // The payer takes number 1 with FKFBJ 1, and the own unit follows as number 2 with FKFBJ
        // 0.
        QCOMPARE(db().value(QStringLiteral("select group_concat(concat_ws(':',XH,QYNM_FKF,MC,FKFBJ,BL) order by XH) "
                                           "from fp_bdc_jyfxx")),
                 QStringLiteral("1:W001:付款甲:1:1.000000,2:OWN:本单位:0:1.000000"));
        // The work rows are still there after the import, so the final check now meets the invoice
        // that was just written.
        FinalCheckResult r = FinalCheck(server(), kind(1), QStringLiteral("7"));
        QCOMPARE(r.message, QStringLiteral("导入的发票信息已经存在，请修正！"));
    }

    void realEstateInvoices()
    {
        clearRows();
        db().exec(QStringLiteral(
            "delete from fp_bdc_zb; delete from fp_bdc_pmmx; delete from fp_bdc_jyfxx; delete from bdc_fcbgb;"
            "delete from bdc_djbgqkb; delete from bdc_fcdjb;"
            "insert into bdc_fcdjb (FCNM, FCLXBM, DZBM, FH, JZMJ, CZYBM, CZRQ, BDCXMNM, FCSX) values "
            "('H1', 1, 1, '101', 80, 7, 20200101, 'X1', 1), ('H2', 1, 1, '102', 80, 7, 20200101, 'X1', 1),"
            "('H3', 1, 1, '103', 80, 7, 20200101, 'X1', 1)"));
        // Cells common to all three invoices. The rows below add the number, payers, shares, area,
        // amount, house in zd33 and payment kind in zd36.
        const QString head = QStringLiteral("zd23=20240102;zd24=X1;zd25=101;zd26=1;zd34=1;zd35=1;zd20=0;");
        // 60/40 of a final payment of 1000.00.
        addRow(head + QStringLiteral("zd4=1600;zd5=1;zd8=甲;zd10=60;zd27=10;zd28=ID1;zd11=乙;zd13=40;zd29=10;zd30=ID2;"
                                     "zd19=88.5;zd21=1000.00;zd33=H1;zd36=30"));
        // 33/33/34 of 100.00, the second an enterprise picked as payer.
        addRow(head + QStringLiteral("zd4=1601;zd5=1;zd8=甲;zd10=33;zd27=10;zd28=ID1;zd11=乙企业;zd13=33;zd29=-1;"
                                     "zd30=W001;zd14=丙;zd16=34;zd31=10;zd32=ID3;zd19=70;zd21=100.00;zd33=H2;zd36=40"));
        // A payment below 30: no owner change.
        addRow(head + QStringLiteral("zd4=1602;zd5=1;zd8=甲;zd10=100;zd27=10;zd28=ID1;zd19=60;zd21=50.00;zd33=H3;zd36=10"));

        // A failing change-log insert leaves nothing of the kind.
        db().exec(QStringLiteral("create trigger fail_log before insert on bdc_djbgqkb for each row "
                                 "signal sqlstate '45000' set message_text='forced'"));
        // The log insert fails after work on the other tables may have been done; the counts and
        // the house state below show that all of it is rolled back.
        QVERIFY_THROWS_EXCEPTION(DbError, ImportRealEstateInvoices(server(), QStringLiteral("7")));
        // The trigger has to go before the next import, which writes the same log table.
        db().exec(QStringLiteral("drop trigger fail_log"));
        for (const char *table : {"fp_bdc_zb", "fp_bdc_pmmx", "fp_bdc_jyfxx", "bdc_fcbgb", "bdc_djbgqkb"})
            QCOMPARE(db().count(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))), 0);
        QCOMPARE(db().value(QStringLiteral("select FCSX from bdc_fcdjb where FCNM='H1'")), QStringLiteral("1"));

        QCOMPARE(ImportRealEstateInvoices(server(), QStringLiteral("7")), 3);
        QCOMPARE(db().count(QStringLiteral("select count(*) from fp_bdc_pmmx")), 3);
        // ifnull puts "-" in place of NULL, which concat_ws would otherwise drop, shifting the
        // fields. Shares become fractions, 60 to 0.600000, and the own unit takes the number after
        // the last payer.
        QCOMPARE(db().value(QStringLiteral(
                     "select group_concat(concat_ws(':',XH,ifnull(QYNM_FKF,'-'),ifnull(ZJH_FKF,'-'),ifnull(ZJLXBM_FKF,'-'),"
                     "MC,FKFBJ,BL) order by XH separator ',') from fp_bdc_jyfxx where FPHM=1600")),
                 QStringLiteral("1:-:ID1:10:甲:1:0.600000,2:-:ID2:10:乙:1:0.400000,3:OWN:-:-:本单位:0:1.000000"));
        // The price is split by share: 60 percent of 1000.00 is 600.00 and 40 percent is 400.00,
        // while the own unit's row carries the full amount.
        QCOMPARE(db().value(QStringLiteral("select group_concat(concat_ws(':',XH,ifnull(QYNM,'-'),ZRFBJ,ZRJG) order by XH) "
                                           "from bdc_fcbgb where FCNM='H1'")),
                 QStringLiteral("1:-:2:600.00,2:-:2:400.00,3:OWN:1:1000.00"));
        // The enterprise picked with zd29=-1 is stored by its QYNM W001 and without a certificate
        // type; the persons are stored the other way round.
        QCOMPARE(db().value(QStringLiteral("select group_concat(concat_ws(':',XH,ifnull(QYNM,'-'),ifnull(ZJLXBM,'-'),ZRJG) "
                                           "order by XH) from bdc_fcbgb where FCNM='H2'")),
                 QStringLiteral("1:-:10:33.00,2:W001:-:33.00,3:-:10:34.00,4:OWN:-:100.00"));
        // The first two houses move to FCSX 2 and take their area from zd19. H3 keeps 80 although
        // its row says 60, because its payment kind 10 is below 30.
        QCOMPARE(db().value(QStringLiteral("select group_concat(concat_ws(':',FCNM,FCSX,JZMJ) order by FCNM) from bdc_fcdjb")),
                 QStringLiteral("H1:2:88.5000,H2:2:70.0000,H3:1:80.0000"));
        QCOMPARE(db().count(QStringLiteral("select count(*) from bdc_fcbgb where FCNM='H3'")), 0);
        QCOMPARE(db().value(QStringLiteral("select group_concat(concat_ws(':',NM,BGBM,CSBJ) order by XH) from bdc_djbgqkb")),
                 QStringLiteral("H1:BDC_FCDJB:2,H2:BDC_FCDJB:2"));
    }

    void houses()
    {
        clearRows();
        db().exec(QStringLiteral("delete from bdc_fcdjb"));
        addRow(QStringLiteral("zd4=201;zd5=90.5;zd7=X1;zd8=1;zd9=5;zd10=1"));
        // Same house number, project and address code as the row before. The differing area does
        // not make it another house.
        addRow(QStringLiteral("zd4=201;zd5=91;zd7=X1;zd8=1;zd9=5;zd10=2"));
        QCOMPARE(ImportHouses(server(), QStringLiteral("7")).stop, QStringLiteral("导入的记录本身有重复记录存在！"));
        QCOMPARE(db().count(QStringLiteral("select count(*) from bdc_fcdjb")), 0);

        // The inner select is wrapped as t because MySQL refuses to update a table that its own
        // subquery reads directly. Only the second row becomes 202.
        db().exec(QStringLiteral("update temp_dr set zd4='202' where id=(select max(id) from (select id from temp_dr) t)"));
        db().exec(QStringLiteral("insert into bdc_fcdjb (FCNM, FCLXBM, DZBM, FH, JZMJ, CZYBM, CZRQ, BDCXMNM) values "
                                 "('OLD', 1, 5, '202', 80, 7, 20200101, 'X1')"));
        // The work rows no longer clash with each other, so the stop now comes from the stored
        // house and names its number.
        QCOMPARE(ImportHouses(server(), QStringLiteral("7")).stop, QStringLiteral("导入的房号已经存在！  房号：202"));
        db().exec(QStringLiteral("delete from bdc_fcdjb"));

        const HouseImportResult r = ImportHouses(server(), QStringLiteral("7"));
        // An empty stop text means the import went through; count is meaningful in that case.
        QCOMPARE(r.stop, QString());
        QCOMPARE(r.count, 2);
        // The last ten digits of FCNM are a running number that follows the order of the work
        // rows. FCSX comes from zd10, giving 1 and 2.
        QCOMPARE(db().value(QStringLiteral("select group_concat(concat_ws(':',right(FCNM,10),FH,JZMJ,FCSX,CSBJ,CZYBM) "
                                           "order by FCNM) from bdc_fcdjb")),
                 QStringLiteral("0000000001:201:90.5000:1:2:7,0000000002:202:91.0000:2:2:7"));
        QCOMPARE(db().value(QStringLiteral("select count(*) from bdc_fcdjb where length(FCNM)=40 and FCNM like '10%'")),
                 QStringLiteral("2"));
        // Open as every reader of houses takes it (sale, split, duplicate
        // checks), and a second import of the same houses is refused.
        QCOMPARE(db().value(QStringLiteral("select group_concat(distinct ZXRQ) from bdc_fcdjb")), QStringLiteral("99991231"));
        // Both houses exist by now, and the message names the first one. The count below shows
        // that nothing was added.
        QCOMPARE(ImportHouses(server(), QStringLiteral("7")).stop, QStringLiteral("导入的房号已经存在！  房号：201"));
        QCOMPARE(db().count(QStringLiteral("select count(*) from bdc_fcdjb")), 2);
    }

    // Releases dm once the last test is done, ahead of the other fixture members, which go with
    // the test object.
    void cleanupTestCase() { fx_.dm.reset(); }
};

// The moc include after it is required because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestImportChecks)
#include "tst_importchecks.moc"
