#pragma once

#include <cstdint>

// The frames between the workstation client stand-in and a server (the bureau
// simulator). Every frame is a 4-byte big-endian length followed by that many
// bytes, the first of which is the frame kind:
//
//   'I' join       client -> server, then the text kJoinGreeting; the server
//                  answers with a bare 'I' frame
//   'C' call       client -> server: one byte service name length, the name,
//                  then the CARRAY bytes of the request
//   'R' reply      server -> client: a 4-byte big-endian status (0, or the
//                  error number the call fails with), then the answer's bytes
//
// A frame longer than kMaxFrame is a protocol error and ends the connection.
namespace tuxwire {

constexpr char kJoin = 'I';
constexpr char kCall = 'C';
constexpr char kReply = 'R';
constexpr char kJoinGreeting[] = "TAVIMO-WS 1";
constexpr std::uint32_t kMaxFrame = 64u * 1024u * 1024u;

inline void putU32(char *p, std::uint32_t v)
{
    p[0] = char(v >> 24);
    p[1] = char(v >> 16);
    p[2] = char(v >> 8);
    p[3] = char(v);
}

inline std::uint32_t getU32(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return (std::uint32_t(u[0]) << 24) | (std::uint32_t(u[1]) << 16) | (std::uint32_t(u[2]) << 8) | u[3];
}

}  // namespace tuxwire
