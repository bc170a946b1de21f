#include <QtTest>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "gridkeys.h"
#include "journeycase.h"
#include "tfrmpjxx.h"

// A day at a real-estate developer's office, from a new unit on, through the
// program's real windows only: the administrator sets up an operator, who
// registers a buyer and takes blank invoices into stock. The functions run in order on one unit.
class TestJourneyRealEstate : public JourneyCase {
    Q_OBJECT

    template <class T>
    static T *child(QWidget *form, const char *name)
    {
        T *w = form ? form->findChild<T *>(QLatin1String(name)) : nullptr;
        if (!w)
            qWarning("no control %s", name);
        return w;
    }
    const QString personId = QStringLiteral("990101199202020037");
    const QString personName = QStringLiteral("王旅程");

    QString lastBoxes(int from) const { return boxes_->texts().mid(from).join(QLatin1Char('|')); }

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
        QVERIFY(chooseMenu({"登记管理", "自然人登记"}));
        QWidget *form = activeForm();
        QVERIFY(form && form->inherits("Tfrmzrrdj"));
        auto *number = child<QLineEdit>(form, "edtzjh");
        number->setFocus();
        replaceText(number, personId);
        QTest::keyClick(number, Qt::Key_Tab);  // leaving the number fills birth date and sex
        replaceText(child<QLineEdit>(form, "edtxm"), personName);
        replaceText(child<QLineEdit>(form, "edtjtzz"), QStringLiteral("演示市示范区旅程路8号（虚构）"));
        // education and nationality: the first of each list, by the arrow key
        for (const char *name : {"cbbwhcd", "cbbgj"}) {
            auto *list = child<QComboBox>(form, name);
            QVERIFY(list && list->count() > 0);
            list->setFocus();
            if (list->currentText().trimmed().isEmpty())
                QTest::keyClick(list, Qt::Key_Down);
        }
        const int from = boxes_->shown().size();
        answerQuestion(ui::Answer::Yes);
        click(child<QPushButton>(form, "btnsave"));
        QVERIFY2(boxes_->texts().mid(from).contains(QStringLiteral("保存成功！")), qPrintable(lastBoxes(from)));
        QCOMPARE(db_->value("select concat(XM, ',', CSRQ) from BDC_ZRRXXB where ZJH='" + personId + "'"),
                 personName + QStringLiteral(",19920202"));
        saveScreenshot("realestate-03-person");
        click(child<QPushButton>(form, "btnquit"));
    }

    // Fifty blank invoices from the warehouse into the operator's stock.
    void takesBlankFormsIntoStock()
    {
        QVERIFY(chooseMenu({"票据管理", "开票员发票发放"}));
        QWidget *form = activeForm();
        QVERIFY(form && form->inherits("TfrmPJFF"));
        auto *issuer = child<QComboBox>(form, "cmbKPY");
        QVERIFY(issuer && issuer->lineEdit());
        issuer->lineEdit()->setFocus();
        typeText(issuer->lineEdit(), operatorName());
        auto listed = whenModal<TFrmPJXX>([](TFrmPJXX *dialog) {
            auto *grid = child<QTableWidget>(dialog, "grdKC");
            if (!grid || grid->rowCount() == 0) {
                dialog->reject();
                return;
            }
            ClickGridCell(grid, 0, 0);
            QTest::mouseClick(child<QPushButton>(dialog, "btnOK"), Qt::LeftButton);
        });
        click(child<QPushButton>(form, "btnKC"));
        QVERIFY2(*listed, "the warehouse stock list did not open");
        auto *grid = child<QTableWidget>(form, "grdPJ");
        QCOMPARE(grid->rowCount(), 1);
        // Fifty of the hundred: the count narrows the range.
        int countColumn = -1;
        for (int c = 0; c < grid->columnCount(); ++c)
            if (grid->horizontalHeaderItem(c) && grid->horizontalHeaderItem(c)->text() == QStringLiteral("份数"))
                countColumn = c;
        QVERIFY(countColumn >= 0);
        QVERIFY(TypeIntoGridCell(grid, 0, countColumn, QStringLiteral("50")));
        const int from = boxes_->shown().size();
        click(child<QPushButton>(form, "btnOK"));
        QVERIFY2(boxes_->texts().mid(from).contains(QStringLiteral("票据发放成功。")), qPrintable(lastBoxes(from)));
        const QString op = db_->value("select CZYID from BM_CZY where CZYDLM='" + operatorLogin() + "'");
        QCOMPARE(db_->value("select concat(QSHM, '-', ZZHM, '/', DQSYHM) from BDC_PJDT where KPYBM=" + op),
                 QStringLiteral("10000001-10000050/10000001"));
        QCOMPARE(db_->value("select concat(QSHM, '-', ZZHM) from BDC_PJJC where CKBM=10 and CKLX=1"),
                 QStringLiteral("10000051-10000100"));
        saveScreenshot("realestate-04-stock");
        qInfo().noquote() << "operator stock" << db_->value("select concat(QSHM, '-', ZZHM) from BDC_PJDT where KPYBM=" + op)
                          << "warehouse" << db_->value("select concat(QSHM, '-', ZZHM) from BDC_PJJC where CKBM=10 and CKLX=1");
        click(child<QPushButton>(form, "btnExit"));
    }

};

QTEST_MAIN(TestJourneyRealEstate)
#include "tst_journey_realestate.moc"
