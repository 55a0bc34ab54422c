// SHA-1 (FIPS 180-4), rounds unrolled over a 16-word rolling message schedule.
#include <bit>

#include "sdk/common/digest_blocks.h"
#include "sdk/common/digest_state.h"

namespace {

#define SHA1_W(i) (w[(i) & 15] = std::rotl(w[((i) + 13) & 15] ^ w[((i) + 8) & 15] ^ w[((i) + 2) & 15] ^ w[(i) & 15], 1))
#define SHA1_CH(b, c, d) ((d) ^ ((b) & ((c) ^ (d))))
#define SHA1_PAR(b, c, d) ((b) ^ (c) ^ (d))
#define SHA1_MAJ(b, c, d) (((b) & (c)) | ((d) & ((b) | (c))))
#define SHA1_ROUND(a, b, c, d, e, f, k, x) \
    e += std::rotl(a, 5) + f(b, c, d) + (k) + (x); \
    b = std::rotl(b, 30)
// Five rounds rotate the roles of the working words back to where they started.
#define SHA1_FIVE(f, k, x0, x1, x2, x3, x4) \
    SHA1_ROUND(a, b, c, d, e, f, k, x0); \
    SHA1_ROUND(e, a, b, c, d, f, k, x1); \
    SHA1_ROUND(d, e, a, b, c, f, k, x2); \
    SHA1_ROUND(c, d, e, a, b, f, k, x3); \
    SHA1_ROUND(b, c, d, e, a, f, k, x4)
#define SHA1_FIVE_W(f, k, i) SHA1_FIVE(f, k, SHA1_W(i), SHA1_W(i + 1), SHA1_W(i + 2), SHA1_W(i + 3), SHA1_W(i + 4))

constexpr u32 K0 = 0x5A827999, K1 = 0x6ED9EBA1, K2 = 0x8F1BBCDC, K3 = 0xCA62C1D6;

void sha1_blocks(u32* h, const byte* p, size_t n)
{
    for (; n; n--, p += 64) {
        u32 w[16];
        for (int i = 0; i < 16; i++) w[i] = digest::load_be32(p + 4 * i);
        u32 a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        SHA1_FIVE(SHA1_CH, K0, w[0], w[1], w[2], w[3], w[4]);
        SHA1_FIVE(SHA1_CH, K0, w[5], w[6], w[7], w[8], w[9]);
        SHA1_FIVE(SHA1_CH, K0, w[10], w[11], w[12], w[13], w[14]);
        SHA1_FIVE(SHA1_CH, K0, w[15], SHA1_W(16), SHA1_W(17), SHA1_W(18), SHA1_W(19));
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
    digest::store_be64(s->buf + 56, s->bits);
    blocks(s->buf, 1);
    for (int i = 0; i < 5; i++) digest::store_be32(out + 4 * i, s->h[i]);
}
