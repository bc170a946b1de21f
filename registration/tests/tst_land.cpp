/*
 * Runs the land form, its date check and the land list against the database held by one
 * RegistrationFixture. The date rules are checked as a pure function fed from a table, while the
 * other two tests click real buttons, answer message boxes through a script and then read back the
 * stored row or the list. Forms are reached through the globals Frmtddj and Frmselect, and a save
 * reports the new parcel's key in AddedLandCode. Qt Test runs the slots in declaration order and
 * the rows stay between them, so addFromSelectionDialog counts on the parcel stored by
 * saveWritesTheParcel.
 */
#include <QtTest>

#include <QComboBox>
#include <QLineEdit>
#include <QTableView>

#include "landsave.h"
#include "messages.h"
#include "registrationfixture.h"
#include "registrationforms.h"
#include "selectlist.h"
#include "tepdatetimepickerfornull.h"
#include "tfrmselect.h"
#include "tfrmtddj.h"

// Land registration: its date and certificate rules, what a save writes, and
// the selection dialog's "新增" moving to the new parcel.
class TestLand : public QObject {
    Q_OBJECT
    RegistrationFixture fx_;

    // Fills in number, date and unit together, because a partly filled certificate is refused.
    // Callers then undo single fields to provoke a warning.
    static void fill(Tfrmtddj *form, const QString &name)
    {
        form->findChild<QLineEdit *>("edttdmc")->setText(name);
        form->findChild<QLineEdit *>("edttdmj")->setText(QStringLiteral("1234.5678"));
        form->findChild<QLineEdit *>("edtsyzbh")->setText(QStringLiteral("Z-1"));
        TepDateTimePickerForNull *obtained = form->DateBox("dtpfsyzqdsj");
        obtained->setChecked(true);
        obtained->setDate(QDate(2024, 1, 2));
        auto *unit = form->findChild<QComboBox *>("cbbsyzffdw");
        // findText gives -1 for a missing entry, which would clear the selection, so this unit
        // must be among the choices loaded into the box.
        unit->setCurrentIndex(unit->findText(QStringLiteral("市国土局")));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(fx_.setUp());
        RegisterRegistrationForms();
    }

