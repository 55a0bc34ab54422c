#pragma once
// FIR kernels of the resampler over a linearised history (lin[k] = the k-th oldest sample).
// The 32-bit accumulator starts at 0.5 (16384) for rounding and is not saturated on the way;
// the tables leave it headroom for full-scale input. Only the result is clamped.
#include "sdk/common/types.h"

namespace resampler_kernels {

enum class Kernel : u8 {
    General,        // c[k] times the k-th oldest sample, n taps
    NewestFirst,    // c[k] times the k-th newest: the same branch mirrored in time
    EvenSymmetric,  // c[k] times (k-th oldest + k-th newest), n/2 coefficients
    OddSymmetric,   // the same for (n - 1)/2 pairs, c[(n - 1)/2] on the middle sample
};

struct Filter {
    const i16* c;
    Kernel kernel;
};

inline i16 Finish(i32 acc)
{
    acc >>= 15;
    return acc > 32767 ? 32767 : (acc < -32768 ? -32768 : i16(acc));
}

inline i16 Apply(const Filter& f, const i16* lin, int n)
{
    const i16* c = f.c;
    i32 acc = 16384;
    switch (f.kernel) {
    case Kernel::General:
        for (int k = 0; k < n; k++)
            acc += c[k] * lin[k];
        break;
    case Kernel::NewestFirst:
        for (int k = 0; k < n; k++)
            acc += c[k] * lin[n - 1 - k];
        break;
    case Kernel::EvenSymmetric:
        for (int k = 0; k < n / 2; k++)
            acc += c[k] * (lin[k] + lin[n - 1 - k]);
        break;
    case Kernel::OddSymmetric:
        for (int k = 0; k < (n - 1) / 2; k++)
            acc += c[k] * (lin[k] + lin[n - 1 - k]);
        acc += c[(n - 1) / 2] * lin[(n - 1) / 2];
        break;
    }
    return Finish(acc);
}

}  // namespace resampler_kernels
