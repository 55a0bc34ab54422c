#include "sdk/common/wire/bit_reader.h"

#include <cstring>

bool BitReader::ReadBits(unsigned n, u32* v)
{
    *v = 0;
    if (n > 32) return Fail();
    if (!Fits(n)) return false;
    u32 r = 0;
    for (unsigned i = 0; i < n; i++, pos++) r = r << 1 | ((data[pos / 8] >> (7 - pos % 8)) & 1);
    *v = r;
    return true;
}

bool BitReader::ReadBytes(void* out, size_t n)
{
    if (n > (bits - pos) / 8 || !Fits(n * 8)) return failure.Mark(base + pos);
    byte* o = static_cast<byte*>(out);
    if (pos % 8 == 0) {
        if (o && n) memcpy(o, data + pos / 8, n);
        pos += n * 8;
        return true;
    }
    for (size_t i = 0; i < n; i++) {
        u32 b = 0;
        ReadBits(8, &b);
        if (o) o[i] = (byte)b;
    }
    return true;
}

bool BitReader::Align()
{
    size_t pad = (8 - pos % 8) % 8;
    if (!Fits(pad)) return false;
    pos += pad;
    return true;
}

bool BitReader::ReadReader(size_t n, BitReader* sub)
{
    *sub = BitReader();
    if (pos % 8 || n > (bits - pos) / 8) return failure.Mark(base + pos);
    if (failure.failed) return false;
    *sub = BitReader(data + pos / 8, n);
    sub->base = base + pos;
    pos += n * 8;
    return true;
}
