/*
 * Exports three kinds of grid through the real export window and reads the written workbook back.
 * Each test runs the same select on table c, fills its own model and view, and passes the view to
 * exportView; checkSheet then holds the sheet against the two known rows. The tests differ in the
 * model class and in the number format expected for the amount, and the declaration grid adds a
 * footer row with a total.
 */
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "clientdataset.h"
#include "issuequeries.h"
#include "messages.h"
#include "mysqlquery.h"
#include "querygrid.h"
#include "schedulegrid.h"
#include "testdatabase.h"
#include "tfrmprogressbar.h"
#include "xlsxsheet.h"

// The query grids exported as a user exports them: the grid's rows written
// by their field types, so amounts and areas are numbers a spreadsheet can
// sum, in the grid's display format, and certificate numbers stay text.
class TestGridExportFields : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    // The connection the queries of the tests run on. It is declared after db_, so it is destroyed
    // while the test database object still exists.
    TMySQLServer server_;
    // Takes the workbooks and removes them at the end; each test uses its own file name, so one
    // never reads the sheet of another.
    QTemporaryDir dir_;

    // Presses "导出文件" of the export window over the view; the sheet written.
    XlsxSheet exportView(QTableView *view, const QStringList &footer, const QString &name)
    {
        // Created before the click, because the message raised by the export has to land in its
        // list for the check below.
        ui::ScriptedMessages messages;
        FrmProgressBar = new TFrmProgressBar;
        FrmProgressBar->Para.Titles[0] = QStringLiteral("查询结果");
        FrmProgressBar->Para.FilePath = dir_.filePath(name);
        FrmProgressBar->Grid = {view, 1, footer};
        FrmProgressBar->show();
        QTest::mouseClick(FrmProgressBar->btnToExcel, Qt::LeftButton);
        // The window was made with plain new, so it is deleted here; the next export creates a new
        // one in the same global.
        delete FrmProgressBar;
        // QCOMPARE leaves its function with a bare return on failure, which does not compile in a
        // function that returns a sheet. Inside a void lambda it does; a failure is still
        // recorded, and the sheet is read all the same.
        [&] { QCOMPARE(messages.texts(), QStringList{QStringLiteral("导出成功！")}); }();
        return ReadXlsxSheet(dir_.filePath(name));
    }

    // The cells of the sheet's row that holds text in column A.
    static int rowOf(const XlsxSheet &s, const QString &text)
    {
        // The row is searched for because title lines stand above the data and their number is not
        // fixed here. Rows 1 to 39 are tried and -1 means not found, so callers check for a value
        // above 0.
        for (int r = 1; r < 40; ++r)
            if (s.value(QStringLiteral("A%1").arg(r)) == text)
                return r;
        return -1;
    }

    // Column A a certificate number kept as text; B an amount number in
    // "#,##0.00"; C an area number; the footer under B a number.
    static void checkSheet(const XlsxSheet &s, const QString &amountFormat)
    {
        QVERIFY2(s.error.isEmpty(), qPrintable(s.error));
        const int r = rowOf(s, QStringLiteral("0012345"));
        QVERIFY(r > 0);
        // Builds a cell name relative to the found row: with r = 5, cell('B', 1) is "B6". Offset 1
        // is the second record, as the select sorts zjh downwards and puts 0012345 before 0000001.
        const auto cell = [r](char column, int offset = 0) { return QStringLiteral("%1%2").arg(QChar(column)).arg(r + offset); };
        QVERIFY(s.strings.value(cell('A')));
        QCOMPARE(s.value(cell('A', 1)), QStringLiteral("0000001"));
        QVERIFY(s.strings.value(cell('A', 1)));
        // The default true makes a missing cell fail as well; a plain value() would return false
        // and pass for a number.
        QVERIFY(!s.strings.value(cell('B'), true));
        QCOMPARE(s.value(cell('B')).toDouble(), 1234567.8);
        // The query grids expect "#,##0.00" here and the schedule grid "0.00", so the caller
        // passes the format in.
        QCOMPARE(s.formats.value(cell('B')), amountFormat);
        QCOMPARE(s.value(cell('B', 1)).toDouble(), -0.01);
        QVERIFY(!s.strings.value(cell('C'), true));
        QCOMPARE(s.value(cell('C')).toDouble(), 88.5);
        QVERIFY(!s.values.contains(cell('C', 1)));  // no area: an empty cell
    }

