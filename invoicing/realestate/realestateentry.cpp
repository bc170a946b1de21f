/*
 * Prepares what the real-estate invoice form displays and the statements behind its pick lists.
 * Nothing here opens a query or keeps state: a statement is returned as text, and ReceiptPickSql
 * hands its values along as named parameters for the caller to bind. Party lists and totals become
 * the texts of their boxes.
 */
#include "realestateentry.h"

#include <stdexcept>

#include <QLocale>

#include "publicfunctions.h"
#include "texthelpers.h"

// Every party adds one entry to both lists, even an empty one, so the same position in names and
// numbers means the same party.
void PartyBoxTexts(const Tjyfinfoarr &parties, QString &names, QString &numbers)
{
    QStringList n;
    QStringList ids;
    for (const Tjyfinfo &p : parties) {
        if (p.isPerson()) {
            n << p.XM;
            ids << p.ZJH;
        } else {
            n << p.QYMC;
            ids << p.NSRSBH;
        }
    }
    names = n.join(QLatin1Char(','));
    numbers = ids.join(QLatin1Char(','));
}

QString NumberPickSql()
{
    // The integer division keeps form codes from 80000 to 89999.
    return QStringLiteral(
        "select a.pjmc,b.DQSYHM,c.pjdm,c.PJLXBM,b.PJBM,b.ZGBM,b.ZZHM,b.QSHM from BM_PJBM a,  BDC_PJDT  b,BM_PZZGB c "
        "where a.qybj=1 and c.qybj=1 and a.PJLX=1 and a.PJLX=b.PJLX  and a.PJBM=b.PJBM and c.PJLXBM=b.PJLX and "
        "c.PJBM=b.PJBM and c.PJZGBM=b.ZGBM and  (b.pjbm div 10000=8) and b.KPYBM=:KPYBM");
}

QList<qint64> ParseSecondHandTemplateCodes(const QString &setting)
{
    QList<qint64> codes;
    for (const QString &part : setting.split(QLatin1Char(','))) {
        bool ok = false;
        const qint64 code = part.trimmed().toLongLong(&ok);
        // One bad part discards the whole setting instead of leaving a partial list: "101,102"
        // gives two codes, while "101,x" and "101," give none.
        if (!ok)
            return {};
        codes << code;
    }
    return codes;
}

// Mode 3 ignores the payees and binds just the date. There a collection line with YZSJ 100 of
// which 60 is taken still qualifies its receipt, and one with 100 taken does not; tax lines of an
// invoice with ZFBJ 1 are not counted as taken.
TBoundSql ReceiptPickSql(int mode, bool payeeNamed, const Tjyfinfoarr &payees, const QString &serverDate)
{
    TBoundSql out;
    if (mode == 3) {
        // A receipt has tax to give while one of its collection lines keeps
        // tax that no valid invoice's tax lines took yet.
        out.sql = QStringLiteral(
            " select F.pjbm,G.pjzgbm, F.PJMC,G.PJZGMC,I.sph,ifnull(sum(I.kpje),0) as je from BM_PJBM F,BDC_KP I,"
            "BM_PZZGB G where F.qybj=1 and G.qybj=1 and F.PJLX=2 and F.PJBM=I.PZBM and G.PJLXBM=2 and "
            "G.PJBM=I.PZBM and G.PJZGBM=I.ZGBM and I.zt=0 and I.CZRQ=:TODAY and exists (select 1 from BDC_ZSQK Q "
            "where Q.CZRQ=I.CZRQ and Q.QYNM=I.QYNM and Q.SBH=I.SBH and Q.XH=I.XH and Q.YZSJ-ifnull((select "
            "sum(M.YZSJ) from ZS_BDC_FXMNSMX M,FP_BDC_ZB Z where M.CZRQ_ZS=Q.CZRQ and M.QYNM_ZS=Q.QYNM and "
            "M.SBH_ZS=Q.SBH and M.XH_ZS=Q.XH and Z.CZRQ=M.CZRQ and Z.CZYBM=M.CZYBM and Z.SBH=M.SBH and "
            "Z.ZFBJ<>1),0)>0) GROUP BY F.pjbm,G.pjzgbm, F.PJMC,G.PJZGMC,I.sph");
        out.params.append({QStringLiteral("TODAY"), serverDate});
        return out;
    }
    if (!payeeNamed) {
        out.sql = QStringLiteral(
            " select a.pjbm,c.pjzgbm, a.PJMC,c.PJZGMC,b.sph,ifnull(sum(b.kpje),0) as je from BM_PJBM a,BDC_KP b,"
            "BM_PZZGB c  where a.qybj=1 and c.qybj=1 and a.PJLX=2 and a.PJBM=b.PZBM and  c.PJLXBM=2 and "
            "c.PJBM=b.PZBM and c.PJZGBM=b.ZGBM and b.zt=0 group by  a.pjbm,c.pjzgbm, a.PJMC,c.PJZGMC,b.sph");
        return out;
    }
    // Exact numbers only: an empty or non-numeric payer number matches no payee.
    QString condition = QStringLiteral("(1=0");
    // The condition starts from a false term, so with no enterprise among the payees it stays
    // "(1=0)" and the list is empty rather than unfiltered.
    for (const Tjyfinfo &p : payees) {
        if (p.isPerson())
            continue;
        // The parameter count serves as the running number, so skipped persons leave no gap: two
        // enterprises get PAYEENO0 and PAYEENO1.
        const QString name = QStringLiteral("PAYEENO%1").arg(out.params.size());
        condition += QStringLiteral(" or b.NSRSBH=:%1").arg(name);
        out.params.append({name, p.NSRSBH.trimmed()});
    }
    condition += QLatin1Char(')');
    out.sql = QStringLiteral(
                  " select a.pjbm,d.pjzgbm,a.PJMC,d.PJZGMC,e.sph,ifnull(sum(e.kpje),0) as je from BM_PJBM a,BDC_KP e,"
                  "BM_PZZGB d  where a.qybj=1 and d.qybj=1 and a.PJLX=2 and a.PJBM=e.PZBM and d.PJLXBM=2 and "
                  "d.PJBM=e.PZBM and d.PJZGBM=e.ZGBM and e.zt=0 and  exists (select 1 from bdc_swdjzb b where "
                  "b.qynm=e.qynm and ")
              + condition + QStringLiteral(") group by a.pjbm,d.pjzgbm, a.PJMC,d.PJZGMC,e.sph");
    return out;
}

QString TotalBoxText(const Money &total)
{
    const Money c = total.roundedToCents();
    const QString plain = c.toText();  // "-1234567.80"
    // The sign is set aside before grouping; otherwise -123456.00 would come out as
    // "-,123,456.00".
    const bool negative = plain.startsWith(QLatin1Char('-'));
    const QString digits = negative ? plain.mid(1) : plain;
    const int point = int(digits.indexOf(QLatin1Char('.')));
    QString whole = digits.left(point);
    // Going from right to left keeps the remaining positions valid after an insert. For "1234567"
    // commas go in at 4 and 1, giving "1,234,567"; for "123456" the loop stops at 0, so no comma
    // leads.
    for (int i = int(whole.size()) - 3; i > 0; i -= 3)
        whole.insert(i, QLatin1Char(','));
    return (negative ? QStringLiteral("-") : QString()) + whole + digits.mid(point);
}

QString CapitalText(const Money &total)
{
    try {
        return MoneyToCapital(total);
    } catch (const std::out_of_range &) {
        return QString();  // beyond what the words can say: the box stays empty
    }
}
