/*
 * Applies DES to whole 8-byte blocks, or triple DES when the key is longer than 8 bytes.
 * StatCipher fills the key buffer, derives the round keys once and passes the blocks one by one to
 * cipherBlock; no block depends on another. Bits are held one per byte while they are worked on.
 * The Statistics variant differs from the standard in the bit order of bytes and S-box results and
 * in the missing swap of the halves, so both directions must use the same variant.
 */
#include "statcipher.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// FIPS 46-3 tables, 1-based bit numbers.
constexpr unsigned char kIP[64] = {
    58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4, 62, 54, 46, 38, 30, 22, 14, 6,
    64, 56, 48, 40, 32, 24, 16, 8, 57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
    61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};
// Undoes kIP: kIP[0] = 58 brings bit 58 to place 1, and kIPInverse[57] = 1 takes it back to place
// 58.
constexpr unsigned char kIPInverse[64] = {
    40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31, 38, 6, 46, 14, 54, 22, 62, 30,
    37, 5, 45, 13, 53, 21, 61, 29, 36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
    34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};
// Widens 32 bits to eight groups of six by sharing the edge bits between neighbours: the first
// group is 32 and 1 to 5, the second 4 to 9.
constexpr unsigned char kE[48] = {
    32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11, 12, 13, 12, 13, 14, 15, 16, 17,
    16, 17, 18, 19, 20, 21, 20, 21, 22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};
constexpr unsigned char kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                                  2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
// The multiples of 8 do not occur, so one bit of each key byte has no effect: the highest when
// bytes are read lowest bit first, otherwise the lowest.
constexpr unsigned char kPC1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                                    10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                                    63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                                    14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
// The first 24 entries are at most 28 and draw on C, the other 24 draw on D.
constexpr unsigned char kPC2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                                    26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                                    51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
// The shifts add up to 28, the length of a half, so after the last round C and D are back where
// they began.
constexpr unsigned char kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
constexpr unsigned char kS[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0, 7,  0, 15, 7,  4,  14, 2,  13, 1,  10, 6, 12, 11,
     9,  5,  3,  8, 4,  1,  14, 8,  13, 6,  2,  11, 15, 12, 9, 7,  3, 10, 5,  0,  15, 12, 8,  2,  4,  9, 1,  7,
     5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7, 2,  13, 12, 0, 5,  10, 3,  13, 4,  7, 15, 2,
     8,  14, 12, 0,  1,  10, 6,  9,  11, 5, 0,  14, 7,  11, 10, 4,  13, 1,  5,  8, 12, 6,
     9,  3,  2,  15, 13, 8,  10, 1,  3,  15, 4, 2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7,  11, 4,  2,  8,  13, 7,  0,  9, 3,  4,
     6,  10, 2,  8,  5, 14, 12, 11, 15, 1,  13, 6,  4,  9,  8,  15, 3,  0,  11, 1, 2,  12,
     5,  10, 14, 7,  1, 10, 13, 0,  6,  9,  8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3,  0,  6,  9, 10, 1,  2,  8, 5,  11, 12, 4,  15, 13, 8,  11, 5,  6,  15,
     0,  3,  4,  7,  2,  12, 1, 10, 14, 9,  10, 6, 9,  0,  12, 11, 7,  13, 15, 1,  3,  14,
     5,  2,  8,  4,  3,  15, 0, 6,  10, 1,  13, 8, 9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4, 1,  7,  10, 11, 6,  8,  5,  3,  15, 13, 0,  14, 9, 14, 11, 2, 12, 4,  7,
     13, 1,  5, 0,  15, 10, 3,  9,  8,  6,  4,  2,  1,  11, 10, 13, 7, 8,  15, 9, 12, 5,
     6,  3,  0, 14, 11, 8,  12, 7,  1,  14, 2,  13, 6,  15, 0,  9,  10, 4, 5,  3},
    {12, 1,  10, 15, 9,  2,  6,  8,  0, 13, 3,  4,  14, 7,  5,  11, 10, 15, 4,  2,  7,  12,
     9,  5,  6,  1,  13, 14, 0,  11, 3, 8,  9,  14, 15, 5,  2,  8,  12, 3,  7,  0,  4,  10,
     1,  13, 11, 6,  4,  3,  2,  12, 9, 5,  15, 10, 11, 14, 1,  7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0,  8,  13, 3,  12, 9,  7,  5,  10, 6,  1,  13, 0,  11, 7,  4, 9,
     1,  10, 14, 3,  5,  12, 2,  15, 8,  6,  1,  4,  11, 13, 12, 3,  7,  14, 10, 15, 6, 8,
     0,  5,  9,  2,  6,  11, 13, 8,  1,  4,  10, 7,  9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2,  8,  4,  6,  15, 11, 1,  10, 9,  3,  14, 5, 0,  12, 7,  1,  15, 13, 8,  10, 3,
     7,  4,  12, 5,  6,  11, 0,  14, 9,  2,  7,  11, 4, 1,  9,  12, 14, 2,  0,  6,  10, 13,
     15, 3,  5,  10, 2,  1,  14, 7,  4,  10, 8,  13, 15, 12, 9,  0,  3,  5,  6,  11}};

