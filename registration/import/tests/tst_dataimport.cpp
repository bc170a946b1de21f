/*
 * Drives the Excel import against a real database, both through its form and by direct calls to
 * the work-table functions. A helper writes the workbooks, the form or LoadSheetRows brings them
 * into temp_dr, and the checks read the zd columns back with SQL. The operator under test is 7;
 * rows of operator 8 are placed beside it to show that they stay untouched. The slots share one
 * database and run in their written order, so several rely on rows that earlier ones left. The
 * form lives in the global frmnewdr, so a slot closes it before the next one is opened.
 */
#include <QtTest>

#include <thread>

#include <QCheckBox>
#include <QComboBox>
#include <QToolButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

#include "../../tests/registrationfixture.h"
#include "formopeners.h"
#include "gbk.h"
#include "importmapping.h"
#include "importworktable.h"
#include "messages.h"
#include "partylists.h"
#include "tfrmdrbz_qt.h"
#include "tfrmnewdr.h"
#include "tfrmprogressbar.h"
#include "tfrmselect.h"
#include "workbookreader.h"
#include "waitformodal.h"

// The Excel import up to "生成数据": the show-time upgrade of the work and
// mapping tables, a workbook into the operator's work rows, the code look-ups,
// the line numbers, the grid, the help window and the export's checks.
class TestDataImport : public QObject {
    Q_OBJECT
    RegistrationFixture fx_;
    // Holds the generated workbooks, their JSON sources and the script, and is removed with its
    // contents when the test object goes. A second workbook of the same name overwrites the first.
    QTemporaryDir dir_;

    TestDatabase &db() { return *fx_.db; }

    // A workbook written by python3-xlwt (a real BIFF8 writer): one sheet,
    // the given rows, the first being the heading.
    QString writeXls(const QString &name, const QList<QStringList> &rows)
    {
        // The rows reach Python through a JSON file rather than the command line, so Chinese text,
        // quotes and empty cells arrive unchanged whatever the platform does with arguments.
        QJsonArray table;
        for (const QStringList &row : rows)
            table.append(QJsonArray::fromStringList(row));
        const QString data = dir_.filePath(name + QStringLiteral(".json"));
        QFile json(data);
        json.open(QIODevice::WriteOnly);
        json.write(QJsonDocument(table).toJson());
        // Closing flushes the buffered text. The script reads this file from another process and
        // could otherwise find it cut short.
        json.close();
        const QString script = dir_.filePath(QStringLiteral("write.py"));
        QFile py(script);
        // The script leaves out empty cells, so they come back as empty texts and load as NULL.
        // Its number rule takes digits only, fewer than ten of them: "20080101" becomes a number,
        // while the 11 digits of "13800000000" and the 18 of "110101200801010011" stay text and
        // keep every digit.
        py.open(QIODevice::WriteOnly);
        // Texts that look like whole numbers are written as numbers, as a
        // person typing them into Excel would get them.
        py.write(R"PY(import json, sys, xlwt
rows = json.load(open(sys.argv[1], encoding='utf-8'))
wb = xlwt.Workbook(encoding='utf-8')
ws = wb.add_sheet(u'数据')
for r, row in enumerate(rows):
    for c, v in enumerate(row):
        if v == '':
            continue
        ws.write(r, c, int(v) if v.isdigit() and len(v) < 10 else v)
wb.save(sys.argv[2])
)PY");
        py.close();
        const QString file = dir_.filePath(name + QStringLiteral(".xls"));
        QProcess p;
        // The system interpreter is preferred and the search path is the fallback. Whichever runs
        // must have the xlwt module installed.
        const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                 : QStringLiteral("python3");
        p.start(python, {script, data, file});
        // The script has 60 seconds. On a timeout or a nonzero exit its error output is only
        // logged and the path is returned all the same, so look for this warning first when a form
        // slot cannot connect to its workbook.
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            qWarning() << p.readAllStandardError();
        return file;
    }

    // A heading and three persons, chosen for their outcomes. The first two resolve in the code
    // tables and differ in sex. The third has a certificate type and a country that no table
    // knows, and its sex and education are empty, so both unknown and missing cells are covered.
    static QList<QStringList> personsSheet()
    {
        return {
            {"证件类型", "证件号", "姓名", "性别", "家庭地址", "手机号码", "单位电话", "国籍", "文化程度", "家庭电话", "出生日期"},
            {"身份证", "110101200801010011", "张三", "男", "一路1号", "13800000000", "", "中国", "大学", "", "20080101"},
            {"护照", "P123", "李四", "女", "", "", "", "中国", "高中", "", "19991231"},
            {"军官证", "J1", "王五", "", "", "", "", "火星", "", "", "20000101"},
        };
    }

    // The chooser is replaced before anything is clicked, so no file dialog opens. It captures the
    // path by value because the form calls it later, after this function has returned. Showing the
    // form is also what brings the work and mapping tables to their current shape.
    Tfrmnewdr *openForm(const QString &file)
    {
        frmnewdr = new Tfrmnewdr;
        frmnewdr->ChooseOpenFile = [file](const QString &) { return file; };
        frmnewdr->show();
        return frmnewdr;
    }
    void closeForm()
    {
        if (frmnewdr)
            frmnewdr->close();
        // The form need not be gone when close() returns, so the event loop is run until the
        // global pointer is null. Without the wait the next openForm could overwrite the pointer
        // while the old form still exists.
        QTRY_VERIFY(frmnewdr == nullptr);
    }
    QComboBox *kindList() { return frmnewdr->findChild<QComboBox *>("ComboBox1"); }
    // Setting the index from code does not emit the combo box's activated signal, which is kept
    // for choices made by the user. Calling the handler directly tells the form about the choice
    // in either case.
    void chooseKind(int index)
    {
        kindList()->setCurrentIndex(index);
        frmnewdr->ComboBox1Change();
    }


    // zd<n> of the operator's rows in id order, joined by "|" (NULL as "~").
    QString column(int n, const QString &czyid = QStringLiteral("7"))
    {
        // group_concat drops NULL values, which would shift the positions of the rows, so NULL is
        // written as "~". An empty text stays empty: "~||9|~" reads as NULL, empty, 9, NULL.
        return db().value(QStringLiteral("select group_concat(ifnull(zd%1,'~') order by id separator '|') from temp_dr "
                                         "where czyid=%2")
                              .arg(n)
                              .arg(czyid));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QVERIFY(fx_.setUp());
        // Later slots look these names up. The expected code columns depend on 军官证 and 火星 having
        // no row in the tables.
        db().exec(QStringLiteral(
            "insert into BM_ZJLX (ZJLXBM, ZJLX) values (10, '身份证'), (20, '护照');"
            "insert into BM_GJ (GJBM, GJ) values (156, '中国');"
            "insert into bm_whcd (WHCDBM, WHCD) values (1, '大学'), (2, '高中');"));
    }

