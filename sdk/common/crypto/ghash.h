#pragma once
// GHASH of GCM (NIST SP 800-38D): multiplication by H in GF(2^128) with 4-bit tables.
#include <cstddef>

#include "sdk/common/base/types.h"

struct ghash_state {
    u64 hh[16];
    u64 hl[16];
    byte y[16];
};

void ghash_init(ghash_state* s, const byte* h);
// Absorbs len bytes in 16-byte steps, the last step zero-padded.
void ghash_update(ghash_state* s, const byte* data, size_t len);
