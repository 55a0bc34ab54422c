#include "sdk/common/crypto/cipher.h"

#include <cstring>

#include "sdk/common/crypto/cipher_legacy.h"
#include "sdk/common/crypto/des_key.h"
#include "sdk/common/log/debug_assert.h"

namespace {

void des_schedule(DES_key_schedule* ks, const byte* key, bool key56)
{
    byte k[8];
    if (key56) des_key_spread56(key, k);
    else memcpy(k, key, 8);
    legacy_des_key(ks, k);
}

unsigned aes_key_bytes(unsigned keyLen)
{
    switch (keyLen) {
    case 16:
    case 128: return 16;
    case 24:
    case 192: return 24;
    case 32:
    case 256: return 32;
    }
    ASSERT("Cipher::Init(CHIPHER_AES): unsupported keyLen. Valid values are 16, 24, 32, 128, 192, 256");
}

} // namespace

Cipher::Cipher() : encrypt(false), type(0), cfbPos(0)
{
}

void Cipher::Init(int type, const byte* key, unsigned keyLen, bool encrypt, bool key56)
{
    this->encrypt = encrypt;
    this->type = type;
    cfbPos = 0;
    switch (type) {
    case CHIPHER_DES:
        des_schedule(&des[0], key, key56);
        break;
    case CHIPHER_3DES:
        for (int i = 0; i < 3; i++) des_schedule(&des[i], key + i * (key56 ? 7 : 8), key56);
        break;
    case CHIPHER_AES: {
        unsigned bytes = aes_key_bytes(keyLen);
        aes_tables_build();
        aes_set_encrypt_key(&aes.enc, key, bytes);
        aes_set_decrypt_key(&aes.dec, key, bytes);
        break;
    }
    case CHIPHER_RC2:
        // libcrypto reads before its key buffer when given no key bytes.
        if (!keyLen) ASSERT("Cipher::Init: empty key");
        legacy_rc2_key(&rc2, key, keyLen);
        break;
    case CHIPHER_RC4:
        if (!keyLen) ASSERT("Cipher::Init: empty key");
        legacy_rc4_key(&rc4, key, keyLen);
        break;
    default:
        ASSERT("unsupported cipher");
    }
}

void Cipher::Block(const byte* in, byte* out)
{
    if (type == CHIPHER_DES) legacy_des_block(&des[0], in, out, encrypt);
    else if (type == CHIPHER_AES && encrypt) aes_encrypt_block(&aes.enc, in, out);
    else if (type == CHIPHER_AES) aes_decrypt_block(&aes.dec, in, out);
    else ASSERT("Not implemented for cipher");
}

void Cipher::Crypt(const byte* in, byte* out, int len)
{
    if (len < 0) ASSERT("Cipher::Crypt: negative length");
    if (type == CHIPHER_RC4) {
        legacy_rc4(&rc4, in, out, (size_t)len);
    }
    else if (type == CHIPHER_AES) {
        if (len % 16) ASSERT("Input length is not a multipe of the AES block size of 16 bytes");
        for (int i = 0; i < len; i += 16) Block(in + i, out + i);
    }
    else ASSERT("Not implemented for cipher");
}

void Cipher::CtrCrypt(const byte* in, byte* out, int len, byte* counter)
{
    if (type != CHIPHER_AES) ASSERT("Not implemented for cipher");
    if (len < 0) ASSERT("Cipher::CtrCrypt: negative length");
    aes_ctr_crypt(&aes.enc, in, out, (size_t)len, counter);
}

void Cipher::Reset()
{
    if (type != CHIPHER_AES) ASSERT("Not implemented for cipher");
    aes.enc.ctrPos = 0;
    aes.dec.ctrPos = 0;
}
