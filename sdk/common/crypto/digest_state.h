#pragma once
// Running states of the digests of `hash`, and the functions that drive each of them.
#include "sdk/common/base/types.h"

// MD4 and MD5: the fill of the block buffer follows from the bit count.
struct md_state {
    u32 h[4];
    u64 bits;
    byte buf[64];
};

struct sha1_state {
    u32 h[5];
    u64 bits;
    byte buf[64];
    u32 fill;
};

// SHA-224 and SHA-256.
struct sha256_state {
    u32 h[8];
    u64 bits;
    byte buf[64];
    u32 fill;
    u32 outLen;
};

// SHA-384 and SHA-512; bits[0] holds the high half of the 128-bit count.
struct sha512_state {
    u64 h[8];
    u64 bits[2];
    byte buf[128];
    u32 fill;
    u32 outLen;
};

void md4_init(md_state* s);
void md4_update(md_state* s, const byte* data, size_t len);
void md4_final(md_state* s, byte* out);

void md5_init(md_state* s);
void md5_update(md_state* s, const byte* data, size_t len);
void md5_final(md_state* s, byte* out);

void sha1_init(sha1_state* s);
void sha1_update(sha1_state* s, const byte* data, size_t len);
void sha1_final(sha1_state* s, byte* out);

void sha256_init(sha256_state* s, bool is224);
void sha256_update(sha256_state* s, const byte* data, size_t len);
void sha256_final(sha256_state* s, byte* out);

void sha512_init(sha512_state* s, bool is384);
void sha512_update(sha512_state* s, const byte* data, size_t len);
void sha512_final(sha512_state* s, byte* out);
