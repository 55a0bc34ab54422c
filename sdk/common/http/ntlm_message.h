#pragma once
// Little-endian fields and security buffers of the NTLM messages.
#include <cstring>
#include <vector>

#include "sdk/common/base/types.h"

inline void NTLMPut16(byte* p, u32 v)
{
    p[0] = (byte)v;
    p[1] = (byte)(v >> 8);
}

inline void NTLMPut32(byte* p, u32 v)
{
    NTLMPut16(p, v);
    NTLMPut16(p + 2, v >> 16);
}

inline u32 NTLMGet16(const byte* p)
{
    return (u32)p[0] | (u32)p[1] << 8;
}

inline u32 NTLMGet32(const byte* p)
{
    return NTLMGet16(p) | NTLMGet16(p + 2) << 16;
}

// Length, maximum length (the same) and offset from the start of the message.
inline void NTLMPutBuffer(byte* p, size_t len, size_t offset)
{
    NTLMPut16(p, (u32)len);
    NTLMPut16(p + 2, (u32)len);
    NTLMPut32(p + 4, (u32)offset);
}

// The signature "NTLMSSP", a zero byte and the message type.
inline void NTLMPutHeader(byte* p, u32 type)
{
    memcpy(p, "NTLMSSP", 8);
    NTLMPut32(p + 8, type);
}
