#include "media/session/media_channel_testing.h"

void MediaChannelTestingReceive(MediaChannel* channel, bool rtcp, byte* data, size_t len, const byte addr[16], u16 port)
{
    if (!len) return;
    if (rtcp) channel->mediaRtcpRecvEvent(channel->rtcp, data, len, addr, port);
    else channel->mediaRecvEvent(channel->rtp, data, len, addr, port);
}
