/*
 * Checks text routines that take plain strings and hand back lists, numbers or codes, mostly as
 * tables with one row for each rule or boundary. Results often come through reference parameters,
 * so the tests preset them with a recognisable value and can tell "left alone" from "written". Bad
 * input is answered in different ways, which the tests keep apart: a false result, a 0 code, a
 * message box or std::invalid_argument. Only the vehicle list is state that lasts between calls.
 */
#include <stdexcept>

#include <QtTest>

#include "messages.h"
#include "texthelpers.h"

// Splitting and named values, amounts in capital words, identity card numbers,
// pinyin initials and vehicle kinds: pure functions, no database.
class TestTextRoutines : public QObject {
    Q_OBJECT
private slots:
    void splitString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QStringList>("parts");
        // One leading separator is dropped, so the row starts with A and not with an empty field.
        QTest::newRow("selection row") << "|A|1|B|2" << "|" << QStringList{"A", "1", "B", "2"};
        QTest::newRow("empty last field") << "a,b," << "," << QStringList{"a", "b", ""};
        QTest::newRow("empty inner field") << "a,,b" << "," << QStringList{"a", "", "b"};
        // Text without a separator gives an empty list, not a list holding the whole text.
        QTest::newRow("no separator") << "abc" << "," << QStringList{};
        QTest::newRow("empty text") << "" << "|" << QStringList{};
        // Text of blanks alone counts as empty, even though the separator here is a blank and
        // occurs three times.
        QTest::newRow("blank text") << "   " << " " << QStringList{};
        // The leading separator is dropped and what follows it is one empty field; empty text, in
        // contrast, gives no field at all.
        QTest::newRow("separator alone") << "|" << "|" << QStringList{""};
        QTest::newRow("only one leading separator dropped") << "||x" << "|" << QStringList{"", "x"};
        QTest::newRow("long separator, untrimmed") << "a ## b##c" << "##" << QStringList{"a ", " b", "c"};
    }
    void splitString()
    {
        QFETCH(QString, text);
        QFETCH(QString, separator);
        QFETCH(QStringList, parts);
        QCOMPARE(SplitString(text, separator), parts);
    }

    void getNamedValue()
    {
        // Names and values alternate; the closing separator gives ZJH an empty value, so here it
        // is not the last element.
        const TDynamicString row = SplitString("|QYNM|0001|XM|张三|ZJH|", "|");
        QString value = "old";
        QVERIFY(GetNamedValue("qynm", row, value));
        QCOMPARE(value, QString("0001"));
        // a name found only as the last element leaves the value alone
        value = "old";
        // Without the closing separator nothing follows ZJH, so there is no value to return.
        QVERIFY(!GetNamedValue("ZJH", SplitString("|XM|a|ZJH", "|"), value));
        QCOMPARE(value, QString("old"));
        QVERIFY(!GetNamedValue("nothing", row, value));
        QCOMPARE(value, QString("old"));
        // values take part in the search: the value "ZJH" of XM is found first
        QVERIFY(GetNamedValue("ZJH", SplitString("|XM|ZJH|ZJH|123", "|"), value));
        // The elements are XM, ZJH, ZJH, 123. The search stops at index 1 and returns index 2, so
        // 123 is not reached.
        QCOMPARE(value, QString("ZJH"));
        // only A-Z fold: a full-width letter is another character
        QVERIFY(!GetNamedValue("ｑynm", row, value));
    }

    void trimSeparatorAndMoneyStr()
    {
        QCOMPARE(TrimSeparator(",a,b,", ","), QString("a,b"));
        QCOMPARE(TrimSeparator("a", ","), QString("a"));
        // At most one separator goes from each end; the inner ones of a double pair stay.
        QCOMPARE(TrimSeparator(",,a,,", ","), QString(",a,"));
        QCOMPARE(TrimSeparator(",a,", ""), QString(",a,"));
        // The result is in ten-thousandths: .5 becomes 5000 and 12 becomes 120000. An empty
        // integer part or an empty fraction counts as zero.
        QCOMPARE(MoneyStrToCurr(".5"), qint64(5000));
        QCOMPARE(MoneyStrToCurr("12"), qint64(120000));
        // Decimals after the second are cut: 1.239 becomes 1.23, thus 12300.
        QCOMPARE(MoneyStrToCurr("1.239"), qint64(12300));
        QCOMPARE(MoneyStrToCurr("12."), qint64(120000));
        // The integer part may reach the largest signed 32-bit number; one more throws rather than
        // wrapping round.
        QCOMPARE(MoneyStrToCurr("2147483647.99"), qint64(21474836479900));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, MoneyStrToCurr("2147483648"));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, MoneyStrToCurr("1x.5"));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, MoneyStrToCurr("1.x"));
    }

    void moneyTextToCapital_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("words");
        QTest::newRow("0") << "0" << "零元整";
        QTest::newRow("1234.56") << "1234.56" << "壹仟贰佰叁拾肆元伍角陆分";
        QTest::newRow("10.5") << "10.5" << "壹拾元伍角";
        // 100 and 10000 yuan take a 零 before the jiao, while 10 and 101 yuan do not.
        QTest::newRow("100.5") << "100.5" << "壹佰元零伍角";
        QTest::newRow("101.5") << "101.5" << "壹佰零壹元伍角";
        QTest::newRow("1000.01") << "1000.01" << "壹仟元零壹分";
        QTest::newRow("10000.10") << "10000.10" << "壹万元零壹角";
        QTest::newRow("20005.07") << "20005.07" << "贰万零伍元零柒分";
        QTest::newRow("100001") << "100001" << "壹拾万零壹元整";
        // In groups of four: 1, 0001, 0000. The zeros before the 1 give one 零, and the last group
        // leaves no trace.
        QTest::newRow("100010000") << "100010000" << "壹亿零壹万元整";
        QTest::newRow("1000000000") << "1000000000" << "壹拾亿元整";
        QTest::newRow("-12.3") << "-12.3" << "负壹拾贰元叁角";
        QTest::newRow("2147483647") << "2147483647" << "贰拾壹亿肆仟柒佰肆拾捌万叁仟陆佰肆拾柒元整";
        // Unlike MoneyToCapital, which rounds, this routine drops what lies behind the fen.
        QTest::newRow("fraction cut, not rounded") << "3.999" << "叁元玖角玖分";
        // Cut to two decimals this is zero, so 负 is left out.
        QTest::newRow("tiny negative is zero") << "-0.001" << "零元整";
        QTest::newRow("below one yuan") << "0.5" << "伍角";
        QTest::newRow("fen only") << "0.05" << "伍分";
        QTest::newRow("negative below one yuan") << "-0.56" << "负伍角陆分";
    }
    void moneyTextToCapital()
    {
        QFETCH(QString, amount);
        QFETCH(QString, words);
        ui::ScriptedMessages boxes;
        // Preset so that a call which returned true without writing the words would be noticed.
        QString out = "before";
        QVERIFY(MoneyTextToCapital(amount, out));
        QCOMPARE(out, words);
        QVERIFY(boxes.texts().isEmpty());
    }

    void moneyTextToCapitalOutOfRange()
    {
        ui::ScriptedMessages boxes;
        // Too large a number is refused with a box and false while the output keeps its old text.
        // Exponent notation such as 1e20 is still read as a number, so it lands here and not in
        // the exception used for 12元.
        const QStringList amounts = {"2147483648", "-2147483648.5", "1e20", "-123456789012345678", "-1e20"};
        for (const QString &amount : amounts) {
            QString out = "before";
            QVERIFY2(!MoneyTextToCapital(amount, out), qPrintable(amount));
            QCOMPARE(out, QString("before"));
        }
        // Builds a list with the same text once for each amount: one box for every refused call.
        QCOMPARE(boxes.texts(), QStringList(amounts.size(), "您输入的数据太大"));
        QCOMPARE(boxes.shown().first().caption, QString("信息提示"));
        QString out;
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, MoneyTextToCapital("12元", out));
    }

    void parseIdCardNo_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("birth");
        QTest::addColumn<int>("sex");
        // With 18 characters the birth date is taken from the 7th to the 14th and the sex from the
        // 17th: 2 is even and gives 0, an odd digit gives 1.
        QTest::newRow("18, even sex digit") << "11010519491231002X" << true << 19491231 << 0;
        QTest::newRow("18, odd sex digit") << "440301200002291234" << true << 20000229 << 1;
        QTest::newRow("18, check letter X") << "11010519800101001X" << true << 19800101 << 1;
        // Fifteen characters carry a two-digit year: 30 to 99 belong to the 1900s, 00 to 29 to the
        // 2000s. The last digit decides the sex.
        QTest::newRow("15, year 30 is 1930") << "110105300101123" << true << 19300101 << 1;
        QTest::newRow("15, year 29 is 2029") << "110105290101124" << true << 20290101 << 0;
        QTest::newRow("15, year 99") << "110105991231125" << true << 19991231 << 1;
        QTest::newRow("17 characters") << "11010519491231002" << false << 0 << 0;
        QTest::newRow("16 characters") << "1101051949123100" << false << 0 << 0;
        QTest::newRow("empty") << "" << false << 0 << 0;
        // 1900 is divisible by 100 but not by 400, so it had no 29 February.
        QTest::newRow("impossible date") << "110105190002291234" << false << 0 << 0;
        QTest::newRow("letter in the date") << "1101051949A231002X" << false << 0 << 0;
        QTest::newRow("letter as sex digit") << "1101051949123100AX" << false << 0 << 0;
        QTest::newRow("15, letter in the year") << "1101053A0101123" << false << 0 << 0;
    }
    void parseIdCardNo()
    {
        QFETCH(QString, number);
        QFETCH(bool, ok);
        QFETCH(int, birth);
        QFETCH(int, sex);
        // Starting from -1 shows that a failed call sets both outputs to 0 and does not leave them
        // untouched.
        int outBirth = -1, outSex = -1;
        QCOMPARE(ParseIdCardNo(number, outBirth, outSex), ok);
        QCOMPARE(outBirth, birth);
        QCOMPARE(outSex, sex);
    }

    // Common characters are ordered by pinyin in the GB encoding, so the first and last character
    // of a letter test the edges of its range. I, U and V have no rows because no pinyin syllable
    // starts with them.
    void pinyinInitial_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("upper");
        QTest::newRow("first of A") << "啊" << int('A');
        // Only the first character decides; the second is ignored.
        QTest::newRow("last of A") << "澳门" << int('A');
        QTest::newRow("B") << "八" << int('B');
        QTest::newRow("last of B") << "簿" << int('B');
        QTest::newRow("C") << "才" << int('C');
        QTest::newRow("last of C") << "错" << int('C');
        QTest::newRow("first of D") << "搭" << int('D');
        QTest::newRow("D") << "大" << int('D');
        QTest::newRow("E") << "蛾" << int('E');
        QTest::newRow("F") << "发" << int('F');
        QTest::newRow("G") << "国" << int('G');
        QTest::newRow("H") << "哈" << int('H');
        QTest::newRow("J") << "击" << int('J');
        QTest::newRow("K") << "开" << int('K');
        QTest::newRow("L") << "来" << int('L');
        QTest::newRow("M") << "马" << int('M');
        QTest::newRow("N") << "你" << int('N');
        QTest::newRow("O") << "哦" << int('O');
        QTest::newRow("P") << "怕" << int('P');
        QTest::newRow("Q") << "去" << int('Q');
        QTest::newRow("R") << "人" << int('R');
        QTest::newRow("S") << "三" << int('S');
        QTest::newRow("T") << "他" << int('T');
        QTest::newRow("W") << "我" << int('W');
        QTest::newRow("X") << "学" << int('X');
        QTest::newRow("first of Y") << "压" << int('Y');
        QTest::newRow("Z") << "在" << int('Z');
        QTest::newRow("last of Z") << "座" << int('Z');
        // Level-2 characters are not sorted by pinyin, so no initial can be derived and the result
        // is 0.
        QTest::newRow("level-2 character") << "亍" << 0;
        QTest::newRow("latin text") << "A123" << 0;
        QTest::newRow("latin before Chinese") << "A学" << 0;
        QTest::newRow("outside GBK") << "€" << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void pinyinInitial()
    {
        QFETCH(QString, text);
        QFETCH(int, upper);
        QCOMPARE(PinyinInitial(text, true), upper);
        // Lower case is the upper code plus 32, as 65 becomes 97. The sum also applies where no
        // initial was found, giving 32; only empty text gives 0.
        QCOMPARE(PinyinInitial(text, false), text.isEmpty() ? 0 : upper + 32);
    }

    void vehicleKinds()
    {
        QString name = "摩托车";
        QCOMPARE(GetVehicleKindCode(name), QString("0"));  // the list starts empty
        FillVehicleKinds();
        // The second call must not append the kinds again; the size checked next stays at six.
        FillVehicleKinds();
        QCOMPARE(VehicleKindList.size(), 6);
        QCOMPARE(GetVehicleKindCode(name), QString("242"));
        // The name is passed by reference and trimmed in place, which the comparison after the
        // lookup relies on.
        name = "  挂车 ";
        QCOMPARE(GetVehicleKindCode(name), QString("254"));
        QCOMPARE(name, QString("挂车"));
        name = "拖拉机";
        QCOMPARE(GetVehicleKindCode(name), QString("0"));
        name = "乘用车";
        QCOMPARE(GetVehicleKindCode(name), QString("251"));
        // Nothing is left after trimming, and the answer is the same "0" as for an unknown kind.
        name = "  ";
        QCOMPARE(GetVehicleKindCode(name), QString("0"));
    }
};

// Runs with a QCoreApplication only: the routines need no windows, and ScriptedMessages takes the
// boxes.
QTEST_GUILESS_MAIN(TestTextRoutines)
#include "tst_textroutines.moc"
