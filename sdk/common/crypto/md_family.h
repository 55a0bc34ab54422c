#pragma once
// What MD4 and MD5 share: initial values, little-endian length and output (internal).
#include "sdk/common/crypto/digest_blocks.h"
#include "sdk/common/crypto/digest_state.h"

typedef void (*md_blocks_fn)(u32* h, const byte* p, size_t n);

inline void md_init(md_state* s)
{
    s->h[0] = 0x67452301;
    s->h[1] = 0xEFCDAB89;
    s->h[2] = 0x98BADCFE;
    s->h[3] = 0x10325476;
    s->bits = 0;
}

template <md_blocks_fn Blocks>
inline void md_update(md_state* s, const byte* data, size_t len)
{
    size_t fill = (size_t)(s->bits >> 3) & 63;
    s->bits += (u64)len << 3;
    digest::feed<64>(s->buf, fill, data, len, [s](const byte* p, size_t n) { Blocks(s->h, p, n); });
}

template <md_blocks_fn Blocks>
inline void md_final(md_state* s, byte* out)
{
    auto blocks = [s](const byte* p, size_t n) { Blocks(s->h, p, n); };
    digest::pad_start<64, 8>(s->buf, (size_t)(s->bits >> 3) & 63, blocks);
    PutLe32(s->buf + 56, (u32)s->bits);
    PutLe32(s->buf + 60, (u32)(s->bits >> 32));
    blocks(s->buf, 1);
    for (int i = 0; i < 4; i++) PutLe32(out + 4 * i, s->h[i]);
}
