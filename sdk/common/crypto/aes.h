#pragma once
// The AES block cipher (FIPS 197) on 32-bit round tables, with a 16-bit counter mode.
#include "sdk/common/base/types.h"

// One key direction: the expanded round keys, the round count times 16 and how much of the
// counter-mode keystream block of the current counter value has been used (0 to 16).
struct aes_context {
    u32 rk[60];
    u8 rounds16;
    u8 ctrPos;
};

// Builds the process-wide tables once; safe when several threads arrive together.
void aes_tables_build();

// keyBytes is 16, 24 or 32. The tables must have been built.
void aes_set_encrypt_key(aes_context* ctx, const byte* key, unsigned keyBytes);
void aes_set_decrypt_key(aes_context* ctx, const byte* key, unsigned keyBytes);

void aes_encrypt_block(const aes_context* ctx, const byte* in, byte* out);
void aes_decrypt_block(const aes_context* ctx, const byte* in, byte* out);

// Keystream of ctx applied to len bytes; counter bytes 14-15 count blocks (big-endian,
// modulo 65536). Successive calls continue one keystream until ctrPos is cleared.
void aes_ctr_crypt(aes_context* ctx, const byte* in, byte* out, size_t len, byte* counter);
