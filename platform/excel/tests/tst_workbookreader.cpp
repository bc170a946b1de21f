/*
 * Checks that WorkbookReader turns .xls, .xlsx and bare BIFF streams into the same kind of text
 * rows, and that it refuses broken input. initTestCase first writes the two full workbooks into a
 * temporary directory, which the later tests read. The remaining inputs are written by the tests
 * themselves: as raw bytes, as records from biffwriter, or as XML parts zipped by writeParts.
 * FormatGeneralNumber, whose results also show up in the expected cells, gets its own table at the
 * end.
 */
#include <QtTest>

#include <QProcess>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include "biffwriter.h"
#include "workbookreader.h"

// The same workbook written as a real BIFF8 .xls (python3-xlwt) and as an
// .xlsx (libxlsxwriter) must read back as the same texts.
class TestWorkbookReader : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

    // The files live in dir_, which is removed with the test object, so nothing is left behind
    // after a run.
    QString path(const QString &name) const { return dir_.filePath(name); }

    // Sheet "人员" first (a second sheet "Sheet2" after it, listed second,
    // its cells from B3 on):
    // a heading of three columns, then rows with numbers, texts, a gap, a cell
    // further right than the heading, and trailing empty rows.
    bool writeXls(const QString &file)
    {
        // The script is written to disk and run with the target path as its argument. Its row and
        // column numbers start at 0, so row 5 in the script is the sixth row of the sheet.
        // writeXlsx must put the same values into the same cells, since one set of expectations
        // serves both files.
        const QString script = path(QStringLiteral("make.py"));
        QFile f(script);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        // The sum 0.1 + 0.2 is stored with its binary noise, and the 17-digit number is longer
        // than the 15 digits the reader shows. Row 4 is skipped to leave a gap, and row 8 gets an
        // empty text to make a trailing row without a value.
        f.write(R"PY(# -*- coding: utf-8 -*-
import sys, xlwt
wb = xlwt.Workbook(encoding='utf-8')
ws = wb.add_sheet(u'人员')
other = wb.add_sheet(u'Sheet2')
other.write(2, 1, u'别的')
other.write(4, 2, u'x')
for c, t in enumerate([u'证件类型', u'证件号', u'出生日期']):
    ws.write(0, c, t)
ws.write(1, 0, u'身份证')
ws.write(1, 1, u'110101200801010011')
ws.write(1, 2, 20080101)
ws.write(2, 0, u' 护照 ')
ws.write(2, 2, 0.1 + 0.2)
ws.write(3, 1, 12345678901234567)
ws.write(3, 3, -2.5)
ws.write(5, 0, u'长' * 60)
ws.write(8, 0, u'')
wb.save(sys.argv[1])
)PY");
        // Closing flushes the script to disk before the interpreter opens it.
        f.close();
        QProcess p;
        // Debian's python3-xlwt belongs to the system's interpreter, which a
        // python3 of another installation earlier on the PATH would not see.
        const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                 : QStringLiteral("python3");
        p.start(python, {script, file});
        // waitForFinished also returns false when the interpreter could not be started, so a
        // missing python3 ends here as well as a script that ran too long.
        if (!p.waitForFinished(60000) || p.exitCode() != 0) {
            qWarning() << p.readAllStandardError();
            return false;
        }
        return true;
    }

    bool writeXlsx(const QString &file)
    {
        lxw_workbook *wb = workbook_new(file.toUtf8().constData());
        if (!wb)
            return false;
        // Sheets are numbered in the order they are added, so this one must come first to be sheet
        // 0.
        lxw_worksheet *ws = workbook_add_worksheet(wb, "人员");
        lxw_worksheet *other = workbook_add_worksheet(wb, "Sheet2");
        worksheet_write_string(other, 2, 1, "别的", nullptr);
        worksheet_write_string(other, 4, 2, "x", nullptr);
        const char *heading[] = {"证件类型", "证件号", "出生日期"};
        for (int c = 0; c < 3; ++c)
            worksheet_write_string(ws, 0, lxw_col_t(c), heading[c], nullptr);
        worksheet_write_string(ws, 1, 0, "身份证", nullptr);
        worksheet_write_string(ws, 1, 1, "110101200801010011", nullptr);
        worksheet_write_number(ws, 1, 2, 20080101, nullptr);
        worksheet_write_string(ws, 2, 0, " 护照 ", nullptr);
        worksheet_write_number(ws, 2, 2, 0.1 + 0.2, nullptr);
        // A double cannot hold this odd 17-digit value exactly; the neighbour it is stored as
        // gives the same text at 15 digits.
        worksheet_write_number(ws, 3, 1, 12345678901234567.0, nullptr);
        worksheet_write_number(ws, 3, 3, -2.5, nullptr);
        // 60 characters are 180 bytes in UTF-8, so a reader that mixed up bytes and characters
        // would show here.
        worksheet_write_string(ws, 5, 0, QString(60, QChar(u'长')).toUtf8().constData(), nullptr);
        // libxlsxwriter ignores a blank cell that has no format, so one is made just to get the
        // cell into the file. It stands for the empty text in the .xls.
        worksheet_write_blank(ws, 8, 0, workbook_add_format(wb));
        // The file is put together in this call, so its result speaks for the whole write, not
        // just for the closing.
        return workbook_close(wb) == LXW_NO_ERROR;
    }


    // An .xlsx assembled from hand-written parts, for the XML forms other
    // writers use: prefixed names, rich and phonetic runs, inline strings,
    // entities, CDATA, cells and rows without references.
    bool writeParts(const QString &file, const QString &sheetXml, const QString &sharedXml)
    {
        const QString folder = path(QStringLiteral("parts"));
        // Parts of an earlier call are cleared first, since the script below packs whatever lies
        // in the folder.
        QDir(folder).removeRecursively();
        // The parts form a chain: _rels/.rels names the workbook, its sheet "S" carries rId1, and
        // the workbook's own relations lead from rId1 to sheet1.xml. Only the sheet and the shared
        // strings differ between tests. The workbook uses the prefix x, so each test that opens
        // such a file also covers prefixed names.
        const QMap<QString, QString> parts{
            {QStringLiteral("[Content_Types].xml"),
             QStringLiteral("<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                            "content-types\"/>")},
            {QStringLiteral("_rels/.rels"),
             QStringLiteral("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                            "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                            "relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>")},
            {QStringLiteral("xl/workbook.xml"),
             QStringLiteral("<x:workbook xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><x:sheets>"
                            "<x:sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></x:sheets></x:workbook>")},
            {QStringLiteral("xl/_rels/workbook.xml.rels"),
             QStringLiteral("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                            "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                            "relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                            "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                            "relationships/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>")},
            {QStringLiteral("xl/worksheets/sheet1.xml"), sheetXml},
            {QStringLiteral("xl/sharedStrings.xml"), sharedXml},
        };
        for (auto it = parts.cbegin(); it != parts.cend(); ++it) {
            const QString name = folder + QLatin1Char('/') + it.key();
            // Creates the folders on the way, such as xl/worksheets, because QFile does not create
            // them.
            QDir().mkpath(QFileInfo(name).path());
            QFile f(name);
            if (!f.open(QIODevice::WriteOnly))
                return false;
            // f is closed at the end of each round, so all parts are on disk before Python starts.
            f.write(it.value().toUtf8());
        }
        QProcess p;
        // The script walks "." and names its entries relative to it, so the folder must be the
        // working directory for an entry to be called "xl/workbook.xml".
        p.setWorkingDirectory(folder);
        // This script needs nothing beyond Python's standard library, so the python3 on the PATH
        // will do, unlike in writeXls.
        p.start(QStringLiteral("python3"),
                {QStringLiteral("-c"),
                 QStringLiteral("import sys, os, zipfile\n"
                                "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                                "    for root, _, files in os.walk('.'):\n"
                                "        for f in files:\n"
                                "            z.write(os.path.join(root, f), os.path.relpath(os.path.join(root, f), '.'))\n"),
                 file});
        return p.waitForFinished(60000) && p.exitCode() == 0;
    }

