#pragma once
// The shell's own RC4 stream cipher, used to decrypt push payloads: one object per payload,
// keyed once. Encryption and decryption are the same operation; input and output may be the
// same buffer. Used on one thread at a time.
#include <cstdint>

#include "client/ios/shell/shell_callable.h"

class RC4Cipher {
public:
    RC4Cipher() = default;
    RC4Cipher(const RC4Cipher&) = delete;
    RC4Cipher& operator=(const RC4Cipher&) = delete;

    // The type and the encrypt flag are ignored: the cipher is always RC4. An empty key (the
    // key is repeated over the state) or a missing one is refused: false, and the cipher stays
    // unkeyed.
    bool Init_(int type, const uint8_t* key, int keyLen, bool encrypt);
    // Writes len bytes of input XOR key stream to out; the stream goes on over calls. An
    // unkeyed cipher writes nothing.
    void Crypt_(const uint8_t* input, uint8_t* out, int len);

    int keyLen = 0;
    bool encrypt = false;

private:
    uint8_t dataS[256] = {};
    uint8_t dataT[256] = {};
    uint8_t i = 0;
    uint8_t j = 0;
    ShellLifeToken life;

public:
    ShellCallable<bool(int, const uint8_t*, int, bool)> Init{life, this, &RC4Cipher::Init_};
    ShellCallable<void(const uint8_t*, uint8_t*, int)> Crypt{life, this, &RC4Cipher::Crypt_};
};
