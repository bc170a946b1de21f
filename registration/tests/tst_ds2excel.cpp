/*
 * Checks the spreadsheet writer byte for byte, first into a memory buffer and then into files. The
 * expected sheets are put together from an opening record, cell records and a closing record, in
 * row and column order. The file tests cover what surrounds the bytes: the query's current row,
 * the replacement of an existing file, a failed export and the row limit. The queries mostly
 * select constants, so they need the connection but none of the fixture's rows.
 */
#include <QtTest>

#include <QBuffer>

#include "biffwriter.h"
#include "datamodule.h"
#include "ds2excel.h"
#include "registrationfixture.h"

// The grid-to-.xls writer: the bytes of whole sheets and the file it replaces.
class TestDS2Excel : public QObject {
    Q_OBJECT
    RegistrationFixture fx_;

    static QByteArray bof() { return QByteArray::fromHex("090808000000100000000000"); }
    static QByteArray eof() { return QByteArray::fromHex("0a000000"); }
    // Expected cells come from biff's own record functions, so the comparisons test which cells
    // are written, where and in which order; the layout itself is pinned by the hex check in
    // sheets.
    static QByteArray blank(int row, int col) { return biff::BlankRecord(quint16(row), quint16(col)); }
    static QByteArray label(int row, int col, const QString &t) { return biff::LabelRecord(quint16(row), quint16(col), t); }

private slots:
    void initTestCase() { QVERIFY(fx_.setUp()); }

    void sheets_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("columns");
        QTest::addColumn<bool>("titles");
        QTest::addColumn<QByteArray>("bytes");
        const QString three = QStringLiteral("select 'a' A, '' B, '房' C");
        // The condition is false for every row, so the query has columns but no data and only the
        // title row remains.
        QTest::newRow("empty dataset, three titles")
            << QStringLiteral("select 1 A, 2 B, 3 C from dual where 1=0") << 3 << true
            << bof() + label(0, 0, "T1") + label(0, 1, "T2") + label(0, 2, "T3") + eof();
        // The blank record begins at offset 25, after 12 opening bytes and the 13 of the
        // one-letter label; the hex check in sheets reads its 10 bytes there.
        QTest::newRow("label, blank, two-byte label") << three << 3 << false
                                                      << bof() + label(0, 0, "a") + blank(0, 1) + label(0, 2, "房") + eof();
        // With three columns the fourth value starts row 1. A single space is written as a label,
        // whereas NULL gives a blank cell, as the empty string does in row 0.
        QTest::newRow("fourth cell at row 1, column 0")
            << three + QStringLiteral(" union all select 'd', ' ', null") << 3 << false
            << bof() + label(0, 0, "a") + blank(0, 1) + label(0, 2, "房") + label(1, 0, "d") + label(1, 1, " ")
                   + blank(1, 2) + eof();
        QTest::newRow("titles push data to row 1") << QStringLiteral("select 'x' A") << 1 << true
                                                   << bof() + label(0, 0, "T1") + label(1, 0, "x") + eof();
    }
    void sheets()
    {
        QFETCH(QString, sql);
        QFETCH(int, columns);
        QFETCH(bool, titles);
        QFETCH(QByteArray, bytes);
        TMySQLQuery query(&DM->mysqlsrvrSelect);
        query.SetSQL(sql);
        query.Open();
        QList<TDS2ExcelColumn> grid;
        // Column i gets the title "T" and i + 1 and reads the field lettered from A: i = 2 gives
        // "T3" and field C.
        for (int i = 0; i < columns; ++i)
            grid.append({QStringLiteral("T%1").arg(i + 1), QString(QChar(u'A' + i))});
        TDS2Excel writer(&query, grid);
        writer.WithTitles = titles;
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        writer.WriteToStream(&out);
        // Compared as spaced hex, so that a mismatch is readable in the test output.
        QCOMPARE(out.data().toHex(' '), bytes.toHex(' '));
        // the exact record bytes, spelled out once
        if (QTest::currentDataTag() == QLatin1String("label, blank, two-byte label"))
            QCOMPARE(out.data().mid(12 + 13, 10).toHex(), QByteArray("01020600000001001700"));
    }

    void fileReplacedAndRowKept()
    {
        TMySQLQuery query(&DM->mysqlsrvrSelect);
        query.SetSQL(QStringLiteral("select 'a' A union all select 'b' union all select 'c'"));
        query.Open();
        // Puts the query on its second row: the export must still begin with "a" and return to row
        // 2 afterwards.
        query.SetRecNo(2);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.xls"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // Much longer than the new sheet, so bytes left over from the old file would show in the
        // comparison.
        old.write(QByteArray(5000, 'z'));
        old.close();
        TDS2Excel writer(&query, {{QStringLiteral("名称"), QStringLiteral("A")}});
        writer.SaveToFile(path, true);
        QCOMPARE(query.RecNo(), 2);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bof() + label(0, 0, "名称") + label(1, 0, "a") + label(2, 0, "b") + label(3, 0, "c") + eof());
    }

    // A text outside GBK fails the export and leaves the old file whole.
    void failureKeepsTheOldFile()
    {
        TMySQLQuery query(&DM->mysqlsrvrSelect);
        query.SetSQL(QStringLiteral("select 'a' A"));
        query.Open();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.xls"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        TDS2Excel writer(&query, {{QStringLiteral("价格€"), QStringLiteral("A")}});
        // The title already fails, before any data row could be written.
        QVERIFY_THROWS_EXCEPTION(biff::BiffError, writer.SaveToFile(path, true));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old"));
        // The folder holds nothing but the old file, so the failed export has left no partial file
        // beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("out.xls")});
    }

    // 65,535 data rows and a title row fill the sheet; one more row is refused
    // before the file is touched.
    void rowLimit()
    {
        TMySQLQuery query(&DM->mysqlsrvrSelect);
        query.SetSQL(QStringLiteral("select seq A from seq_1_to_65536"));
        query.Open();
        // Makes sure the query really delivers one row more than fits below a title.
        QCOMPARE(query.RecordCount(), 65536);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("big.xls"));
        TDS2Excel writer(&query, {{QStringLiteral("n"), QStringLiteral("A")}});
        QVERIFY_THROWS_EXCEPTION(biff::BiffError, writer.SaveToFile(path, true));
        // No file existed at this path, so its absence shows that the refusal came before one was
        // created.
        QVERIFY(!QFileInfo::exists(path));
        // The same writer is used again after its failure, now with 65,536 rows numbered 0 to
        // 65535.
        writer.SaveToFile(path, false);  // without the title row it fits
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The last record sits in row 65535, the highest a 16-bit row number can hold, and carries
        // the value 65536.
        QVERIFY(bytes.endsWith(label(65535, 0, "65536") + eof()));
    }
};

QTEST_MAIN(TestDS2Excel)
#include "tst_ds2excel.moc"
