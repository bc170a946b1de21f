#pragma once

#include <QtTest>

#include "taxlines.h"

// The levy templates the tax line cases run on, and the cases themselves: a
// list of edits on the grid ("A0=100000" an amount on row 0, "P0=1000" a paid
// amount on row 0) and what every line and footer must show afterwards.

struct CaseTemplate {
    int code;
    QList<TaxTemplateRow> rows;
};

inline TaxTemplateRow caseRow(const char *xh, const char *zsxh, int formula, const char *rate, const char *share = "1")
{
    TaxTemplateRow r;
    r.XH = QString::fromLatin1(xh);
    r.ZSXH = QString::fromLatin1(zsxh);
    r.FSXH = r.XH == r.ZSXH ? QStringLiteral("0") : r.XH;
    r.JSGSBM = formula;
    r.DFJSBJ = r.XH == r.ZSXH ? 1 : 0;
    r.SL = Rate::parse(QString::fromLatin1(rate));
    r.BL = Rate::parse(QString::fromLatin1(share));
    return r;
}

// Template codes: 901 main 5% with 7% and 3% on its tax; 902 main 5% with a
// 1% line on 0.3 of its base; 903 main 3% with 7% on its tax; 904 main 5% alone.
inline QList<CaseTemplate> caseTemplates()
{
    return {
        {901, {caseRow("1", "1", 0, "0.05"), caseRow("2", "1", 1, "0.07"), caseRow("3", "1", 1, "0.03")}},
        {902, {caseRow("1", "1", 0, "0.05"), caseRow("2", "1", 12, "0.01", "0.3")}},
        {903, {caseRow("1", "1", 0, "0.03"), caseRow("2", "1", 1, "0.07")}},
        {904, {caseRow("1", "1", 0, "0.05")}},
    };
}

inline void addTaxLineCases()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QStringList>("YSSR");
    QTest::addColumn<QStringList>("YZSJ");
    QTest::addColumn<QString>("paidFooter");  // empty: not checked
    QTest::addColumn<QString>("dueFooter");
    QTest::addColumn<QString>("words");

    const QStringList first{"A0=100000"};
    QTest::newRow("main with two surcharges on its tax")
        << 901 << first << QStringList{"100000.00", "5000.00", "5000.00"} << QStringList{"5000.00", "350.00", "150.00"}
        << "0.00" << "5500.00" << QStringLiteral("伍仟伍佰圆整");
    QTest::newRow("paid on the main line moves the surcharge bases")
        << 901 << QStringList{"A0=100000", "P0=1000"} << QStringList{"100000.00", "4000.00", "4000.00"}
        << QStringList{"4000.00", "280.00", "120.00"} << "1000.00" << "4400.00" << QString();
    QTest::newRow("a main amount again resets what was paid")
        << 901 << QStringList{"A0=100000", "P0=1000", "A0=100000"} << QStringList{"100000.00", "5000.00", "5000.00"}
        << QStringList{"5000.00", "350.00", "150.00"} << "0.00" << "5500.00" << QString();
    QTest::newRow("0 on a main line with 20.00 paid")
        << 901 << QStringList{"A0=100000", "P0=20", "A0=0"} << QStringList{"0.00", "4980.00", "4980.00"}
        << QStringList{"-20.00", "348.60", "149.40"} << "20.00" << "478.00" << QString();
    QTest::newRow("a share of the main base")
        << 902 << first << QStringList{"100000.00", "30000.00"} << QStringList{"5000.00", "300.00"} << QString()
        << "5300.00" << QString();
    QTest::newRow("half a cent on the main tax and on the surcharge")
        << 903 << QStringList{"A0=16.50"} << QStringList{"16.50", "0.50"} << QStringList{"0.50", "0.04"} << QString()
        << "0.54" << QString();
    QTest::newRow("half a cent on a single line") << 904 << QStringList{"A0=12.50"} << QStringList{"12.50"}
                                                  << QStringList{"0.63"} << QString() << "0.63" << QStringLiteral("陆角叁分");
}
