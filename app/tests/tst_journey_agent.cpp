#include <QtTest>

#include <QDir>
#include <QFile>

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include "globals.h"
#include "gridkeys.h"
#include "journeycase.h"
#include "pdftext.h"
#include "qbprinter.h"
#include "qbrender.h"
#include "tfrmpjxx.h"
#include "tfrmspkj_hzjks_selectsp.h"
#include "tfrmpopup.h"

// A day at a tax agent's counter, from a new unit to the receipt on paper,
// through the program's real windows only: the administrator sets up an
// operator with every right, who takes blank tax receipts into stock and
// issues and prints a receipt for a walk-in payer, then sends it to the bureau
// with its summary payment documents. The functions run in order
// on one unit.
class TestJourneyAgent : public JourneyCase {
    Q_OBJECT

    const QString payerPrefix = QStringLiteral("993090");  // the counter's walk-in payers
    const QString walkInPayer = QStringLiteral("演示门征户（单位）");
    const QString payerName = QStringLiteral("王代征（旅程）");
    const QString payerAddress = QStringLiteral("演示市示范区样板路8号（旅程）");
    QString receiptNumber;

    QString pdfPath(const QString &name) const { return dir_.filePath(name + QStringLiteral(".pdf")); }
    // The unit's enterprise code at the bureau.
    QString enterprise() const { return QStringLiteral("990100000003"); }
    // What the unit holds of its receipts, their levy lines (with the summary
    // document each belongs to) and their walk-in payers, a row a line.
    QStringList holding() const
    {
        return db_->rows("select SPH, PZBM, ZGBM, KPXH, KPJE, CZRQ, QYNM, SBH, XH, ZT, CSBJ, HZBJ, SPH_HZJKS from BDC_KP "
                    "order by PZBM, SPH, KPXH")
            + db_->rows("select CZRQ, QYNM, SBH, XH, ZSPMBM, YSSR, SL, YZSJ, KPRQ, RKRQ, HM_JKD, KPR_JKD, KPJE, DZ, CSBJ "
                   "from BDC_ZSQK order by CZRQ, QYNM, SBH, XH")
            + db_->rows("select CZRQ, QYNM, SBH, NSHMC, NSHDZ from BDC_ZSQK_MZ order by CZRQ, QYNM, SBH");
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
        QVERIFY(startDemoUnit(QStringLiteral("demo-agent")));
    }
    void cleanupTestCase() { endJourney(); }

    void administratorSetsUpTheOperator()
    {
        const bool ok = adminFirstSteps();
        if (!ok)
            qInfo() << boxes_->texts() << db_->value("select group_concat(concat(CZYID, ':', CZYDLM)) from BM_CZY");
        QVERIFY(ok);
        saveScreenshot("agent-01-operator");
    }

    // The operator's role grants every item of the unit's list: the agent's
    // receipt command is there and usable.
    void receiptCommandIsUsable()
    {
        for (const QStringList &path : {QStringList{"税票开具"}, QStringList{"税票开具", "代征开票"},
                                        QStringList{"票据管理", "开票员税票发放"}}) {
            QAction *item = menuItem(path);
            QVERIFY2(item && item->isVisible() && item->isEnabled(),
                     qPrintable(path.join(" / ") + (item ? QString(" visible %1 enabled %2").arg(item->isVisible()).arg(item->isEnabled()) : QString(" missing"))
                                + " rights: " + db_->value("select group_concat(concat(CDBM, '=', QYBJ) order by CDBM) from BM_JSQX "
                                                           "where CDBM in (3000, 3100, 3300, 6000, 6100)")));
        }
    }

    // Fifty blank receipts from the warehouse into the operator's stock.
    void takesReceiptsIntoStock()
    {
        QVERIFY(issueFormsToOperator({"票据管理", "开票员税票发放"}, 50));
        QCOMPARE(db_->value("select concat(QSHM, '-', ZZHM, '/', DQSYHM) from BDC_PJDT where KPYBM=" + operatorId()),
                 QStringLiteral("30000001-30000050/30000001"));
        saveScreenshot("agent-02-stock");
        closeStockScreen();
    }