private slots:
    // Qt Test runs this once before the tests and skips them when it fails, so they may take both
    // books for granted.
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QVERIFY2(writeXls(path(QStringLiteral("book.xls"))), "python3-xlwt could not write the test workbook");
        QVERIFY(writeXlsx(path(QStringLiteral("book.xlsx"))));
    }

    // Runs after initTestCase, so the copy made here finds book.xlsx already written.
    void readsTheFirstSheetAsText_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("xls") << QStringLiteral("book.xls");
        QTest::newRow("xlsx") << QStringLiteral("book.xlsx");
        // The kind comes from the content: an .xlsx under an .xls name reads.
        QFile::copy(path(QStringLiteral("book.xlsx")), path(QStringLiteral("renamed.xls")));
        QTest::newRow("xlsx named .xls") << QStringLiteral("renamed.xls");
    }
    void readsTheFirstSheetAsText()
    {
        QFETCH(QString, file);
        QString error;
        auto reader = WorkbookReader::open(path(file), &error);
        QVERIFY2(reader, qPrintable(error));
        QCOMPARE(reader->sheetNames(), (QStringList{QStringLiteral("人员"), QStringLiteral("Sheet2")}));
        WorkbookSheet sheet;
        QVERIFY2(reader->readSheet(0, sheet, &error), qPrintable(error));
        QCOMPARE(sheet.name, QStringLiteral("人员"));
        // The fourth column holds a value below the heading only; rows
        // without a value are not counted.
        QCOMPARE(sheet.columnCount, 4);
        QCOMPARE(sheet.heading, (QStringList{"证件类型", "证件号", "出生日期", QString()}));
        // Rows 2, 3, 4 and 6 of the sheet remain: row 1 is the heading, row 5 was never written
        // and row 9 holds only the blank cell.
        QCOMPARE(sheet.rows.size(), 4);
        QCOMPARE(sheet.rows[0], (QStringList{"身份证", "110101200801010011", "20080101", QString()}));
        // Spaces around a text are kept, while the noise of 0.1 + 0.2 disappears when the number
        // is cut to 15 significant digits.
        QCOMPARE(sheet.rows[1], (QStringList{" 护照 ", QString(), "0.3", QString()}));
        // 12345678901234567 has 17 digits, so it switches to the exponent form, with its fifteenth
        // digit rounded up from 5 to 6.
        QCOMPARE(sheet.rows[2], (QStringList{QString(), "1.23456789012346E+16", QString(), "-2.5"}));
        // Null and empty strings compare equal in Qt, so the list comparison above cannot tell a
        // missing cell from an empty text; this line does.
        QVERIFY(sheet.rows[2][0].isNull());
        // The empty fifth sheet row is left out.
        QCOMPARE(sheet.rows[3], (QStringList{QString(60, QChar(u'长')), QString(), QString(), QString()}));
        // The same sheet object is used again, so the lists below also show that nothing of the
        // first sheet stays in it.
        QVERIFY(reader->readSheet(1, sheet, &error));
        // The used range begins at B3.
        QCOMPARE(sheet.heading, (QStringList{"别的", QString()}));
        // The cells are B3 and C5: row 3 becomes the heading, the empty row 4 is dropped, and C5
        // lands in the second column with nothing before it.
        QCOMPARE(sheet.rows, QList<QStringList>{(QStringList{QString(), "x"})});
        // The book has two sheets, so index 2 is the first one past the end.
        QVERIFY(!reader->readSheet(2, sheet, &error));
    }

    void refusesWhatIsNoWorkbook_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("text") << QByteArray("证件类型,证件号\n身份证,1\n");
        QTest::newRow("empty") << QByteArray();
        // The content begins with the eight signature bytes of a compound file, the container of
        // an .xls, so a check of the signature alone would let it through.
        QTest::newRow("compound header only") << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1garbage", 15);
        QTest::newRow("zip header only") << QByteArray("PK\x03\x04 not really a zip", 24);
    }
    void refusesWhatIsNoWorkbook()
    {
        QFETCH(QByteArray, content);
        const QString file = path(QStringLiteral("bad.xls"));
        QFile f(file);
        // The same file name serves each data row; truncating removes what a longer content before
        // it left behind.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        QString error;
        QVERIFY(!WorkbookReader::open(file, &error));
        QVERIFY(!error.isEmpty());
        // A path that does not exist is refused by the same call, with no file to look at.
        QVERIFY(!WorkbookReader::open(path(QStringLiteral("missing.xls")), &error));
    }

    // A bare worksheet stream as the person export writes it, with number
    // and RK cells as older writers add them; one without its end record is
    // refused.
    void readsABareWorksheetStream()
    {
        // Lays out a record as biffwriter does, number and length low byte first and then the
        // body, for the two cell kinds that biffwriter has no function for.
        auto record = [](quint16 id, const QByteArray &body) {
            QByteArray out;
            out.append(char(id & 0xFF)).append(char(id >> 8));
            out.append(char(body.size() & 0xFF)).append(char(body.size() >> 8));
            return out + body;
        };
        const double half = 2.5;
        // The three 16-bit values put the cell in row 1, column 1, and the eight bytes of the
        // double follow. They are copied in the machine's own order, which fits the format on a
        // little-endian machine.
        QByteArray number = QByteArray::fromHex("010001000000");
        number.append(reinterpret_cast<const char *>(&half), sizeof half);
        // Read low byte first this is 0x014B8C1B. Its two lowest bits are both set, marking an
        // integer to be divided by 100; the rest, shifted right by 2, is 5432070, so the cell
        // reads 54320.7.
        const QByteArray rk = QByteArray::fromHex("010002000000") + QByteArray::fromHex("1B8C4B01");  // 5432070 / 100
        // The blank and the number share row 1, column 1, and the test expects 2.5 there, so a
        // blank must not hide a value that follows it. The last cell lies in column 2, beyond the
        // two headings.
        const QByteArray body = biff::BofRecord() + biff::LabelRecord(0, 0, QStringLiteral("证件类型"))
                                + biff::LabelRecord(0, 1, QStringLiteral("金额")) + biff::LabelRecord(1, 0, QStringLiteral("身份证"))
                                + biff::BlankRecord(1, 1) + record(0x0203, number) + record(0x027E, rk);
        for (const bool whole : {true, false}) {
            const QString file = path(whole ? QStringLiteral("bare.xls") : QStringLiteral("cut.xls"));
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(whole ? body + biff::EofRecord() : body);
            f.close();
            QString error;
            auto reader = WorkbookReader::open(file, &error);
            QVERIFY2(reader, qPrintable(error));
            // A bare stream carries no sheet name, so the reader is expected to use the file's
            // base name, "bare" or "cut".
            QCOMPARE(reader->sheetNames(), QStringList{QFileInfo(file).completeBaseName()});
            WorkbookSheet sheet;
            // Opening succeeds for both files; the missing end record must come to light when the
            // sheet is read.
            QCOMPARE(reader->readSheet(0, sheet, &error), whole);
            if (!whole)
                continue;
            // The third heading is missing because column 2 has a value only in the row below.
            QCOMPARE(sheet.heading, (QStringList{"证件类型", "金额", QString()}));
            QCOMPARE(sheet.rows, (QList<QStringList>{{"身份证", "2.5", "54320.7"}}));
        }
    }

    void readsHandWrittenParts()
    {
        // Entry 0 mixes named entities with a hexadecimal and a decimal reference, which give the
        // two characters 中文. Entry 1 has two runs to be joined, with the space in the first one
        // kept and the phonetic text left out. Entry 2 holds markup characters inside CDATA, which
        // must come through unchanged.
        const QString shared = QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<!-- written by hand -->\n"
            "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"3\">"
            "<si><t>A &amp; B &lt;1&gt; &#x4E2D;&#25991;</t></si>"
            "<si><r><rPr><b/></rPr><t xml:space=\"preserve\">张 </t></r><r><t>三</t></r>"
            "<rPh sb=\"0\" eb=\"1\"><t>ZHANG</t></rPh></si>"
            "<si><t><![CDATA[<raw> & text]]></t></si>"
            "</sst>");
        // The cells of row 1 point to the shared strings by index. The next row and its cells have
        // no references, so they take the places that follow: row 2, columns A to C. For the
        // formula cell the stored value counts, not the formula. Row 4 has an empty cell with its
        // reference in small letters, then a number with binary noise.
        const QString sheet = QStringLiteral(
            "<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><x:sheetData>"
            "<x:row r=\"1\"><x:c r=\"A1\" t=\"s\"><x:v>0</x:v></x:c><x:c r=\"B1\" t=\"s\"><x:v>1</x:v></x:c>"
            "<x:c r=\"C1\" t='s'><x:v>2</x:v></x:c></x:row>"
            "<x:row><x:c t=\"inlineStr\"><x:is><x:r><x:t>in</x:t></x:r><x:r><x:t>line</x:t></x:r></x:is></x:c>"
            "<x:c t=\"b\"><x:v>1</x:v></x:c><x:c t=\"str\"><x:f>A1&amp;\"x\"</x:f><x:v>v &quot;q&quot;</x:v></x:c>"
            "</x:row>"
            "<x:row r=\"4\"><x:c r=\"b4\"/><x:c r=\"C4\"><x:v>0.30000000000000004</x:v></x:c></x:row>"
            "</x:sheetData></x:worksheet>");
        const QString file = path(QStringLiteral("hand.xlsx"));
        QVERIFY(writeParts(file, sheet, shared));
        QString error;
        auto reader = WorkbookReader::open(file, &error);
        QVERIFY2(reader, qPrintable(error));
        QCOMPARE(reader->sheetNames(), QStringList{QStringLiteral("S")});
        WorkbookSheet read;
        QVERIFY2(reader->readSheet(0, read, &error), qPrintable(error));
        QCOMPARE(read.heading, (QStringList{QStringLiteral("A & B <1> 中文"), QStringLiteral("张 三"),
                                            QStringLiteral("<raw> & text")}));
        // Row 3 does not exist in the file and leaves no empty entry behind. Row 4 still has three
        // columns, the first two of them without a value.
        QCOMPARE(read.rows, (QList<QStringList>{{QStringLiteral("inline"), QStringLiteral("TRUE"),
                                                 QStringLiteral("v \"q\"")},
                                                {QString(), QString(), QStringLiteral("0.3")}}));
    }

    void refusesMalformedSheets_data()
    {
        QTest::addColumn<QString>("sheet");
        // The pieces open and close leave room for a cell, so each row below differs from a
        // readable sheet by one fault. "truncated" simply leaves out close.
        const QString open = QStringLiteral("<worksheet><sheetData><row r=\"1\">");
        const QString close = QStringLiteral("</row></sheetData></worksheet>");
        QTest::newRow("end tag mismatch") << open + QStringLiteral("<c><v>1</c></v>") + close;
        QTest::newRow("truncated") << open + QStringLiteral("<c><v>1</v></c>");
        // XML itself defines only amp, lt, gt, quot and apos; another name has no meaning without
        // a declaration.
        QTest::newRow("unknown entity") << open + QStringLiteral("<c t=\"str\"><v>&bogus;</v></c>") + close;
        // This one is well-formed XML, and its entity is not even used; the document type alone is
        // reason enough to refuse it.
        QTest::newRow("document type")
            << QStringLiteral("<!DOCTYPE w [<!ENTITY a \"aaaa\">]>") + open + QStringLiteral("<c><v>1</v></c>") + close;
        QTest::newRow("unquoted attribute") << open + QStringLiteral("<c r=A1><v>1</v></c>") + close;
        QTest::newRow("second root") << open + close + QStringLiteral("<worksheet/>");
    }
    void refusesMalformedSheets()
    {
        QFETCH(QString, sheet);
        const QString file = path(QStringLiteral("bad.xlsx"));
        // No cell in these sheets is of type "s", so an empty string table is enough and cannot
        // cause the refusal.
        QVERIFY(writeParts(file, sheet, QStringLiteral("<sst/>")));
        QString error;
        auto reader = WorkbookReader::open(file, &error);
        // The container and the workbook part are sound, so opening must work; the fault has to be
        // reported by readSheet, with a text in error.
        QVERIFY2(reader, qPrintable(error));
        WorkbookSheet read;
        QVERIFY(!reader->readSheet(0, read, &error));
        QVERIFY(!error.isEmpty());
    }

    // The table marks where the notation changes. 15 digits are still written out, while 16 digits
    // are rounded to 15 and get an exponent. 0.00001 becomes "1E-05", with at least two exponent
    // digits, and negative zero loses its sign.
    void generalNumbers_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("date as number") << 20080101.0 << "20080101";
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("negative zero") << -0.0 << "0";
        QTest::newRow("binary fraction noise") << 0.1 + 0.2 << "0.3";
        QTest::newRow("amount") << 1234.56 << "1234.56";
        QTest::newRow("15 digits") << 123456789012345.0 << "123456789012345";
        QTest::newRow("16 digits") << 1234567890123456.0 << "1.23456789012346E+15";
        QTest::newRow("small") << 0.00001 << "1E-05";
        QTest::newRow("negative") << -7.25 << "-7.25";
    }
    void generalNumbers()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(FormatGeneralNumber(value), text);
    }
};

// A core application without a GUI is enough, so the tests also run where there is no display.
QTEST_GUILESS_MAIN(TestWorkbookReader)
#include "tst_workbookreader.moc"
