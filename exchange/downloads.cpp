/*
 * Builds the delimited requests for the server, pages through its replies and stages the data
 * records in bdc_sjxz_temp. A download goes from BuildRequestBody through CallDeptMsg to
 * StoreDownloadPage; status 4 in a reply's first field means another page follows, 0 marks the
 * last one, and anything else ends the task as an error. Each page is a transaction of its own, so
 * pages stored before a failure stay staged. RequestServer sends the same request layout for the
 * connection and permission checks but stages nothing. Two process-wide sinks receive log text and
 * row progress, and without them those reports are dropped.
 */
#include "downloads.h"

#include <stdexcept>

#include <QDir>
#include <QFile>

#include "datamodule.h"
#include "gbk.h"
#include "mysqlquery.h"
#include "mysqlserver.h"
#include "servertime.h"
#include "sysparams.h"
#include "uploadpackets.h"

namespace {

const QString kField = QStringLiteral("~|~");
const QString kRecord = QStringLiteral("~@~");
const QString kServerRequests = QStringLiteral("1336411");
constexpr int kRequestFields = 49;
// Counts all sends of one request, the first included, not the repeats after it.
constexpr int kNextPageSends = 3;
// Rows per INSERT statement of a page.
constexpr int kRowsPerInsert = 200;

// The static lives inside the function, so it is constructed on first use and a sink can be set
// even while other globals are still being initialised. There is one slot: setting a new sink
// replaces the old one.
DownloadLogSink &logSink()
{
    static DownloadLogSink sink;
    return sink;
}

DownloadProgressSink &progressSink()
{
    static DownloadProgressSink sink;
    return sink;
}

QString dropLeadingBar(QString text)
{
    if (text.startsWith(QLatin1Char('|')))
        text.remove(0, 1);
    return text;
}

QString trimBars(QString text)
{
    text = dropLeadingBar(std::move(text));
    if (text.endsWith(QLatin1Char('|')))
        text.chop(1);
    return text;
}

// Each field ends with "~|~"; a last field without it counts too.
QStringList recordFields(const QString &record)
{
    // "a~|~b~|~" splits into a, b and an empty tail, which is dropped, leaving two fields. Only
    // one tail goes, so "a~|~~|~" keeps its empty second field. The size check leaves an empty
    // record as one empty field, so first() is valid on the result.
    QStringList fields = record.split(kField);
    if (fields.size() > 1 && fields.last().isEmpty())
        fields.removeLast();
    return fields;
}

// The first record of a reply, split; empty when it holds nothing.
QStringList firstRecord(const QString &reply)
{
    const QString record = dropLeadingBar(reply).section(kRecord, 0, 0);
    return record.isEmpty() ? QStringList() : recordFields(record);
}

// Replies may carry fewer fields than expected; a missing one reads as empty instead of indexing
// past the end.
QString fieldAt(const QStringList &fields, int index)
{
    return index < fields.size() ? fields.at(index) : QString();
}

QString errorCodeText(const QStringList &fields)
{
    return QStringLiteral("错误代码[") + fieldAt(fields, 0) + QStringLiteral("]，错误信息：") + fieldAt(fields, 1);
}

QString nextPageBody(const QStringList &reply)
{
    QString body = GetSysParam(100, QStringLiteral("bdwdsbm")) + kField + GetSysParam(100, QStringLiteral("dyqynm")) +
                   kField + QString::number(kServerRequestNextPage) + kField;
    // Field 0 is the status, so the continuation starts at 1. The six values go back as received,
    // and absent ones are sent as empty fields so that the count stays fixed.
    for (int i = 1; i <= 6; ++i)
        body += fieldAt(reply, i) + kField;
    return body + kRecord;
}

// The trace of one task, "<CZDM>.txt" in the upload's trace folder (none when
// that is turned off). A trace that cannot be written does not stop the task.
class TaskTrace {
public:
    TaskTrace(int taskCode, const QString &request, const QString &reply)
    {
        const QString folder = UploadTraceFolder();
        // Returning here leaves file_ closed, which add() checks, so the task runs on without a
        // trace.
        if (folder.isEmpty() || (!QDir(folder).exists() && !QDir().mkpath(folder)))
            return;
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        file_.setFileName(QDir(folder).filePath(QStringLiteral("%1.txt").arg(taskCode)));
        // Truncate means a later run of the same task code replaces the earlier trace; code 12
        // always writes 12.txt.
        if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        file_.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file_.write(gbk::encodeLossy(request + QLatin1Char('\r') + reply));
    }
    void add(const QString &request, const QString &reply)
    {
        if (file_.isOpen())
            file_.write(gbk::encodeLossy(QLatin1Char('\n') + request + QLatin1Char('\n') + reply));
    }

private:
    QFile file_;
};

// Sends a next-page request; a read, so it goes again while it fails (three
// sends at most).
bool sendNextPage(const QString &body, QString &reply, QString &message)
{
    for (int attempt = 0; attempt < kNextPageSends; ++attempt) {
        int returnCode = 0;
        int length = 0;
        if (CallDeptMsg(kServerRequests, body, returnCode, length, reply, message))
            return true;
    }
    return false;
}

// Turns a permission reply into a result number and a text. A reply without a record end, or whose
// first field is not a number, gives 100. With code 1 the text is a name,value list:
// "1~|~a~|~b~|~c~|~~@~" gives "DBZ_CZRQ,a,ZB_CZRQ,b,DBZ_CZRQ_OLD,c". Unlisted codes return 3 just
// as code 3 does, so only the text tells them apart.
int permissionResult(const QString &reply, QString &text)
{
    const QString plain = trimBars(reply);
    if (!plain.contains(kRecord)) {
        text = QStringLiteral("不可识别的返回值");
        return 100;
    }
    const QStringList fields = plain.section(kRecord, 0, 0).split(kField);
    bool numeric = false;
    const int code = fields.first().trimmed().toInt(&numeric);
    if (!numeric) {
        text = QStringLiteral("不可识别的返回值");
        return 100;
    }
    switch (code) {
    case 0:
        text.clear();
        return 0;
    case 1:
        // The three codes repair the account: a reply lacking one is not read.
        for (int i = 1; i <= 3; ++i) {
            if (fieldAt(fields, i).isEmpty()) {
                text = QStringLiteral("不可识别的返回值");
                return 100;
            }
        }
        text = QStringLiteral("DBZ_CZRQ,") + fields.at(1) + QStringLiteral(",ZB_CZRQ,") + fields.at(2) +
               QStringLiteral(",DBZ_CZRQ_OLD,") + fields.at(3);
        return 1;
    case 3:
        text = QStringLiteral("企业不存在");
        return 3;
    case 5:
        text = QStringLiteral("存在非企业端软件申报需要重新下载！");
        return 5;
    case 6:
        text = QStringLiteral("服务器日期与实际不符合！");
        return 6;
    case 100:
        text = QStringLiteral("不可识别的返回值");
        return 100;
    default:
        text = QStringLiteral("业务数据出错！");
        return 3;
    }
}

}  // namespace

