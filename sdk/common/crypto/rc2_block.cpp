#include "sdk/common/crypto/rc2_block.h"

namespace {

u16 rol16(u16 v, unsigned s)
{
    return (u16)((v << s) | (v >> (16 - s)));
}

u16 ror16(u16 v, unsigned s)
{
    return (u16)((v >> s) | (v << (16 - s)));
}

const unsigned rotations[4] = {1, 2, 3, 5};

void mix(u16* r, const u16* key, unsigned* j)
{
    for (int i = 0; i < 4; i++) {
        r[i] = (u16)(r[i] + key[*j] + (r[(i + 3) & 3] & r[(i + 2) & 3]) + (~r[(i + 3) & 3] & r[(i + 1) & 3]));
        (*j)++;
        r[i] = rol16(r[i], rotations[i]);
    }
}

void mash(u16* r, const u16* key)
{
    for (int i = 0; i < 4; i++) r[i] = (u16)(r[i] + key[r[(i + 3) & 3] & 63]);
}

void r_mix(u16* r, const u16* key, int* j)
{
    for (int i = 3; i >= 0; i--) {
        r[i] = ror16(r[i], rotations[i]);
        r[i] = (u16)(r[i] - key[*j] - (r[(i + 3) & 3] & r[(i + 2) & 3]) - (~r[(i + 3) & 3] & r[(i + 1) & 3]));
        (*j)--;
    }
}

void r_mash(u16* r, const u16* key)
{
    for (int i = 3; i >= 0; i--) r[i] = (u16)(r[i] - key[r[(i + 3) & 3] & 63]);
}

void split(const u32* block, u16* r)
{
    r[0] = (u16)block[0];
    r[1] = (u16)(block[0] >> 16);
    r[2] = (u16)block[1];
    r[3] = (u16)(block[1] >> 16);
}

void join(const u16* r, u32* block)
{
    block[0] = (u32)r[0] | ((u32)r[1] << 16);
    block[1] = (u32)r[2] | ((u32)r[3] << 16);
}

} // namespace

void rc2_encrypt_words(u32* block, const u16* key)
{
    u16 r[4];
    split(block, r);
    unsigned j = 0;
    for (int round = 0; round < 16; round++) {
        mix(r, key, &j);
        if (round == 4 || round == 10) mash(r, key);
    }
    join(r, block);
}

void rc2_decrypt_words(u32* block, const u16* key)
{
    u16 r[4];
    split(block, r);
    int j = 63;
    for (int round = 15; round >= 0; round--) {
        r_mix(r, key, &j);
        if (round == 11 || round == 5) r_mash(r, key);
    }
    join(r, block);
}

void rc2_ecb(const byte* in, byte* out, const u16* key, bool encrypt)
{
    u32 block[2];
    for (int w = 0; w < 2; w++) {
        block[w] = (u32)in[4 * w] | ((u32)in[4 * w + 1] << 8) | ((u32)in[4 * w + 2] << 16) | ((u32)in[4 * w + 3] << 24);
    }
    if (encrypt) rc2_encrypt_words(block, key);
    else rc2_decrypt_words(block, key);
    for (int w = 0; w < 2; w++) {
        for (int b = 0; b < 4; b++) out[4 * w + b] = (byte)(block[w] >> (8 * b));
    }
}
