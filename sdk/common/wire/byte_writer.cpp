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

