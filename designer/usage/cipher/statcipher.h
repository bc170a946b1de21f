#pragma once

#include <QByteArray>

// The block cipher of the usage-statistics bodies: DES in its structure and
// tables, with three departures from the standard that the statistics server
// expects (bits of a byte taken least significant first, S-box values placed
// least significant bit first, no swap of the halves after the last round).
// Keys over 8 bytes (at most 16 are used) run two-key triple mode.
enum class StatCipherVariant {
    Statistics,  // with the three departures
    Standard,    // plain DES, for checking the tables against known answers
};

// Enciphers (or, with decipher, deciphers) length bytes of in into out, in
// 8-byte blocks each on its own; length is rounded up to whole blocks, so
// both buffers must hold that many bytes. out may be in. False when a pointer
// is missing or the rounded length is 0. Reentrant: the round keys are
// derived on every call.
bool StatCipher(unsigned char *out, const unsigned char *in, int length, const unsigned char *key, int keyLength,
                bool decipher, StatCipherVariant variant = StatCipherVariant::Statistics);
