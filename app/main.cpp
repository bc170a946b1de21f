#include <QApplication>

#include "datamodule.h"
#include "globals.h"
#include "messages.h"
#include "resources.h"
#include "sysparams.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    InitCoreResources();
    InitProgramDir(QCoreApplication::applicationDirPath());
    ReadDbConfig();
    TDM dm;
    if (!ConnectAllServers()) {
        ShowError(QStringLiteral("连接数据库失败！程序将退出！"));
        return 1;
    }
    ShowInfo(QStringLiteral("已连接数据库 %1 (%2:%3)").arg(DbName, DbHost).arg(DbPort));
    return 0;
}
