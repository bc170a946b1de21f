#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "xlsxexport.h"
#include "xlsxsheet.h"

class TestXlsxExport : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    static XlsxGridExport grid(const QStringList &titles, int levels, const QList<QList<QVariant>> &rows)
    {
        XlsxGridExport g;
        g.titleLevels = levels;
        for (const QString &t : titles)
            g.columns.append({t, true, {}});
        g.rowCount = int(rows.size());
        g.cell = [rows](int r, int c) { return rows[r].value(c); };
        return g;
    }

private slots:
    void columnNames_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("name");
        QTest::newRow("first") << 1 << "A";
        QTest::newRow("26") << 26 << "Z";
        QTest::newRow("27") << 27 << "AA";
        QTest::newRow("52") << 52 << "AZ";
        QTest::newRow("53") << 53 << "BA";
        QTest::newRow("702") << 702 << "ZZ";
    }
    void columnNames()
    {
        QFETCH(int, column);
        QFETCH(QString, name);
        QCOMPARE(SpreadsheetColumnName(column), name);
    }

    // Titles span the table: with 52 columns every title row ends at "AZ".
    void titlesSpanAllColumns()
    {
        QStringList titles;
        for (int i = 1; i <= 52; ++i)
            titles << QStringLiteral("列%1").arg(i);
        XlsxGridExport g = grid(titles, 0, {});
        g.titles = {QStringLiteral("申报表"), QStringLiteral(" "), QStringLiteral("2024-01-01 至 2024-01-31"),
                    QStringLiteral("第四行不显示")};
        g.fontSizes = {16, 0, 12};
        g.alignments = {2, 1, 1};
        const QString path = dir_.filePath(QStringLiteral("wide.xlsx"));
        QString error;
        QVERIFY2(WriteXlsxGrid(path, g, &error), qPrintable(error));
        const XlsxSheet s = ReadXlsxSheet(path);
        QVERIFY2(s.error.isEmpty(), qPrintable(s.error));
        QVERIFY(s.merges.contains(QStringLiteral("A1:AZ1")));
        QVERIFY(s.merges.contains(QStringLiteral("A3:AZ3")));
        QCOMPARE(s.value(QStringLiteral("A1")), QStringLiteral("申报表"));
        // Single titles fill the title block: row 4 down to the last-level row 5.
        QVERIFY(s.merges.contains(QStringLiteral("AZ4:AZ5")));
        QCOMPARE(s.value(QStringLiteral("AZ4")), QStringLiteral("列52"));
        QVERIFY(!s.values.values().contains(QStringLiteral("第四行不显示")));
    }

    // Neighbouring titles sharing their group give one merged group cell;
    // a single title reaches down; rows begin under the last level.
    void groupTitles()
    {
        XlsxGridExport g = grid({QStringLiteral("名称"), QStringLiteral("销售|面积"), QStringLiteral("销售|金额"),
                                 QStringLiteral("租赁|金额")},
                                1, {{QStringLiteral("甲"), 1, 2, 3}});
        const QString path = dir_.filePath(QStringLiteral("groups.xlsx"));
        QString error;
        QVERIFY2(WriteXlsxGrid(path, g, &error), qPrintable(error));
        const XlsxSheet s = ReadXlsxSheet(path);
        QVERIFY2(s.error.isEmpty(), qPrintable(s.error));
        QCOMPARE(s.value(QStringLiteral("B4")), QStringLiteral("销售"));
        QVERIFY(s.merges.contains(QStringLiteral("B4:C4")));
        QCOMPARE(s.value(QStringLiteral("B5")), QStringLiteral("面积"));
        QCOMPARE(s.value(QStringLiteral("C5")), QStringLiteral("金额"));
        // Equal last levels under different groups stay apart.
        QCOMPARE(s.value(QStringLiteral("D4")), QStringLiteral("租赁"));
        QCOMPARE(s.value(QStringLiteral("D5")), QStringLiteral("金额"));
        QVERIFY(s.merges.contains(QStringLiteral("A4:A5")));
        QCOMPARE(s.value(QStringLiteral("A6")), QStringLiteral("甲"));
        // Widths follow the longest text (two units for each Chinese character).
        QVERIFY(s.widths.value(1) >= 4);
    }

    // A two-level title in a three-level grid reaches down to the last row;
    // its group still merges with the neighbour's.
    void shallowTitleInDeepGrid()
    {
        XlsxGridExport g = grid({QStringLiteral("合计|本期|金额"), QStringLiteral("合计|税额")}, 2, {});
        const QString path = dir_.filePath(QStringLiteral("deep.xlsx"));
        QVERIFY(WriteXlsxGrid(path, g));
        const XlsxSheet s = ReadXlsxSheet(path);
        QVERIFY(s.merges.contains(QStringLiteral("A4:B4")));
        QCOMPARE(s.value(QStringLiteral("A5")), QStringLiteral("本期"));
        QCOMPARE(s.value(QStringLiteral("A6")), QStringLiteral("金额"));
        QCOMPARE(s.value(QStringLiteral("B5")), QStringLiteral("税额"));
        QVERIFY(s.merges.contains(QStringLiteral("B5:B6")));
    }

    // Text fields stay text (every digit of a long number kept); numbers of
    // other fields are number cells; a null leaves the cell empty; the footer
    // row follows the data, and without one the row after the data is empty.
    void cellsAndFooter()
    {
        XlsxGridExport g = grid({QStringLiteral("证书号"), QStringLiteral("金额"), QStringLiteral("备注")}, 1,
                                {{QStringLiteral("440101199001011234567"), 1234.5, QVariant()},
                                 {QStringLiteral("0012"), qlonglong(7), QStringLiteral("x")}});
        g.columns[1].text = false;
        g.columns[1].numberFormat = QStringLiteral("#,##0.00");
        const QString path = dir_.filePath(QStringLiteral("cells.xlsx"));
        QVERIFY(WriteXlsxGrid(path, g));
        XlsxSheet s = ReadXlsxSheet(path);
        QCOMPARE(s.value(QStringLiteral("A6")), QStringLiteral("440101199001011234567"));
        QVERIFY(s.strings.value(QStringLiteral("A6")));
        QCOMPARE(s.value(QStringLiteral("A7")), QStringLiteral("0012"));
        QCOMPARE(s.value(QStringLiteral("B6")), QStringLiteral("1234.5"));
        QVERIFY(!s.strings.value(QStringLiteral("B6"), true));
        QVERIFY(!s.values.contains(QStringLiteral("C6")));
        QVERIFY(!s.values.contains(QStringLiteral("A8")));

        g.footer = {QStringLiteral("合计"), QStringLiteral("1241.50")};
        QVERIFY(WriteXlsxGrid(path, g));
        s = ReadXlsxSheet(path);
        QCOMPARE(s.value(QStringLiteral("A8")), QStringLiteral("合计"));
        // A sum under a number column is a number too, so it adds up in a sheet.
        QCOMPARE(s.value(QStringLiteral("B8")), QStringLiteral("1241.5"));
        QVERIFY(!s.strings.value(QStringLiteral("B8"), true));
    }

    void progressReachesItsMaximum()
    {
        XlsxGridExport g = grid({QStringLiteral("a"), QStringLiteral("b")}, 1, {{1, 2}, {3, 4}, {5, 6}});
        int last = -1;
        g.progress = [&last](int p) { last = p; };
        QCOMPARE(XlsxGridProgressMaximum(g), 3 + 4 + 2);
        QVERIFY(WriteXlsxGrid(dir_.filePath(QStringLiteral("p.xlsx")), g));
        QCOMPARE(last, 3 + 4 + 2);
    }

    // A failed write reports why and leaves no file and no partial file behind.
    void failureLeavesNothing()
    {
        XlsxGridExport g = grid({QStringLiteral("a")}, 1, {{1}});
        QString error;
        QVERIFY(!WriteXlsxGrid(dir_.filePath(QStringLiteral("missing/out.xlsx")), g, &error));
        QVERIFY(error.contains(QStringLiteral("out.xlsx")));
        QVERIFY(!WriteXlsxGrid(dir_.filePath(QStringLiteral("none.xlsx")), grid({}, 1, {}), &error));
        QVERIFY(!QFile::exists(dir_.filePath(QStringLiteral("none.xlsx"))));
        const QStringList left = QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden);
        for (const QString &name : left)
            QVERIFY2(!name.startsWith(u'.'), qPrintable(name));
    }
};

QTEST_GUILESS_MAIN(TestXlsxExport)
#include "tst_xlsxexport.moc"
