/*
 * Checks the block cipher, mostly through a helper that pads the input, calls StatCipher and
 * returns the output bytes. Plain DES is compared with a known answer, which tests the tables
 * apart from the statistics variant; that one is checked by round trips and by rebuilding two-key
 * mode from single-key calls. The last test calls StatCipher directly, because rounding, in-place
 * work and null pointers don't show through the helper.
 */
#include <QtTest>

#include "statcipher.h"

// The statistics cipher: the tables against the standard's known answer, and
// the statistics variant's round trips in both key modes.

namespace {

QByteArray run(const QByteArray &in, const QByteArray &key, bool decipher,
               StatCipherVariant variant = StatCipherVariant::Statistics)
{
    // Rounds up to whole blocks, so 9 becomes 16 and 24 stays 24. The input is padded to the same
    // size with zero bytes, while the unrounded length is passed on, leaving the rounding to
    // StatCipher.
    QByteArray out((in.size() + 7) & ~7, '\0');
    QByteArray padded = in;
    padded.resize(out.size(), '\0');
    const auto *k = reinterpret_cast<const unsigned char *>(key.constData());
    if (!StatCipher(reinterpret_cast<unsigned char *>(out.data()), reinterpret_cast<const unsigned char *>(padded.constData()),
                    int(in.size()), k, int(key.size()), decipher, variant))
        return "<failed>";
    return out;
}

// One byte short of two full halves; the second half counts as ending in a zero byte, as
// twoKeyModeComposesSingleCalls spells out.
const QByteArray kKey15 = QByteArray::fromHex("0123456789abcdeffedcba98765432");

}  // namespace

class TestStatCipher : public QObject {
    Q_OBJECT
private slots:
    void standardKnownAnswer()
    {
        const QByteArray key = QByteArray::fromHex("133457799BBCDFF1");
        const QByteArray plain = QByteArray::fromHex("0123456789ABCDEF");
        const QByteArray cipher = run(plain, key, false, StatCipherVariant::Standard);
        QCOMPARE(cipher.toHex().toUpper(), QByteArray("85E813540F0AB405"));
        QCOMPARE(run(cipher, key, true, StatCipherVariant::Standard), plain);
        // The departures change the answer.
        QVERIFY(run(plain, key, false) != cipher);
    }

    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("plain");
        QTest::newRow("single key, one block") << QByteArray::fromHex("133457799BBCDFF1") << QByteArray("MAC=AA-B");
        QTest::newRow("single key, short key") << QByteArray("abc") << QByteArray("0123456789abcdefXYZ12345");
        QTest::newRow("two keys, 15 bytes") << kKey15 << QByteArray("MAC=AA-B");
        // The explicit 16 keeps the bytes after the leading zero. The literal is split because the
        // letters a to f would otherwise be read as part of the hex escape.
        QTest::newRow("two keys, 16 bytes") << QByteArray("0123456789ABCDEF") << QByteArray("\0\xff\x01zzzzz\x80" "abcdefg", 16);
    }
    void roundTrip()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, plain);
        const QByteArray cipher = run(plain, key, false);
        QVERIFY(cipher != plain);
        // Compares without trimming, since the plain texts are 8, 16 or 24 bytes long and get no
        // padding.
        QCOMPARE(run(cipher, key, true), plain);
    }

    // Two-key mode is encipher, decipher, encipher with the two halves.
    void twoKeyModeComposesSingleCalls()
    {
        const QByteArray k1 = kKey15.left(8);
        const QByteArray k2 = kKey15.mid(8) + QByteArray(1, '\0');
        const QByteArray plain("OptID=20");
        const QByteArray expected = run(run(run(plain, k1, false), k2, true), k1, false);
        QCOMPARE(run(plain, kKey15, false), expected);
        QCOMPARE(run(expected, kKey15, true), plain);
    }

    void inPlaceAndRefusals()
    {
        QByteArray body("MAC=AA-BB&rest");
        const QByteArray before = body;
        // data() detaches body from before, so the cipher's writes leave before as it was. This
        // needs the copy to be made first.
        auto *p = reinterpret_cast<unsigned char *>(body.data());
        const auto *k = reinterpret_cast<const unsigned char *>(kKey15.constData());
        // Length 4 rounds up to the one block: only the first 8 bytes change.
        QVERIFY(StatCipher(p, p, 4, k, 15, false));
        QCOMPARE(body.mid(8), before.mid(8));
        QVERIFY(body.left(8) != before.left(8));
        QVERIFY(StatCipher(p, p, 4, k, 15, true));
        QCOMPARE(body, before);
        QVERIFY(!StatCipher(nullptr, p, 4, k, 15, false));
        QVERIFY(!StatCipher(p, nullptr, 4, k, 15, false));
        QVERIFY(!StatCipher(p, p, 4, nullptr, 15, false));
        QVERIFY(!StatCipher(p, p, 0, k, 15, false));
    }
};

QTEST_GUILESS_MAIN(TestStatCipher)
#include "tst_statcipher.moc"
