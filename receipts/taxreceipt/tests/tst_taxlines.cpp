/*
 * Drives the tax line model without a window: it loads template rows, plays edits onto them and
 * compares bases, dues and footers as text. In the table-driven cases apply() takes the part of
 * the grid, reloading the template whenever the model asks for it after an amount edit. The other
 * slots cover what a reload keeps, how settings are read and how amounts are written. No slot
 * depends on another, as each model is local to its slot.
 */
#include <QtTest>

#include "taxlinecases.h"
#include "taxlines.h"
#include "taxreceiptdata.h"

// The tax lines without a window: templates, dependent lines, paid amounts
// and footers, exact to the cent.
class TestTaxLines : public QObject {
    Q_OBJECT

    static QList<TaxTemplateRow> rowsOf(int code)
    {
        // A code without a template falls through to an empty list, which loads as a model with no
        // lines.
        for (const CaseTemplate &t : caseTemplates())
            if (t.code == code)
                return t.rows;
        return {};
    }

    // An edit as the grid handler makes it.
    static void apply(TaxLineModel &model, int code, const QString &edit)
    {
        // An edit reads as letter, zero-based row, equals sign, value: "A2=200" sets the base of
        // row 2 to 200. Any letter other than A edits the paid amount.
        const int row = edit.mid(1, edit.indexOf(u'=') - 1).toInt();
        const Money value = Money::parse(edit.mid(edit.indexOf(u'=') + 1));
        if (edit.startsWith(u'A')) {
            // A true result means the lines must be loaded again, with the new amount and the
            // edited line's group, so that dependent lines are worked out anew.
            if (model.AmountEdited(row, value))
                model.Load(rowsOf(code), QString::number(code), value, model.line(row).ZSXH);
        } else {
            model.PaidEdited(row, value);
        }
    }

private slots:
    void lines_data() { addTaxLineCases(); }
    void lines()
    {
        QFETCH(int, code);
        QFETCH(QStringList, edits);
        QFETCH(QStringList, YSSR);
        QFETCH(QStringList, YZSJ);
        QFETCH(QString, paidFooter);
        QFETCH(QString, dueFooter);
        QFETCH(QString, words);

        TaxLineModel model;
        model.Load(rowsOf(code), QString::number(code), Money(), QString());
        QCOMPARE(model.count(), rowsOf(code).size());
        // Edits run in the order given, each on the result of the one before.
        for (const QString &edit : edits)
            apply(model, code, edit);
        QStringList bases, dues;
        for (const TaxLine &l : model.lines()) {
            // A line without a base is compared as zero, so the expected list still needs an entry
            // for it.
            bases << PlainMoneyText(l.YSSR.value_or(Money()));
            dues << PlainMoneyText(l.YZSJ);
        }
        QCOMPARE(bases, YSSR);
        QCOMPARE(dues, YZSJ);
        // An empty expected text means the case makes no claim about this footer; the words below
        // work the same way, but the due footer is compared in every case.
        if (!paidFooter.isEmpty())
            QCOMPARE(PlainMoneyText(model.totalPaid()), paidFooter);
        QCOMPARE(PlainMoneyText(model.totalDue()), dueFooter);
        if (!words.isEmpty())
            QCOMPARE(TotalInWords(model.totalDue()), words);
    }

