/*
 * Drives the export window through its handlers, with message boxes replaced by a recorder, then
 * reads the written workbook back and compares cells, merges, formats and texts. openForm puts a
 * new window into the global FrmProgressBar, and cleanup deletes it after each test, so no window
 * is carried over. The four-column model and its view are filled once and shared. The temporary
 * folder is shared as well, so each test writes under a path of its own. One test brings its own
 * model to check how field values become number or text cells.
 */
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <tuple>

#include "messages.h"
#include "services.h"
#include "tfrmprogressbar.h"
#include "xlsxsheet.h"

// The grid export window: what a user sees in the workbook and the messages
// around writing it.
class TestGridExport : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QStandardItemModel model_;
    // Declared after model_, so it is destroyed first and does not outlive the model it shows.
    QTableView view_;

    // Para and Grid are filled before show(), because the first show copies Para.FilePath into the
    // path edit. An empty path leaves the edit unchanged. The result is the global pointer, which
    // cleanup() deletes, so callers must not delete it.
    TFrmProgressBar *openForm(const QString &path)
    {
        FrmProgressBar = new TFrmProgressBar;
        FrmProgressBar->Para.Titles[0] = QStringLiteral("销售明细");
        FrmProgressBar->Para.FontSizes[0] = 16;
        FrmProgressBar->Para.Alignments[0] = 2;
        FrmProgressBar->Para.FilePath = path;
        // The last member takes the footer texts; this grid has none.
        FrmProgressBar->Grid = {&view_, 1, {}};
        FrmProgressBar->show();
        return FrmProgressBar;
    }

