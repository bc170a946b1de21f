/*
 * Checks the GBK conversions against texts that must survive both ways, characters with known
 * bytes, texts that must be refused and bytes that are damaged. Each test with a _data slot runs
 * once per row, fetching the columns by name. Refused rows go through both encode and encodeLossy,
 * so the two must agree on what counts as one character.
 */
#include <QtTest>

#include "gbk.h"

class TestGbk : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << QStringLiteral("abc 123 '\\");
        QTest::newRow("chinese") << QStringLiteral("张三 不动产");
        // This character encodes to 9C 5C, so its second byte equals an ASCII backslash and must
        // not be read as one.
        QTest::newRow("trail byte 0x5C") << QStringLiteral("淺");
        QTest::newRow("empty") << QString();
    }
    void roundTrip()
    {
        QFETCH(QString, text);
        auto bytes = gbk::encode(text);
        QVERIFY(bytes.has_value());
        QCOMPARE(gbk::decode(*bytes), text);
    }
    void knownBytes()
    {
        // Fixed bytes catch an error that encoding and decoding share, which a round trip would
        // cancel out.
        QCOMPARE(gbk::encode(QStringLiteral("张")).value(), QByteArray("\xD5\xC5"));
        QCOMPARE(gbk::encode(QStringLiteral("淺")).value(), QByteArray("\x9C\x5C"));
    }
    void outsideGbkRefused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("bad");
        QTest::addColumn<QByteArray>("lossy");
        const QChar high(0xD83D), low(0xDE00);
        QTest::newRow("euro") << QStringLiteral("a€b") << QStringLiteral("€") << QByteArray("a?b");
        // The surrogate pair counts as one character: both units are reported together and become
        // a single "?".
        QTest::newRow("emoji") << QStringLiteral("x\U0001F600") << QStringLiteral("\U0001F600") << QByteArray("x?");
        QTest::newRow("hangul") << QStringLiteral("가") << QStringLiteral("가") << QByteArray("?");
        // An emoji cut in two by left() or mid(): each half alone, or the halves
        // the wrong way round, is refused like any other character outside GBK.
        QTest::newRow("lone high half") << QString(high) << QString(high) << QByteArray("?");
        QTest::newRow("high half before ascii") << QString(u'a') + high + u'b' << QString(high) << QByteArray("a?b");
        QTest::newRow("lone low half") << QString(low) + u'x' << QString(low) << QByteArray("?x");
        QTest::newRow("halves reversed") << QString(low) + high << QString(low) << QByteArray("??");
        QTest::newRow("high half before chinese") << QString(high) + QStringLiteral("张") << QString(high)
                                                   << QByteArray("?\xD5\xC5");
    }
    void outsideGbkRefused()
    {
        QFETCH(QString, text);
        QFETCH(QString, bad);
        QFETCH(QByteArray, lossy);
        QString found;
        QVERIFY(!gbk::encode(text, &found).has_value());
        QCOMPARE(found, bad);
        QCOMPARE(gbk::encodeLossy(text), lossy);
        QVERIFY(gbk::outsideGbkMessage(found).contains(QStringLiteral("GBK")));
    }
    void invalidBytesStillDecode()
    {
        // The literal is split because "\xFFc" would read the c as another hex digit. Decoding
        // skips just the bad byte, so the c survives.
        const QString text = gbk::decode(QByteArray("ab\xFF" "c"));
        QVERIFY(text.startsWith(QLatin1String("ab")));
        QVERIFY(text.endsWith(QLatin1Char('c')));
    }
};

QTEST_GUILESS_MAIN(TestGbk)
#include "tst_gbk.moc"
