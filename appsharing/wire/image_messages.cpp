#include "appsharing/wire/image_messages.h"

#include <cstring>

#include "appsharing/wire/block_grid.h"
#include "appsharing/wire/sharing_message.h"

namespace {

constexpr size_t solidSize = 4;
constexpr size_t rcpHeaderSize = 17;

bool ValidEncoding(u8 encoding) { return encoding <= SHARING_ENCODING_SOLID; }

// The record's length in a message of the given type.
size_t RecordSize(const RcpImageBlock& b, u8 type)
{
    if (b.encoding == SHARING_ENCODING_SOLID) return rcpHeaderSize + solidSize;
    return rcpHeaderSize + (type == RCP_IMAGE_BLOCKS ? 4 : 0) + b.dataSize;
}

bool ReadRcpRecord(ByteReader& r, u8 type, RcpImageBlock* b)
{
    u8 recordType = 0;
    size_t start = r.Offset();
    r.Read8(&recordType);
    if (!r.Failed() && recordType != type) return r.FailAt(start);
    r.Read8(&b->session);
    r.Read16(&b->sequence);
    r.Read16(&b->x);
    r.Read16(&b->y);
    r.Read16(&b->width);
    r.Read16(&b->height);
    r.Read8(&b->encoding);
    r.Read8(&b->subType);
    r.Read8(&b->flags);
    if (!r.Read16(&b->value)) return false;
    if (!ValidEncoding(b->encoding)) return r.FailAt(start + 12);
    if (b->encoding == SHARING_ENCODING_SOLID) {
        b->dataSize = solidSize;
        return r.ReadView(solidSize, &b->data);
    }
    if (type == RCP_IMAGE_BLOCK) {
        b->dataSize = r.Remaining();
        return r.ReadView(b->dataSize, &b->data);
    }
    u32 length = 0;
    if (!r.Read32(&length)) return false;
    b->dataSize = length;
    return r.ReadView(length, &b->data);
}

void WriteRcpRecord(ByteWriter& w, u8 type, const RcpImageBlock& b)
{
    w.Write8(type);
    w.Write8(b.session);
    w.Write16(b.sequence);
    w.Write16(b.x);
    w.Write16(b.y);
    w.Write16(b.width);
    w.Write16(b.height);
    w.Write8(b.encoding);
    w.Write8(b.encoding == SHARING_ENCODING_SOLID ? 0 : b.subType);
    w.Write8(b.flags);
    w.Write16(b.value);
    if (!ValidEncoding(b.encoding) || (b.encoding == SHARING_ENCODING_SOLID && b.dataSize != solidSize)) {
        w.Fail();
        return;
    }
    if (type == RCP_IMAGE_BLOCKS && b.encoding != SHARING_ENCODING_SOLID) {
        if (b.dataSize > 0xFFFFFFFFu) {
            w.Fail();
            return;
        }
        w.Write32((u32)b.dataSize);
    }
    w.WriteBytes(b.data, b.dataSize);
}

}  // namespace

bool ImageUpdateMessage::Read(ByteReader& r, ImageUpdateMessage* m)
{
    *m = {};
    u8 type = 0;
    if (!ReadType(r, &type, {IMAGE_UPDATE})) return false;
    r.Read8(&m->session);
    r.Read8(&m->column);
    r.Read8(&m->row);
    r.Read8(&m->version);
    r.Read8(&m->update);
    r.Read8(&m->x);
    r.Read8(&m->y);
    r.Read8(&m->width);
    r.Read8(&m->height);
    if (!r.Read8(&m->encoding)) return false;
    if (m->column >= screenGridColumns) return r.FailAt(2);
    if (m->row >= screenGridRows) return r.FailAt(3);
    if (m->width == 0 || (u32)m->x + m->width > blockSizeMax) return r.FailAt(8);
    if (m->height == 0 || (u32)m->y + m->height > blockSizeMax) return r.FailAt(9);
    if (!ValidEncoding(m->encoding)) return r.FailAt(10);
    if (m->encoding == SHARING_ENCODING_SOLID && r.Remaining() != solidSize) return r.FailAt(headerSize);
    m->dataSize = r.Remaining();
    return r.ReadView(m->dataSize, &m->data);
}

bool ImageUpdateMessage::Write(ByteWriter& w) const
{
    if (encoding == SHARING_ENCODING_SOLID && dataSize != solidSize) return w.Fail();
    w.Write8(IMAGE_UPDATE);
    w.Write8(session);
    w.Write8(column);
    w.Write8(row);
    w.Write8(version);
    w.Write8(update);
    w.Write8(x);
    w.Write8(y);
    w.Write8(width);
    w.Write8(height);
    w.Write8(encoding);
    return w.WriteBytes(data, dataSize);
}

