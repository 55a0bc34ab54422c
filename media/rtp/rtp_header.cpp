#include "media/rtp/rtp_header.h"

bool RtpRead(ByteReader& r, RtpPacketView* v)
{
    *v = RtpPacketView();
    const byte* start = r.Current();
    size_t len = r.Remaining();
    size_t p0 = r.Position();
    u8 b0 = 0, b1 = 0;
    u32 csrcs = 0;
    if (!r.Read8(&b0) || !r.Read8(&b1) || !r.Read16(&v->sequence) || !r.Read32(&v->timestamp) || !r.Read32(&v->ssrc))
        return false;
    if (b0 >> 6 != RTP_VERSION) return r.FailAt(r.Offset() - RTP_HEADER_SIZE);
    csrcs = b0 & 0x0F;
    if (!r.Skip(4 * csrcs)) return false;
    v->headerLen = RTP_HEADER_SIZE + 4 * csrcs;
    if (b0 & 0x10) {
        u16 profile = 0, words = 0;
        if (!r.Read16(&profile) || !r.Read16(&words) || !r.Skip(4 * (size_t)words)) return false;
    }
    size_t afterHeader = r.Position() - p0;
    if (b0 & 0x20) {
        u8 count = start[len - 1];
        if (count == 0 || count > len - afterHeader) return r.FailAt(r.Offset() - afterHeader + len - 1);
        v->paddingLen = count;
    }
    v->marker = b1 >> 7;
    v->payloadType = b1 & 0x7F;
    v->payload = start + v->headerLen;
    v->payloadLen = len - v->headerLen - v->paddingLen;
    r.Skip(len - afterHeader);
    return true;
}

bool RtpWriteHeader(ByteWriter& w, bool marker, u8 payloadType, u16 sequence, u32 timestamp, u32 ssrc)
{
    w.Write8(RTP_VERSION << 6);
    w.Write8((u8)((marker ? 0x80 : 0) | (payloadType & 0x7F)));
    w.Write16(sequence);
    w.Write32(timestamp);
    return w.Write32(ssrc);
}
