/*
 * Builds worksheet records in memory and writes each to the device in one call. The record
 * functions share head and put16, so all numbers come out low byte first. SheetWriter does not
 * check the order of calls: the caller writes BOF first and EOF last.
 */
#include "biffwriter.h"

#include <QIODevice>

#include "gbk.h"

namespace biff {
namespace {

void put16(QByteArray &out, quint16 value)
{
    out.append(char(value & 0xFF));
    out.append(char(value >> 8));
}

QByteArray head(quint16 record, quint16 length)
{
    QByteArray out;
    out.reserve(4 + length);
    // 0x0809 is stored as 09 08. The length counts the body alone, not these four bytes.
    put16(out, record);
    put16(out, length);
    return out;
}

}  // namespace

QByteArray BofRecord()
{
    QByteArray out = head(0x0809, 8);
    put16(out, 0x0000);  // version
    put16(out, 0x0010);  // worksheet
    put16(out, 0x0000);
    put16(out, 0x0000);
    return out;
}

QByteArray EofRecord()
{
    return head(0x000A, 0);
}

QByteArray BlankRecord(quint16 row, quint16 column)
{
    QByteArray out = head(0x0201, 6);
    put16(out, row);
    put16(out, column);
    put16(out, 0x0017);
    return out;
}

QByteArray LabelRecord(quint16 row, quint16 column, const QString &text)
{
    QString bad;
    const std::optional<QByteArray> bytes = gbk::encode(text, &bad);
    if (!bytes)
        throw BiffError(gbk::outsideGbkMessage(bad));
    // This limit keeps 8 + size within the 16-bit length below; one byte more would wrap it to 0.
    if (bytes->size() > kMaxLabelBytes)
        throw BiffError(QStringLiteral("单元格文字超过 %1 字节").arg(kMaxLabelBytes));
    // The 8 covers the four numbers before the text, so "ab" gives a length of 10.
    QByteArray out = head(0x0204, quint16(8 + bytes->size()));
    put16(out, row);
    put16(out, column);
    put16(out, 0x0000);
    put16(out, quint16(bytes->size()));
    out.append(*bytes);
    return out;
}

void SheetWriter::write(const QByteArray &record)
{
    // A device reports failure as -1 or a short count, and both differ from the size. Bytes it
    // took before a short write stay in it.
    if (device_->write(record) != record.size())
        throw BiffError(device_->errorString());
}

}  // namespace biff
