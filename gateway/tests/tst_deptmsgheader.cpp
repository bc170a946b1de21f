/*
 * Checks the composed request bytes against fixed offsets and field widths, without contacting a
 * gateway. The setup points the library at a temporary configuration file, which supplies the
 * default area code the later cases expect. The cases then build requests through
 * BuildDeptMsgHeader and compare slices of the joined header and body, and the last one tests the
 * padding helper directly.
 */
#include <QtTest>

#include "deptmsgheader.h"
#include "gatewaycall.h"
#include "gbk.h"

// The request header as the bureau reads it, byte by byte.
class TestDeptMsgHeader : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

private slots:
    // Qt Test runs this slot before the others, so the variable is set before the first request
    // reads the settings. The file is closed first so that its contents are on disk by then.
    void initTestCase()
    {
        const QString ini = dir_.filePath("perigate.ini");
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[perigate]\r\nAreaCode=330100\r\n");
        file.close();
        qputenv("TAVIMO_PERIGATE_INI", ini.toLocal8Bit());
    }

    void headerOfGbkBody()
    {
        const QByteArray body = *gbk::encode(QStringLiteral("房地产"));
        const QByteArray m = BuildDeptMsgHeader("1336421", "", "u", body.constData()).Joined();

        // The header takes 256 bytes, and the three characters of the body take two GBK bytes
        // each: 256 + 6 = 262.
        QCOMPARE(m.size(), 262);
        QCOMPARE(m.left(6), QByteArray("330100"));
        QCOMPARE(m.mid(6, 15), PadField(GetHostIp(), 15));
        QCOMPARE(m.mid(21, 32), QByteArray("u") + QByteArray(31, ' '));
        const QDateTime sent = QDateTime::fromString(QString::fromLatin1(m.mid(53, 14)), "yyyyMMddHHmmss");
        QVERIFY(sent.isValid());
        // The header keeps whole seconds and the clock moves on between building and checking, so
        // a small difference is allowed.
        QVERIFY(qAbs(sent.secsTo(QDateTime::currentDateTime())) <= 2);
        // The length counts the body's bytes, not its characters, and is left-aligned in ten
        // columns filled with spaces.
        QCOMPARE(m.mid(67, 10), QByteArray("6         "));
        QCOMPARE(m.mid(77, 1), QByteArray("0"));
        QCOMPARE(m.mid(78, 8), QByteArray("1336421 "));
        QCOMPARE(m.mid(86, 4), QByteArray("0000"));
        QCOMPARE(m.mid(90, 4), QByteArray("0000"));
        QCOMPARE(m.mid(94, 4), QByteArray("0000"));
        QCOMPARE(m.mid(98, 158), QByteArray(158, ' '));
        QCOMPARE(m.mid(256), body);
    }

    void areaCode_data()
    {
        QTest::addColumn<QByteArray>("given");
        QTest::addColumn<bool>("isNull");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("empty") << QByteArray() << false << QByteArray("330100");
        // A null QByteArray still returns a non-null pointer to an empty string from constData(),
        // so the separate flag is needed to pass a real nullptr.
        QTest::newRow("null") << QByteArray() << true << QByteArray("330100");
        QTest::newRow("five") << QByteArray("44030") << false << QByteArray("330100");
        QTest::newRow("seven") << QByteArray("4403000") << false << QByteArray("330100");
        QTest::newRow("six") << QByteArray("440300") << false << QByteArray("440300");
        // Bytes count, not characters: three GBK characters are six bytes.
        QTest::newRow("three gbk") << *gbk::encode(QStringLiteral("浙江省")) << false
                                   << *gbk::encode(QStringLiteral("浙江省"));
    }
    void areaCode()
    {
        QFETCH(QByteArray, given);
        QFETCH(bool, isNull);
        QFETCH(QByteArray, sent);
        const QByteArray m = BuildDeptMsgHeader("1", isNull ? nullptr : given.constData(), "u", "").Joined();
        QCOMPARE(m.left(6), sent);
    }

    void fieldsAreCutAndFilled_data()
    {
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<bool>("nullUser");
        QTest::addColumn<QByteArray>("transCode");
        QTest::addColumn<QByteArray>("userField");
        QTest::addColumn<QByteArray>("transField");
        // 35 characters, of which the 32-byte field keeps the thirty "a" and "bc"; likewise the
        // ten-digit transaction code is cut to its first eight digits.
        const QByteArray longUser = QByteArray(30, 'a') + "bcdef";
        QTest::newRow("long") << longUser << false << QByteArray("1336421999") << longUser.left(32)
                              << QByteArray("13364219");
        QTest::newRow("null user") << QByteArray() << true << QByteArray("1300001") << PadField("perigate", 32)
                                   << QByteArray("1300001 ");
        // An empty user is not replaced as a null one is: the field goes out as 32 spaces, not as
        // "perigate".
        QTest::newRow("empty user") << QByteArray() << false << QByteArray() << QByteArray(32, ' ')
                                    << QByteArray(8, ' ');
    }
    void fieldsAreCutAndFilled()
    {
        QFETCH(QByteArray, user);
        QFETCH(bool, nullUser);
        QFETCH(QByteArray, transCode);
        QFETCH(QByteArray, userField);
        QFETCH(QByteArray, transField);
        const QByteArray m =
            BuildDeptMsgHeader(transCode.constData(), "", nullUser ? nullptr : user.constData(), "").Joined();
        // With an empty body only the header remains, so cutting and filling must leave its total
        // length unchanged.
        QCOMPARE(m.size(), 256);
        QCOMPARE(HeaderField(m, DeptMsgHeader::UserName), userField);
        QCOMPARE(HeaderField(m, DeptMsgHeader::TransCode), transField);
        QCOMPARE(HeaderField(m, DeptMsgHeader::BodyLength), QByteArray("0         "));
    }

    void padFieldCutsGbkCharacterInHalf()
    {
        const QByteArray text = *gbk::encode(QStringLiteral("中文"));
        // The text is four bytes long. Cutting at 3 keeps only the first byte of the second
        // character, since the field is measured in bytes; a width of 6 adds two spaces.
        QCOMPARE(PadField(text, 3), text.left(3));
        QCOMPARE(PadField(text, 6), text + "  ");
    }
};

QTEST_GUILESS_MAIN(TestDeptMsgHeader)
#include "tst_deptmsgheader.moc"
