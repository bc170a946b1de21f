#pragma once

#include <stdint.h>

// The outside message library: one request to the bureau over the same
// transport as the gateway library, to the gateway address the workstation chose
// (HKEY_CURRENT_USER "\Software\NvdsOrlent\Environment" value WSNADDR). Texts are
// zero-terminated GBK; the result is a 32-bit boolean (-1 true, 0 false).
//
// The request carries the gateway's 256-byte header: the tax office code as area
// code, the login as user, the mode and the enterprise code in two of its reserved
// fields. The reply buffer holds 2 x capacity + 2 bytes (a longer payload is cut
// to it; the reply length says how much was written). The message buffer must
// hold 1024 bytes; it receives an empty text on success, else the failure:
// return code -2 no address, -3 no connection, -1 the call failed, 0 the bureau
// refused (its code, ":" and its text).

#ifdef __cplusplus
extern "C" {
#endif

int32_t SendDeptMsgD(const char *transCode, const char *taxOfficeCode, const char *enterpriseCode,
                     const char *login, const char *body, const char *mode, int32_t *returnCode, char *message,
                     void *reply, int32_t capacity, int32_t *replyLength);

#ifdef __cplusplus
}
#endif
