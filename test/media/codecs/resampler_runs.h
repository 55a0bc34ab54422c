#pragma once
// Runs the resampler over a whole signal in blocks of a given size, for the resampler tests.
#include <algorithm>
#include <vector>

#include "media/codecs/resampler.h"

namespace resampler_runs {

// Samples on each side per block, for both directions (down: high -> low, up: low -> high).
struct Ratio {
    u16 type;
    int high;
    int low;
};

inline const Ratio kRatios[] = {{0, 2, 1}, {1, 3, 1}, {2, 4, 1}, {3, 6, 1}, {4, 3, 2}, {5, 4, 3}, {6, 8, 3}};

inline std::vector<i16> Down(u16 type, const std::vector<i16>& in, int blockOut)
{
    const Ratio& r = kRatios[type];
    ResamplerDownState s;
    ResamplerDownInit(&s, type);
    size_t blocks = in.size() / size_t(r.high);
    std::vector<i16> out(blocks * size_t(r.low));
    for (size_t o = 0; o < out.size(); o += size_t(blockOut)) {
        size_t n = std::min(size_t(blockOut), out.size() - o);
        ResamplerDown(&s, in.data() + o / size_t(r.low) * size_t(r.high), u16(n), out.data() + o);
    }
    return out;
}

inline std::vector<i16> Up(u16 type, const std::vector<i16>& in, int blockIn)
{
    const Ratio& r = kRatios[type];
    ResamplerUpState s;
    ResamplerUpInit(&s, type);
    std::vector<i16> out(in.size() / size_t(r.low) * size_t(r.high));
    for (size_t i = 0; i < in.size(); i += size_t(blockIn)) {
        size_t n = std::min(size_t(blockIn), in.size() - i);
        ResamplerUp(&s, in.data() + i, u16(n), out.data() + i / size_t(r.low) * size_t(r.high));
    }
    return out;
}

}  // namespace resampler_runs
