#include "sdk/common/crypto/cipher_legacy.h"

#include <cstring>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

void legacy_des_key(DES_key_schedule* ks, const byte* key8)
{
    DES_cblock k;
    memcpy(k, key8, 8);
    DES_set_odd_parity(&k);
    DES_set_key_unchecked(&k, ks);
}

void legacy_des_block(DES_key_schedule* ks, const byte* in, byte* out, bool encrypt)
{
    DES_cblock i, o;
    memcpy(i, in, 8);
    DES_ecb_encrypt(&i, &o, ks, encrypt ? DES_ENCRYPT : DES_DECRYPT);
    memcpy(out, o, 8);
}

void legacy_rc2_key(RC2_KEY* key, const byte* data, unsigned len)
{
    // libcrypto uses at most 128 key bytes (1024 bits) anyway.
    int n = len > 128 ? 128 : (int)len;
    RC2_set_key(key, n, data, n * 8);
}

void legacy_rc4_key(RC4_KEY* key, const byte* data, unsigned len)
{
    RC4_set_key(key, (int)len, data);
}

void legacy_rc4(RC4_KEY* key, const byte* in, byte* out, size_t len)
{
    RC4(key, len, in, out);
}

#pragma GCC diagnostic pop
