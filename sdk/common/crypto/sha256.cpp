// SHA-224 and SHA-256 (FIPS 180-4).
#include <cstring>

#include "sdk/common/crypto/digest_state.h"
#include "sdk/common/crypto/sha2_core.h"
#include "sdk/common/crypto/simd_words.h"

namespace {

struct sha256_traits {
    typedef u32 word;
    static constexpr unsigned rounds = 64;
    static constexpr int b0[3] = {2, 13, 22};
    static constexpr int b1[3] = {6, 11, 25};
    static constexpr int s0[3] = {7, 18, 3};
    static constexpr int s1[3] = {17, 19, 10};
    static constexpr u32 K[64] = {
        0x428A2F98, 0x71374491, 0xB5C0FBCF, 0xE9B5DBA5, 0x3956C25B, 0x59F111F1, 0x923F82A4, 0xAB1C5ED5,
        0xD807AA98, 0x12835B01, 0x243185BE, 0x550C7DC3, 0x72BE5D74, 0x80DEB1FE, 0x9BDC06A7, 0xC19BF174,
        0xE49B69C1, 0xEFBE4786, 0x0FC19DC6, 0x240CA1CC, 0x2DE92C6F, 0x4A7484AA, 0x5CB0A9DC, 0x76F988DA,
        0x983E5152, 0xA831C66D, 0xB00327C8, 0xBF597FC7, 0xC6E00BF3, 0xD5A79147, 0x06CA6351, 0x14292967,
        0x27B70A85, 0x2E1B2138, 0x4D2C6DFC, 0x53380D13, 0x650A7354, 0x766A0ABB, 0x81C2C92E, 0x92722C85,
        0xA2BFE8A1, 0xA81A664B, 0xC24B8B70, 0xC76C51A3, 0xD192E819, 0xD6990624, 0xF40E3585, 0x106AA070,
        0x19A4C116, 0x1E376C08, 0x2748774C, 0x34B0BCB5, 0x391C0CB3, 0x4ED8AA4A, 0x5B9CCA4F, 0x682E6FF3,
        0x748F82EE, 0x78A5636F, 0x84C87814, 0x8CC70208, 0x90BEFFFA, 0xA4506CEB, 0xBEF9A3F7, 0xC67178F2,
    };
};

#if HUBLIO_DIGEST_SSE2
// Four schedule words at a time in one register.
class schedule {
public:
    explicit schedule(const byte* p)
    {
        for (int i = 0; i < 4; i++) {
            v[i] = simd::load_be(p + 16 * i);
            store(i);
        }
    }

    void next(unsigned i)
    {
        __m128i w16 = v[i - 4], w12 = v[i - 3], w8 = v[i - 2], w4 = v[i - 1];
        __m128i x = _mm_add_epi32(_mm_add_epi32(w16, small0(simd::next1(w16, w12))), simd::next1(w8, w4));
        // Words 2 and 3 need words 0 and 1 of the same four.
        x = _mm_add_epi32(x, small1(_mm_srli_si128(w4, 8)));
        v[i] = _mm_add_epi32(x, small1(_mm_slli_si128(x, 8)));
        store(i);
    }

    alignas(16) u32 wk[64];

private:
    static __m128i small0(__m128i x)
    {
        const int* r = sha256_traits::s0;
        return _mm_xor_si128(_mm_xor_si128(simd::rotr(x, r[0]), simd::rotr(x, r[1])), _mm_srli_epi32(x, r[2]));
    }

    static __m128i small1(__m128i x)
    {
        const int* r = sha256_traits::s1;
        return _mm_xor_si128(_mm_xor_si128(simd::rotr(x, r[0]), simd::rotr(x, r[1])), _mm_srli_epi32(x, r[2]));
    }

    void store(unsigned i)
    {
        simd::store_for_scalar(wk + 4 * i, _mm_add_epi32(v[i], _mm_loadu_si128((const __m128i*)(sha256_traits::K + 4 * i))));
    }

    __m128i v[16];
};

typedef sha2_core<sha256_traits, schedule> core;
#else
typedef sha2_core<sha256_traits> core;
#endif

constexpr u32 kInit256[8] = {
    0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A, 0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19,
};
constexpr u32 kInit224[8] = {
    0xC1059ED8, 0x367CD507, 0x3070DD17, 0xF70E5939, 0xFFC00B31, 0x68581511, 0x64F98FA7, 0xBEFA4FA4,
};

} // namespace

void sha256_init(sha256_state* s, bool is224)
{
    memcpy(s->h, is224 ? kInit224 : kInit256, sizeof(s->h));
    s->bits = 0;
    s->fill = 0;
    s->outLen = is224 ? 28 : 32;
}

void sha256_update(sha256_state* s, const byte* data, size_t len)
{
    s->bits += (u64)len << 3;
    core::update(s, data, len);
}

void sha256_final(sha256_state* s, byte* out)
{
    core::final(s, 0, s->bits, out);
}
