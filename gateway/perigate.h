#pragma once

#include <stdint.h>

// The gateway library: one call of an export carries one request to the tax
// bureau's service. Texts are zero-terminated GBK. Results are 32-bit booleans:
// -1 for true, 0 for false.
//
// Buffers belong to the caller. The reply buffer holds 2 x capacity + 2 bytes;
// a longer payload is cut to it and the reply length says how many bytes were
// written. A message buffer must hold 1024 bytes (the main program provides
// 10,240); it is left untouched on success.
//
// Out return codes: 0 when the service answered (also when it refused: the
// message is then its code, ":" and its text); -2 no gateway address for the
// line selector; -3 connecting failed; -1 the service call failed.
//
// Configuration: "perigate.ini" beside the library, section [perigate], keys
// AreaCode (six characters), TC, CNC and Default (gateway addresses "//host:port").

#if defined(__GNUC__)
#define PERIGATE_EXPORT __attribute__((visibility("default")))
#else
#define PERIGATE_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

PERIGATE_EXPORT int32_t SendDeptMsg(const char *transCode, const char *areaCode, const char *user, const char *body,
                                    const char *line, int32_t *returnCode, char **message, void *reply,
                                    int32_t capacity, int32_t *replyLength);

// Like SendDeptMsg; a non-empty host and port replace the configured address.
PERIGATE_EXPORT int32_t SendDeptMsgCus(const char *transCode, const char *areaCode, const char *user,
                                       const char *body, const char *line, const char *host, const char *port,
                                       int32_t *returnCode, char **message, void *reply, int32_t capacity,
                                       int32_t *replyLength);

// Sends to the service "NETAGENT"; only the bytes after the first "<B>" of the
// payload are handed back (none when it has no "<B>"). The message argument is
// the buffer itself.
PERIGATE_EXPORT int32_t SendDeptMsgEx(const char *transCode, const char *areaCode, const char *user,
                                      const char *body, const char *line, void *reply, int32_t capacity,
                                      int32_t *payloadLength, int32_t *returnCode, char *message);

// The net-tax account's identity (transaction "1300001"): the body is the login,
// the upper-case MD5 of the password, "1" and the flag.
PERIGATE_EXPORT int32_t SendDeptGetUserInfo(const char *login, const char *password, const char *flag,
                                            const char *line, int32_t *returnCode, char **message, void *reply,
                                            int32_t capacity, int32_t *replyLength);

// Connects to the line's gateway and disconnects; true with "连接测试成功".
PERIGATE_EXPORT int32_t ConnectTest(const char *line, char **message);

#ifdef __cplusplus
}
#endif
