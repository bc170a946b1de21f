/*
 * Defines the session's global variables with their starting values and sets the program folder.
 */
#include "globals.h"

QString ProgramDir;
int UnitCount = 1;
QString ConfigSection;
QString UnitName;
QString DbHost;
int DbPort = 3306;
QString DbName;
QString DsnName;
QString OperatorLogin;
QString OperatorId;
QString OperatorName;
TBDWInfo UnitInfo;
TBDWInfo UnitInfoTwin;
QString UnitRoleKind = QStringLiteral("0");
QString UnitMenuTagList;
int ReceiptLineCount = 8;
TApp App = {QStringLiteral("不动产建筑业税收管理系统"), QStringLiteral("1.0.1")};

void InitProgramDir(const QString &applicationDir)
{
    ProgramDir = applicationDir;
    // A root folder already ends in "/", so the slash is added only when missing; file names can
    // then be appended directly.
    if (!ProgramDir.endsWith(QLatin1Char('/')))
        ProgramDir += QLatin1Char('/');
}