bool BuildRequestBody(QString &body, int kind, const TXZRWRecord &task)
{
    QStringList fields;
    // The order of these fields is the message layout: a value is known by its position alone, so
    // nothing may be inserted or left out. A StartDate of 0 is sent as 19000101.
    fields << GetSysParam(100, QStringLiteral("bdwdsbm")) << GetSysParam(100, QStringLiteral("dyqynm"))
           << QString::number(kind) << QString::number(task.StartDate == 0 ? 19000101 : task.StartDate);
    // A full download sends zeros where an incremental one sends the two values stored under
    // parameter group 700; both branches must add exactly two fields.
    if (task.FullDownload)
        fields << QStringLiteral("0") << QStringLiteral("0");
    else
        fields << GetSysParamPlain(700, QStringLiteral("dbz_czrq")) << GetSysParamPlain(700, QStringLiteral("sb_czrq"));
    fields << GetServerDate() << task.data1;
    // Eight fields are set above, so 41 empty ones follow to reach 49. The join leaves the last
    // field open, hence the extra separator before the record end.
    while (fields.size() < kRequestFields)
        fields << QString();
    body = fields.join(kField) + kField + kRecord;
    return true;
}

// Returns -1 for a kind other than these two, leaving text untouched, and also when the call
// fails, with the server's message in text. A connection check that gets through gives 0; a
// permission check gives the number from permissionResult. An exception fills text and is raised
// again as std::runtime_error, so callers must handle both ways of failing.
int RequestServer(QString &text, int kind, const QString &transCode)
{
    if (kind != kServerRequestConnection && kind != kServerRequestPermission)
        return -1;
    try {
        QString body;
        BuildRequestBody(body, kind, TXZRWRecord{});
        int returnCode = 0;
        int length = 0;
        QString reply;
        QString message;
        if (!CallDeptMsg(transCode, body, returnCode, length, reply, message) || returnCode != 0) {
            text = message;
            return -1;
        }
        ParseUploadReply(reply);
        if (kind == kServerRequestConnection) {
            text.clear();
            return 0;
        }
        return permissionResult(reply, text);
    } catch (const std::exception &e) {
        text = QString::fromUtf8(e.what());
        throw std::runtime_error(e.what());
    }
}