    // A receipt for a walk-in payer: the payer picked by its number, the
    // name and address typed, the industry's levy lines filled by typing the
    // amount into the grid; the operator assigns the receipt style when asked
    // and the receipt goes on paper.
    void issuesAndPrintsAReceipt()
    {
        QVERIFY(chooseMenu({"税票开具", "代征开票"}));
        QWidget *form = activeForm();
        QVERIFY(form && form->inherits("TfrmSPKJ_SPKJke"));
        receiptNumber = child<QLineEdit>(form, "edtSPHM")->text();
        QCOMPARE(receiptNumber, QStringLiteral("30000001"));

        auto *payer = child<QComboBox>(form, "cbNSRSBH");
        QVERIFY(payer && payer->lineEdit());
        payer->lineEdit()->setFocus();
        typeText(payer->lineEdit(), payerPrefix);
        auto picked = pickWhenListed([] { return static_cast<TPopupListBase *>(frmPopup); }, walkInPayer);
        int from = boxes_->shown().size();
        QTest::keyClick(payer->lineEdit(), Qt::Key_Return);
        settle();
        QVERIFY2(*picked, qPrintable("the payer was not offered " + lastBoxes(from)));
        auto *name = child<QLineEdit>(form, "edtNSRMC");
        auto *address = child<QLineEdit>(form, "edtNSR_DZ");
        QVERIFY(!name->isReadOnly());  // a walk-in payer's name is typed
        replaceText(name, payerName);
        replaceText(address, payerAddress);

        auto *levy = child<QComboBox>(form, "cbb_ZSHDLX");
        QVERIFY(levy->count() > 0);
        levy->setFocus();
        QTest::keyClick(levy, Qt::Key_Down);
        settle();
        auto *grid = child<QTableWidget>(form, "dgeWare");
        QVERIFY(grid->rowCount() >= 1);
        QVERIFY(TypeIntoGridCell(grid, 0, 3, QStringLiteral("100000")));
        settle();
        saveScreenshot("agent-03-receipt");

        qputenv("TAVIMO_PRINT_PDF", pdfPath("receipt").toLocal8Bit());
        from = boxes_->shown().size();
        boxes_->answer(ui::Answer::Ok);   // 系统将打印税票。请确认！
        boxes_->answer(ui::Answer::Yes);  // no style yet: assign one now?
        boxes_->answer(ui::Answer::Yes);  // 确认要保存吗？
        auto assigned = assignPrintStyleWhenAsked(QStringLiteral("税票"));
        click(child<QPushButton>(form, "btnOK"));
        settle();
        QVERIFY2(*assigned, qPrintable(lastBoxes(from) + " lines: " + [grid] {
            QStringList rows;
            for (int r = 0; r < grid->rowCount(); ++r) {
                QStringList cells;
                for (int c = 0; c < grid->columnCount(); ++c)
                    cells << (grid->item(r, c) ? grid->item(r, c)->text() : QString("-"));
                rows << cells.join(',');
            }
            return rows.join(" | ");
        }()));
        // One receipt of the three levied lines.
        QCOMPARE(db_->count("select count(*) from BDC_KP where SPH=" + receiptNumber), 3);
        QCOMPARE(db_->count("select count(distinct SPH) from BDC_KP"), 1);
        // The levied lines as the window showed them: the amount, then the
        // city tax and the surcharge on the business tax.
        const QString saved = db_->value("select group_concat(concat(ZSPMBM, ':', YSSR, ':', YZSJ) order by ZSPMBM) "
                                         "from BDC_ZSQK");
        QCOMPARE(saved, QStringLiteral("1020021:100000.00:3000.00,1090011:3000.00:210.00,3020011:3000.00:90.00"));
        // Where the paper went is told on the window.
        QCOMPARE(child<QLabel>(form, "lblPrintOutcome")->text(),
                 QStringLiteral("已打印 1 页到文件 %1（文件共 1 页）").arg(pdfPath("receipt")));
        const QString text = PdfText(pdfPath("receipt"));
        const QString year = db_->value("select date_format(now(), '%Y')");
        for (const QString &expected : {QStringLiteral("0030000001"), payerName, QStringLiteral("100,000.00"), year})
            QVERIFY2(text.contains(expected), qPrintable(expected + " not printed in:\n" + text));
        qInfo().noquote() << "receipt" << receiptNumber << "lines saved:" << saved;
        qInfo().noquote() << "receipt" << receiptNumber << "printed:" << text.simplified().left(400);
        saveScreenshot("agent-04-printed");
        click(child<QPushButton>(form, "Button1"));
    }
    // The agent's upload: the upload window of agent-collected receipts
    // shows the summary page; the operator chooses the conditions (today's
    // receipts), the summary payment document is made, and the receipts go to
    // the bureau with it. The bureau counts what it took; the receipt carries
    // its upload mark.
    void uploadsTheReceipts()
    {
        QVERIFY(!receiptNumber.isEmpty());
        const int recordsBefore = simRecords().size();
        const int requestsBefore = simRequests(QStringLiteral("1336421"));
        QVERIFY(chooseMenu({"申报管理", "代征信息申报"}));
        QWidget *form = activeForm();
        QVERIFY(form && form->inherits("Tfrmsjsc"));
        auto *pages = child<QTabWidget>(form, "pgc1");
        QVERIFY(pages && pages->currentWidget());
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("ts2"));
        QWidget *summary = pages->currentWidget()->findChild<QWidget *>(QStringLiteral("TfrmSPKJ_HZJKS"));
        if (!summary)
            for (QWidget *w : pages->currentWidget()->findChildren<QWidget *>())
                if (w->inherits("TfrmSPKJ_HZJKS"))
                    summary = w;
        QVERIFY(summary && summary->isVisible());