private slots:
    void initTestCase()
    {
        db_ = std::make_unique<TestDatabase>(false);
        TAVIMO_REQUIRE_DB(*db_);
        // The leading zeros show whether a certificate number was turned into a number, and the
        // null area whether an empty value stays empty.
        db_->exec(QStringLiteral("create table c (zjh varchar(20), je decimal(16,2), mj decimal(12,4)) default charset gbk;"
                                 "insert into c values ('0012345', 1234567.80, 88.5), ('0000001', -0.01, null)"));
        db_->configure(server_);
        server_.Connect();
    }

    void declarationQueryGrid()
    {
        TMySQLQuery q(&server_);
        q.SetSQL(QStringLiteral("select zjh, je, mj from c order by zjh desc"));
        q.Open();
        // The first column carries the footer caption and the second a footer format; the area has
        // neither, so only the amount is totalled.
        QueryGridModel model({{QStringLiteral("zjh"), QStringLiteral("证件号码"), {}, QStringLiteral("合计")},
                              {QStringLiteral("je"), QStringLiteral("金额"), QStringLiteral("#,##0.00"), {},
                               QStringLiteral("#,##0.00")},
                              {QStringLiteral("mj"), QStringLiteral("面积"), QStringLiteral("0.0000")}});
        model.Load(q);
        QTableView view;
        QTableWidget footer;
        BindQueryGrid(&view, &footer, &model);
        // On screen the amount is text with separators, while the sheet checked below must hold
        // the bare number.
        QCOMPARE(model.data(model.index(0, 1), Qt::DisplayRole).toString(), QStringLiteral("1,234,567.80"));
        const XlsxSheet s = exportView(&view, QueryExportGrid(&view, &model).footer, QStringLiteral("decl.xlsx"));
        checkSheet(s, QStringLiteral("#,##0.00"));
        const int total = rowOf(s, QStringLiteral("合计"));
        QVERIFY(total > 0);
        QVERIFY(!s.strings.value(QStringLiteral("B%1").arg(total), true));
        // 1234567.80 - 0.01 = 1234567.79, so the negative row is part of the total.
        QCOMPARE(s.value(QStringLiteral("B%1").arg(total)).toDouble(), 1234567.79);
    }

    void issueQueryGrid()
    {
        TMySQLQuery q(&server_);
        q.SetSQL(QStringLiteral("select zjh, je, mj from c order by zjh desc"));
        q.Open();
        QueryRowsModel model;
        QList<QueryColumn> columns(3);
        for (int c = 0; c < 3; ++c) {
            // The field names are in upper case and the select has them in lower case, so the
            // sheet fills only if the model matches them regardless of case.
            columns[c].field = QStringList{"ZJH", "JE", "MJ"}[c];
            columns[c].title = QStringList{"证件号码", "金额", "面积"}[c];
        }
        // Only the amount gets this mark. The area has none and must still arrive as a number, so
        // the cell type follows the database field and not the mark.
        columns[1].amount = true;
        model.SetColumns(columns);
        model.Load(q);
        QTableView view;
        SetUpQueryGrid(&view, &model);
        checkSheet(exportView(&view, {}, QStringLiteral("issue.xlsx")), QStringLiteral("#,##0.00"));
    }

    void scheduleGrid()
    {
        TMySQLQuery q(&server_);
        q.SetSQL(QStringLiteral("select zjh, je, mj from c order by zjh desc"));
        q.Open();
        TClientDataSet cds;
        cds.LoadFrom(q);
        using F = ScheduleColumn::Format;
        // The area is shown as an amount too, yet the exported value stays 88.5 because the format
        // changes the look and not the number.
        ScheduleGridModel model(&cds, {{QStringLiteral("zjh"), QStringLiteral("证件号码")},
                                       {QStringLiteral("je"), QStringLiteral("金额"), F::Amount},
                                       {QStringLiteral("mj"), QStringLiteral("面积"), F::Amount}});
        QTableView view;
        view.setModel(&model);
        checkSheet(exportView(&view, {}, QStringLiteral("schedule.xlsx")), QStringLiteral("0.00"));
    }
};

QTEST_MAIN(TestGridExportFields)
#include "tst_gridexportfields.moc"