bool DownloadTask(QString &message, int kind, const TXZRWRecord &task)
{
    try {
        QString body;
        BuildRequestBody(body, kind, task);
        int returnCode = 0;
        int length = 0;
        QString reply;
        if (!CallDeptMsg(kServerRequests, body, returnCode, length, reply, message) || returnCode != 0)
            return false;
        QStringList fields = firstRecord(reply);
        if (fields.isEmpty()) {
            message = QStringLiteral("返回结果集为空！");
            return false;
        }
        TaskTrace trace(task.CZDM, body, reply);
        while (fields.first() == QLatin1String("4")) {
            // The page is committed before the next is requested, so a failure in storing stops
            // the paging at once.
            if (!StoreDownloadPage(message, reply))
                return false;
            body = nextPageBody(fields);
            if (!sendNextPage(body, reply, message))
                return false;
            trace.add(body, reply);
            fields = firstRecord(reply);
            // An empty reply gets one blank field, so first() stays valid, the loop ends and the
            // task fails with an empty error code.
            if (fields.isEmpty())
                fields << QString();
        }
        if (fields.first() == QLatin1String("0"))
            return StoreDownloadPage(message, reply);
        message = errorCodeText(fields);
        return false;
    } catch (const std::exception &) {
        message = QStringLiteral("不可遇见的错误！");
        return false;
    }
}

