/*
 * Sends the rows staged in bdc_sjsc_temp packet by packet and turns each answer into the next
 * packet, one repeat with new header values, or an end with a result text. UploadStagedRows and
 * UploadStagedRowsD drive the loop: they read a batch by id, build its header, call the library,
 * and let ParseUploadReply split the answer and apply its renumbering records to the local tables.
 * Progress is only the last id read; no sent row is deleted here. The gateway road also shares
 * ExchangeCtrlState: it fills empty members before the first header and leaves the new control
 * code there for StoreUploadedCtrlCode.
 */
#include "uploadpackets.h"

#include <memory>

#include <QDir>
#include <QFile>
#include <QThread>

#include "datamodule.h"
#include "exchangesettings.h"
#include "gbk.h"
#include "mysqlquery.h"
#include "mysqlserver.h"
#include "nettaxuser.h"
#include "perigate.h"
#include "relaymsg.h"
#include "sysparams.h"
#include "systemsettings.h"
#include "uploadwriteback.h"

using namespace Qt::StringLiterals;

namespace {

// The packet builders write these separators and ParseUploadReply splits on them. Nothing escapes
// them inside a value, so staged text must not contain either.
const QString kField = QStringLiteral("~|~");
const QString kRecord = QStringLiteral("~@~");

// The buffers the main program gives the libraries: 5,242,880 16-bit units for
// the reply (the capacity passed is its highest index) and 10,240 bytes for the
// message.
constexpr qint32 kReplyUnits = 5242880;
constexpr qint32 kReplyCapacity = kReplyUnits - 1;
constexpr int kMessageBytes = 10240;

// Gives "zd1,zd2,...,zd50". This order is also the order on the wire, since the batch readers take
// the columns by position.
QString stagedColumns()
{
    QStringList columns;
    for (int i = 1; i <= kUploadedFields; ++i)
        columns << QStringLiteral("zd%1").arg(i);
    return columns.join(QLatin1Char(','));
}

// Reads the rows after lastId, one more than a packet holds so that the last
// flag needs no second statement.
void openBatch(TMySQLQuery &q, qint64 lastId)
{
    // The id is column 0, so zd1 to zd50 sit at Fields(1) to Fields(50). Seeking by id instead of
    // by an offset lets a packet start right behind the last row taken, even when the ids have
    // gaps.
    q.Close();
    q.SetSQL(QStringLiteral("set names gbk;select id,") + stagedColumns() +
             QStringLiteral(" from bdc_sjsc_temp where id>:L order by id limit %1").arg(kUploadPacketRecords + 1));
    q.SetParam(QStringLiteral("L"), lastId);
    q.Open();
}

// The buffer is allotted in 16-bit units but read as GBK bytes, and the length is taken as a byte
// count. It is held between 0 and 10,485,760 (2 * 5,242,880), the buffer's size in bytes, so a
// negative or too large length cannot lead the read past the end.
QString replyText(const char16_t *buffer, qint32 replyLength)
{
    const qsizetype length = qBound(qsizetype(0), qsizetype(replyLength), 2 * qsizetype(kReplyUnits));
    return gbk::decode(reinterpret_cast<const char *>(buffer), length);
}

// The message comes without a length: it ends at the first zero byte, or after 10,240 bytes if
// there is none.
QString messageText(const char *buffer)
{
    return gbk::decode(QByteArray(buffer, qstrnlen(buffer, kMessageBytes)));
}

// Drops one leading and one trailing "|".
QString trimBars(QString text)
{
    if (text.startsWith(QLatin1Char('|')))
        text.remove(0, 1);
    if (text.endsWith(QLatin1Char('|')))
        text.chop(1);
    return text;
}

// A record's fields: each field ends with "~|~"; a last field without it counts too.
QStringList recordFields(const QString &record)
{
    // "0~|~abc~|~" splits into "0", "abc" and an empty piece, which is dropped; "0~|~abc" gives
    // the same two fields. Only one empty piece goes, so an empty last field that has its own
    // separator keeps its place. At least one field remains, which lets callers use first().
    QStringList fields = trimBars(record).split(kField);
    if (fields.size() > 1 && fields.last().isEmpty())
        fields.removeLast();
    return fields;
}

// Code "6" is neither a success, a refusal known to refusalText nor the resend code, so both
// upload loops end with an error on it.
QStringList unreadableReply()
{
    QStringList fields(12, QString());
    fields[0] = QStringLiteral("6");
    return fields;
}

// Value number i goes to parameter :Pi, so the order of the list is the only link between values
// and statement. An empty list serves for begin, commit and rollback. All statements run on q's
// connection, which keeps a series of calls inside one transaction.
void exec(TMySQLQuery &q, const QString &sql, const QStringList &values)
{
    q.Close();
    q.SetSQL(QStringLiteral("set names gbk;") + sql);
    for (int i = 0; i < values.size(); ++i)
        q.SetParam(QStringLiteral("P%1").arg(i), values.at(i));
    q.ExecSQL();
}

// A short record gives empty text for the fields it lacks instead of an index out of range.
QString field(const QStringList &fields, int index)
{
    return index < fields.size() ? fields.at(index) : QString();
}

// Applies one renumbering record; false for a type the program does not know.
bool applyRenumbering(TMySQLQuery &q, const QStringList &r)
{
    // Text that is not a number becomes 0 and falls to the default branch.
    const int type = field(r, 0).trimmed().toInt();
    // Fields 2, 3 and 4 become :P0 to :P2, and field 1, the key of the row, comes last as :P3. A
    // record 300002, K, D, C, S thus sets the three columns to D, C and S where the key is K.
    const QStringList stamp{field(r, 2), field(r, 3), field(r, 4), field(r, 1)};
    switch (type) {
    // The key in field 1 gives way to the one in field 2, in bdc_swdjzb and in the tables that
    // refer to it. Only the first update also needs fields 3 and 4, so it has a value list of its
    // own.
    case 300001: {
        const QStringList keys{field(r, 1), field(r, 2)};
        exec(q, QStringLiteral("update bdc_swdjzb set QYNM=:P1,DYQYNM=:P1,MZHBJ=:P2,SWBMBM=:P3 where QYNM=:P0"),
             {field(r, 1), field(r, 2), field(r, 3), field(r, 4)});
        exec(q, QStringLiteral("update fp_bdc_jyfxx set QYNM_FKF=:P1 where QYNM_FKF=:P0"), keys);
        exec(q, QStringLiteral("update bdc_jzxmdjb set QYNM_JSDW=:P1 where QYNM_JSDW=:P0"), keys);
        exec(q, QStringLiteral("update bdc_jzxmdjb set QYNM_SGDW=:P1 where QYNM_SGDW=:P0"), keys);
        exec(q, QStringLiteral("update bdc_fcbgb set QYNM=:P1 where QYNM=:P0"), keys);
        exec(q, QStringLiteral("update bdc_kp set QYNM=:P1 where QYNM=:P0"), keys);
        exec(q, QStringLiteral("update tempkey set xnm=:P1 where dm='500002' and nm=:P0"), keys);
        exec(q, QStringLiteral("update bdc_zsqk set QYNM=:P1 where QYNM=:P0"), keys);
        // The pairs name the columns matched by the updates above, tempkey aside. A table added
        // there belongs in this list too.
        RenameStagedKey(q,
                        {{u"bdc_swdjzb"_s, u"QYNM"_s}, {u"fp_bdc_jyfxx"_s, u"QYNM_FKF"_s},
                         {u"bdc_jzxmdjb"_s, u"QYNM_JSDW"_s}, {u"bdc_jzxmdjb"_s, u"QYNM_SGDW"_s},
                         {u"bdc_fcbgb"_s, u"QYNM"_s}, {u"bdc_kp"_s, u"QYNM"_s}, {u"bdc_zsqk"_s, u"QYNM"_s}},
                        keys.at(0), keys.at(1));
        return true;
    }
    case 300002:
        exec(q, QStringLiteral("update bdc_bdcxmdjb set BDCXMBM_CZRQ_DS=:P0,BDCXMBM_CZYBM_DS=:P1,BDCXMBM_SBH_DS=:P2 "
                               "where BDCXMNM=:P3"), stamp);
        return true;
    case 300003:
        exec(q, QStringLiteral("update bdc_tddjb set TDBM_CZRQ_DS=:P0,TDBM_CZYBM_DS=:P1,TDBM_SBH_DS=:P2 where TDNM=:P3"),
             stamp);
        return true;
    case 300004:
        exec(q, QStringLiteral("update bdc_fcdjb set FCBM_CZRQ_DS=:P0,FCBM_CZYBM_DS=:P1,FCBM_SBH_DS=:P2 where FCNM=:P3"),
             stamp);
        return true;
    case 300005:
        exec(q, QStringLiteral("update bdc_jsxmdjb set JSXMBM_CZRQ_DS=:P0,JSXMBM_CZYBM_DS=:P1,JSXMBM_SBH_DS=:P2 "
                               "where JSXMNM=:P3"), stamp);
        return true;
    // Field 1 is again replaced by field 2. bdc_jzxmdjb is updated once per column because a row
    // may hold the old key in one of the three columns and not in the others.
    case 300006: {
        const QStringList keys{field(r, 1), field(r, 2)};
        exec(q, QStringLiteral("update bdc_jzxmdjb set JZXMNM=:P1 where JZXMNM=:P0"), keys);
        exec(q, QStringLiteral("update bdc_jzxmdjb set JZXMNM_ZBGC=:P1 where JZXMNM_ZBGC=:P0"), keys);
        exec(q, QStringLiteral("update bdc_jzxmdjb set JZXMNM_SJ=:P1 where JZXMNM_SJ=:P0"), keys);
        exec(q, QStringLiteral("update fp_bdc_pmmx set XMNM=:P1 where XMNM=:P0"), keys);
        exec(q, QStringLiteral("update zs_bdc_fxmnsmx set XMNM=:P1 where XMNM=:P0"), keys);
        RenameStagedKey(q,
                        {{u"bdc_jzxmdjb"_s, u"JZXMNM"_s}, {u"bdc_jzxmdjb"_s, u"JZXMNM_ZBGC"_s},
                         {u"bdc_jzxmdjb"_s, u"JZXMNM_SJ"_s}, {u"fp_bdc_pmmx"_s, u"XMNM"_s},
                         {u"zs_bdc_fxmnsmx"_s, u"XMNM"_s}},
                        keys.at(0), keys.at(1));
        return true;
    }
    case 300007: {
        // The old value is in field 1 but the new one in field 3, not in field 2 as in the other
        // key changes.
        const QStringList keys{field(r, 1), field(r, 3)};
        q.Close();
        q.SetSQL(QStringLiteral("set names gbk;select count(*) from bm_dz where DZBM=:P0"));
        q.SetParam(QStringLiteral("P0"), keys.at(1));
        q.Open();
        const bool taken = q.Fields(0).AsInteger() > 0;
        q.Close();
        // If the new DZBM already has a row, renaming the old row would leave two with the same
        // value, so the old one is deleted instead. The references in bdc_fcdjb and bdc_fcdjbgb
        // move to the new value either way.
        if (taken)
            exec(q, QStringLiteral("delete from bm_dz where DZBM=:P0"), keys);
        else
            exec(q, QStringLiteral("update bm_dz set DZBM=:P1,LSDZBJ=0 where DZBM=:P0"), keys);
        exec(q, QStringLiteral("update bdc_fcdjb set DZBM=:P1 where DZBM=:P0"), keys);
        exec(q, QStringLiteral("update bdc_fcdjbgb set DZBM=:P1 where DZBM=:P0"), keys);
        return true;
    }
    case 300008:
        exec(q, QStringLiteral("update bdc_tzydf set CZRQ_DS=:P0,CZYBM_DS=:P1,SBH_DS=:P2 where NM=:P3"), stamp);
        return true;
    // A known type with nothing to change here; returning true keeps the reply from being counted
    // as unreadable.
    case 300010:
        return true;
    default:
        return false;
    }
}

// The trace file of a packet: the packet, a carriage return, the answer. A
// trace that cannot be written does not stop the upload.
void writeTrace(int packetNumber, const QString &packet, const QString &answer)
{
    const QString folder = UploadTraceFolder();
    if (folder.isEmpty())
        return;
    QDir dir(folder);
    if (!dir.exists() && !QDir().mkpath(folder))
        return;
    // The trace holds the full packet and answer, so folder and file are limited to the owner. For
    // the folder this is done at each write, also when it existed before.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Packet 1 goes to 1-scsj.txt. A repeat after code 4 has the same number, as has the first
    // packet of a later upload, so the newer trace replaces the older one.
    QFile file(dir.filePath(QStringLiteral("%1-scsj.txt").arg(packetNumber)));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(gbk::encodeLossy(packet + QLatin1Char('\r') + answer));
}

// Zero or a negative setting means no pause. The sleep blocks the calling thread.
void pauseAfterPacket()
{
    const int ms = UploadPacketPauseMs();
    if (ms > 0)
        QThread::msleep(ulong(ms));
}

// Empty text means "not one of these refusals", and the caller goes on testing the code. "4" is
// left out because the packet may still be sent again.
QString refusalText(const QString &code)
{
    if (code == QLatin1String("1"))
        return QStringLiteral("1 存在单边帐");
    if (code == QLatin1String("2"))
        return QStringLiteral("2 企业内码出错");
    if (code == QLatin1String("3"))
        return QStringLiteral("3 企业不存在");
    if (code == QLatin1String("5"))
        return QStringLiteral("5 存在非企业端软件申报需要重新下载！");
    return QString();
}

// A comma follows the last field too: "0" and "A" give "0,A,".
QString fieldsWithCommas(const QStringList &fields)
{
    QString text;
    for (const QString &f : fields)
        text += f + QLatin1Char(',');
    return text;
}

// The stored values an upload starts from, read once so that all packets of a run use the same
// ones.
struct UploadParams {
    QString taxOffice, enterprise, ownCode, declareCtrl, ctrl, sbSbh, dbzSbh;
};

UploadParams readUploadParams()
{
    UploadParams p;
    p.taxOffice = GetSysParam(100, QStringLiteral("swjbm"));
    p.enterprise = GetSysParam(100, QStringLiteral("dyqynm"));
    p.ownCode = GetSysParam(100, QStringLiteral("bdwdsbm"));
    p.declareCtrl = GetSysParamPlain(700, QStringLiteral("sb_czrq"));
    p.ctrl = GetSysParamPlain(700, QStringLiteral("dbz_czrq"));
    p.sbSbh = GetSysParamPlain(700, QStringLiteral("sb_sbh"));
    p.dbzSbh = GetSysParamPlain(700, QStringLiteral("dbz_sbh"));
    return p;
}

}  // namespace

