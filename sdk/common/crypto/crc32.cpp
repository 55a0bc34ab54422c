#include "sdk/common/crypto/crc32.h"

#include <array>

namespace {

constexpr std::array<u32, 256> MakeTable()
{
    std::array<u32, 256> table{};
    for (u32 i = 0; i < 256; i++) {
        u32 c = i;
        for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

constexpr std::array<u32, 256> table = MakeTable();

}

u32 Crc32(u32 crc, const byte* data, int len)
{
    u32 c = ~crc;
    for (int i = 0; i < len; i++) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return ~c;
}
