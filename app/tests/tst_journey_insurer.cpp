#include <QtTest>

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTableWidget>

#include "../../exchange/tests/vehicletaxsample.h"
#include "inifile.h"
#include "workbookreader.h"
#include "journeycase.h"
#include "systemsettings.h"
#include "pdftext.h"
#include "qbrender.h"
#include "tfrmccdkdj.h"
#include "tfrmccdkdj_sc.h"
#include "tfrmccdkdjhz.h"
#include "tfrmscmessage.h"
#include "tfrmsjdr.h"
#include "tfrmxxjh.h"
#include "xlsxexport.h"

// A day at an insurer's office, withholding vehicle tax, through the
// program's real windows only: the administrator sets up an operator, who
// imports a batch of policies from an Excel workbook, saves it, looks at its
// summary, uploads it to the bureau through the upload window, and prints the
// summary. The functions run in order on one unit.
class TestJourneyInsurer : public JourneyCase {
    Q_OBJECT

    // The insurer's enterprise code at the bureau, under which the
    // simulator keeps the uploaded records.
    const QString enterprise = QStringLiteral("990100000004");
    static constexpr int kPolicies = 3;
    QString batchDate, batchNumber;


    // The workbook the insurance system exported: a heading row and one
    // policy a row, each a person's car of its own, numbered from first.
    QString workbook(int first = 1) const
    {
        const QStringList heading{
            "序号", "保单号", "纳税人识别号", "证件编码", "证件号码", "纳税人名称", "号牌号码", "车辆识别代码（车架号）",
            "发动机号码", "厂牌型号", "登记日期", "机动车种类", "税目代码", "排气量", "核定载客人数", "整备质量", "缴税日期",
            "税款所属期始", "税款所属期止", "年税额标准", "年应缴税额", "减免类型", "免征税额", "减征税额", "减免税凭证号",
            "已缴税额", "完税凭证号", "当年应缴", "抵补税额", "实际代收税款及滞纳金合计", "滞纳金"};
        QList<QStringList> rows;
        for (int i = first; i < first + kPolicies; ++i)
            rows << ValidVehicleTaxRow(i, {{CCH, QStringLiteral("演A1234%1").arg(i)},
                                           {CJH, QStringLiteral("LVSHCAMB1CE01234%1").arg(i)},
                                           {NSRMC, QStringLiteral("车主%1（虚构）").arg(i)}});
        XlsxGridExport grid;
        for (const QString &title : heading)
            grid.columns.append({title, false, {}});
        grid.rowCount = int(rows.size());
        grid.cell = [rows](int r, int c) -> QVariant { return rows.at(r).value(c); };
        const QString file = dir_.filePath(QStringLiteral("车船税保单%1.xlsx").arg(first));
        QString error;
        if (!WriteXlsxGrid(file, grid, &error))
            qWarning() << error;
        return file;
    }

    // The summary dialog's figures of one row of the tax table, by column.
    static QStringList taxRow(TFrmCCDKDJHZ *summary, int row)
    {
        QStringList cells;
        for (int c = 0; c < summary->gridTax->columnCount(); ++c) {
            const QTableWidgetItem *item = summary->gridTax->item(row, c);
            cells << (item ? item->text() : QString());
        }
        return cells;
    }

    // "导入" on the vehicle-tax window: the net-tax identity given when
    // asked (identified tells whether it was; the run keeps it after the
    // first time), the workbook chosen in the import dialog's file dialog and
    // loaded. False when the import dialog did not come.
    bool importWorkbook(TFrmCCDKDJ *form, const QString &file, bool *identified = nullptr)
    {
        auto asked = whenModal<TfrmXXJH>([this](TfrmXXJH *dialog) {
            replaceText(dialog->edtID, account_);
            replaceText(dialog->edtPsswrd, QStringLiteral("demo"));
            QTest::mouseClick(dialog->btnOK, Qt::LeftButton);
        });
        auto imported = whenModal<Tfrmsjdr>([file](Tfrmsjdr *dialog) {
            auto chosen = std::make_shared<bool>(false);
            WhenModal([] { return qobject_cast<QFileDialog *>(QApplication::activeModalWidget()); },
                      [file, chosen] {
                          auto *files = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                          files->selectFile(file);
                          *chosen = true;
                          QMetaObject::invokeMethod(files, "accept");
                      });
            QTest::mouseClick(dialog->btnBrowse, Qt::LeftButton);
            settle();
            if (!*chosen) {
                dialog->reject();
                return;
            }
            QTest::mouseClick(dialog->btnImport, Qt::LeftButton);
        });
        click(form->btnImport);
        settle();
        if (identified)
            *identified = *asked;
        return *imported;
    }

