#pragma once
// Test-only entry into a media channel's receive path, for the fuzz target: one datagram as if
// it had arrived on the RTP socket (rtcp false) or the RTCP socket, from addr (16 bytes) and
// port. The data is processed in place.
#include <cstddef>

#include "media/session/media_channel.h"

void MediaChannelTestingReceive(MediaChannel* channel, bool rtcp, byte* data, size_t len, const byte addr[16], u16 port);
