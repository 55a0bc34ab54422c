// SHA-1 (FIPS 180-4), rounds unrolled; the message schedule four words at a time with SSE2
// between the rounds, else in a ring of 16 words inside them.
#include <bit>

#include "sdk/common/crypto/digest_blocks.h"
#include "sdk/common/crypto/digest_state.h"
#include "sdk/common/crypto/simd_words.h"

namespace {

constexpr u32 K0 = 0x5A827999, K1 = 0x6ED9EBA1, K2 = 0x8F1BBCDC, K3 = 0xCA62C1D6;

#define SHA1_CH(b, c, d) ((d) ^ ((b) & ((c) ^ (d))))
#define SHA1_PAR(b, c, d) ((b) ^ (c) ^ (d))
#define SHA1_MAJ(b, c, d) (((b) & (c)) + ((d) & ((b) ^ (c))))
// x is the schedule word with its round constant; the newest a is added last.
#define SHA1_ROUND(a, b, c, d, e, f, x) \
    e += (x) + f(b, c, d); \
    e += std::rotl(a, 5); \
    b = std::rotl(b, 30)
// Five rounds rotate the roles of the working words back to where they started.
#define SHA1_FIVE(f, x0, x1, x2, x3, x4) \
    SHA1_ROUND(a, b, c, d, e, f, x0); \
    SHA1_ROUND(e, a, b, c, d, f, x1); \
    SHA1_ROUND(d, e, a, b, c, f, x2); \
    SHA1_ROUND(c, d, e, a, b, f, x3); \
    SHA1_ROUND(b, c, d, e, a, f, x4)

#if HUBLIO_DIGEST_SSE2
#define SHA1_FIVE_WK(f, t) SHA1_FIVE(f, wk[t], wk[(t) + 1], wk[(t) + 2], wk[(t) + 3], wk[(t) + 4])

// The schedule is made four words at a time, each group between rounds well before they
// need it, so that the vector work fills the gaps of the rounds' dependency chain.
// Words 16 to 31: the last of each four needs the first, fixed up afterwards.
#define SHA1_V_EARLY(x, m4, m3, m2, m1, k) \
    { \
        __m128i y = _mm_xor_si128(_mm_xor_si128(m4, m2), _mm_xor_si128(simd::mid(m4, m3), _mm_srli_si128(m1, 4))); \
        y = simd::rotl(y, 1); \
        x = _mm_xor_si128(y, simd::rotl(_mm_slli_si128(y, 12), 1)); \
        simd::store_for_scalar(wk + 4 * (k), _mm_add_epi32(x, _mm_set1_epi32((int)kk[(k) / 5]))); \
    }
// From word 32 on, W[t] = rotl2(W[t-6] ^ W[t-16] ^ W[t-28] ^ W[t-32]).
#define SHA1_V_LATE(x, m8, m7, m4, m2, m1, k) \
    { \
        x = simd::rotl(_mm_xor_si128(_mm_xor_si128(m8, m7), _mm_xor_si128(m4, simd::mid(m2, m1))), 2); \
        simd::store_for_scalar(wk + 4 * (k), _mm_add_epi32(x, _mm_set1_epi32((int)kk[(k) / 5]))); \
    }

void sha1_blocks(u32* h, const byte* p, size_t n)
{
    static const u32 kk[4] = {K0, K1, K2, K3};
    alignas(16) u32 wk[80];
    for (; n; n--, p += 64) {
        __m128i v0 = simd::load_be(p), v1 = simd::load_be(p + 16), v2 = simd::load_be(p + 32), v3 = simd::load_be(p + 48);
        __m128i v4, v5, v6, v7, v8, v9, v10, v11, v12, v13, v14, v15, v16, v17, v18, v19;
        simd::store_for_scalar(wk, _mm_add_epi32(v0, _mm_set1_epi32((int)K0)));
        simd::store_for_scalar(wk + 4, _mm_add_epi32(v1, _mm_set1_epi32((int)K0)));
        simd::store_for_scalar(wk + 8, _mm_add_epi32(v2, _mm_set1_epi32((int)K0)));
        simd::store_for_scalar(wk + 12, _mm_add_epi32(v3, _mm_set1_epi32((int)K0)));
        SHA1_V_EARLY(v4, v0, v1, v2, v3, 4);
        u32 a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        SHA1_FIVE_WK(SHA1_CH, 0);
        SHA1_V_EARLY(v5, v1, v2, v3, v4, 5);
        SHA1_FIVE_WK(SHA1_CH, 5);
        SHA1_V_EARLY(v6, v2, v3, v4, v5, 6);
        SHA1_FIVE_WK(SHA1_CH, 10);
        SHA1_V_EARLY(v7, v3, v4, v5, v6, 7);
        SHA1_FIVE_WK(SHA1_CH, 15);
        SHA1_V_LATE(v8, v0, v1, v4, v6, v7, 8);
        SHA1_V_LATE(v9, v1, v2, v5, v7, v8, 9);
        SHA1_FIVE_WK(SHA1_PAR, 20);
        SHA1_V_LATE(v10, v2, v3, v6, v8, v9, 10);
        SHA1_FIVE_WK(SHA1_PAR, 25);
        SHA1_V_LATE(v11, v3, v4, v7, v9, v10, 11);
        SHA1_FIVE_WK(SHA1_PAR, 30);
        SHA1_V_LATE(v12, v4, v5, v8, v10, v11, 12);
        SHA1_FIVE_WK(SHA1_PAR, 35);
        SHA1_V_LATE(v13, v5, v6, v9, v11, v12, 13);
        SHA1_V_LATE(v14, v6, v7, v10, v12, v13, 14);
        SHA1_FIVE_WK(SHA1_MAJ, 40);
        SHA1_V_LATE(v15, v7, v8, v11, v13, v14, 15);
        SHA1_FIVE_WK(SHA1_MAJ, 45);
        SHA1_V_LATE(v16, v8, v9, v12, v14, v15, 16);
        SHA1_FIVE_WK(SHA1_MAJ, 50);
        SHA1_V_LATE(v17, v9, v10, v13, v15, v16, 17);
        SHA1_FIVE_WK(SHA1_MAJ, 55);
        SHA1_V_LATE(v18, v10, v11, v14, v16, v17, 18);
        SHA1_V_LATE(v19, v11, v12, v15, v17, v18, 19);
        SHA1_FIVE_WK(SHA1_PAR, 60);
        SHA1_FIVE_WK(SHA1_PAR, 65);
        SHA1_FIVE_WK(SHA1_PAR, 70);
        SHA1_FIVE_WK(SHA1_PAR, 75);
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
        h[4] += e;
    }
}

#else
#define SHA1_W(i) (w[(i) & 15] = std::rotl(w[((i) + 13) & 15] ^ w[((i) + 8) & 15] ^ w[((i) + 2) & 15] ^ w[(i) & 15], 1))
#define SHA1_FIVE_W(f, k, i) SHA1_FIVE(f, (k) + SHA1_W(i), (k) + SHA1_W(i + 1), (k) + SHA1_W(i + 2), (k) + SHA1_W(i + 3), (k) + SHA1_W(i + 4))

void sha1_blocks(u32* h, const byte* p, size_t n)
{
    for (; n; n--, p += 64) {
        u32 w[16];
        for (int i = 0; i < 16; i++) w[i] = GetBe32(p + 4 * i);
        u32 a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        SHA1_FIVE(SHA1_CH, K0 + w[0], K0 + w[1], K0 + w[2], K0 + w[3], K0 + w[4]);
        SHA1_FIVE(SHA1_CH, K0 + w[5], K0 + w[6], K0 + w[7], K0 + w[8], K0 + w[9]);
        SHA1_FIVE(SHA1_CH, K0 + w[10], K0 + w[11], K0 + w[12], K0 + w[13], K0 + w[14]);
        SHA1_FIVE(SHA1_CH, K0 + w[15], K0 + SHA1_W(16), K0 + SHA1_W(17), K0 + SHA1_W(18), K0 + SHA1_W(19));
        SHA1_FIVE_W(SHA1_PAR, K1, 20);
        SHA1_FIVE_W(SHA1_PAR, K1, 25);
        SHA1_FIVE_W(SHA1_PAR, K1, 30);
        SHA1_FIVE_W(SHA1_PAR, K1, 35);
        SHA1_FIVE_W(SHA1_MAJ, K2, 40);
        SHA1_FIVE_W(SHA1_MAJ, K2, 45);
        SHA1_FIVE_W(SHA1_MAJ, K2, 50);
        SHA1_FIVE_W(SHA1_MAJ, K2, 55);
        SHA1_FIVE_W(SHA1_PAR, K3, 60);
        SHA1_FIVE_W(SHA1_PAR, K3, 65);
        SHA1_FIVE_W(SHA1_PAR, K3, 70);
        SHA1_FIVE_W(SHA1_PAR, K3, 75);
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
        h[4] += e;
    }
}
#endif

} // namespace

void sha1_init(sha1_state* s)
{
    s->h[0] = 0x67452301;
    s->h[1] = 0xEFCDAB89;
    s->h[2] = 0x98BADCFE;
    s->h[3] = 0x10325476;
    s->h[4] = 0xC3D2E1F0;
    s->bits = 0;
    s->fill = 0;
}

void sha1_update(sha1_state* s, const byte* data, size_t len)
{
    s->bits += (u64)len << 3;
    s->fill = (u32)digest::feed<64>(s->buf, s->fill, data, len, [s](const byte* p, size_t n) { sha1_blocks(s->h, p, n); });
}

void sha1_final(sha1_state* s, byte* out)
{
    auto blocks = [s](const byte* p, size_t n) { sha1_blocks(s->h, p, n); };
    digest::pad_start<64, 8>(s->buf, s->fill, blocks);
    PutBe64(s->buf + 56, s->bits);
    blocks(s->buf, 1);
    for (int i = 0; i < 5; i++) PutBe32(out + 4 * i, s->h[i]);
}
