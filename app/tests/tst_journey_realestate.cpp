#include <QtTest>

#include <QComboBox>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "gridkeys.h"
#include "housestock.h"
#include "money.h"
#include "realestatejourney.h"
#include "pdftext.h"
#include "tfrmcheckbox.h"
#include "tfrmcxgpopup.h"
#include "tfrmpjxx.h"
#include "tfrmpopup.h"
#include "tfrmselect.h"
#include "tfrmselectfskf.h"

// A day at a real-estate developer's office, from a new unit on, through the
// program's real windows only: the administrator sets up an operator, who
// registers a buyer, takes blank invoices into stock, issues and prints an
// invoice for two houses, voids another, uploads everything and finds the
// invoices in the query. The functions run in order on one unit.
class TestJourneyRealEstate : public RealEstateJourney {
    Q_OBJECT

    const QString personId = QStringLiteral("990101199202020037");
    const QString personName = QStringLiteral("王旅程");

    QString issuedNumber;
    QString voidedNumber;
    // The unit came with last month's sale of its shop 1-401: 960,000.00,
    // 5% business tax, and 7% and 3% on that tax.
    const QStringList historyFigures{QStringLiteral("960,000.00"), QStringLiteral("48,000.00"),
                                     QStringLiteral("3,360.00"), QStringLiteral("1,440.00")};

    // The texts of one field in every row of a query's grid.
    static QStringList fieldOfRows(const QueryRowsModel *m, const QString &field)
    {
        QStringList values;
        for (int r = 0; m && r < m->Rows(); ++r)
            values << m->Value(r, field);
        return values;
    }
    QTemporaryDir dir_;
    QString pdfPath(const QString &name) const { return dir_.filePath(name + QStringLiteral(".pdf")); }
    // The unit's enterprise code at the bureau.
    QString enterprise() const { return QStringLiteral("990100000001"); }
    // What the unit holds of its houses, their owners, its invoices and its
    // buyers, a row a line.
    QStringList holding() const
    {
        return db_->rows("select FCNM, FH, FCSX, CZRQ_FCBGB, JZMJ, BDCXMNM from BDC_FCDJB order by FCNM")
            + db_->rows("select CZRQ, FCNM, XH, QYNM, ZJH, ZJLXBM, ZRFBJ, FCBL, ZRJG, MC from BDC_FCBGB "
                   "order by FCNM, CZRQ, XH")
            + db_->rows("select FPHM, FPBM, ZGBM, XMLB, KPBJ, ZFBJ, ZFRQ, CZRQ, CZYBM from FP_BDC_ZB order by FPHM")
            + db_->rows("select FPHM, XH, XMNM, FCNM, KXXZBM, MJLXSX, MJ, DJ, JE, FCSX from FP_BDC_PMMX order by FPHM, XH")
            + db_->rows("select FPHM, XH, QYNM_FKF, ZJH_FKF, ZJLXBM_FKF, MC, FKFBJ, BL from FP_BDC_JYFXX order by FPHM, XH")
            + db_->rows("select ZJLXBM, ZJH, XM, XB, CSRQ, JTDZ from BDC_ZRRXXB order by ZJLXBM, ZJH");
    }



private slots:
    void initTestCase() { QVERIFY(startDemoUnit(QStringLiteral("demo-realestate"))); }
    void cleanupTestCase() { endJourney(); }

    void administratorSetsUpTheOperator()
    {
        saveScreenshot("realestate-01-administrator");
        QVERIFY(adminFirstSteps());
        saveScreenshot("realestate-02-operator");
    }

    // A buyer, registered as a person: the register opens ready for a new one.
    void registersAPerson()
    {
        registerPerson(personId, personName, QStringLiteral("演示市示范区旅程路8号（虚构）"));
        if (QTest::currentTestFailed())
            return;
        QWidget *form = activeForm();
        QCOMPARE(db_->value("select concat(XM, ',', CSRQ) from BDC_ZRRXXB where ZJH='" + personId + "'"),
                 personName + QStringLiteral(",19920202"));
        saveScreenshot("realestate-03-person");
        click(child<QPushButton>(form, "btnquit"));
    }

