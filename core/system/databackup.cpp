#include "databackup.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include "datamodule.h"
#include "globals.h"
#include "inifile.h"
#include "messages.h"
#include "publicfunctions.h"
#include "servertime.h"
#include "services.h"
#include "sysparams.h"
#include "systemsettings.h"
#include "tfrmmain.h"
#include "tfrmxtwh_sjkcssz.h"

namespace {

BackupWaiter &waiter()
{
    static BackupWaiter w;
    return w;
}

const QString kRestartFailed = QStringLiteral("重新启动数据库系统服务失败！程序将自动退出，请重新启动计算机！");
const QString kLine = QString(52, u'-');

// Up to three attempts, 200 ms apart, until one is accepted.
bool tryService(const QString &service, bool start)
{
    // The commands name the connection's port, known only after the login.
    ConfigureDatabaseService();
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0)
            BackupWait(200);
        if (start ? StartServiceByName(service) : StopServiceByName(service))
            return true;
    }
    return false;
}

// The folder as one canonical text with a trailing separator, for comparing.
QString folderKey(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return EnsureTrailingBackslash(QDir::cleanPath(canonical.isEmpty() ? info.absoluteFilePath() : canonical));
}

// The lock monitor reads the database every cycle: it waits while the
// server is down, and goes on once the connections are made again.
void pauseMonitor(bool paused)
{
    if (!frmMain)
        return;
    if (paused)
        frmMain->MonitorGateEvent.ResetEvent();
    else
        frmMain->MonitorGateEvent.SetEvent();
}

}  // namespace

void ConfigureDatabaseService()
{
    SetServiceCommands(BackupServiceName, {QProcess::splitCommand(DatabaseStartCommand()),
                                           QProcess::splitCommand(DatabaseStopCommand())});
}

BackupWaiter SetBackupWaiter(BackupWaiter w)
{
    BackupWaiter previous = std::move(waiter());
    waiter() = std::move(w);
    return previous;
}

void BackupWait(int ms)
{
    if (waiter())
        waiter()(ms);
    else
        QThread::msleep(ms);
}

bool CheckBackupAllowed()
{
    if (OperatorId == SystemOperatorCode() && QFileInfo(DatabaseDataFolder()).isDir())
        return true;
    ShowInfo(QStringLiteral("数据库备份只允许管理员在数据库服务器操作！"));
    return false;
}

QStringList OtherLoggedInWorkstations()
{
    QStringList names;
    if (!DM)
        return names;
    try {
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        q.SetSQL(QStringLiteral("select CZYNAME, IP from bm_czy where HDZT<>0 and IFNULL(IP,'')<>:IP order by CZYID"));
        q.SetParam(QStringLiteral("IP"), GetLocalIP());
        q.Open();
        for (q.First(); !q.Eof(); q.Next())
            names << QStringLiteral("%1（%2）").arg(q.FieldByName(QStringLiteral("CZYNAME")).AsString(),
                                                  q.FieldByName(QStringLiteral("IP")).AsString());
    } catch (const DbError &) {
        // unreadable: nothing to name; the note on the form still asks to close clients
    }
    return names;
}

bool ConfirmNoOtherWorkstations()
{
    const QStringList others = OtherLoggedInWorkstations();
    if (others.isEmpty())
        return true;
    return ConfirmOkCancel(QStringLiteral("以下工作站仍在使用数据库，停止数据库系统服务将断开它们的连接：\r") +
                           others.join(u'\r') + QStringLiteral("\r是否继续？"));
}

bool RunDataBackup(const QString &typedPath)
{
    if (!QFileInfo(typedPath).isDir()) {
        ShowInfo(QStringLiteral("路径不正确，请重新指定！"));
        return false;
    }
    const QString path = EnsureTrailingBackslash(typedPath);
    if (!ConfirmOkCancel(QStringLiteral("您将数据备份到 ") + typedPath + QStringLiteral("。请确定。   ")))
        return false;
    // The copy goes to "data" under the chosen folder: where that is the live
    // data folder, lies inside it or holds it, the copy would overwrite or
    // multiply the files it reads; in the program folder it mixes with the program.
    if (folderKey(path) == folderKey(ProgramDir) || FoldersOverlap(path + QStringLiteral("data"), DatabaseDataFolder())) {
        ShowError(QStringLiteral("不允许备份到本系统目录！\r请选择其他的路径！"));
        return false;
    }
    if (!ConfirmNoOtherWorkstations())
        return false;

    pauseMonitor(true);
    BackupWait(200);
    if (!tryService(BackupServiceName, false)) {
        pauseMonitor(false);
        ShowInfo(QStringLiteral("数据库系统服务停止失败，请重试！"));
        return false;
    }
    const QString pidFile = DatabasePidFile();
    for (int check = 0; check < 15 && QFileInfo::exists(pidFile); ++check)
        BackupWait(1000);
    if (QFileInfo::exists(pidFile)) {
        // The server is left running rather than stopped half-way.
        tryService(BackupServiceName, true);
        pauseMonitor(false);
        ShowInfo(QStringLiteral("等待超时，请重试！"));
        return false;
    }

    const bool complete = CopyFolderWarn(DatabaseDataFolder(), path + QStringLiteral("data"), true);
    // Only a complete copy is offered to the restore as the last backup.
    if (complete)
        TIniFile(ProgramDir + QStringLiteral("config.ini")).WriteString(QStringLiteral("DATEBASE"),
                                                                         QStringLiteral("BackupPath"), path);
    const bool started = tryService(BackupServiceName, true);
    BackupWait(1000);
    if (!started) {
        ShowInfo(kRestartFailed);
        TerminateProgram();
        return true;
    }
    if (!ConnectOrConfigure()) {
        ShowInfo(QStringLiteral("重新连接数据库失败！程序将自动退出，请重新启动计算机！"));
        TerminateProgram();
        return true;
    }
    pauseMonitor(false);
    if (!complete) {
        ShowInfo(QStringLiteral("数据库备份不完整，请重新备份！"));
        TerminateProgram();
        return true;
    }
    try {
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        q.SetSQL(QStringLiteral("update bm_xtqxkz set BLZ=:BLZ where MKBM=100 and BLBM='zxbfrq'"));
        q.SetParam(QStringLiteral("BLZ"), EncryptStr(GetServerDate()));
        q.ExecSQL();
    } catch (const DbError &e) {
        // The copy is there, but the download that needs today's backup date
        // would not see it: the user backs up again.
        ShowError(QStringLiteral("数据库已备份为") + path + QStringLiteral("data，但备份日期保存失败，请重新备份！\r") +
                  e.Message());
        TerminateProgram();
        return true;
    }
    ShowInfo(QStringLiteral("备份成功！请重新启动程序！\r数据库备份为") + path + QStringLiteral("data    "));
    TerminateProgram();
    return true;
}

