/*
 * Takes two houses through one scenario in the program's real windows on a test database, ending
 * with a second import that must fail. initTestCase fills the tables and the globals that the
 * windows read. The single test slot then runs its steps in a fixed order, as each needs the rows
 * left by those before it. Lists and dialogs hold up the click that opens them, so their answers
 * are queued before that click, while message boxes are answered by a script. Results are read
 * back mostly by SQL.
 */
#include <QtTest>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>

#include "datamodule.h"
#include "formopeners.h"
#include "globals.h"
#include "gridkeys.h"
#include "messages.h"
#include "mysqlquery.h"
#include "qbrender.h"
#include "realestateissue.h"
#include "servertime.h"
#include "sysparams.h"
#include "testdatabase.h"
#include "tfrmcxgpopup.h"
#include "tfrmfccb.h"
#include "tfrmkjfp_bdc.h"
#include "tfrmnewdr.h"
#include "tfrmpopup.h"
#include "tfrmselect.h"
#include "waitformodal.h"
#include "xlsxexport.h"
#include "pickwhenwaiting.h"

// Houses from a workbook through their life: imported through the import
// window, one sold on a real-estate invoice, another split into two, and the
// same workbook imported again refused as houses already registered.
class TestHouseLife : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    // Declared after db_ and so destroyed before it, which keeps the test database in place while
    // the data module goes.
    std::unique_ptr<TDM> dm_;
    QTemporaryDir dir_;

    QString value(const QString &sql) { return db_->value(sql); }
    int count(const QString &sql) { return db_->count(sql); }

    // The workbook as the user keeps it: a heading row, then one house a row.
    QString workbook(const QString &name)
    {
        // The figures return later: 88.5 is read back as 88.5000, and the 120 of house 102 is
        // divided into 70 and 50.
        const QList<QStringList> rows{{"不动产项目名称", "房产类型", "房产地址", "房号", "建筑面积", "房产属性"},
                                      {"项目一", "住宅", "一路", "101", "88.5", "一手房"},
                                      {"项目一", "住宅", "一路", "102", "120", "一手房"}};
        XlsxGridExport grid;
        for (const QString &title : rows.first())
            grid.columns.append({title, false, {}});
        // The heading row became the column titles and is not counted: three rows here give a
        // rowCount of 2, and cell (0, 3) reads rows.at(1), which is 101.
        grid.rowCount = int(rows.size()) - 1;
        grid.cell = [rows](int r, int c) -> QVariant { return rows.at(r + 1).value(c); };
        const QString file = dir_.filePath(name);
        QString error;
        // QVERIFY leaves with a bare return, which a function returning QString cannot use, so a
        // failed write is only logged and the path is returned all the same.
        if (!WriteXlsxGrid(file, grid, &error))
            qWarning() << error;
        return file;
    }

    // The import window up to the question after the check: the file opened,
    // the house import chosen, the data generated, the check pressed.
    void importThroughWindow(const QString &file)
    {
        // The window goes into the global frmnewdr, which the test reads afterwards. A QVERIFY
        // that fails in here ends only this helper, not the test slot that called it.
        frmnewdr = new Tfrmnewdr;
        frmnewdr->ChooseOpenFile = [file](const QString &) { return file; };
        frmnewdr->show();
        QVERIFY(QTest::qWaitForWindowExposed(frmnewdr));
        QTest::mouseClick(frmnewdr->findChild<QPushButton *>("Button5"), Qt::LeftButton);
        auto *kinds = frmnewdr->findChild<QComboBox *>("ComboBox1");
        QVERIFY(kinds->isEnabled());
        // The kind is chosen from the drop-down list with the mouse.
        QTest::mouseClick(kinds, Qt::LeftButton);
        QAbstractItemView *list = kinds->view();
        QTRY_VERIFY(list->isVisible());
        QTest::qWait(QApplication::doubleClickInterval() + 50);  // a release that quick would belong to the opening click
        const QModelIndex houses = list->model()->index(kinds->findText(QStringLiteral("房产导入")), 0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(houses).center());
        QCOMPARE(kinds->currentText(), QStringLiteral("房产导入"));
        QTest::mouseClick(frmnewdr->findChild<QPushButton *>("BitBtn1"), Qt::LeftButton);
        QCOMPARE(frmnewdr->findChild<QTableView *>("DBGridEh1")->model()->rowCount(), 2);
        // The check asks its question within this click, so the caller must have queued an answer
        // before calling.
        QTest::mouseClick(frmnewdr->findChild<QPushButton *>("Button2"), Qt::LeftButton);
    }
    void closeImport()
    {
        frmnewdr->close();
        // The global turns null only once the program has let go of the window, possibly after
        // more events; waiting here keeps the next import from overwriting a pointer still in use.
        QTRY_VERIFY(frmnewdr == nullptr);
    }

