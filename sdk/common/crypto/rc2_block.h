#pragma once
// The RC2 block cipher (RFC 2268) over an expanded key of 64 16-bit words. A block is held as two
// 32-bit words, each the little-endian reading of four bytes.
#include "sdk/common/base/types.h"

void rc2_encrypt_words(u32* block, const u16* key);
void rc2_decrypt_words(u32* block, const u16* key);
// One 8-byte block.
void rc2_ecb(const byte* in, byte* out, const u16* key, bool encrypt);