    // Fifty blank invoices from the warehouse into the operator's stock.
    void takesBlankFormsIntoStock()
    {
        QVERIFY(issueFormsToOperator({"票据管理", "开票员发票发放"}, 50));
        const QString op = operatorId();
        QCOMPARE(db_->value("select concat(QSHM, '-', ZZHM, '/', DQSYHM) from BDC_PJDT where KPYBM=" + op),
                 QStringLiteral("10000001-10000050/10000001"));
        QCOMPARE(db_->value("select concat(QSHM, '-', ZZHM) from BDC_PJJC where CKBM=10 and CKLX=1"),
                 QStringLiteral("10000051-10000100"));
        saveScreenshot("realestate-04-stock");
        qInfo().noquote() << "operator stock" << db_->value("select concat(QSHM, '-', ZZHM) from BDC_PJDT where KPYBM=" + op)
                          << "warehouse" << db_->value("select concat(QSHM, '-', ZZHM) from BDC_PJJC where CKBM=10 and CKLX=1");
        closeStockScreen();
    }

    // A self-issued invoice for two houses, typed through the grid, printed.
    void issuesInvoiceForTwoHouses()
    {
        QVERIFY(chooseMenu({"发票开具", "销售不动产企业自开"}));
        QWidget *form = activeForm();
        QVERIFY(form && form->inherits("TFrmkjfp_BDC"));
        issuedNumber = child<QLineEdit>(form, "edtFPHM")->text();
        QCOMPARE(issuedNumber, QStringLiteral("10000001"));
        pickPersonPayer(form, personId);
        QCOMPARE(child<QLineEdit>(form, "edtFKFMC_BDC")->text(), personName);
        auto *grid = child<QTableWidget>(form, "dbgrdhWare_BDC");
        typeLine(grid, 0, QStringLiteral("1-101"), QStringLiteral("1200000"));
        // The second line with the keyboard alone: Down on the last line adds it.
        keysToMainWindow();
        ClickGridCell(grid, 0, 6);
        QVERIFY(pressKey(Qt::Key_Down));
        QCOMPARE(grid->rowCount(), 2);
        typeLineByKeys(grid, QStringLiteral("1-201"), QStringLiteral("960000.50"));
        QCOMPARE(child<QLineEdit>(form, "edtKPJE_BDC")->text(), QStringLiteral("2,160,000.50"));
        saveScreenshot("realestate-06-invoice");

        qputenv("TAVIMO_PRINT_PDF", pdfPath("invoice").toLocal8Bit());
        const int from = boxes_->shown().size();
        answerQuestion(ui::Answer::Yes);  // 是否确认打印该发票
        // The operator has no print style yet: the program offers to link one
        // now; the real-estate style is chosen in its list and saved.
        answerQuestion(ui::Answer::Yes);  // 没有关联的打印样式,是否现在关联打印样式?
        answerQuestion(ui::Answer::Yes);  // 确认要保存吗？
        auto styled = assignPrintStyleWhenAsked(QStringLiteral("不动产"));
        click(child<QPushButton>(form, "btnOK"));
        QVERIFY2(*styled, "no print style offered");
        QVERIFY2(boxes_->texts().mid(from).contains(QStringLiteral("销售不动产统一发票开票成功！")),
                 qPrintable(lastBoxes(from)));
        QCOMPARE(db_->value("select group_concat(concat(XH, ':', JE) order by XH) from FP_BDC_PMMX where FPHM="
                            + issuedNumber),
                 QStringLiteral("1:1200000.00,2:960000.50"));
        const QString text = PdfText(pdfPath("invoice"));
        for (const QString &expected : {QStringLiteral("1-101"), QStringLiteral("1-201"), QStringLiteral("1200000.00"),
                                        QStringLiteral("960000.50"), QStringLiteral("2,160,000.50"), personName,
                                        QStringLiteral("贰佰壹拾陆万圆伍角")})
            QVERIFY2(text.contains(expected), qPrintable(expected + " not printed in:\n" + text));
        qInfo().noquote() << "invoice" << issuedNumber << "printed:" << text.simplified().left(400);
        click(child<QPushButton>(form, "btncancle"));
    }


