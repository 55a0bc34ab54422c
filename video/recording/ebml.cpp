#include "video/recording/ebml.h"

namespace ebml {

size_t SizeLength(u64 n)
{
    size_t len = 1;
    while (len < 8 && n >= (1ull << (7 * len)) - 1) len++;
    return len;
}

bool WriteSize(ByteWriter& w, u64 n)
{
    size_t len = SizeLength(n);
    if (n >= (1ull << (7 * len)) - 1) return w.Fail();
    u64 v = n | 1ull << (7 * len);
    for (size_t i = len; i-- > 0;) w.Write8((u8)(v >> (8 * i)));
    return !w.Failed();
}

size_t IdLength(u32 id)
{
    return id > 0xFFFFFF ? 4 : id > 0xFFFF ? 3 : id > 0xFF ? 2 : 1;
}

bool WriteId(ByteWriter& w, u32 id)
{
    for (size_t i = IdLength(id); i-- > 0;) w.Write8((u8)(id >> (8 * i)));
    return !w.Failed();
}

size_t UintLength(u64 v)
{
    size_t n = 1;
    while (n < 8 && v >> (8 * n)) n++;
    return n;
}

size_t SintLength(i64 v)
{
    size_t n = 1;
    while (n < 8 && (v < -(1ll << (8 * n - 1)) || v >= (1ll << (8 * n - 1)))) n++;
    return n;
}

bool WriteUint(ByteWriter& w, u32 id, u64 v, size_t n)
{
    WriteId(w, id);
    WriteSize(w, n);
    for (size_t i = n; i-- > 0;) w.Write8((u8)(i < 8 ? v >> (8 * i) : 0));
    return !w.Failed();
}

bool WriteUint(ByteWriter& w, u32 id, u64 v)
{
    return WriteUint(w, id, v, UintLength(v));
}

bool WriteSint(ByteWriter& w, u32 id, i64 v)
{
    return WriteUint(w, id, (u64)v, SintLength(v));
}

bool WriteBytes(ByteWriter& w, u32 id, const void* p, size_t n)
{
    WriteId(w, id);
    WriteSize(w, n);
    return w.WriteBytes(p, n);
}

}  // namespace ebml