private slots:
    // The order matters: the program directory and the database's host, port and name are set
    // before TDM is made and the servers are connected, and the system parameters are written
    // after that.
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        InitProgramDir(dir_.path());
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        RegisterRealEstateInvoiceForms();
        // The same 7 stands as KPYBM in the number segment and as CZYBM in the print layout row
        // below, which ties both to this operator.
        OperatorId = QStringLiteral("7");
        OperatorName = QStringLiteral("开票员甲");
        QVERIFY(SetSysParam(QStringLiteral("100"), QStringLiteral("bdwdsbm"), QStringLiteral("123")));
        QVERIFY(SetSysParam(QStringLiteral("400"), QStringLiteral("bdczkje"), QStringLiteral("100000000")));
        // The workbook's texts find their codes here: 项目一 is P1, 一路 is DZBM 1 and 住宅 is FCLXBM 1.
        // DQSYHM 100 is the number the invoice will carry, and KXXZBM 30 the payment kind picked
        // for it.
        db_->exec(QStringLiteral(
            "delete from BDC_SWDJZB; delete from BM_PJBM; delete from BM_PZZGB; delete from BDC_BDCXMDJB;"
            "delete from BM_DZ; delete from BDC_ZRRXXB; delete from BM_KXXZ; delete from BM_FCLX;"
            "delete from BDC_PJDT; delete from BDC_FCDJB; delete from BM_CZYDYGSDYB; delete from BM_DYSY where DYSYBM=9100;"
            "insert into BDC_SWDJZB (QYNM, NSRSBH, QYMC, MZHBJ) values ('1', 'OWN1', '本单位', 5);"
            "insert into BM_PJBM (PJLX, PJBM, PJMC, QYBJ) values (1, 80001, '不动产发票', 1);"
            "insert into BM_PZZGB (PJLXBM, PJBM, PJZGBM, PJZGMC, PJDM, QYBJ) values (1, 80001, 1, '甲', 'D81', 1);"
            "insert into BDC_PJDT (PJLX, PJBM, ZGBM, QSHM, KPYBM, DQSYHM, PJSL, ZZHM, ZZSYBJ) values "
            "(1, 80001, 1, 100, 7, 100, 100, 199, 1);"
            "insert into BDC_BDCXMDJB (BDCXMNM, BDCXMMC, XMDZ, XMLXBM, XMZTBM, QYNM_KFDW, XMYTBM, CZFPBM, JZMJ, KSMJ, "
            "CZRQ, CZYBM, XMLBBM, XMMBBM, CSBJ) values ('P1', '项目一', '一路', 1, 1, '1', 1, 1, 1000, 1000, 1, 1, 100, 1, 0);"
            "insert into BM_DZ (DZBM, DZ, DZCJBM, DZBM_SJ, ZDCBJ, CJBJ, QYBJ) values (1, '一路', 1, 0, 1, 1, 1),"
            " (2, '二路', 1, 0, 1, 1, 1);"
            "insert into BM_FCLX (FCLXBM, FCLXDM, FCLX) values (1, '1', '住宅');"
            "insert into BDC_ZRRXXB (XM, ZJLXBM, ZJH, XB, GJBM, WHCDBM, CSRQ) values ('张三', 1, '110', 1, 1, 1, 1);"
            "insert into BM_KXXZ (KXXZBM, KXXZDM, KXXZ, QYBJ) values (30, '3', '售房款', 1);"
            "insert into BM_CZYDYGSDYB (CZYBM, PJLXBM, PJBM, PJZGBM, DYSYBM, QYBJ) values (7, 1, 80001, 1, 9100, 1);"));
        TMySQLQuery style(&db_->admin());
        style.SetSQL(QStringLiteral("insert into BM_DYSY (DYSYBM, DYSY, DYSYMS, DYSYNR, QYBJ) values "
                                    "(9100, '不动产发票', '', :NR, 1)"));
        style.SetParam(QStringLiteral("NR"),
                       QStringLiteral("<Papers><Paper id=\"1\" title=\"invoice\"><QBPaper Width=\"21\" Height=\"29.7\"/>"
                                      "<O Name=\"HM\" Text=\"\" Left=\"500\" Top=\"300\" Width=\"9000\" Height=\"250\"/>"
                                      "</Paper></Papers>"));
        style.ExecSQL();
        reportoutput::setPdfFile(dir_.filePath(QStringLiteral("prints.pdf")));
    }

    // The sale needs the imported 101, the split the unsold 102, and the last import the 101 still
    // on record. Clearing boxes between steps keeps each check of its texts to that step's
    // messages.
    void importSellSplitAndImportAgain()
    {
        ui::ScriptedMessages boxes;
        const QString file = workbook(QStringLiteral("houses.xlsx"));

        // Imported through the window: open, on sale and not yet uploaded.
        boxes.answer(ui::Answer::Yes);
        importThroughWindow(file);
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("校验成功！是否现在导入数据！")});
        QVERIFY2(frmnewdr->MemoText().endsWith(QStringLiteral("成功导入了 2 条！")), qPrintable(frmnewdr->MemoText()));
        closeImport();
        // One string per house holds the checked fields: 101 reads P1, type 1, address 1, area
        // 88.5000, FCSX 1, ZXRQ 99991231 and CSBJ 2. concat_ws drops nulls, so a field left null
        // would shorten the string and fail the comparison.
        QCOMPARE(value("select group_concat(concat_ws(':', FH, BDCXMNM, FCLXBM, DZBM, JZMJ, FCSX, ZXRQ, CSBJ) order by FH) "
                       "from BDC_FCDJB"),
                 QStringLiteral("101:P1:1:1:88.5000:1:99991231:2,102:P1:1:1:120.0000:1:99991231:2"));
        const QString sold = value("select FCNM from BDC_FCDJB where FH='101'");
        const QString split = value("select FCNM from BDC_FCDJB where FH='102'");

        // Only houses the bureau has taken are offered for sale: the upload's
        // write-back marks them so.
        db_->exec(QStringLiteral("update BDC_FCDJB set CSBJ=0"));

        // House 101 sold on an invoice typed through the form's keys.
        boxes.clear();
        boxes.answer(ui::Answer::Yes);
        InvoiceFormMode = 0;
        auto *invoice = static_cast<TFrmkjfp_BDC *>(FindFormOpener(QStringLiteral("TFrmkjfp_BDC"))->create(nullptr));
        invoice->show();
        auto *lines = invoice->findChild<QTableWidget *>(QStringLiteral("dbgrdhWare_BDC"));
        // Queued first because the double click returns only after the list is answered; the zero
        // timer fires inside the list's event loop. The address of frmPopup is passed because the
        // pointer may be set only when the list opens.
        pickWhenWaiting<TfrmPopup>(&frmPopup, QStringLiteral("BDCXMMC"), QString());
        DoubleClickFirstRow(lines, 0);
        QStringList offered;
        QTimer::singleShot(0, [&offered] {
            TfrmcxgPopup *l = frmcxgPopup;
            if (!l || !l->Waiting())
                return;
            for (int r = 0; r < l->Model()->rowCount(); ++r)
                offered << l->Model()->Value(r, QStringLiteral("fh"));
            const int row = int(offered.indexOf(QStringLiteral("101")));
            // A missing house cancels the list so that the double click can return; the comparison
            // of offered then fails and shows what was listed.
            if (row < 0) {
                l->Cancel();
                return;
            }
            l->SetCurrentRow(row);
            l->Pick();
        });
        DoubleClickGridCell(lines, 0, 2);
        offered.sort();
        QCOMPARE(offered, (QStringList{"101", "102"}));
        pickWhenWaiting<TfrmPopup>(&frmPopup, QStringLiteral("kxxzbm"), QStringLiteral("30"));
        DoubleClickGridCell(lines, 0, 7);
        DoubleClickGridCell(lines, 0, 3);
        auto *areaKind = lines->viewport()->findChild<QComboBox *>();
        QVERIFY(areaKind);
        QTest::keyClick(areaKind, Qt::Key_Return);
        // Lets the cell editor finish its commit, which the item delegate may have queued, before
        // the next cell is opened.
        QCoreApplication::processEvents();
        QVERIFY(TypeIntoGridCell(lines, 0, 6, QStringLiteral("88500")));
        InvoicePayers = {};
        Tjyfinfo buyer;
        buyer.XM = QStringLiteral("张三");
        buyer.ZJLXBM = QStringLiteral("1");
        buyer.ZJH = QStringLiteral("110");
        buyer.BL = QStringLiteral("1");
        InvoicePayers.append(buyer);
        invoice->findChild<QLineEdit *>(QStringLiteral("edtFKFMC_BDC"))->setText(QStringLiteral("张三"));
        invoice->findChild<QLineEdit *>(QStringLiteral("edt_NSRSBH_FKF_BDC"))->setText(QStringLiteral("110"));
        QTest::mouseClick(invoice->Control("btnOK"), Qt::LeftButton);
        QVERIFY2(boxes.texts().contains(QStringLiteral("销售不动产统一发票开票成功！")), qPrintable(boxes.texts().join('|')));
        invoice->close();
        // A deferred delete is handled only back in an event loop of the right level, so inside a
        // test slot it has to be sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(value("select group_concat(concat(FCNM, ':', JE)) from FP_BDC_PMMX where FPHM=100"),
                 sold + QStringLiteral(":88500.00"));
        QCOMPARE(value("select FCSX from BDC_FCDJB where FCNM='" + sold + "'"), QStringLiteral("2"));

        // House 102 split into two; the sold house is not offered to split.
        boxes.clear();
        auto *form = new Tfrmfccb;
        form->show();
        QStringList sources;
        // Frmselect is fetched by a function, as it is set only when btnxz opens the dialog.
        WhenModal([] { return Frmselect; }, [&sources] {
            TSelectListModel *model = Frmselect->Model();
            const int fh = int(model->FieldNames().indexOf(QStringLiteral("FH")));
            for (int r = 0; r < model->rowCount(); ++r)
                sources << model->RowValues(r).value(fh);
            const int row = int(sources.indexOf(QStringLiteral("102")));
            if (row < 0) {
                Frmselect->reject();
                return;
            }
            ClickGridCell(Frmselect->Grid(), row, 0);
            QTest::mouseClick(Frmselect->Control("btnOK"), Qt::LeftButton);
        });
        QTest::mouseClick(form->Control("btnxz"), Qt::LeftButton);
        QCOMPARE(sources, QStringList{QStringLiteral("102")});
        QCOMPARE(form->SourceGrid()->rowCount(), 1);
        QTest::mouseClick(form->Control("btncf"), Qt::LeftButton);
        QTableWidget *parts = form->NewHouseGrid();
        QCOMPARE(parts->rowCount(), 2);
        const int fhColumn = 1, areaColumn = 3;
        QVERIFY(TypeIntoGridCell(parts, 0, fhColumn, QStringLiteral("102A")));
        QVERIFY(TypeIntoGridCell(parts, 0, areaColumn, QStringLiteral("70")));
        QVERIFY(TypeIntoGridCell(parts, 1, fhColumn, QStringLiteral("102B")));
        QVERIFY(TypeIntoGridCell(parts, 1, areaColumn, QStringLiteral("50")));
        QTest::mouseClick(form->Control("btnsave"), Qt::LeftButton);
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("保存成功！")});
        form->close();
        // The comparison gives 1 when 102 has got a ZXRQ earlier than the open 99991231; the row
        // itself stays.
        QCOMPARE(value("select ZXRQ<99991231 from BDC_FCDJB where FCNM='" + split + "'"), QStringLiteral("1"));
        // The underscore stands for exactly one character, so 102A and 102B match and 102 itself
        // does not.
        QCOMPARE(value("select group_concat(concat_ws(':', FH, JZMJ, ZXRQ) order by FH) from BDC_FCDJB "
                       "where FH like '102_'"),
                 QStringLiteral("102A:70.0000:99991231,102B:50.0000:99991231"));

        // The same workbook again: refused, nothing written.
        boxes.clear();
        boxes.answer(ui::Answer::Yes);
        importThroughWindow(file);
        QVERIFY2(boxes.texts().contains(QStringLiteral("导入的房号已经存在！  房号：101")), qPrintable(boxes.texts().join('|')));
        QVERIFY(!frmnewdr->MemoText().contains(QStringLiteral("成功导入")));
        closeImport();
        // These are 101, the retired 102, 102A and 102B; a row from the refused import would make
        // it more.
        QCOMPARE(count("select count(*) from BDC_FCDJB"), 4);
    }

    void cleanupTestCase()
    {
        // Undoes the setting from initTestCase, then frees the data module while db_ still exists.
        reportoutput::setPdfFile(QString());
        dm_.reset();
    }
};

// The Q_OBJECT class is defined in this source file, so its moc file is included after it; without
// that the program does not link.
QTEST_MAIN(TestHouseLife)
#include "tst_houselife.moc"
