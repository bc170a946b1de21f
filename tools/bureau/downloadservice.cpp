/*
 * Answers download requests in pages without remembering anything between them. task() serves the
 * first page and nextPage() the others; both rebuild the full list through records() and let
 * page() cut out the part wanted. The position comes back from the client in the continuation
 * fields, so an upload between two pages can shift what the next one holds.
 */
#include "downloadservice.h"

#include "bureaustate.h"
#include "fixtures.h"

namespace {

const QString kField = QStringLiteral("~|~");
const QString kRecord = QStringLiteral("~@~");

BureauReply faultReply(const BureauRequest &request)
{
    // The message itself is accepted; the fault code stands in the first record of the payload,
    // where a normal answer has "0" or "4".
    return BureauReply::accept(ExchangeRecord({request.replyCode, request.replyMessage}));
}

// Where the unit control record holds the exchange, declaration and
// vehicle-tax control codes (700/dbz_czrq, sb_czrq, cc_czrq).
constexpr int kExchangeCodeField = 15;
constexpr int kDeclareCodeField = 16;
constexpr int kVehicleCodeField = 17;

QString withCodes(const QString &line, const BureauState::Enterprise &e)
{
    // Positions count from 0, and an empty code leaves the fixture's value. A line of 16 fields
    // can take only the exchange code, at 15.
    QStringList fields = line.split(kField);
    const auto set = [&fields](int at, const QString &value) {
        if (!value.isEmpty() && at < fields.size())
            fields[at] = value;
    };
    set(kExchangeCodeField, e.code);
    set(kDeclareCodeField, e.declare);
    set(kVehicleCodeField, e.vehicle);
    return fields.join(kField);
}

}  // namespace

// A page size of zero or less becomes 1000, since the next record number would otherwise not
// advance.
DownloadService::DownloadService(const Fixtures &fixtures, const BureauState &state, int pageSize)
    : fixtures_(fixtures), state_(state), pageSize_(pageSize > 0 ? pageSize : 1000)
{
}

bool DownloadService::isTask(const QString &kind)
{
    bool ok = false;
    const int code = kind.toInt(&ok);
    // Only the range is checked, so 10150 passes too, although the fixtures list tasks in steps of
    // 100.
    return ok && code >= 10101 && code <= 11301;
}

QStringList DownloadService::records(const QString &ownCode, const QString &enterprise, const QString &task,
                                     const QString &data1) const
{
    const QStringList starting =
        fixtures_.downloadLines(fixtures_.accountFolder(ownCode, Fixtures::OwnCode), task);
    const BureauState::Enterprise *e = state_.find(enterprise);
    const QString project = task == QLatin1String("10501") ? data1 : QString();
    if (!e)
        return AccountBook().serve(task, starting, project);
    // The separator in the test below keeps a longer first field that merely begins with 000001
    // from being given codes.
    QStringList lines = e->book.serve(task, starting, project);
    for (QString &line : lines)
        if (line.startsWith(QLatin1String("000001") + kField))
            line = withCodes(line, *e);
    return lines;
}

BureauReply DownloadService::task(const BureauRequest &request)
{
    if (!request.replyCode.isEmpty())
        return faultReply(request);
    const QString kind = request.firstRecordField(2);
    // A raw reply bypasses the stored state and the paging, but not a reply-code fault, which is
    // checked first.
    const QString raw = QStringLiteral("download-%1.reply").arg(kind);
    if (fixtures_.exists(raw))
        return BureauReply::accept(fixtures_.text(raw));
    const QString data1 = request.firstRecordField(7);
    return page(records(request.firstRecordField(0), request.firstRecordField(1), kind, data1), kind, 0, data1,
                request.firstRecordField(3));
}

// Body: own code, enterprise code, "11", then the six continuation fields.
BureauReply DownloadService::nextPage(const BureauRequest &request)
{
    if (!request.replyCode.isEmpty())
        return faultReply(request);
    const QString task = request.firstRecordField(3);
    bool ok = false;
    const int from = request.firstRecordField(4).toInt(&ok);
    if (!isTask(task) || !ok || from < 0)
        return BureauReply::accept(ExchangeRecord({QStringLiteral("8"), QStringLiteral("续传参数错误")}));
    // Field 5, the page size sent back, is not read; pageSize_ applies to every page.
    const QString data1 = request.firstRecordField(6);
    return page(records(request.firstRecordField(0), request.firstRecordField(1), task, data1), task, from, data1,
                request.firstRecordField(7));
}

BureauReply DownloadService::page(const QStringList &lines, const QString &task, int from, const QString &data1,
                                  const QString &startDate) const
{
    // With 2500 records and pages of 1000, from 0 gives "4" and next record 1000, while from 2000
    // gives "0" and the last 500. Exactly 1000 records fit one page marked "0", with no empty page
    // after it.
    const int to = qMin(int(lines.size()), from + pageSize_);
    QString answer = to < lines.size()
        ? ExchangeRecord({QStringLiteral("4"), task, QString::number(to), QString::number(pageSize_), data1, startDate,
                          QStringLiteral("P")})
        : ExchangeRecord({QStringLiteral("0")});
    for (int i = from; i < to; ++i) {
        const QString &record = lines.at(i);
        // Each record ends in both separators, so "a~|~b" goes out as "a~|~b~|~~@~".
        answer += record + (record.endsWith(kField) ? QString() : kField) + kRecord;
    }
    return BureauReply::accept(answer);
}
