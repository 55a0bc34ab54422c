// The block modes of Cipher beyond single blocks and counter mode: CFB, CBC and CBC with
// ciphertext stealing.
#include <cstring>

#include "sdk/common/log/debug_assert.h"
#include "sdk/common/crypto/cipher.h"
#include "sdk/common/crypto/cipher_legacy.h"
#include "sdk/common/crypto/rc2_block.h"

namespace {

void xor_into(byte* out, const byte* a, const byte* b, int len)
{
    for (int i = 0; i < len; i++) out[i] = a[i] ^ b[i];
}

// Triple DES as encrypt-decrypt-encrypt with the three schedules (reversed to decrypt).
void des3_block(DES_key_schedule* ks, const byte* in, byte* out, bool encrypt)
{
    if (encrypt) {
        legacy_des_block(&ks[0], in, out, true);
        legacy_des_block(&ks[1], out, out, false);
        legacy_des_block(&ks[2], out, out, true);
    }
    else {
        legacy_des_block(&ks[2], in, out, false);
        legacy_des_block(&ks[1], out, out, true);
        legacy_des_block(&ks[0], out, out, false);
    }
}

} // namespace

void Cipher::CfbCrypt(const byte* in, byte* out, int len, byte* iv)
{
    if (type != CHIPHER_AES) ASSERT("Not implemented for cipher: CfbCrypt");
    if (len < 0) ASSERT("Cipher::CfbCrypt: negative length");
    // At a block start the feedback is replaced by its encryption; each byte of that keystream
    // is then replaced by the ciphertext byte made with it, so the buffer ends as the next feedback.
    for (int i = 0; i < len; i++) {
        if (cfbPos == 0) aes_encrypt_block(&aes.enc, iv, iv);
        byte c = encrypt ? (byte)(in[i] ^ iv[cfbPos]) : in[i];
        out[i] = (byte)(in[i] ^ iv[cfbPos]);
        iv[cfbPos] = c;
        cfbPos = (cfbPos + 1) & 15;
    }
}

void Cipher::CbcCrypt(const byte* in, byte* out, int len, byte* iv)
{
    if (len < 0) ASSERT("Cipher::CbcCrypt: negative length");
    if (type == CHIPHER_DES || type == CHIPHER_3DES) {
        if (len % 8) ASSERT("Input length is not a multipe of the DES block size of 8 bytes");
        for (int i = 0; i < len; i += 8) {
            byte block[8], next[8];
            if (encrypt) {
                xor_into(block, in + i, iv, 8);
                if (type == CHIPHER_DES) legacy_des_block(&des[0], block, out + i, true);
                else des3_block(des, block, out + i, true);
                memcpy(iv, out + i, 8);
            }
            else {
                memcpy(next, in + i, 8);
                if (type == CHIPHER_DES) legacy_des_block(&des[0], in + i, block, false);
                else des3_block(des, in + i, block, false);
                xor_into(out + i, block, iv, 8);
                memcpy(iv, next, 8);
            }
        }
    }
    else if (type == CHIPHER_AES) {
        for (int i = 0; i + 16 <= len; i += 16) {
            byte block[16], next[16];
            if (encrypt) {
                xor_into(block, in + i, iv, 16);
                aes_encrypt_block(&aes.enc, block, out + i);
                memcpy(iv, out + i, 16);
            }
            else {
                memcpy(next, in + i, 16);
                aes_decrypt_block(&aes.dec, in + i, block);
                xor_into(out + i, block, iv, 16);
                memcpy(iv, next, 16);
            }
        }
    }
    else if (type == CHIPHER_RC2) {
        u16 key[64];
        for (int i = 0; i < 64; i++) key[i] = (u16)rc2.data[i];
        for (int i = 0; i < len; i += 8) {
            int n = len - i < 8 ? len - i : 8;
            byte block[8] = {}, plain[8];
            memcpy(block, in + i, (size_t)n);
            if (encrypt) {
                // A short last block is padded with zero bytes and written whole.
                xor_into(block, block, iv, 8);
                rc2_ecb(block, out + i, key, true);
                memcpy(iv, out + i, 8);
            }
            else {
                rc2_ecb(block, plain, key, false);
                xor_into(out + i, plain, iv, n);
                memcpy(iv, block, 8);
            }
        }
    }
    else ASSERT("Not implemented for cipher: CbcCrypt");
}

int Cipher::CtsCrypt(const byte* in, byte* out, int len, byte* iv)
{
    if (type != CHIPHER_AES) ASSERT("Not implemented for cipher: CtsCrypt");
    if (len < 0) ASSERT("Cipher::CtsCrypt: negative length");
    if (len <= 16) {
        byte block[16] = {};
        memcpy(block, in, (size_t)len);
        CbcCrypt(block, out, 16, iv);
        return 16;
    }
    int tail = len % 16 ? len % 16 : 16;
    int head = len - tail - 16; // whole blocks before the last two
    byte last[16], prev[16];
    if (encrypt) {
        CbcCrypt(in, out, head, iv);
        CbcCrypt(in + head, prev, 16, iv);
        byte padded[16] = {};
        memcpy(padded, in + head + 16, (size_t)tail);
        CbcCrypt(padded, last, 16, iv);
        // The last block's ciphertext comes first, then the cut-off one before it.
        memcpy(out + head, last, 16);
        memcpy(out + head + 16, prev, (size_t)tail);
    }
    else {
        CbcCrypt(in, out, head, iv);
        // in + head holds C(n), in + head + 16 the first tail bytes of C(n-1).
        byte d[16];
        aes_decrypt_block(&aes.dec, in + head, d);
        memcpy(prev, in + head + 16, (size_t)tail);
        memcpy(prev + tail, d + tail, (size_t)(16 - tail));
        xor_into(last, d, prev, 16);
        CbcCrypt(prev, out + head, 16, iv);
        memcpy(out + head + 16, last, (size_t)tail);
        memcpy(iv, in + head, 16);
    }
    return len;
}
