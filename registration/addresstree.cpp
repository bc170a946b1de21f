/*
 * Reads and extends the address tree kept in BM_DZ. The functions hold no state: each puts its own
 * statement on the caller's query object, replacing whatever result it held. Children are loaded
 * one level at a time, while AddressPath climbs from a found code back to its root.
 */
#include "addresstree.h"

#include "selectlist.h"

QList<TTreeNodeDateR> LoadAddressChildren(TMySQLQuery &query, int code)
{
    // A root is its own parent, so the child query has to exclude rows whose two codes are equal;
    // otherwise root 100 would appear again below itself.
    if (code == 0) {
        query.SetSQL(QStringLiteral("set names gbk;select * from BM_DZ where QYBJ=1 and DZBM = DZBM_SJ  order by DZBM"));
    } else {
        query.SetSQL(QStringLiteral("set names gbk;select * from BM_DZ where QYBJ=1 and DZBM <> DZBM_SJ and "
                                    "DZBM_SJ = :DZBM_SJ order by DZBM"));
        query.SetParam(QStringLiteral("DZBM_SJ"), code);
    }
    query.Open();
    QList<TTreeNodeDateR> nodes;
    nodes.reserve(query.RecordCount());
    for (query.First(); !query.Eof(); query.Next())
        nodes.append({query.FieldByName(QStringLiteral("DZBM")).AsInteger(),
                      query.FieldByName(QStringLiteral("DZBM_SJ")).AsInteger(),
                      query.FieldByName(QStringLiteral("DZ")).AsString(),
                      query.FieldByName(QStringLiteral("ZDCBJ")).AsInteger() == 1});
    return nodes;
}

QList<int> FindAddressMatches(TMySQLQuery &query, const QString &text)
{
    query.SetSQL(QStringLiteral("select DZBM from bm_DZ where dz like :DZ and QYBJ=1 order by DZBM"));
    query.SetParam(QStringLiteral("DZ"), LikeContainsPattern(text));
    query.Open();
    QList<int> codes;
    codes.reserve(query.RecordCount());
    for (query.First(); !query.Eof(); query.Next())
        codes.append(query.Fields(0).AsInteger());
    return codes;
}

QList<int> AddressPath(TMySQLQuery &query, int code)
{
    QList<int> path;
    query.SetSQL(QStringLiteral("select DZBM_SJ, QYBJ, ZDCBJ from BM_DZ where DZBM=:DZBM"));
    int current = code;
    // The bureau's tree is a few levels deep; a longer chain is a loop in the data.
    for (int depth = 0; depth < 64; ++depth) {
        // The statement stays the same on each step; only the parameter moves up to the parent.
        query.SetParam(QStringLiteral("DZBM"), current);
        query.Open();
        if (query.IsEmpty() || query.Fields(1).AsInteger() != 1)
            return {};
        // The starting address may itself be a lowest-level one; only its ancestors may not.
        if (current != code && query.Fields(2).AsInteger() == 1)
            return {};
        // Prepending turns the climb into a downward path: 300 under 200 under root 100 ends as
        // 100, 200, 300.
        path.prepend(current);
        const int parent = query.Fields(0).AsInteger();
        if (parent == current)
            return path;
        current = parent;
    }
    return {};
}

int NextLocalAddressCode(TMySQLQuery &query)
{
    query.SetSQL(QStringLiteral("select Max(DZBM) as DZBM from BM_DZ"));
    query.Open();
    const qint64 largest = query.IsEmpty() ? 0 : query.Fields(0).AsLargeInt();
    // A largest code of 500 gives 2000000001, and 2000000005 gives 2000000006.
    return int(qMax<qint64>(largest, 2000000000) + 1);
}

bool AddressExists(TMySQLQuery &query, int code)
{
    // Disabled rows count too, since their codes are taken as well.
    query.SetSQL(QStringLiteral("select 1 from BM_DZ where DZBM=:DZBM"));
    query.SetParam(QStringLiteral("DZBM"), code);
    query.Open();
    return !query.IsEmpty();
}

void InsertLocalAddress(TMySQLQuery &query, int code, const QString &name, int parent)
{
    query.SetSQL(QStringLiteral("Insert into BM_DZ(DZBM,DZ,DZCJBM,DZBM_SJ,ZDCBJ,CJBJ,QYBJ,LSDZBJ)values(:DZBM,:DZ,"
                                ":DZCJBM,:DZBM_SJ,:ZDCBJ,:CJBJ,:QYBJ,:LSDZBJ)"));
    query.SetParam(QStringLiteral("DZBM"), code);
    query.SetParam(QStringLiteral("DZ"), name);
    query.SetParam(QStringLiteral("DZCJBM"), 7);
    query.SetParam(QStringLiteral("DZBM_SJ"), parent);
    // Marked as lowest level, so LoadAddressChildren returns it with Lowest set and AddressPath
    // rejects any path that runs through it.
    query.SetParam(QStringLiteral("ZDCBJ"), 1);
    query.SetParam(QStringLiteral("CJBJ"), 9);
    query.SetParam(QStringLiteral("QYBJ"), 1);
    query.SetParam(QStringLiteral("LSDZBJ"), 1);
    query.ExecSQL();
}
