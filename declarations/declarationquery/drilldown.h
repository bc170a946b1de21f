#pragma once

#include <QString>

class QWidget;

// Opens a project ledger copy of the ledgers ("Tfrmbdcxmtz_xs", the
// real-estate one, or "Tfrmjzxmtz_xs") read-only on a project, through its
// registered opener, and runs it modally. houseCode (real-estate copy only,
// "" for the whole project) is handed over when withHouse is set. Nothing
// happens while the ledgers have not registered the copy.
void OpenProjectLedgerCopy(const QString &formClass, const QString &projectCode, bool withHouse,
                           const QString &houseCode = QString());

// A land appreciation tax line of a declaration as the drill-downs open its
// declared view: the project, the levy line (CZRQ, CZYBM, SBH, XH) and the
// period (yyyymmdd) of the grid row.
struct LatLineRequest {
    QString projectCode, projectName;
    QString date, operatorCode, serial, lineNo;
    QString periodStart, periodEnd;
};
// The view of the line, modal, when deduction items were saved with it;
// false (nothing opened) otherwise. Throws DbError.
bool OpenLatLineView(QWidget *owner, const LatLineRequest &line);