ImageUpdate* ImageUpdateFromMessage(const ImageUpdateMessage& m)
{
    ImageUpdate* u = new ImageUpdate;
    u->column = m.column;
    u->row = m.row;
    u->x = m.x;
    u->y = m.y;
    u->width = m.width;
    u->height = m.height;
    u->version = m.version;
    u->update = m.update;
    u->coder = m.encoding;
    u->size = (u32)m.dataSize;
    if (m.dataSize) {
        u->data = (byte*)malloc(m.dataSize);
        if (!u->data) {
            delete u;
            return nullptr;
        }
        memcpy(u->data, m.data, m.dataSize);
    }
    return u;
}

bool MessageFromImageUpdate(u8 session, const ImageUpdate& u, ImageUpdateMessage* m)
{
    *m = {};
    bool fits = u.column < screenGridColumns && u.row < screenGridRows && u.version <= 0xFF && u.update <= 0xFF &&
                u.x >= 0 && u.y >= 0 && u.width > 0 && u.height > 0 && (u32)u.x + (u32)u.width <= blockSizeMax &&
                (u32)u.y + (u32)u.height <= blockSizeMax && u.coder <= SHARING_ENCODING_SOLID &&
                (u.coder != SHARING_ENCODING_SOLID || u.size == solidSize);
    if (!fits) return false;
    m->session = session;
    m->column = (u8)u.column;
    m->row = (u8)u.row;
    m->version = (u8)u.version;
    m->update = (u8)u.update;
    m->x = (u8)u.x;
    m->y = (u8)u.y;
    m->width = (u8)u.width;
    m->height = (u8)u.height;
    m->encoding = (u8)u.coder;
    m->data = u.data;
    m->dataSize = u.size;
    return true;
}

bool LowQualityPictureMessage::Read(ByteReader& r, LowQualityPictureMessage* m)
{
    *m = {};
    u8 type = 0;
    if (!ReadType(r, &type, {LOW_QUALITY_PICTURE})) return false;
    r.Read8(&m->session);
    if (!r.Read8(&m->kind)) return false;
    m->dataSize = r.Remaining();
    return r.ReadView(m->dataSize, &m->data);
}

bool LowQualityPictureMessage::Write(ByteWriter& w) const
{
    w.Write8(LOW_QUALITY_PICTURE);
    w.Write8(session);
    w.Write8(kind);
    return w.WriteBytes(data, dataSize);
}

bool RcpImageBlock::operator==(const RcpImageBlock& o) const
{
    return session == o.session && sequence == o.sequence && x == o.x && y == o.y && width == o.width &&
           height == o.height && encoding == o.encoding && subType == o.subType && flags == o.flags &&
           value == o.value && dataSize == o.dataSize && (dataSize == 0 || !memcmp(data, o.data, dataSize));
}

bool RcpImageBlocksMessage::Read(ByteReader& r, RcpImageBlocksMessage* m)
{
    m->blocks.clear();
    u8 type = 0;
    if (!r.Peek8(&type) || (type != RCP_IMAGE_BLOCK && type != RCP_IMAGE_BLOCKS)) return r.Fail();
    do {
        size_t start = r.Offset();
        RcpImageBlock b;
        if (!ReadRcpRecord(r, type, &b)) return false;
        if (!m->blocks.empty() && b.session != m->blocks.front().session) return r.FailAt(start + 1);
        m->blocks.push_back(b);
    } while (type == RCP_IMAGE_BLOCKS && !r.AtEnd());
    return r.AtEnd() || r.Fail();
}

size_t RcpImageBlocksMessage::Size() const
{
    u8 type = blocks.size() == 1 ? RCP_IMAGE_BLOCK : RCP_IMAGE_BLOCKS;
    size_t size = 0;
    for (const RcpImageBlock& b : blocks) size += RecordSize(b, type);
    return size;
}

bool RcpImageBlocksMessage::Write(ByteWriter& w) const
{
    if (blocks.empty()) return w.Fail();
    u8 type = blocks.size() == 1 ? RCP_IMAGE_BLOCK : RCP_IMAGE_BLOCKS;
    for (const RcpImageBlock& b : blocks) {
        if (b.session != blocks.front().session) return w.Fail();
        WriteRcpRecord(w, type, b);
    }
    return !w.Failed();
}

std::vector<std::vector<byte>> PackRcpImageBlocks(const std::vector<RcpImageBlock>& blocks)
{
    std::vector<std::vector<byte>> messages;
    for (size_t i = 0; i < blocks.size();) {
        RcpImageBlocksMessage m;
        size_t packed = 0;
        for (size_t j = i; j < blocks.size() && blocks[j].session == blocks[i].session; j++) {
            size_t size = RecordSize(blocks[j], RCP_IMAGE_BLOCKS);
            if (!m.blocks.empty() && packed + size > RcpImageBlocksMessage::maxPacked) break;
            m.blocks.push_back(blocks[j]);
            packed += size;
            if (packed > RcpImageBlocksMessage::maxPacked) break;
        }
        i += m.blocks.size();
        std::vector<byte> message = Encode(m);
        if (!message.empty()) messages.push_back(std::move(message));
    }
    return messages;
}
