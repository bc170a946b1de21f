/*
 * Keeps batches of download tasks in XZ_RWLB and runs them in order, recording times and results
 * on each row. The Add and Build functions put tasks under a common GUID, and RunTasks() chooses
 * the way to run them. Mode "0" fetches and holds the whole batch before ApplyFullDownload() gets
 * it; the other modes fetch, apply and commit task by task. Both ways clear bdc_sjxz_temp before a
 * fetch and ask nextTask() for each following row, so tasks added during the run are met too.
 */
#include "downloadrunner.h"

#include <climits>
#include <optional>

#include <QDateTime>
#include <QUuid>

#include "datamodule.h"
#include "downloadapply.h"
#include "downloads.h"
#include "downloadtasks.h"
#include "globals.h"
#include "mysqlquery.h"
#include "mysqlserver.h"
#include "servertime.h"
#include "sysparams.h"

namespace {

// The start date for downloads that do not continue from an earlier one.
constexpr int kFromTheBeginning = 19000101;
// The width of XZ_RWLB.XZJG: the reason is kept whole (the log has it too).
constexpr int kResultWidth = 1000;

QString nowText() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")); }

// Closes the query first because the same object is reused for one statement after another. The
// text may hold several statements separated by semicolons.
void exec(TMySQLQuery &query, const QString &sql)
{
    query.Close();
    query.SetSQL(sql);
    query.ExecSQL();
}

// Also switches autocommit back on, which the start of the apply step turned off. Errors are
// swallowed so that the message of the failure that led here is not replaced.
void rollback(TMySQLQuery &query)
{
    try {
        exec(query, QStringLiteral("rollback;set autocommit=1;"));
    } catch (const std::exception &) {
        // A lost connection has rolled back on the server already.
    }
}

// Fills an empty batch in place, so the caller learns the new GUID; one already set is kept, which
// lets several calls add to the same batch.
QString ensureBatch(QString &batch)
{
    if (batch.isEmpty())
        batch = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    return batch;
}

// Tasks may share an order; their row ids then decide which runs first. An empty description is
// replaced by the standard one of the code.
void addTask(const QString &batch, int code, int order, const QString &description = QString(),
             const QString &data1 = QString())
{
    TXZRWRecord task;
    task.GUID = batch;
    task.CZYID = OperatorId;
    task.CZRQ = GetServerDate().toInt();
    task.CZDM = code;
    task.RWMS = description.isEmpty() ? DownloadTaskDescription(code) : description;
    task.XZSX = order;
    task.data1 = data1;
    AddDownloadTask(task);
}

// One row of the batch as the runner reads it.
struct TaskRow {
    int id = 0;
    int order = 0;
    // fetchTask() writes 1 here after a successful fetch and 2 after a failed one.
    int state = 0;
    TXZRWRecord record;
};

// The row after (order, id) in the batch's order, read again every time so
// that tasks added while running (same order, higher id) come next.
std::optional<TaskRow> nextTask(const QString &batch, int order, int id)
{
    TMySQLQuery q(&DM->mysqlsrvrTotal);
    // Goes on from a position instead of a fixed list. After (2, 17), a row of order 2 with id 23
    // comes before a row of order 3 with id 18.
    q.SetSQL(QStringLiteral("SELECT * FROM XZ_RWLB WHERE GUID = :G AND (XZSX > :S OR (XZSX = :S AND id > :I)) "
                            "ORDER BY XZSX, id LIMIT 1"));
    q.SetParam(QStringLiteral("G"), batch);
    q.SetParam(QStringLiteral("S"), order);
    q.SetParam(QStringLiteral("I"), id);
    q.Open();
    if (q.IsEmpty())
        return std::nullopt;
    const auto field = [&q](const char *name) { return q.FieldByName(QString::fromLatin1(name)); };
    TaskRow row;
    row.id = field("id").AsInteger();
    row.order = field("XZSX").AsInteger();
    row.state = field("XZZT").AsInteger();
    row.record.GUID = batch;
    row.record.CZYID = field("CZYID").AsString();
    row.record.CZRQ = field("CZRQ").AsInteger();
    row.record.CZDM = field("CZDM").AsInteger();
    row.record.RWMS = field("RWMS").AsString();
    row.record.XZSX = row.order;
    row.record.data1 = field("data1").AsString();
    row.record.data2 = field("data2").AsString();
    row.record.data3 = field("data3").AsString();
    return row;
}

// Writes columns of a task row; values bound by name.
void updateTask(int id, const QString &assignments, const QList<std::pair<QString, QVariant>> &params = {})
{
    // Uses a query of its own, so the result or text of the query that applies the data is not
    // disturbed.
    TMySQLQuery q(&DM->mysqlsrvrTotal);
    // The assignments are put into the SQL as text, so anything variable belongs in params. The
    // name ID is taken by the row's id.
    q.SetSQL(QStringLiteral("UPDATE XZ_RWLB SET ") + assignments + QStringLiteral(" WHERE id = :ID"));
    for (const auto &p : params)
        q.SetParam(p.first, p.second);
    q.SetParam(QStringLiteral("ID"), id);
    q.ExecSQL();
}

// The staging table holds one task at a time. Rows left from the previous task would otherwise be
// applied or held again with the next one.
void clearStaging()
{
    TMySQLQuery q(&DM->mysqlsrvrUpdate);
    q.SetSQL(QStringLiteral("DELETE from bdc_sjxz_temp;"));
    q.ExecSQL();
}

int startDateOf(const QString &mode)
{
    // Modes "0" and "3" ignore the date of the last download.
    if (mode == QLatin1String("0") || mode == QLatin1String("3"))
        return kFromTheBeginning;
    // A blank or non-numeric setting turns into 0 and so also means from the beginning; "20070315"
    // is used as 20070315.
    const int last = GetSysParamPlain(700, QStringLiteral("xz_zlxzrq")).trimmed().toInt();
    return last == 0 ? kFromTheBeginning : last;
}

// Fetches one task into bdc_sjxz_temp and records the outcome on its row.
bool fetchTask(const TaskRow &row, const QString &mode, QString &message)
{
    // Works on a copy, since the mode and start date belong to this run and not to the stored row.
    TXZRWRecord task = row.record;
    task.FullDownload = mode == QLatin1String("0");
    task.StartDate = startDateOf(mode);
    // Written before the fetch, so a task that breaks off still shows when it was started.
    updateTask(row.id, QStringLiteral("XZKSSJ = :T"), {{QStringLiteral("T"), nowText()}});
    LogDownloadMessage(QStringLiteral("开始下载 : ") + task.RWMS);
    clearStaging();
    QString reason;
    if (!DownloadTask(reason, task.CZDM, task)) {
        // Only the text on the row is cut to the column width; the caller receives the whole
        // reason through message.
        updateTask(row.id, QStringLiteral("XZZT = 2, XZJG = :M, XZTIMES = 0"),
                   {{QStringLiteral("M"), reason.left(kResultWidth)}});
        LogDownloadMessage(QStringLiteral("下载任务失败：") + task.RWMS);
        message = reason;
        return false;
    }
    // The end of the fetch is also taken as the start of applying, so both columns get the same
    // time.
    updateTask(row.id, QStringLiteral("XZJSSJ = :T, XZZT = 1, XZJG = '下载成功', XRBJ = 1, XZTIMES = 0, XRKSSJ = :T"),
               {{QStringLiteral("T"), nowText()}});
    return true;
}

void markApplied(int id)
{
    updateTask(id, QStringLiteral("XRJSSJ = :T, XRJG = '成功'"), {{QStringLiteral("T"), nowText()}});
}

// The key becomes data1 of the project's task; the name is used only in its description.
struct Project {
    QString key, name;
};

// The per-project tasks: one 10501 task per project of the own unit, at the
// order of the running 10401 task, so that they run right after it.
void addProjectTasks(const QString &batch, int order, const QList<Project> &projects)
{
    // If the running task has order 2 and id 40, the new rows get order 2 and higher ids, so
    // nextTask() returns them before anything of order 3.
    for (const Project &p : projects)
        addTask(batch, kProjectHousesTask, order,
                QStringLiteral("下载项目:") + p.name + QStringLiteral(" 的房产信息！"), p.key);
}

// Expects the columns BDCXMNM and BDCXMMC, so a query on staged fields has to rename them. The
// rows are copied into a list because the callers' queries end with their functions.
QList<Project> readProjects(TMySQLQuery &q)
{
    QList<Project> projects;
    for (q.First(); !q.Eof(); q.Next())
        projects.append({q.FieldByName(QStringLiteral("BDCXMNM")).AsString(),
                         q.FieldByName(QStringLiteral("BDCXMMC")).AsString()});
    return projects;
}

// Incremental: the downloaded projects, already written into the open
// transaction, whose developer is the own unit (MZHBJ 5).
QList<Project> appliedOwnProjects(TMySQLServer *server)
{
    // Has to run on the server object that holds the open transaction; another connection would
    // not see rows that are not committed yet.
    TMySQLQuery q(server);
    q.SetSQL(QStringLiteral("SELECT A.BDCXMNM, A.BDCXMMC FROM BDC_BDCXMDJB A , BDC_SJXZ_TEMP B , BDC_SWDJZB C "
                            "WHERE B.ZD1='200002' AND C.MZHBJ=5 AND A.QYNM_KFDW=C.QYNM AND A.BDCXMNM=B.zd2 "
                            "ORDER BY B.id"));
    q.Open();
    return readProjects(q);
}

// Full: nothing is applied yet, so the own unit is its row fetched in this
// batch (held, or staged with the projects) or else its local row.
QList<Project> fetchedOwnProjects(const QString &batch)
{
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    // zd9 of a staged project is matched with the unit keys from the three sources. The local row
    // takes part only while this batch has no held 200001 row with zd16 '5'.
    q.SetSQL(QStringLiteral(
        "SELECT P.zd2 AS BDCXMNM, P.zd3 AS BDCXMMC FROM bdc_sjxz_temp P WHERE P.zd1 = '200002' AND P.zd9 IN ("
        "SELECT H.zd4 FROM xz_sjxz_hold H WHERE H.GUID = :G AND H.zd1 = '200001' AND H.zd16 = '5' "
        "UNION SELECT T.zd4 FROM bdc_sjxz_temp T WHERE T.zd1 = '200001' AND T.zd16 = '5' "
        "UNION SELECT C.QYNM FROM bdc_swdjzb C WHERE C.MZHBJ = 5 AND NOT EXISTS ("
        "SELECT 1 FROM xz_sjxz_hold H2 WHERE H2.GUID = :G AND H2.zd1 = '200001' AND H2.zd16 = '5')) "
        "ORDER BY P.id"));
    q.SetParam(QStringLiteral("G"), batch);
    q.Open();
    return readProjects(q);
}

bool runFull(const QString &batch, QString &message, bool &enableDownload)
{
    enableDownload = false;
    {
        // What earlier full downloads fetched and never applied is of no use now.
        TMySQLQuery stale(&DM->mysqlsrvrSelect);
        // Only rows of other batches go; those under the current GUID stay.
        stale.SetSQL(QStringLiteral("DELETE FROM xz_sjxz_hold WHERE GUID <> :G"));
        stale.SetParam(QStringLiteral("G"), batch);
        stale.ExecSQL();
    }
    // Starts below every possible position, so the first call returns the first row of the batch.
    int order = INT_MIN, id = INT_MIN;
    while (const std::optional<TaskRow> row = nextTask(batch, order, id)) {
        order = row->order;
        id = row->id;
        // Every task is fetched here whatever its state. A failure ends the run before anything is
        // applied to the local tables.
        if (!fetchTask(*row, QStringLiteral("0"), message))
            return false;
        TMySQLQuery hold(&DM->mysqlsrvrSelect);
        // Must happen before the next fetch, which empties bdc_sjxz_temp.
        HoldDownloadedTask(hold, batch, row->id);
        // The projects are read from bdc_sjxz_temp, so this too has to be done before the next
        // task is fetched.
        if (row->record.CZDM == kProjectsTask)
            addProjectTasks(batch, row->order, fetchedOwnProjects(batch));
    }
    // Reached only when each task, the added project tasks included, has been fetched and held.
    if (!ApplyFullDownload(DM->mysqlqryscxz, batch, message, enableDownload))
        return false;
    TMySQLQuery q(&DM->mysqlsrvrTotal);
    // The batch is applied as a whole, so its rows are marked together rather than one by one.
    q.SetSQL(QStringLiteral("UPDATE XZ_RWLB SET XRJSSJ = :T, XRJG = '成功' WHERE GUID = :G"));
    q.SetParam(QStringLiteral("T"), nowText());
    q.SetParam(QStringLiteral("G"), batch);
    q.ExecSQL();
    return true;
}

bool runTaskByTask(const QString &mode, const QString &batch, QString &message, bool &enableDownload)
{
    TMySQLQuery &query = DM->mysqlqryscxz;
    int order = INT_MIN, id = INT_MIN;
    while (const std::optional<TaskRow> row = nextTask(batch, order, id)) {
        // The position moves on before the work, so the next query starts behind this row in every
        // case.
        order = row->order;
        id = row->id;
        if (row->state == 1)
            continue;
        if (!fetchTask(*row, mode, message)) {
            enableDownload = false;
            return false;
        }
        // Opened only after the fetch, so the transaction is not kept open while data is being
        // downloaded. Either the commit or rollback() below has to follow, as both switch
        // autocommit back on.
        exec(query, QStringLiteral("set autocommit=0;begin;"));
        bool applied = true;
        if (mode == QLatin1String("3")) {
            // ApplyMappingStatements() reports failure by exception; it is turned into applied =
            // false here so that both kinds of apply share the rollback below.
            try {
                ApplyMappingStatements(query);
            } catch (const std::exception &e) {
                message = DownloadErrorText(e);
                enableDownload = false;
                applied = false;
            }
        } else {
            // Left empty except for the projects task in mode "2", where it adds the tasks for the
            // unit's own projects.
            AfterRegistrationStep projects;
            if (row->record.CZDM == kProjectsTask && mode == QLatin1String("2"))
                projects = [&](QString &) {
                    // Passes on the server of the apply query, because the projects just written
                    // are visible there before the commit.
                    addProjectTasks(batch, row->order, appliedOwnProjects(query.Server()));
                    return true;
                };
            applied = ApplyTaskData(mode, query, message, enableDownload, projects);
        }
        if (!applied) {
            // Undoes the current task only; tasks committed earlier in the batch stay applied.
            rollback(query);
            return false;
        }
        exec(query, QStringLiteral("commit;set autocommit=1;"));
        // Comes after the commit, so the row never claims success for data that could still be
        // rolled back.
        markApplied(row->id);
    }
    return true;
}

}  // namespace

