#pragma once
// The replay list of one SRTP or SRTCP stream (RFC 3711 3.3.2): the highest packet index
// accepted and which of the 127 indexes below it came too. An index below that window is
// refused as too old, as libsrtp2 refuses it with its default window of 128.
#include "sdk/common/base/types.h"

class SrtpReplayWindow {
public:
    static constexpr u64 kSize = 128;

    // False for an index accepted before or below the window; checked before the tag.
    bool Fresh(u64 index) const;
    // The index of a packet whose tag verified.
    void Accept(u64 index);

private:
    bool Seen(u64 behind) const { return (bits[behind / 64] >> (behind % 64)) & 1; }

    bool any = false;
    u64 highest = 0;
    u64 bits[2] = {};  // bit i: index highest - i was accepted
};
