#pragma once
// The compression function and buffering shared by SHA-256 and SHA-512 (internal). Traits
// give the word type, the round constants and the rotation amounts; an algorithm may bring a
// faster schedule with the same interface and result.
#include <bit>
#include <type_traits>

#include "sdk/common/crypto/digest_blocks.h"

// Schedule, when given, makes the message schedule words with the round constants added,
// 16 bytes at a time while the rounds run (its constructor the first 16 words, next(i) group
// i, into wk); without it each round makes its word in a ring of the last 16.
template <class T, class Schedule = void>
struct sha2_core {
    typedef typename T::word word;
    static constexpr size_t kBlock = 16 * sizeof(word);

    static word load(const byte* p)
    {
        if constexpr (sizeof(word) == 4) return GetBe32(p);
        else return GetBe64(p);
    }

    static void store(byte* p, word v)
    {
        if constexpr (sizeof(word) == 4) PutBe32(p, v);
        else PutBe64(p, v);
    }

    // rotr(x, r0) ^ rotr(x, r1) ^ rotr(x, r2) nested, so that no copy of x is kept per rotation.
    static word big(word x, const int* r)
    {
        return std::rotr(std::rotr(std::rotr(x, r[2] - r[1]) ^ x, r[1] - r[0]) ^ x, r[0]);
    }
    static word big0(word x) { return big(x, T::b0); }
    static word big1(word x) { return big(x, T::b1); }
    static word small0(word x) { return std::rotr(x, T::s0[0]) ^ std::rotr(x, T::s0[1]) ^ (x >> T::s0[2]); }
    static word small1(word x) { return std::rotr(x, T::s1[0]) ^ std::rotr(x, T::s1[1]) ^ (x >> T::s1[2]); }

    // Sums ordered so that what depends on the newest e and a is added last.
#define SHA2_ROUND(a, b, c, d, e, f, g, h, x) \
    { \
        word t1 = h + (x); \
        t1 += g ^ (e & (f ^ g)); \
        t1 += big1(e); \
        d += t1; \
        h = t1 + (big0(a) + ((a & b) | (c & (a | b)))); \
    }
#define SHA2_EIGHT(x, then) \
    SHA2_ROUND(a, b, c, d, e, f, g, h, x(0)); \
    SHA2_ROUND(h, a, b, c, d, e, f, g, x(1)); \
    SHA2_ROUND(g, h, a, b, c, d, e, f, x(2)); \
    SHA2_ROUND(f, g, h, a, b, c, d, e, x(3)); \
    then(0); \
    SHA2_ROUND(e, f, g, h, a, b, c, d, x(4)); \
    SHA2_ROUND(d, e, f, g, h, a, b, c, x(5)); \
    SHA2_ROUND(c, d, e, f, g, h, a, b, x(6)); \
    SHA2_ROUND(b, c, d, e, f, g, h, a, x(7)); \
    then(1)

    // After every fourth round, the schedule groups that follow the ones made so far: they are
    // ready well before their rounds, and their work overlaps the rounds' dependency chain.
    template <class S>
    static void advance(S& sc, unsigned half)
    {
        constexpr unsigned perHalf = 4 * sizeof(word) / 16;
        constexpr unsigned first = sizeof(word);
        constexpr unsigned groups = T::rounds * sizeof(word) / 16;
        for (unsigned k = 0; k < perHalf; k++) {
            unsigned g = first + half * perHalf + k;
            if (g < groups) sc.next(g);
        }
    }

    static void blocks(word* hv, const byte* p, size_t n)
    {
        for (; n; n--, p += kBlock) {
            word a = hv[0], b = hv[1], c = hv[2], d = hv[3], e = hv[4], f = hv[5], g = hv[6], h = hv[7];
            if constexpr (std::is_void_v<Schedule>) {
                word w[16];
                for (int i = 0; i < 16; i++) w[i] = load(p + i * sizeof(word));
                for (unsigned j = 0; j < T::rounds; j += 16) {
                    // After the first 16 rounds each word is replaced by the next of the schedule.
#define SHA2_X(i) (T::K[j + (i)] + (j ? (w[i] += small1(w[((i) + 14) & 15]) + w[((i) + 9) & 15] + small0(w[((i) + 1) & 15])) : w[i]))
#define SHA2_X8(i) SHA2_X((i) + 8)
#define SHA2_NONE(half)
                    SHA2_EIGHT(SHA2_X, SHA2_NONE);
                    SHA2_EIGHT(SHA2_X8, SHA2_NONE);
#undef SHA2_X
#undef SHA2_X8
#undef SHA2_NONE
                }
            }
            else {
                Schedule sc(p);
                const word* wk = sc.wk;
                for (unsigned j = 0; j < T::rounds; j += 8) {
#define SHA2_WK(i) wk[j + i]
#define SHA2_ADVANCE(half) advance(sc, j / 4 + half)
                    SHA2_EIGHT(SHA2_WK, SHA2_ADVANCE);
#undef SHA2_WK
#undef SHA2_ADVANCE
                }
            }
            hv[0] += a;
            hv[1] += b;
            hv[2] += c;
            hv[3] += d;
            hv[4] += e;
            hv[5] += f;
            hv[6] += g;
            hv[7] += h;
        }
    }
#undef SHA2_EIGHT
#undef SHA2_ROUND

    // State S: h, buf, fill, outLen; the bit count is kept by the caller.
    template <class S>
    static void update(S* s, const byte* data, size_t len)
    {
        s->fill = (u32)digest::feed<kBlock>(s->buf, s->fill, data, len, [s](const byte* q, size_t n) { blocks(s->h, q, n); });
    }

    // bitsHigh is written only for the 128-bit count of the 64-bit variants.
    template <class S>
    static void final(S* s, u64 bitsHigh, u64 bitsLow, byte* out)
    {
        auto run = [s](const byte* q, size_t n) { blocks(s->h, q, n); };
        constexpr size_t L = 2 * sizeof(word);
        digest::pad_start<kBlock, L>(s->buf, s->fill, run);
        if constexpr (L == 16) PutBe64(s->buf + kBlock - 16, bitsHigh);
        PutBe64(s->buf + kBlock - 8, bitsLow);
        run(s->buf, 1);
        for (unsigned i = 0; i < s->outLen / sizeof(word); i++) store(out + i * sizeof(word), s->h[i]);
    }
};
