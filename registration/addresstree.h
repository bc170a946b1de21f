#pragma once

#include <QList>
#include <QString>

#include "mysqlquery.h"

// The address code tree BM_DZ as the bureau sends it down: a top-level
// address is its own parent; only enabled rows (QYBJ 1) are shown or found.
// Addresses added by the unit get codes above 1999999999 until the bureau
// gives them its own.

// What a tree node carries.
struct TTreeNodeDateR {
    int Code = 0;
    int ParentCode = 0;
    QString Name;
    bool Lowest = false;  // no children may be added
};

// The enabled children of code in code order; code 0 gives the top-level
// addresses. Throws DbError.
QList<TTreeNodeDateR> LoadAddressChildren(TMySQLQuery &query, int code);

// The codes of the enabled addresses whose name contains text, in code order;
// an empty text matches them all. Throws DbError.
QList<int> FindAddressMatches(TMySQLQuery &query, const QString &text);

// The chain of enabled addresses from a top-level one down to code (code
// last), read upwards one parent at a time; empty when code or one of its
// parents is disabled or missing, or a parent is a lowest-level address, so
// the tree cannot reach it. Throws DbError.
QList<int> AddressPath(TMySQLQuery &query, int code);

// The code of a new local address: the largest code in BM_DZ or 2000000000,
// whichever is larger, plus 1. Throws DbError.
int NextLocalAddressCode(TMySQLQuery &query);

// Whether BM_DZ has the code. Throws DbError.
bool AddressExists(TMySQLQuery &query, int code);

// A local lowest-level address below parent (level 7, CJBJ 9, LSDZBJ 1).
// Throws DbError.
void InsertLocalAddress(TMySQLQuery &query, int code, const QString &name, int parent);
