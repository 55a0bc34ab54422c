#include "audio/g711.h"

namespace {

// ITU-T G.711 mu-law code of a 14-bit linear value.
u8 ULawCode(i32 x)
{
    i32 magnitude = (x < 0 ? ~x : x) + 33;
    if (magnitude > 0x1FFF) magnitude = 0x1FFF;
    i32 segment = 1;
    for (i32 i = magnitude >> 6; i != 0; i >>= 1) segment++;
    const i32 high = 8 - segment;
    const i32 low = 15 - ((magnitude >> segment) & 15);
    return u8((high << 4) | low | (x >= 0 ? 0x80 : 0));
}

// ITU-T G.711 A-law code of a 13-bit linear value.
u8 ALawCode(i32 x)
{
    i32 ix = (x < 0 ? ~x : x) >> 1;  // 12-bit magnitude (one's complement for negatives)
    if (ix > 15) {
        i32 exponent = 1;
        while (ix > 16 + 15) {
            ix >>= 1;
            exponent++;
        }
        ix = ix - 16 + (exponent << 4);
    }
    if (x >= 0) ix |= 0x80;
    return u8(ix ^ 0x55);
}

i16 ULawValue(u8 code)
{
    // The negative zero code stands for the smallest negative step.
    if (code == 0x7F) return -4;
    const i32 sign = code < 0x80 ? -1 : 1;
    const i32 mantissa = ~code & 15;
    const i32 exponent = (~code >> 4) & 7;
    const i32 step = 4 << (exponent + 1);
    return i16(sign * ((0x80 << exponent) + step * mantissa + step / 2 - 4 * 33));
}

i16 ALawValue(u8 code)
{
    const i32 ix = (code ^ 0x55) & 0x7F;
    const i32 exponent = ix >> 4;
    i32 mantissa = ix & 15;
    if (exponent > 0) mantissa += 16;
    mantissa = (mantissa << 4) + 8;
    if (exponent > 1) mantissa <<= exponent - 1;
    return i16(code > 127 ? mantissa : -mantissa);
}

G711Tables Build()
{
    G711Tables t;
    for (i32 i = 0; i < 16384; i++) t.ulawCompress[i] = ULawCode(i - 8192);
    for (i32 i = 0; i < 8192; i++) t.alawCompress[i] = ALawCode(i - 4096);
    for (i32 c = 0; c < 256; c++) {
        t.ulawExpand[c] = ULawValue(u8(c));
        t.alawExpand[c] = ALawValue(u8(c));
    }
    return t;
}

const G711Tables kTables = Build();

}  // namespace

const G711Tables& G711()
{
    return kTables;
}
