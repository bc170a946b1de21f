/*
 * Tests construction-investment projects at two levels: the free functions for the date rule and
 * the insert, and the form Tfrmjsxmdj from filling it in to the stored row. The form tests go
 * through fill(), save() and finish(), with scripted answers for the message boxes, and then read
 * the database directly. initTestCase() must come first, since it runs the structure step and
 * inserts the enterprise that fill() picks as construction unit.
 */
#include <QtTest>

#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>

#include "constructionfixture.h"
#include "dbstructure.h"
#include "investmentregistration.h"
#include "messages.h"
#include "tepdatetimepickerfornull.h"
#include "tfrmjsxmdj.h"

// Construction-investment projects: the 万元 amounts, the date rules, what an
// insert and an update write, and the works listed under a project.
class TestInvestment : public QObject {
    Q_OBJECT
    ConstructionFixture fx_;
    // Seventeen digits are too many for a 32-bit integer and lie beyond 2^53, up to which a double
    // holds every whole number. A key that passed through either type would come back changed.
    const QString longKey_ = QStringLiteral("12345678901234567");

    template <class T> static T *c(Tfrmjsxmdj *form, const char *name)
    {
        return qobject_cast<T *>(form->Control(name));
    }

    static void date(Tfrmjsxmdj *form, const char *name, QDate d)
    {
        // The tick matters as much as the date: an unticked box counts as no date.
        auto *box = c<TepDateTimePickerForNull>(form, name);
        box->setDate(d);
        box->setChecked(true);
    }

    // The three equal dates just pass the date rule, and the amounts are typed in 万元. Tests that
    // want a refusal fill everything first and then undo one field.
    void fill(Tfrmjsxmdj *form)
    {
        c<QLineEdit>(form, "edtxmmc")->setText(QStringLiteral("新城建设"));
        c<QComboBox>(form, "cbbxmlx")->setCurrentIndex(0);
        date(form, "dtpfpzsj", QDate(2024, 1, 10));
        date(form, "dtpfkgsj", QDate(2024, 1, 10));
        date(form, "dtpfjhjgsj", QDate(2024, 1, 10));
        c<QLineEdit>(form, "edtjzmj")->setText(QStringLiteral("800"));
        c<QLineEdit>(form, "edtzys")->setText(QStringLiteral("150"));
        c<QLineEdit>(form, "edtzxmjs")->setText(QStringLiteral("0.5"));
        c<QComboBox>(form, "cbbxmyt")->setCurrentIndex(0);
        c<QLineEdit>(form, "edtsgdz")->setText(QStringLiteral("六路"));
        c<QComboBox>(form, "cbbpzdw")->setCurrentIndex(0);
        form->OwnerPicked(QStringLiteral("|QYNM|") + longKey_);
    }

    // The Yes is for the question before saving. When a check refuses the input first, the
    // question never appears and only the warning is returned.
    static QString save(Tfrmjsxmdj *form)
    {
        ui::ScriptedMessages boxes;
        boxes.answer(ui::Answer::Yes);
        form->btnsaveClick();
        return boxes.texts().join(QLatin1Char('|'));
    }

    static void finish(Tfrmjsxmdj *form)
    {
        ui::ScriptedMessages boxes;
        boxes.answer(ui::Answer::Yes);
        form->close();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(fx_.setUp());
        {
            // the start-up structure step widens the construction unit's key
            ui::ScriptedMessages boxes;
            QVERIFY(CheckDatabaseStructure());
        }
        // fill() hands the form only this key, so the name 建设方 and the number N-LONG expected in
        // the stored project come from this row.
        fx_.db->exec("insert into BDC_SWDJZB (QYNM, NSRSBH, QYID, QYMC, DJZCLXBM, CZFPBM, MZHBJ, SWBMBM, CSBJ) values ('"
                     + longKey_ + "', 'N-LONG', 'D-LONG', '建设方', 110, 1, 1, 9, 1)");
    }

