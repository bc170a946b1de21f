/*
 * Sends one request to the address stored in the user's registry and turns the outcome into C
 * results. The body, the header built from the arguments and the address go to SendDeptRequest,
 * whose outcome fills the caller's return code, message and reply length.
 */
#include "relaymsg.h"

#include <QDateTime>

#include "deptmsgheader.h"
#include "deptmsgcall.h"
#include "registry.h"

namespace {

QString relayAddress()
{
    TRegistry reg(RegistryHive::CurrentUser);
    if (!reg.OpenKey(QStringLiteral("\\Software\\NvdsOrlent\\Environment"), false))
        return QString();
    return reg.ReadString(QStringLiteral("WSNADDR")).trimmed();
}

// Null becomes an empty array, so callers may pass null for the texts that go through here.
QByteArray text(const char *value)
{
    return value ? QByteArray(value) : QByteArray();
}

}  // namespace

extern "C" int32_t SendDeptMsgD(const char *transCode, const char *taxOfficeCode, const char *enterpriseCode,
                                const char *login, const char *body, const char *mode, int32_t *returnCode,
                                char *message, void *reply, int32_t capacity, int32_t *replyLength)
{
    DeptRequest request;
    // A view, not a copy: the caller's body must stay valid until SendDeptRequest returns.
    request.body = body ? QByteArrayView(body) : QByteArrayView();
    DeptMsgHeaderValues values;
    values.areaCode = text(taxOfficeCode);
    values.clientIp = GetHostIp();
    values.userName = text(login);
    values.transCode = text(transCode);
    values.bodyLength = request.body.size();
    values.sent = QDateTime::currentDateTime();
    request.header = ComposeDeptMsgHeader(values);
    // Set after ComposeDeptMsgHeader, because these two fields are written into the header it
    // returns.
    SetHeaderField(request.header, DeptMsgHeader::RelayMode, text(mode));
    SetHeaderField(request.header, DeptMsgHeader::RelayEnterprise, text(enterpriseCode));

    const GatewayOutcome outcome = SendDeptRequest(GatewayService::Console, request, relayAddress(), reply, capacity);
    if (returnCode)
        *returnCode = outcome.returnCode;
    // On failure the caller's reply length keeps its old value, whereas the return code is written
    // either way.
    if (outcome.ok && replyLength)
        *replyLength = outcome.replyLength;
    CopyMessage(message, outcome.ok ? QByteArray() : outcome.message);
    return outcome.ok ? -1 : 0;
}
