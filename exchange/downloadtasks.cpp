/*
 * Applies downloaded rows to the local data, one task's staged rows at a time. HoldDownloadedTask
 * sets a fetched task's rows aside; ApplyFullDownload later brings each task back into
 * bdc_sjxz_temp and runs ApplyTaskData on it, all in one transaction. ApplyTaskData is a fixed
 * chain of steps on the caller's query, and the first failing step ends it. ApplyFullDownload
 * turns that failure into an exception, so that a single catch block does the rollback.
 */
#include "downloadtasks.h"

#include <stdexcept>

#include "codetabledownload.h"
#include "downloadapply.h"
#include "downloads.h"
#include "formstock.h"
#include "mysqlquery.h"
#include "mysqlserver.h"

namespace {

constexpr int kFirstCodeTable = 100001;
constexpr int kLastCodeTable = 100060;

// Gives "zd1, zd2, ..., zd70". The copies to and from xz_sjxz_hold name the same list on both
// sides, so every field returns to the column it came from.
QString stagedColumns()
{
    QStringList names;
    for (int i = 1; i <= kDownloadFields; ++i)
        names << QStringLiteral("zd%1").arg(i);
    return names.join(QStringLiteral(", "));
}

// How a failed step shows in the log.
enum class Lines {
    Joined,    // the head and the reason on one line
    Separate,  // the head (when given), then the reason
    HeadOnly,  // the head alone; the reason goes only into the message
};

// Runs the steps of a task; a failure logs its lines and says whether
// "下载" may be offered again.
class TaskSteps {
public:
    // Only references are kept: a failing run writes straight into the caller's message and flag,
    // and a successful one leaves both as they were.
    TaskSteps(QString &message, bool &enableDownload) : message_(message), enable_(enableDownload) {}

    // `step` reports false with its message, or raises.
    template <typename F>
    bool run(F step, const QString &head, bool enable, Lines lines)
    {
        QString text;
        try {
            if (step(text))
                return true;
        } catch (const std::exception &e) {
            text = DownloadErrorText(e);
        }
        switch (lines) {
        case Lines::Joined:
            LogDownloadMessage(head + text);
            message_ = head + text;
            break;
        case Lines::Separate:
            if (!head.isEmpty())
                LogDownloadMessage(head);
            LogDownloadMessage(text);
            message_ = text;
            break;
        case Lines::HeadOnly:
            LogDownloadMessage(head);
            message_ = head + text;
            break;
        }
        enable_ = enable;
        return false;
    }

private:
    QString &message_;
    bool &enable_;
};

void exec(TMySQLQuery &query, const QString &sql, const QList<std::pair<QString, QVariant>> &params = {})
{
    query.Close();
    query.SetSQL(sql);
    for (const auto &p : params)
        query.SetParam(p.first, p.second);
    query.ExecSQL();
}

}  // namespace

bool ApplyTaskData(const QString &mode, TMySQLQuery &query, QString &Message, bool &enableDownload,
                   const AfterRegistrationStep &afterRegistration)
{
    enableDownload = false;
    TaskSteps s(Message, enableDownload);
    const bool full = mode == QLatin1String("0") || mode == QLatin1String("2");
    const bool basic = mode == QLatin1String("1");
    if (!full && !basic)
        return true;

    const QString unitFailed = QStringLiteral("更新单位控制信息失败！");
    if (full && !s.run([&](QString &m) { return ApplyUnitControlDownload(m, query); }, unitFailed, true, Lines::Separate))
        return false;
    if (basic && !s.run([&](QString &m) { return ApplyUnitAttributeDownload(m, query); }, unitFailed, true, Lines::Separate))
        return false;
    LogDownloadMessage(QStringLiteral("开始写入数据..."));
    if (!s.run([&](QString &m) { return ApplyCodeTableRange(kFirstCodeTable, kLastCodeTable, m, query); }, QString(),
               true, Lines::Separate))
        return false;
    // This step has no text to hand over: when it returns false only the head is reported, and a
    // reason can come only from an exception.
    if (!s.run([&](QString &) { return ApplyReliefItemsDownload(query); }, QStringLiteral("业务数据写入数据库失败！"), true,
               Lines::HeadOnly))
        return false;
    if (!s.run([&](QString &m) { return ApplyRegistrationDownload(query, m); }, QStringLiteral("业务数据写入数据库失败！"),
               true, Lines::HeadOnly))
        return false;
    if (basic)
        return true;
    // An empty std::function tests false, so a call that passes none, like the one in
    // ApplyFullDownload, goes straight on to the payment plans.
    if (afterRegistration && !s.run([&](QString &m) { return afterRegistration(m); }, QString(), true, Lines::Separate))
        return false;
    if (!s.run([&](QString &) { return ApplyPaymentPlanDownload(query); }, QStringLiteral("建筑项目收款计划写入数据库失败！"),
               true, Lines::HeadOnly))
        return false;
    // From here on a failure leaves enableDownload false, whereas each step above sets it to true
    // when it fails.
    if (!s.run([&](QString &m) { return ApplyLevyDetailsDownload(query, m); }, QStringLiteral("业务数据写入数据库失败！"),
               false, Lines::Joined))
        return false;
    if (!s.run([&](QString &m) { return ApplyDownloadedFormStock(query, m); }, QStringLiteral("票据信息写入数据库失败！"),
               false, Lines::Joined))
        return false;
    if (!s.run([&](QString &m) { return ApplyCollectionDownload(query, m); }, QStringLiteral("征收情况信息写入数据库失败！"),
               false, Lines::Joined))
        return false;
    return true;
}

