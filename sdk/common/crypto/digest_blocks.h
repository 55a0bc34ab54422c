#pragma once
// Block buffering, padding and word order shared by the digests (internal to their sources).
#include <bit>
#include <cstring>

#include "sdk/common/base/types.h"
#include "sdk/common/wire/byte_order.h"

namespace digest {

// Collects input in buf (fill bytes already there) and hands whole blocks to
// blocks(pointer, count), straight from the input where possible. Returns the new fill.
template <size_t B, class F>
inline size_t feed(byte* buf, size_t fill, const byte* data, size_t len, F blocks)
{
    if (!len) return fill; // data may then be null
    if (fill) {
        size_t take = B - fill < len ? B - fill : len;
        memcpy(buf + fill, data, take);
        fill += take;
        data += take;
        len -= take;
        if (fill < B) return fill;
        blocks(buf, 1);
    }
    size_t n = len / B;
    if (n) blocks(data, n);
    memcpy(buf, data + n * B, len - n * B);
    return len - n * B;
}

// Appends 0x80 and zeros so that L length bytes end a block, runs the block or blocks that
// this fills, and leaves the place of the length at buf + B - L for the caller to write first.
// Call order: pad_start, write the length there, then blocks(buf, 1).
template <size_t B, size_t L, class F>
inline void pad_start(byte* buf, size_t fill, F blocks)
{
    buf[fill++] = 0x80;
    if (fill > B - L) {
        memset(buf + fill, 0, B - fill);
        blocks(buf, 1);
        fill = 0;
    }
    memset(buf + fill, 0, B - L - fill);
}

} // namespace digest
