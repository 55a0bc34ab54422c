#include "media/sctp/crc32c.h"

#include <array>

namespace {

constexpr u32 kPolynomial = 0x82F63B78;

// tables[0] is the classic byte table; tables[k] advances a byte that sits k bytes further back,
// so one step folds four bytes with four lookups.
constexpr std::array<std::array<u32, 256>, 4> MakeTables()
{
    std::array<std::array<u32, 256>, 4> t{};
    for (u32 i = 0; i < 256; i++) {
        u32 c = i;
        for (int b = 0; b < 8; b++) c = c & 1 ? c >> 1 ^ kPolynomial : c >> 1;
        t[0][i] = c;
    }
    for (u32 i = 0; i < 256; i++)
        for (int k = 1; k < 4; k++) t[k][i] = t[k - 1][i] >> 8 ^ t[0][t[k - 1][i] & 0xFF];
    return t;
}

constexpr auto kTables = MakeTables();

}  // namespace

u32 Crc32c(u32 crc, const byte* data, size_t len)
{
    u32 c = ~crc;
    while (len >= 4) {
        c ^= (u32)data[0] | (u32)data[1] << 8 | (u32)data[2] << 16 | (u32)data[3] << 24;
        c = kTables[3][c & 0xFF] ^ kTables[2][c >> 8 & 0xFF] ^ kTables[1][c >> 16 & 0xFF] ^ kTables[0][c >> 24];
        data += 4;
        len -= 4;
    }
    while (len--) c = c >> 8 ^ kTables[0][(c ^ *data++) & 0xFF];
    return ~c;
}
