#pragma once

#include <QList>
#include <QString>

#include "money.h"

// The payers and payees of the invoice being shown or entered. The party
// dialogs hand back what was chosen through these lists; the ledger invoice
// forms and the Excel import read them. Owned by the process: they outlive the
// dialogs and forms that fill them.
struct Tkjlist {
    QString QYNM = QStringLiteral("0");  // enterprise key; "0" for a natural person
    int ZJLXBM = 0;                      // certificate type of a person; 0 for an enterprise
    QString NSRSBH;                      // taxpayer number of an enterprise
    QString ZJH;                         // certificate number of a person
    int FirstRow = 0;                    // 1 on the first row
    QString Name;
    Rate Share;                          // per cent, exact to six places

    bool IsEnterprise() const { return !QYNM.isEmpty() && QYNM != QLatin1String("0"); }
    bool operator==(const Tkjlist &) const = default;
};
using Tkjlistarr = QList<Tkjlist>;

extern Tkjlistarr PayerList;
extern Tkjlistarr PayeeList;
