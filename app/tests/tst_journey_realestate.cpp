#include <QtTest>

#include "journeycase.h"

// A day at a real-estate developer's office, from a new unit on, through the
// program's real windows only. The functions run in order on one unit.
class TestJourneyRealEstate : public JourneyCase {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(startDemoUnit(QStringLiteral("demo-realestate"))); }
    void cleanupTestCase() { endJourney(); }

    void administratorSetsUpTheOperator()
    {
        saveScreenshot("realestate-01-administrator");
        QVERIFY(adminFirstSteps());
        saveScreenshot("realestate-02-operator");
    }
};

QTEST_MAIN(TestJourneyRealEstate)
#include "tst_journey_realestate.moc"
