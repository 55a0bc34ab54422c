#pragma once
// What a datagram on a media socket is, by its first bytes (RFC 7983): TURN ChannelData, the
// STUN, TURN and DTLS messages that the ICE agent, the TURN client and DTLS are offered first,
// multiplexed RTCP (RFC 5761) and RTP.
#include <cstddef>

#include "sdk/common/base/types.h"

enum class MediaDatagramKind {
    Control, // first byte below 128 and not ChannelData: STUN, TURN, DTLS
    Rtcp,    // only with RTCP multiplexing: second byte 200 to 206
    Rtp,
};

MediaDatagramKind ClassifyMediaDatagram(const byte* p, size_t len, bool rtcpMux);

// TURN ChannelData (RFC 8656 section 12.4): channel index := number - 0x4000, below peerCount;
// the length field N is len - 4, or len - 4 less the padding to 4 bytes. The inner packet
// lies inside the datagram.
struct ChannelDataView {
    u16 index;
    const byte* data;
    size_t len;
};
bool ReadChannelData(const byte* p, size_t len, size_t peerCount, ChannelDataView* v);
