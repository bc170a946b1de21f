/*
 * Checks the amount-to-words routines, the key filters, a few text and date helpers and the folder
 * copy against fixed expectations. Slots with a _data partner run once for each row of its table.
 * The amount tests send one value through both the double and the Money overload and demand equal
 * words, so the two must round alike; amounts too long for the words must throw. The slots share
 * no state, and only the folder test touches the disk, inside temporary directories.
 */
#include <limits>

#include <QtTest>

#include "publicfunctions.h"

// Amounts in words and the key filters: pure functions, no database.
class TestTextHelpers : public QObject {
    Q_OBJECT
private slots:
    void moneyToCapital_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "零";
        QTest::newRow("ten") << 10.0 << "壹拾圆整";
        // A run of zeros inside the number is spoken as a single 零, and 整 closes an amount that
        // has neither jiao nor fen.
        QTest::newRow("inner zero") << 1001.0 << "壹仟零壹圆整";
        // The missing jiao is marked by 零 when yuan stand before it; 0.05 has no yuan and
        // therefore gives just 伍分.
        QTest::newRow("cents after zero jiao") << 100.05 << "壹佰圆零伍分";
        QTest::newRow("jiao only") << 0.5 << "伍角";
        QTest::newRow("fen only") << 0.05 << "伍分";
        QTest::newRow("hundred million") << 100000000.0 << "壹亿圆整";
        QTest::newRow("negative") << -10.0 << "负壹拾圆整";
        QTest::newRow("wan") << 100000.0 << "壹拾万圆整";
        QTest::newRow("wan and units") << 10005.0 << "壹万零伍圆整";
        QTest::newRow("jiao and fen") << 1234.56 << "壹仟贰佰叁拾肆圆伍角陆分";
        // Read in groups of four: 12, 0034, 0005 and then .07. Each group that starts with a zero
        // takes one 零 before its first digit.
        QTest::newRow("large") << 1200340005.07 << "壹拾贰亿零叁拾肆万零伍圆零柒分";
        // The longest accepted length. The groups are 9, 0000, 0000, 0001; the empty ones vanish
        // into one 零, but 亿 must stay behind 万.
        QTest::newRow("thirteen digits") << 9000000000001.0 << "玖万亿零壹圆整";
    }
    void moneyToCapital()
    {
        QFETCH(double, amount);
        QFETCH(QString, text);
        QCOMPARE(MoneyToCapital(amount), text);
        // The exact amount gives the same words.
        QCOMPARE(MoneyToCapital(Money::parse(QString::number(amount, 'f', 2))), text);
    }

    // Beyond the words' range an amount is refused, never written with digits missing.
    void capitalWordsRefuseOutOfRange_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<bool>("digitsRoutine");  // MoneyToCapitalDigits, else MoneyToCapital
        QTest::newRow("14 digits") << 12345678901234.0 << false;
        // Thirteen digits as written, but rounding to fen gives 10000000000000.00, so the limit
        // has to be applied to the rounded amount.
        QTest::newRow("rounds up to 14 digits") << 9999999999999.996 << false;
        QTest::newRow("negative 14 digits") << -10000000000000.0 << false;
        QTest::newRow("huge") << 1e300 << false;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << false;
        // NaN compares false with every bound, so a simple "greater than the limit" test would let
        // it through.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << false;
        // This routine ends at twelve digits, one fewer than MoneyToCapital.
        QTest::newRow("digits: 13 digits") << 1234567890123.0 << true;
        QTest::newRow("digits: huge") << -1e200 << true;
    }
    void capitalWordsRefuseOutOfRange()
    {
        QFETCH(double, amount);
        QFETCH(bool, digitsRoutine);
        try {
            const QString words = digitsRoutine ? MoneyToCapitalDigits(amount) : MoneyToCapital(amount);
            QFAIL(qPrintable("not refused: " + words));
        } catch (const std::out_of_range &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QString("您输入的数据太大"));
        }
    }
    void exactAmountWordsRefuseOutOfRange()
    {
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, MoneyToCapital(Money::parse(QStringLiteral("-12345678901234"))));
        // .994 rounds down to .99 and stays within thirteen digits, unlike the .996 in the table
        // above.
        QCOMPARE(MoneyToCapital(Money::parse(QStringLiteral("9999999999999.994"))), MoneyToCapital(9999999999999.99));
        // Exactly half a fen is rounded away from zero: 0.625 becomes 0.63.
        QCOMPARE(MoneyToCapital(Money::parse(QStringLiteral("0.625"))), QStringLiteral("陆角叁分"));
    }

    // Here each place from the first non-zero digit down is written out, zeros included: 100
    // becomes 壹佰零拾零元零角零分. There is no closing 整.
    void moneyToCapitalDigits_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "零元零角零分";
        QTest::newRow("negative") << -5.0 << "负伍元零角零分";
        QTest::newRow("example") << 1234.5 << "壹千贰佰叁拾肆元伍角零分";
        QTest::newRow("whole") << 100.0 << "壹佰零拾零元零角零分";
        QTest::newRow("cents only") << 0.07 << "零元零角柒分";
        QTest::newRow("twelve digits") << 123456789012.0 << "壹千贰佰叁十肆亿伍千陆佰柒拾捌万玖千零佰壹拾贰元零角零分";
    }
    void moneyToCapitalDigits()
    {
        QFETCH(double, amount);
        QFETCH(QString, text);
        QCOMPARE(MoneyToCapitalDigits(amount), text);
        // The exact amount gives the same words.
        QCOMPARE(MoneyToCapitalDigits(Money::parse(QString::number(amount, 'f', 2))), text);
    }
    void moneyToCapitalDigitsExact()
    {
        QCOMPARE(MoneyToCapitalDigits(Money::parse(QStringLiteral("100.005"))), QStringLiteral("壹佰零拾零元零角壹分"));
        // Rounds to zero, and the sign goes with it: no 负 before a zero amount.
        QCOMPARE(MoneyToCapitalDigits(Money::parse(QStringLiteral("-0.0049"))), QStringLiteral("零元零角零分"));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, MoneyToCapitalDigits(Money::parse(QStringLiteral("1234567890123"))));
    }

    // The caret is the position where the key would be inserted, counted before the key takes
    // effect.
    void moneyKey_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QChar>("key");
        QTest::addColumn<bool>("passes");
        QTest::newRow("third decimal at end") << "12.34" << 5 << QChar('5') << false;
        // The text already has two decimals, but the digit lands before the point and gives
        // 152.34, so it passes; at caret 5 it would be a third decimal.
        QTest::newRow("digit before point") << "12.34" << 1 << QChar('5') << true;
        QTest::newRow("second decimal") << "12.3" << 4 << QChar('5') << true;
        QTest::newRow("minus in middle") << "123" << 1 << QChar('-') << false;
        QTest::newRow("minus at start") << "123" << 0 << QChar('-') << true;
        QTest::newRow("second minus") << "-123" << 0 << QChar('-') << false;
        QTest::newRow("second point") << "1.2" << 3 << QChar('.') << false;
        QTest::newRow("letter") << "1" << 1 << QChar('a') << false;
        // Control keys pass whatever the text holds, otherwise a full field could not be corrected
        // or copied.
        QTest::newRow("backspace") << "12.34" << 5 << QChar(kBackspace) << true;
        QTest::newRow("ctrl c") << "12.34" << 5 << QChar(kCtrlC) << true;
        QTest::newRow("ctrl a") << "12.34" << 5 << QChar(kCtrlA) << true;
    }
    void moneyKey()
    {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(QChar, key);
        QFETCH(bool, passes);
        // A refused key comes back as a different character, so comparing the result with the key
        // yields pass or refuse.
        QCOMPARE(FilterMoneyKey(text, caret, key) == key, passes);
    }

    void otherKeys()
    {
        const QString twenty(20, QLatin1Char('A'));
        QCOMPARE(FilterCodeKey(twenty, QChar('b')), QChar(0));
        // Twenty characters is the full length; a further letter is refused but deleting must
        // still work.
        QCOMPARE(FilterCodeKey(twenty, QChar(kBackspace)), QChar(kBackspace));
        QCOMPARE(FilterCodeKey("AB", QChar('-')), QChar('-'));
        QCOMPARE(FilterCodeKey("AB", QChar('_')), QChar(0));
        QCOMPARE(FilterDigitKey(QChar('7')), QChar('7'));
        QCOMPARE(FilterDigitKey(QChar('.')), QChar(0));
        // six decimals at most behind the point
        QCOMPARE(FilterDecimalKey("1.12345", 7, QChar('6')), QChar('6'));
        QCOMPARE(FilterDecimalKey("1.123456", 8, QChar('7')), QChar(0));
        // Unlike FilterMoneyKey, this filter lets a minus through in the middle of the text.
        QCOMPARE(FilterDecimalKey("12", 1, QChar('-')), QChar('-'));
    }

    void textsAndDates()
    {
        QCOMPARE(SqlQuote("it's"), QString("'it''s'"));
        QCOMPARE(WrapInTransaction("x;"), QString(" begin ;x;  "));
        // Empty SQL stays empty, so no transaction is begun for nothing.
        QCOMPARE(WrapInTransaction(""), QString(""));
        QCOMPARE(RemoveCommas("1,234,567.00"), QString("1234567.00"));
        QCOMPARE(FirstWord("  ab cd "), QString("ab"));
        QCOMPARE(FirstWord("abc"), QString("abc"));
        QCOMPARE(IntDateToStr(20240229), QString("2024-02-29"));
        // Dates are packed as year * 10000 + month * 100 + day: 20240000 + 200 + 29.
        QCOMPARE(DateToInt(QDate(2024, 2, 29)), 20240229);
        QCOMPARE(IntToDate(20240229), QDate(2024, 2, 29));
        // 2023 is not a leap year; an impossible day throws instead of giving an invalid QDate.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, IntToDate(20230229));
        // The ending is compared without regard to case, so C counts as the wanted c and nothing
        // is added.
        QCOMPARE(EnsureTrailingChar("abC", 'c'), QString("abC"));
        QCOMPARE(EnsureTrailingChar("ab", 'c'), QString("abc"));
    }

    void copyFolderKeepsExistingWithoutOverwrite()
    {
        QTemporaryDir src, dst;
        auto write = [](const QString &path, const QByteArray &data) {
            // Creates the parent folders first, since QFile::open does not make sub or out by
            // itself.
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(data);
        };
        write(src.filePath("a.txt"), "new");
        write(src.filePath("sub/b.txt"), "b");
        write(dst.filePath("out/a.txt"), "old");
        // Skipping the existing a.txt still counts as success, and the missing sub/b.txt is copied
        // all the same.
        QVERIFY(CopyFolder(src.path(), dst.filePath("out"), false));
        QFile a(dst.filePath("out/a.txt"));
        QVERIFY(a.open(QIODevice::ReadOnly));
        QCOMPARE(a.readAll(), QByteArray("old"));
        QVERIFY(QFile::exists(dst.filePath("out/sub/b.txt")));
        QVERIFY(CopyFolder(src.path(), dst.filePath("out"), true));
        // An open QFile cannot be opened again; reopening also starts reading from the beginning.
        a.close();
        QVERIFY(a.open(QIODevice::ReadOnly));
        QCOMPARE(a.readAll(), QByteArray("new"));
    }
};

QTEST_MAIN(TestTextHelpers)
#include "tst_texthelpers.moc"
