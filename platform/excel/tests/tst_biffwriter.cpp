/*
 * Checks the record bytes against fixed hex texts, then the limits and failures that must raise
 * BiffError. The record functions are called directly; only the device test goes through
 * SheetWriter.
 */
#include <QtTest>

#include <QBuffer>

#include "biffwriter.h"

// The records of a bare BIFF worksheet, byte for byte, and what they refuse.
class TestBiffWriter : public QObject {
    Q_OBJECT
private slots:
    void records_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QByteArray>("hex");
        QTest::newRow("bof") << biff::BofRecord() << QByteArray("090808000000100000000000");
        QTest::newRow("eof") << biff::EofRecord() << QByteArray("0a000000");
        // Row 0x0102 must appear as 02 01, which a writer with the wrong byte order would fail.
        QTest::newRow("blank") << biff::BlankRecord(0x0102, 3) << QByteArray("010206000201030017" "00");
        QTest::newRow("ascii label") << biff::LabelRecord(1, 0, QStringLiteral("ab"))
                                     << QByteArray("04020a0001000000" "00000200" "6162");
        // One character but two GBK bytes, so the text length is 2 and the record length 10 (0a
        // 00).
        QTest::newRow("gbk label") << biff::LabelRecord(0, 0x1234, QStringLiteral("房"))
                                   << QByteArray("04020a0000003412" "00000200" "b7bf");
        QTest::newRow("spaces") << biff::LabelRecord(0, 0, QStringLiteral("  "))
                                << QByteArray("04020a0000000000" "00000200" "2020");
        QTest::newRow("last row") << biff::BlankRecord(0xFFFF, 0xFFFF) << QByteArray("01020600ffffffff1700");
    }
    void records()
    {
        QFETCH(QByteArray, record);
        QFETCH(QByteArray, hex);
        QCOMPARE(record.toHex(), hex);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("euro sign") << QStringLiteral("价格€");
        QTest::newRow("emoji") << QStringLiteral("a\U0001F600");
        // One byte beyond the limit; longestLabelFits covers the limit itself.
        QTest::newRow("too long") << QString(biff::kMaxLabelBytes + 1, QLatin1Char('x'));
    }
    void refusals()
    {
        QFETCH(QString, text);
        QVERIFY_THROWS_EXCEPTION(biff::BiffError, biff::LabelRecord(0, 0, text));
    }

    void longestLabelFits()
    {
        const QByteArray r = biff::LabelRecord(0, 0, QString(biff::kMaxLabelBytes, QLatin1Char('x')));
        // Bytes 2 and 3 hold the record length: 8 + 65527 = 65535, the largest 16-bit value.
        QCOMPARE(r.mid(2, 2).toHex(), QByteArray("ffff"));
        QCOMPARE(r.size(), 4 + 0xFFFF);
    }

    void deviceRefusingBytes()
    {
        QBuffer buffer;
        // A buffer opened for reading refuses the write, so the returned count cannot match the 12
        // bytes of BOF.
        buffer.open(QIODevice::ReadOnly);
        biff::SheetWriter writer(&buffer);
        QVERIFY_THROWS_EXCEPTION(biff::BiffError, writer.WriteBof());
    }
};

// No test here needs an application object or an event loop.
QTEST_APPLESS_MAIN(TestBiffWriter)
#include "tst_biffwriter.moc"