        int from = boxes_->shown().size();
        auto listed = std::make_shared<QString>();
        auto chosen = whenModal<TfrmSPKJ_HZJKS_SelectSP>([listed](TfrmSPKJ_HZJKS_SelectSP *dialog) {
            QTest::mouseClick(child<QPushButton>(dialog, "btnSelect"), Qt::LeftButton);  // 查询
            *listed = child<QLabel>(dialog, "lblZS")->text();
            QTest::mouseClick(child<QPushButton>(dialog, "btnOK"), Qt::LeftButton);  // 汇总
        });
        click(child<QPushButton>(summary, "btn_select"));  // 选择汇总条件
        settle();
        QVERIFY2(*chosen, qPrintable("the summary conditions did not open " + lastBoxes(from)));
        QCOMPARE(*listed, QStringLiteral("1"));
        // A document per levy line (three items), each of the receipt's lines
        // linked to its own; they wait for the bureau (state 2) until it takes them.
        QVERIFY2(!child<QLineEdit>(summary, "edtHM")->text().isEmpty(), qPrintable(lastBoxes(from)));
        QCOMPARE(db_->count("select count(*) from BDC_KP where HZBJ=1 and SPH=" + receiptNumber), 3);
        const QString documents = db_->value("select group_concat(distinct SPH_HZJKS order by SPH_HZJKS) from BDC_KP "
                                             "where SPH=" + receiptNumber);
        const QString documentsOf = " from BDC_KP where PZBM=99999 and SPH in (" + documents + ")";
        QCOMPARE(db_->count("select count(*)" + documentsOf), 3);
        QCOMPARE(db_->value("select group_concat(distinct concat(ZT, '/', CSBJ))" + documentsOf), QStringLiteral("2/2"));
        saveScreenshot("agent-05-summary");

