#include <cstring>

#include "sdk/common/aes.h"

namespace {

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
        size_t blocks = (step + 15) / 16;
        for (size_t b = 0; b < blocks; b++) {
            aes_encrypt_block(ctx, counter, ks + 16 * b);
            // A final partial block keeps its counter for the next call.
            if (16 * (b + 1) <= step) increment(counter);
        }
        xor_bytes(out, in, ks, step);
        in += step;
        out += step;
        len -= step;
        ctx->ctrPos = (u8)(step % 16);
    }
}