// Pairs of task code and order for a kind of unit. Orders need only rise, so the gap after 2 for
// kind "2" does no harm. An unknown kind gives an empty list, and BuildTaskList() then adds no
// task.
QList<DownloadTaskEntry> DownloadTaskList(const QString &unitKind)
{
    if (unitKind == QLatin1String("1"))
        return {{10301, 1}, {10401, 2}, {10501, 3}, {10601, 4}, {10701, 5},
                {10801, 6}, {10901, 7}, {11001, 8}, {11101, 9}, {11201, 10}};
    if (unitKind == QLatin1String("2"))
        return {{10301, 1}, {10401, 2}, {10601, 4}, {10901, 5}, {11001, 6}, {11101, 7}, {11201, 8}};
    if (unitKind == QLatin1String("3"))
        return {{10301, 1}, {10601, 2}, {10701, 3}, {10801, 4}, {11001, 5}, {11101, 6}, {11201, 7}};
    if (unitKind == QLatin1String("4"))
        return {{10201, 1}, {10701, 2}};
    return {};
}

// A code without a text gives an empty string, which addTask() stores as it is.
QString DownloadTaskDescription(int code)
{
    switch (code) {
    case 10101: return QStringLiteral("下载基础信息");
    case 10201: return QStringLiteral("下载代征信息");
    case 10301: return QStringLiteral("下载自开票单位的发票信息");
    case 10401: return QStringLiteral("下载不动产项目信息");
    case 10501: return QStringLiteral("下载房产信息");
    case 10601: return QStringLiteral("下载建设项目信息");
    case 10701: return QStringLiteral("下载建筑项目信息");
    case 10801: return QStringLiteral("下载建筑业项目发票信息");
    case 10901: return QStringLiteral("下载不动产项目发票信息");
    case 11001: return QStringLiteral("下载征收信息");
    case 11101: return QStringLiteral("下载稽查补开、其他未开票补开信息");
    case 11201: return QStringLiteral("下载项目收款计划信息");
    case 11301: return QStringLiteral("下载项目对应关系");
    default: return QString();
    }
}