// An empty result switches the trace off in writeTrace. The word is matched after trimming and in
// any letter case, so " Off " works too.
QString UploadTraceFolder()
{
    const QString folder = UploadTraceSetting().trimmed();
    return folder.compare(QLatin1String("off"), Qt::CaseInsensitive) == 0 ? QString() : folder;
}

// ExchangeCtrlState must be filled before this call, since its values are copied here. The
// enterprise code stands in slots 0 and 6, but a code 4 reply replaces only slots 0 to 4, so slot
// 6 keeps the first value.
void InitYwsjt(TYWSJT &ywsjt)
{
    ywsjt.fill(QString());
    ywsjt[0] = ExchangeCtrlState.EnterpriseCode;
    ywsjt[4] = GetSysParam(100, QStringLiteral("swjbm"));
    ywsjt[5] = ExchangeCtrlState.CtrlCode;
    ywsjt[6] = ExchangeCtrlState.EnterpriseCode;
    ywsjt[7] = ExchangeCtrlState.DbzSbh;
}

// Eleven fields, each with its separator, and 40 more separators make 51 fields. On failure text
// holds the error message in place of the header, and the caller appends it to its own result
// text.
bool BuildUploadHeader(const TYWSJT &ywsjt, QString &text, const QString &ownCode, const QString &callerFlag,
                       bool last, int startIndex, const QString &ctrlCode, const QString &declareCtrlCode)
{
    try {
        const QStringList fields{ownCode,  ywsjt[0],        ywsjt[1],
                                 ywsjt[2], ywsjt[3],        ywsjt[4],
                                 ctrlCode, declareCtrlCode, last ? QStringLiteral("0") : QStringLiteral("1"),
                                 QString::number(startIndex), callerFlag};
        text.clear();
        for (const QString &f : fields)
            text += f + kField;
        text += kField.repeated(40) + kRecord;
        return true;
    } catch (const std::exception &e) {
        text = QString::fromUtf8(e.what());
        return false;
    }
}