    void saveDialogShot(QWidget *dialog, const QString &name) const
    {
        const QString folder = qEnvironmentVariable("TAVIMO_BIN_DIR") + QStringLiteral("/../screenshots");
        if (qEnvironmentVariableIsEmpty("TAVIMO_BIN_DIR") || !QDir().mkpath(folder))
            return;
        dialog->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }

private slots:
    void initTestCase()
    {
        // This office keeps its program as it is: no question about a
        // remote upgrade at every start.
        QVERIFY(QDir().mkpath(dir_.filePath(QStringLiteral("program"))));
        QVERIFY(TIniFile(dir_.filePath(QStringLiteral("program/config.ini")))
                    .WriteString(QStringLiteral("general"), QStringLiteral("autoUpgrade"), QStringLiteral("0")));
        QVERIFY(startDemoUnit(QStringLiteral("demo-insurer")));
    }
    void cleanupTestCase()
    {
        reportoutput::setPdfFile(QString());
        endJourney();
    }

    void administratorSetsUpTheOperator()
    {
        saveScreenshot("insurer-01-administrator");
        QVERIFY2(adminFirstSteps({QStringLiteral("车船税管理"), QStringLiteral("统计查询")}),
                 qPrintable(boxes_->texts().join(QLatin1Char('|'))));
        saveScreenshot("insurer-02-operator");
    }

    // The identity dialog, the import dialog with the workbook chosen in the
    // file dialog, the check's verdict, the save.
    void importsAndSavesTheBatch()
    {
        QVERIFY(chooseMenu({"车船税管理", "车船税导入"}));
        auto *form = activeFormAs<TFrmCCDKDJ>();
        QVERIFY(form);
        saveScreenshot("insurer-03-vehicle-tax");
        int from = boxes_->shown().size();
        bool identified = false;
        QVERIFY(importWorkbook(form, workbook(), &identified));
        QVERIFY(identified);
        QVERIFY2(boxes_->texts().mid(from).contains(QStringLiteral("导入车船税数据校验通过,可以保存！")),
                 qPrintable(lastBoxes(from)));
        QCOMPARE(form->DBGrid1->model()->rowCount(), kPolicies);
        saveScreenshot("insurer-04-imported");

        from = boxes_->shown().size();
        boxes_->answer(ui::Answer::Yes);
        click(form->btnSave);
        QCOMPARE(lastBoxes(from), QStringLiteral("是否确认保存数据？|保存成功！"));
        QCOMPARE(form->lblState->text(), QStringLiteral("未上传"));
        batchDate = form->cmbDate->currentText();
        batchNumber = form->cmbTime->currentText();
        QCOMPARE(db_->count("select count(*) from zs_ccdkdj where CSBJ=2 and CZRQ=" + batchDate + " and SBH=" + batchNumber),
                 kPolicies);
        saveScreenshot("insurer-05-saved");

        // The summary of the saved batch: its figures, not yet printable.
        QStringList total;
        bool printable = true;
        auto summed = whenModal<TFrmCCDKDJHZ>([&, this](TFrmCCDKDJHZ *summary) {
            total = taxRow(summary, 16);
            printable = summary->btnPrint->isEnabled();
            saveDialogShot(summary, QStringLiteral("insurer-06-summary-saved"));
            QTest::mouseClick(summary->btnClose, Qt::LeftButton);
        });
        click(form->btnSummary);
        settle();
        QVERIFY(*summed);
        QVERIFY(!printable);
        QCOMPARE(total.value(0), QString::number(kPolicies));
        click(form->btnExit);
        settle();
    }

