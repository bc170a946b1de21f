#include <QtTest>

#include <QDir>
#include <QFile>

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>

#include "globals.h"
#include "gridkeys.h"
#include "journeycase.h"
#include "pdftext.h"
#include "tfrmcheckbox.h"
#include "tfrmkjfp_jzy.h"
#include "tfrmpjxx.h"
#include "tfrmpopup.h"
#include "tfrmselect.h"
#include "tfrmselectfskf.h"

// A day at a builder's office, from a new unit to the invoice at the bureau,
// through the program's real windows only: the administrator sets up an
// operator, who takes blank invoices into stock, issues and prints a
// self-issued construction invoice for the demonstration project and uploads
// it. The functions run in order on one unit.
class TestJourneyConstruction : public JourneyCase {
    Q_OBJECT

    const QString payerName = QStringLiteral("样板购房有限公司（虚构）");
    const QString projectName = QStringLiteral("样板大厦施工工程（演示）");
    QString invoiceNumber;
    // The unit came with last month's works invoiced to the client:
    // 600,000.00, 3% business tax, and 7% and 3% on that tax.
    const QStringList historyFigures{QStringLiteral("600,000.00"), QStringLiteral("18,000.00"),
                                     QStringLiteral("1,260.00"), QStringLiteral("540.00")};

    QString pdfPath(const QString &name) const { return dir_.filePath(name + QStringLiteral(".pdf")); }
    // The unit's enterprise code at the bureau.
    QString enterprise() const { return QStringLiteral("990100000002"); }
    // What the unit holds of its invoices and its project, a row a line.
    QStringList holding() const
    {
        return db_->rows("select FPHM, FPBM, ZGBM, XMLB, KPBJ, ZFBJ, CZRQ, CZYBM, CSBJ from FP_BDC_ZB order by FPHM")
            + db_->rows("select FPHM, XH, XMNM, JSXMBM, KXXZBM, JE from FP_BDC_PMMX order by FPHM, XH")
            + db_->rows("select FPHM, XH, QYNM_FKF, MC, FKFBJ, BL from FP_BDC_JYFXX order by FPHM, XH")
            + db_->rows("select JZXMNM, JZXMMC, XMZTBM, GCLXBM, QYNM_JSDW, QYNM_SGDW, JZXMNM_ZBGC, JZXMNM_SJ, JGGCJK "
                   "from BDC_JZXMDJB order by JZXMNM");
    }

    // The selection list: the row showing text clicked, then OK.
    static void pickInSelection(TFrmselect *dialog, const QString &text)
    {
        auto *grid = child<QTableView>(dialog, "dbgrdh1");
        const int row = grid ? rowShowing(grid, text) : -1;
        if (row < 0) {
            QStringList shown;
            for (int r = 0; grid && r < grid->model()->rowCount(); ++r)
                for (int c = 0; c < grid->model()->columnCount(); ++c)
                    shown << grid->model()->index(r, c).data().toString();
            qWarning() << "not in the selection list:" << text << "shown:" << shown.join(QLatin1Char('|'));
            dialog->reject();
            return;
        }
        ClickGridCell(grid, row, 0);
        QTest::mouseClick(child<QPushButton>(dialog, "btnOK"), Qt::LeftButton);
    }

    // The payer enterprise through the payer dialog's selection.
    void pickPayer(QWidget *form)
    {
        auto chosen = whenModal<TFrmselectfskf>([this](TFrmselectfskf *dialog) {
            auto kind = whenModal<Tfrmcheckbox>([](Tfrmcheckbox *box) {
                QTest::mouseClick(child<QRadioButton>(box, "rb2"), Qt::LeftButton);  // 企业
                QTest::mouseClick(child<QPushButton>(box, "btn1"), Qt::LeftButton);
            });
            auto listed = whenModal<TFrmselect>([this](TFrmselect *select) { pickInSelection(select, payerName); });
            QTest::mouseClick(child<QToolButton>(dialog, "btnPayerLookup"), Qt::LeftButton);
            if (!*kind || !*listed)
                qWarning("the payer's kind or list did not open");
            QTest::mouseClick(child<QPushButton>(dialog, "btnOK"), Qt::LeftButton);
        });
        click(child<QPushButton>(form, "SpeedButton5"));
        QVERIFY(*chosen);
        QCOMPARE(child<QLineEdit>(form, "edtFKFMC_BDC")->text(), payerName);
    }

