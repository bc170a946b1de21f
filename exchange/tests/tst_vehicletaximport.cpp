/*
 * Runs the vehicle tax import dialog against a test database and workbooks written into a
 * temporary directory. A test writes a file, hands it to the dialog through open() or load(),
 * clicks the buttons in code and compares the messages, the dialog's result, the rows in target_
 * and the global ImportErrorList. The database, the connections and the empty buffer are set up
 * once in initTestCase and shared by the tests, so open() empties the buffer and resets the result
 * before it builds a dialog. The dialog lives in the global frmsjdr, which must be null again
 * before the next one is opened; cleanup() sees to that after every test.
 */
#include <QtTest>

#include <QComboBox>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "clientdataset.h"
#include "datamodule.h"
#include "globals.h"
#include "messages.h"
#include "mysqlquery.h"
#include "testdatabase.h"
#include "texthelpers.h"
#include "tfrmsjdr.h"
#include "vehicletaxrows.h"
#include "vehicletaxsample.h"
#include "xlsxexport.h"

using namespace Qt::StringLiterals;

namespace {

using Sheet = QList<QStringList>;

// The title row of a sheet, 31 columns wide. Both writers put it in row 0, so the first data row
// of a sheet is row 1.
QStringList heading()
{
    // The order has to match the column positions that the sample rows use as indexes. The
    // combined total comes before the late fee here, so these two are easily swapped when a column
    // is added.
    return {u"序号"_s, u"保单号"_s, u"纳税人识别号"_s, u"证件编码"_s, u"证件号码"_s, u"纳税人名称"_s, u"号牌号码"_s,
            u"车辆识别代码（车架号）"_s, u"发动机号码"_s, u"厂牌型号"_s, u"登记日期"_s, u"机动车种类"_s,
            u"税目代码"_s, u"排气量"_s, u"核定载客人数"_s, u"整备质量"_s, u"缴税日期"_s, u"税款所属期始"_s,
            u"税款所属期止"_s, u"年税额标准"_s, u"年应缴税额"_s, u"减免类型"_s, u"免征税额"_s, u"减征税额"_s,
            u"减免税凭证号"_s, u"已缴税额"_s, u"完税凭证号"_s, u"当年应缴"_s, u"抵补税额"_s,
            u"实际代收税款及滞纳金合计"_s, u"滞纳金"_s};
}

// Cells a person would have typed as numbers are written as numbers.
bool looksNumeric(const QString &text)
{
    // At most nine digits before the point count as a number. An 18-digit certificate such as
    // 123456789012345678 therefore stays text and keeps all its digits, which a double could not
    // hold, while an eight-digit date or 1.605 becomes a number. Text with leading zeros would
    // lose them on this path.
    static const QRegularExpression number(u"^-?\\d{1,9}(\\.\\d+)?$"_s);
    return number.match(text).hasMatch();
}

// The dataset's rows as text, SBH (the load's time) left out.
QStringList dump(TClientDataSet &t)
{
    // Walking the rows moves the dataset's cursor to the end, so a caller that needs a certain
    // record must position it again. A null shows as <null> and an empty text as nothing after the
    // equals sign, which keeps the two apart in a comparison.
    QStringList rows;
    const QStringList names = t.FieldNames();
    for (t.First(); !t.Eof(); t.Next()) {
        QStringList cells;
        for (const QString &n : names)
            if (n.compare(u"SBH"_s, Qt::CaseInsensitive) != 0)
                cells << n + u'=' + (t.FieldIsNull(n) ? u"<null>"_s : t.FieldString(n));
        rows << cells.join(u' ');
    }
    return rows;
}

} // namespace

