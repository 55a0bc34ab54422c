#include "client/ios/shell/rc4_cipher.h"

#include <utility>

bool RC4Cipher::Init_(int type, const uint8_t* key, int length, bool encrypting)
{
    if (!key || length <= 0) return false;
    keyLen = length;
    for (int k = 0; k < 256; k++) {
        dataS[k] = (uint8_t)k;
        dataT[k] = key[k % length];
    }
    uint8_t mix = 0;
    for (int k = 0; k < 256; k++) {
        mix = (uint8_t)(mix + dataS[k] + dataT[k]);
        std::swap(dataS[k], dataS[mix]);
    }
    i = 0;
    j = 0;
    return true;
}

void RC4Cipher::Crypt_(const uint8_t* input, uint8_t* out, int len)
{
    if (keyLen == 0 || !input || !out) return;
    for (int k = 0; k < len; k++) {
        i = (uint8_t)(i + 1);
        j = (uint8_t)(j + dataS[i]);
        std::swap(dataS[i], dataS[j]);
        out[k] = input[k] ^ dataS[(uint8_t)(dataS[i] + dataS[j])];
    }
}
