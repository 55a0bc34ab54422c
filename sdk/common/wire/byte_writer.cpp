#include "sdk/common/wire/byte_writer.h"

#include <cstring>

bool ByteWriter::Fail()
{
    return failure.Mark(pos);
}

bool ByteWriter::WriteBytes(const void* p, size_t n)
{
    byte* at = nullptr;
    if (!Take(n, &at)) return false;
    // The source may overlap the room (a value assembled in place).
    if (n) memmove(at, p, n);
    return true;
}

bool ByteWriter::WriteZeros(size_t n)
{
    byte* at = nullptr;
    if (!Take(n, &at)) return false;
    if (n) memset(at, 0, n);
    return true;
}

bool ByteWriter::Align(size_t multiple)
{
    if (multiple <= 1) return !failure.failed;
    return WriteZeros((multiple - pos % multiple) % multiple);
}

bool ByteWriter::Reserve(size_t n, byte** p)
{
    if (!Take(n, p)) {
        *p = nullptr;
        return false;
    }
    if (n) memset(*p, 0, n);
    return true;
}

bool ByteWriter::Advance(size_t n)
{
    byte* at = nullptr;
    return Take(n, &at);
}

bool ByteWriter::Put16At(size_t offset, u16 v)
{
    if (failure.failed || offset > pos || 2 > pos - offset) return failure.Mark(offset);
    PutBe16(buf + offset, v);
    return true;
}

bool ByteWriter::Put32At(size_t offset, u32 v)
{
    if (failure.failed || offset > pos || 4 > pos - offset) return failure.Mark(offset);
    PutBe32(buf + offset, v);
    return true;
}
