#include "sdk/common/crypto/aes_tables.h"

#include <bit>
#include <mutex>

#include "sdk/common/crypto/aes.h"

aes_tables g_aes;

namespace {

// Multiplication in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1.
u8 gf_mul(u8 a, u8 b)
{
    u8 r = 0;
    while (b) {
        if (b & 1) r ^= a;
        a = (u8)((a << 1) ^ ((a & 0x80) ? 0x1B : 0));
        b >>= 1;
    }
    return r;
}

u32 column(u8 b0, u8 b1, u8 b2, u8 b3)
{
    return ((u32)b0 << 24) | ((u32)b1 << 16) | ((u32)b2 << 8) | b3;
}

void build()
{
    // Powers of the generator 3 give the multiplicative inverse through a log table.
    u8 pow[255];
    u8 log[256] = {};
    u8 x = 1;
    for (int i = 0; i < 255; i++) {
        pow[i] = x;
        log[x] = (u8)i;
        x = gf_mul(x, 3);
    }
    for (int i = 0; i < 256; i++) {
        u8 inv = i ? pow[(255 - log[i]) % 255] : 0;
        u8 s = (u8)(inv ^ std::rotl(inv, 1) ^ std::rotl(inv, 2) ^ std::rotl(inv, 3) ^ std::rotl(inv, 4) ^ 0x63);
        g_aes.sbox[i] = s;
        g_aes.invSbox[s] = (u8)i;
    }
    for (int i = 0; i < 256; i++) {
        u8 s = g_aes.sbox[i];
        u8 v = g_aes.invSbox[i];
        u32 te = column(gf_mul(s, 2), s, s, gf_mul(s, 3));
        u32 td = column(gf_mul(v, 0x0E), gf_mul(v, 0x09), gf_mul(v, 0x0D), gf_mul(v, 0x0B));
        for (int r = 0; r < 4; r++) {
            g_aes.te[r][i] = std::rotr(te, 8 * r);
            g_aes.td[r][i] = std::rotr(td, 8 * r);
            g_aes.teLast[r][i] = (u32)s << (24 - 8 * r);
            g_aes.tdLast[r][i] = (u32)v << (24 - 8 * r);
        }
    }
    u8 rc = 1;
    for (int i = 0; i < 10; i++) {
        g_aes.rcon[i] = (u32)rc << 24;
        rc = gf_mul(rc, 2);
    }
}

} // namespace

void aes_tables_build()
{
    static std::once_flag once;
    std::call_once(once, build);
}
