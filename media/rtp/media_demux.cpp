#include "media/rtp/media_demux.h"

#include "media/rtp/rtcp_read.h"
#include "sdk/common/wire/byte_reader.h"

MediaDatagramKind ClassifyMediaDatagram(const byte* p, size_t len, bool rtcpMux)
{
    if (len == 0) return MediaDatagramKind::Rtp;
    if (p[0] < 128) return MediaDatagramKind::Control;
    if (rtcpMux && len >= 2 && p[1] >= RTCP_SR && p[1] <= RTCP_PSFB) return MediaDatagramKind::Rtcp;
    return MediaDatagramKind::Rtp;
}

bool ReadChannelData(const byte* p, size_t len, size_t peerCount, ChannelDataView* v)
{
    *v = ChannelDataView();
    ByteReader r(p, len);
    u16 number = 0, n = 0;
    if (!r.Read16(&number) || !r.Read16(&n)) return false;
    if (number < 0x4000 || number - 0x4000u >= peerCount) return false;
    size_t rest = r.Remaining();
    size_t padded = (size_t)n + (4 - n % 4) % 4;
    if (n != rest && rest != padded) return false;
    v->index = (u16)(number - 0x4000);
    r.ReadView(n, &v->data);
    v->len = n;
    return true;
}