    // The selection list with the keyboard alone: Tab into its rows, the
    // arrow keys to the row showing text, Return.
    static void chooseInSelectionByKeys(TFrmselect *dialog, const QString &text)
    {
        auto *grid = child<QTableView>(dialog, "dbgrdh1");
        const int row = grid ? rowShowing(grid, text) : -1;
        if (row < 0 || !tabTo(grid)) {
            dialog->reject();
            return;
        }
        if (!grid->currentIndex().isValid())
            pressKey(Qt::Key_Down);
        for (int i = 0; i < grid->model()->rowCount() && grid->currentIndex().row() != row; ++i)
            pressKey(grid->currentIndex().row() < row ? Qt::Key_Down : Qt::Key_Up);
        if (grid->currentIndex().row() != row) {
            dialog->reject();
            return;
        }
        pressKey(Qt::Key_Return);
    }

    // The first line's project by a double click, and its settlement item
    // from the pick list under the grid.
    void pickProjectAndItem(QTableView *grid)
    {
        auto project = whenModal<TFrmselect>([this](TFrmselect *select) { pickInSelection(select, projectName); });
        DoubleClickFirstRow(grid, TFrmkjfp_JZY::colGcxmmc);
        settle();
        QVERIFY2(*project, "the project list did not open");
        QCOMPARE(grid->model()->index(0, TFrmkjfp_JZY::colGcxmmc).data().toString(), projectName);
        auto item = pickWhenListed([] { return static_cast<TPopupListBase *>(frmPopup); }, QStringLiteral("工程款"));
        doubleClickRow(grid, 0, TFrmkjfp_JZY::colJsxmmc);
        settle();
        QVERIFY2(*item, "the settlement items were not offered");
        QCOMPARE(grid->model()->index(0, TFrmkjfp_JZY::colJsxmmc).data().toString(), QStringLiteral("工程款"));
    }

private slots:
    void initTestCase()
    {
        // This workstation takes no automatic upgrade: the start asks nothing about it.
        QVERIFY(QDir().mkpath(dir_.filePath("program")));
        QFile config(dir_.filePath("program/config.ini"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("[general]\r\nautoUpgrade=0\r\n");
        config.close();
        QVERIFY(startDemoUnit(QStringLiteral("demo-construction")));
    }
    void cleanupTestCase() { endJourney(); }

    void administratorSetsUpTheOperator()
    {
        QVERIFY(adminFirstSteps());
        saveScreenshot("construction-01-operator");
    }

    // Fifty blank invoices from the warehouse into the operator's stock.
    void takesInvoicesIntoStock()
    {
        QVERIFY(issueFormsToOperator({"票据管理", "开票员发票发放"}, 50));
        const QString op = operatorId();
        QCOMPARE(db_->value("select concat(QSHM, '-', ZZHM, '/', DQSYHM) from BDC_PJDT where KPYBM=" + op),
                 QStringLiteral("20000001-20000050/20000001"));
        saveScreenshot("construction-02-stock");
        closeStockScreen();
    }

    // A self-issued invoice: the payer enterprise through its selection, the
    // line with the keyboard alone (each pick opened from its cell by Return
    // and its row taken by the keys), the amount typed; the operator assigns
    // the construction style when asked.
    void issuesAndPrintsAnInvoice()
    {
        QVERIFY(chooseMenu({"发票开具", "建筑业企业自开"}));
        QWidget *form = activeForm();
        QVERIFY(form && form->inherits("TFrmkjfp_JZY"));
        invoiceNumber = child<QLineEdit>(form, "edtFPHM")->text();
        QCOMPARE(invoiceNumber, QStringLiteral("20000001"));

        pickPayer(form);
        auto *grid = child<QTableView>(form, "dgeWare_BDC");
        keysToMainWindow();
        QVERIFY(tabTo(grid));
        // Return on the empty grid begins its first line and opens the project list.
        auto project = whenModal<TFrmselect>([this](TFrmselect *select) { chooseInSelectionByKeys(select, projectName); });
        QVERIFY(pressKey(Qt::Key_Return));
        settle();
        QVERIFY2(*project, "the project list did not open");
        QCOMPARE(grid->model()->index(0, TFrmkjfp_JZY::colGcxmmc).data().toString(), projectName);
        // The settlement item from its pick list beside the cell.
        keysToMainWindow();
        QVERIFY(tabTo(grid));
        QVERIFY(MoveToGridColumn(grid, TFrmkjfp_JZY::colJsxmmc));
        auto item = takeWhenListed([] { return static_cast<TPopupListBase *>(frmPopup); }, QStringLiteral("工程款"));
        QVERIFY(pressKey(Qt::Key_Return));
        settle();
        QVERIFY2(*item, "the settlement items were not offered");
        QCOMPARE(grid->model()->index(0, TFrmkjfp_JZY::colJsxmmc).data().toString(), QStringLiteral("工程款"));
        QCOMPARE(QApplication::focusWidget(), grid);
        QVERIFY(MoveToGridColumn(grid, TFrmkjfp_JZY::colJE));
        QVERIFY(pressKey(Qt::Key_F2));
        QVERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("150000.5"));
        QVERIFY(pressKey(Qt::Key_Return));
        settle();
        QCOMPARE(child<QLineEdit>(form, "edtKPJE_BDC")->text(), QStringLiteral("150,000.50"));
        saveScreenshot("construction-03-invoice");

        qputenv("TAVIMO_PRINT_PDF", pdfPath("invoice").toLocal8Bit());
        const int from = boxes_->shown().size();
        boxes_->answer(ui::Answer::Yes);  // 是否确认打印该发票
        boxes_->answer(ui::Answer::Ok);   // 开票成功
        boxes_->answer(ui::Answer::Yes);  // no style yet: assign one now?
        boxes_->answer(ui::Answer::Yes);  // 确认要保存吗？
        auto assigned = assignPrintStyleWhenAsked(QStringLiteral("建筑业发票"));
        click(child<QPushButton>(form, "btnOK"));
        settle();
        QVERIFY2(boxes_->texts().mid(from).contains(QStringLiteral("建筑业统一发票开票成功！")), qPrintable(lastBoxes(from)));
        QVERIFY2(*assigned, qPrintable(lastBoxes(from)));
        QCOMPARE(db_->value("select group_concat(concat(XH, ':', JE)) from FP_BDC_PMMX where FPHM=" + invoiceNumber),
                 QStringLiteral("1:150000.50"));
        const QString text = PdfText(pdfPath("invoice"));
        for (const QString &expected : {invoiceNumber, payerName, projectName, QStringLiteral("150000.50"),
                                        QStringLiteral("150,000.50"), QStringLiteral("壹拾伍万圆伍角")})
            QVERIFY2(text.contains(expected), qPrintable(expected + " not printed in:\n" + text));
        qInfo().noquote() << "invoice" << invoiceNumber << "printed:" << text.simplified().left(400);
        saveScreenshot("construction-04-printed");
        click(child<QPushButton>(form, "btnclose"));
    }

    // The invoice goes to the bureau with the registration upload; the bureau
    // keeps its records and the invoice's run leaves the operator's stock.
    void uploadsTheInvoice()
    {
        const int before = simRecords().size();
        QVERIFY(chooseMenu({"申报管理", "登记信息申报"}));
        QWidget *form = activeForm();
        QVERIFY(form && form->inherits("Tfrmsjsc"));
        const int from = boxes_->shown().size();
        auto identified = identifyWhenAsked();
        click(child<QPushButton>(form, "btn2"));
        settle(20);
        QVERIFY2(*identified, qPrintable(lastBoxes(from)));
        const QStringList records = simRecords().mid(before);
        QVERIFY2(records.join('\n').contains(invoiceNumber), qPrintable(records.join('\n')));
        QCOMPARE(db_->count("select count(*) from FP_BDC_ZB where CSBJ = 2"), 0);
        saveScreenshot("construction-05-upload");
        qInfo().noquote() << "bureau took" << records.size() << "records; upload requests:" << simRequests("1336421");
        click(child<QPushButton>(form, "btn4"));
    }

    // The day goes on after the upload: the operator downloads again through
    // the download window. Nothing the unit holds changes (the invoice, its
    // line and parties, the project), and the unit's control code is the
    // bureau's.
    void downloadsAgainAfterTheUpload()
    {
        downloadChangesNothing([this] { return holding(); });
        if (!QTest::currentTestFailed())
            controlCodeIsTheBureaus(enterprise());
    }

    // The next invoice for the project goes to the bureau at once: the
    // permission is granted (no one-sided account), the bureau takes it and
    // the unit keeps the bureau's new control code.
    void nextUploadGoesThrough()
    {
        QVERIFY(chooseMenu({"发票开具", "建筑业企业自开"}));
        QWidget *form = activeForm();
        QVERIFY(form && form->inherits("TFrmkjfp_JZY"));
        const QString number = child<QLineEdit>(form, "edtFPHM")->text();
        QCOMPARE(number, QStringLiteral("20000002"));
        pickPayer(form);
        auto *grid = child<QTableView>(form, "dgeWare_BDC");
        pickProjectAndItem(grid);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(TypeIntoGridCell(grid, 0, TFrmkjfp_JZY::colJE, QStringLiteral("80000")));
        settle();
        qputenv("TAVIMO_PRINT_PDF", pdfPath("second").toLocal8Bit());
        int from = boxes_->shown().size();
        boxes_->answer(ui::Answer::Yes);  // 是否确认打印该发票
        boxes_->answer(ui::Answer::Ok);   // 开票成功
        click(child<QPushButton>(form, "btnOK"));
        settle();
        QVERIFY2(boxes_->texts().mid(from).contains(QStringLiteral("建筑业统一发票开票成功！")), qPrintable(lastBoxes(from)));
        click(child<QPushButton>(form, "btnclose"));

        invoiceUploadGoesThrough(number, enterprise());
    }

    // The printed invoice marks neither contractor: the demonstration works
    // are a contract of their own (the client takes no prime contract of the
    // builder's, and the works hang below no other project), so both marks
    // print "否"; the managing office is the unit's own.
    void invoicePrintsNoContractorMarks()
    {
        const QString text = PdfText(pdfPath("invoice"));
        QVERIFY(!text.isEmpty());
        QCOMPARE(text.count(QStringLiteral("否")), 2);
        QVERIFY2(!text.contains(QStringLiteral("是")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("演示市地方税务局示范分局（虚构）")), qPrintable(text));
    }

    // The issuing query (统计查询 / 发票开具查询) opens on the construction
    // invoices; "查询" lists the invoice with the settlement item it was
    // issued for.
    void findsTheInvoiceWithItsItem()
    {
        QVERIFY(chooseMenu({"统计查询", "发票开具查询"}));
        QWidget *form = activeForm();
        QVERIFY(form && form->inherits("Tfrmfpkjqkcx"));
        QCOMPARE(child<QComboBox>(form, "cbbxmlb")->currentText(), QStringLiteral("建筑业发票"));
        click(child<QPushButton>(form, "Button1"));  // 查询
        auto *grid = child<QTableView>(form, "DBGridEh1");
        const int row = rowShowing(grid, invoiceNumber);
        QVERIFY2(row >= 0, "the invoice is not listed");
        QStringList cells;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            cells << grid->model()->index(row, c).data().toString();
        QVERIFY2(cells.contains(QStringLiteral("工程款")), qPrintable(cells.join(',')));
        QVERIFY2(cells.contains(payerName), qPrintable(cells.join(',')));
        saveScreenshot("construction-06-query");
        qInfo().noquote() << "issuing query row:" << cells.join(',');
        click(child<QPushButton>(form, "Button3"));
    }

    // The first declaration: last month's works, at the bureau and not yet
    // declared, have figures (today's invoice belongs to next month's). The
    // page prepares it, the upload sends it, and the accepted declaration
    // becomes the unit's levy rows.
    void declaresLastMonthsWorks()
    {
        declaresTheHistory(historyFigures, QStringLiteral("150,000.50"), QStringLiteral("19800.00"), QStringLiteral("19900001"),
                           QStringLiteral("construction-07-declaration"));
    }

    // The declaration in the declaration query, printed to PDF: the unit and
    // the works' figures read back.
    void printsTheDeclaration()
    {
        printedDeclarationShows(QStringLiteral("样板建筑工程有限公司（演示）"), historyFigures + QStringList{QStringLiteral("19,800.00")},
                                pdfPath("declaration"));
    }
};

QTEST_MAIN(TestJourneyConstruction)
#include "tst_journey_construction.moc"
