#include "sdk/common/crypto/aes.h"

#include <bit>
#include <cstring>

#include "sdk/common/crypto/aes_rounds.h"
#include "sdk/common/crypto/aes_tables.h"

namespace {

using namespace aes_detail;

inline u32 sub_word(u32 w)
{
    const u8* s = g_aes.sbox;
    return ((u32)s[w >> 24] << 24) | ((u32)s[(w >> 16) & 0xFF] << 16) | ((u32)s[(w >> 8) & 0xFF] << 8) | s[w & 0xFF];
}

inline u32 inv_mix_column(u32 w)
{
    // td holds InvMixColumns of the inverse S-box; going through the S-box first cancels it.
    const u8* s = g_aes.sbox;
    return g_aes.td[0][s[w >> 24]] ^ g_aes.td[1][s[(w >> 16) & 0xFF]] ^ g_aes.td[2][s[(w >> 8) & 0xFF]] ^ g_aes.td[3][s[w & 0xFF]];
}

unsigned expand_key(aes_context* ctx, const byte* key, unsigned keyBytes)
{
    unsigned nk = keyBytes / 4;
    unsigned rounds = nk + 6;
    unsigned total = 4 * (rounds + 1);
    u32* w = ctx->rk;
    for (unsigned i = 0; i < nk; i++) w[i] = GetBe32(key + 4 * i);
    for (unsigned i = nk; i < total; i++) {
        u32 t = w[i - 1];
        if (i % nk == 0) t = sub_word(std::rotl(t, 8)) ^ g_aes.rcon[i / nk - 1];
        else if (nk > 6 && i % nk == 4) t = sub_word(t);
        w[i] = w[i - nk] ^ t;
    }
    ctx->rounds16 = (u8)(rounds * 16);
    ctx->ctrPos = 0;
    return rounds;
}

template <unsigned R>
void encrypt(const u32* rk, const byte* in, byte* out)
{
    enc_rounds<R, 1>(rk, GetBe32(in) ^ rk[0], GetBe32(in + 4) ^ rk[1], GetBe32(in + 8) ^ rk[2], GetBe32(in + 12) ^ rk[3], out);
}

} // namespace

void aes_set_encrypt_key(aes_context* ctx, const byte* key, unsigned keyBytes)
{
    expand_key(ctx, key, keyBytes);
}

void aes_set_decrypt_key(aes_context* ctx, const byte* key, unsigned keyBytes)
{
    aes_context enc;
    unsigned rounds = expand_key(&enc, key, keyBytes);
    // Equivalent inverse cipher: round keys in reverse order, inner ones through InvMixColumns.
    for (unsigned r = 0; r <= rounds; r++) {
        const u32* from = enc.rk + 4 * (rounds - r);
        u32* to = ctx->rk + 4 * r;
        for (int c = 0; c < 4; c++) to[c] = (r == 0 || r == rounds) ? from[c] : inv_mix_column(from[c]);
    }
    ctx->rounds16 = enc.rounds16;
    ctx->ctrPos = 0;
}

void aes_encrypt_block(const aes_context* ctx, const byte* in, byte* out)
{
    switch (ctx->rounds16) {
    case 160: encrypt<10>(ctx->rk, in, out); break;
    case 192: encrypt<12>(ctx->rk, in, out); break;
    default: encrypt<14>(ctx->rk, in, out); break;
    }
}

void aes_decrypt_block(const aes_context* ctx, const byte* in, byte* out)
{
    const u32(*td)[256] = g_aes.td;
    const u32(*tl)[256] = g_aes.tdLast;
    const u32* rk = ctx->rk;
    u32 s0 = GetBe32(in) ^ rk[0];
    u32 s1 = GetBe32(in + 4) ^ rk[1];
    u32 s2 = GetBe32(in + 8) ^ rk[2];
    u32 s3 = GetBe32(in + 12) ^ rk[3];
    for (unsigned r = ctx->rounds16 / 16 - 1; r > 0; r--) {
        rk += 4;
        u32 t0 = td[0][s0 >> 24] ^ td[1][b2(s3)] ^ td[2][b1(s2)] ^ td[3][s1 & 0xFF] ^ rk[0];
        u32 t1 = td[0][s1 >> 24] ^ td[1][b2(s0)] ^ td[2][b1(s3)] ^ td[3][s2 & 0xFF] ^ rk[1];
        u32 t2 = td[0][s2 >> 24] ^ td[1][b2(s1)] ^ td[2][b1(s0)] ^ td[3][s3 & 0xFF] ^ rk[2];
        u32 t3 = td[0][s3 >> 24] ^ td[1][b2(s2)] ^ td[2][b1(s1)] ^ td[3][s0 & 0xFF] ^ rk[3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    rk += 4;
    PutBe32(out, tl[0][s0 >> 24] ^ tl[1][b2(s3)] ^ tl[2][b1(s2)] ^ tl[3][s1 & 0xFF] ^ rk[0]);
    PutBe32(out + 4, tl[0][s1 >> 24] ^ tl[1][b2(s0)] ^ tl[2][b1(s3)] ^ tl[3][s2 & 0xFF] ^ rk[1]);
    PutBe32(out + 8, tl[0][s2 >> 24] ^ tl[1][b2(s1)] ^ tl[2][b1(s0)] ^ tl[3][s3 & 0xFF] ^ rk[2]);
    PutBe32(out + 12, tl[0][s3 >> 24] ^ tl[1][b2(s2)] ^ tl[2][b1(s1)] ^ tl[3][s0 & 0xFF] ^ rk[3]);
}
