/*
 * Builds the fixed-width header and reads or overwrites single fields in it. ComposeDeptMsgHeader
 * appends its parts in order, so their widths must add up to the offsets that HeaderField and
 * SetHeaderField use. PadField keeps each width exact.
 */
#include "deptmsgheader.h"

QByteArray PadField(const QByteArray &value, int width)
{
    // The cut comes first, so the count of spaces is never negative: "abc" in width 6 gets 3, a
    // longer value none.
    QByteArray result = value.left(width);
    result.append(width - result.size(), ' ');
    return result;
}

QByteArray ComposeDeptMsgHeader(const DeptMsgHeaderValues &values)
{
    QByteArray header;
    header.reserve(DeptMsgHeader::Size);
    header += PadField(values.areaCode, 6);
    header += PadField(values.clientIp, 15);
    header += PadField(values.userName, 32);
    header += PadField(values.sent.toString(QStringLiteral("yyyyMMdd")).toLatin1(), 8);
    header += PadField(values.sent.toString(QStringLiteral("HHmmss")).toLatin1(), 6);
    header += PadField(QByteArray::number(values.bodyLength), 10);
    // The fields so far take 77 bytes; this one brings TransCode to its offset 78.
    header += '0';
    header += PadField(values.transCode, 8);
    header += "0000";  // ReturnCode
    header += "0000";
    header += "0000";  // four one-byte fields
    // These start at byte 98, so ReturnMsg falls at 98 + 8 + 18 + 18 = 142.
    header += QByteArray(8 + 18 + 18 + 100, ' ');  // reserved, reserved, reserved, ReturnMsg
    header += ' ';
    header += QByteArray(13, ' ');
    return header;
}

QByteArray HeaderField(const QByteArray &message, const DeptMsgField &field)
{
    if (message.size() < field.offset + field.width)
        return {};
    // The padding comes along; callers that want the bare text trim it.
    return message.mid(field.offset, field.width);
}

void SetHeaderField(QByteArray &message, const DeptMsgField &field, const QByteArray &value)
{
    // Exactly as many bytes go in as come out, so the fields behind and the body keep their
    // places. A message too short for the field is left as it is.
    if (message.size() >= field.offset + field.width)
        message.replace(field.offset, field.width, PadField(value, field.width));
}
