/*
 * Answers uploads and permission requests from the simulated bureau's state. upload() and
 * relayUpload() read different packet layouts but take the same path: check the layout, let a
 * reply fault answer, hand the records to the state, accept on the last packet, then flush. A
 * malformed packet is answered with code 7 in the first payload field, while the reply's return
 * code stays "0000". permission() just looks the enterprise up and compares control codes.
 */
#include "uploadservice.h"

#include "bureaustate.h"
#include "fixtures.h"

namespace {

const QString kField = QStringLiteral("~|~");
const QString kRecord = QStringLiteral("~@~");

QString reply(const QStringList &fields)
{
    return ExchangeRecord(fields);
}

// The answer a --reply-code fault asks for. Code 4 hands back the header
// values (fields 0-4 of the business header) at the places each road reads them.
BureauReply faultReply(const BureauRequest &request, const QStringList &headerValues, int valuesAt)
{
    QStringList fields{request.replyCode, request.replyMessage};
    // With valuesAt 4, two empty fields are added after the code and message, so five header
    // values land at 4 to 8; with 2 they land at 2 to 6.
    if (request.replyCode == QLatin1String("4")) {
        while (fields.size() < valuesAt)
            fields << QString();
        fields << headerValues;
    }
    return BureauReply::accept(reply(fields));
}

}  // namespace

UploadService::UploadService(const Fixtures &fixtures, BureauState &state) : fixtures_(fixtures), state_(state) {}

QString UploadService::renumbering() const
{
    QString records;
    for (const QString &line : fixtures_.text(QStringLiteral("renumbering.txt")).split(QLatin1Char('\n'))) {
        // Blank lines would become empty records, so they are skipped. A line "a~|~b" goes out as
        // "a~|~b~@~".
        if (!line.trimmed().isEmpty())
            records += line.trimmed() + kRecord;
    }
    return records;
}

// "~<~" header record, data records, "~>~". Header: own code, the business
// header's fields 0-4, control code, declaration control code, last mark, start
// index, caller flag, 40 empty fields.
BureauReply UploadService::upload(const BureauRequest &request)
{
    QString body = request.bodyText();
    if (!body.startsWith(QLatin1String("~<~")) || !body.endsWith(QLatin1String("~>~")))
        return BureauReply::accept(reply({QStringLiteral("7"), QStringLiteral("上传报文格式错误")}));
    body = body.mid(3, body.size() - 6);
    QStringList records = body.split(kRecord);
    // The separator that ends the last record leaves an empty part, which would otherwise be
    // stored as a record.
    if (records.last().isEmpty())
        records.removeLast();
    const QStringList header = records.isEmpty() ? QStringList() : records.takeFirst().split(kField);
    // Eleven fields reach up to the caller flag at index 10, so the at() calls below stay in
    // range.
    if (header.size() < 11)
        return BureauReply::accept(reply({QStringLiteral("7"), QStringLiteral("上传报文头错误")}));
    // Answering before take() keeps the records of a faulted packet out of the state.
    if (!request.replyCode.isEmpty())
        return faultReply(request, header.mid(1, 5), 2);
    const QString enterprise = header.at(1);
    state_.take(enterprise, records);
    QString answer;
    // A "0" at index 8 marks the last packet. The transaction code then separates the vehicle-tax
    // batch from the other uploads.
    if (header.at(8) == QLatin1String("0") && request.transCode() == "1336501") {
        // The vehicle-tax batch: the agent's heading for its paper report.
        state_.acceptVehicleBatch(enterprise);
        QStringList fields{QStringLiteral("0")};
        fields << fixtures_.text(QStringLiteral("vehicle-tax-reply.txt")).trimmed().split(kField);
        answer = reply(fields);
    } else if (header.at(8) == QLatin1String("0"))
        answer = reply({QStringLiteral("0"), state_.acceptUpload(enterprise, header.at(7))}) + renumbering();
    else
        answer = reply({QStringLiteral("0"), QString()});
    state_.flush();
    return BureauReply::accept(answer);
}

// Header "'own~|~business header 0-7~|~sb_czrq~|~enterprise~|~sb_sbh~|~...'," and
// rows "'f0-4~|~final~|~~|~~|~~|~v1...~|~v50'" joined by ",", ended by "~@~".
BureauReply UploadService::relayUpload(const BureauRequest &request)
{
    QString body = request.bodyText();
    if (body.endsWith(kRecord))
        body.chop(kRecord.size());
    // "'h','r1','r2'" splits into "'h", "'r1" and "'r2'", so of the rows just the last still has
    // its closing quote.
    QStringList parts = body.split(QStringLiteral("',"));
    if (parts.size() < 2)
        return BureauReply::accept(reply({QStringLiteral("7"), QStringLiteral("上传报文格式错误")}));
    const QStringList header = parts.takeFirst().mid(1).split(kField);
    if (!request.replyCode.isEmpty())
        return faultReply(request, header.mid(1, 5), 4);
    // The enterprise comes from the message header here, not from the header inside the body as in
    // upload().
    const QString enterprise = QString::fromLatin1(request.field(DeptMsgHeader::RelayEnterprise));
    bool final = false;
    QStringList records;
    for (QString row : parts) {
        if (row.startsWith(QLatin1Char('\'')))
            row.remove(0, 1);
        if (row.endsWith(QLatin1Char('\'')))
            row.chop(1);
        const QStringList fields = row.split(kField);
        // The values start at index 9, behind five fields, the final mark and three empty fields.
        // Shorter rows are skipped, which also keeps at(5) in range.
        if (fields.size() < 9)
            continue;
        // One row with the final mark makes the whole packet the last one.
        final = final || fields.at(5) == QLatin1String("1");
        records << fields.mid(9).join(kField);
    }
    state_.take(enterprise, records);
    const QString answer = final ? reply({QStringLiteral("0"), state_.acceptVehicleBatch(enterprise)})
                                 : reply({QStringLiteral("0"), QString()});
    state_.flush();
    return BureauReply::accept(answer);
}

BureauReply UploadService::permission(const BureauRequest &request) const
{
    const BureauState::Enterprise *e = state_.find(request.firstRecordField(1));
    // An enterprise the state does not know is also let through.
    if (!e || e->code.isEmpty() || e->code == request.firstRecordField(4))
        return BureauReply::accept(reply({QStringLiteral("0")}));
    return BureauReply::accept(reply({QStringLiteral("1"), e->code, e->declare, e->previous}));
}
