#include "sdk/common/wire/bit_writer.h"

#include <cstring>

bool BitWriter::WriteBits(u32 v, unsigned n)
{
    if (n > 32 || (n < 32 && v >> n)) return Fail();
    if (!Fits(n)) return false;
    for (unsigned i = n; i-- > 0; pos++) {
        byte mask = (byte)(0x80 >> (pos % 8));
        if (pos % 8 == 0) buf[pos / 8] = 0;
        if ((v >> i) & 1) buf[pos / 8] |= mask;
    }
    return true;
}

bool BitWriter::WriteBytes(const void* p, size_t n)
{
    if (n > capacity || !Fits(n * 8)) return failure.Mark(pos);
    const byte* b = static_cast<const byte*>(p);
    if (pos % 8 == 0) {
        if (n) memmove(buf + pos / 8, b, n);
        pos += n * 8;
        return true;
    }
    for (size_t i = 0; i < n; i++) WriteBits(b[i], 8);
    return true;
}

bool BitWriter::Align()
{
    return WriteBits(0, (8 - pos % 8) % 8);
}

bool BitWriter::Insert(size_t offset, const void* p, size_t n)
{
    if (pos % 8 || offset > pos / 8 || n > capacity || !Fits(n * 8)) return failure.Mark(pos);
    size_t end = pos / 8;
    memmove(buf + offset + n, buf + offset, end - offset);
    if (n) memcpy(buf + offset, p, n);
    pos += n * 8;
    return true;
}