    // An empty date stands for an unticked box, and an empty warning means the input is accepted.
    // The certificate cell needs both commas even when blank, since dateRules reads three parts
    // from it.
    void dateRules_data()
    {
        QTest::addColumn<QString>("signing");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("delivery");
        QTest::addColumn<QString>("certificate");  // number,date,unit
        QTest::addColumn<QString>("warning");
        QTest::newRow("nothing ticked") << "" << "" << "" << "" << ",," << "";
        // Both ends of the contract period count as inside it: delivery on 20241231 passes,
        // 20250101 does not.
        QTest::newRow("delivery on the end day") << "" << "20240101" << "20241231" << "20241231" << ",," << "";
        QTest::newRow("delivery a day late") << "" << "20240101" << "20241231" << "20250101" << ",,"
                                             << "土地交付日期必须在合同有效期内！";
        QTest::newRow("delivery before start") << "" << "20240101" << "20241231" << "20231231" << ",,"
                                               << "土地交付日期必须在合同有效期内！";
        // With no end date there is no period to compare with, so even a delivery in 2030 passes.
        QTest::newRow("delivery without end") << "" << "20240101" << "" << "20300101" << ",," << "";
        QTest::newRow("end before start") << "" << "20240102" << "20240101" << "" << ",,"
                                          << "合同终止日期不能小于合同起始日期！";
        QTest::newRow("start after signing") << "20240101" << "20240102" << "" << "" << ",,"
                                             << "合同起始日期不能大于合同签署日期！";
        QTest::newRow("number without date") << "" << "" << "" << "" << "Z1,,市国土局" << "使用证信息输入不完整！";
        QTest::newRow("number without unit") << "" << "" << "" << "" << "Z1,20240101," << "使用证信息输入不完整！";
        // The certificate is all or nothing: any part given without the others is refused.
        QTest::newRow("date alone") << "" << "" << "" << "" << ",20240101," << "使用证信息输入不完整！";
        QTest::newRow("certificate whole") << "" << "" << "" << "" << "Z1,20240101,市国土局" << "";
    }
    void dateRules()
    {
        QFETCH(QString, signing);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, delivery);
        QFETCH(QString, certificate);
        QFETCH(QString, warning);
        auto date = [](const QString &t) {
            return t.isEmpty() ? std::nullopt : std::optional<QDate>(QDate::fromString(t, QStringLiteral("yyyyMMdd")));
        };
        const QStringList c = certificate.split(QLatin1Char(','));
        // The certificate date comes before its number here, hence c[1] ahead of c[0]. For
        // "Z1,20240101," the unit c[2] is empty and the warning is expected.
        LandDates d{date(signing), date(start), date(end), date(delivery), date(c[1]), c[0], c[2]};
        QCOMPARE(CheckLandDates(d), warning);
    }

    void saveWritesTheParcel()
    {
        ui::ScriptedMessages boxes;
        Frmtddj = new Tfrmtddj;
        Frmtddj->AddMode = 1;
        Frmtddj->show();
        fill(Frmtddj, QStringLiteral("东地块"));
        // Number and unit remain, so only the missing date can cause the refusal.
        Frmtddj->DateBox("dtpfsyzqdsj")->setChecked(false);
        Frmtddj->btn1Click();
        QCOMPARE(boxes.texts().last(), QStringLiteral("使用证信息输入不完整！"));
        Frmtddj->DateBox("dtpfsyzqdsj")->setChecked(true);
        Frmtddj->findChild<QLineEdit *>("edtsyzbh")->clear();
        Frmtddj->btn1Click();
        // An empty number gets its own message from the form, although date and unit are set and
        // CheckLandDates words an incomplete certificate differently.
        QCOMPARE(boxes.texts().last(), QStringLiteral("使用证编号不能为空！"));
        Frmtddj->findChild<QLineEdit *>("edtsyzbh")->setText(QStringLiteral("Z-1"));

        TepDateTimePickerForNull *start = Frmtddj->DateBox("dtpfhtqsrq");
        start->setChecked(true);
        start->setDate(QDate(2024, 3, 5));
        // The spy must exist before the click, as the form finishes inside btn1Click.
        QSignalSpy finished(Frmtddj, &QDialog::finished);
        boxes.answer(ui::Answer::Yes);
        Frmtddj->btn1Click();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
        QCOMPARE(AddedLandCode.size(), 40);
        QVERIFY(AddedLandCode.startsWith(QStringLiteral("05")));
        // concat_ws skips nulls, which would shorten the text unnoticed, so columns that may be
        // null are wrapped in ifnull. Dates left unticked are stored as 99991231, while the ticked
        // start appears as 20240305.
        QCOMPARE(fx_.db->value("select concat_ws(',', TDMC, TDDJBM, TDMJ, HDFSBM, ifnull(HTBH, 'null'), CRJ, HTQSRQ, HTZZRQ,"
                               " HTQDRQ, TDSYZQDSJ, TDJFRQ, ifnull(TDSYZBH, 'null'), ifnull(DWBM_TDSYZ, 'null'), CSBJ, CZYBM)"
                               " from BDC_TDDJB where TDNM='" + AddedLandCode + "'"),
                 QStringLiteral("东地块,1,1234.5678,401,null,0.00,20240305,99991231,99991231,20240102,99991231,Z-1,31,2,7"));
        QCOMPARE(fx_.db->count("select count(*) from BDC_DJBGQKB"), 0);
        // Deferred deletions wait for an event loop that this test never enters, so they are
        // delivered by hand before checking that the global pointer was reset.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(Frmtddj == nullptr);
    }

    // "新增" of the land list opens the form modally; after its save the list
    // is read again and stands on the new parcel.
    void addFromSelectionDialog()
    {
        fx_.db->exec(QStringLiteral(
            "insert into BDC_TDDJB (TDNM, TDMC, TDDJBM, HDFSBM, CZRQ, CZYBM) values ('05A', '甲地', 1, 401, 20240101, 1),"
            " ('05B', '乙地', 1, 401, 20240101, 1)"));
        ui::ScriptedMessages boxes;
        SelectParams = TFormInfo{};
        SelectParams.Title = QStringLiteral("选择土地");
        SelectParams.TableName = QStringLiteral("BDC_TDDJB");
        SelectParams.SearchCaptions = QStringLiteral("土地名称");
        SelectParams.Fields = QStringLiteral("all");
        Frmselect = new TFrmselect;
        Frmselect->show();
        // Queued before btn3Click because that call blocks in the modal form. The lambda runs
        // inside the form's own event loop, and its save is what lets btn3Click return.
        QTimer::singleShot(0, [&boxes] {
            QVERIFY(Frmtddj && Frmtddj->isModal());
            QCOMPARE(Frmtddj->windowTitle(), QStringLiteral("新增土地"));
            fill(Frmtddj, QStringLiteral("丙地"));
            boxes.answer(ui::Answer::Yes);
            Frmtddj->btn1Click();
        });
        Frmselect->btn3Click();
        QVERIFY(!AddedLandCode.isEmpty());
        const int row = Frmselect->Grid()->currentIndex().row();
        QVERIFY(row >= 0);
        // The column is looked up by name, and -1 must be ruled out before at() uses it as an
        // index.
        const int col = int(Frmselect->Model()->FieldNames().indexOf(QStringLiteral("TDNM")));
        QVERIFY(col >= 0);
        QCOMPARE(Frmselect->Model()->RowValues(row).at(col), AddedLandCode);
        QCOMPARE(Frmselect->Model()->rowCount(), 4);  // two listed before, the one saved above and the new one
        Frmselect->reject();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

QTEST_MAIN(TestLand)
#include "tst_land.moc"
