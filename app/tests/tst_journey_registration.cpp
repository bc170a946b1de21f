#include <QtTest>

#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include "globals.h"
#include "gridkeys.h"
#include "realestatejourney.h"
#include "pdftext.h"
#include "qbprinter.h"
#include "qbrender.h"
#include "tfrmcheckbox.h"
#include "tfrmcxgpopup.h"
#include "tfrmdjbbcx.h"
#include "tfrmmainshen.h"
#include "tfrmpopup.h"
#include "tfrmscmessage.h"
#include "tfrmselect.h"
#include "tfrmselectfskf.h"
#include "tfrmsjsc.h"
#include "tfrmxxjh.h"

// A day at a real-estate developer's office, through the program's real
// windows only: the operator registers a new enterprise from a walk-in
// account, prepares the period's comprehensive declaration, sells a house on
// an invoice and, a month on, declares the sale and prints the declaration.
// The functions run in order on one unit.
class TestJourneyRegistration : public RealEstateJourney {
    Q_OBJECT

    const QString enterpriseNumber = QStringLiteral("91990000JOURNEY01X");
    const QString enterpriseName = QStringLiteral("演示旅程置业有限公司");

    const QString personId = QStringLiteral("990101199303030035");
    const QString personName = QStringLiteral("李旅程");
    QString invoiceNumber;
    QString declaredMonth;  // yyyyMM of the month the invoice is moved into
    QStringList declaredTotals;  // the declaration page's footer

    QString pdfPath(const QString &name) const { return dir_.filePath(name + QStringLiteral(".pdf")); }


private slots:
    void initTestCase()
    {
        QVERIFY(startDemoUnit(QStringLiteral("demo-realestate")));
        QVERIFY(QFile::exists(ProgramDir + QStringLiteral("qbrs/综合申报打印表.qbr")));
    }
    void cleanupTestCase()
    {
        reportoutput::setPdfFile(QString());
        endJourney();
    }

    void administratorSetsUpTheOperator()
    {
        QVERIFY(adminFirstSteps());
        saveScreenshot("registration-01-operator");
    }

