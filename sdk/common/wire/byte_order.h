#pragma once
// Fixed-width integers at a byte address, in network (big-endian) or little-endian order. The
// one place these live: wire formats, digests and ciphers all use these. No bounds are checked
// here; ByteReader and ByteWriter check them.
#include <bit>
#include <cstring>

#include "sdk/common/base/types.h"

inline u8 GetU8(const byte* p)
{
    return *p;
}

inline u16 GetBe16(const byte* p)
{
    return (u16)(p[0] << 8 | p[1]);
}

inline u32 GetBe24(const byte* p)
{
    return (u32)p[0] << 16 | (u32)p[1] << 8 | p[2];
}

inline u32 GetBe32(const byte* p)
{
    u32 v;
    memcpy(&v, p, 4);
    return std::endian::native == std::endian::little ? __builtin_bswap32(v) : v;
}

inline u64 GetBe64(const byte* p)
{
    u64 v;
    memcpy(&v, p, 8);
    return std::endian::native == std::endian::little ? __builtin_bswap64(v) : v;
}

inline u16 GetLe16(const byte* p)
{
    return (u16)(p[0] | p[1] << 8);
}

inline u32 GetLe32(const byte* p)
{
    u32 v;
    memcpy(&v, p, 4);
    return std::endian::native == std::endian::little ? v : __builtin_bswap32(v);
}

inline u64 GetLe64(const byte* p)
{
    u64 v;
    memcpy(&v, p, 8);
    return std::endian::native == std::endian::little ? v : __builtin_bswap64(v);
}

inline void PutU8(byte* p, u8 v)
{
    *p = v;
}

inline void PutBe16(byte* p, u16 v)
{
    p[0] = (byte)(v >> 8);
    p[1] = (byte)v;
}

inline void PutBe24(byte* p, u32 v)
{
    p[0] = (byte)(v >> 16);
    p[1] = (byte)(v >> 8);
    p[2] = (byte)v;
}

inline void PutBe32(byte* p, u32 v)
{
    if (std::endian::native == std::endian::little) v = __builtin_bswap32(v);
    memcpy(p, &v, 4);
}

inline void PutBe64(byte* p, u64 v)
{
    if (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    memcpy(p, &v, 8);
}

inline void PutLe16(byte* p, u16 v)
{
    p[0] = (byte)v;
    p[1] = (byte)(v >> 8);
}

inline void PutLe32(byte* p, u32 v)
{
    if (std::endian::native != std::endian::little) v = __builtin_bswap32(v);
    memcpy(p, &v, 4);
}

inline void PutLe64(byte* p, u64 v)
{
    if (std::endian::native != std::endian::little) v = __builtin_bswap64(v);
    memcpy(p, &v, 8);
}