    // Loading "0" keeps the amounts by position; another amount keeps the
    // lines outside the edited group by their number.
    void amountsSurviveReload()
    {
        // The first two rows share group 1, and the third stands alone in group 3. The second
        // row's base follows the first row's tax: 1000 x 0.05 = 50.00.
        QList<TaxTemplateRow> rows{caseRow("1", "1", 0, "0.05"), caseRow("2", "1", 1, "0.07"),
                                   caseRow("3", "3", 0, "0.03")};
        TaxLineModel model;
        model.Load(rows, QStringLiteral("7"), Money(), QString());
        QVERIFY(model.AmountEdited(2, Money::fromYuan(200)));
        // Reloads for group 3 only: 200 x 0.03 = 6.00, while the dependent line of group 1 stays
        // at zero.
        model.Load(rows, QStringLiteral("7"), Money::fromYuan(200), QStringLiteral("3"));
        QCOMPARE(PlainMoneyText(model.line(2).YZSJ), QStringLiteral("6.00"));
        QVERIFY(model.line(1).YSSR->isZero());
        QVERIFY(model.AmountEdited(0, Money::fromYuan(1000)));
        model.Load(rows, QStringLiteral("7"), Money::fromYuan(1000), QStringLiteral("1"));
        QCOMPARE(PlainMoneyText(*model.line(1).YSSR), QStringLiteral("50.00"));
        QCOMPARE(PlainMoneyText(*model.line(2).YSSR), QStringLiteral("200.00"));
        QCOMPARE(PlainMoneyText(model.line(2).YZSJ), QStringLiteral("6.00"));
        model.Load(rows, QStringLiteral("7"), Money(), QString());
        QCOMPARE(PlainMoneyText(*model.line(0).YSSR), QStringLiteral("1000.00"));

        // The registered tax kinds compute no bases: the other lines keep theirs.
        model.AmountEdited(0, Money::fromYuan(500));
        // With an ordinary template the second base would become 500 x 0.05 = 25.00; here it keeps
        // 50.00, and only the edited line's own tax is worked out.
        model.Load(rows, kRegisteredKindsTemplate, Money::fromYuan(500), QStringLiteral("1"));
        QCOMPARE(PlainMoneyText(*model.line(0).YSSR), QStringLiteral("500.00"));
        QCOMPARE(PlainMoneyText(*model.line(1).YSSR), QStringLiteral("50.00"));
        QCOMPARE(PlainMoneyText(model.line(0).YZSJ), QStringLiteral("25.00"));
    }

    // Settings from the bureau are read as numbers or not at all.
    void settings()
    {
        // Spaces around a number are accepted, but one bad entry, a zero or a gap empties the
        // whole list instead of being skipped.
        QCOMPARE(ParseTemplateCodeList(QStringLiteral(" 3, 5 ")), (QList<qint64>{3, 5}));
        QVERIFY(ParseTemplateCodeList(QStringLiteral("3) or (1=1")).isEmpty());
        QVERIFY(ParseTemplateCodeList(QStringLiteral("0")).isEmpty());
        QVERIFY(ParseTemplateCodeList(QStringLiteral("3,,5")).isEmpty());
        QCOMPARE(IssuingDaysLimit(QStringLiteral("15")), 15);
        // A limit that is not a whole number becomes 0, as does plain text.
        QCOMPARE(IssuingDaysLimit(QStringLiteral("1.5")), 0);
        QCOMPARE(IssuingDaysLimit(QStringLiteral("abc")), 0);
        QVERIFY(IssuingPeriodAllows(20260301, 20260301, 0));
        QVERIFY(!IssuingPeriodAllows(20260301, 20260228, 0));
        // Days are counted on the calendar: 15 February to 1 March 2026 is 14 days, just within
        // the limit, though the two numbers differ by 86. A date of 0 is refused however large the
        // limit.
        QVERIFY(IssuingPeriodAllows(20260301, 20260215, 14));
        QVERIFY(!IssuingPeriodAllows(20260301, 0, 100));
    }

    void footerTexts()
    {
        // Group commas are understood and texts that are not numbers add nothing: 1234.50 - 0.50 =
        // 1234.00, written without grouping.
        QCOMPARE(FooterTotal({QStringLiteral("1,234.50"), QStringLiteral("x"), QString(), QStringLiteral("-0.50")}),
                 QStringLiteral("1234.00"));
        QCOMPARE(GroupedMoneyText(Money::parse(QStringLiteral("-1234567.5"))), QStringLiteral("-1,234,567.50"));
        QCOMPARE(RateText(Rate::parse(QStringLiteral("0.070000"))), QStringLiteral("0.07"));
        QCOMPARE(RateText(Rate::parse(QStringLiteral("3"))), QStringLiteral("3"));
        // A zero total has no wording at all, not a word for zero.
        QCOMPARE(TotalInWords(Money()), QString());
    }
};

// Runs on a core application without a GUI, so nothing tested here may create a widget.
QTEST_GUILESS_MAIN(TestTaxLines)
#include "tst_taxlines.moc"