    // The database starts with the older mapping (32 rows, no house kind)
    // and a work table up to zd35; two workstations show the form at once.
    void firstShowingUpgradesOnce()
    {
        // These starting conditions hold only until a form is shown, since showing it upgrades
        // both tables. This slot therefore has to run before the others that call openForm.
        QCOMPARE(db().count(QStringLiteral("select count(*) from dr_pz")), 32);
        QVERIFY(db().value(QStringLiteral("select count(*) from information_schema.columns where table_schema=database() "
                                          "and table_name='temp_dr' and column_name='zd40'")) == QStringLiteral("0"));
        // One text for each thread. Each writes only its own element and the list is not resized
        // meanwhile, so no lock is needed.
        QStringList errors(2);
        // Each thread opens its own server object, because one connection cannot serve two threads
        // at once. The exception is caught inside the thread and stored as text: one that left the
        // thread function would end the whole process.
        auto workstation = [&](int i) {
            TMySQLServer server;
            db().configure(server);
            try {
                server.Connect();
                PrepareImportTables(server);
            } catch (const DbError &e) {
                errors[i] = e.Message();
            }
        };
        std::thread a(workstation, 0), b(workstation, 1);
        a.join();
        b.join();
        // Two empty texts mean that neither workstation raised an error, including the one that
        // had to wait for the other.
        QCOMPARE(errors, QStringList(2));
        QCOMPARE(db().count(QStringLiteral("select count(*) from dr_pz")), 76);
        // The ids have a gap between 66 and 71, so the list is compared in full. A mapping filled
        // twice or only in part would differ here or in the total of 76.
        QCOMPARE(db().value(QStringLiteral("select group_concat(id order by id) from dr_pz where id > 60")),
                 QStringLiteral("61,62,63,64,65,66,71,72,73,74,75,76,77,78,79,80"));
        // In MySQL show1=1 yields 1 or 0, so the sum counts the shown rows of each kind. In the
        // order of the kinds these are 11, 10, 23 and 6, the number of columns each sheet must
        // have.
        QCOMPARE(db().value(QStringLiteral("select group_concat(n order by k separator ',') from (select drmc, "
                                           "case drmc when '自然人信息导入' then 1 when '建筑项目发票导入' then 2 "
                                           "when '不动产项目发票导入' then 3 else 4 end k, sum(show1=1) n from dr_pz "
                                           "group by drmc) x")),
                 QStringLiteral("11,10,23,6"));
        // The list form is code, bar, text, with a comma on both sides: the text 男 gives code 1
        // and 女 gives 0. The code goes to zd16, where the persons slot reads it.
        QCOMPARE(db().value(QStringLiteral("select concat(listvalues, '/', dataZD) from dr_pz where id = 4")),
                 QStringLiteral(",0|女,1|男,/16"));
        QVERIFY(db().value(QStringLiteral("select joinedfield is null and listvalues is null from dr_pz where id = 80")) == "1");
        QCOMPARE(db().count(QStringLiteral("select count(*) from information_schema.columns where table_schema=database() "
                                           "and table_name='temp_dr' and column_name like 'zd%'")),
                 40);

        const QString engine = QStringLiteral("select engine from information_schema.tables where "
                                              "table_schema=database() and table_name='temp_dr'");
        QCOMPARE(db().value(engine), QStringLiteral("Aria"));

        // Showing it again keeps work rows and mapping; a work table an
        // earlier version left on MyISAM moves to Aria with its rows.
        db().exec(QStringLiteral("alter table temp_dr engine=MyISAM; insert into temp_dr (czyid, zd1) values (8, 'kept'); "
                                 "update dr_pz set show1 = 1 where id = 80"));
        // With no file chosen, only the effect of showing the form is at work. The changed show1
        // of row 80 acts as a marker: refilling the mapping would reset it, and recreating the
        // work table would lose the row "kept".
        openForm(QString());
        closeForm();
        QCOMPARE(column(1, QStringLiteral("8")), QStringLiteral("kept"));
        QCOMPARE(db().value(engine), QStringLiteral("Aria"));
        QCOMPARE(db().value(QStringLiteral("select show1 from dr_pz where id = 80")), QStringLiteral("1"));
        // Rows with show1 = 1 count as sheet columns of their kind, so a marker left in place
        // would make that kind ask for one column more in later slots.
        db().exec(QStringLiteral("update dr_pz set show1 = 0 where id = 80"));
    }

    void loadingAWorkbook()
    {
        ui::ScriptedMessages boxes;
        const QString first = writeXls(QStringLiteral("persons"), personsSheet());
        openForm(first);
        // A leftover row of the same operator. The exact column values below would show it in
        // front of the sheet's rows if loading did not delete first.
        db().exec(QStringLiteral("insert into temp_dr (czyid, zd1) values (7, 'earlier')"));
        frmnewdr->Button5Click();
        QCOMPARE(boxes.texts(), QStringList());
        QCOMPARE(frmnewdr->MemoText().split(QLatin1Char('\n')),
                 (QStringList{"成功连接到文件 [persons.xls]", "共检索到 3 条记录！", "开始写入临时数据库……",
                              "写入临时数据库成功！", "请选择匹配设置……"}));
        QVERIFY(kindList()->isEnabled());
        QCOMPARE(kindList()->currentIndex(), -1);
        QCOMPARE(column(1), QStringLiteral("身份证|护照|军官证"));
        QCOMPARE(column(2), QStringLiteral("110101200801010011|P123|J1"));
        QCOMPARE(column(11), QStringLiteral("20080101|19991231|20000101"));
        // Empty cells are stored as NULL, not as empty texts. zd12 is NULL for another reason: it
        // is a code column, and codes are written only when the data is generated.
        QCOMPARE(column(7), QStringLiteral("~|~|~"));
        QCOMPARE(column(12), QStringLiteral("~|~|~"));
        QCOMPARE(column(1, QStringLiteral("8")), QStringLiteral("kept"));

        // A second file replaces this operator's rows only.
        QList<QStringList> other = personsSheet();
        // Removing two rows leaves the heading and 张三. The next load must then show one name, not
        // four.
        other.removeLast();
        other.removeLast();
        // The workbook is written only when the form asks for a file. Capturing by reference is
        // enough here, because the call happens inside Button5Click while the list still exists.
        frmnewdr->ChooseOpenFile = [&](const QString &) { return writeXls(QStringLiteral("second"), other); };
        frmnewdr->Button5Click();
        QCOMPARE(column(3), QStringLiteral("张三"));
        QCOMPARE(column(1, QStringLiteral("8")), QStringLiteral("kept"));
        // Loading alone does not allow generating. Choosing a kind enables the button and at the
        // same time locks the list, so the kind cannot change between the choice and the
        // generation.
        QVERIFY(!frmnewdr->findChild<QPushButton *>("BitBtn1")->isEnabled());
        chooseKind(0);
        QVERIFY(frmnewdr->findChild<QPushButton *>("BitBtn1")->isEnabled());
        QVERIFY(!kindList()->isEnabled());
        QVERIFY(frmnewdr->MemoText().endsWith(QStringLiteral("已选择 [自然人信息导入]\n请单击 [生成数据] ……")));
        closeForm();
    }

