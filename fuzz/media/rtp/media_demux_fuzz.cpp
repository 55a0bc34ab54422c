// Everything that arrives on a media socket or connection is outside input: the datagram is
// classified, unwrapped from ChannelData, read as RTP and counted, and the same bytes are fed
// as an RFC 4571 stream in two pieces.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "media/rtp/media_demux.h"
#include "media/rtp/rfc4571_framing.h"
#include "media/rtp/rtp_header.h"
#include "media/rtp/rtp_receive_stats.h"

namespace {

void rtp(const byte* p, size_t len)
{
    static RtpReceiveStats stats;
    ByteReader r(p, len);
    RtpPacketView v;
    if (!RtpRead(r, &v)) return;
    if (v.payload + v.payloadLen + v.paddingLen != p + len || v.headerLen < RTP_HEADER_SIZE) abort();
    stats.OnSequence(v.ssrc, v.sequence, v.marker);
    stats.OnTiming(v.timestamp, (u32)len * 160, (u16)v.payloadType);
    if (stats.CumulativeLost() <= 0 && stats.FractionLost() != 0) abort();
}

void datagram(const byte* p, size_t len, bool mux)
{
    ChannelDataView cd;
    if (len && p[0] >= 64 && p[0] < 128 && ReadChannelData(p, len, 3, &cd)) {
        if (cd.len && (cd.data < p + 4 || cd.data + cd.len > p + len)) abort();
        p = cd.data;
        len = cd.len;
    }
    if (ClassifyMediaDatagram(p, len, mux) == MediaDatagramKind::Rtp) rtp(p, len);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size copy, so that a read past the end is seen.
    std::vector<byte> copy(data, data + size);
    datagram(copy.data(), size, true);
    datagram(copy.data(), size, false);

    Rfc4571Reader rd;
    size_t half = size / 2;
    for (const auto& [p, n] : {std::pair<const byte*, size_t>{copy.data(), half}, {copy.data() + half, size - half}}) {
        const byte* at = p;
        size_t left = n;
        while (left) {
            size_t used = 0, len = 0;
            const byte* frame = nullptr;
            int rc = rd.Next(at, left, &used, &frame, &len);
            if (used > left || len > RFC4571_MAX_FRAME) abort();
            if (rc < 0) break;
            if (rc == 1) datagram(frame, len, true);
            at += used;
            left -= used;
            if (rc == 0) break;
        }
    }
    return 0;
}