    // A new developer from a walk-in account: "新增", the account picked in
    // the selection dialog, the enterprise's own number and name typed, the
    // development qualification and its approver chosen.
    void registersAnEnterprise()
    {
        const QString walkIn = db_->value("select QYMC from BDC_SWDJZB where MZHBJ=1 order by QYNM limit 1");
        QVERIFY2(!walkIn.isEmpty(), "the demonstration unit has no walk-in account");
        QVERIFY(chooseMenu({"登记管理", "企业管理"}));
        QWidget *form = activeForm();
        QVERIFY(form && form->inherits("TFrmqydj"));
        click(child<QPushButton>(form, "btnadd"));
        auto picked = whenModal<TFrmselect>([walkIn](TFrmselect *dialog) {
            const int row = rowShowing(dialog->Grid(), walkIn);
            if (row < 0) {
                dialog->reject();
                return;
            }
            doubleClickRow(dialog->Grid(), row);
        });
        click(child<QPushButton>(form, "btn5"));
        settle();
        QVERIFY2(*picked, "the walk-in accounts were not offered");
        auto *number = child<QLineEdit>(form, "edtnsrsbh");
        QVERIFY(!number->isReadOnly());
        replaceText(number, enterpriseNumber);
        replaceText(child<QLineEdit>(form, "edtdwmc"), enterpriseName);
        for (const char *name : {"edtjydz", "edtlxdh", "edtzczj"}) {
            auto *edit = child<QLineEdit>(form, name);
            if (edit && edit->text().trimmed().isEmpty())
                replaceText(edit, QString::fromLatin1(name) == QLatin1String("edtjydz")
                                      ? QStringLiteral("演示市示范区旅程路18号（虚构）")
                                      : QStringLiteral("1000000"));
        }
        for (const char *name : {"cbbzclx", "cbbczfp", "cbbkfzz", "cbbkfzzpzjg"}) {
            auto *list = child<QComboBox>(form, name);
            QVERIFY(list);
            if (list->currentText().trimmed().isEmpty())
                chooseFirst(list);
            QVERIFY2(!list->currentText().trimmed().isEmpty(), name);
        }
        // The account may bring a construction qualification: it needs its approver too.
        auto *construction = child<QComboBox>(form, "cbbjazz");
        auto *constructionApprover = child<QComboBox>(form, "cbbjazzpzjg");
        if (!construction->currentText().trimmed().isEmpty() && constructionApprover->currentText().trimmed().isEmpty())
            chooseFirst(constructionApprover);
        const QString approver = child<QComboBox>(form, "cbbkfzzpzjg")->currentText();
        int from = boxes_->shown().size();
        answerQuestion(ui::Answer::Yes);  // 是否确认保存数据?
        click(child<QPushButton>(form, "btnsave"));
        QVERIFY2(boxes_->texts().mid(from).contains(QStringLiteral("保存成功！")), qPrintable(lastBoxes(from)));
        const QString saved = db_->value(
            "select concat_ws(',', s.QYMC, s.MZHBJ, s.KFZZBM is not null, j.DWMC) from BDC_SWDJZB s "
            "left join bdc_spdw j on j.DWBM=s.KFZZPZJGBM where s.NSRSBH='" + enterpriseNumber + "'");
        QCOMPARE(saved, enterpriseName + QStringLiteral(",2,1,") + approver);
        QCOMPARE(db_->count("select count(*) from BDC_DJBGQKB where BGBM='BDC_SWDJZB' and NM=(select QYNM from "
                            "BDC_SWDJZB where NSRSBH='" + enterpriseNumber + "')"), 1);
        saveScreenshot("registration-02-enterprise");
        qInfo().noquote() << "enterprise saved:" << saved << "from walk-in" << walkIn;
        click(child<QPushButton>(form, "btnquit"));
        settle();
    }

    // The period's declaration: the menu opens the upload window on the
    // declaration page, which prepares the declaration as it shows; the
    // net-tax identity confirmed, "上传准备数据" sends it with the
    // registration of the morning.
    void preparesTheDeclaration()
    {
        QStringList lines, totals;
        QVERIFY(openDeclaration(lines, totals));
        QCOMPARE(child<QLineEdit>(Frmmainshen, "edtnsrqc")->text(),
                 db_->value("select QYMC from BDC_SWDJZB where MZHBJ=5"));
        qInfo().noquote() << "declaration page: lines" << lines.size() << "footer" << totals.join('|');
        // The unit came with last month's sale of its shop (960,000.00), which
        // nothing has declared yet.
        QCOMPARE(totals.value(0), QStringLiteral("合计："));
        QVERIFY2(lines.join('|').contains(QStringLiteral("960,000.00")), qPrintable(lines.join(" / ")));
        saveScreenshot("registration-03-declaration");

        const int from = boxes_->shown().size();
        const QString progress = sendUpload();
        qInfo().noquote() << "upload boxes:" << lastBoxes(from) << "progress:" << progress.simplified();
        QVERIFY2(progress.contains(QStringLiteral("---------登记信息上传完成---------"))
                     && progress.contains(QStringLiteral("综合申报信息数据准备完成！"))
                     && progress.contains(QStringLiteral("数据上传完成！")),
                 qPrintable(progress));
        // The enterprise registered this morning is among the records the bureau took.
        const QString sent = simRecords().join(QLatin1Char('\n'));
        QVERIFY2(sent.contains(enterpriseNumber), qPrintable(sent.left(2000)));
        saveScreenshot("registration-04-declaration-sent");
    }

