#include "upublic.h"

#include <stdexcept>

#include <QDate>
#include <QLocale>
#include <QRegularExpression>

#include "datamodule.h"
#include "mysqlquery.h"
#include "publicfunctions.h"
#include "servertime.h"
#include "sysparams.h"

namespace {

bool isIdentifier(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

QString identifier(const QString &name)
{
    if (!isIdentifier(name))
        throw std::invalid_argument("not a column or table name: " + name.toStdString());
    return name;
}

// "8", "12": a trimmed whole number, so it can be bound as one.
bool wholeNumber(const QString &text, qint64 &value)
{
    bool ok = false;
    value = text.trimmed().toLongLong(&ok);
    return ok;
}

}  // namespace

bool CheckInvoiceNoInStock(const QString &pjlx, const QString &pjbm, const QString &zgbm, const QString &segmentStart,
                           const QString &number, QString &zzhm)
{
    if (!DM)
        return false;
    try {
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        q.SetSQL(QStringLiteral("select ZZHM from BDC_PJDT where PJLX=:PJLX and PJBM=:PJBM and ZGBM=:ZGBM and QSHM=:QSHM "
                                "and QSHM<=:HM and ZZHM>=:HM"));
        q.SetParam(QStringLiteral("PJLX"), pjlx.trimmed());
        q.SetParam(QStringLiteral("PJBM"), pjbm.trimmed());
        q.SetParam(QStringLiteral("ZGBM"), zgbm.trimmed());
        q.SetParam(QStringLiteral("QSHM"), segmentStart.trimmed());
        q.SetParam(QStringLiteral("HM"), number.trimmed());
        q.Open();
        if (q.IsEmpty())
            return false;
        zzhm = q.FieldByName(QStringLiteral("ZZHM")).AsString();
        return true;
    } catch (const DbError &) {
        return false;
    }
}

bool CheckMonthlyIssueLimit(int kind, const Money &amount, TMySQLQuery *inTransaction)
{
    if (!DM || (kind != 1 && kind != 2))
        return false;
    const QString key = kind == 1 ? QStringLiteral("bdczkje") : QStringLiteral("jzyzkje");
    try {
        TMySQLQuery own(&DM->mysqlsrvrSelect);
        TMySQLQuery q(inTransaction ? inTransaction->Server() : &DM->mysqlsrvrSelect);
        if (inTransaction) {
            q.SetSQL(QStringLiteral("select BLZ from BM_XTQXKZ where MKBM=400 and BLBM=:BLBM for update"));
            q.SetParam(QStringLiteral("BLBM"), key);
            q.Open();
        }
        const QString month = GetServerDate().left(6);
        if (month.size() != 6)
            return false;
        // a missing limit reads as 0 and refuses every positive amount
        Money limit;
        if (!Money::tryParse(GetSysParam(400, key), limit))
            return false;
        q.SetSQL(QStringLiteral("select cast(ifnull(sum(m.JE),0) as decimal(20,4)) as JE from FP_BDC_PMMX m "
                                "join FP_BDC_ZB z on z.FPHM=m.FPHM and z.FPBM=m.FPBM and z.ZGBM=m.ZGBM "
                                "where z.KPBJ=3 and z.ZFBJ=0 and ")
                 + (kind == 1 ? QStringLiteral("z.XMLB<200") : QStringLiteral("z.XMLB=200"))
                 + QStringLiteral(" and left(z.CZRQ,6)=:YM"));
        q.SetParam(QStringLiteral("YM"), month);
        q.Open();
        const Money total = Money::parseOrZero(q.FieldByName(QStringLiteral("JE")).AsString());
        return total + amount <= limit;
    } catch (const DbError &) {
        return false;
    } catch (const std::exception &) {
        return false;
    }
}

int GetNextSerialNo(TMySQLServer &server, const QString &field, const QString &table, const KeyValues &keys)
{
    QString sql = QStringLiteral("select ifnull(max(%1),0) as N from %2").arg(identifier(field), identifier(table));
    for (int i = 0; i < keys.size(); ++i)
        sql += (i == 0 ? QStringLiteral(" where ") : QStringLiteral(" and "))
               + QStringLiteral("%1=:K%2").arg(identifier(keys[i].first)).arg(i);
    TMySQLQuery q(&server);
    q.SetSQL(sql);
    for (int i = 0; i < keys.size(); ++i)
        q.SetParam(QStringLiteral("K%1").arg(i), keys[i].second);
    q.Open();
    const qint64 highest = q.IsEmpty() ? 0 : q.FieldByName(QStringLiteral("N")).AsLargeInt();
    return highest <= 0 ? 1 : int(highest + 1);
}

namespace {

// The invoice key bound as three whole numbers; false when one is no number.
bool bindInvoiceKey(TMySQLQuery &q, const QString &fphm, const QString &fpbm, const QString &zgbm)
{
    qint64 a = 0, b = 0, c = 0;
    if (!wholeNumber(fphm, a) || !wholeNumber(fpbm, b) || !wholeNumber(zgbm, c))
        return false;
    q.SetParam(QStringLiteral("FPHM"), a);
    q.SetParam(QStringLiteral("FPBM"), b);
    q.SetParam(QStringLiteral("ZGBM"), c);
    return true;
}

}  // namespace

int GetInvoiceTransferState(const QString &fphm, const QString &fpbm, const QString &zgbm)
{
    if (!DM)
        return -1;
    try {
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        q.SetSQL(QStringLiteral("select CSBJ from FP_BDC_ZB where FPHM=:FPHM and FPBM=:FPBM and ZGBM=:ZGBM"));
        if (!bindInvoiceKey(q, fphm, fpbm, zgbm))
            return -1;
        q.Open();
        return q.IsEmpty() ? -1 : q.FieldByName(QStringLiteral("CSBJ")).AsInteger();
    } catch (const DbError &) {
        return -1;
    }
}

QString GetInvoiceDateText(const QString &fphm, const QString &fpbm, const QString &zgbm)
{
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    q.SetSQL(QStringLiteral("select CZRQ from FP_BDC_ZB where FPHM=:FPHM and FPBM=:FPBM and ZGBM=:ZGBM"));
    if (!bindInvoiceKey(q, fphm, fpbm, zgbm))
        return QString();
    q.Open();
    if (q.IsEmpty())
        return QString();
    const QString d = q.FieldByName(QStringLiteral("CZRQ")).AsString();
    if (d.size() != 8)
        return QString();
    return d.left(4) + QStringLiteral("年") + d.mid(4, 2) + QStringLiteral("月") + d.mid(6, 2) + QStringLiteral("日");
}

QString GetEnterpriseRegType(const QString &qynm)
{
    if (!DM)
        return QString();
    try {
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        q.SetSQL(QStringLiteral("select DJZCLXBM from BDC_SWDJZB where QYNM=:QYNM"));
        q.SetParam(QStringLiteral("QYNM"), qynm);
        q.Open();
        return q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("DJZCLXBM")).AsString();
    } catch (const DbError &) {
        return QString();
    }
}