// An empty batch receives its GUID before the row is added, so it may be set even when false is
// returned.
bool AddBasicTask(QString &batch, QString &message)
{
    try {
        addTask(ensureBatch(batch), kBasicTask, 1);
        return true;
    } catch (const std::exception &e) {
        message = DownloadErrorText(e);
        return false;
    }
}

// Works like AddBasicTask(), with the mapping task as the one added.
bool AddMappingTask(QString &batch, QString &message)
{
    try {
        addTask(ensureBatch(batch), kMappingTask, 1);
        return true;
    } catch (const std::exception &e) {
        message = DownloadErrorText(e);
        return false;
    }
}

// Kinds other than 0 and 2 get a GUID but no tasks. Database errors are not caught here and reach
// the caller as exceptions, unlike in AddBasicTask() and AddMappingTask().
bool BuildTaskList(int kind, const QString &unitKind, QString &batch)
{
    ensureBatch(batch);
    if (kind != 0 && kind != 2)
        return true;
    for (const DownloadTaskEntry &entry : DownloadTaskList(unitKind))
        addTask(batch, entry.code, entry.order);
    return true;
}

bool RunTasks(const QString &mode, const QString &batch, QString &message, bool &enableDownload)
{
    enableDownload = false;
    try {
        if (mode == QLatin1String("0"))
            return runFull(batch, message, enableDownload);
        // Modes other than "0" all come here; "2" and "3" are told apart further down, the rest go
        // to ApplyTaskData() as they are.
        return runTaskByTask(mode, batch, message, enableDownload);
    } catch (const std::exception &e) {
        // Catches whatever is thrown along the way, possibly with the apply transaction open. If
        // none is open, the call merely sets autocommit again.
        rollback(DM->mysqlqryscxz);
        message = DownloadErrorText(e);
        return false;
    }
}

