// MD4 (RFC 1320).
#include <bit>

#include "sdk/common/crypto/md_family.h"

namespace {

#define MD4_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define MD4_G(x, y, z) (((x) & (y)) | ((z) & ((x) | (y))))
#define MD4_H(x, y, z) ((x) ^ (y) ^ (z))
#define MD4_STEP(f, a, b, c, d, x, s) a = std::rotl(a + f(b, c, d) + (x), s)

void md4_blocks(u32* h, const byte* p, size_t n)
{
    for (; n; n--, p += 64) {
        u32 x[16];
        for (int i = 0; i < 16; i++) x[i] = GetLe32(p + 4 * i);
        u32 a = h[0], b = h[1], c = h[2], d = h[3];
        for (int i = 0; i < 16; i += 4) {
            MD4_STEP(MD4_F, a, b, c, d, x[i], 3);
            MD4_STEP(MD4_F, d, a, b, c, x[i + 1], 7);
            MD4_STEP(MD4_F, c, d, a, b, x[i + 2], 11);
            MD4_STEP(MD4_F, b, c, d, a, x[i + 3], 19);
        }
        for (int i = 0; i < 4; i++) {
            MD4_STEP(MD4_G, a, b, c, d, x[i] + 0x5A827999, 3);
            MD4_STEP(MD4_G, d, a, b, c, x[i + 4] + 0x5A827999, 5);
            MD4_STEP(MD4_G, c, d, a, b, x[i + 8] + 0x5A827999, 9);
            MD4_STEP(MD4_G, b, c, d, a, x[i + 12] + 0x5A827999, 13);
        }
        static const int order[4] = {0, 2, 1, 3};
        for (int k : order) {
            MD4_STEP(MD4_H, a, b, c, d, x[k] + 0x6ED9EBA1, 3);
            MD4_STEP(MD4_H, d, a, b, c, x[k + 8] + 0x6ED9EBA1, 9);
            MD4_STEP(MD4_H, c, d, a, b, x[k + 4] + 0x6ED9EBA1, 11);
            MD4_STEP(MD4_H, b, c, d, a, x[k + 12] + 0x6ED9EBA1, 15);
        }
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
    }
}

} // namespace

void md4_init(md_state* s)
{
    md_init(s);
}

void md4_update(md_state* s, const byte* data, size_t len)
{
    md_update<md4_blocks>(s, data, len);
}

void md4_final(md_state* s, byte* out)
{
    md_final<md4_blocks>(s, out);
}