void RunDataRecovery(const QString &chosen, const std::function<void(const QString &)> &log,
                     const std::function<QString()> &logText)
{
    if (!QFileInfo(chosen).isDir()) {
        log(QStringLiteral("路径不正确，请重新指定！"));
        return;
    }
    const QString path = EnsureTrailingBackslash(chosen) + QStringLiteral("data/");
    // MariaDB 10.5 and later keep one redo log: ib_logfile1 is not required.
    for (const char *file : {"ibdata1", "ib_logfile0"}) {
        if (!QFileInfo::exists(path + QLatin1String(file))) {
            log(QStringLiteral("该目录下备份数据文件不存在，请重新指定！"));
            return;
        }
    }
    // The live data folder itself (or a folder inside or around it) is no
    // backup set: it is moved away before the copy.
    if (FoldersOverlap(path, DatabaseDataFolder())) {
        log(QStringLiteral("不允许从本系统数据库目录还原！请选择其他的路径！"));
        return;
    }
    if (!ConfirmOkCancel(QStringLiteral("您将进行数据还原操作！请确定。   ")))
        return;
    if (!ConfirmNoOtherWorkstations())
        return;

    pauseMonitor(true);
    BackupWait(200);
    if (DM) {
        DM->mysqlsrvrSelect.Disconnect();
        DM->mysqlsrvrUpdate.Disconnect();
        DM->mysqlsrvrTotal.Disconnect();
        DM->mysqlsrvrscxz.Disconnect();
    }
    log(QStringLiteral("时间：") + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd  HH:mm:ss")));
    log(QStringLiteral("操作员：") + OperatorLogin);
    log(kLine);
    log(QStringLiteral("开始停止当前数据库系统服务……"));
    BackupWait(200);

    const QString dataFolder = QDir::cleanPath(DatabaseDataFolder());
    QString kept;
    bool restored = false;
    if (!tryService(RestoreServiceName, false)) {
        log(QStringLiteral("数据库系统服务停止失败，请重试！"));
    } else {
        log(QStringLiteral("数据库系统服务停止成功！"));
        BackupWait(200);
        const QString pidFile = DatabasePidFile();
        for (int check = 1; check <= 15 && QFileInfo::exists(pidFile); ++check) {
            log(QStringLiteral("系统正获取数据库文件操作权限！请稍等……[%1]").arg(check));
            BackupWait(1000);
        }
        if (QFileInfo::exists(pidFile)) {
            log(QStringLiteral("等待超时"));
        } else {
            BackupWait(1000);
            kept = dataFolder + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
            log(QStringLiteral("备份当前数据库到[") + kept + QStringLiteral("],请等待……"));
            if (!QDir().rename(dataFolder, kept)) {
                log(QStringLiteral("备份数据库发生异常！"));
                kept.clear();
            } else {
                BackupWait(400);
                log(QStringLiteral("开始从[") + path + QStringLiteral("] 还原数据库。请稍等……"));
                // A set that vanished or lost its files since the check copies
                // nothing the server could start on: that is a failed restore.
                restored = CopyFolder(path, dataFolder, true) && QFileInfo::exists(dataFolder + QStringLiteral("/ibdata1"));
                if (!restored) {
                    log(QStringLiteral("还原失败！"));
                    // The live data goes back where it was before the server starts.
                    QDir(dataFolder).removeRecursively();
                    if (QDir().rename(kept, dataFolder))
                        log(QStringLiteral("原数据库已恢复到[") + dataFolder + QStringLiteral("]"));
                    else
                        log(QStringLiteral("原数据库未能移回，现保存在[") + kept + QStringLiteral("]，请手工恢复到[") +
                            dataFolder + QStringLiteral("]！"));
                } else {
                    log(QStringLiteral("数据库还原成功！"));
                }
            }
        }
    }

    if (!tryService(RestoreServiceName, true)) {
        ShowInfo(kRestartFailed);
        BackupWait(200);
        TerminateProgram();
        return;
    }
    log(QStringLiteral("重新启动数据库系统服务成功，程序将自动关闭！请重新启动程序！"));
    if (restored) {
        pauseMonitor(false);
        log(kLine);
        QFile file(kept + QStringLiteral(".txt"));
        if (file.open(QIODevice::WriteOnly | QIODevice::Text))
            file.write(logText().toUtf8());
        BackupWait(1500);
        ShowInfo(QStringLiteral("数据库还原成功，请重新启动程序！"));
    }
    TerminateProgram();
}