void HoldDownloadedTask(TMySQLQuery &query, const QString &batch, int taskId)
{
    const QString columns = stagedColumns();
    // arg fills both places of %1. The staged id is not copied; rows are inserted in its order,
    // and ApplyFullDownload reads them back by the id of xz_sjxz_hold.
    exec(query,
         QStringLiteral("DELETE FROM xz_sjxz_hold WHERE GUID = :G AND RWID = :R; "
                        "INSERT INTO xz_sjxz_hold (GUID, RWID, %1) SELECT :G, :R, %1 FROM bdc_sjxz_temp ORDER BY id")
             .arg(columns),
         {{QStringLiteral("G"), batch}, {QStringLiteral("R"), taskId}});
}

bool ApplyFullDownload(TMySQLQuery &query, const QString &batch, QString &Message, bool &enableDownload)
{
    enableDownload = false;
    const QString columns = stagedColumns();
    try {
        exec(query, QStringLiteral("set autocommit=0;begin;"));
        if (!ClearCodeTables(&query, Message)) {
            LogDownloadMessage(Message);
            throw std::runtime_error(Message.toStdString());
        }
        // The task list needs a query of its own on the same connection: `query` is closed and
        // given new text inside the loop, which would lose the position in the list.
        TMySQLQuery tasks(query.Server());
        tasks.SetSQL(QStringLiteral("SELECT id FROM xz_rwlb WHERE GUID = :G ORDER BY XZSX, id"));
        tasks.SetParam(QStringLiteral("G"), batch);
        tasks.Open();
        for (tasks.First(); !tasks.Eof(); tasks.Next()) {
            // Only one task's rows are staged at a time. DELETE matters here: in MySQL a TRUNCATE
            // commits implicitly, which would end the transaction and leave the rollback nothing
            // to undo.
            exec(query,
                 QStringLiteral("DELETE FROM bdc_sjxz_temp; INSERT INTO bdc_sjxz_temp (%1) SELECT %1 FROM xz_sjxz_hold "
                                "WHERE GUID = :G AND RWID = :R ORDER BY id")
                     .arg(columns),
                 {{QStringLiteral("G"), batch}, {QStringLiteral("R"), tasks.FieldByName(QStringLiteral("id")).AsInteger()}});
            if (!ApplyTaskData(QStringLiteral("0"), query, Message, enableDownload))
                throw std::runtime_error(Message.toStdString());
        }
        // The held rows are deleted before the commit, so a failure up to that point brings them
        // back along with the local data.
        exec(query, QStringLiteral("DELETE FROM xz_sjxz_hold WHERE GUID = :G; commit; set autocommit=1;"),
             {{QStringLiteral("G"), batch}});
        return true;
    } catch (const std::exception &e) {
        const QString text = DownloadErrorText(e);
        // A failed step has already logged its Message, and the same text coming back through the
        // exception is not logged again. Any other text, such as that of a failed statement in
        // this function, is stored and logged here.
        if (Message.isEmpty() || Message != text) {
            Message = text;
            LogDownloadMessage(text);
        }
        try {
            exec(query, QStringLiteral("rollback;set autocommit=1;"));
        } catch (const std::exception &) {
            // A lost connection has rolled back on the server already.
        }
        return false;
    }
}
