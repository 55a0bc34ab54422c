#include "appsharing/wire/clipboard_messages.h"

#include <algorithm>

#include "appsharing/wire/sharing_message.h"

namespace {

constexpr u8 idMask = 0x3f;
constexpr u8 firstBit = 0x40;
constexpr u8 lastBit = 0x80;

}  // namespace

bool ClipboardChunk::Read(ByteReader& r, ClipboardChunk* m)
{
    *m = {};
    u8 type = 0;
    u8 session = 0;
    u8 flags = 0;
    if (!ReadType(r, &type, {CLIPBOARD_UPDATE})) return false;
    r.Read8(&session);
    r.Read8(&flags);
    r.Read8(&m->index);
    r.Read32(&m->total);
    r.Read32(&m->offset);
    if (!r.Read32(&m->dataSize)) return false;
    m->clipboardId = flags & idMask;
    m->first = flags & firstBit;
    m->last = flags & lastBit;
    if (m->total > maxClipboard) return r.FailAt(4);
    if ((u64)m->offset + m->dataSize > m->total) return r.FailAt(8);
    if (m->dataSize > maxData || m->dataSize > r.Remaining()) return r.FailAt(12);
    r.ReadView(m->dataSize, &m->data);
    r.Skip(r.Remaining());
    return true;
}

bool ClipboardChunk::Write(ByteWriter& w) const
{
    if (dataSize > maxData || total > maxClipboard || (u64)offset + dataSize > total) return w.Fail();
    w.Write8(CLIPBOARD_UPDATE);
    w.Write8(0);
    w.Write8((u8)((clipboardId & idMask) | (first ? firstBit : 0) | (last ? lastBit : 0)));
    w.Write8(index);
    w.Write32(total);
    w.Write32(offset);
    w.Write32(dataSize);
    return w.WriteBytes(data, dataSize);
}

std::vector<std::vector<byte>> ClipboardChunks(const byte* data, size_t length, unsigned counter)
{
    std::vector<std::vector<byte>> chunks;
    if (length > ClipboardChunk::maxClipboard) return chunks;
    size_t offset = 0;
    do {
        ClipboardChunk c;
        c.clipboardId = (u8)(counter & idMask);
        c.index = (u8)chunks.size();
        c.first = offset == 0;
        c.total = (u32)length;
        c.offset = (u32)offset;
        c.dataSize = (u32)std::min(ClipboardChunk::maxData, length - offset);
        c.data = data + offset;
        offset += c.dataSize;
        c.last = offset == length;
        chunks.push_back(Encode(c));
    } while (offset < length);
    return chunks;
}

bool ClipboardUpdateAck::Read(ByteReader& r, ClipboardUpdateAck* m)
{
    *m = {};
    u8 type = 0;
    if (!ReadType(r, &type, {CLIPBOARD_UPDATE_ACK})) return false;
    r.Read8(&m->session);
    r.Read8(&m->idFlags);
    return r.Read8(&m->index);
}

bool ClipboardUpdateAck::Write(ByteWriter& w) const
{
    w.Write8(CLIPBOARD_UPDATE_ACK);
    w.Write8(session);
    w.Write8(idFlags);
    return w.Write8(index);
}

ClipboardUpdateAck AnswerClipboardChunk(const byte* chunk)
{
    ClipboardUpdateAck a;
    a.session = AnswerByte(chunk[1]);
    a.idFlags = chunk[2];
    a.index = chunk[3];
    return a;
}