    void refusedSheets_data()
    {
        QTest::addColumn<QString>("kind");  // "xls" rows written by xlwt, "text", "renamed"
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("longCell");  // length of one cell of row 2, 0 none
        QTest::addColumn<QString>("message");
        const QString connect = QStringLiteral(
            "连接文件失败！可能原因：   \r1、该文件正在被使用。\r2、不是EXCEL文件。\r3、EXCEL文件版本不正确。");
        QTest::newRow("text file") << "text" << 0 << 0 << 0 << connect;
        QTest::newRow("renamed non-workbook") << "renamed" << 0 << 0 << 0 << connect;
        // The heading is row 1 of the sheet and is looked at first. Its cell at index 40 holds
        // text, so the message names row 1, column 41.
        QTest::newRow("41 columns") << "xls" << 41 << 2 << 0 << "工作表第1行第41列：导入的数据最多允许40列，不能导入！";
        // The long cell is at index 4 of the second data row. Data row r is sheet row r + 2 and
        // cell c is column c + 1, so r = 1 and c = 4 give row 3, column 5.
        QTest::newRow("201 characters") << "xls" << 11 << 2 << 201 << "工作表第3行第5列：内容超过200个字符，不能导入！";
        // The limit itself is accepted, as only a cell longer than 200 characters is refused.
        QTest::newRow("200 characters fit") << "xls" << 11 << 2 << 200 << "";
    }
    void refusedSheets()
    {
        QFETCH(QString, kind);
        QFETCH(int, columns);
        QFETCH(int, rows);
        QFETCH(int, longCell);
        QFETCH(QString, message);
        QString file;
        if (kind == QLatin1String("xls")) {
            QList<QStringList> sheet;
            // The loop includes the upper bound, because row 0 is the heading and the given count
            // means data rows.
            for (int r = 0; r <= rows; ++r) {
                QStringList row;
                for (int c = 0; c < columns; ++c)
                    row.append(QStringLiteral("r%1c%2").arg(r).arg(c));
                sheet.append(row);
            }
            if (longCell)
                sheet[2][4] = QString(longCell, QChar(u'长'));
            file = writeXls(QStringLiteral("refused"), sheet);
        } else {
            // Both files bear the .xls extension, so the refusal has to come from their content:
            // one is tab-separated text, the other 4096 equal bytes.
            file = dir_.filePath(kind + QStringLiteral(".xls"));
            QFile f(file);
            f.open(QIODevice::WriteOnly);
            f.write(kind == QLatin1String("text") ? "证件类型\t证件号\n身份证\t1\n" : QByteArray(4096, '\x7f'));
        }
        ui::ScriptedMessages boxes;
        db().exec(QStringLiteral("insert into temp_dr (czyid, zd1) values (7, 'earlier')"));
        openForm(file);
        frmnewdr->Button5Click();
        QCOMPARE(boxes.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(kindList()->isEnabled(), message.isEmpty());
        // LENGTH counts bytes, and a Chinese character takes two in GBK. 200 characters therefore
        // give 400, and a cell cut by the table would give less.
        if (message.isEmpty())
            QCOMPARE(db().count(QStringLiteral("select count(*) from temp_dr where czyid=7 and length(zd5)=400")), 1);
        else if (kind == QLatin1String("xls"))  // nothing of the refused sheet, the earlier rows gone as well
            QCOMPARE(db().count(QStringLiteral("select count(*) from temp_dr where czyid=7")), 0);
        closeForm();
    }

    void generatingChecksTheSheet()
    {
        ui::ScriptedMessages boxes;
        // Ten columns chosen as persons.
        QList<QStringList> ten = personsSheet();
        // Dropping the birth date leaves 10 columns where the persons kind shows 11. The count is
        // checked on generating and not on loading, since the kind is unknown until then.
        for (QStringList &row : ten)
            row.removeLast();
        openForm(writeXls(QStringLiteral("ten"), ten));
        frmnewdr->Button5Click();
        chooseKind(0);
        frmnewdr->BitBtn1Click();
        QCOMPARE(boxes.texts(), QStringList{"导入的数据字段个数不对！"});
        QVERIFY(kindList()->isEnabled());
        closeForm();

        // A heading without rows.
        boxes.clear();
        // Loading a sheet with a heading only is no error: the old rows are deleted, nothing is
        // written and the memo reports 0 records. The refusal comes on generating, and it clears
        // the chosen kind as well.
        openForm(writeXls(QStringLiteral("heading"), {personsSheet().first()}));
        frmnewdr->Button5Click();
        QVERIFY(frmnewdr->MemoText().contains(QStringLiteral("共检索到 0 条记录！")));
        chooseKind(0);
        frmnewdr->BitBtn1Click();
        QCOMPARE(boxes.texts(), QStringList{"请先选择有效的导入文件！"});
        QCOMPARE(kindList()->currentIndex(), -1);
        closeForm();

        // A missing dictionary row would shift the columns: refused.
        boxes.clear();
        db().exec(QStringLiteral("update bdjcb_zdlb set name='JTDH_' where tablename='BDC_ZRRXXB' and name='JTDH'"));
        openForm(writeXls(QStringLiteral("persons"), personsSheet()));
        frmnewdr->Button5Click();
        chooseKind(0);
        frmnewdr->BitBtn1Click();
        // The dictionary is restored before the comparison. A failed QCOMPARE leaves the slot at
        // once, and the slots after it would then work with a broken dictionary.
        db().exec(QStringLiteral("update bdjcb_zdlb set name='JTDH' where tablename='BDC_ZRRXXB' and name='JTDH_'"));
        QCOMPARE(boxes.texts(), QStringList{"获取详细字段信息失败！"});
        QVERIFY(kindList()->isEnabled());
        closeForm();
    }

    // Persons through the form: codes, the grid, colours, column moves.
    void personsGenerated()
    {
        ui::ScriptedMessages boxes;
        // This row of operator 8 holds a type and a sex that both have codes. It would get them if
        // an update missed its condition on the operator, which the check of zd12 and zd16 below
        // would show.
        db().exec(QStringLiteral("delete from temp_dr where czyid=8; insert into temp_dr (czyid, zd1, zd4) values (8, '身份证', '男')"));
        openForm(writeXls(QStringLiteral("persons"), personsSheet()));
        frmnewdr->Button5Click();
        chooseKind(0);
        frmnewdr->BitBtn1Click();
        QCOMPARE(boxes.texts(), QStringList());
        // The CASE for the certificate type ends in ELSE with the column itself, so a name without
        // a code leaves the cell as it was. After loading that is NULL, hence "~" for 军官证.
        QCOMPARE(column(12), QStringLiteral("10|20|~"));   // an unknown certificate type: none
        QCOMPARE(column(16), QStringLiteral("1|0|~"));     // 男, 女, empty
        QCOMPARE(column(13), QStringLiteral("156|156|~"));
        QCOMPARE(column(14), QStringLiteral("1|2|~"));
        QCOMPARE(db().value(QStringLiteral("select concat(ifnull(zd12,'~'), ifnull(zd16,'~')) from temp_dr where czyid=8")),
                 QStringLiteral("~~"));
        QVERIFY(!frmnewdr->findChild<QPushButton *>("BitBtn1")->isEnabled());

        auto *grid = frmnewdr->findChild<QTableView *>("DBGridEh1");
        QCOMPARE(grid->model()->columnCount(), 11);
        QCOMPARE(grid->model()->rowCount(), 3);
        QCOMPARE(grid->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("性别"));
        QCOMPARE(grid->model()->index(0, 10).data().toString(), QStringLiteral("20080101"));
        QCOMPARE(grid->columnWidth(1), 80);
        QCOMPARE(frmnewdr->MarkColumn, 15);

        // A dragged column springs back.
        grid->horizontalHeader()->moveSection(0, 4);
        QCOMPARE(grid->horizontalHeader()->visualIndex(0), 0);
        QCOMPARE(grid->horizontalHeader()->logicalIndex(4), 4);

        // Colours follow the mark: "0" red at its position, "9" aqua.
        db().exec(QStringLiteral("update temp_dr set zd15 = if(zd3='张三', '10111111111', '9') where czyid=7"));
        frmnewdr->RenumberLines(QStringLiteral("自然人信息导入"));
        QCOMPARE(frmnewdr->DBGridEh1DrawColumnCell(0, 0), QColor(Qt::white));
        QCOMPARE(frmnewdr->DBGridEh1DrawColumnCell(0, 1), QColor(Qt::red));
        QCOMPARE(frmnewdr->DBGridEh1DrawColumnCell(1, 5), QColor(Qt::cyan));
        QCOMPARE(grid->model()->index(0, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::red));
        closeForm();
    }

    // The look-ups of the invoice and house kinds, on work rows of this
    // operator beside another operator's.
    void invoiceAndHouseCodes()
    {
        // The rows are built around the query conditions. 30005 div 10000 is 3 and 80001 div 10000
        // is 8, so each invoice import excludes the other's kind. 两用发票 names two kinds and is
        // therefore ambiguous. House 101 is in project P2, and house 102 has FCSX 2 where the
        // look-up asks for 1.
        db().exec(QStringLiteral(
            "insert into BM_PJBM (PJLX, PJBM, PJMC, QYBJ) values (1, 30005, '建筑发票', 1), (1, 80001, '不动产发票', 1),"
            " (1, 10001, '两用发票', 1), (1, 20001, '两用发票', 1);"
            "insert into BM_PZZGB (PJLXBM, PJBM, PJZGBM, PJZGMC, PJDM, QYBJ) values (1, 10001, 5, 'A', '1100', 1),"
            " (1, 80001, 7, 'B', '3300', 1), (1, 30005, 9, 'C', '8800', 1);"
            "insert into BDC_BDCXMDJB (BDCXMNM, BDCXMMC) values ('P1', '一期'), ('P2', '二期');"
            "insert into BM_DZ (DZBM, DZ) values (1, '花园路');"
            "insert into BDC_FCDJB (FCNM, FCLXBM, DZBM, FH, JZMJ, BDCXMNM, FCSX) values ('H2', 1, 1, '101', 90, 'P2', 1),"
            " ('H3', 1, 1, '102', 90, 'P2', 2);"
            "insert into BDC_ZRRXXB (XM, ZJLXBM, ZJH, XB) values ('甲', 10, 'Z1', 1);"
            "insert into bm_jsxm (JSXMBM, JSXMDM, JSXM) values (3, '3', '进度款');"
            "insert into BM_KXXZ (KXXZBM, KXXZ) values (2, '尾款');"));
        TMySQLServer &server = DM->mysqlsrvrUpdate;
        TMySQLQuery columns(&server);

        // Construction: a name of two form kinds, an unknown code, "代开".
        WorkbookSheet sheet;
        // The column count is set by hand because loading builds the list zd1 to zd10 from it.
        // Each row must have exactly that many cells, or values and columns would no longer match.
        sheet.columnCount = 10;
        sheet.rows = {
            {"", "两用发票", "1100", "5", "", "门征户甲", "代开", "10.00", "进度款", "20240101"},
            {"", "建筑发票", "9999", "6", "", "", "企业自开", "10.00", "", "20240101"},
            {"", "建筑发票", "8800", "7", "", "", "税务机关代开", "10.00", "", "20240101"},
            {"", "不动产发票", "3300", "8", "", "", "", "10.00", "", "20240101"},  // a kind of the other import
        };
        LoadSheetRows(server, QStringLiteral("7"), sheet);
        OpenSheetColumns(columns, QStringLiteral("建筑项目发票导入"));
        QCOMPARE(columns.RecordCount(), 10);
        // The kind is looked up first, then the code within that kind. Row 1 finds no single kind,
        // so zd12 and zd13 stay NULL and the code is emptied. Row 2 has kind 30005 but no series
        // for 9999, so code and series become empty texts. Row 3 finds series 9. The kind of row 4
        // belongs to the other import.
        ConvertCodes(server, QStringLiteral("建筑项目发票导入"), ImportColumnsOf(columns), QStringLiteral("7"));
        QCOMPARE(column(12), QStringLiteral("~|30005|30005|~"));  // two kinds of that name: none
        QCOMPARE(column(3), QStringLiteral("||8800|"));           // no kind, or no series: emptied
        QCOMPARE(column(13), QStringLiteral("~||9|~"));
        QCOMPARE(column(15), QStringLiteral("~|2|1|~"));          // "代开" is no whole entry
        // The code W001 for this name comes from the fixture's data, not from the statements
        // above.
        QCOMPARE(column(14), QStringLiteral("W001|~|~|~"));
        QCOMPARE(column(16), QStringLiteral("3|~|~|~"));

        // Real estate: the house in another project when the project cell
        // is empty, a sold house never; payer 2 unknown empties its columns.
        sheet.columnCount = 23;
        sheet.rows = {
            {"", "不动产发票", "3300", "1", "", "花园路", "101", "甲", "Z1", "60", "乙", "Z9", "40", "", "", "", "企业自开",
             "建筑面积", "90", "1", "90", "尾款", "20240101"},
            {"一期", "不动产发票", "3300", "2", "", "花园路", "101", "甲", "Z2", "100", "", "", "", "", "", "", "企业自开",
             "套内面积", "90", "1", "90", "", "20240101"},
            {"", "不动产发票", "3300", "3", "", "花园路", "102", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
             ""},
        };
        LoadSheetRows(server, QStringLiteral("7"), sheet);
        // The columns of payer 2 get values after loading, since loading deletes the rows. Payer 2
        // uses a LEFT JOIN, so a row without a matching person is overwritten with empty texts.
        // Had the columns been NULL beforehand, the emptying would be harder to tell from a value
        // left alone.
        db().exec(QStringLiteral("update temp_dr set zd29='x', zd30='y' where czyid=7"));
        OpenSheetColumns(columns, QStringLiteral("不动产项目发票导入"));
        QCOMPARE(columns.RecordCount(), 23);
        ConvertCodes(server, QStringLiteral("不动产项目发票导入"), ImportColumnsOf(columns), QStringLiteral("7"));
        QCOMPARE(column(24), QStringLiteral("~|P1|~"));
        QCOMPARE(column(25), QStringLiteral("80001|80001|80001"));
        QCOMPARE(column(26), QStringLiteral("7|7|7"));
        // The house look-up reads the project code from zd24, which was written earlier in the
        // same conversion. Row 1 has none, so 101 may lie in any project and H2 is found. Row 2 is
        // tied to P1, while 101 belongs to P2, so COALESCE keeps the NULL.
        QCOMPARE(column(33), QStringLiteral("H2|~|~"));  // project P1 has no house 101; 102 is sold
        QCOMPARE(column(27), QStringLiteral("10|~|~"));
        // Payer 1 uses an inner join, so 甲 with Z2, who matches no person, is not updated at all.
        // Both of its columns stay NULL instead of becoming empty.
        QCOMPARE(column(28), QStringLiteral("Z1|~|~"));
        QCOMPARE(column(29), QStringLiteral("||"));
        QCOMPARE(column(30), QStringLiteral("||"));
        QCOMPARE(column(35), QStringLiteral("1|2|~"));
        QCOMPARE(column(36), QStringLiteral("2|~|~"));
        // This value was put there by the persons slot, so the check also shows that no load or
        // conversion since then has touched operator 8.
        QCOMPARE(column(1, QStringLiteral("8")), QStringLiteral("身份证"));
    }

    // Code columns of a few names and of many get the same codes: the
    // collation's spaces and case, empty cells and unknown names alike.
    void codesOfFewAndManyNames_data()
    {
        QTest::addColumn<int>("fillers");
        QTest::newRow("few names") << 0;
        // The look-up writes the codes as a CASE for up to 64 distinct names and joins a grouped
        // table beyond that. The five fixed rows hold three distinct names, so without fillers the
        // CASE is used, and with 80 fillers there are 83 names and the join takes over.
        QTest::newRow("many names") << 80;
    }
    void codesOfFewAndManyNames()
    {
        QFETCH(int, fillers);
        TMySQLServer &server = DM->mysqlsrvrUpdate;
        WorkbookSheet sheet;
        sheet.columnCount = 11;
        // 护照 carries a trailing space that the collation ignores, so it must still get code 20.
        // The repeated 身份证 shows that one name codes several rows.
        const QStringList types{"身份证", "护照 ", "", "军官证", "身份证"};
        for (const QString &t : types)
            sheet.rows.append({t, "N", "甲", "", "", "", "", "中国", "大学", "", "20080101"});
        for (int i = 0; i < fillers; ++i)
            sheet.rows.append({QStringLiteral("类型%1").arg(i), "N", "甲", "", "", "", "", "中国", "", "", "20080101"});
        LoadSheetRows(server, QStringLiteral("7"), sheet);
        TMySQLQuery columns(&server);
        OpenSheetColumns(columns, QStringLiteral("自然人信息导入"));
        ConvertCodes(server, QStringLiteral("自然人信息导入"), ImportColumnsOf(columns), QStringLiteral("7"));
        // Only the five fixed rows are compared, as the number of fillers changes between the
        // runs. The next check covers the fillers: three codes in total means that none of them
        // got one.
        QCOMPARE(column(12).split(QLatin1Char('|')).mid(0, 5).join(QLatin1Char('|')), QStringLiteral("10|20|~|~|10"));
        QCOMPARE(db().count(QStringLiteral("select count(*) from temp_dr where czyid=7 and zd12 is not null")), 3);
        // The country column has a single distinct name in both runs, so it goes through the CASE
        // even when the certificate type needs the join. Every row must get its code either way.
        QCOMPARE(db().count(QStringLiteral("select count(*) from temp_dr where czyid=7 and zd13='156'")), 5 + fillers);
    }

    void renumberedLines()
    {
        TMySQLServer &server = DM->mysqlsrvrUpdate;
        db().exec(QStringLiteral(
            "delete from temp_dr where czyid in (7, 8);"
            "insert into temp_dr (czyid, zd2, zd3, zd4, zd5, zd12, zd13) values"
            " (7, 'B', '1', '10', '9', '80001', '9'),"   // second line of invoice 10
            " (7, 'B', '1', '10', '9', '80001', '9'),"
            " (7, 'B', '1', '10', '9', '', '9'),"        // no kind code: an invoice of its own
            " (7, 'B', '1', '10', '9', '80001', '9'),"
            " (7, 'A', '1', '11', '9', '80001', '9'),"
            " (7, 'B', '1', '12', '9', '80001', '9'),"
            " (8, 'B', '1', '10', '9', '80001', '9')"));
        // Rows are numbered in the order zd2, zd3, zd4, id, so the invoice of A comes first. Of
        // the four rows of invoice 10, the first two get 1 and 2. The third lacks a kind and gets
        // 1, and the fourth starts again at 1 because the row before it had no codes.
        RenumberLines(server, QStringLiteral("建筑项目发票导入"), QStringLiteral("7"));
        QCOMPARE(column(5), QStringLiteral("1|2|1|1|1|1"));
        QCOMPARE(column(5, QStringLiteral("8")), QStringLiteral("9"));
        // Persons and houses keep their numbers.
        db().exec(QStringLiteral("update temp_dr set zd5='9' where czyid=7"));
        RenumberLines(server, QStringLiteral("房产导入"), QStringLiteral("7"));
        QCOMPARE(column(5), QStringLiteral("9|9|9|9|9|9"));
        QCOMPARE(WorkRowsSql(QStringLiteral("建筑项目发票导入")),
                 QStringLiteral("select * from temp_dr where czyid=:czyid order by zd1,zd2,zd3,zd4,zd5 asc "));
        QCOMPARE(WorkRowsSql(QStringLiteral("房产导入")), QStringLiteral("select * from temp_dr where czyid=:czyid order by id asc "));
    }

    // Both roads into the work table store every cell as it stands: quotes,
    // the LOAD DATA escape and separators, a GBK character whose second byte
    // is a backslash, the texts "\\N" and "NULL"; an empty cell is NULL.
    // A character outside GBK refuses the sheet and leaves nothing.
    void workRowsBothRoads_data()
    {
        QTest::addColumn<WorkRowsRoad>("road");
        QTest::newRow("local rows") << WorkRowsRoad::LocalRows;
        QTest::newRow("inserts") << WorkRowsRoad::Inserts;
    }
    void workRowsBothRoads()
    {
        QFETCH(WorkRowsRoad, road);
        TMySQLServer &server = DM->mysqlsrvrUpdate;
        db().exec(QStringLiteral("delete from temp_dr where czyid in (7, 8); insert into temp_dr (czyid, zd1) values (8, 'kept')"));
        WorkbookSheet sheet;
        sheet.columnCount = 4;
        sheet.rows = {
            {"O'Brien \"甲\"", "a\\b\\", "tab\there", "two\nlines\r\n"},
            {"\\N", "NULL", "", "淺:名,?"},
            {"", "", "", "末"},
        };
        // Com_insert counts the INSERT statements of this connection, so it has to be read over
        // the same server object that loads. LOAD DATA is counted elsewhere. A difference of 0
        // proves that the rows were streamed and that loading did not fall back to inserts, so the
        // database server must accept local rows.
        auto insertStatements = [&] {
            TMySQLQuery status(&server);
            status.SetSQL(QStringLiteral("show session status like 'Com_insert'"));
            status.Open();
            return status.Fields(1).AsInteger();
        };
        const int insertsBefore = insertStatements();
        QList<int> done;
        LoadSheetRows(server, QStringLiteral("7"), sheet, [&](int n) { done.append(n); }, road);
        QCOMPARE(done.last(), 3);
        // Three rows fit into one multi-row insert, which takes up to 500, so the insert road adds
        // exactly one statement.
        QCOMPARE(insertStatements() - insertsBefore, road == WorkRowsRoad::LocalRows ? 0 : 1);
        TMySQLQuery q(&server);
        q.SetSQL(QStringLiteral("select czyid, zd1, zd2, zd3, zd4, zd5 from temp_dr where czyid=7 order by id"));
        q.Open();
        QList<QStringList> stored;
        for (q.First(); !q.Eof(); q.Next()) {
            QCOMPARE(q.Fields(0).AsInteger(), 7);
            // zd5 lies beyond the sheet's four columns. It must stay NULL, which shows that no
            // cell slipped to the right.
            QVERIFY(q.Fields(5).IsNull());
            QStringList row;
            for (int c = 1; c <= 4; ++c)
                row.append(q.Fields(c).IsNull() ? QStringLiteral("<NULL>") : q.Fields(c).AsString());
            stored.append(row);
        }
        // The texts \N and NULL come back as texts while the empty cells come back as real NULL.
        // This holds only if the backslash is escaped on the streaming road and the text is quoted
        // on the other.
        QCOMPARE(stored, (QList<QStringList>{sheet.rows[0],
                                             {"\\N", "NULL", "<NULL>", "淺:名,?"},
                                             {"<NULL>", "<NULL>", "<NULL>", "末"}}));
        QCOMPARE(column(1, QStringLiteral("8")), QStringLiteral("kept"));

        // The new row is the last of four, so the good rows before it have to disappear too. On
        // the streaming road the encoding error is rethrown after the clean-up instead of trying
        // the inserts, which could not store the character either.
        sheet.rows.append({"x", QStringLiteral("가"), "", ""});
        try {
            LoadSheetRows(server, QStringLiteral("7"), sheet, {}, road);
            QFAIL("no error raised");
        } catch (const DbError &e) {
            QCOMPARE(e.Message(), gbk::outsideGbkMessage(QStringLiteral("가")));
        }
        // Zero also covers the three rows stored by the first load, because each load deletes the
        // operator's rows before it looks at the sheet.
        QCOMPARE(db().count(QStringLiteral("select count(*) from temp_dr where czyid=7")), 0);
        QCOMPARE(column(1, QStringLiteral("8")), QStringLiteral("kept"));
    }

    // An .xlsx of the same sheet loads the same work rows as the .xls.
    void xlsxLoadsLikeXls()
    {
        const QString xls = writeXls(QStringLiteral("persons"), personsSheet());
        auto reader = WorkbookReader::open(xls);
        QVERIFY(reader);
        WorkbookSheet fromXls;
        QVERIFY(reader->readSheet(0, fromXls));
        LoadSheetRows(DM->mysqlsrvrUpdate, QStringLiteral("7"), fromXls);
        QStringList expected;
        // The columns are copied now because the form below loads into the same operator's rows
        // and replaces them.
        for (int c = 1; c <= 11; ++c)
            expected.append(column(c));
        // The dates were written as numbers. This makes sure they return as plain digits, without
        // a decimal point or an exponent, before they serve as the expected values.
        QCOMPARE(expected[10], QStringLiteral("20080101|19991231|20000101"));
        // The xlsx is made by the grid export's writer when it is present; a
        // file of the same cells written by libxlsxwriter stands in for it.
        const QString xlsx = dir_.filePath(QStringLiteral("persons.xlsx"));
        QVERIFY(writeXlsxLike(xlsx, fromXls));
        ui::ScriptedMessages boxes;
        openForm(xlsx);
        frmnewdr->Button5Click();
        QCOMPARE(boxes.texts(), QStringList());
        QVERIFY(frmnewdr->MemoText().startsWith(QStringLiteral("成功连接到文件 [persons.xlsx]")));
        QStringList got;
        for (int c = 1; c <= 11; ++c)
            got.append(column(c));
        QCOMPARE(got, expected);
        closeForm();
    }

    void helpWindow()
    {
        // The text is compared by line position, so adding or removing a line in the help window
        // shifts the indexes used here.
        const QStringList lines = TFrmdrbz_qt::HelpText().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 86);
        QCOMPARE(lines[0], QStringLiteral("1、自然人导入："));
        QCOMPARE(lines[1], QString(65, QLatin1Char('-')));
        QCOMPARE(lines[4].right(1), QStringLiteral("\t"));
        QCOMPARE(lines[40], QString(20, QLatin1Char('-')));
        QCOMPARE(lines[43], QStringLiteral("  2、记录条数在小于1000条。（记录多了程序运算时间较长）。"));
        QCOMPARE(lines[79], QStringLiteral("           付款方名称1、证件号1、比例1 3个字段不允许为空。"));
        QCOMPARE(lines[80], QStringLiteral("\t   付款方名称2、证件号2、比例2这3个字段可以允许同时为空，"));
        QCOMPARE(lines[84], QString());
        QCOMPARE(lines[85], QString(65, QLatin1Char('-')));

        openForm(QString());
        QString shown;
        // The timer is set before the click because the window is modal and the click does not
        // return until it is closed. The function then runs inside the window's own event loop,
        // copies the text and presses the closing button.
        QTimer::singleShot(0, [&] {
            QVERIFY(Frmdrbz_qt);
            shown = Frmdrbz_qt->MemoText();
            Frmdrbz_qt->findChild<QPushButton *>("Button1")->click();
        });
        frmnewdr->findChild<QPushButton *>("Button7")->click();
        QCOMPARE(shown, TFrmdrbz_qt::HelpText());
        QTRY_VERIFY(Frmdrbz_qt == nullptr);
        closeForm();
    }