// Applies the staged 200001 and 200038 rows in the caller's transaction. A failing statement
// raises, and the caller has to roll back, since earlier statements of the text may already have
// run.
void ApplyMappingStatements(TMySQLQuery &query)
{
    // Units matching on NSRSBH and MZHBJ are updated, the others inserted. BDC_NMDYB is then
    // emptied and rebuilt, from the 200038 rows first and after that with one XMLB 900 row per
    // 200001 row, so the DELETE must stay ahead of both inserts. NULLIF stores an empty staged
    // text as NULL: '' becomes NULL, '12' stays '12'.
    exec(query, QStringLiteral(
        "UPDATE BDC_SWDJZB A, bdc_sjxz_temp B SET A.QYID = B.zd3, A.QYMC = B.zd5, A.DYQYNM = B.zd4, "
        "A.DJZCLXBM = NULLIF(B.zd6, ''), A.DZ = B.zd7, A.DEQYBJ = NULLIF(B.zd8, ''), A.LXDH = B.zd9, "
        "A.JAZZBM = NULLIF(B.zd10, ''), A.KFZZBM = NULLIF(B.zd11, ''), A.CZFPBM = NULLIF(B.zd12, ''), "
        "A.ZCZJ = NULLIF(B.zd13, ''), A.KFZZPZJGBM = NULLIF(B.zd14, ''), A.JZZZPSZJGBM = NULLIF(B.zd15, ''), "
        "A.SWBMBM = NULLIF(B.zd17, ''), A.CSBJ = 0 "
        "WHERE B.zd1 = '200001' AND A.NSRSBH = B.zd2 AND A.MZHBJ = B.zd16;"
        "INSERT INTO BDC_SWDJZB (qynm,NSRSBH,QYID,DYQYNM,QYMC,DJZCLXBM,DZ,DEQYBJ,LXDH,JAZZBM,"
        "KFZZBM,CZFPBM,ZCZJ,KFZZPZJGBM,JZZZPSZJGBM,MZHBJ,SWBMBM,CSBJ,JYM) "
        "SELECT B.zd4, B.zd2, B.zd3, B.zd4, B.zd5, NULLIF(B.zd6, ''), NULLIF(B.zd7, ''), NULLIF(B.zd8, ''), "
        "NULLIF(B.zd9, ''), NULLIF(B.zd10, ''), NULLIF(B.zd11, ''), NULLIF(B.zd12, ''), NULLIF(B.zd13, ''), "
        "NULLIF(B.zd14, ''), NULLIF(B.zd15, ''), B.zd16, NULLIF(B.zd17, ''), 0, '' FROM bdc_sjxz_temp B "
        "WHERE B.zd1 = '200001' AND NOT EXISTS (SELECT 1 FROM BDC_SWDJZB A "
        "WHERE A.NSRSBH = B.zd2 AND A.MZHBJ = B.zd16) ORDER BY B.id;"
        "DELETE FROM BDC_NMDYB;"
        "INSERT INTO BDC_NMDYB (XMNM, XMLB, CZRQ, CZYBM, SBH, QYNM) "
        "SELECT zd7, zd2, zd3, zd4, zd5, zd6 FROM bdc_sjxz_temp WHERE zd1 = '200038' ORDER BY id;"
        "INSERT INTO BDC_NMDYB (XMNM, XMLB, CZRQ, CZYBM, SBH, QYNM) "
        "SELECT zd2, 900, 0, 0, 0, zd4 FROM bdc_sjxz_temp WHERE zd1 = '200001' ORDER BY id;"));
}
