#include "sdk/common/crypto/ghash.h"

#include <cstring>

#include "sdk/common/wire/byte_order.h"

namespace {

// What four bits shifted out of the low end fold back into the top 16 bits (polynomial 0xE1).
struct Reduction {
    u64 last4[16];

    Reduction()
    {
        for (unsigned r = 0; r < 16; r++) {
            u64 hi = 0, lo = r;
            for (int i = 0; i < 4; i++) {
                u64 out = lo & 1;
                lo = (hi << 63) | (lo >> 1);
                hi = (hi >> 1) ^ (out ? 0xE100000000000000ull : 0);
            }
            last4[r] = hi;
        }
    }
};

const Reduction reduction;

void shift4(u64* zh, u64* zl, unsigned nibble, const ghash_state* s)
{
    unsigned rem = (unsigned)(*zl & 0xF);
    *zl = (*zh << 60) | (*zl >> 4);
    *zh = (*zh >> 4) ^ reduction.last4[rem];
    *zh ^= s->hh[nibble];
    *zl ^= s->hl[nibble];
}

// y = y * H.
void multiply(ghash_state* s)
{
    const byte* x = s->y;
    unsigned lo = x[15] & 0xF;
    u64 zh = s->hh[lo], zl = s->hl[lo];
    for (int i = 15; i >= 0; i--) {
        if (i != 15) shift4(&zh, &zl, x[i] & 0xF, s);
        shift4(&zh, &zl, x[i] >> 4, s);
    }
    PutBe64(s->y, zh);
    PutBe64(s->y + 8, zl);
}

} // namespace

void ghash_init(ghash_state* s, const byte* h)
{
    // Entry i holds i x H where bit 8 of the index is H itself and each lower bit one halving.
    u64 vh = GetBe64(h), vl = GetBe64(h + 8);
    s->hh[0] = s->hl[0] = 0;
    s->hh[8] = vh;
    s->hl[8] = vl;
    for (unsigned i = 4; i > 0; i >>= 1) {
        u64 carry = vl & 1;
        vl = (vh << 63) | (vl >> 1);
        vh = (vh >> 1) ^ (carry ? 0xE100000000000000ull : 0);
        s->hh[i] = vh;
        s->hl[i] = vl;
    }
    for (unsigned i = 2; i <= 8; i <<= 1) {
        for (unsigned j = 1; j < i; j++) {
            s->hh[i + j] = s->hh[i] ^ s->hh[j];
            s->hl[i + j] = s->hl[i] ^ s->hl[j];
        }
    }
    memset(s->y, 0, sizeof(s->y));
}

void ghash_update(ghash_state* s, const byte* data, size_t len)
{
    while (len) {
        size_t n = len < 16 ? len : 16;
        for (size_t i = 0; i < n; i++) s->y[i] ^= data[i];
        multiply(s);
        data += n;
        len -= n;
    }
}
