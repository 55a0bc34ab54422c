#pragma once
// G.711 A-law and mu-law code tables of the audio channel. The channel works at half scale:
// samples are doubled (with saturation) before they are compressed and halved after they are
// expanded.
#include "sdk/common/base/types.h"

struct G711Tables {
    u8 ulawCompress[16384];  // by 14-bit linear value + 8192
    u8 alawCompress[8192];   // by 13-bit linear value + 4096
    i16 ulawExpand[256];     // 16-bit linear value of each code
    i16 alawExpand[256];
};

const G711Tables& G711();

// One half-scale sample to its code. The indexes of the 14- and 13-bit tables truncate, as
// ITU-T G.191's coders do: an offset toward zero for negative values would move some of them
// one code off the interval that holds them.
inline u8 G711ULawEncode(const G711Tables& t, i16 sample)
{
    i32 v = sample < -16384 ? -32768 : sample >= 16384 ? 32767 : 2 * sample;
    return t.ulawCompress[(v + 32768) >> 2];
}

inline u8 G711ALawEncode(const G711Tables& t, i16 sample)
{
    i32 w = sample < -16384 ? -32768 : sample >= 16384 ? 32767 : 2 * sample;
    return t.alawCompress[(w + 32768) >> 3];
}
