#include "sdk/common/wire/byte_reader.h"

#include <cstring>

bool ByteReader::Fail()
{
    return failure.Mark(base + pos);
}

bool ByteReader::FailAt(size_t offset)
{
    return failure.Mark(offset);
}

bool ByteReader::ReadBytes(void* out, size_t n)
{
    const byte* p = nullptr;
    if (!Take(n, &p)) return false;
    if (n) memcpy(out, p, n);
    return true;
}

bool ByteReader::ReadReader(size_t n, ByteReader* sub)
{
    size_t at = base + pos;
    const byte* p = nullptr;
    if (!Take(n, &p)) {
        *sub = ByteReader();
        sub->base = at;
        return false;
    }
    *sub = ByteReader(p, n);
    sub->base = at;
    return true;
}

bool ByteReader::Peek8(u8* v) const
{
    bool ok = Fits(1);
    *v = ok ? data[pos] : 0;
    return ok;
}

bool ByteReader::Peek16(u16* v) const
{
    bool ok = Fits(2);
    *v = ok ? GetBe16(data + pos) : 0;
    return ok;
}

bool ByteReader::Peek32(u32* v) const
{
    bool ok = Fits(4);
    *v = ok ? GetBe32(data + pos) : 0;
    return ok;
}

bool ByteReader::Slice(size_t offset, size_t len, ByteReader* out)
{
    if (failure.failed || offset > size || len > size - offset) {
        *out = ByteReader();
        out->base = base + (offset < size ? offset : size);
        return failure.Mark(out->base);
    }
    *out = ByteReader(data + offset, len);
    out->base = base + offset;
    return true;
}
