#pragma once
// The sums of one frame's conference: the local signal and every party's part added once, from
// which each party's own part is taken out again for what that party hears (N-1). The 32-bit
// sums are exact, so each result equals adding up the others one by one, at O(N) a sample for
// N parties where that is O(N^2).
#include "audio/audio_io_channel.h"
#include "sdk/common/base/types.h"

class ConferenceMix {
public:
    static constexpr unsigned kCapacity = AudioIoChannel::kReceiveCapacity;

    // local: null for silence. samples at most kCapacity.
    void Start(const i16* local, unsigned samples);
    void Add(const i16* part);
    // The whole sum, saturated to 16 bits.
    void Result(i16* out) const;
    // The sum without part (which was added), saturated.
    void Without(const i16* part, i16* out) const;

private:
    unsigned count = 0;
    i32 total[kCapacity];
};
