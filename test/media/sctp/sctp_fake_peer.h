#pragma once
// Test helper: a scripted far end that writes SCTP packets field by field, so that a test
// chooses the tags, TSNs and chunks an association receives.
#include <initializer_list>
#include <utility>
#include <vector>

#include "media/sctp/sctp_packet.h"

class FakePeer {
public:
    explicit FakePeer(u32 tag = 0x1234abcd, u32 initialTsn = 1000) : ownTag(tag), initialTsn(initialTsn) {}

    // The INIT (tag 0) with Forward-TSN support.
    std::vector<byte> Init(bool forwardTsn = true) const
    {
        return Build(0, [&](SctpPacketWriter& pw) {
            size_t at = pw.BeginChunk(SCTP_CHUNK_INIT, 0);
            ByteWriter& w = pw.Writer();
            w.Write32(ownTag);
            w.Write32(131072);
            w.Write16(1024);
            w.Write16(1024);
            w.Write32(initialTsn);
            if (forwardTsn) {
                w.Write16(SCTP_PARAM_SUPPORTED_EXTENSIONS);
                w.Write16(5);
                w.Write8(SCTP_CHUNK_FORWARD_TSN);
                w.Align(4);
                w.Write16(SCTP_PARAM_FORWARD_TSN_SUPPORTED);
                w.Write16(4);
            }
            pw.EndChunk(at);
        });
    }

    // Takes the association's tag and cookie from its INIT-ACK; false when p is none.
    bool TakeInitAck(const std::vector<byte>& p)
    {
        ByteReader r(p.data(), p.size());
        SctpHeader h;
        SctpReadHeader(&r, &h);
        SctpChunk c;
        if (!SctpNextChunk(&r, &c) || c.type != SCTP_CHUNK_INIT_ACK) return false;
        SctpInitFields f;
        SctpReadInit(&c.value, &f);
        peerTag = f.initiateTag;
        peerInitialTsn = f.initialTsn;
        SctpParameter param;
        while (SctpNextParameter(&c.value, &param))
            if (param.type == SCTP_PARAM_STATE_COOKIE)
                cookie.assign(param.value.Begin(), param.value.Begin() + param.value.Size());
        return true;
    }

    std::vector<byte> CookieEcho() const { return Chunk(SCTP_CHUNK_COOKIE_ECHO, 0, cookie); }

    std::vector<byte> Data(u32 tsn, u8 flags, u16 sequence, u32 ppid, const std::vector<byte>& data,
                           u16 stream = 0) const
    {
        return Build(peerTag, [&](SctpPacketWriter& pw) {
            size_t at = pw.BeginChunk(SCTP_CHUNK_DATA, flags);
            ByteWriter& w = pw.Writer();
            w.Write32(tsn);
            w.Write16(stream);
            w.Write16(sequence);
            w.Write32(ppid);
            w.WriteBytes(data.data(), data.size());
            pw.EndChunk(at);
        });
    }

    std::vector<byte> Sack(u32 cumulative, std::initializer_list<std::pair<u16, u16>> gaps) const
    {
        return Build(peerTag, [&](SctpPacketWriter& pw) {
            size_t at = pw.BeginChunk(SCTP_CHUNK_SACK, 0);
            ByteWriter& w = pw.Writer();
            w.Write32(cumulative);
            w.Write32(100000);
            w.Write16((u16)gaps.size());
            w.Write16(0);
            for (auto& g : gaps) {
                w.Write16(g.first);
                w.Write16(g.second);
            }
            pw.EndChunk(at);
        });
    }

    std::vector<byte> ForwardTsn(u32 tsn) const
    {
        std::vector<byte> v = {(byte)(tsn >> 24), (byte)(tsn >> 16), (byte)(tsn >> 8), (byte)tsn};
        return Chunk(SCTP_CHUNK_FORWARD_TSN, 0, v);
    }

    std::vector<byte> Chunk(u8 type, u8 flags, const std::vector<byte>& value) const
    {
        return Build(peerTag, [&](SctpPacketWriter& pw) {
            size_t at = pw.BeginChunk(type, flags);
            pw.Writer().WriteBytes(value.data(), value.size());
            pw.EndChunk(at);
        });
    }

    template <class F> std::vector<byte> Build(u32 tag, F fill) const
    {
        std::vector<byte> buf(70000);
        SctpPacketWriter pw(buf.data(), buf.size(), port, port, tag);
        fill(pw);
        buf.resize(pw.Finish());
        return buf;
    }

    u32 ownTag;
    u32 initialTsn;
    u16 port = 5000;
    u32 peerTag = 0;
    u32 peerInitialTsn = 0;
    std::vector<byte> cookie;
};

// The DATA chunk of a packet the association sent.
struct SentData {
    u8 flags = 0;
    SctpDataFields fields;
    std::vector<byte> data;
};

inline bool ReadSentData(const std::vector<byte>& p, SentData* d)
{
    ByteReader r(p.data(), p.size());
    SctpHeader h;
    SctpReadHeader(&r, &h);
    SctpChunk c;
    if (!SctpNextChunk(&r, &c) || c.type != SCTP_CHUNK_DATA || !SctpReadData(c, &d->fields)) return false;
    d->flags = c.flags;
    d->data.assign(d->fields.data, d->fields.data + d->fields.length);
    return true;
}

struct SentSack {
    u32 cumulative = 0;
    u32 window = 0;
    std::vector<std::pair<u16, u16>> gaps;
    std::vector<u32> duplicates;
};

inline bool ReadSentSack(const std::vector<byte>& p, SentSack* s)
{
    ByteReader r(p.data(), p.size());
    SctpHeader h;
    SctpReadHeader(&r, &h);
    SctpChunk c;
    SctpSackFields f;
    if (!SctpNextChunk(&r, &c) || c.type != SCTP_CHUNK_SACK || !SctpReadSack(c, &f)) return false;
    s->cumulative = f.cumulativeTsnAck;
    s->window = f.aRwnd;
    for (int i = 0; i < f.gapBlocks; i++) {
        u16 a, b;
        f.blocks.Read16(&a);
        f.blocks.Read16(&b);
        s->gaps.emplace_back(a, b);
    }
    ByteReader dups = c.value;
    dups.Skip(12 + 4 * (size_t)f.gapBlocks);
    for (int i = 0; i < f.duplicates; i++) {
        u32 t;
        dups.Read32(&t);
        s->duplicates.push_back(t);
    }
    return true;
}
