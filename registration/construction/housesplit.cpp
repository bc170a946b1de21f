/*
 * Builds the statements, checks and save for turning source houses into new ones. The WHERE text
 * and the source list share SourceKeyList, so the chosen keys are quoted in one way. The two
 * checks return a warning text and write nothing; SaveSplitMerge does not repeat them, so they
 * belong before it. The save inserts the new houses and closes the sources in a single
 * transaction.
 */
#include "housesplit.h"

#include "changelog.h"
#include "globals.h"
#include "money.h"
#include "publicfunctions.h"
#include "servertime.h"

QString SourceKeyList(const QStringList &keys)
{
    // An empty "in ()" is a syntax error in MySQL; the quoted empty value keeps the statement
    // valid.
    if (keys.isEmpty())
        return QStringLiteral("''");
    QStringList quoted;
    for (const QString &key : keys)
        quoted << SqlQuote(key.trimmed());
    return quoted.join(QLatin1Char(','));
}

QString SplitSourceWhere(const QStringList &chosenKeys)
{
    // An open house may have an empty, a null or a 99991231 closing date, so all three are
    // accepted. The NOT EXISTS part drops a house as soon as one of its invoice lines belongs to
    // an invoice whose ZFBJ is not 1.
    return QStringLiteral(" BDC_FCDJB.FCSX=1 and (BDC_FCDJB.ZXRQ='' or BDC_FCDJB.ZXRQ=99991231 or BDC_FCDJB.ZXRQ is "
                          "null )  and not ( BDC_FCDJB.FCNM in (")
           + SourceKeyList(chosenKeys)
           + QStringLiteral(") ) and (NOT EXISTS (select 1 from FP_BDC_PMMX,FP_BDC_ZB where  FP_BDC_PMMX.FCNM = "
                            "BDC_FCDJB.FCNM and  FP_BDC_ZB.FPHM=FP_BDC_PMMX.FPHM and FP_BDC_ZB.FPBM=FP_BDC_PMMX.FPBM "
                            "and FP_BDC_ZB.ZGBM=FP_BDC_PMMX.ZGBM and FP_BDC_ZB.ZFBJ<>1))");
}

// The comma joins are inner joins: a source house whose kind, address or project code has no match
// is left out of the grid.
QString SourceHousesSql(const QStringList &keys)
{
    // the names come back as texts of the connection's character set, not as bytes
    return QStringLiteral("select d.BDCXMMC as BDCXMMC ,a.*, b.FCLX as FCLX,c.DZ as DZ from "
                          "BDC_FCDJB as a,BM_FCLX as b,BM_DZ as c,BDC_BDCXMDJB as d where a.FCLXBM=b.FCLXBM and "
                          "a.DZBM=c.DZBM and a.BDCXMNM=d.BDCXMNM and a.FCNM in (")
           + SourceKeyList(keys) + QStringLiteral(") order by DZBM;");
}

QString CheckNewHouseEntries(const QList<NewHouse> &houses)
{
    for (const NewHouse &h : houses) {
        if (h.FH.trimmed().isEmpty())
            return QStringLiteral("房号不能为空！");
        // Text that does not parse as an amount gets the same warning as zero or a negative area.
        Money area;
        if (!Money::tryParse(h.JZMJ.trimmed(), area) || area.units() <= 0)
            return QStringLiteral("建筑面积不能为空和零！");
    }
    return QString();
}

QString CheckNewHouseNumbers(TMySQLQuery &query, const QList<NewHouse> &houses)
{
    for (int i = 0; i < houses.size(); ++i) {
        const NewHouse &h = houses.at(i);
        // The database is asked before the entered list is compared, so a number that fails both
        // ways is reported as already existing.
        query.SetSQL(QStringLiteral("select 1 from BDC_FCDJB where FH=:FH and DZBM=:DZBM limit 1"));
        query.SetParam(QStringLiteral("FH"), h.FH);
        query.SetParam(QStringLiteral("DZBM"), h.DZBM);
        query.Open();
        if (!query.IsEmpty())
            return QStringLiteral("房号(") + h.FH + QStringLiteral(")已经存在!");
        // Each entry is compared with all others but itself; if rows 0 and 2 both hold 101, the
        // repeat is already found at row 0.
        for (int j = 0; j < houses.size(); ++j)
            if (j != i && houses.at(j).FH == h.FH)
                return QStringLiteral("房号(") + h.FH + QStringLiteral(")重复输入!");
    }
    return QString();
}

