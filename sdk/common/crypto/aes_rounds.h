#pragma once
// Round code shared by the block functions and counter mode (internal).
#include <bit>
#include <cstring>

#include "sdk/common/crypto/aes_tables.h"
#include "sdk/common/wire/byte_order.h"

namespace aes_detail {

inline u32 b3(u32 w) { return w >> 24; }
inline u32 b2(u32 w) { return (w >> 16) & 0xFF; }
inline u32 b1(u32 w) { return (w >> 8) & 0xFF; }
inline u32 b0(u32 w) { return w & 0xFF; }

// One inner encryption round: rk holds the four words of this round.
inline void enc_round(const u32* rk, u32& s0, u32& s1, u32& s2, u32& s3)
{
    const u32(*te)[256] = g_aes.te;
    u32 t0 = te[0][b3(s0)] ^ te[1][b2(s1)] ^ te[2][b1(s2)] ^ te[3][b0(s3)] ^ rk[0];
    u32 t1 = te[0][b3(s1)] ^ te[1][b2(s2)] ^ te[2][b1(s3)] ^ te[3][b0(s0)] ^ rk[1];
    u32 t2 = te[0][b3(s2)] ^ te[1][b2(s3)] ^ te[2][b1(s0)] ^ te[3][b0(s1)] ^ rk[2];
    u32 t3 = te[0][b3(s3)] ^ te[1][b2(s0)] ^ te[2][b1(s1)] ^ te[3][b0(s2)] ^ rk[3];
    s0 = t0;
    s1 = t1;
    s2 = t2;
    s3 = t3;
}

inline void enc_last(const u32* rk, u32 s0, u32 s1, u32 s2, u32 s3, byte* out)
{
    const u32(*tl)[256] = g_aes.teLast;
    PutBe32(out, tl[0][b3(s0)] ^ tl[1][b2(s1)] ^ tl[2][b1(s2)] ^ tl[3][b0(s3)] ^ rk[0]);
    PutBe32(out + 4, tl[0][b3(s1)] ^ tl[1][b2(s2)] ^ tl[2][b1(s3)] ^ tl[3][b0(s0)] ^ rk[1]);
    PutBe32(out + 8, tl[0][b3(s2)] ^ tl[1][b2(s3)] ^ tl[2][b1(s0)] ^ tl[3][b0(s1)] ^ rk[2]);
    PutBe32(out + 12, tl[0][b3(s3)] ^ tl[1][b2(s0)] ^ tl[2][b1(s1)] ^ tl[3][b0(s2)] ^ rk[3]);
}

// Rounds First to R - 1 and the last round R (R: the round count of the key size, a
// constant so that the loop unrolls); the state holds the output of round First - 1.
template <unsigned R, unsigned First>
inline void enc_rounds(const u32* rk, u32 s0, u32 s1, u32 s2, u32 s3, byte* out)
{
    for (unsigned r = First; r < R; r++) enc_round(rk + 4 * r, s0, s1, s2, s3);
    enc_last(rk + 4 * R, s0, s1, s2, s3, out);
}

// The same for two independent blocks, interleaved so that their table loads overlap.
template <unsigned R, unsigned First>
inline void enc_rounds2(const u32* rk, u32 s0, u32 s1, u32 s2, u32 s3, u32 v0, u32 v1, u32 v2, u32 v3, byte* out, byte* out2)
{
    for (unsigned r = First; r < R; r++) {
        enc_round(rk + 4 * r, s0, s1, s2, s3);
        enc_round(rk + 4 * r, v0, v1, v2, v3);
    }
    enc_last(rk + 4 * R, s0, s1, s2, s3, out);
    enc_last(rk + 4 * R, v0, v1, v2, v3, out2);
}

} // namespace aes_detail
