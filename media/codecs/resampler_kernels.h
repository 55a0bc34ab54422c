#pragma once
// FIR kernels of the resampler. The tables keep symmetric filters as halves and mirrored
// branches once; Expand() turns each into its full tap list in time order (oldest first),
// zero-padded to a multiple of 8, so that every output is one plain 16x16 -> 32-bit dot product
// that the compiler vectorises. The sums are the same as those of the symmetric forms.
//
// The sum starts at 0.5 (16384) for rounding and is not saturated on the way; only the result is
// clamped. Four 32-bit partial sums (the tables leave each headroom for full-scale input) are
// added in 64 bits, so a long filter whose taps add up to more than 2 in magnitude cannot wrap.
#include "media/codecs/resampler.h"
#include "sdk/common/base/types.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

constexpr int Padded(int n) { return (n + 7) & ~7; }

constexpr int kMaxTaps = Padded(kResamplerDownHistory);

struct Taps {
    alignas(32) i16 c[kMaxTaps];
};

inline Taps Expand(const Filter& f, int n)
{
    Taps t{};
    for (int k = 0; k < n; k++) {
        switch (f.kernel) {
        case Kernel::General: t.c[k] = f.c[k]; break;
        case Kernel::NewestFirst: t.c[k] = f.c[n - 1 - k]; break;
        case Kernel::EvenSymmetric:
        case Kernel::OddSymmetric: t.c[k] = f.c[k < n - 1 - k ? k : n - 1 - k]; break;
        }
    }
    return t;
}

inline i16 Finish(i64 acc)
{
    acc >>= 15;
    return acc > 32767 ? 32767 : (acc < -32768 ? -32768 : i16(acc));
}

// w[k] = the k-th oldest sample of the window; w must be readable up to Padded(N) samples.
// No coefficient is -32768, so a pair of products never leaves 32 bits.
template <int N>
inline i16 Dot(const Taps& t, const i16* w)
{
#if defined(__SSE2__)
    __m128i acc = _mm_setzero_si128();
    for (int k = 0; k < Padded(N); k += 8) {
        __m128i c = _mm_load_si128(reinterpret_cast<const __m128i*>(t.c + k));
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + k));
        acc = _mm_add_epi32(acc, _mm_madd_epi16(c, x));
    }
    alignas(16) i32 part[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(part), acc);
    return Finish(i64(16384) + part[0] + part[1] + part[2] + part[3]);
#else
    i64 acc = 16384;
    for (int k = 0; k < Padded(N); k++)
        acc += i32(t.c[k]) * w[k];
    return Finish(acc);
#endif
}

}  // namespace resampler_kernels
