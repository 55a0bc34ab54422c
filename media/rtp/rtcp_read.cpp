#include "media/rtp/rtcp_read.h"

#include <cstring>

int RtcpWalker::Next(RtcpItem* item)
{
    if (r.AtEnd() || r.Failed()) return r.Failed() ? -1 : 0;
    const byte* start = r.Current();
    u8 b0 = 0, type = 0;
    u16 words = 0;
    if (!r.Read8(&b0) || !r.Read8(&type) || !r.Read16(&words) || !r.Skip(4 * (size_t)words)) return -1;
    *item = RtcpItem{(u8)(b0 & 0x1F), type, start, 4 * (size_t)words + 4};
    return 1;
}

bool RtcpReadSenderReport(const RtcpItem& item, RtcpSenderReport* sr)
{
    *sr = RtcpSenderReport();
    ByteReader r(item.data, item.len);
    if (!r.Skip(4) || !r.Read32(&sr->ssrc) || !r.Read64(&sr->ntp) ||
        !r.Read32(&sr->rtpTimestamp) || !r.Read32(&sr->packets) || !r.Read32(&sr->octets))
        return false;
    if (item.format == 0) return true;
    RtcpReportBlock& b = sr->block;
    sr->hasBlock = r.Read32(&b.ssrc) && r.Read8(&b.fractionLost) && r.Read24(&b.cumulativeLost) &&
                   r.Read32(&b.highestSequence) && r.Read32(&b.jitter) && r.Read32(&b.lsr) && r.Read32(&b.dlsr);
    if (!sr->hasBlock) b = RtcpReportBlock();
    return true;
}

bool RtcpReadNack(const RtcpItem& item, RtcpNack* nack)
{
    *nack = RtcpNack();
    ByteReader r(item.data, item.len);
    return r.Skip(4) && r.Read32(&nack->senderSsrc) && r.Read32(&nack->mediaSsrc) && r.Read16(&nack->pid) &&
           r.Read16(&nack->blp);
}

RtcpNackEntries::RtcpNackEntries(const RtcpItem& item) : r(item.data, item.len)
{
    r.Skip(12);
}

bool RtcpNackEntries::Next(u16* pid, u16* blp)
{
    if (r.Failed() || r.Remaining() < 4) return false;
    r.Read16(pid);
    return r.Read16(blp);
}

RtcpFirEntries::RtcpFirEntries(const RtcpItem& item) : r(item.data, item.len)
{
    r.Skip(12);
}

bool RtcpFirEntries::Next(u32* ssrc, u8* sequence)
{
    if (r.Failed() || r.Remaining() < 8) return false;
    r.Read32(ssrc);
    r.Read8(sequence);
    return r.Skip(3);
}

bool RtcpIsRemb(const RtcpItem& item)
{
    return item.type == RTCP_PSFB && item.format == RTCP_FMT_AFB && item.len >= 16 &&
           memcmp(item.data + 12, "REMB", 4) == 0;
}