using Bits64 = std::array<unsigned char, 64>;
using RoundKeys = std::array<std::array<unsigned char, 48>, 16>;

// Spreads 8 bytes over 64 entries of 0 or 1. The byte 0x01 sets entry 0 when read lowest bit
// first, otherwise entry 7. fromBits has to be called with the same order to give the bytes back.
Bits64 toBits(const unsigned char *bytes, bool lsbFirst)
{
    Bits64 bits{};
    for (int i = 0; i < 64; ++i)
        bits[i] = lsbFirst ? (bytes[i / 8] >> (i % 8)) & 1 : (bytes[i / 8] >> (7 - i % 8)) & 1;
    return bits;
}

void fromBits(const Bits64 &bits, unsigned char *bytes, bool lsbFirst)
{
    // The bits are or-ed in below, so old content has to be cleared first.
    for (int i = 0; i < 8; ++i)
        bytes[i] = 0;
    for (int i = 0; i < 64; ++i)
        if (bits[i])
            bytes[i / 8] |= lsbFirst ? (1 << (i % 8)) : (0x80 >> (i % 8));
}

// Derives the sixteen 48-bit round keys from 8 key bytes. The rotation of C and D carries on from
// one round to the next, so the keys can only be made in ascending order.
RoundKeys roundKeys(const unsigned char *key8, bool lsbFirst)
{
    const Bits64 k = toBits(key8, lsbFirst);
    std::array<unsigned char, 56> cd{};
    for (int i = 0; i < 56; ++i)
        cd[i] = k[kPC1[i] - 1];
    RoundKeys keys{};
    for (int r = 0; r < 16; ++r) {
        for (int s = 0; s < kShifts[r]; ++s) {
            // C and D, the two 28-bit halves, each rotate left.
            const unsigned char c0 = cd[0], d0 = cd[28];
            // Stops before index 27, which would otherwise take over the first bit of D; the two
            // saved bits close each ring.
            for (int i = 0; i < 27; ++i) {
                cd[i] = cd[i + 1];
                cd[28 + i] = cd[29 + i];
            }
            cd[27] = c0;
            cd[55] = d0;
        }
        for (int i = 0; i < 48; ++i)
            keys[r][i] = cd[kPC2[i] - 1];
    }
    return keys;
}