QStringList SaveSplitMerge(TMySQLQuery &query, const QStringList &sources, const QList<NewHouse> &houses)
{
    // Date and stamp are read once, before the transaction opens, so that all rows of this save
    // agree even if it runs past midnight.
    const QString today = GetServerDate();
    const QString stamp = GetServerTimeMs();
    QStringList keys;
    RunSaveTransaction(query, [&] {
        for (const NewHouse &h : houses) {
            // two houses made in one millisecond would share a key: checked on
            // this connection, so the keys of this save count too
            QString key;
            do {
                key = NewSerialNo(QStringLiteral("21"), 1);
                query.SetSQL(QStringLiteral("select 1 from BDC_FCDJB where FCNM=:FCNM"));
                query.SetParam(QStringLiteral("FCNM"), key);
                query.Open();
            } while (!query.IsEmpty());
            query.SetSQL(QStringLiteral("insert into BDC_FCDJB (FCNM,FCLXBM,DZBM,FH,JZMJ,ZXRQ,CZYBM_ZX,CZYBM,CZRQ,BDCXMNM,"
                                        "CZRQ_FCBGB,CSBJ,JYM) values (:FCNM,:FCLXBM,:DZBM,:FH,:JZMJ,:ZXRQ,:CZYBM_ZX,"
                                        ":CZYBM,:CZRQ,:BDCXMNM,:CZRQ_FCBGB,:CSBJ,:JYM)"));
            query.SetParam(QStringLiteral("FCNM"), key);
            query.SetParam(QStringLiteral("FCLXBM"), h.FCLXBM);
            query.SetParam(QStringLiteral("DZBM"), h.DZBM);
            query.SetParam(QStringLiteral("FH"), h.FH.trimmed());
            query.SetParam(QStringLiteral("JZMJ"), h.JZMJ.trimmed());
            query.SetParam(QStringLiteral("ZXRQ"), kNoDate);
            // An invalid QVariant stands for SQL NULL: no operator has closed the new house yet.
            query.SetParam(QStringLiteral("CZYBM_ZX"), QVariant());
            query.SetParam(QStringLiteral("CZYBM"), OperatorId);
            query.SetParam(QStringLiteral("CZRQ"), today.toInt());
            query.SetParam(QStringLiteral("BDCXMNM"), h.BDCXMNM);
            query.SetParam(QStringLiteral("CZRQ_FCBGB"), QVariant());
            query.SetParam(QStringLiteral("CSBJ"), 2);
            query.SetParam(QStringLiteral("JYM"), QString());
            query.ExecSQL();
            keys << key;
        }
        // Counts across all sources; as the log rows share one stamp, the serial is what tells
        // them apart.
        int serial = 0;
        for (const QString &source : sources) {
            query.SetSQL(QStringLiteral("Update BDC_FCDJB set ZXRQ=:ZXRQ,CZYBM_ZX=:CZYBM_ZX where FCNM=:FCNM;"));
            query.SetParam(QStringLiteral("ZXRQ"), today.toInt());
            query.SetParam(QStringLiteral("CZYBM_ZX"), OperatorId);
            query.SetParam(QStringLiteral("FCNM"), source);
            query.ExecSQL();
            // Logged inside the transaction, so a later failure takes back both the closing and
            // its log row.
            WriteChangeLog(query, QStringLiteral("BDC_FCDJB"), source, ++serial, today, stamp);
        }
    });
    // Reached only after the commit; a failed save leaves by exception and returns no keys.
    return keys;
}
