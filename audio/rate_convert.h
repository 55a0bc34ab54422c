#pragma once
// One block of samples from one of the channel's rates (8000, 16000) to another.
#include "media/codecs/resampler.h"
#include "sdk/common/base/types.h"

// Converts n samples at rate `from` into out at rate `to` (n, 2n or n / 2 samples; n even
// when halving) and returns the count written. Each direction of a stream has its own states.
inline unsigned ConvertRate(unsigned from, unsigned to, ResamplerUpState* up, ResamplerDownState* down,
                            const i16* in, unsigned n, i16* out)
{
    if (to == from) {
        for (unsigned i = 0; i < n; i++) out[i] = in[i];
        return n;
    }
    if (to > from) {
        ResamplerUp(up, in, u16(n), out);
        return 2 * n;
    }
    ResamplerDown(down, in, u16(n / 2), out);
    return n / 2;
}
