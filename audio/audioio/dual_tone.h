#pragma once
// One step of a call-progress or signalling tone, as the web-client service and the
// remote-services executor hand it to the audio service: a burst of one or two sines, then a
// pause. Levels are in 1/256 dB; +10 dB (2560) is full scale and 0x8000 switches a sine off.
#include "sdk/common/base/types.h"

struct DualTone {
    u16 onTimeMs;   // 0: the record is only a pause
    u16 offTimeMs;  // the pause after the burst
    u16 frequency0;
    i16 level0;
    u16 frequency1;  // 0: none
    i16 level1;      // with TONE_MODULATE relative to level0
};
static_assert(sizeof(DualTone) == 12, "the record crosses the remote-services link as 12 bytes");

// The flags of a tone request.
enum : unsigned {
    TONE_MODULATE = 0x01,     // the second sine modulates the amplitude of the first
    TONE_LOOP = 0x02,         // restart after the last record
    TONE_AUTOOFF = 0x04,      // end when the first received media arrives
    TONE_PASSTHROUGH = 0x08,  // pauses let the replaced signal through instead of silence
    TONE_PEER = 0x10,         // towards the network
    TONE_BOTH = 0x20,         // towards the network and the loudspeaker
};

constexpr i16 kToneLevelOff = -32768;
