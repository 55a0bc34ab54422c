#pragma once
// The test tone the media tests send as G.711 mu-law: 1 kHz at about -12 dBFS, as aiortc's peer
// script sends it too.
#include <algorithm>
#include <cmath>
#include <vector>

#include "sdk/common/base/types.h"

constexpr double kToneHz = 1000;

// G.711 mu-law of one 16-bit sample.
inline byte Ulaw(int sample)
{
    int sign = sample < 0 ? 0x80 : 0;
    int magnitude = std::min(sample < 0 ? -sample : sample, 32635) + 132;
    int exponent = 7;
    for (int mask = 0x4000; !(magnitude & mask) && exponent > 0; mask >>= 1) exponent--;
    int mantissa = (magnitude >> (exponent + 3)) & 0x0F;
    return (byte)~(sign | exponent << 4 | mantissa);
}

// 20 ms of the tone (160 samples at 8 kHz) from sample position at.
inline std::vector<byte> ToneFrame(u32 at)
{
    std::vector<byte> f(160);
    for (u32 i = 0; i < 160; i++) f[i] = Ulaw((int)(8000 * sin(2 * M_PI * kToneHz * (at + i) / 8000)));
    return f;
}
