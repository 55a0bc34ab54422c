// Received RTCP is outside input: the compound is walked and every packet read the way the
// media channel reads it; outgoing feedback from the same bytes is bounded by its length.
#include <cstdlib>
#include <vector>

#include "media/rtp/rtcp_build.h"
#include "media/rtp/rtcp_read.h"
#include "media/rtp/sent_packets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<byte> copy(data, data + size);
    const byte* end = copy.data() + size;
    RtcpWalker walk(copy.data(), size);
    RtcpItem item;
    int rc;
    while ((rc = walk.Next(&item)) == 1) {
        if (item.data + item.len > end || item.len < 4) abort();
        RtcpSenderReport sr;
        RtcpNack nack;
        if (item.type == RTCP_SR) RtcpReadSenderReport(item, &sr);
        if (item.type == RTCP_RTPFB) {
            RtcpReadNack(item, &nack);
            RtcpNackEntries entries(item);
            u16 pid, blp, wanted[17];
            int count = 0;
            while (entries.Next(&pid, &blp)) {
                if (++count > (int)item.len / 4 || NackSequences(pid, blp, wanted) > 17) abort();
            }
        }
        if (item.type == RTCP_PSFB) {
            RtcpIsRemb(item);
            RtcpFirEntries fir(item);
            u32 ssrc;
            u8 seq;
            while (fir.Next(&ssrc, &seq)) {
            }
        }
    }
    if (rc == -1 && walk.FailedAt() > size) abort();

    std::vector<byte> out;
    if (RtcpPrepareOutgoing(copy.data(), size, 1, 2, &out) && (out.size() > size || out.size() < 4)) abort();
    return 0;
}
