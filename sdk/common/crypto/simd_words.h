#pragma once
// Four 32-bit words in one SSE2 register, for the message schedules of the digests (internal).
#if defined(__SSE2__)
#define HUBLIO_DIGEST_SSE2 1
#include <emmintrin.h>

namespace simd {

inline __m128i rotl(__m128i x, int n)
{
    return _mm_or_si128(_mm_slli_epi32(x, n), _mm_srli_epi32(x, 32 - n));
}

inline __m128i rotr(__m128i x, int n)
{
    return rotl(x, 32 - n);
}

// Big-endian words from 16 bytes.
inline __m128i load_be(const void* p)
{
    __m128i x = _mm_loadu_si128((const __m128i*)p);
    x = _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0xB1), 0xB1);
    return _mm_or_si128(_mm_slli_epi16(x, 8), _mm_srli_epi16(x, 8));
}

// Words 2 and 3 of a followed by words 0 and 1 of b.
inline __m128i mid(__m128i a, __m128i b)
{
    return _mm_castpd_si128(_mm_shuffle_pd(_mm_castsi128_pd(a), _mm_castsi128_pd(b), 1));
}

// Words 1 to 3 of a followed by word 0 of b.
inline __m128i next1(__m128i a, __m128i b)
{
    return _mm_or_si128(_mm_srli_si128(a, 4), _mm_slli_si128(b, 12));
}

// Stores 16 bytes that scalar code reads word by word later. The empty asm hides the value
// from the compiler, which would otherwise move each word out of the register with shuffles:
// more work than the store and the loads.
inline void store_for_scalar(void* p, __m128i x)
{
    _mm_store_si128((__m128i*)p, x);
    __asm__("" : "+m"(*(__m128i*)p));
}

} // namespace simd
#endif
