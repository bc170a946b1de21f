#include <QtTest>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include "journeycase.h"
#include "pdftext.h"
#include "tfrmselect.h"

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
    void cleanupTestCase() { endJourney(); }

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
};

QTEST_MAIN(TestJourneyRegistration)
#include "tst_journey_registration.moc"
