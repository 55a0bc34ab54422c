#include "remote_services/frame/remote_frame.h"

#include "sdk/common/wire/byte_reader.h"
#include "sdk/common/wire/byte_writer.h"

const byte remotePingAnswer[remoteFrameHeaderSize] = {0, 0, 0, 0, REMOTE_FRAME_PING_ANSWER};

const byte remoteTimerOnTimeoutText[21] = {0,   0,   0,   16,  REMOTE_FRAME_JSON,
                                           'T', 'i', 'm', 'e', 'r', 'O', 'n', 'T', 'i', 'm', 'e', 'o', 'u', 't', 0, 0};

bool RemoteFrameReadHeader(ByteReader* r, RemoteFrameHeader* header)
{
    r->Read32(&header->length);
    r->Read8(&header->type);
    return !r->Failed();
}

bool RemoteFrameWriteHeader(ByteWriter* w, u32 length, u8 type)
{
    w->Write32(length);
    w->Write8(type);
    return !w->Failed();
}

bool RemoteBinaryFrameRead(const byte* frame, size_t size, RemoteBinaryFrame* out)
{
    ByteReader r(frame, size);
    RemoteFrameHeader header;
    if (!RemoteFrameReadHeader(&r, &header) || header.length != r.Remaining()) return false;
    r.Read16(&out->interfaceNumber);
    r.Read16(&out->message);
    r.Read32(&out->timestamp);
    r.Skip(4);
    out->payloadLength = r.Remaining();
    return r.ReadView(out->payloadLength, &out->payload);
}

bool RemoteBinaryFrameWriteHeader(ByteWriter* w, u16 interfaceNumber, u16 message, u32 timestamp, u32 duration,
                                  size_t len)
{
    size_t body = remoteFrameBinaryHeaderSize - remoteFrameHeaderSize + len;
    if (body > remoteFrameMaxBody) return w->Fail();
    RemoteFrameWriteHeader(w, (u32)body, REMOTE_FRAME_BINARY);
    w->Write16(interfaceNumber);
    w->Write16(message);
    w->Write32(timestamp);
    w->Write32(duration);
    return !w->Failed();
}

bool RemoteBinaryFrameWrite(ByteWriter* w, u16 interfaceNumber, u16 message, u32 timestamp, u32 duration,
                            const void* payload, size_t len)
{
    if (!RemoteBinaryFrameWriteHeader(w, interfaceNumber, message, timestamp, duration, len)) return false;
    w->WriteBytes(payload, len);
    return !w->Failed();
}