        from = boxes_->shown().size();
        auto identified = identifyWhenAsked();
        click(child<QPushButton>(form, "btn2"));  // 上传准备数据
        settle(20);
        QVERIFY2(*identified, qPrintable(lastBoxes(from)));
        const QStringList records = simRecords().mid(recordsBefore);
        const int requests = simRequests(QStringLiteral("1336421")) - requestsBefore;
        QVERIFY2(!records.isEmpty(), qPrintable(lastBoxes(from)));
        QVERIFY(requests >= 1);
        QMap<QString, int> kinds;
        for (const QString &r : records)
            ++kinds[r.section(QStringLiteral("~|~"), 0, 0)];
        // The receipt's three lines and the three documents went up, with a
        // levy row each; both are marked sent.
        QCOMPARE(kinds.value(QStringLiteral("600001")), 6);
        QCOMPARE(kinds.value(QStringLiteral("600002")), 6);
        QVERIFY2(records.join('\n').contains(receiptNumber), qPrintable(records.join('\n')));
        QCOMPARE(db_->value("select group_concat(distinct CSBJ) from BDC_KP where SPH=" + receiptNumber),
                 QStringLiteral("1"));
        QCOMPARE(db_->value("select group_concat(distinct concat(ZT, '/', CSBJ))" + documentsOf), QStringLiteral("0/1"));
        QStringList figures;
        for (auto it = kinds.begin(); it != kinds.end(); ++it)
            figures << it.key() + "=" + QString::number(it.value());
        qInfo().noquote() << "summary documents" << documents << "for receipt" << receiptNumber;
        qInfo().noquote() << "bureau took" << records.size() << "records:" << figures.join(' ')
                          << "upload requests:" << requests << "receipt mark:"
                          << db_->value("select group_concat(distinct CSBJ) from BDC_KP where SPH=" + receiptNumber);
        saveScreenshot("agent-06-uploaded");
        click(child<QPushButton>(form, "btn4"));
    }

    // The day goes on after the upload: the operator downloads again through
    // the download window. Nothing the unit holds changes (the receipts with
    // their summary documents and payers), and the unit's control code is
    // the bureau's.
    void downloadsAgainAfterTheUpload()
    {
        downloadChangesNothing([this] { return holding(); });
        if (!QTest::currentTestFailed())
            controlCodeIsTheBureaus(enterprise());
    }

    // The next receipt goes to the bureau with its summary documents: the
    // permission is granted at once, so the receipts are sent (not only the
    // registrations, as after a one-sided account the program could not
    // mend).
    void nextUploadGoesThrough()
    {
        QVERIFY(chooseMenu({"税票开具", "代征开票"}));
        QWidget *form = activeForm();
        QVERIFY(form && form->inherits("TfrmSPKJ_SPKJke"));
        const QString number = child<QLineEdit>(form, "edtSPHM")->text();
        QCOMPARE(number, QStringLiteral("30000002"));
        auto *payer = child<QComboBox>(form, "cbNSRSBH");
        payer->lineEdit()->setFocus();
        typeText(payer->lineEdit(), payerPrefix);
        auto picked = pickWhenListed([] { return static_cast<TPopupListBase *>(frmPopup); }, walkInPayer);
        QTest::keyClick(payer->lineEdit(), Qt::Key_Return);
        settle();
        QVERIFY(*picked);
        replaceText(child<QLineEdit>(form, "edtNSRMC"), payerName);
        replaceText(child<QLineEdit>(form, "edtNSR_DZ"), payerAddress);
        auto *levy = child<QComboBox>(form, "cbb_ZSHDLX");
        levy->setFocus();
        QTest::keyClick(levy, Qt::Key_Down);
        settle();
        QVERIFY(TypeIntoGridCell(child<QTableWidget>(form, "dgeWare"), 0, 3, QStringLiteral("50000")));
        settle();
        qputenv("TAVIMO_PRINT_PDF", pdfPath("second-receipt").toLocal8Bit());
        boxes_->answer(ui::Answer::Ok);  // 系统将打印税票。请确认！
        click(child<QPushButton>(form, "btnOK"));
        settle();
        QCOMPARE(db_->count("select count(*) from BDC_KP where SPH=" + number), 3);
        click(child<QPushButton>(form, "Button1"));

        const int before = simRecords().size();
        const QStringList lines = uploadThroughWindow({"申报管理", "代征信息申报"}, [](QWidget *window) {
            QWidget *summary = nullptr;
            for (QWidget *w : window->findChildren<QWidget *>())
                if (w->inherits("TfrmSPKJ_HZJKS") && w->isVisible())
                    summary = w;
            QVERIFY(summary);
            auto chosen = whenModal<TfrmSPKJ_HZJKS_SelectSP>([](TfrmSPKJ_HZJKS_SelectSP *dialog) {
                QTest::mouseClick(child<QPushButton>(dialog, "btnSelect"), Qt::LeftButton);  // 查询
                QTest::mouseClick(child<QPushButton>(dialog, "btnOK"), Qt::LeftButton);      // 汇总
            });
            click(child<QPushButton>(summary, "btn_select"));  // 选择汇总条件
            settle();
            QVERIFY(*chosen);
        });
        uploadWentThrough(lines, QStringLiteral("数据上传完成！"), enterprise());
        QVERIFY(simRecords().mid(before).join('\n').contains(number));
        QCOMPARE(db_->value("select group_concat(distinct CSBJ) from BDC_KP where SPH=" + number), QStringLiteral("1"));
        click(child<QPushButton>(activeForm(), "btn4"));
    }

    // The day's reports after its uploads: the statistics by levy item and
    // the statement count the receipts, not the summary payment documents
    // that went up with them (valid rows of the receipt table too, once the
    // bureau took them); the statement names the walk-in payer the receipt
    // was issued to. Their figures equal sums the test takes from the
    // receipts' own lines.
    void reportsCountTheReceiptsOnly()
    {
        QVERIFY(!receiptNumber.isEmpty());
        // the lines of the valid receipts: a summary document is none
        const QString receiptLines = QStringLiteral(
            " from BDC_KP k join BDC_ZSQK q on q.CZRQ=k.CZRQ and q.QYNM=k.QYNM and q.SBH=k.SBH and q.XH=k.XH "
            "left join BM_ZSPM p on p.ZSPMBM=q.ZSPMBM where k.ZT=0 and k.PZBM<>99999");
        const QStringList statistics = printReport({"统计查询", "税票分征收品目统计"}, "agent-07-statistics");
        const QString total = db_->value("select concat('合计 ', count(distinct k.SPH, k.PZBM, k.ZGBM), ' ', sum(q.YSSR), "
                                         "' ', sum(q.YZSJ))" + receiptLines);
        QVERIFY2(statistics.contains(total), qPrintable(total + " not in:\n" + statistics.join('\n')));
        const QString item = db_->value("select concat(p.ZSPM, ' ', count(distinct k.SPH, k.PZBM, k.ZGBM), ' ', "
                                        "sum(q.YSSR), ' ', sum(q.YZSJ))" + receiptLines +
                                        " and q.ZSPMBM=1020021 group by p.ZSPM");
        QVERIFY2(statistics.contains(item), qPrintable(item + " not in:\n" + statistics.join('\n')));

        const QStringList statement = printReport({"统计查询", "对帐单查询"}, "agent-08-statement");
        const QString line = db_->value("select concat(max(KPRQ), ' ', SPH, ' ', '" + payerName + "', ' ', sum(KPJE)) "
                                        "from BDC_KP where SPH=" + receiptNumber + " group by SPH");
        QVERIFY2(statement.contains(line), qPrintable(line + " not in:\n" + statement.join('\n')));
        const QString sum = db_->value("select concat('合计 ', sum(KPJE)) from BDC_KP where ZT=0 and PZBM<>99999");
        QVERIFY2(statement.contains(sum), qPrintable(sum + " not in:\n" + statement.join('\n')));
        QVERIFY2(!statement.join('\n').contains(walkInPayer), qPrintable(statement.join('\n')));
    }

    // The printed receipt names the unit's managing tax office (the office
    // the unit's settings and its identity name) as collecting office and as
    // managing office: no office printed there is the stand-in name.
    void receiptNamesTheTaxOffice()
    {
        const QString text = PdfText(pdfPath("receipt"));
        const QString office = QStringLiteral("演示市地方税务局示范分局（虚构）");
        QVERIFY2(text.count(office) >= 2, qPrintable(text));
        QCOMPARE(text.count(QStringLiteral("地方税务局")), text.count(office));
    }

private:
    // The report of the menu item printed from its viewer to a PDF, as lines.
    QStringList printReport(const QStringList &menu, const QString &name)
    {
        if (!chooseMenu(menu))
            return {};
        QWidget *viewer = activeForm();
        auto *printer = viewer ? viewer->findChild<QBPrinterControl *>(QStringLiteral("QBPrinter1")) : nullptr;
        if (!printer) {
            qWarning() << "no report viewer for" << menu;
            return {};
        }
        settle();
        saveScreenshot(name);
        reportoutput::setPdfFile(pdfPath(name));
        printer->PrintOut(false, false, false, false, true);
        reportoutput::setPdfFile(QString());
        closeForms();
        const QStringList lines = PdfLines(PdfWords(pdfPath(name)));
        qInfo().noquote() << name << "printed:" << lines.join(" | ");
        return lines;
    }
};

QTEST_MAIN(TestJourneyAgent)
#include "tst_journey_agent.moc"