    void dates_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("planned");
        QTest::addColumn<QString>("approval");
        QTest::addColumn<QString>("warning");
        // Equal dates pass, so only a completion strictly before the start or an approval strictly
        // after it gives a warning.
        QTest::newRow("all equal") << "20240110" << "20240110" << "20240110" << "";
        QTest::newRow("planned before start") << "20240110" << "20240109" << "20240101" << "计划竣工时间必须大于开工时间！";
        QTest::newRow("approval after start") << "20240110" << "20240201" << "20240111" << "审批时间必须小于开工时间！";
        // Both comparisons need the start. The completion lies before the approval here and still
        // passes, since those two are not compared with each other.
        QTest::newRow("start unticked") << "" << "20240101" << "20240111" << "";
    }
    void dates()
    {
        QFETCH(QString, start);
        QFETCH(QString, planned);
        QFETCH(QString, approval);
        QFETCH(QString, warning);
        auto d = [](const QString &t) {
            return t.isEmpty() ? std::nullopt : std::optional<QDate>(QDate::fromString(t, QStringLiteral("yyyyMMdd")));
        };
        QCOMPARE(CheckInvestmentDates(d(start), d(planned), d(approval)), warning);
    }

    // 150 万元 is stored as yuan and shown again as 150; an unchanged save keeps
    // it. The insert writes no log row, the update one; the long enterprise
    // key is stored whole; a project without parent is its own parent.
    void insertThenUpdate()
    {
        auto *form = new Tfrmjsxmdj;
        form->show();
        {
            ui::ScriptedMessages boxes;
            form->Button1Click();
            QCOMPARE(boxes.texts(), QStringList{QStringLiteral("请先选择要打印的建设项目！")});
        }
        fill(form);
        // With one required date unticked the save stops at the warning, before it asks for
        // confirmation.
        c<TepDateTimePickerForNull>(form, "dtpfpzsj")->setChecked(false);
        QCOMPARE(save(form), QStringLiteral("批准日期 不能为空！"));
        date(form, "dtpfpzsj", QDate(2024, 1, 10));
        QCOMPARE(save(form), QStringLiteral("是否确认保存数据?|保存成功！"));
        const QString key = form->CurrentKey;
        QVERIFY(key.startsWith(QStringLiteral("02")));
        // The same query runs after the insert and after the update, so both can be held against
        // one expected text. ZJSXMNM_SJ=JSXMNM yields 1 when the project is its own parent.
        const QString row = "select concat_ws(',', ZXMYS, ZXMJS, QYNM_JSDW, JSDW, NSRSBH_JSDW, ZJSXMNM_SJ=JSXMNM, CSBJ,"
                            " ZFRQ, PZRQ, ifnull(BDCXMNM, 'null')) from BDC_JSXMDJB where JSXMNM='" + key + "'";
        // 150 万元 times 10000 is 1500000.00 yuan, and 0.5 becomes 5000.00.
        const QString stored = QStringLiteral("1500000.00,5000.00,") + longKey_
                               + QStringLiteral(",建设方,N-LONG,1,2,99991231,20240110,null");
        QCOMPARE(fx_.db->value(row), stored);
        QCOMPARE(fx_.db->count("select count(*) from BDC_DJBGQKB where NM='" + key + "'"), 0);
        QCOMPARE(c<QLineEdit>(form, "edtzys")->text(), QStringLiteral("150"));
        QCOMPARE(form->Mode, 2);

        // Nothing was edited, so this save sends back what the form shows. If the field held yuan
        // instead of 150, the amount would be multiplied by 10000 again.
        QCOMPARE(save(form), QStringLiteral("是否确认保存数据?|保存成功！"));
        QCOMPARE(fx_.db->value(row), stored);
        QCOMPARE(fx_.db->count("select count(*) from BDC_DJBGQKB where BGBM='BDC_JSXMDJB' and NM='" + key + "'"), 1);

        // the works that name the project are listed under it
        fx_.db->exec("insert into BDC_JZXMDJB (JZXMNM, JZXMMC, XMLXBM, XMZTBM, DZ, CZFPBM, XMYTBM, GCLXBM, CBFSBM,"
                     " JZXMNM_ZBGC, JZXMNM_SJ, JSFSBM, CZRQ, CZYBM, JSXMNM, JGSJ, JGGCJK) values ('03W', '附属工程', 2010, 1,"
                     " '五路', 1, 2001, 1, 1, '03W', '03W', 1, 20240101, 7, '" + key + "', 20241231, 12.5)");
        // The project is picked again because the work was inserted behind the form's back; the
        // list shows it only after a reload.
        form->ProjectPicked(QStringLiteral("|JSXMNM|") + key);
        QTableWidget *works = form->WorksList();
        QCOMPARE(works->rowCount(), 1);
        QCOMPARE(works->item(0, 1)->text(), QStringLiteral("附属工程"));
        QCOMPARE(works->item(0, 3)->text(), QStringLiteral("2024-12-31"));
        finish(form);
    }

    void areaRefusesMinus()
    {
        auto *form = new Tfrmjsxmdj;
        form->show();
        auto *area = c<QLineEdit>(form, "edtjzmj");
        QTest::keyClicks(area, QStringLiteral("-12.34567"));
        // The minus and the fifth decimal are dropped key by key, so the text is cut to 12.3456
        // and not rounded to 12.3457.
        QCOMPARE(area->text(), QStringLiteral("12.3456"));
        finish(form);
    }

    void amountNotANumber()
    {
        TMySQLQuery query(&DM->mysqlsrvrSelect);
        InvestmentInput in;
        // Digits and dots alone do not make a number; the two dots must end in the exception and
        // not in a shortened amount.
        in.ZXMYS = QStringLiteral("1.2.3");
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, InsertInvestment(query, in));
    }
};

QTEST_MAIN(TestInvestment)
#include "tst_investment.moc"
