#include <cstring>

#include "sdk/common/crypto/aes.h"
#include "sdk/common/crypto/aes_rounds.h"

namespace {

using namespace aes_detail;

// Up to 8 keystream blocks are made together before they are applied.
constexpr size_t kBatch = 128;

void increment(byte* counter)
{
    // Only the last 16 bits count; bytes 0 to 13 never change.
    if (++counter[15] == 0) ++counter[14];
}

void xor_bytes(byte* out, const byte* in, const byte* ks, size_t len)
{
    size_t i = 0;
    for (; i + 8 <= len; i += 8) {
        u64 a, b;
        memcpy(&a, in + i, 8);
        memcpy(&b, ks + i, 8);
        a ^= b;
        memcpy(out + i, &a, 8);
    }
    for (; i < len; i++) out[i] = in[i] ^ ks[i];
}

// Consecutive counter blocks differ only in byte 15 as long as bytes 12 to 14 stay: the parts
// of rounds 1 and 2 that do not depend on byte 15 are computed once for them.
struct counter_rounds {
    u32 top;            // counter bytes 12 to 14 these values hold for
    u32 c0, t1, t2, t3; // round 1 output, word 0 without the byte-15 term
    u32 d0, d1, d2, d3; // round 2 output without the terms of round 1's word 0

    void prepare(const u32* rk, u32 x0, u32 x1, u32 x2, u32 w3)
    {
        const u32(*te)[256] = g_aes.te;
        u32 x3 = w3 ^ rk[3];
        top = w3 & ~0xFFu;
        c0 = te[0][b3(x0)] ^ te[1][b2(x1)] ^ te[2][b1(x2)] ^ rk[4];
        t1 = te[0][b3(x1)] ^ te[1][b2(x2)] ^ te[2][b1(x3)] ^ te[3][b0(x0)] ^ rk[5];
        t2 = te[0][b3(x2)] ^ te[1][b2(x3)] ^ te[2][b1(x0)] ^ te[3][b0(x1)] ^ rk[6];
        t3 = te[0][b3(x3)] ^ te[1][b2(x0)] ^ te[2][b1(x1)] ^ te[3][b0(x2)] ^ rk[7];
        d0 = te[1][b2(t1)] ^ te[2][b1(t2)] ^ te[3][b0(t3)] ^ rk[8];
        d1 = te[0][b3(t1)] ^ te[1][b2(t2)] ^ te[2][b1(t3)] ^ rk[9];
        d2 = te[0][b3(t2)] ^ te[1][b2(t3)] ^ te[3][b0(t1)] ^ rk[10];
        d3 = te[0][b3(t3)] ^ te[2][b1(t1)] ^ te[3][b0(t2)] ^ rk[11];
    }
};

// Keystream blocks for the counter values from counter on; the first `advance` of them move
// the counter on (a final partial block keeps its counter for the next call).
template <unsigned R>
void keystream(const u32* rk, byte* counter, byte* ks, size_t blocks, size_t advance)
{
    const u32(*te)[256] = g_aes.te;
    u32 x0 = GetBe32(counter) ^ rk[0];
    u32 x1 = GetBe32(counter + 4) ^ rk[1];
    u32 x2 = GetBe32(counter + 8) ^ rk[2];
    // The counter is kept in a register and written back once.
    u32 w3 = GetBe32(counter + 12);
    u32 high = w3 & 0xFFFF0000u;
    counter_rounds cr;
    cr.prepare(rk, x0, x1, x2, w3);
    // Round 3 on, two blocks at a time.
    u32 st[2][4];
    for (size_t b = 0; b < blocks; b++) {
        u32 w = high | ((w3 + (u32)b) & 0xFFFF);
        if ((w & ~0xFFu) != cr.top) cr.prepare(rk, x0, x1, x2, w);
        u32 t0 = cr.c0 ^ te[3][(w ^ rk[3]) & 0xFF];
        u32* s = st[b & 1];
        s[0] = cr.d0 ^ te[0][b3(t0)];
        s[1] = cr.d1 ^ te[3][b0(t0)];
        s[2] = cr.d2 ^ te[2][b1(t0)];
        s[3] = cr.d3 ^ te[1][b2(t0)];
        if (b & 1)
            enc_rounds2<R, 3>(rk, st[0][0], st[0][1], st[0][2], st[0][3], s[0], s[1], s[2], s[3], ks + 16 * (b - 1), ks + 16 * b);
        else if (b + 1 == blocks)
            enc_rounds<R, 3>(rk, s[0], s[1], s[2], s[3], ks + 16 * b);
    }
    PutBe32(counter + 12, high | ((w3 + (u32)advance) & 0xFFFF));
}

void keystream(const aes_context* ctx, byte* counter, byte* ks, size_t blocks, size_t advance)
{
    switch (ctx->rounds16) {
    case 160: keystream<10>(ctx->rk, counter, ks, blocks, advance); break;
    case 192: keystream<12>(ctx->rk, counter, ks, blocks, advance); break;
    default: keystream<14>(ctx->rk, counter, ks, blocks, advance); break;
    }
}

} // namespace

void aes_ctr_crypt(aes_context* ctx, const byte* in, byte* out, size_t len, byte* counter)
{
    byte ks[kBatch];
    unsigned p = ctx->ctrPos;
    if (p) {
        // Finish the block that an earlier call began.
        size_t left = 16 - p;
        aes_encrypt_block(ctx, counter, ks);
        if (len <= left) {
            xor_bytes(out, in, ks + p, len);
            ctx->ctrPos = (u8)(p + len);
            return;
        }
        xor_bytes(out, in, ks + p, left);
        in += left;
        out += left;
        len -= left;
        increment(counter);
        ctx->ctrPos = 0;
    }
    while (len) {
        size_t step = len < kBatch ? len : kBatch;
        keystream(ctx, counter, ks, (step + 15) / 16, step / 16);
        xor_bytes(out, in, ks, step);
        in += step;
        out += step;
        len -= step;
        ctx->ctrPos = (u8)(step % 16);
    }
}