    // A second invoice, for a third house, issued and voided again.
    void voidsAnInvoice()
    {
        QVERIFY(chooseMenu({"发票开具", "销售不动产企业自开"}));
        QWidget *form = activeForm();
        QVERIFY(form);
        voidedNumber = child<QLineEdit>(form, "edtFPHM")->text();
        QCOMPARE(voidedNumber, QStringLiteral("10000002"));
        pickPersonPayer(form, personId);
        auto *grid = child<QTableWidget>(form, "dbgrdhWare_BDC");
        typeLine(grid, 0, QStringLiteral("1-301"), QStringLiteral("800000"));
        qputenv("TAVIMO_PRINT_PDF", pdfPath("voided").toLocal8Bit());
        int from = boxes_->shown().size();
        answerQuestion(ui::Answer::Yes);
        click(child<QPushButton>(form, "btnOK"));
        QVERIFY2(boxes_->texts().mid(from).contains(QStringLiteral("销售不动产统一发票开票成功！")),
                 qPrintable(lastBoxes(from)));
        click(child<QPushButton>(form, "btncancle"));

        QVERIFY(chooseMenu({"发票开具", "销售不动产发票作废"}));
        form = activeForm();
        QVERIFY(form);
        auto picked = pickWhenListed([] { return static_cast<TPopupListBase *>(frmPopup); }, voidedNumber);
        click(child<QToolButton>(form, "btn3"));
        QVERIFY2(*picked, "the invoice is not offered for voiding");
        from = boxes_->shown().size();
        answerQuestion(ui::Answer::Yes);  // 是否确认作废！
        click(child<QPushButton>(form, "btnOK"));
        QVERIFY2(boxes_->texts().mid(from).contains(QStringLiteral("销售不动产统一发票作废成功！")),
                 qPrintable(lastBoxes(from)));
        QCOMPARE(db_->value("select ZFBJ from FP_BDC_ZB where FPHM=" + voidedNumber), QStringLiteral("1"));
        qInfo().noquote() << "voided invoice" << voidedNumber << "mark"
                          << db_->value("select ZFBJ from FP_BDC_ZB where FPHM=" + voidedNumber);
        saveScreenshot("realestate-07-void");
        click(child<QPushButton>(form, "btncancle"));
    }

    // Everything pending goes to the bureau through the upload window; the
    // bureau keeps the records it took.
    void uploadsEverything()
    {
        const int before = simRecords().size();
        QVERIFY(chooseMenu({"申报管理", "登记信息申报"}));
        QWidget *form = activeForm();
        QVERIFY(form && form->inherits("Tfrmsjsc"));
        saveScreenshot("realestate-08-upload");
        const int from = boxes_->shown().size();
        auto identified = identifyWhenAsked();
        click(child<QPushButton>(form, "btn2"));  // 上传准备数据
        settle(20);
        QVERIFY2(*identified, qPrintable(lastBoxes(from)));
        const QStringList records = simRecords().mid(before);
        auto kinds = [&records] {
            QMap<QString, int> n;
            for (const QString &r : records)
                ++n[r.section(QStringLiteral("~|~"), 0, 0)];
            return n;
        }();
        QVERIFY2(!records.isEmpty(), qPrintable(lastBoxes(from)));
        // Both invoices (the voided one with its mark), their lines and parties,
        // the enterprise and the person; last month's invoice came from the
        // bureau and stays as it came.
        QVERIFY2(records.join('\n').contains(personId), qPrintable(records.join('\n')));
        QCOMPARE(db_->count("select count(*) from FP_BDC_ZB where CSBJ in (0, 1)"), 3);
        QCOMPARE(db_->count("select count(*) from FP_BDC_ZB where CSBJ = 2"), 0);
        QStringList figures;
        for (auto it = kinds.begin(); it != kinds.end(); ++it)
            figures << it.key() + "=" + QString::number(it.value());
        qInfo().noquote() << "bureau took" << records.size() << "records:" << figures.join(' ')
                          << "upload requests:" << simRequests("1336421");
        click(child<QPushButton>(form, "btn4"));
    }