// The record is one quoted item of a comma-separated list. Twelve fields (own code, the eight
// header values, sbCzrq, header value 0 again, sbSbh) are joined by 11 separators, and the 38 that
// follow add empty fields up to 50. The closing quote and comma lead on to the records from
// ReadUploadBatchD.
bool BuildUploadHeaderD(const TYWSJT &ywsjt, QString &text, const QString &ownCode, const QString &sbSbh,
                        const QString &sbCzrq)
{
    try {
        QStringList fields{ownCode};
        for (const QString &f : ywsjt)
            fields << f;
        fields << sbCzrq << ywsjt[0] << sbSbh;
        text = QLatin1Char('\'') + fields.join(kField) + kField.repeated(38) + QStringLiteral("',");
        return true;
    } catch (const std::exception &e) {
        text = QString::fromUtf8(e.what());
        return false;
    }
}

bool ReadUploadBatch(QString &records, int &count, bool &last, qint64 &lastId)
{
    try {
        TMySQLQuery q(&DM->mysqlsrvrscxz);
        openBatch(q, lastId);
        records.clear();
        count = 0;
        // The query may give 281 rows. The loop stops at 280, so lastId stays at the last row
        // packed and the extra row starts the next packet.
        for (q.First(); !q.Eof() && count < kUploadPacketRecords; q.Next()) {
            for (int c = 1; c <= kUploadedFields; ++c)
                records += q.Fields(c).AsString() + kField;
            records += kRecord;
            lastId = q.Fields(0).AsLargeInt();
            ++count;
        }
        // With 281 rows left this is false, and the next call gets one row and true. With exactly
        // 280 it is true at once, so no empty packet follows.
        last = q.RecordCount() <= kUploadPacketRecords;
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

bool ReadUploadBatchD(const TYWSJT &ywsjt, QString &records, int &count, bool &last, qint64 &lastId)
{
    try {
        TMySQLQuery q(&DM->mysqlsrvrTotal);
        openBatch(q, lastId);
        records.clear();
        count = 0;
        // The size is fixed before the loop because the last row of a packet is written
        // differently: it ends with "~@~" instead of a comma, and its mark is "1" when no staged
        // row follows.
        const int taken = qMin(q.RecordCount(), kUploadPacketRecords);
        last = q.RecordCount() <= kUploadPacketRecords;
        QString lead = QStringLiteral("'");
        for (int i = 0; i <= 4; ++i)
            lead += ywsjt[i] + kField;
        for (q.First(); !q.Eof() && count < taken; q.Next()) {
            ++count;
            const bool finalRow = last && count == taken;
            // Four separators stand between the mark and zd1, the fourth coming from the first
            // pass of the loop below. That makes three empty fields.
            records += lead + (finalRow ? QStringLiteral("1") : QStringLiteral("0")) + kField + kField + kField;
            for (int c = 1; c <= kUploadedFields; ++c)
                records += kField + q.Fields(c).AsString();
            records += QLatin1Char('\'');
            records += count == taken ? kRecord : QStringLiteral(",");
            lastId = q.Fields(0).AsLargeInt();
        }
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// Text that GBK cannot hold is refused before anything is sent, with code -1. returnCode and
// message are set on every path, replyLength and reply only on success.
bool CallDeptMsg(const QString &transCode, const QString &body, int &returnCode, int &replyLength, QString &reply,
                 QString &message)
{
    QString bad;
    const std::optional<QByteArray> bodyBytes = gbk::encode(body, &bad);
    if (!bodyBytes) {
        returnCode = -1;
        message = gbk::outsideGbkMessage(bad);
        return false;
    }
    const QByteArray code = transCode.toLatin1();
    const QByteArray user = gbk::encodeLossy(NetTaxLoginName);
    const QByteArray line = CarrierLine.toLatin1();
    std::unique_ptr<char16_t[]> buffer(new char16_t[kReplyUnits]);
    // Zeroed, so that a call that writes no message gives empty text.
    std::unique_ptr<char[]> messageBuffer(new char[kMessageBytes]());
    // Only a request that reached nobody is made again: one the bureau took may
    // have been carried out, and a second one would apply it twice.
    for (int attempt = 0; attempt < 3; ++attempt) {
        int32_t rc = 0;
        int32_t length = 0;
        // The library wants the address of a pointer. It gets that of a local copy, so
        // messageBuffer still owns and frees the memory if the pointer is changed.
        char *messagePointer = messageBuffer.get();
        const int32_t ok = SendDeptMsg(code.constData(), "", user.constData(), bodyBytes->constData(),
                                       line.constData(), &rc, &messagePointer, buffer.get(), kReplyCapacity, &length);
        returnCode = rc;
        messageBuffer[kMessageBytes - 1] = '\0';
        message = messageText(messageBuffer.get());
        if (ok) {
            replyLength = length;
            reply = replyText(buffer.get(), length);
            return true;
        }
        if (rc != -2 && rc != -3)
            break;
    }
    return false;
}

// Makes a single attempt, with no repeat for any return code. The library takes the tax office
// before the enterprise, the reverse of the parameters here.
bool CallDeptMsgD(const QString &transCode, const QString &body, int &returnCode, const QString &enterpriseCode,
                  const QString &taxOfficeCode, int &replyLength, QString &reply, QString &message)
{
    QString bad;
    const std::optional<QByteArray> bodyBytes = gbk::encode(body, &bad);
    if (!bodyBytes) {
        returnCode = -1;
        message = gbk::outsideGbkMessage(bad);
        return false;
    }
    std::unique_ptr<char16_t[]> buffer(new char16_t[kReplyUnits]);
    std::unique_ptr<char[]> messageBuffer(new char[kMessageBytes]());
    int32_t rc = 0;
    int32_t length = 0;
    // The encoded temporaries live until the end of this statement, so their pointers hold for the
    // whole call. Splitting the statement would need named variables for them.
    const int32_t ok = SendDeptMsgD(transCode.toLatin1().constData(), gbk::encodeLossy(taxOfficeCode).constData(),
                                    gbk::encodeLossy(enterpriseCode).constData(),
                                    gbk::encodeLossy(NetTaxLoginName).constData(), bodyBytes->constData(), "FORMAL",
                                    &rc, messageBuffer.get(), buffer.get(), kReplyCapacity, &length);
    returnCode = rc;
    messageBuffer[kMessageBytes - 1] = '\0';
    message = messageText(messageBuffer.get());
    if (!ok)
        return false;
    replyLength = length;
    reply = replyText(buffer.get(), length);
    return true;
}

// The first field decides how far the reply is used. Text that is no number gives the unreadable
// reply, a code other than 0 or 1 returns the fields without touching the database, and 0 or 1
// goes on to the records behind it.
QStringList ParseUploadReply(const QString &reply)
{
    if (reply.isEmpty())
        return unreadableReply();
    QString text = reply;
    if (text.startsWith(QLatin1Char('|')))
        text.remove(0, 1);
    const QStringList records = text.split(kRecord);
    QStringList fields = recordFields(records.first());
    bool numeric = false;
    const int code = fields.first().trimmed().toInt(&numeric);
    if (!numeric)
        return unreadableReply();
    if (code != 0 && code != 1)
        return fields;
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    try {
        exec(q, QStringLiteral("begin;"), {});
        // Record 0 is the answer itself, so renumbering starts at 1. The empty piece behind a
        // closing "~@~" is skipped.
        for (int i = 1; i < records.size(); ++i) {
            if (trimBars(records.at(i)).isEmpty())
                continue;
            // An unknown type changes only the result: the loop goes on, and the commit below
            // keeps the records that were applied.
            if (!applyRenumbering(q, recordFields(records.at(i))))
                fields = unreadableReply();
        }
        exec(q, QStringLiteral("commit;"), {});
        return fields;
    } catch (const std::exception &) {
        // A rollback that fails as well, for example on a lost connection, is ignored, since the
        // result is the unreadable reply either way.
        try {
            exec(q, QStringLiteral("rollback;"), {});
        } catch (const std::exception &) {
        }
        return unreadableReply();
    }
}

// Takes the code from ExchangeCtrlState, so it belongs after a successful UploadStagedRows.
// message is touched only when the write fails.
bool StoreUploadedCtrlCode(TMySQLQuery &query, QString &message)
{
    if (OneSidedRepairFlag)
        return true;
    if (SetExchangeCtrlCode(ExchangeCtrlState.CtrlCode, query))
        return true;
    message = QStringLiteral("写入数据库控制码出错");
    return false;
}

bool UploadStagedRows(const QString &callerFlag, QString &result, TMySQLQuery &query, const QString &transCode)
{
    Q_UNUSED(query);  // the caller stores the new control code in its own transaction
    const UploadParams p = readUploadParams();
    // Values already in the shared state win, and the stored parameters only fill gaps. InitYwsjt
    // has to come after this because it copies from that state.
    if (ExchangeCtrlState.EnterpriseCode.isEmpty())
        ExchangeCtrlState.EnterpriseCode = p.enterprise;
    if (ExchangeCtrlState.CtrlCode.isEmpty())
        ExchangeCtrlState.CtrlCode = p.ctrl;
    if (ExchangeCtrlState.DeclareCtrlCode.isEmpty())
        ExchangeCtrlState.DeclareCtrlCode = p.declareCtrl;
    if (ExchangeCtrlState.DbzSbh.isEmpty())
        ExchangeCtrlState.DbzSbh = p.dbzSbh;
    TYWSJT ywsjt;
    InitYwsjt(ywsjt);

    qint64 lastId = 0;
    // One pass per packet. ywsjt lives outside the loop and keeps renewed values, while
    // headerFieldsRenewed starts false in each pass, so every packet has its own single repeat.
    for (int k = 0;; ++k) {
        QString records;
        int count = 0;
        bool last = false;
        if (!ReadUploadBatch(records, count, last, lastId))
            return false;
        bool headerFieldsRenewed = false;
        for (;;) {
            // Built anew on each pass, because a repeat must carry the changed ywsjt. The start
            // index counts staged rows from 1: k=0 gives 1, k=1 gives 281, k=2 gives 561.
            QString header;
            if (!BuildUploadHeader(ywsjt, header, p.ownCode, callerFlag, last, k * kUploadPacketRecords + 1,
                                   ExchangeCtrlState.CtrlCode, ExchangeCtrlState.DeclareCtrlCode)) {
                result = QStringLiteral("通讯包头出错！") + header;
                return false;
            }
            // An empty batch means there was nothing to send: a packet that ends the table has
            // last set and returns below.
            if (records.isEmpty()) {
                result = QStringLiteral("0");
                return true;
            }
            const QString packet = QStringLiteral("~<~") + header + records + QStringLiteral("~>~");
            int returnCode = 0, replyLength = 0;
            QString reply, message;
            if (!CallDeptMsg(transCode, packet, returnCode, replyLength, reply, message)) {
                result = QStringLiteral("-1 发送失败或者发送成功但执行交易出错，返回错误信息：") + message;
                writeTrace(k + 1, packet, message);
                return false;
            }
            writeTrace(k + 1, packet, reply);
            // The call went through but reports an error code. The reply is not parsed, so no
            // renumbering is applied.
            if (returnCode != 0) {
                result = message;
                return false;
            }
            const QStringList fields = ParseUploadReply(reply);
            const QString code = fields.first().trimmed();
            result = code;
            if (code == QLatin1String("0")) {
                // The break leaves only the repeat loop; the outer loop then reads on from lastId.
                if (!last) {
                    pauseAfterPacket();
                    break;
                }
                if (transCode == QLatin1String("1336501")) {
                    result = fieldsWithCommas(fields);
                    return true;
                }
                // Only the answer to the last packet changes the control code, so all packets of a
                // run are sent with the old one. "1336501" returns before this point and leaves
                // the code as it was.
                ExchangeCtrlState.CtrlCode = field(fields, 1);
                pauseAfterPacket();
                return true;
            }
            // Code 1 ends the upload here, although ParseUploadReply has by then applied the
            // renumbering records that came with it.
            if (const QString refusal = refusalText(code); !refusal.isEmpty()) {
                result = refusal;
                return false;
            }
            // Fields 2 to 6 of the answer become header values 0 to 4. The flag bounds the repeat,
            // and a second "4" falls through to the error text below.
            if (code == QLatin1String("4") && !headerFieldsRenewed) {
                // The bureau refused the packet for its header: it goes once more
                // with the header values the bureau gave.
                for (int i = 0; i <= 4; ++i)
                    ywsjt[i] = field(fields, i + 2);
                headerFieldsRenewed = true;
                pauseAfterPacket();
                continue;
            }
            result = QStringLiteral("错误代码[") + code + QStringLiteral("]，错误信息：") + field(fields, 1);
            return false;
        }
    }
}

// Follows the same loop as UploadStagedRows over the relay calls, but writes no trace and leaves
// the control code in ExchangeCtrlState alone. After the last packet the reply fields go to result
// whatever transCode is.
bool UploadStagedRowsD(QString &result, TMySQLQuery &query, const QString &transCode)
{
    Q_UNUSED(query);
    const UploadParams p = readUploadParams();
    TYWSJT ywsjt;
    InitYwsjt(ywsjt);
    qint64 lastId = 0;
    for (;;) {
        QString records;
        int count = 0;
        bool last = false;
        // ReadUploadBatchD moves lastId to the end of the batch, so the start is kept for reading
        // the same rows again after a code 4.
        const qint64 firstId = lastId;
        if (!ReadUploadBatchD(ywsjt, records, count, last, lastId))
            return false;
        if (records.isEmpty()) {
            result = QStringLiteral("0");
            return true;
        }
        bool headerFieldsRenewed = false;
        for (;;) {
            QString header;
            if (!BuildUploadHeaderD(ywsjt, header, p.ownCode, p.sbSbh, p.declareCtrl)) {
                result = QStringLiteral("通讯包头出错！") + header;
                return false;
            }
            int returnCode = 0, replyLength = 0;
            QString reply, message;
            if (!CallDeptMsgD(transCode, header + records, returnCode, p.enterprise, p.taxOffice, replyLength, reply,
                              message)) {
                result = QStringLiteral("-1 发送失败或者发送成功但执行交易出错，返回错误代码：") + message;
                return false;
            }
            if (returnCode != 0) {
                result = message;
                return false;
            }
            const QStringList fields = ParseUploadReply(reply);
            const QString code = fields.first().trimmed();
            if (code == QLatin1String("0")) {
                if (last) {
                    result = fieldsWithCommas(fields);
                    return true;
                }
                pauseAfterPacket();
                break;
            }
            // In this reply the new values start at field 4, not 2: fields 4 to 8 become header
            // values 0 to 4.
            if (code == QLatin1String("4") && !headerFieldsRenewed) {
                for (int i = 0; i <= 4; ++i)
                    ywsjt[i] = field(fields, i + 4);
                headerFieldsRenewed = true;
                // The records carry the header fields too: read them again.
                qint64 again = firstId;
                // This read moves only the copy; lastId already stands behind the batch, ready for
                // the next packet.
                if (!ReadUploadBatchD(ywsjt, records, count, last, again))
                    return false;
                pauseAfterPacket();
                continue;
            }
            // Codes 1, 2, 3 and 5 have no texts of their own on this road and end here, as do the
            // unreadable "6" and a second "4".
            result = code + QStringLiteral(" 不可识别的返回值");
            return false;
        }
    }
}