bool StoreDownloadPage(QString &message, const QString &reply)
{
    // The status character goes; what follows it in the first record is the
    // page's continuation ("~|~" and its fields), unless a data record was
    // written straight after the status character.
    QStringList records = dropLeadingBar(reply).mid(1).split(kRecord);
    // In "4~|~a~@~200000~|~x~@~" the first piece is "~|~a", the continuation, and is removed. In
    // "0200000~|~x~@~" it is "200000~|~x", a data record, and stays.
    if (records.first().startsWith(kField))
        records.removeFirst();
    QList<QStringList> rows;
    rows.reserve(records.size());
    for (const QString &record : std::as_const(records)) {
        const QString plain = trimBars(record);
        if (plain.isEmpty())
            continue;
        QStringList fields = recordFields(plain);
        // Checked for the whole page before anything is written, so one oversized record keeps all
        // its rows out. The number reported counts non-empty records only.
        if (fields.size() > kDownloadFields) {
            message = QStringLiteral("下载记录第%1条（类型%2）有%3个字段，多于%4个，本页数据未写入！")
                          .arg(rows.size() + 1)
                          .arg(fields.first())
                          .arg(fields.size())
                          .arg(kDownloadFields);
            return false;
        }
        rows.append(std::move(fields));
    }
    if (rows.isEmpty())
        return true;

    const DownloadProgressSink progress = progressSink();
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    // The values are written into the SQL text, where a colon in the data must not be taken for a
    // parameter.
    q.ParamCheck = false;
    const TMySQLServer &server = DM->mysqlsrvrSelect;
    auto run = [&q](const QString &sql) {
        q.Close();
        q.SetSQL(sql);
        q.ExecSQL();
    };
    try {
        run(QStringLiteral("set names gbk;begin;"));
        // A page of 450 rows becomes three statements of 200, 200 and 50 rows inside one
        // transaction.
        for (qsizetype start = 0; start < rows.size(); start += kRowsPerInsert) {
            const qsizetype end = qMin(rows.size(), start + kRowsPerInsert);
            // The column list is as wide as the longest row of this batch. With rows of 3 and 5
            // fields it runs from zd1 to zd5, and the shorter row gets NULL in zd4 and zd5, while
            // a field that arrived empty is stored as an empty string.
            qsizetype width = 0;
            for (qsizetype r = start; r < end; ++r)
                width = qMax(width, rows.at(r).size());
            QString sql = QStringLiteral("insert into bdc_sjxz_temp (");
            for (qsizetype c = 1; c <= width; ++c)
                sql += (c > 1 ? QStringLiteral(",zd") : QStringLiteral("zd")) + QString::number(c);
            sql += QStringLiteral(") values ");
            for (qsizetype r = start; r < end; ++r) {
                const QStringList &fields = rows.at(r);
                sql += r > start ? QStringLiteral(",(") : QStringLiteral("(");
                for (qsizetype c = 0; c < width; ++c) {
                    if (c > 0)
                        sql += QLatin1Char(',');
                    sql += c < fields.size() ? server.QuoteString(fields.at(c)) : QStringLiteral("NULL");
                }
                sql += QLatin1Char(')');
            }
            run(sql);
            // Called before the commit: the rows reported can still be rolled back, and an
            // exception thrown by the sink rolls the page back too.
            if (progress)
                progress(int(end), int(rows.size()));
        }
        run(QStringLiteral("commit;"));
        return true;
    } catch (const std::exception &e) {
        message = QString::fromUtf8(e.what());
        // A rollback that fails as well is ignored, so message keeps the error that stopped the
        // page.
        try {
            run(QStringLiteral("rollback;"));
        } catch (const std::exception &) {
        }
        return false;
    }
}

// Adds one row to XZ_RWLB with the task's values bound as parameters. Database errors are not
// caught here but reach the caller as exceptions; the result is true whenever the call returns.
bool AddDownloadTask(const TXZRWRecord &task)
{
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    q.SetSQL(QStringLiteral("set names gbk;insert into XZ_RWLB (GUID,CZYID,CZRQ,CZDM,RWMS,XZSX,data1,data2,data3) "
                            "values (:GUID,:CZYID,:CZRQ,:CZDM,:RWMS,:XZSX,:D1,:D2,:D3)"));
    q.SetParam(QStringLiteral("GUID"), task.GUID);
    q.SetParam(QStringLiteral("CZYID"), task.CZYID);
    q.SetParam(QStringLiteral("CZRQ"), task.CZRQ);
    q.SetParam(QStringLiteral("CZDM"), task.CZDM);
    q.SetParam(QStringLiteral("RWMS"), task.RWMS);
    q.SetParam(QStringLiteral("XZSX"), task.XZSX);
    q.SetParam(QStringLiteral("D1"), task.data1);
    q.SetParam(QStringLiteral("D2"), task.data2);
    q.SetParam(QStringLiteral("D3"), task.data3);
    q.ExecSQL();
    return true;
}

// Passing an empty sink turns the reports off again, since the callers test the sink before using
// it.
void SetDownloadLogSink(DownloadLogSink sink)
{
    logSink() = std::move(sink);
}

void SetDownloadProgressSink(DownloadProgressSink sink)
{
    progressSink() = std::move(sink);
}

// Returns true whether or not a sink took the text, so the result does not show that anything was
// logged.
bool LogDownloadMessage(const QString &text)
{
    if (logSink())
        logSink()(text);
    return true;
}

void ReportDownloadProgress(int done, int total)
{
    if (progressSink())
        progressSink()(done, total);
}
