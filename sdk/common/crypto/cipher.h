#pragma once
// Symmetric cipher of a type chosen at run time: our own AES (single blocks, electronic
// codebook, 16-bit counter mode), and DES, 3DES, RC2 and RC4 key state over libcrypto.
// A plain value object: no heap memory, no virtual operations.
#include <openssl/des.h>
#include <openssl/rc2.h>
#include <openssl/rc4.h>

#include "sdk/common/base/types.h"
#include "sdk/common/crypto/aes.h"

#define CHIPHER_DES 1
#define CHIPHER_3DES 2
#define CHIPHER_AES 3
#define CHIPHER_RC2 4
#define CHIPHER_RC4 5

class Cipher {
public:
    Cipher();

    // keyLen: AES 16, 24, 32 (bytes) or 128, 192, 256 (bits); DES and 3DES read 8 bytes per
    // key, or 7 with key56 (spread over 8 as NTLM does); RC2 and RC4 take keyLen bytes.
    void Init(int type, const byte* key, unsigned keyLen, bool encrypt, bool key56);
    // DES: 8 bytes, AES: 16 bytes, in the direction given to Init.
    void Block(const byte* in, byte* out);
    // RC4: keystream over len bytes, continuing across calls. AES: len / 16 blocks each on its own.
    void Crypt(const byte* in, byte* out, int len);
    // AES counter mode with the encryption key whatever the direction; counter is updated.
    void CtrCrypt(const byte* in, byte* out, int len, byte* counter);
    // AES: the next CtrCrypt starts a fresh keystream block at its counter.
    void Reset();

    // AES CFB with 128-bit feedback; iv is the feedback block, updated in place, and a message
    // may come in pieces of any length.
    void CfbCrypt(const byte* in, byte* out, int len, byte* iv);
    // CBC with iv updated to the last ciphertext block. DES and 3DES take multiples of 8 bytes;
    // AES takes the whole 16-byte blocks of len; RC2 pads a short last block with zeros when
    // encrypting (a whole block is written) and writes only its bytes when decrypting.
    void CbcCrypt(const byte* in, byte* out, int len, byte* iv);
    // AES CBC with ciphertext stealing, the last two blocks always exchanged (CS3). Up to 16
    // bytes are zero-padded to one block. Returns the bytes written.
    int CtsCrypt(const byte* in, byte* out, int len, byte* iv);
    // AES GCM, 96-bit iv, 128-bit tag: encrypting writes the tag, decrypting checks it in
    // constant time and zeroes the plaintext when it does not match.
    bool GcmCrypt(const byte* aad, int aadLen, const byte* in, byte* out, int len, const byte* iv, byte* tag);

    // Key state, also read by the further cipher modes.
    bool encrypt;
    int type;
    // Bytes of the current CFB block already used (0 to 15).
    int cfbPos;
    union {
        DES_key_schedule des[3];
        struct {
            aes_context enc;
            aes_context dec;
        } aes;
        RC2_KEY rc2;
        RC4_KEY rc4;
    };
};