// The import dialog offscreen: a workbook chosen through the file hook, its
// sheet loaded into the caller's edit buffer with the batch key and each
// row's entry, and the messages of the ways a load cannot go.
class TestVehicleTaxImport : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    // Owns the program's data module; the queries in these tests reach the server through the
    // global DM.
    std::unique_ptr<TDM> dm_;
    QTemporaryDir dir_;
    // The caller's edit buffer. The dialog gets a plain pointer to it, so it has to outlive every
    // dialog opened on it.
    std::unique_ptr<TClientDataSet> target_;
    // Result code of the last dialog. The value -1 means that it has not finished, which differs
    // from both Rejected (0) and Accepted (1).
    int result_ = -1;

    // A real BIFF8 workbook (python3-xlwt), one sheet per entry.
    QString writeXls(const QString &name, const QList<std::pair<QString, Sheet>> &sheets)
    {
        // Rows travel to Python as JSON: a list of sheets, each with a name and a table of cells.
        // Numeric-looking cells become JSON numbers, so xlwt writes them as number cells rather
        // than text.
        QJsonArray all;
        for (const auto &[sheetName, rows] : sheets) {
            QJsonArray table;
            for (const QStringList &row : rows) {
                QJsonArray cells;
                for (const QString &cell : row)
                    cells.append(looksNumeric(cell) ? QJsonValue(cell.toDouble()) : QJsonValue(cell));
                table.append(cells);
            }
            all.append(QJsonObject{{u"name"_s, sheetName}, {u"rows"_s, table}});
        }
        const QString data = dir_.filePath(name + u".json"_s);
        QFile json(data);
        json.open(QIODevice::WriteOnly);
        json.write(QJsonDocument(all).toJson());
        // Closing flushes the buffered JSON to disk; the Python process must find the whole file
        // when it opens it. The script below is closed before the start for the same reason.
        json.close();
        const QString script = dir_.filePath(u"write.py"_s);
        QFile py(script);
        py.open(QIODevice::WriteOnly);
        // The script takes the JSON path and the output path as its two arguments. Empty cells are
        // skipped, so they do not exist in the sheet at all instead of holding an empty text, and
        // a whole float is written as an integer.
        py.write(R"PY(import json, sys, xlwt
wb = xlwt.Workbook(encoding='utf-8')
for sheet in json.load(open(sys.argv[1], encoding='utf-8')):
    ws = wb.add_sheet(sheet['name'])
    for r, row in enumerate(sheet['rows']):
        for c, v in enumerate(row):
            if v == '':
                continue
            ws.write(r, c, int(v) if isinstance(v, float) and v.is_integer() else v)
wb.save(sys.argv[2])
)PY");
        py.close();
        const QString file = dir_.filePath(name + u".xls"_s);
        QProcess p;
        // The system interpreter wins when it exists; otherwise python3 is looked up on the PATH.
        // Whichever is used needs the xlwt module.
        const QString python = QFile::exists(u"/usr/bin/python3"_s) ? u"/usr/bin/python3"_s : u"python3"_s;
        p.start(python, {script, data, file});
        // A false wait covers a process that never started as well as one still running after 60
        // seconds; a Python exception shows as a non-zero exit code. The path is returned in
        // either case, with the script's error output in the log.
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            qWarning() << p.readAllStandardError();
        return file;
    }

    // The same rows through the program's own .xlsx writer.
    QString writeXlsx(const QString &name, const Sheet &rows)
    {
        // The first row supplies the column titles, so the sheet must hold at least one row. The
        // name is used as given, extension included, whereas writeXls adds .xls itself.
        XlsxGridExport grid;
        for (const QString &title : rows.first())
            grid.columns.append({title, false, {}});
        // The heading is not a data row: a sheet of heading plus three rows gives a count of 3,
        // and the callback's row 0 reads rows.at(1).
        grid.rowCount = int(rows.size()) - 1;
        // The callback holds the rows by reference, which works because the grid is written before
        // this method returns. A row shorter than the heading yields empty cells for the missing
        // columns, and an empty cell is passed on as an invalid QVariant.
        grid.cell = [&rows](int r, int c) -> QVariant {
            const QString cell = rows.at(r + 1).value(c);
            if (cell.isEmpty())
                return {};
            return looksNumeric(cell) ? QVariant(cell.toDouble()) : QVariant(cell);
        };
        const QString file = dir_.filePath(name);
        QString error;
        if (!WriteXlsxGrid(file, grid, &error))
            qWarning() << error;
        return file;
    }

    // Opens a dialog and takes it through the choice of a file, ready for the import click. The
    // hook answers with the given path in place of a file chooser; an empty path stands for a
    // choice that was cancelled. A previous dialog must be closed first, since the global pointer
    // is overwritten here.
    Tfrmsjdr *open(const QString &file, const QString &table = u"ZS_CCDKDJ"_s)
    {
        target_->EmptyDataSet();
        result_ = -1;
        frmsjdr = new Tfrmsjdr;
        frmsjdr->setWindowTitle(u"车船代扣代缴导入"_s);
        frmsjdr->TableName = table;
        frmsjdr->TargetDataSet = target_.get();
        frmsjdr->ChooseOpenFile = [file](const QString &) { return file; };
        // Connected before the dialog is shown, so no way of closing it can escape result_.
        connect(frmsjdr, &QDialog::finished, this, [this](int r) { result_ = r; });
        frmsjdr->show();
        frmsjdr->btnBrowseClick();
        return frmsjdr;
    }
    // Closes the dialog and waits for the global pointer to become null. QTRY_VERIFY runs the
    // event loop while it waits, which lets a deletion put off until later take place.
    void closeForm()
    {
        if (frmsjdr)
            frmsjdr->close();
        QTRY_VERIFY(frmsjdr == nullptr);
    }

    // Loads the first sheet of the file; the dialog must close with OK.
    bool load(const QString &file)
    {
        // Has to exist before open(), because choosing the file can already raise a message. When
        // the import is not accepted, the collected texts go to the log and explain the failed
        // test.
        ui::ScriptedMessages messages;
        open(file)->btnImportClick();
        if (result_ != QDialog::Accepted) {
            qWarning() << messages.texts();
            return false;
        }
        return true;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        // The program's connection settings are pointed at the test database first; the data
        // module and ConnectAllServers come after and work with them.
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        // Expected again as CZYBM in every row that batchKeyAndSave loads.
        OperatorId = u"7"_s;
        FillVehicleKinds();
        // Replaces the certificate types and the vehicle tax items with a known set. The sample
        // rows depend on these rates: 360 for the car and bus items and 96 for the truck item.
        db_->exec(u"DELETE FROM bm_zjlx; DELETE FROM bm_zspm WHERE ZSPMBM BETWEEN 1116000 AND 1117000;"
                  "INSERT INTO bm_zjlx (ZJLXBM, ZJLX, QYBJ) VALUES (1, '组织机构代码', 1), (5, '护照', 1), (10, '身份证', 1);"
                  "INSERT INTO bm_zspm (ZSPMBM, ZSPM, SL, NSQXBM, YSJCBM, SZBM, QYBJ) VALUES "
                  "(1116102, '乘用车', 360, 1, 1, 1, 1), (1116211, '商用客车', 360, 1, 1, 1, 1), "
                  "(1116212, '商用客车', 360, 1, 1, 1, 1), (1116220, '商用货车', 96, 1, 1, 1, 1)"_s);
        // The caller's buffer: the columns the import fills and those its save sets.
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        // The condition 1=0 returns no rows but still describes the columns, so LoadFrom gives the
        // buffer its structure and leaves it empty.
        q.SetSQL(u"select CZRQ, CZYBM, SBH, XH, BXDH, NSRSBH, ZJBM, ZJBH, NSRMC, CCH, CJH, FDJHM, CPXH, BXBLRQ, "
                 "CCLXBM, ZSPMBM, PL, HDZKRS, ZZDW, JSRQ, SSQSRQ, SSZZRQ, DWSE, YNSE, YHXMBM, MZSE, JMSE, JMSPZH, "
                 "YJSE, SPH, DNYJ, DBSE, DSSKYZNJ, ZNJ, CSBJ, JYM, QYID, QYNM, SWJBM from zs_ccdkdj where 1=0"_s);
        q.Open();
        target_ = std::make_unique<TClientDataSet>();
        target_->LoadFrom(q);
        target_->TableName = u"zs_ccdkdj"_s;
        // Date, operator and batch number are the same for a whole load, so only XH tells its rows
        // apart.
        target_->KeyFields = {u"CZRQ"_s, u"CZYBM"_s, u"SBH"_s, u"XH"_s};
    }
    // QtTest calls this after each test function and each data row, even a failed one, so a dialog
    // left open does not reach the next test.
    void cleanup() { closeForm(); }
    void cleanupTestCase()
    {
        // The buffer goes first, then the data module, and the test database last, so nothing
        // still in use loses its database.
        target_.reset();
        dm_.reset();
        db_.reset();
    }

    // A sheet with no data rows is a successful load of nothing, not an error.
    void headingOnly()
    {
        // A leftover entry from an earlier load; the list is empty afterwards only if the import
        // clears it.
        ImportErrorList = {u"1|8~"_s};
        QVERIFY(load(writeXlsx(u"empty.xlsx"_s, {heading()})));
        QCOMPARE(target_->RecordCount(), 0);
        QVERIFY(ImportErrorList.isEmpty());
    }

    // One batch key for the load; the rows the checks pass are what the
    // table stores when the caller saves them.
    void batchKeyAndSave()
    {
        // Eighteen digits, too long for looksNumeric, so the value reaches the sheet as text. The
        // third row's amounts agree with each other: 90 due less 10 already paid leaves 80.
        const QString longCertificate = u"123456789012345678"_s;
        Sheet sheet{heading(), ValidVehicleTaxRow(1), ValidVehicleTaxRow(2),
                    ValidVehicleTaxRow(3, {{YJSE, u"10"_s}, {SPH, longCertificate}, {DNYJ, u"80"_s}, {DSSKYZNJ, u"80"_s}})};
        QVERIFY(load(writeXlsx(u"three.xlsx"_s, sheet)));
        QCOMPARE(ImportErrorList, (QStringList{u"1|"_s, u"2|"_s, u"3|"_s}));
        QCOMPARE(target_->RecordCount(), 3);
        // The expected date comes from the database's clock rather than from this machine's.
        const QString today = db_->value(u"select date_format(curdate(), '%Y%m%d')"_s);
        QString sbh;
        int xh = 0;
        for (target_->First(); !target_->Eof(); target_->Next()) {
            QCOMPARE(target_->FieldString(u"CZRQ"_s), today);
            QCOMPARE(target_->FieldString(u"CZYBM"_s), u"7"_s);
            QCOMPARE(target_->FieldString(u"XH"_s), QString::number(++xh));
            QCOMPARE(target_->FieldString(u"CSBJ"_s), u"2"_s);
            QCOMPARE(target_->FieldString(u"JYM"_s), u""_s);
            // The first row sets the batch number that the remaining rows must repeat.
            if (sbh.isEmpty())
                sbh = target_->FieldString(u"SBH"_s);
            QCOMPARE(target_->FieldString(u"SBH"_s), sbh);
        }
        // An empty or non-numeric batch number turns into 0 and fails here, as does a buffer in
        // which the loop found no row.
        QVERIFY(sbh.toInt() > 0);

        target_->ApplyUpdates(DM->mysqlsrvrSelect);
        QCOMPARE(db_->count(u"select count(*) from zs_ccdkdj where SBH = %1"_s.arg(sbh)), 3);
        // Read back from the table, so the values carry the column's own form: 1.6 becomes 1.6000
        // and 10 becomes 10.00. The kind name has been replaced by its code 251, and the
        // certificate still has all 18 digits.
        QCOMPARE(db_->value(u"select concat_ws('|', SPH, YJSE, DNYJ, PL, HDZKRS, CCLXBM, ZSPMBM, JMSPZH, DSSKYZNJ) "
                            "from zs_ccdkdj where XH = 3 and SBH = %1"_s.arg(sbh)),
                 u"%1|10.00|80.00|1.6000|5|251|1116102|0|80.00"_s.arg(longCertificate));
        // Leaves the table empty for the tests that follow.
        db_->exec(u"delete from zs_ccdkdj"_s);
    }

    // One sheet of rows, as .xls and as .xlsx: the same rows and entries.
    void entriesFromBothKinds()
    {
        // An entry is the row's number, a bar and the numbers of the failed checks, each closed by
        // a tilde; a row without failures ends at the bar. A check number can appear more than
        // once. The cases must stay in order, because the number counts the rows of the load.
        const QList<std::pair<QStringList, QString>> cases = {
            {ValidVehicleTaxRow(1), u"1|"_s},
            {ValidVehicleTaxRow(2, {{FDJHM, QString()}}), u"2|8~"_s},
            {ValidVehicleTaxRow(3, {{NSRSBH, u"91110000X"_s}, {ZJBM, u"5"_s}, {ZJBH, u"ABC123"_s}}), u"3|3~4~"_s},
            {ValidVehicleTaxRow(4, {{ZJBH, u"11010119900101123"_s}}), u"4|3~4~5~"_s},
            {ValidVehicleTaxRow(5, {{PL, u"1.605"_s}}), u"5|"_s},
            {ValidVehicleTaxRow(6, {{PL, u"1.61"_s}}), u"6|12~13~"_s},
            {ValidVehicleTaxRow(7, {{CCLXBM, u"商用客车"_s}, {ZSPMBM, u"1116211"_s}, {HDZKRS, u"20"_s}}), u"7|12~14~"_s},
            {ValidVehicleTaxRow(8, {{CCLXBM, u"飞机"_s}}), u"8|11~11~12~13~14~15~"_s},
            {ValidVehicleTaxRow(9, {{CCH, QString(31, u'A')}}), u"9|6~"_s},
            {ValidVehicleTaxRow(10, {{CCLXBM, u"商用货车"_s}, {ZSPMBM, u"1116220"_s}, {ZZDW, u"1.5"_s}, {DWSE, u"96"_s},
                           {YNSE, u"36"_s}, {DNYJ, u"36"_s}, {DSSKYZNJ, u"36"_s}}),
             u"10|"_s},
            {ValidVehicleTaxRow(11, {{DNYJ, QString()}}), u"11|27~27~28~27~28~29~"_s},
            {ValidVehicleTaxRow(12, {{ZNJ, QString()}}), u"12|"_s},
            {ValidVehicleTaxRow(13, {{JMSPZH, u"abc"_s}}), u"13|24~"_s},
            {ValidVehicleTaxRow(14, {{YJSE, u"10"_s}, {DNYJ, u"80"_s}, {DSSKYZNJ, u"80"_s}}), u"14|25~26~"_s},
            // A text longer than its column fails it rather than being cut.
            {ValidVehicleTaxRow(15, {{FDJHM, QString(51, u'E')}}), u"15|8~"_s},
        };
        Sheet sheet{heading()};
        QStringList entries;
        for (const auto &[row, entry] : cases) {
            sheet << row;
            entries << entry;
        }

        QVERIFY(load(writeXls(u"rows"_s, {{u"车船税"_s, sheet}})));
        QCOMPARE(ImportErrorList, entries);
        // Taken before the second load, because open() empties the buffer.
        const QStringList fromXls = dump(*target_);
        closeForm();
        QVERIFY(load(writeXlsx(u"rows.xlsx"_s, sheet)));
        QCOMPARE(ImportErrorList, entries);
        QCOMPARE(dump(*target_), fromXls);

        // What the checks leave in the rows the grid shows.
        const auto stored = [this](int recNo, const QString &field) {
            // Records count from 1, so a record number equals the row number in the entry.
            target_->SetRecNo(recNo);
            return target_->FieldString(field);
        };
        // A failed check can replace the cell by a marker code or by a text that tells the user
        // what is wrong. An empty DNYJ becomes -888888.00 and a relief number that is no number
        // becomes -999999, while an empty ZNJ simply counts as 0.00 and fails nothing.
        QCOMPARE(stored(3, u"ZJBM"_s), u"-2"_s);
        QCOMPARE(stored(3, u"ZJBH"_s), u"证件号码应为空"_s);
        QCOMPARE(stored(4, u"ZJBH"_s), u"身份证号码格式错误"_s);
        QCOMPARE(stored(8, u"CCLXBM"_s), u"0"_s);
        QCOMPARE(stored(9, u"CCH"_s), u"号牌号码超长"_s);
        QCOMPARE(stored(11, u"DNYJ"_s), u"-888888.00"_s);
        QCOMPARE(stored(12, u"ZNJ"_s), u"0.00"_s);
        QCOMPARE(stored(13, u"JMSPZH"_s), u"-999999"_s);
    }

    // The sheet list holds the workbook's sheets in order; the chosen one is read.
    void chosenSheet()
    {
        // The second sheet has a single row with its own policy number, so both the row count and
        // BXDH show which sheet was read.
        const QString file = writeXls(u"two"_s, {{u"一月"_s, {heading(), ValidVehicleTaxRow(1), ValidVehicleTaxRow(2)}},
                                                 {u"二月"_s, {heading(), ValidVehicleTaxRow(9, {{BXDH, u"FEB"_s}})}}});
        ui::ScriptedMessages messages;
        open(file);
        QCOMPARE(frmsjdr->cmbKind->currentText(), u"EXCEL文件"_s);
        QVERIFY(frmsjdr->pnlKind->isEnabled());
        QVERIFY(frmsjdr->cmbSheet->isVisible());
        QVERIFY(frmsjdr->cmbVersion->isVisible());
        QVERIFY(!frmsjdr->grpSeparator->isVisible());
        QCOMPARE(frmsjdr->cmbVersion->currentText(), u"Excel 8.0"_s);
        QVERIFY(!frmsjdr->btnConnect->isEnabled());
        QCOMPARE(frmsjdr->cmbSheet->count(), 2);
        QCOMPARE(frmsjdr->cmbSheet->itemText(0), u"一月"_s);
        QCOMPARE(frmsjdr->cmbSheet->itemText(1), u"二月"_s);
        QCOMPARE(frmsjdr->cmbSheet->currentIndex(), 0);
        frmsjdr->cmbSheet->setCurrentIndex(1);
        frmsjdr->btnImportClick();
        QCOMPARE(result_, int(QDialog::Accepted));
        QCOMPARE(target_->RecordCount(), 1);
        target_->First();
        QCOMPARE(target_->FieldString(u"BXDH"_s), u"FEB"_s);
        // The row was built with number 9 yet its entry says 1: entries count the rows loaded.
        QCOMPARE(ImportErrorList, QStringList{u"1|"_s});
        QVERIFY(messages.texts().isEmpty());
    }

    // Without a file the import only asks for one. The result stays -1, so the user can still
    // choose a file in the same dialog.
    void noPath()
    {
        ui::ScriptedMessages messages;
        open(QString());
        QVERIFY(!frmsjdr->pnlKind->isEnabled());
        frmsjdr->btnImportClick();
        QCOMPARE(messages.texts(), QStringList{u"请选择要导入的文件！"_s});
        QCOMPARE(result_, -1);
        QVERIFY(frmsjdr->isVisible());
    }

    void notAWorkbook()
    {
        // Tab-separated text under an upper-case .XLS name: the extension alone makes the dialog
        // treat it as a workbook, and the reading then fails.
        const QString file = dir_.filePath(u"renamed.XLS"_s);
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("BXDH\tNSRSBH\nP1\t\n");
        f.close();
        ui::ScriptedMessages messages;
        open(file);
        QCOMPARE(frmsjdr->cmbKind->currentText(), u"EXCEL文件"_s);
        // This message comes from choosing the file, before any import click, since the sheet list
        // is read at that point.
        QCOMPARE(messages.texts(), QStringList{u"连接文件失败！可能原因：   \n1、该文件正在被使用。\n2、不是EXCEL文件。\n"
                                               "3、EXCEL文件版本不正确。"_s});
        QCOMPARE(messages.shown().first().icon, ui::Icon::Warning);
        QCOMPARE(frmsjdr->cmbSheet->count(), 0);
        // Loading it anyway says why and leaves the dialog open.
        messages.clear();
        frmsjdr->btnImportClick();
        QCOMPARE(messages.texts().size(), 1);
        QCOMPARE(result_, -1);
        QCOMPARE(target_->RecordCount(), 0);
    }

    // A text file and the house import have no load: the dialog says so and
    // closes with Cancel, so no caller saves rows that never came.
    void nothingToLoad_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("table");
        QTest::newRow("text file") << u"rows.txt"_s << u"ZS_CCDKDJ"_s;
        QTest::newRow("houses") << u"houses.xlsx"_s << u"BDC_FCDJB"_s;
    }
    void nothingToLoad()
    {
        QFETCH(QString, file);
        QFETCH(QString, table);
        // The house case gets a real, readable workbook, so the refusal can only come from the
        // table name. The text file does not exist yet and is written just below.
        const QString path = file.endsWith(u".xlsx"_s) ? writeXlsx(file, {heading(), ValidVehicleTaxRow(1)}) : dir_.filePath(file);
        if (!QFile::exists(path)) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("a\tb\n");
        }
        ui::ScriptedMessages messages;
        open(path, table);
        // isVisibleTo asks whether the group would show along with its dialog; only a text file
        // needs the separator choice.
        QCOMPARE(frmsjdr->grpSeparator->isVisibleTo(frmsjdr), file.endsWith(u".txt"_s));
        frmsjdr->btnImportClick();
        QCOMPARE(messages.texts(), QStringList{u"该类型的数据导入尚未提供！"_s});
        QCOMPARE(result_, int(QDialog::Rejected));
        QCOMPARE(target_->RecordCount(), 0);
        QVERIFY(ImportErrorList.isEmpty());
    }

    // A buffer without a column of the table: the rows before the failing
    // one would stay; here the first fails, the dialog stays open and says why.
    void bufferLacksColumn()
    {
        TClientDataSet narrow;
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        // Six columns only, so the first value taken from the sheet, BXDH, already has no place to
        // go, and the message must name it.
        q.SetSQL(u"select CZRQ, CZYBM, SBH, XH, CSBJ, JYM from zs_ccdkdj where 1=0"_s);
        q.Open();
        narrow.LoadFrom(q);
        ui::ScriptedMessages messages;
        open(writeXlsx(u"narrow.xlsx"_s, {heading(), ValidVehicleTaxRow(1)}));
        // Swapped after open(), which has set the shared buffer as the target.
        frmsjdr->TargetDataSet = &narrow;
        frmsjdr->btnImportClick();
        QCOMPARE(messages.texts().size(), 1);
        QVERIFY(messages.texts().first().contains(u"BXDH"_s));
        QCOMPARE(result_, -1);
        QCOMPARE(narrow.RecordCount(), 0);
        // Neither a row nor an entry may remain from the failed load, and the progress bar must be
        // hidden again.
        QVERIFY(ImportErrorList.isEmpty());
        QVERIFY(!frmsjdr->ProgressBar1->isVisible());
    }

    // Help shows a single message and leaves the dialog open; the exit button then ends it with
    // Rejected.
    void instructions()
    {
        ui::ScriptedMessages messages;
        open(QString());
        frmsjdr->btnHelpClick();
        QCOMPARE(messages.texts().size(), 1);
        QVERIFY(messages.texts().first().startsWith(u"导入说明:\n  1:文本导入。"_s));
        frmsjdr->btnExitClick();
        QCOMPARE(result_, int(QDialog::Rejected));
    }
};

// The moc include below is needed because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(TestVehicleTaxImport)
#include "tst_vehicletaximport.moc"
