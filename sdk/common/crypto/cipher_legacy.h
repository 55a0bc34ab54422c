#pragma once
// The calls into libcrypto's low-level DES, RC2 and RC4 functions, kept in one place because
// OpenSSL 3 marks them deprecated.
#include <openssl/des.h>
#include <openssl/rc2.h>
#include <openssl/rc4.h>

#include "sdk/common/base/types.h"

// 8 key bytes: odd parity is set, no weak-key check is made.
void legacy_des_key(DES_key_schedule* ks, const byte* key8);
void legacy_des_block(DES_key_schedule* ks, const byte* in, byte* out, bool encrypt);
void legacy_rc2_key(RC2_KEY* key, const byte* data, unsigned len);
void legacy_rc4_key(RC4_KEY* key, const byte* data, unsigned len);
void legacy_rc4(RC4_KEY* key, const byte* in, byte* out, size_t len);
