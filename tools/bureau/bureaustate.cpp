/*
 * Keeps each enterprise's state in memory and journals its changes, so that the constructor can
 * rebuild it by replaying the file line by line. An upload passes its packets to take() and then
 * ends with acceptUpload() or acceptVehicleBatch(), which close it in the book and hand out a
 * code. Replay makes the same book calls in the same order, so a change to one side needs the
 * matching change in the other.
 */
#include "bureaustate.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

#include "fixtures.h"

namespace {

const QString kField = QStringLiteral("~|~");

}  // namespace

BureauState::BureauState(const Fixtures &fixtures, const QString &stateFile) : fixtures_(fixtures)
{
    if (stateFile.isEmpty())
        return;
    state_.setFileName(stateFile);
    if (state_.open(QIODevice::ReadOnly)) {
        while (!state_.atEnd()) {
            const QJsonObject entry = QJsonDocument::fromJson(state_.readLine()).object();
            Enterprise &e = enterprise(entry.value("enterprise").toString());
            if (entry.contains("record") || entry.contains("duplicate")) {
                // Duplicates are replayed as well, because take() gives them to the book too:
                // after A, B, A the book has taken A last.
                const QString record = entry.value(entry.contains("record") ? "record" : "duplicate").toString();
                e.records.insert(record);
                if (AccountBook::keeps(record.left(record.indexOf(kField))))
                    e.book.take(record.split(kField));
            } else if (entry.contains("code")) {
                // The codes are restored as written, while the counter is rebuilt by counting
                // lines: after three of them the next code ends in "-4".
                e.code = entry.value("code").toString();
                e.previous = entry.value("previous").toString();
                e.declare = entry.value("declare").toString();
                ++e.accepted;
                e.book.endUpload();
            } else if (entry.contains("vehicle")) {
                e.vehicle = entry.value("vehicle").toString();
                ++e.batches;
                e.book.endUpload();
            }
        }
        state_.close();
    }
    state_.open(QIODevice::WriteOnly | QIODevice::Append);
}

BureauState::Enterprise &BureauState::enterprise(const QString &code)
{
    auto it = enterprises_.find(code);
    if (it == enterprises_.end()) {
        Enterprise e;
        // The account's starting rows: every download fixture of its folder.
        const Fixtures *fixtures = &fixtures_;
        // The folder is found by enterprise code here, whereas DownloadService finds it by the own
        // code. The lambda holds a pointer to the fixtures, which must outlive the book.
        const QString folder = fixtures_.accountFolder(code, Fixtures::EnterpriseCode);
        e.book = AccountBook([fixtures, folder] {
            QList<AccountBook::StartingRow> rows;
            for (const QString &task : Fixtures::downloadTasks())
                for (const QString &line : fixtures->downloadLines(folder, task))
                    rows.append({line.split(kField), task});
            return rows;
        });
        it = enterprises_.insert(code, e);
    }
    return *it;
}

const BureauState::Enterprise *BureauState::find(const QString &enterprise) const
{
    // The pointer leads into the hash, so it must not be kept across a call that may add an
    // enterprise.
    const auto it = enterprises_.constFind(enterprise);
    return it == enterprises_.constEnd() ? nullptr : &it.value();
}

void BureauState::append(const QJsonObject &entry)
{
    // The line may stay in the file's buffer until flush(). Without an open state file the change
    // lives in memory only.
    if (state_.isOpen())
        state_.write(QJsonDocument(entry).toJson(QJsonDocument::Compact) + '\n');
}

void BureauState::take(const QString &code, const QStringList &records)
{
    Enterprise &e = enterprise(code);
    for (const QString &record : records) {
        const bool fresh = !e.records.contains(record);
        if (fresh)
            e.records.insert(record);
        append({{"enterprise", code}, {fresh ? "record" : "duplicate", record}});
        // Only the kinds the book keeps are taken apart.
        if (AccountBook::keeps(record.left(record.indexOf(kField))))
            e.book.take(record.split(kField));
    }
}

QString BureauState::nextCode(int n) const
{
    // The counter keeps an enterprise's codes apart when two uploads fall in the same second.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")) + QLatin1Char('-') +
           QString::number(n);
}

QString BureauState::acceptUpload(const QString &code, const QString &declareSent)
{
    Enterprise &e = enterprise(code);
    e.previous = e.code;
    e.code = nextCode(++e.accepted);
    // Asked before endUpload() closes the upload. If the first upload has no declaration and sends
    // "X", declare becomes "X" and stays so until an upload with a declaration sets it to its own
    // new code.
    if (e.book.declared())
        e.declare = e.code;
    else if (e.declare.isEmpty())
        e.declare = declareSent;
    e.book.endUpload();
    append({{"enterprise", code}, {"code", e.code}, {"previous", e.previous}, {"declare", e.declare}});
    return e.code;
}

QString BureauState::acceptVehicleBatch(const QString &code)
{
    Enterprise &e = enterprise(code);
    e.vehicle = nextCode(++e.batches);
    e.book.endUpload();
    append({{"enterprise", code}, {"vehicle", e.vehicle}});
    return e.vehicle;
}
