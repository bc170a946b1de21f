#include <QtTest>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include "journeycase.h"
#include "pdftext.h"
#include "qbprinter.h"
#include "qbrender.h"
#include "tfrmdjbbcx.h"
#include "tfrmmainshen.h"
#include "tfrmscmessage.h"
#include "tfrmselect.h"
#include "tfrmsjsc.h"
#include "tfrmxxjh.h"

// A day at a real-estate developer's office, through the program's real
// windows only: the operator registers a new enterprise from a walk-in
// account, prepares the period's comprehensive declaration and prints it.
// The functions run in order on one unit.
class TestJourneyRegistration : public JourneyCase {
    Q_OBJECT

    const QString enterpriseNumber = QStringLiteral("91990000JOURNEY01X");
    const QString enterpriseName = QStringLiteral("演示旅程置业有限公司");

    template <class T>
    static T *child(QWidget *form, const char *name)
    {
        T *w = form ? form->findChild<T *>(QLatin1String(name)) : nullptr;
        if (!w)
            qWarning("no control %s", name);
        return w;
    }
    QString lastBoxes(int from) const { return boxes_->texts().mid(from).join(QLatin1Char('|')); }
    QString pdfPath(const QString &name) const { return dir_.filePath(name + QStringLiteral(".pdf")); }
    // The first non-empty entry of a list, chosen by the arrow key.
    static void chooseFirst(QComboBox *list)
    {
        list->setFocus();
        for (int i = 0; i < list->count() && list->currentText().trimmed().isEmpty(); ++i)
            QTest::keyClick(list, Qt::Key_Down);
    }

private slots:
    void initTestCase() { QVERIFY(startDemoUnit(QStringLiteral("demo-realestate"))); }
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
    // net-tax identity confirmed, "上传准备数据" sends it.
    void preparesTheDeclaration()
    {
        QVERIFY(chooseMenu({"申报管理", "综合申报"}));
        settle();
        auto *window = activeFormAs<Tfrmsjsc>();
        QVERIFY(window);
        QVERIFY(Frmmainshen && Frmmainshen->isVisible());
        auto *sheet = child<QTableView>(Frmmainshen, "dbgrdhWare_BDC");
        auto *footer = child<QTableWidget>(Frmmainshen, "dbgrdhWare_BDCFooter");
        QVERIFY(sheet && footer);
        QCOMPARE(child<QLineEdit>(Frmmainshen, "edtnsrqc")->text(),
                 db_->value("select QYMC from BDC_SWDJZB where MZHBJ=5"));
        QStringList totals;
        for (int c = 0; c < footer->columnCount(); ++c)
            totals << (footer->item(0, c) ? footer->item(0, c)->text() : QString());
        qInfo().noquote() << "declaration page: lines" << sheet->model()->rowCount() << "footer" << totals.join('|');
        // A new unit has issued nothing: no line is due and every total is zero.
        QCOMPARE(sheet->model()->rowCount(), 0);
        QCOMPARE(totals.value(0), QStringLiteral("合计："));
        for (const QString &total : totals.mid(1))
            QVERIFY2(total.isEmpty() || total == QStringLiteral(".00"), qPrintable(totals.join('|')));
        QVERIFY(totals.count(QStringLiteral(".00")) > 0);
        saveScreenshot("registration-03-declaration");

        auto identified = whenModal<TfrmXXJH>([this](TfrmXXJH *dialog) {
            replaceText(dialog->edtID, account_);
            replaceText(dialog->edtPsswrd, QStringLiteral("demo"));
            QTest::mouseClick(dialog->btnOK, Qt::LeftButton);
        });
        const int from = boxes_->shown().size();
        click(window->btn2);
        settle();
        QVERIFY(*identified);
        const QString progress = frmscmessage ? frmscmessage->Memo1->toPlainText() : QString();
        qInfo().noquote() << "upload boxes:" << lastBoxes(from) << "progress:" << progress.simplified();
        // The registration goes up; the declaration, with nothing due, is not sent.
        QVERIFY2(progress.contains(QStringLiteral("---------登记信息上传完成---------"))
                     && progress.contains(QStringLiteral("综合申报信息数据准备完成！"))
                     && progress.trimmed().endsWith(QStringLiteral("没有需要上传数据！")),
                 qPrintable(progress));
        // The enterprise registered this morning is among the records the bureau took.
        const QString sent = simRecords().join(QLatin1Char('\n'));
        QVERIFY2(sent.contains(enterpriseNumber), qPrintable(sent.left(2000)));
        saveScreenshot("registration-04-declaration-sent");
        if (frmscmessage)
            frmscmessage->close();
        click(window->btn4);
        settle();
    }

    // The print of a declaration lives in the declaration query: the
    // period's declarations are listed by "查询", one is chosen in the tree
    // and "打印" opens its printed form. Nothing was sent for this unit, so
    // the tree holds its root only and the print asks for a declaration.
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
        QCOMPARE(listed, QStringList{QStringLiteral("申报查询")});
        saveScreenshot("registration-05-declaration-query");
        const int from = boxes_->shown().size();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(tree->topLevelItem(0)).center());
        click(child<QPushButton>(form, "Button2"));
        settle();
        QCOMPARE(lastBoxes(from), QStringLiteral("请选择具体的月份申报！"));
        QVERIFY(!openForm("Tfrmdjbbcx"));
        qInfo().noquote() << "no declaration of this unit to print: a new unit has no invoices, the period's totals are zero";
        click(child<QPushButton>(form, "Button3"));
        settle();
    }
};

QTEST_MAIN(TestJourneyRegistration)
#include "tst_journey_registration.moc"
