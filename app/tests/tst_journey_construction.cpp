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
    // project picked by a double click on the first line, the amount typed;
    // the operator assigns the construction style when asked.
    void issuesAndPrintsAnInvoice()
    {
        QVERIFY(chooseMenu({"发票开具", "建筑业企业自开"}));
        QWidget *form = activeForm();
        QVERIFY(form && form->inherits("TFrmkjfp_JZY"));
        invoiceNumber = child<QLineEdit>(form, "edtFPHM")->text();
        QCOMPARE(invoiceNumber, QStringLiteral("20000001"));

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

        auto *grid = child<QTableView>(form, "dgeWare_BDC");
        auto project = whenModal<TFrmselect>([this](TFrmselect *select) { pickInSelection(select, projectName); });
        DoubleClickFirstRow(grid, TFrmkjfp_JZY::colGcxmmc);
        settle();
        QVERIFY2(*project, "the project list did not open");
        QCOMPARE(child<QTableView>(form, "dgeWare_BDC")->model()->index(0, TFrmkjfp_JZY::colGcxmmc).data().toString(),
                 projectName);
        // The settlement item from its pick list under the grid.
        auto item = pickWhenListed([] { return static_cast<TPopupListBase *>(frmPopup); }, QStringLiteral("工程款"));
        doubleClickRow(grid, 0, TFrmkjfp_JZY::colJsxmmc);
        settle();
        QVERIFY2(*item, "the settlement items were not offered");
        QCOMPARE(grid->model()->index(0, TFrmkjfp_JZY::colJsxmmc).data().toString(), QStringLiteral("工程款"));
        QVERIFY(TypeIntoGridCell(grid, 0, TFrmkjfp_JZY::colJE, QStringLiteral("150000.5")));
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
        auto identified = whenModal<QDialog>([this](QDialog *dialog) {
            if (!dialog->inherits("TfrmXXJH")) {
                dialog->reject();
                return;
            }
            replaceText(child<QLineEdit>(dialog, "edtID"), account_);
            replaceText(child<QLineEdit>(dialog, "edtPsswrd"), QStringLiteral("demo"));
            QTest::mouseClick(child<QPushButton>(dialog, "btnOK"), Qt::LeftButton);
        });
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
        QStringList lines, totals;
        QVERIFY(openDeclaration(lines, totals));
        const QString shown = lines.join(QStringLiteral(" | "));
        qInfo().noquote() << "declaration page:" << shown << "footer" << totals.join('|');
        for (const QString &figure : historyFigures)
            QVERIFY2(shown.contains(figure), qPrintable(figure + " not on the page: " + shown));
        QVERIFY2(!shown.contains(QStringLiteral("150,000.50")), qPrintable(shown));
        saveScreenshot("construction-07-declaration");
        const QString progress = sendUpload();
        QVERIFY2(progress.contains(QStringLiteral("综合申报信息数据准备完成！"))
                     && progress.contains(QStringLiteral("数据上传完成！")),
                 qPrintable(progress));
        QCOMPARE(db_->value("select sum(YZSJ) from ZS_BDC_FXMNSMX where CZRQ_ZS is not null and BLBJ = 0"),
                 QStringLiteral("19800.00"));
        QCOMPARE(db_->value("select group_concat(distinct FPHM) from ZS_BDC_YYS_FB where FPHM <> 0"),
                 QStringLiteral("19900001"));
    }

    // The declaration in the declaration query, printed to PDF: the unit and
    // the works' figures read back.
    void printsTheDeclaration()
    {
        const QString text = printDeclaration(historyFigures.first(), pdfPath("declaration"));
        QVERIFY(!text.isEmpty());
        QVERIFY2(text.contains(QStringLiteral("样板建筑工程有限公司（演示）")), qPrintable(text));
        for (const QString &figure : historyFigures + QStringList{QStringLiteral("19,800.00")})
            QVERIFY2(text.contains(figure) || text.contains(QString(figure).remove(QLatin1Char(','))),
                     qPrintable(figure + " not printed in:\n" + text));
        qInfo().noquote() << "declaration printed:" << text.simplified().left(600);
    }
};

QTEST_MAIN(TestJourneyConstruction)
#include "tst_journey_construction.moc"