    void exportChecks()
    {
        ui::ScriptedMessages boxes;
        openForm(writeXls(QStringLiteral("persons"), personsSheet()));
        // No workbook has been loaded into this form yet, so the export has to refuse before it
        // asks for a file name.
        frmnewdr->Button6Click();
        QCOMPARE(boxes.texts(), QStringList{"请导入有效的文件！"});
        frmnewdr->Button5Click();
        chooseKind(0);
        frmnewdr->BitBtn1Click();
        boxes.clear();
        frmnewdr->ChooseSaveFile = [&](const QString &) { return dir_.filePath(QStringLiteral("out.txt")); };
        frmnewdr->Button6Click();
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.shown()[0].caption, QStringLiteral("提示"));
        QCOMPARE(boxes.shown()[0].text, QStringLiteral("错误的文件名或文件类型！"));
        QCOMPARE(boxes.shown()[0].icon, ui::Icon::Warning);
        QVERIFY(!QFile::exists(dir_.filePath(QStringLiteral("out.txt"))));

        // The grid export's workbook imports like the sheet it shows.
        QStringList loaded;
        // The columns are taken before the exported file is imported again, as that import
        // replaces the rows they came from.
        for (int c = 1; c <= 11; ++c)
            loaded.append(column(c));
        const QString out = dir_.filePath(QStringLiteral("grid.xlsx"));
        frmnewdr->ChooseSaveFile = [&](const QString &) { return out; };
        bool pathHidden = false;
        // Button6Click opens the progress window modally, so the steps are queued beforehand. The
        // export is started first and the window is then left, which lets Button6Click return. The
        // flag is only stored here and is verified afterwards in the slot itself.
        QTimer::singleShot(0, [&] {
            QVERIFY(FrmProgressBar);
            pathHidden = FrmProgressBar->SpeedButton1->isHidden() && FrmProgressBar->CheckBox1->isHidden();
            FrmProgressBar->btnToExcelClick();
            FrmProgressBar->btnquitClick();
        });
        boxes.clear();
        frmnewdr->Button6Click();
        QVERIFY(pathHidden);
        QCOMPARE(boxes.texts(), QStringList{"导出成功！"});
        QVERIFY(QFile::exists(out));
        frmnewdr->ChooseOpenFile = [&](const QString &) { return out; };
        frmnewdr->Button5Click();
        QVERIFY(frmnewdr->MemoText().contains(QStringLiteral("共检索到 3 条记录！")));
        QStringList imported;
        for (int c = 1; c <= 11; ++c)
            imported.append(column(c));
        QCOMPARE(imported, loaded);
        closeForm();
    }

    // "生成数据" marks the rows; "校验数据" stops at an invalid cell, then
    // passes and, answered Yes, imports the persons at once.
    void personsCheckedAndImported()
    {
        ui::ScriptedMessages boxes;
        // Earlier slots left a person in this table. Emptying it makes the list of imported
        // persons below exact.
        db().exec(QStringLiteral("delete from BDC_ZRRXXB"));
        openForm(writeXls(QStringLiteral("persons"), personsSheet()));
        frmnewdr->Button5Click();
        chooseKind(0);
        frmnewdr->BitBtn1Click();
        // The mark has one digit for each sheet column. 王五 gets 0 at positions 1 and 8 for the
        // unknown type and country, and at 4 and 9 for the empty sex and education, which gives
        // 01101110011.
        QCOMPARE(column(15), QStringLiteral("11111111111|11111111111|01101110011"));
        QCOMPARE(frmnewdr->DBGridEh1DrawColumnCell(2, 0), QColor(Qt::red));
        frmnewdr->Button2Click();
        QCOMPARE(boxes.texts(), QStringList{"数据不合法，请修正！"});
        QCOMPARE(frmnewdr->findChild<QTableView *>("DBGridEh1")->currentIndex().row(), 2);
        auto *import = frmnewdr->findChild<QPushButton *>("Button3");
        QVERIFY(!import->isEnabled());

        // The invalid row is deleted directly in the database, past the form. The second check can
        // pass only by reading the work table again, not by relying on what the grid showed.
        db().exec(QStringLiteral("delete from temp_dr where czyid=7 and zd3='王五'"));
        boxes.clear();
        // The answer is queued before the click, because the question appears while Button2Click
        // is still running.
        boxes.answer(ui::Answer::Yes);
        frmnewdr->Button2Click();
        QCOMPARE(boxes.texts(), QStringList{"校验成功！是否现在导入数据！"});
        QVERIFY(frmnewdr->MemoText().endsWith(QStringLiteral("开始自然人信息导入...\n成功导入了 2 条数据！")));
        QVERIFY(!import->isEnabled());
        // Each entry joins name, sex code and CSBJ, so 张三12 means sex 1 and CSBJ 2. Ordering by
        // certificate number puts the one starting with a digit before P123.
        QCOMPARE(db().value(QStringLiteral("select group_concat(concat(XM,XB,CSBJ) order by ZJH) from BDC_ZRRXXB")),
                 QStringLiteral("张三12,李四02"));
        closeForm();
    }

    // Two rows of one person: aqua, the check stops; correcting one row's
    // number in the editor clears both. A delete after a passed check asks
    // for the check again.
    void duplicatesCorrected()
    {
        ui::ScriptedMessages boxes;
        // The slot before this one imported a person with the same certificate number. With the
        // table empty, only the duplicate inside the sheet is at work.
        db().exec(QStringLiteral("delete from BDC_ZRRXXB"));
        QList<QStringList> sheet = personsSheet();
        // The second person is a copy of the first under another name, so the doubling rests on
        // the certificate and not on the name. 王五 is removed to keep invalid cells out of the
        // result.
        sheet[2] = sheet[1];
        sheet[2][2] = QStringLiteral("张三二");
        sheet.removeLast();
        openForm(writeXls(QStringLiteral("doubled"), sheet));
        frmnewdr->Button5Click();
        chooseKind(0);
        frmnewdr->BitBtn1Click();
        QCOMPARE(column(15), QStringLiteral("9|9"));
        QCOMPARE(frmnewdr->DBGridEh1DrawColumnCell(1, 3), QColor(Qt::cyan));
        frmnewdr->Button2Click();
        QCOMPARE(boxes.texts(), QStringList{"导入数据本身重复，请修正！"});

        auto *grid = frmnewdr->findChild<QTableView *>("DBGridEh1");
        frmnewdr->DBGridEh1CellClick(grid->model()->index(1, 1));
        QCOMPARE(frmnewdr->findChild<QLineEdit *>("Edit2")->text(), QStringLiteral("110101200801010011"));
        QVERIFY(frmnewdr->findChild<QPushButton *>("Button1")->isEnabled());
        auto *edit = frmnewdr->findChild<QLineEdit *>("Edit3");
        QVERIFY(!edit->isHidden());
        edit->setText(QStringLiteral("110101200801010022"));
        frmnewdr->Button1Click();
        QCOMPARE(column(2), QStringLiteral("110101200801010011|110101200801010022"));
        // Only one row was edited, yet both marks change from 9 to all ones, so the correction has
        // to re-evaluate the other row of the pair as well.
        QCOMPARE(column(15), QStringLiteral("11111111111|11111111111"));
        QVERIFY(!frmnewdr->findChild<QPushButton *>("Button1")->isEnabled());

        boxes.clear();
        // Answering No leaves the data checked but not imported, the state in which the import
        // button is enabled. The deletion that follows must take this permission back.
        boxes.answer(ui::Answer::No);
        frmnewdr->Button2Click();
        auto *import = frmnewdr->findChild<QPushButton *>("Button3");
        QVERIFY(import->isEnabled());
        frmnewdr->DBGridEh1CellClick(grid->model()->index(1, 2));
        boxes.answer(ui::Answer::Yes);
        frmnewdr->btndeleteClick();
        QCOMPARE(column(3), QStringLiteral("张三"));
        QVERIFY(!import->isEnabled());
        closeForm();
    }

    // The payer dialog comes through the opener registry and hands its choice
    // back in PayerList; an enterprise keeps -1 as its type and its key as its
    // number.
    void payerPicked()
    {
        struct ScriptedPayerDialog : QDialog {
            Tkjlist payer;
            int exec() override
            {
                if (property("MaxPayers").toInt() != 1 || !PayerList.isEmpty())
                    return Rejected;
                PayerList = {payer};
                return Accepted;
            }
        };
        // Both variables are static so that the registered functions can use them without captures
        // and they stay valid for as long as the registry holds those functions.
        static Tkjlist next;
        static ScriptedPayerDialog *dialog = nullptr;
        RegisterFormOpener(QStringLiteral("Tfrmfkfxz"), {[]() -> QWidget * { return dialog; },
                                                         [](QWidget *) -> QWidget * {
                                                             dialog = new ScriptedPayerDialog;
                                                             dialog->payer = next;
                                                             return dialog;
                                                         }});
        openForm(QString());
        next.QYNM = QStringLiteral("W001");
        next.NSRSBH = QStringLiteral("N-W1");
        next.Name = QStringLiteral("门征户甲");
        next.Share = Rate::parse(QStringLiteral("40"));
        PayerList = {Tkjlist{}};  // left over from an earlier choice
        frmnewdr->PickPayer();
        QCOMPARE(frmnewdr->PayerTypeCode, QStringLiteral("-1"));
        QCOMPARE(frmnewdr->PayerIdNo, QStringLiteral("W001"));
        QCOMPARE(frmnewdr->PayerShare, QStringLiteral("40"));
        QCOMPARE(frmnewdr->findChild<QLineEdit *>("Edit3")->text(), QStringLiteral("门征户甲"));
        Tkjlist person;
        person.ZJH = QStringLiteral("Z1");
        person.ZJLXBM = 10;
        person.Name = QStringLiteral("甲");
        person.Share = Rate::parse(QStringLiteral("60"));
        // The dialog already exists and is handed out again, so the new payer is set on it
        // directly. Changing next would have no effect, as it is read only when a dialog is
        // created.
        dialog->payer = person;
        frmnewdr->PickPayer();
        QCOMPARE(frmnewdr->PayerTypeCode, QStringLiteral("10"));
        QCOMPARE(frmnewdr->PayerIdNo, QStringLiteral("Z1"));
        // The creating function ignores the parent it is given, so the dialog belongs to no form
        // and is deleted by hand. The pointer is then cleared and the opener replaced by an empty
        // one, so later code cannot reach the deleted dialog.
        delete dialog;
        dialog = nullptr;
        RegisterFormOpener(QStringLiteral("Tfrmfkfxz"), {});
        closeForm();
    }

    // The correction's pickers. A code column offers its list and writes
    // name and code; the form kind and its series come from lists of their
    // own. A house comes from the house list: only the row's project's
    // saleable houses (a key with a quote stays a value), and the pick
    // writes number, address and key. A houses row takes its address from
    // the address picker.
    void correctionPicks()
    {
        ui::ScriptedMessages boxes;
        // The project key P'3 contains a quote, so a list query that pasted it in as bare text
        // would break. H5 and H6 share project and address and differ in number and in FCSX, so
        // only 101 may be offered.
        db().exec(QStringLiteral(
            "insert into BDC_BDCXMDJB (BDCXMNM, BDCXMMC) values ('P''3', '三期');"
            "insert into BM_DZ (DZBM, DZ) values (2, '河滨路');"
            "insert into BDC_FCDJB (FCNM, FCLXBM, DZBM, FH, JZMJ, BDCXMNM, FCSX) values ('H5', 1, 2, '101', 90, 'P''3', 1),"
            " ('H6', 1, 2, '102', 90, 'P''3', 2);"));
        QStringList heading;
        for (int i = 1; i <= 23; ++i)
            heading.append(QStringLiteral("列%1").arg(i));
        openForm(writeXls(QStringLiteral("realestate"),
                          {heading,
                           {"三期", "不动产发票", "3300", "1", "", "花园路", "999", "甲", "Z1", "100", "", "", "", "", "",
                            "", "企业自开", "建筑面积", "90", "1", "90", "尾款", "20240101"}}));
        frmnewdr->Button5Click();
        chooseKind(2);
        frmnewdr->BitBtn1Click();
        QCOMPARE(column(33), QStringLiteral("~"));
        QCOMPARE(frmnewdr->DBGridEh1DrawColumnCell(0, 6), QColor(Qt::red));

        auto *grid = frmnewdr->findChild<QTableView *>("DBGridEh1");
        auto *list = frmnewdr->findChild<QComboBox *>("ComboBox3");
        // The list pointer is captured by reference because it is set anew when the next form is
        // opened. The same function then reads the new form's list.
        auto items = [&list] {
            QStringList texts;
            for (int i = 0; i < list->count(); ++i)
                texts.append(list->itemText(i));
            return texts.join(QLatin1Char(','));
        };
        frmnewdr->DBGridEh1CellClick(grid->model()->index(0, 1));
        QVERIFY(!list->isHidden());
        // Each form kind is an entry of its own, so the name shared by 10001 and 20001 is listed
        // twice. 30005 is left out because its leading digit is 3.
        QCOMPARE(items(), QStringLiteral("不动产发票,两用发票,两用发票"));  // no construction kinds
        frmnewdr->DBGridEh1CellClick(grid->model()->index(0, 2));
        QCOMPARE(items(), QStringLiteral("3300"));

        frmnewdr->DBGridEh1CellClick(grid->model()->index(0, 6));
        QStringList listed;
        // The action is prepared before PickHouse, which does not return while the selection
        // window is open. It notes the offered house numbers, then takes the first row and
        // confirms.
        WhenModal([] { return Frmselect; }, [&] {
            auto *model = Frmselect->Model();
            const int col = int(model->FieldNames().indexOf(QStringLiteral("FH")));
            for (int r = 0; r < model->rowCount(); ++r)
                listed.append(model->RowValues(r).at(col));
            Frmselect->SetCurrentRow(0);
            Frmselect->btn1Click();
        });
        frmnewdr->PickHouse();
        QCOMPARE(listed, QStringList{QStringLiteral("101")});
        QCOMPARE(frmnewdr->findChild<QLineEdit *>("Edit3")->text(), QStringLiteral("101"));
        frmnewdr->findChild<QCheckBox *>("CheckBox1")->setChecked(true);
        frmnewdr->Button1Click();
        QCOMPARE(column(7) + QLatin1Char('/') + column(6) + QLatin1Char('/') + column(33),
                 QStringLiteral("101/河滨路/H5"));
        QCOMPARE(frmnewdr->DBGridEh1DrawColumnCell(0, 6), QColor(Qt::white));

        // Another project: its house no longer fits the row and is emptied.
        frmnewdr->DBGridEh1CellClick(grid->model()->index(0, 0));
        list->setCurrentIndex(list->findText(QStringLiteral("二期")));
        frmnewdr->Button1Click();
        // H5 belongs to P'3, so after the change to P2 the number, address and key are all emptied
        // to NULL. Keeping any of them would leave the row pointing at a house of another project.
        QCOMPARE(column(24) + QLatin1Char('/') + column(7) + QLatin1Char('/') + column(6) + QLatin1Char('/') + column(33),
                 QStringLiteral("P2/~/~/~"));
        QCOMPARE(frmnewdr->DBGridEh1DrawColumnCell(0, 6), QColor(Qt::red));
        closeForm();

        openForm(writeXls(QStringLiteral("persons"), personsSheet()));
        frmnewdr->Button5Click();
        chooseKind(0);
        frmnewdr->BitBtn1Click();
        // Closing destroyed the old form and its widgets, so the grid and the list have to be
        // looked up again in the new one.
        grid = frmnewdr->findChild<QTableView *>("DBGridEh1");
        list = frmnewdr->findChild<QComboBox *>("ComboBox3");
        frmnewdr->DBGridEh1CellClick(grid->model()->index(2, 0));
        QCOMPARE(items(), QStringLiteral("身份证,护照"));
        list->setCurrentIndex(list->findText(QStringLiteral("护照")));
        frmnewdr->findChild<QCheckBox *>("CheckBox1")->setChecked(true);
        frmnewdr->Button1Click();
        // The third row held 军官证 without a code. The pick writes the name to zd1 and its code 20
        // to zd12 together, so the two cannot disagree.
        QCOMPARE(column(1) + QLatin1Char('/') + column(12), QStringLiteral("身份证|护照|护照/10|20|20"));
        closeForm();

        openForm(writeXls(QStringLiteral("houses"), {{"项目", "类型", "地址", "房号", "面积", "属性"},
                                                     {"三期", "住宅", "无此路", "201", "80", "一手房"}}));
        frmnewdr->Button5Click();
        chooseKind(3);
        frmnewdr->BitBtn1Click();
        QCOMPARE(frmnewdr->DBGridEh1DrawColumnCell(0, 2), QColor(Qt::red));
        grid = frmnewdr->findChild<QTableView *>("DBGridEh1");
        frmnewdr->DBGridEh1CellClick(grid->model()->index(0, 2));
        // The address picker is a global function, so the original is kept and put back right
        // after its use. Restoring it before the comparisons means that a failing check cannot
        // leave the replacement behind.
        const auto picker = ImportAddressPicker;
        ImportAddressPicker = [](QWidget *, QString &text, QString &code) {
            text = QStringLiteral("河滨路");
            code = QStringLiteral("2");
            return true;
        };
        frmnewdr->PickAddress();
        ImportAddressPicker = picker;
        frmnewdr->findChild<QCheckBox *>("CheckBox1")->setChecked(true);
        frmnewdr->Button1Click();
        QCOMPARE(column(3) + QLatin1Char('/') + column(9), QStringLiteral("河滨路/2"));
        QCOMPARE(frmnewdr->DBGridEh1DrawColumnCell(0, 2), QColor(Qt::white));
        // None of the corrections above should have raised a message. If one did, its text is
        // printed with the failure.
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char(','))));
        closeForm();
    }

    void cleanupTestCase()
    {
        // A failed check leaves its slot before closeForm is reached, so a form may still be open
        // here.
        if (frmnewdr)
            closeForm();
    }

