// AES-GCM (NIST SP 800-38D) with a 96-bit iv and a 128-bit tag.
#include <cstring>

#include "sdk/common/log/debug_assert.h"
#include "sdk/common/crypto/cipher.h"
#include "sdk/common/crypto/ghash.h"

namespace {

void increment32(byte* counter)
{
    for (int i = 15; i >= 12; i--) {
        if (++counter[i]) break;
    }
}

void put_bits64(byte* out, u64 bytes)
{
    u64 bits = bytes * 8;
    for (int i = 7; i >= 0; i--) {
        out[i] = (byte)bits;
        bits >>= 8;
    }
}

} // namespace

bool Cipher::GcmCrypt(const byte* aad, int aadLen, const byte* in, byte* out, int len, const byte* iv, byte* tag)
{
    if (type != CHIPHER_AES) ASSERT("Not implemented for cipher: GcmCrypt");
    if (len < 0 || aadLen < 0) ASSERT("Cipher::GcmCrypt: negative length");
    byte h[16] = {}, j0[16], counter[16], ks[16];
    aes_encrypt_block(&aes.enc, h, h);
    ghash_state g;
    ghash_init(&g, h);
    memcpy(j0, iv, 12);
    j0[12] = j0[13] = j0[14] = 0;
    j0[15] = 1;
    memcpy(counter, j0, 16);
    ghash_update(&g, aad, (size_t)aadLen);
    // GHASH runs over the ciphertext: the output when encrypting, the input when decrypting.
    if (!encrypt) ghash_update(&g, in, (size_t)len);
    increment32(counter);
    if ((size_t)len <= (size_t)(0x10000 - 2) * 16) {
        // The counter starts at 2 and its low 16 bits do not wrap within this message, so the
        // batched 16-bit counter mode gives the same keystream.
        aes_context ctx = aes.enc;
        ctx.ctrPos = 0;
        aes_ctr_crypt(&ctx, in, out, (size_t)len, counter);
    }
    else {
        for (int i = 0; i < len; i += 16) {
            aes_encrypt_block(&aes.enc, counter, ks);
            int n = len - i < 16 ? len - i : 16;
            for (int k = 0; k < n; k++) out[i + k] = in[i + k] ^ ks[k];
            increment32(counter);
        }
    }
    if (encrypt) ghash_update(&g, out, (size_t)len);
    byte lengths[16];
    put_bits64(lengths, (u64)aadLen);
    put_bits64(lengths + 8, (u64)len);
    ghash_update(&g, lengths, 16);
    byte expected[16];
    aes_encrypt_block(&aes.enc, j0, ks);
    for (int i = 0; i < 16; i++) expected[i] = g.y[i] ^ ks[i];
    if (encrypt) {
        memcpy(tag, expected, 16);
        return true;
    }
    byte diff = 0;
    for (int i = 0; i < 16; i++) diff |= expected[i] ^ tag[i];
    // A forged message leaves nothing of its plaintext behind.
    if (diff) memset(out, 0, (size_t)len);
    return diff == 0;
}
