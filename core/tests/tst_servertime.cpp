/*
 * Checks the routines that take date and time from the database server, the long codes built from
 * them, the compact date texts and a date box that can stand for "no date". The server's clock is
 * frozen for the tests that expect fixed dates and must be released afterwards, because the tests
 * share one connection. The date routines take texts such as 20080229, mostly from tables that
 * include dates missing from the calendar. The box is tested first through its value functions,
 * then in a visible window for colours, keys and focus.
 */
#include <stdexcept>

#include <QLineEdit>
#include <QtTest>

#include "datamodule.h"
#include "globals.h"
#include "servertime.h"
#include "tepdatetimepickerfornull.h"
#include "testdatabase.h"

// Server clock, inner codes, compact dates and the optional date box.
class TestServerTime : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<TDM> dm_;

    // Freezes now() on the connection the clock routines read, far from the
    // workstation's clock; an empty text lets it run again.
    void setServerClock(const QString &when)
    {
        // The variable timestamp belongs to one MySQL connection and governs now() there, but not
        // sysdate(). unix_timestamp() reads the text in the session's time zone and now() converts
        // it back, so the zone does not matter.
        TMySQLQuery q(&DM->mysqlsrvrTotal);
        q.SetSQL(when.isEmpty() ? QStringLiteral("set timestamp=default")
                                : QStringLiteral("set timestamp=unix_timestamp('%1')").arg(when));
        q.ExecSQL();
    }

