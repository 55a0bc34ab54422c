#include "media/rtp/rtcp_build.h"

#include <cstring>

#include "sdk/common/wire/byte_order.h"

bool RtcpWriteSenderReport(ByteWriter& w, const RtcpSenderReport& sr)
{
    const RtcpReportBlock& b = sr.block;
    w.Write8(0x81);
    w.Write8(RTCP_SR);
    w.Write16(RTCP_SENDER_REPORT_SIZE / 4 - 1);
    w.Write32(sr.ssrc);
    w.Write64(sr.ntp);
    w.Write32(sr.rtpTimestamp);
    w.Write32(sr.packets);
    w.Write32(sr.octets);
    w.Write32(b.ssrc);
    w.Write8(b.fractionLost);
    w.Write24(b.cumulativeLost & 0xFFFFFF);
    w.Write32(b.highestSequence);
    w.Write32(b.jitter);
    w.Write32(b.lsr);
    return w.Write32(b.dlsr);
}

namespace {

bool writeItem(ByteWriter& w, u8 type, const char* text)
{
    size_t n = strlen(text);
    if (n > 255) return w.Fail();
    w.Write8(type);
    w.Write8((u8)n);
    return w.WriteBytes(text, n);
}

} // namespace

bool RtcpWriteSdes(ByteWriter& w, u32 ssrc, const char* cname, const char* name, const char* tool)
{
    size_t start = w.Offset();
    w.Write8(0x81);
    w.Write8(RTCP_SDES);
    w.Write16(0);
    w.Write32(ssrc);
    writeItem(w, 1, cname);
    writeItem(w, 2, name);
    writeItem(w, 6, tool);
    w.Write8(0);
    // Null octets up to the boundary counted from the packet's start.
    w.WriteZeros((4 - (w.Offset() - start) % 4) % 4);
    return w.Put16At(start + 2, (u16)((w.Offset() - start) / 4 - 1));
}

bool RtcpWriteFir(ByteWriter& w, u32 ssrc, u32 remoteSsrc, u8 sequence)
{
    w.Write8(0x80 | RTCP_FMT_FIR);
    w.Write8(RTCP_PSFB);
    w.Write16(RTCP_FIR_SIZE / 4 - 1);
    w.Write32(ssrc);
    w.Write32(0);
    w.Write32(remoteSsrc);
    w.Write8(sequence);
    return w.WriteZeros(3);
}

bool RtcpWritePli(ByteWriter& w, u32 ssrc, u32 remoteSsrc)
{
    w.Write8(0x80 | RTCP_FMT_PLI);
    w.Write8(RTCP_PSFB);
    w.Write16(RTCP_PLI_SIZE / 4 - 1);
    w.Write32(ssrc);
    return w.Write32(remoteSsrc);
}

bool RtcpPrepareOutgoing(const byte* packet, size_t len, u32 ssrc, u32 remoteSsrc, std::vector<byte>* out)
{
    out->clear();
    if (len < 4) return false;
    size_t n = 4 * (size_t)packet[3] + 4;
    if (n > len) return false;
    u8 type = packet[1], format = packet[0] & 0x1F;
    size_t need = 4;
    if (type == RTCP_FIR_RFC2032) need = 8;
    if (type == RTCP_PSFB && format == RTCP_FMT_PLI) need = 12;
    if (type == RTCP_PSFB && format == RTCP_FMT_FIR) need = 16;
    if (n < need) return false;
    out->assign(packet, packet + n);
    byte* p = out->data();
    if (need >= 8) PutBe32(p + 4, ssrc);
    if (type == RTCP_PSFB && format == RTCP_FMT_PLI) PutBe32(p + 8, remoteSsrc);
    if (type == RTCP_PSFB && format == RTCP_FMT_FIR) {
        PutBe32(p + 8, 0);
        PutBe32(p + 12, remoteSsrc);
    }
    return true;
}
