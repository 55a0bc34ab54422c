#include "media/sctp/sctp_packet.h"

#include "media/sctp/crc32c.h"

bool SctpReadHeader(ByteReader* r, SctpHeader* h)
{
    r->Read16(&h->sourcePort);
    r->Read16(&h->destinationPort);
    r->Read32(&h->verificationTag);
    r->Read32Le(&h->checksum);
    return !r->Failed();
}

u32 SctpChecksum(const byte* packet, size_t len)
{
    static const byte zeros[4] = {};
    if (len < SCTP_HEADER_SIZE) return Crc32c(0, packet, len);
    u32 crc = Crc32c(0, packet, 8);
    crc = Crc32c(crc, zeros, 4);
    return Crc32c(crc, packet + SCTP_HEADER_SIZE, len - SCTP_HEADER_SIZE);
}

bool SctpChecksumValid(const byte* packet, size_t len)
{
    return len >= SCTP_HEADER_SIZE && GetLe32(packet + 8) == SctpChecksum(packet, len);
}

void SctpWriteChecksum(byte* packet, size_t len)
{
    if (len >= SCTP_HEADER_SIZE) PutLe32(packet + 8, SctpChecksum(packet, len));
}

bool SctpNextChunk(ByteReader* r, SctpChunk* c)
{
    if (r->Failed() || r->AtEnd()) return false;
    c->offset = r->Offset();
    size_t start = r->Position();
    if (!r->Read8(&c->type) || !r->Read8(&c->flags) || !r->Read16(&c->length)) return false;
    if (c->length < SCTP_CHUNK_HEADER_SIZE) return r->FailAt(c->offset);
    if (!r->ReadReader(c->length - SCTP_CHUNK_HEADER_SIZE, &c->value)) return false;
    size_t padding = (4 - (r->Position() - start) % 4) % 4;
    r->Skip(padding < r->Remaining() ? padding : r->Remaining());
    return true;
}

bool SctpReadInit(ByteReader* value, SctpInitFields* f)
{
    value->Read32(&f->initiateTag);
    value->Read32(&f->aRwnd);
    value->Read16(&f->outboundStreams);
    value->Read16(&f->inboundStreams);
    value->Read32(&f->initialTsn);
    return !value->Failed();
}

bool SctpNextParameter(ByteReader* r, SctpParameter* p)
{
    if (r->Failed() || r->AtEnd()) return false;
    size_t at = r->Offset();
    size_t start = r->Position();
    if (!r->Read16(&p->type) || !r->Read16(&p->length)) return false;
    if (p->length < 4) return r->FailAt(at);
    if (!r->ReadReader(p->length - 4u, &p->value)) return false;
    size_t padding = (4 - (r->Position() - start) % 4) % 4;
    r->Skip(padding < r->Remaining() ? padding : r->Remaining());
    return true;
}

bool SctpReadData(const SctpChunk& c, SctpDataFields* d)
{
    ByteReader v = c.value;
    v.Read32(&d->tsn);
    v.Read16(&d->stream);
    v.Read16(&d->sequence);
    v.Read32(&d->ppid);
    if (v.Failed()) return false;
    d->length = v.Remaining();
    d->data = v.Current();
    return true;
}

bool SctpReadSack(const SctpChunk& c, SctpSackFields* s)
{
    ByteReader v = c.value;
    v.Read32(&s->cumulativeTsnAck);
    v.Read32(&s->aRwnd);
    v.Read16(&s->gapBlocks);
    v.Read16(&s->duplicates);
    if (v.Failed()) return false;
    if (!v.ReadReader((size_t)s->gapBlocks * 4, &s->blocks)) return false;
    return v.Skip((size_t)s->duplicates * 4);
}

SctpPacketWriter::SctpPacketWriter(byte* buf, size_t capacity, u16 sourcePort, u16 destinationPort, u32 tag)
    : w(buf, capacity)
{
    w.Write16(sourcePort);
    w.Write16(destinationPort);
    w.Write32(tag);
    w.Write32(0);
}

size_t SctpPacketWriter::BeginChunk(u8 type, u8 flags)
{
    size_t at = w.Offset();
    w.Write8(type);
    w.Write8(flags);
    w.Write16(0);
    return at;
}

void SctpPacketWriter::EndChunk(size_t chunkOffset)
{
    size_t length = w.Offset() - chunkOffset;
    if (length > 0xFFFF) {
        w.Fail();
        return;
    }
    w.Put16At(chunkOffset + 2, (u16)length);
    w.Align(4);
}

size_t SctpPacketWriter::Finish()
{
    if (w.Failed()) return 0;
    SctpWriteChecksum(w.Data(), w.Offset());
    return w.Offset();
}