private slots:
    void initTestCase()
    {
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        // The codes carry this id; newSerialNo() expects it filled with zeros to ten digits.
        OperatorId = "4736258";
    }

    void serverClockNotWorkstation()
    {
        setServerClock("2001-02-03 04:05:06");
        QCOMPARE(GetServerDate(), QString("20010203"));
        QCOMPARE(GetServerNow(), QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)));
        const QString stamp = GetServerTimeMs();
        // Six digits of the time and three more. The last three are left open here, as the frozen
        // clock does not settle them.
        QCOMPARE(stamp.size(), 9);
        QVERIFY(stamp.startsWith("040506"));
        // Later tests on this connection would otherwise still read the year 2001.
        setServerClock(QString());
    }

    void serverTimeStampNeverEndsInZeros()
    {
        // Taken as fast as the server answers, as two saves of one
        // workstation can be: no stamp is the one before it again.
        static const QRegularExpression nineDigits("^[0-9]{9}$");
        QString previous;
        for (int i = 0; i < 300; ++i) {
            const QString stamp = GetServerTimeMs();
            QVERIFY2(nineDigits.match(stamp).hasMatch(), qPrintable(stamp));
            QVERIFY2(!stamp.endsWith("000"), qPrintable(stamp));
            // previous is empty on the first pass, so the comparison starts to matter with the
            // second stamp.
            QVERIFY2(stamp != previous, qPrintable(stamp));
            previous = stamp;
        }
    }

    // head is the last ten characters of zeros, prefix and date: "05" gives 0520080101, an empty
    // prefix 0020080101, and "123" loses its 1. tail is the serial filled to ten digits, or
    // nothing for serial 0.
    void newSerialNo_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<int>("serial");
        QTest::addColumn<QString>("head");
        QTest::addColumn<QString>("tail");
        QTest::newRow("land, serial 1") << "05" << 1 << "0520080101" << "0000000001";
        QTest::newRow("empty prefix") << "" << 1 << "0020080101" << "0000000001";
        QTest::newRow("house, larger serial") << "10" << 12345 << "1020080101" << "0000012345";
        QTest::newRow("long prefix keeps the last ten") << "123" << 7 << "2320080101" << "0000000007";
        QTest::newRow("serial 0") << "21" << 0 << "2120080101" << "";
    }
    // The code consists of blocks of ten characters: prefix and date, operator id, time stamp, and
    // the serial if there is one.
    void newSerialNo()
    {
        QFETCH(QString, prefix);
        QFETCH(int, serial);
        QFETCH(QString, head);
        QFETCH(QString, tail);
        setServerClock("2008-01-01 23:59:58");
        const QString code = NewSerialNo(prefix, serial);
        // Released before the comparisons, so that a failing one does not leave the clock frozen
        // for the next row.
        setServerClock(QString());
        // Serial 0 leaves out the fourth block, giving 30 characters instead of 40.
        QCOMPARE(code.size(), tail.isEmpty() ? 30 : 40);
        QCOMPARE(code.left(10), head);
        QCOMPARE(code.mid(10, 10), QString("0004736258"));
        // The nine-digit stamp is filled to ten, hence the 0 in front of 235958.
        QVERIFY(code.mid(20, 10).startsWith("0235958"));
        QVERIFY(!code.mid(20, 10).endsWith("000"));
        QCOMPARE(code.mid(30), tail);
    }

    void compactDates()
    {
        QCOMPARE(StrToDateCompact("20080229"), QDate(2008, 2, 29));
        // 2007 has no 29 February, QDate knows no year 0, and month 13 does not exist; the others
        // do not have eight digits. IsDateStr() answers quietly where StrToDateCompact() throws.
        for (const QString bad : {"20070229", "200801", "", "2008-1-1", "00000101", "20081301"}) {
            QVERIFY2(!IsDateStr(bad), qPrintable(bad));
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, StrToDateCompact(bad));
        }
        // The text is date, hhmmss and three digits of milliseconds. The 678 is required but not
        // carried into the result.
        QCOMPARE(StrToDateTimeCompact("20080102030405678"), QDateTime(QDate(2008, 1, 2), QTime(3, 4, 5)));
        // the millisecond characters must be there and be a number
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, StrToDateTimeCompact("20080102030405"));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, StrToDateTimeCompact("2008010203040567x"));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, StrToDateTimeCompact("20080102250405678"));
    }

    // Both end months count: from 200603 to 200802 is 23 months further, so 24. Days are ignored.
    // An end before the start and an unreadable text both give -1.
    void monthsBetween_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("months");
        QTest::newRow("same month") << "200801" << "200801" << 1;
        QTest::newRow("over the year end") << "200712" << "200801" << 2;
        QTest::newRow("end before start") << "200802" << "200801" << -1;
        QTest::newRow("end year before start year") << "200901" << "200812" << -1;
        QTest::newRow("whole dates") << "20080115" << "20080331" << 3;
        QTest::newRow("several years") << "200603" << "200802" << 24;
        QTest::newRow("not a number") << "2008ab" << "200801" << -1;
        QTest::newRow("too short") << "2008" << "200801" << -1;
    }
    void monthsBetween()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(int, months);
        QCOMPARE(MonthsBetween(start, end), months);
    }

    // A date that does not exist is neither first nor last day, whatever its digits look like.
    // 1900 was no leap year, so 28 February is its month's end; 2000 was one.
    void monthEnds_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<bool>("first");
        QTest::addColumn<bool>("last");
        QTest::newRow("29 Feb 2000") << "20000229" << false << true;
        QTest::newRow("28 Feb 1900") << "19000228" << false << true;
        QTest::newRow("29 Feb 1900 does not exist") << "19000229" << false << false;
        QTest::newRow("28 Feb 2008, leap year") << "20080228" << false << false;
        QTest::newRow("29 Feb 2008") << "20080229" << false << true;
        QTest::newRow("28 Feb 2023") << "20230228" << false << true;
        QTest::newRow("30 Apr") << "20080430" << false << true;
        QTest::newRow("31 Apr does not exist") << "20080431" << false << false;
        QTest::newRow("30 Jan") << "20080130" << false << false;
        QTest::newRow("31 Dec") << "20081231" << false << true;
        QTest::newRow("1 Mar") << "20080301" << true << false;
        QTest::newRow("month 13") << "20081301" << false << false;
        QTest::newRow("empty") << "" << false << false;
    }
    void monthEnds()
    {
        QFETCH(QString, date);
        QFETCH(bool, first);
        QFETCH(bool, last);
        QCOMPARE(IsFirstDayOfMonth(date), first);
        QCOMPARE(IsLastDayOfMonth(date), last);
    }

    void nullDateBox()
    {
        TepDateTimePickerForNull box;
        QVERIFY(box.isChecked());  // switched on when created
        QSignalSpy toggled(&box, &TepDateTimePickerForNull::checkedChanged);

        QVERIFY(SetNullDatePicker(&box, "20080315"));
        QVERIFY(box.isChecked());
        QCOMPARE(box.date(), QDate(2008, 3, 15));
        QCOMPARE(GetNullDatePicker(&box), 20080315);

        for (const QString none : {"0", "99991231"}) {
            // Switched on before each text, so the unchecked state found below is the work of
            // SetNullDatePicker().
            box.setChecked(true);
            QVERIFY(SetNullDatePicker(&box, none));
            QVERIFY(!box.isChecked());
            QCOMPARE(box.date(), QDate::currentDate());
            QCOMPARE(GetNullDatePicker(&box), kNoDate);
        }
        box.setChecked(true);
        // Three outcomes have to be kept apart: empty or non-numeric text returns false and leaves
        // the box unchecked, "0" and "99991231" succeed as no date, and other digits that form no
        // date throw.
        QVERIFY(!SetNullDatePicker(&box, ""));
        QVERIFY(!box.isChecked());
        QVERIFY(!SetNullDatePicker(&box, "abc"));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, SetNullDatePicker(&box, "00"));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, SetNullDatePicker(&box, "20080230"));
        QVERIFY(toggled.size() >= 2);

        // whatever date an unchecked box shows, it stands for no date
        box.setDate(QDate(2010, 5, 6));
        QCOMPARE(GetNullDatePicker(&box), kNoDate);
    }

    void nullDateBoxLook()
    {
        QWidget window;
        auto *box = new TepDateTimePickerForNull(&window);
        auto *other = new QLineEdit(&window);
        box->setGeometry(0, 0, 160, 24);
        other->move(0, 40);
        window.show();
        // Focus and key handling need a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The editor inside the date box, whose palette decides how the date is drawn.
        auto *text = box->findChild<QLineEdit *>();
        QVERIFY(text);
        const auto textColour = [&](QPalette::ColorGroup g) { return text->palette().color(g, QPalette::Text); };

        // unchecked: the date text is drawn in the background colour
        box->setChecked(false);
        // Only the colour hides the date; the text itself stays, as the next check shows.
        QCOMPARE(textColour(QPalette::Active), box->palette().color(QPalette::Active, QPalette::Base));
        QCOMPARE(box->text(), box->date().toString("yyyy-MM-dd"));
        // a key other than space changes nothing while there is no date
        const QDate before = box->date();
        box->setFocus();
        // Up would normally step the date. Space is the key that switches the box on.
        QTest::keyClick(box, Qt::Key_Up);
        QCOMPARE(box->date(), before);
        QTest::keyClick(box, Qt::Key_Space);
        QVERIFY(box->isChecked());

        // checked and disabled: still the normal text colour
        box->setEnabled(false);
        // The disabled palette group has to carry the active text colour, or Qt would grey the
        // date out.
        QCOMPARE(textColour(QPalette::Disabled), box->palette().color(QPalette::Active, QPalette::Text));
        box->setEnabled(true);

        // a box that was never given a date takes today when it gets the focus
        other->setFocus();
        box->setDate(QDate(1900, 1, 1));
        box->setFocus();
        // Focus changes may arrive through the event loop, so the check is repeated until it holds
        // or times out.
        QTRY_COMPARE(box->date(), QDate::currentDate());
    }
};

QTEST_MAIN(TestServerTime)
#include "tst_servertime.moc"
