#pragma once

#include <array>

#include <QByteArray>
#include <QDateTime>

// DeptMsgHeader: the 256 bytes of text in front of every request to the bureau's
// service and of every reply from it. Fields are left-aligned, padded with spaces
// and cut to their width in bytes (GBK characters count 2). The body follows the
// header directly.
struct DeptMsgField {
    const char *name;
    int offset;
    int width;
};

namespace DeptMsgHeader {

inline constexpr int Size = 256;

inline constexpr DeptMsgField AreaCode{"AreaCode", 0, 6};
inline constexpr DeptMsgField ClientIp{"ClientIp", 6, 15};
inline constexpr DeptMsgField UserName{"UserName", 21, 32};
inline constexpr DeptMsgField SendDate{"SendDate", 53, 8};
inline constexpr DeptMsgField SendTime{"SendTime", 61, 6};
inline constexpr DeptMsgField BodyLength{"BodyLength", 67, 10};
inline constexpr DeptMsgField TransCode{"TransCode", 78, 8};
inline constexpr DeptMsgField ReturnCode{"ReturnCode", 86, 4};
inline constexpr DeptMsgField ReturnMsg{"ReturnMsg", 142, 100};
// Reserved in the gateway's requests (spaces); the relay library carries its
// mode and the enterprise code in them.
inline constexpr DeptMsgField RelayMode{"RelayMode", 98, 8};
inline constexpr DeptMsgField RelayEnterprise{"RelayEnterprise", 106, 18};

inline constexpr std::array<DeptMsgField, 11> NamedFields{
    AreaCode, ClientIp, UserName, SendDate, SendTime, BodyLength, TransCode, ReturnCode, ReturnMsg,
    RelayMode, RelayEnterprise};

}  // namespace DeptMsgHeader

// The values that vary from one request to the next; everything else in the
// header is fixed.
struct DeptMsgHeaderValues {
    QByteArray areaCode;
    QByteArray clientIp;
    QByteArray userName;
    QByteArray transCode;
    qint64 bodyLength = 0;
    QDateTime sent;
};

// The value followed by spaces, cut to exactly width bytes (a GBK character that
// straddles the cut is cut in half, as the bureau expects).
QByteArray PadField(const QByteArray &value, int width);

// The 256 header bytes; ReturnCode "0000", reserved fields as the service expects them.
QByteArray ComposeDeptMsgHeader(const DeptMsgHeaderValues &values);

// The raw bytes of a field of a message that begins with a header (empty when the
// message is too short to hold it).
QByteArray HeaderField(const QByteArray &message, const DeptMsgField &field);

// Overwrites a field of a message that begins with a header (padded and cut).
void SetHeaderField(QByteArray &message, const DeptMsgField &field, const QByteArray &value);