private slots:
    void initTestCase()
    {
        // A bar in a header separates its levels: the two neighbours that begin with 销售 share one
        // merged cell, with 面积 and 金额 below it.
        model_.setHorizontalHeaderLabels({QStringLiteral("证书号"), QStringLiteral("销售|面积"),
                                          QStringLiteral("销售|金额"), QStringLiteral("内部")});
        auto *number = new QStandardItem;
        // The value has 21 digits, more than a number cell can keep, so it has to arrive as text.
        number->setData(QStringLiteral("440101199001011234567"), Qt::DisplayRole);
        auto *area = new QStandardItem;
        area->setData(88.5, Qt::DisplayRole);
        auto *amount = new QStandardItem;
        amount->setData(123456.78, Qt::DisplayRole);
        model_.appendRow({number, area, amount, new QStandardItem(QStringLiteral("x"))});
        view_.setModel(&model_);
        view_.setColumnHidden(3, true);
    }

    void cleanup()
    {
        // The destructor sets the global back to null, and deleting null does nothing. Tests that
        // open no window, such as the numberValues rows, can therefore pass through here too.
        delete FrmProgressBar;
    }

    // The shared group title over both columns, its levels below, the rows
    // after them: read back from the written file.
    void writesTheGridWithItsTitles()
    {
        ui::ScriptedMessages messages;
        const QString path = dir_.filePath(QStringLiteral("out.xlsx"));
        openForm(path)->btnToExcelClick();
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("导出成功！")});
        const XlsxSheet s = ReadXlsxSheet(path);
        QVERIFY2(s.error.isEmpty(), qPrintable(s.error));
        QCOMPARE(s.value(QStringLiteral("A1")), QStringLiteral("销售明细"));
        QVERIFY(s.merges.contains(QStringLiteral("A1:C1")));  // the hidden column is not exported
        // The title is in row 1 and the header starts in row 4. Two header levels take rows 4 and
        // 5, which makes row 6 the first data row.
        QCOMPARE(s.value(QStringLiteral("B4")), QStringLiteral("销售"));
        QVERIFY(s.merges.contains(QStringLiteral("B4:C4")));
        QCOMPARE(s.value(QStringLiteral("B5")), QStringLiteral("面积"));
        QCOMPARE(s.value(QStringLiteral("C5")), QStringLiteral("金额"));
        QCOMPARE(s.value(QStringLiteral("A6")), QStringLiteral("440101199001011234567"));
        QVERIFY(s.strings.value(QStringLiteral("A6")));
        QCOMPARE(s.value(QStringLiteral("C6")), QStringLiteral("123456.78"));
        // The default of true makes a missing C6 fail here instead of passing for a number cell.
        QVERIFY(!s.strings.value(QStringLiteral("C6"), true));
        // D would be the next column if the hidden one were written.
        QVERIFY(!s.values.contains(QStringLiteral("D4")));
        QCOMPARE(FrmProgressBar->ProgressBar1->value(), FrmProgressBar->ProgressBar1->maximum());
    }

    void existingFileAnsweredNoIsUntouched()
    {
        const QString path = dir_.filePath(QStringLiteral("keep.xlsx"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old");
        // Closing flushes the bytes to disk, so the export finds a complete old file to keep.
        f.close();
        ui::ScriptedMessages messages;
        // The answer is prepared before the click, because the handler asks and carries on within
        // that one call.
        messages.answer(ui::Answer::No);
        openForm(path)->btnToExcelClick();
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("该文件已经存在，是否覆盖！")});
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("old"));
        f.close();

        // The second half uses the same window and file, so the answer alone makes the difference
        // between keeping and replacing.
        messages.clear();
        messages.answer(ui::Answer::Yes);
        FrmProgressBar->btnToExcelClick();
        // The overwrite question is recorded before the success message, hence last().
        QCOMPARE(messages.texts().last(), QStringLiteral("导出成功！"));
        QCOMPARE(ReadXlsxSheet(path).value(QStringLiteral("B4")), QStringLiteral("销售"));
    }

    void writeFailureShowsItsError()
    {
        ui::ScriptedMessages messages;
        // These folders do not exist, so there is no old file to ask about and the failure comes
        // from the write itself. The single box must be an error that names the file.
        openForm(dir_.filePath(QStringLiteral("no/such/folder/out.xlsx")))->btnToExcelClick();
        QCOMPARE(messages.shown().size(), 1);
        QCOMPARE(messages.shown()[0].icon, ui::Icon::Error);
        QVERIFY(messages.shown()[0].text.contains(QStringLiteral("out.xlsx")));
    }

    void noPathAsksForOne()
    {
        ui::ScriptedMessages messages;
        // With no path and the check box clear, the handler returns before Export.
        openForm(QString())->btnToExcelClick();
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("请选择导出的文件存放路径！")});
    }

    // "直接在EXCEL打开": a temporary workbook handed to the desktop; without a
    // program for it the export says so and claims no success.
    void openDirectly()
    {
        QString opened;
        bool canOpen = true;
        // Both locals are captured by reference, so changing canOpen later turns the same opener
        // from success to failure. The previous opener is set again at the end, as this one refers
        // to locals.
        const DocumentOpener previous = SetDocumentOpener([&](const QString &file) {
            opened = file;
            return canOpen;
        });
        ui::ScriptedMessages messages;
        // This path must stay unused: the ticked box makes the handler clear Para.FilePath, and
        // Export then makes a temporary file.
        TFrmProgressBar *form = openForm(dir_.filePath(QStringLiteral("ignored.xlsx")));
        form->CheckBox1->setChecked(true);
        form->btnToExcelClick();
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("导出成功！")});
        QVERIFY(opened.endsWith(QStringLiteral(".xlsx")));
        QCOMPARE(ReadXlsxSheet(opened).value(QStringLiteral("B4")), QStringLiteral("销售"));
        QVERIFY(!QFile::exists(dir_.filePath(QStringLiteral("ignored.xlsx"))));
        // Export leaves the temporary workbook for the program that opens it, so the test has to
        // remove it.
        QFile::remove(opened);

        canOpen = false;
        messages.clear();
        // This click writes a second temporary workbook before the opener refuses it, so opened
        // names a new file that needs removing as well.
        form->btnToExcelClick();
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("无法打开Xls文件，请确认已经安装EXCEL！")});
        QFile::remove(opened);
        SetDocumentOpener(previous);
    }

    // The save dialog offers .xlsx and completes a name typed without it.
    void chooseFileOffersXlsx()
    {
        QString offered;
        const SaveFileChooser previous =
            SetSaveFileChooser([&](QWidget *, const QString &, const QString &, const QString &filter) {
                offered = filter;
                // The name comes back without a suffix, as if typed that way, so the .xlsx
                // expected in the edit must be added after the chooser returns.
                return dir_.filePath(QStringLiteral("report"));
            });
        TFrmProgressBar *form = openForm(QString());
        form->SpeedButton1Click();
        QCOMPARE(offered, QStringLiteral("Excel 文件(*.xlsx)|*.xlsx"));
        QCOMPARE(form->edtpath->text(), dir_.filePath(QStringLiteral("report.xlsx")));
        SetSaveFileChooser(previous);
    }

    // A model that shows formatted texts but gives its fields' values: the
    // amounts are written as numbers in the column's format, the footer sum
    // too, and a certificate number stays text with its leading zeros. The
    // field types its column: a first amount too long for a number cell stays
    // text alone, the amounts under it are numbers.
    void fieldValuesNotShownTexts()
    {
        // Answers the grid roles in headerData: every column gives field values, columns 1 and 2
        // are numeric, and column 1 alone has a display format. Other requests go to the base
        // model, so the header labels still appear.
        class FieldModel : public QStandardItemModel {
        public:
            using QStandardItemModel::QStandardItemModel;
            QVariant headerData(int section, Qt::Orientation o, int role) const override
            {
                if (o == Qt::Horizontal && role == GridFieldValueRole)
                    return true;
                if (o == Qt::Horizontal && role == GridFieldNumericRole)
                    return section > 0;
                if (o == Qt::Horizontal && role == GridDisplayFormatRole && section == 1)
                    return QStringLiteral("#,##0.00");
                return QStandardItemModel::headerData(section, o, role);
            }
        };
        FieldModel model;
        model.setHorizontalHeaderLabels({QStringLiteral("证件号码"), QStringLiteral("金额"), QStringLiteral("税额")});
        // Each row holds number, shown amount, amount value and tax. The shown 1,234,567.80 has
        // separators, while the field value 1234567.8 is what B6 must hold. The first tax has 16
        // digits and must become text in C6; the 42 below it must still be a number in C7.
        const QList<std::tuple<QString, QString, QVariant, QString>> rows{
            {"0012345", "1,234,567.80", 1234567.8, "1234567890123456"},
            {"0000001", "-0.01", GridNumberValue("-0.0100"), "42"}};
        for (const auto &[number, shown, value, tax] : rows) {
            auto *n = new QStandardItem(number);
            n->setData(number, GridFieldValueRole);
            auto *a = new QStandardItem(shown);
            a->setData(value, GridFieldValueRole);
            auto *t = new QStandardItem(tax);
            t->setData(GridNumberValue(tax), GridFieldValueRole);
            model.appendRow({n, a, t});
        }
        QTableView view;
        view.setModel(&model);
        ui::ScriptedMessages messages;
        const QString path = dir_.filePath(QStringLiteral("fields.xlsx"));
        FrmProgressBar = new TFrmProgressBar;
        FrmProgressBar->Para.Titles[0] = QStringLiteral("查询");
        FrmProgressBar->Para.FilePath = path;
        // The footer sum is handed over as shown text: 1,234,567.80 less 0.01 gives 1,234,567.79.
        // It must reach B8, below the two data rows, as a number.
        FrmProgressBar->Grid = {&view, 1, {QStringLiteral("合计"), QStringLiteral("1,234,567.79")}};
        FrmProgressBar->show();
        // A real click also checks that the button is connected to its handler, which direct calls
        // pass by.
        QTest::mouseClick(FrmProgressBar->btnToExcel, Qt::LeftButton);
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("导出成功！")});
        const XlsxSheet s = ReadXlsxSheet(path);
        QVERIFY2(s.error.isEmpty(), qPrintable(s.error));
        QCOMPARE(s.value("A6"), QStringLiteral("0012345"));
        QVERIFY(s.strings.value("A6"));
        QCOMPARE(s.value("A7"), QStringLiteral("0000001"));
        QVERIFY(!s.strings.value("B6", true));
        QCOMPARE(s.value("B6").toDouble(), 1234567.8);
        QCOMPARE(s.formats.value("B6"), QStringLiteral("#,##0.00"));
        QVERIFY(!s.strings.value("B7", true));
        QCOMPARE(s.value("B7").toDouble(), -0.01);
        QCOMPARE(s.value("C6"), QStringLiteral("1234567890123456"));
        QVERIFY(s.strings.value("C6"));
        QVERIFY(!s.strings.value("C7", true));
        QCOMPARE(s.value("C7").toDouble(), 42.0);
        QCOMPARE(s.value("A8"), QStringLiteral("合计"));
        QVERIFY(!s.strings.value("B8", true));
        QCOMPARE(s.value("B8").toDouble(), 1234567.79);
    }

    // QtTest runs numberValues once for each row. Trailing zeros vanish (1234.5600 gives 1234.56),
    // whole numbers become qlonglong, and a text unfit for a number cell comes back unchanged.
    void numberValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("decimal") << "1234.5600" << QVariant(1234.56);
        QTest::newRow("whole") << "42" << QVariant(qlonglong(42));
        QTest::newRow("negative") << "-0.01" << QVariant(-0.01);
        QTest::newRow("empty") << "" << QVariant();
        // A spreadsheet keeps 15 significant digits in a number, so the sixteenth would be lost.
        QTest::newRow("16 digits stay text") << "1234567890123456" << QVariant(QStringLiteral("1234567890123456"));
        QTest::newRow("no number") << "12a" << QVariant(QStringLiteral("12a"));
    }
    void numberValues()
    {
        QFETCH(QString, text);
        QFETCH(QVariant, value);
        QCOMPARE(GridNumberValue(text), value);
    }

    // A grid without a model ends the export without any message.
    void unusableGridIsSilent()
    {
        ui::ScriptedMessages messages;
        TFrmProgressBar *form = openForm(dir_.filePath(QStringLiteral("empty.xlsx")));
        QTableView bare;
        // Replacing the view after show() is early enough, because the handler reads Grid only
        // when the export starts.
        form->Grid.view = &bare;
        form->btnToExcelClick();
        QVERIFY(messages.texts().isEmpty());
        QVERIFY(!QFile::exists(dir_.filePath(QStringLiteral("empty.xlsx"))));
    }
};

QTEST_MAIN(TestGridExport)
#include "tst_gridexport.moc"
