#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "mysqlquery.h"

// Splitting one house into several or merging several into one: the source
// houses stay in BDC_FCDJB and are closed (with a change-log row each), the
// new houses are inserted under new "21" keys in state 2.

// The source keys as the list statements hold them: each key quoted, or the
// empty quoted value "''" (no house) while there is none.
QString SourceKeyList(const QStringList &keys);

// The condition of the selection dialog's house list: houses for sale, still
// open, not yet chosen, and on no line of an invoice that is not void.
QString SplitSourceWhere(const QStringList &chosenKeys);

// The source grid's statement and the new-house grid's (no rows, the columns).
QString SourceHousesSql(const QStringList &keys);

// One new house as the grid holds it (names, as the drop-downs show them)
// and the codes of its names.
struct NewHouse {
    QString DZ;
    QString FH;
    QString FCLX;
    QString JZMJ;
    QString BDCXMMC;
    QVariant DZBM;     // null when the name has no code
    QVariant FCLXBM;
    QVariant BDCXMNM;
};

// The first room number or area a new house lacks, as its warning; empty
// when all pass. An area must be above 0.
QString CheckNewHouseEntries(const QList<NewHouse> &houses);

// The first room number that already exists at the new house's address
// (closed and source houses count) or is entered twice (whatever the
// address), as its warning; empty when all pass. Throws DbError.
QString CheckNewHouseNumbers(TMySQLQuery &query, const QList<NewHouse> &houses);

// In one transaction: every new house inserted (state 2, no log row) under a
// new "21" key that no house holds yet, then every source house closed with
// the server date and the operator and given a change-log row; the log rows
// share one stamp and count 1, 2, 3 ... Returns the new keys; throws DbError
// after "rollback;", leaving nothing.
QStringList SaveSplitMerge(TMySQLQuery &query, const QStringList &sources, const QList<NewHouse> &houses);
