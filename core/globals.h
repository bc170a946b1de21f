#pragma once

#include <QString>
#include <QStringList>

// The unit's identity: local tax code, managing tax office name and the own
// enterprise's registration (BDC_SWDJZB row with MZHBJ = 5).
struct TBDWInfo {
    QString LocalTaxCode;
    QString TaxOfficeName;
    QString DYQYNM;
    QString QYNM;
    QString NSRSBH;
    QString QYMC;
    QString DZ;
    QString LXDH;
};

// Session globals of the application core; they live for the whole run.
extern QString ProgramDir;      // folder of the program, with a trailing "/"
extern int UnitCount;
extern QString ConfigSection;   // "DATEBASE_" + n
extern QString UnitName;
extern QString DbHost;
extern int DbPort;
extern QString DbName;
extern QString DsnName;
extern QString OperatorLogin;
extern QString OperatorId;
extern QString OperatorName;
extern TBDWInfo UnitInfo;
extern TBDWInfo UnitInfoTwin;   // read by the unit information form only
extern QString UnitRoleKind;    // "0", "1" or "2"
extern QString UnitMenuTagList;  // ",tag,tag,...,": the menu Tags the unit's role allows
extern int ReceiptLineCount;

// The product record the About box shows.
struct TApp {
    QString Title;
    QString Version;
};
extern TApp App;

// Sets ProgramDir from the program file's folder (called once at start).
void InitProgramDir(const QString &applicationDir);
