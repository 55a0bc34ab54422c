#pragma once
// The compression function and buffering shared by SHA-256 and SHA-512 (internal). Traits
// give the word type, the round constants and the rotation amounts.
#include <bit>

#include "sdk/common/digest_blocks.h"

template <class T>
struct sha2_core {
    typedef typename T::word word;
    static constexpr size_t kBlock = 16 * sizeof(word);

    static word load(const byte* p)
    {
        if constexpr (sizeof(word) == 4) return digest::load_be32(p);
        else return digest::load_be64(p);
    }

    static void store(byte* p, word v)
    {
        if constexpr (sizeof(word) == 4) digest::store_be32(p, v);
        else digest::store_be64(p, v);
    }

    static word big0(word x) { return std::rotr(x, T::b0[0]) ^ std::rotr(x, T::b0[1]) ^ std::rotr(x, T::b0[2]); }
    static word big1(word x) { return std::rotr(x, T::b1[0]) ^ std::rotr(x, T::b1[1]) ^ std::rotr(x, T::b1[2]); }
    static word small0(word x) { return std::rotr(x, T::s0[0]) ^ std::rotr(x, T::s0[1]) ^ (x >> T::s0[2]); }
    static word small1(word x) { return std::rotr(x, T::s1[0]) ^ std::rotr(x, T::s1[1]) ^ (x >> T::s1[2]); }

    static void blocks(word* hv, const byte* p, size_t n)
    {
        for (; n; n--, p += kBlock) {
            word w[16];
            for (int i = 0; i < 16; i++) w[i] = load(p + i * sizeof(word));
            word a = hv[0], b = hv[1], c = hv[2], d = hv[3], e = hv[4], f = hv[5], g = hv[6], h = hv[7];
            for (unsigned j = 0; j < T::rounds; j += 16) {
                const word* k = T::K + j;
                // After the first 16 rounds each word is replaced by the next of the schedule.
#define SHA2_X(i) (j ? (w[i] += small1(w[((i) + 14) & 15]) + w[((i) + 9) & 15] + small0(w[((i) + 1) & 15])) : w[i])
#define SHA2_ROUND(a, b, c, d, e, f, g, h, i) \
    { \
        word t1 = h + big1(e) + (g ^ (e & (f ^ g))) + k[i] + SHA2_X(i); \
        d += t1; \
        h = t1 + big0(a) + ((a & b) | (c & (a | b))); \
    }
                SHA2_ROUND(a, b, c, d, e, f, g, h, 0);
                SHA2_ROUND(h, a, b, c, d, e, f, g, 1);
                SHA2_ROUND(g, h, a, b, c, d, e, f, 2);
                SHA2_ROUND(f, g, h, a, b, c, d, e, 3);
                SHA2_ROUND(e, f, g, h, a, b, c, d, 4);
                SHA2_ROUND(d, e, f, g, h, a, b, c, 5);
                SHA2_ROUND(c, d, e, f, g, h, a, b, 6);
                SHA2_ROUND(b, c, d, e, f, g, h, a, 7);
                SHA2_ROUND(a, b, c, d, e, f, g, h, 8);
                SHA2_ROUND(h, a, b, c, d, e, f, g, 9);
                SHA2_ROUND(g, h, a, b, c, d, e, f, 10);
                SHA2_ROUND(f, g, h, a, b, c, d, e, 11);
                SHA2_ROUND(e, f, g, h, a, b, c, d, 12);
                SHA2_ROUND(d, e, f, g, h, a, b, c, 13);
                SHA2_ROUND(c, d, e, f, g, h, a, b, 14);
                SHA2_ROUND(b, c, d, e, f, g, h, a, 15);
#undef SHA2_ROUND
#undef SHA2_X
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
        if constexpr (L == 16) digest::store_be64(s->buf + kBlock - 16, bitsHigh);
        digest::store_be64(s->buf + kBlock - 8, bitsLow);
        run(s->buf, 1);
        for (unsigned i = 0; i < s->outLen / sizeof(word); i++) store(out + i * sizeof(word), s->h[i]);
    }
};