QString GetCompetentTaxOfficeName()
{
    if (!DM)
        return QString();
    try {
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        q.SetSQL(QStringLiteral("select SWBM from BM_SWBM where SWBMBM=:SWBMBM"));
        q.SetParam(QStringLiteral("SWBMBM"), GetSysParam(100, QStringLiteral("glswbmbm")).trimmed());
        q.Open();
        return q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("SWBM")).AsString();
    } catch (const DbError &) {
        return QString();
    }
}

QString YmdToLocalDateStr(const QString &ymd)
{
    const QString printed = QLocale().toString(QDate(2000, 1, 2), QLocale::ShortFormat);
    QString sep;
    if (printed.contains(QLatin1Char('/')))
        sep = QStringLiteral("/");
    else if (printed.contains(QLatin1Char('-')))
        sep = QStringLiteral("-");
    else if (printed.contains(QLatin1Char('.')))
        sep = QStringLiteral(".");
    if (sep.isEmpty() || ymd.size() < 8)
        return ymd;
    return ymd.left(4) + sep + ymd.mid(4, 2) + sep + ymd.mid(6, 2);
}

bool SplitToStrings(QChar separator, const QString &text, QStringList &strings)
{
    strings += text.split(separator);
    return true;
}

QChar FilterSignedAmountKey(const QString &text, int caret, int decimals, QChar key)
{
    const QChar none(0);
    if (key == QChar(kBackspace) || key == QChar(kEnter))
        return key;
    if (key == QLatin1Char('-'))
        return caret == 0 && !text.contains(QLatin1Char('-')) ? key : none;
    const int point = text.indexOf(QLatin1Char('.'));
    if (key == QLatin1Char('.'))
        return point < 0 ? key : none;
    if (!key.isDigit() || key.unicode() > 127)
        return none;
    if (point >= 0 && caret > point && text.size() - point > decimals)
        return none;
    return key;
}