private:
    bool writeXlsxLike(const QString &file, const WorkbookSheet &sheet);
};

#include <xlsxwriter.h>

bool TestDataImport::writeXlsxLike(const QString &file, const WorkbookSheet &sheet)
{
    lxw_workbook *wb = workbook_new(file.toUtf8().constData());
    lxw_worksheet *ws = workbook_add_worksheet(wb, "数据");
    // The heading goes first, so index 0 is the first row of the sheet and the data rows follow as
    // in the .xls.
    QList<QStringList> all{sheet.heading};
    all += sheet.rows;
    for (int r = 0; r < all.size(); ++r)
        for (int c = 0; c < all[r].size(); ++c) {
            const QString &text = all[r][c];
            if (text.isEmpty())
                continue;
            // One to nine digits is the same limit as the script's "fewer than ten", so both files
            // hold numbers and texts in the same cells and the comparison is fair.
            static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
            if (digits.match(text).hasMatch())  // as the .xls writer above does
                worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), text.toDouble(), nullptr);
            else
                worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), all[r][c].toUtf8().constData(), nullptr);
        }
    // The file is written to disk only on closing, which also frees the workbook and its sheets.
    // Neither pointer may be used afterwards.
    return workbook_close(wb) == LXW_NO_ERROR;
}

// The generated main creates a QApplication, which the widgets need. The .moc file is included
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestDataImport)
#include "tst_dataimport.moc"
