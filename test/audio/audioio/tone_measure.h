#pragma once
// Level of one frequency in a signal: a Goertzel filter over a Hann window, so that a second
// tone 50 Hz away stays out of the bin even in a 100 ms burst.
#include <cmath>
#include <cstddef>

#include "sdk/common/base/types.h"

// The amplitude (peak) of frequency f in s[from, to) sampled at rate.
inline double ToneAmplitude(const i16* s, size_t from, size_t to, double f, double rate = 16000)
{
    const double w = 2 * M_PI * f / rate, c = 2 * std::cos(w);
    const double n = static_cast<double>(to - from);
    double s1 = 0, s2 = 0, weights = 0;
    for (size_t i = from; i < to; i++) {
        const double hann = 0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(i - from) / n);
        weights += hann;
        const double s0 = hann * s[i] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return 2 * std::sqrt(s1 * s1 + s2 * s2 - c * s1 * s2) / weights;
}

inline double Db(double ratio)
{
    return 20 * std::log10(ratio);
}