    // The print of a declaration lives in the declaration query: the
    // period's declarations are listed by "查询", one is chosen in the tree
    // and "打印" opens its printed form. The root is no declaration: the print
    // asks for one.
    void printsTheDeclaration()
    {
        QVERIFY(chooseMenu({"统计查询", "申报情况查询"}));
        QWidget *form = activeForm();
        QVERIFY(form && form->inherits("Tfrmsbcx"));
        auto *tree = child<QTreeWidget>(form, "TreeView1");
        click(child<QPushButton>(form, "Button1"));
        settle();
        QStringList listed;
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            listed << (*it)->text(0);
        qInfo().noquote() << "declarations listed:" << listed.join('|');
        QCOMPARE(listed.value(0), QStringLiteral("申报查询"));
        saveScreenshot("registration-05-declaration-query");
        const int from = boxes_->shown().size();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(tree->topLevelItem(0)).center());
        click(child<QPushButton>(form, "Button2"));
        settle();
        QCOMPARE(lastBoxes(from), QStringLiteral("请选择具体的月份申报！"));
        QVERIFY(!openForm("Tfrmdjbbcx"));
        qInfo().noquote() << "the query's root is no declaration to print";
        click(child<QPushButton>(form, "Button3"));
        settle();
    }
    // Something to declare: a buyer registered, blank invoices taken into
    // stock and one house sold on a self-issued invoice, all through the
    // forms, as the office does on any day.
    void issuesAnInvoiceForAHouse()
    {
        registerPerson(personId, personName, QStringLiteral("演示市示范区旅程路9号（虚构）"));
        if (QTest::currentTestFailed())
            return;
        QWidget *form = activeForm();
        click(child<QPushButton>(form, "btnquit"));
        settle();

        QVERIFY(issueFormsToOperator({"票据管理", "开票员发票发放"}, 50));
        closeStockScreen();
        settle();

        QVERIFY(chooseMenu({"发票开具", "销售不动产企业自开"}));
        form = activeForm();
        QVERIFY(form && form->inherits("TFrmkjfp_BDC"));
        invoiceNumber = child<QLineEdit>(form, "edtFPHM")->text();
        QVERIFY(!invoiceNumber.isEmpty());
        pickPersonPayer(form, personId);
        QCOMPARE(child<QLineEdit>(form, "edtFKFMC_BDC")->text(), personName);
        auto *grid = child<QTableWidget>(form, "dbgrdhWare_BDC");
        typeLine(grid, 0, QStringLiteral("1-101"), QStringLiteral("1500000"));
        QCOMPARE(child<QLineEdit>(form, "edtKPJE_BDC")->text(), QStringLiteral("1,500,000.00"));
        qputenv("TAVIMO_PRINT_PDF", pdfPath("invoice").toLocal8Bit());
        const int from = boxes_->shown().size();
        answerQuestion(ui::Answer::Yes);  // 是否确认打印该发票
        answerQuestion(ui::Answer::Yes);  // 没有关联的打印样式,是否现在关联打印样式?
        answerQuestion(ui::Answer::Yes);  // 确认要保存吗？
        auto styled = assignPrintStyleWhenAsked(QStringLiteral("不动产"));
        click(child<QPushButton>(form, "btnOK"));
        QVERIFY2(*styled, "no print style offered");
        QVERIFY2(boxes_->texts().mid(from).contains(QStringLiteral("销售不动产统一发票开票成功！")),
                 qPrintable(lastBoxes(from)));
        qunsetenv("TAVIMO_PRINT_PDF");
        QCOMPARE(db_->value("select group_concat(JE) from FP_BDC_PMMX where FPHM=" + invoiceNumber),
                 QStringLiteral("1500000.00"));
        saveScreenshot("registration-06-invoice");
        click(child<QPushButton>(form, "btncancle"));
        settle();
    }

    // A month declares what was issued in the month before. The test cannot
    // wait a month, so it stands in for the passing of time by moving the
    // invoice's dates (the issue date on its header; its lines carry none)
    // into the previous month. This is the one step not done through the
    // windows.
    void aMonthPasses()
    {
        QVERIFY(!invoiceNumber.isEmpty());
        const QDate issued = QDate::fromString(
            db_->value("select CZRQ from FP_BDC_ZB where FPHM=" + invoiceNumber), QStringLiteral("yyyyMMdd"));
        QVERIFY(issued.isValid());
        const QDate moved = issued.addMonths(-1);
        declaredMonth = moved.toString(QStringLiteral("yyyyMM"));
        db_->exec("update FP_BDC_ZB set CZRQ=" + moved.toString(QStringLiteral("yyyyMMdd")) + " where FPHM="
                  + invoiceNumber);
        QCOMPARE(db_->value("select CZRQ from FP_BDC_ZB where FPHM=" + invoiceNumber),
                 moved.toString(QStringLiteral("yyyyMMdd")));
    }

    // The previous month's declaration now has the sale: the page shows
    // its lines and totals, and the upload sends it.
    void declaresThePreviousMonth()
    {
        const int opened = boxes_->shown().size();
        QStringList lines;
        QVERIFY(openDeclaration(lines, declaredTotals));
        qInfo().noquote() << "declaration page: lines" << lines.join(" / ") << "footer" << declaredTotals.join('|');
        // The declaration finds a sale through its project's levy template:
        // the houses' business-tax line (item 102xxxx) groups the lines due,
        // and each item's tax kind must be an item row of its own for the
        // page to name it. With both in place the month declares the sale
        // (1,500,000.00 at 5% plus its surcharges; last month's history went
        // with the first declaration) and the print below holds it.
        const QString project = db_->value("select XMNM from FP_BDC_PMMX where FPHM=" + invoiceNumber);
        const QString template_ = db_->value(
            "select group_concat(l.ZSPMBM order by l.XH) from bm_hymb l join bdc_bdcxmdjb x on x.XMMBBM=l.MBBM "
            "where x.BDCXMNM='" + project + "' and l.QYBJ=1");
        qInfo().noquote() << "project" << project << "levy template items" << template_ << "boxes" << lastBoxes(opened);
        QVERIFY2(lines.join('|').contains(QStringLiteral("1,500,000.00")), qPrintable(lines.join(" / ")));
        QVERIFY2(!lines.join('|').contains(QStringLiteral("960,000.00")), qPrintable(lines.join(" / ")));
        saveScreenshot("registration-07-declaration-with-sale");

        const int from = boxes_->shown().size();
        const QString progress = sendUpload();
        qInfo().noquote() << "upload boxes:" << lastBoxes(from) << "progress:" << progress.simplified();
        QVERIFY2(progress.contains(QStringLiteral("综合申报信息数据准备完成！"))
                     && !progress.contains(QStringLiteral("没有需要上传数据！")),
                 qPrintable(progress));
    }

    // The declared month is listed in the declaration query; chosen in the
    // tree, "打印" opens its printed form and the viewer's "打印" prints it.
    void printsTheDeclaredMonth()
    {
        QVERIFY2(!declaredTotals.isEmpty(), "no declaration was sent for the month");
        const QString text = printDeclaration(QStringLiteral("1,500,000.00"), pdfPath("declaration"));
        QVERIFY(!text.isEmpty());
        const QString unitName = db_->value("select QYMC from BDC_SWDJZB where MZHBJ=5");
        QVERIFY2(text.contains(unitName), qPrintable(unitName + " not printed in:\n" + text));
        QStringList figures;
        for (const QString &total : declaredTotals.mid(1))
            if (!total.isEmpty() && total != QStringLiteral(".00")) {
                figures << total;
                QVERIFY2(text.contains(total) || text.contains(QString(total).remove(QLatin1Char(','))),
                         qPrintable(total + " not printed in:\n" + text));
            }
        QVERIFY2(!figures.isEmpty(), qPrintable(declaredTotals.join('|')));
        qInfo().noquote() << "declaration of" << declaredMonth << "printed for" << unitName;
        qInfo().noquote() << "declared figures (page totals):" << figures.join(" | ");
        qInfo().noquote() << "printed:" << text.simplified().left(600);
    }
};

QTEST_MAIN(TestJourneyRegistration)
#include "tst_journey_registration.moc"
