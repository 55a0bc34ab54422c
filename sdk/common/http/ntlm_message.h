#pragma once
// Security buffers and the header of the NTLM messages, written through a bounded writer in
// the messages' little-endian order.
#include "sdk/common/base/types.h"
#include "sdk/common/wire/byte_writer.h"

// Length, maximum length (the same) and offset from the start of the message.
inline bool NTLMPutBuffer(ByteWriter& w, size_t len, size_t offset)
{
    if (len > 0xFFFF || offset > 0xFFFFFFFFu) return w.Fail();
    return w.Write16Le((u16)len) && w.Write16Le((u16)len) && w.Write32Le((u32)offset);
}

// The signature "NTLMSSP", a zero byte and the message type.
inline bool NTLMPutHeader(ByteWriter& w, u32 type)
{
    return w.WriteBytes("NTLMSSP", 8) && w.Write32Le(type);
}