    // The issued invoice in "发票开具情况查询", one row per invoice.
    void findsTheInvoiceInTheQuery()
    {
        QVERIFY(chooseMenu({"统计查询", "发票开具查询"}));
        QWidget *form = activeForm();
        QVERIFY(form && form->inherits("Tfrmfpkjqkcx"));
        click(child<QPushButton>(form, "Button1"));  // 查询
        auto *grid = child<QTableView>(form, "DBGridEh1");
        QVERIFY(grid->model());
        const int issued = rowShowing(grid, issuedNumber);
        const int voided = rowShowing(grid, voidedNumber);
        QVERIFY2(issued >= 0, "the issued invoice is not listed");
        QVERIFY2(voided >= 0, "the voided invoice is not listed");
        QStringList rows;
        for (int r = 0; r < grid->model()->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < grid->model()->columnCount(); ++c)
                cells << grid->model()->index(r, c).data().toString();
            rows << cells.join(',');
        }
        QVERIFY2(rows.at(issued).contains(personName), qPrintable(rows.at(issued)));
        QVERIFY2(rows.at(issued).contains(QStringLiteral("2,160,000.50"))
                     || rows.at(issued).contains(QStringLiteral("2160000.50")),
                 qPrintable(rows.at(issued)));
        QVERIFY2(rows.at(issued).contains(QStringLiteral("正常")), qPrintable(rows.at(issued)));
        QVERIFY2(rows.at(voided).contains(QStringLiteral("作废")), qPrintable(rows.at(voided)));
        saveScreenshot("realestate-09-query");
        qInfo().noquote() << "query rows:" << rows.join(" | ");
        click(child<QPushButton>(form, "Button3"));
    }

    // The day goes on after the upload: the operator downloads again through
    // the download window. The bureau hands back what the unit sent, so
    // nothing the unit holds changes: the houses sold stay sold to their
    // buyer, the voided invoice stays void, and the unit's control code is
    // the bureau's.
    void downloadsAgainAfterTheUpload()
    {
        downloadChangesNothing([this] { return holding(); });
        if (QTest::currentTestFailed())
            return;
        for (const QString &room : {QStringLiteral("1-101"), QStringLiteral("1-201")}) {
            const QString house = db_->value("select FCNM from BDC_FCDJB where FH='" + room + "'");
            QCOMPARE(db_->value("select FCSX from BDC_FCDJB where FCNM='" + house + "'"), QStringLiteral("2"));
            QCOMPARE(db_->rows("select ZJH, ZRFBJ from BDC_FCBGB where FCNM='" + house + "' and ZRFBJ=2"),
                     QStringList{personId + QStringLiteral(":2")});
        }
        QCOMPARE(db_->value("select ZFBJ from FP_BDC_ZB where FPHM=" + voidedNumber), QStringLiteral("1"));
        controlCodeIsTheBureaus(enterprise());
    }

    // The house stock (统计查询 / 不动产房源查询) lists the project with its
    // four houses: the shop sold last month and the two houses sold today
    // are sold, the house of the voided invoice is not. A double click on the
    // project's figures lists its house types, one on the first type that
    // type's houses with their state.
    void houseStockListsTheProject()
    {
        QVERIFY(chooseMenu({"统计查询", "不动产房源查询"}));
        auto *form = activeFormAs<TFormFYQKCX>();
        QVERIFY(form);
        auto *grid = child<QTableView>(form, "DBGridEh1");
        const int row = rowShowing(grid, QStringLiteral("样板花园（演示项目）"));
        QVERIFY2(row >= 0, qPrintable(form->Model->ShownRows().isEmpty() ? QStringLiteral("no project listed")
                                                                         : form->Model->ShownRows().first().join(',')));
        QCOMPARE(form->Model->Value(row, "KSTS"), QStringLiteral("4"));
        QCOMPARE(form->Model->Value(row, "YSTS"), QStringLiteral("3"));
        QCOMPARE(form->Model->Value(row, "CLTS"), QStringLiteral("1"));
        QCOMPARE(Money::parse(form->Model->Value(row, "XSJE")), Money::parse("3120000.50"));
        saveScreenshot("realestate-10-house-stock");

        QStringList types, houses, states;
        auto byType = whenModal<TFormFYQK>([&](TFormFYQK *dialog) {
            settle();
            types = fieldOfRows(dialog->Model, QStringLiteral("FCLX"));
            auto listed = whenModal<TFormFCLXFYQK>([&](TFormFCLXFYQK *list) {
                settle();
                houses = fieldOfRows(list->Model, QStringLiteral("FH"));
                states = fieldOfRows(list->Model, QStringLiteral("XSBJ"));
                QTest::mouseClick(child<QPushButton>(list, "btnQuit"), Qt::LeftButton);
            });
            doubleClickRow(child<QTableView>(dialog, "DBGridEh1"), 0, 1);
            settle();
            QTest::mouseClick(child<QPushButton>(dialog, "btnQuit"), Qt::LeftButton);
        });
        // the project's sold count, not its name (a double click on the name opens the ledger)
        doubleClickRow(grid, row, int(form->Model->ShownTitles().indexOf(QStringLiteral("已售套数"))));
        settle();
        QVERIFY2(*byType, "the house types did not open");
        QCOMPARE(types, (QStringList{"住宅", "商铺"}));
        QCOMPARE(houses, (QStringList{"1-101", "1-201", "1-301"}));
        QCOMPARE(states, (QStringList{"已售", "已售", "未售"}));
        qInfo().noquote() << "house stock:" << form->Model->ShownRows().value(row).join(',') << "| houses" << houses.join(',')
                          << states.join(',');
        click(child<QPushButton>(form, "btnQuit"));
    }

    // The next sale: the house pick shows the houses sold as sold, the house
    // of the voided invoice is sold, and the invoice goes to the bureau at once (the
    // permission is granted, no one-sided account); the unit then keeps the
    // bureau's new control code.
    void nextUploadGoesThrough()
    {
        QVERIFY(chooseMenu({"发票开具", "销售不动产企业自开"}));
        QWidget *form = activeForm();
        QVERIFY(form && form->inherits("TFrmkjfp_BDC"));
        const QString number = child<QLineEdit>(form, "edtFPHM")->text();
        QCOMPARE(number, QStringLiteral("10000003"));
        pickPersonPayer(form, personId);
        auto *grid = child<QTableWidget>(form, "dbgrdhWare_BDC");
        auto project = pickWhenListed([] { return static_cast<TPopupListBase *>(frmPopup); }, QString());
        DoubleClickFirstRow(grid, 0);
        settle();
        QVERIFY(*project);
        // The house pick shows the house of the first invoice as sold.
        auto listed = std::make_shared<QString>();
        whenShown([]() -> QWidget * {
            TPopupListBase *list = frmcxgPopup;
            return list && list->Waiting() ? list : nullptr;
        }, [listed](QWidget *w) {
            auto *list = static_cast<TPopupListBase *>(w);
            const int row = rowShowing(list->Grid(), QStringLiteral("1-101"));
            for (int c = 0; row >= 0 && c < list->Model()->columnCount(); ++c)
                *listed += list->Model()->index(row, c).data().toString() + QLatin1Char('|');
            QTest::keyClick(list->Grid(), Qt::Key_Escape);
        });
        DoubleClickGridCell(grid, 0, 2);
        settle();
        QVERIFY2(listed->contains(QStringLiteral("已销售")), qPrintable("1-101 listed as " + *listed));
        typeLine(grid, 0, QStringLiteral("1-301"), QStringLiteral("500000"));
        qputenv("TAVIMO_PRINT_PDF", pdfPath("third").toLocal8Bit());
        int from = boxes_->shown().size();
        answerQuestion(ui::Answer::Yes);  // 是否确认打印该发票
        click(child<QPushButton>(form, "btnOK"));
        QVERIFY2(boxes_->texts().mid(from).contains(QStringLiteral("销售不动产统一发票开票成功！")),
                 qPrintable(lastBoxes(from)));
        click(child<QPushButton>(form, "btncancle"));

        invoiceUploadGoesThrough(number, enterprise());
    }

    // The first declaration: last month's sale of the shop, at the bureau and
    // not yet declared, has figures (today's invoices belong to next month's
    // declaration). The page prepares it, the upload sends it, and the
    // accepted declaration becomes the unit's levy rows.
    void declaresLastMonthsSale()
    {
        declaresTheHistory(historyFigures, QStringLiteral("2,160,000.50"), QStringLiteral("52800.00"), QStringLiteral("9900001"),
                           QStringLiteral("realestate-11-declaration"));
    }

    // The declaration in the declaration query, printed to PDF: the unit and
    // the sale's figures read back.
    void printsTheDeclaration()
    {
        printedDeclarationShows(QStringLiteral("样板房地产开发有限公司（演示）"), historyFigures + QStringList{QStringLiteral("52,800.00")},
                                pdfPath("declaration"));
    }
};

QTEST_MAIN(TestJourneyRealEstate)
#include "tst_journey_realestate.moc"
