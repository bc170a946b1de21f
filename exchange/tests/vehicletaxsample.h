#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

// The vehicle-tax sheet as the tests fill it: column numbers as the entries
// name them, and a row that passes every check.

enum VehicleTaxColumn { BXDH = 1, NSRSBH, ZJBM, ZJBH, NSRMC, CCH, CJH, FDJHM, CPXH, BXBLRQ, CCLXBM, ZSPMBM, PL,
                        HDZKRS, ZZDW, JSRQ, SSQSRQ, SSZZRQ, DWSE, YNSE, YHXMBM, MZSE, JMSE, JMSPZH, YJSE, SPH, DNYJ,
                        DBSE, DSSKYZNJ, ZNJ };

// A person's car, January to March at 360 a year, with serial number serial
// and the given cells changed.
inline QStringList ValidVehicleTaxRow(int serial, const QList<std::pair<int, QString>> &changes = {})
{
    QStringList c(31);
    c[0] = QString::number(serial);
    c[BXDH] = QStringLiteral("PDAA2025%1").arg(serial, 3, 10, QLatin1Char('0'));
    c[ZJBM] = QStringLiteral("10");
    c[ZJBH] = QStringLiteral("110101199001011234");
    c[NSRMC] = QStringLiteral("张三");
    c[CCH] = QStringLiteral("京A12345");
    c[CJH] = QStringLiteral("LVSHCAMB1CE012345");
    c[FDJHM] = QStringLiteral("E123456");
    c[CPXH] = QStringLiteral("大众FV7160");
    c[BXBLRQ] = QStringLiteral("20240115");
    c[CCLXBM] = QStringLiteral("乘用车");
    c[ZSPMBM] = QStringLiteral("1116102");
    c[PL] = QStringLiteral("1.6");
    c[HDZKRS] = QStringLiteral("5");
    c[ZZDW] = QStringLiteral("1.2");
    c[JSRQ] = QStringLiteral("20250110");
    c[SSQSRQ] = QStringLiteral("20250101");
    c[SSZZRQ] = QStringLiteral("20250331");
    c[DWSE] = QStringLiteral("360");
    c[YNSE] = QStringLiteral("90");
    c[YJSE] = QStringLiteral("0");
    c[DNYJ] = QStringLiteral("90");
    c[DBSE] = QStringLiteral("0");
    c[DSSKYZNJ] = QStringLiteral("90");
    for (const auto &[column, value] : changes)
        c[column] = value;
    return c;
}