    // The upload window sends the batch; the simulator holds every policy.
    void uploadsTheBatch()
    {
        // The upload item carries no right a role can grant: the operator
        // sees it greyed, and the administrator sends the batch.
        QAction *upload = menuItem({QStringLiteral("车船税管理"), QStringLiteral("车船税上传")});
        QVERIFY(upload && upload->isVisible() && !upload->isEnabled());
        QVERIFY(restartAs(QStringLiteral("admin"), AdminDefaultPassword()));
        // the administrator's menu has no "其他" with its empty "登入界面"
        QAction *other = menuItem({QStringLiteral("其他")});
        QVERIFY(!other || !other->isVisible());
        QVERIFY(chooseMenu({"车船税管理", "车船税上传"}));
        auto *form = activeFormAs<TFrmCCDKDJ_SC>();
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), QStringLiteral("车船税上传"));
        const int from = boxes_->shown().size();
        click(form->btnUpload);
        settle(20);
        saveScreenshot("insurer-07-uploaded");
        // What the upload's message window says.
        const QString said = frmscmessage ? frmscmessage->Memo1->toPlainText() : QString();
        QVERIFY2(said.contains(QStringLiteral("上传数据成功！")), qPrintable(said + "|" + lastBoxes(from)));
        if (frmscmessage)
            QTest::mouseClick(frmscmessage->btnClose, Qt::LeftButton);
        QCOMPARE(db_->count("select count(*) from zs_ccdkdj where CSBJ=0"), kPolicies);
        QCOMPARE(simRecords(enterprise).size(), kPolicies);
        click(form->btnExit);
        settle();
    }

    // The batch found again as uploaded, its summary printed.
    void printsTheSummary()
    {
        QVERIFY(chooseMenu({"车船税管理", "车船税导入"}));
        auto *form = activeFormAs<TFrmCCDKDJ>();
        QVERIFY(form);
        replaceText(form->cmbDate->lineEdit(), batchDate);
        QTest::keyClick(form->cmbDate->lineEdit(), Qt::Key_Tab);
        replaceText(form->cmbTime->lineEdit(), batchNumber);
        click(form->btnQuery);
        QCOMPARE(form->lblState->text(), QStringLiteral("已上传"));
        saveScreenshot("insurer-08-found");

        const QString pdf = dir_.filePath(QStringLiteral("summary.pdf"));
        reportoutput::setPdfFile(pdf);
        QStringList total, relief;
        QString taxpayer;
        auto printed = whenModal<TFrmCCDKDJHZ>([&, this](TFrmCCDKDJHZ *summary) {
            total = taxRow(summary, 16);
            for (int c = 0; c < summary->gridRelief->columnCount(); ++c)
                relief << (summary->gridRelief->item(7, c) ? summary->gridRelief->item(7, c)->text() : QString());
            taxpayer = summary->lblMc->text();
            saveDialogShot(summary, QStringLiteral("insurer-09-summary-uploaded"));
            boxes_->answer(ui::Answer::Yes);  // 是否确认打印？
            QTest::mouseClick(summary->btnPrint, Qt::LeftButton);
            QTest::mouseClick(summary->btnClose, Qt::LeftButton);
        });
        click(form->btnSummary);
        settle();
        QVERIFY(*printed);
        QCOMPARE(total.value(0), QString::number(kPolicies));
        const QString text = PdfText(pdf);
        // The batch went through the upload window, whose answer names no
        // agent: the report still names the insurer and its period.
        QVERIFY(!taxpayer.isEmpty());
        for (const QString &expected : {QStringLiteral("车船税代收代缴报告表"), QStringLiteral("减免类型"), taxpayer})
            QVERIFY2(text.contains(expected), qPrintable(expected + " not in: " + text));
        click(form->btnExit);
        settle();

        qInfo().noquote() << "insurer journey: policies held by the simulator:" << simRecords(enterprise).size()
                          << "of" << kPolicies << "uploaded";
        qInfo().noquote() << "insurer journey: summary total row (count, weight, rate, due, offset, collected, late fee):"
                          << total.join(QStringLiteral(" | "));
        qInfo().noquote() << "insurer journey: summary relief total (count, reduced, exempt, total):"
                          << relief.join(QStringLiteral(" | "));
        qInfo().noquote() << "insurer journey: summary heading taxpayer:" << taxpayer << "printed pages:" << PdfPageCount(pdf);
    }

    // The day goes on after the upload: a download through the download
    // window changes none of the policies the unit holds. A vehicle-tax unit
    // keeps its own control codes (the import stamps the exchange code, the
    // bureau hands none for a batch), and its download, the basic one, does
    // not touch them; the bureau still holds no exchange code for it.
    void downloadsAgainAfterTheUpload()
    {
        downloadChangesNothing([this] {
            return db_->rows("select CZRQ, SBH, XH, BXDH, CCH, CJH, YNSE, CSBJ from ZS_CCDKDJ order by CZRQ, SBH, XH")
                + db_->rows("select BLBM, BLZ from bm_xtqxkz where MKBM=700 and "
                            "BLBM in ('dbz_czrq','sb_czrq','cc_czrq') order by BLBM");
        });
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!simCode(enterprise, "vehicle").isEmpty());
        QCOMPARE(simCode(enterprise), QString());
    }

    // The next batch is imported, saved and sent like the first: the bureau
    // takes its policies too, and only the vehicle-tax code moves on.
    void nextUploadGoesThrough()
    {
        QVERIFY(chooseMenu({"车船税管理", "车船税导入"}));
        auto *form = activeFormAs<TFrmCCDKDJ>();
        QVERIFY(form);
        int from = boxes_->shown().size();
        QVERIFY(importWorkbook(form, workbook(kPolicies + 1)));
        QVERIFY2(boxes_->texts().mid(from).contains(QStringLiteral("导入车船税数据校验通过,可以保存！")),
                 qPrintable(lastBoxes(from)));
        from = boxes_->shown().size();
        boxes_->answer(ui::Answer::Yes);  // 是否确认保存数据？
        click(form->btnSave);
        QVERIFY2(boxes_->texts().mid(from).contains(QStringLiteral("保存成功！")), qPrintable(lastBoxes(from)));
        click(form->btnExit);
        settle();

        const QString vehicleCode = simCode(enterprise, "vehicle");
        QVERIFY(chooseMenu({"车船税管理", "车船税上传"}));
        auto *upload = activeFormAs<TFrmCCDKDJ_SC>();
        QVERIFY(upload);
        click(upload->btnUpload);
        settle(20);
        const QString said = frmscmessage ? frmscmessage->Memo1->toPlainText() : QString();
        QVERIFY2(said.contains(QStringLiteral("上传数据成功！")), qPrintable(said));
        if (frmscmessage)
            QTest::mouseClick(frmscmessage->btnClose, Qt::LeftButton);
        QCOMPARE(db_->count("select count(*) from zs_ccdkdj where CSBJ=0"), 2 * kPolicies);
        QCOMPARE(simRecords(enterprise).size(), 2 * kPolicies);
        QVERIFY(simCode(enterprise, "vehicle") != vehicleCode);
        QCOMPARE(simCode(enterprise), QString());
        click(upload->btnExit);
        settle();
    }

    // The example workbook of the demonstration data passes every check of
    // the import, and the vehicle-tax help document lists its 31 columns in
    // order with its first vehicle as the example row. Nothing is saved: the
    // loaded rows are given up again.
    void theExampleWorkbookImports()
    {
        const QString file = qEnvironmentVariable("TAVIMO_SOURCE_DIR")
                             + QStringLiteral("/tools/bureau/fixtures/demo-insurer/车船税导入示例.xlsx");
        QString error;
        std::unique_ptr<WorkbookReader> book = WorkbookReader::open(file, &error);
        QVERIFY2(book, qPrintable(error));
        WorkbookSheet sheet;
        QVERIFY2(book->readSheet(0, sheet, &error), qPrintable(error));
        QVERIFY(!sheet.rows.isEmpty());
        const QStringList titles = sheet.heading;
        QCOMPARE(titles.size(), 31);

        // The help document: a table of the columns, then the example row.
        QFile help(qEnvironmentVariable("TAVIMO_SOURCE_DIR") + QStringLiteral("/help/车船税操作说明.html"));
        QVERIFY(help.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(help.readAll());
        QStringList listed, example;
        static const QRegularExpression cell(QStringLiteral("<td class=\"(title|example)\">([^<]*)</td>"));
        for (auto it = cell.globalMatch(html); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            (m.captured(1) == QLatin1String("title") ? listed : example) << m.captured(2);
        }
        QCOMPARE(listed, titles);
        QCOMPARE(example, sheet.rows.at(0));

        const int vehicles = int(sheet.rows.size());
        const int policies = db_->count("select count(*) from zs_ccdkdj");
        QVERIFY(chooseMenu({"车船税管理", "车船税导入"}));
        auto *form = activeFormAs<TFrmCCDKDJ>();
        QVERIFY(form);
        int from = boxes_->shown().size();
        QVERIFY(importWorkbook(form, file));
        QVERIFY2(boxes_->texts().mid(from).contains(QStringLiteral("导入车船税数据校验通过,可以保存！")),
                 qPrintable(lastBoxes(from)));
        QCOMPARE(form->DBGrid1->model()->rowCount(), vehicles);
        saveScreenshot("insurer-10-example-workbook");
        from = boxes_->shown().size();
        answerQuestion(ui::Answer::Yes);  // 确认放弃导入的数据？
        click(form->btnCancel);
        QCOMPARE(form->DBGrid1->model()->rowCount(), 0);
        click(form->btnExit);
        settle();
        QCOMPARE(db_->count("select count(*) from zs_ccdkdj"), policies);
        qInfo().noquote() << "example workbook:" << vehicles << "vehicles passed the checks; columns" << titles.join('|');
    }
};

QTEST_MAIN(TestJourneyInsurer)
#include "tst_journey_insurer.moc"