// Works on one block in place. Both directions use the same round keys in the same array, and
// deciphering walks through them from the last to the first.
void cipherBlock(unsigned char *block, const RoundKeys &keys, bool decipher, StatCipherVariant variant)
{
    const bool departures = variant == StatCipherVariant::Statistics;
    const Bits64 in = toBits(block, departures);
    unsigned char l[32], r[32];
    for (int i = 0; i < 32; ++i) {
        l[i] = in[kIP[i] - 1];
        r[i] = in[kIP[i + 32] - 1];
    }
    // The standard swaps the halves after the last round; the statistics
    // variant does not, so it deciphers by undoing the rounds backwards
    // rather than by running them again with the keys reversed.
    if (decipher && !departures)
        std::swap_ranges(l, l + 32, r);
    // The round function: widens a half, mixes in the round key, replaces each six bits by four
    // from their S-box and reorders the result.
    const auto f = [&](const unsigned char *half, const std::array<unsigned char, 48> &k, unsigned char *result) {
        unsigned char x[48];
        for (int i = 0; i < 48; ++i)
            x[i] = half[kE[i] - 1] ^ k[i];
        unsigned char s[32];
        for (int j = 0; j < 8; ++j) {
            const unsigned char *b = x + 6 * j;
            // The outer two bits choose the row, the inner four the column: 1 0 1 1 0 1 gives row
            // 3 and column 6, index 54, which in the first box holds 1.
            const int row = 2 * b[0] + b[5];
            const int col = 8 * b[1] + 4 * b[2] + 2 * b[3] + b[4];
            const int v = kS[j][16 * row + col];
            // For v = 1 the statistics variant writes 1 0 0 0 and the standard 0 0 0 1.
            for (int q = 0; q < 4; ++q)
                s[4 * j + q] = departures ? (v >> q) & 1 : (v >> (3 - q)) & 1;
        }
        for (int i = 0; i < 32; ++i)
            result[i] = s[kP[i] - 1];
    };
    unsigned char fx[32], kept[32];
    if (!decipher) {
        for (int round = 0; round < 16; ++round) {
            // The old right half becomes the new left one, so it is kept before r is overwritten.
            std::memcpy(kept, r, 32);
            f(r, keys[round], fx);
            for (int i = 0; i < 32; ++i)
                r[i] = l[i] ^ fx[i];
            std::memcpy(l, kept, 32);
        }
        // Pairs with the swap that deciphering makes before its rounds; without either one, a
        // block would not come back.
        if (!departures)
            std::swap_ranges(l, l + 32, r);
    } else {
        // Here l still holds the right half from before the round, so the same key gives the same
        // fx and the second XOR cancels the first.
        for (int round = 15; round >= 0; --round) {
            std::memcpy(kept, l, 32);
            f(l, keys[round], fx);
            for (int i = 0; i < 32; ++i)
                l[i] = r[i] ^ fx[i];
            std::memcpy(r, kept, 32);
        }
    }
    unsigned char pre[64];
    std::memcpy(pre, l, 32);
    std::memcpy(pre + 32, r, 32);
    Bits64 out{};
    for (int i = 0; i < 64; ++i)
        out[i] = pre[kIPInverse[i] - 1];
    fromBits(out, block, departures);
}

}  // namespace

// Both buffers must hold length rounded up to a multiple of 8. They may be the same buffer, but
// must not overlap partly, as a block could then be overwritten before it is read. Refused
// arguments leave out untouched.
bool StatCipher(unsigned char *out, const unsigned char *in, int length, const unsigned char *key, int keyLength,
                bool decipher, StatCipherVariant variant)
{
    if (!out || !in || !key || length <= 0 || keyLength < 0)
        return false;
    // 4 becomes 8, 8 stays 8 and 9 becomes 16. The last block is read in full from in, with no
    // padding added.
    const int rounded = (length + 7) & ~7;
    unsigned char keyBuffer[16] = {};
    // A shorter key is filled up with zero bytes and bytes beyond 16 are ignored: a 15-byte key
    // gets one zero byte and still counts as triple.
    std::memcpy(keyBuffer, key, std::size_t(keyLength < 16 ? keyLength : 16));
    const bool lsbFirst = variant == StatCipherVariant::Statistics;
    const RoundKeys first = roundKeys(keyBuffer, lsbFirst);
    const bool triple = keyLength > 8;
    const RoundKeys second = triple ? roundKeys(keyBuffer + 8, lsbFirst) : RoundKeys{};
    for (int at = 0; at < rounded; at += 8) {
        unsigned char block[8];
        std::memcpy(block, in + at, 8);
        cipherBlock(block, first, decipher, variant);
        if (triple) {
            // The middle pass runs the other way with the second key. As the first key is used at
            // both ends, the same sequence with every direction reversed undoes it.
            cipherBlock(block, second, !decipher, variant);
            cipherBlock(block, first, decipher, variant);
        }
        std::memcpy(out + at, block, 8);
    }
    return true;
}
