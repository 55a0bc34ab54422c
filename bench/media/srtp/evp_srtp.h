#pragma once
// SRTP's AES_CM_128_HMAC_SHA1_80 for RTP written directly on OpenSSL's EVP (AES-128-CTR and
// HMAC-SHA1, the session keys derived as RFC 3711 section 4.3 says, rollover counter 0): the
// per-packet work of SRTP on the library our own session is built on, as a reference beside
// libsrtp2. No replay list.
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstdint>
#include <cstring>
#include <vector>

class EvpSrtp {
public:
    EvpSrtp(const unsigned char key[16], const unsigned char salt[14])
    {
        unsigned char authKey[20];
        Derive(key, salt, 0, sessionKey, 16);
        Derive(key, salt, 1, authKey, 20);
        Derive(key, salt, 2, sessionSalt, 14);
        cipher = EVP_CIPHER_CTX_new();
        EVP_EncryptInit_ex(cipher, EVP_aes_128_ctr(), nullptr, sessionKey, nullptr);
        mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
        macCtx = EVP_MAC_CTX_new(mac);
        OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, (char*)"SHA1", 0), OSSL_PARAM_construct_end()};
        EVP_MAC_init(macCtx, authKey, sizeof authKey, params);
    }
    ~EvpSrtp()
    {
        EVP_MAC_CTX_free(macCtx);
        EVP_MAC_free(mac);
        EVP_CIPHER_CTX_free(cipher);
    }
    EvpSrtp(const EvpSrtp&) = delete;
    EvpSrtp& operator=(const EvpSrtp&) = delete;

    // p: an RTP packet with a 12-byte header; its payload encrypted in place and the tag appended.
    bool Protect(std::vector<unsigned char>& p)
    {
        if (p.size() < 12) return false;
        if (!Crypt(p.data(), p.size())) return false;
        unsigned char tag[20];
        if (!Tag(p.data(), p.size(), tag)) return false;
        p.insert(p.end(), tag, tag + 10);
        return true;
    }
    // The reverse: the tag checked and removed, the payload decrypted in place.
    bool Unprotect(std::vector<unsigned char>& p)
    {
        if (p.size() < 22) return false;
        size_t n = p.size() - 10;
        unsigned char tag[20];
        if (!Tag(p.data(), n, tag) || CRYPTO_memcmp(tag, p.data() + n, 10) != 0) return false;
        p.resize(n);
        return Crypt(p.data(), n);
    }

private:
    // The AES-CM key derivation with a key derivation rate of 0: label at byte 7 of the salt.
    static void Derive(const unsigned char key[16], const unsigned char salt[14], unsigned char label,
                       unsigned char* out, int n)
    {
        unsigned char iv[16] = {};
        memcpy(iv, salt, 14);
        iv[7] ^= label;
        std::vector<unsigned char> zeros((size_t)n);
        EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
        int len = 0;
        EVP_EncryptInit_ex(c, EVP_aes_128_ctr(), nullptr, key, iv);
        EVP_EncryptUpdate(c, out, &len, zeros.data(), n);
        EVP_CIPHER_CTX_free(c);
    }
    bool Crypt(unsigned char* p, size_t n)
    {
        // IV = salt ^ (SSRC << 64) ^ (index << 16), the index the sequence number (rollover 0).
        unsigned char iv[16] = {};
        memcpy(iv, sessionSalt, 14);
        for (int i = 0; i < 4; i++) iv[4 + i] ^= p[8 + i];
        iv[12] ^= p[2];
        iv[13] ^= p[3];
        int len = 0;
        return EVP_EncryptInit_ex(cipher, nullptr, nullptr, nullptr, iv) == 1 &&
               EVP_EncryptUpdate(cipher, p + 12, &len, p + 12, (int)(n - 12)) == 1;
    }
    bool Tag(const unsigned char* p, size_t n, unsigned char out[20])
    {
        static const unsigned char roc[4] = {0, 0, 0, 0};
        size_t len = 0;
        return EVP_MAC_init(macCtx, nullptr, 0, nullptr) == 1 && EVP_MAC_update(macCtx, p, n) == 1 &&
               EVP_MAC_update(macCtx, roc, 4) == 1 && EVP_MAC_final(macCtx, out, &len, 20) == 1;
    }

    unsigned char sessionKey[16];
    unsigned char sessionSalt[14];
    EVP_CIPHER_CTX* cipher = nullptr;
    EVP_MAC* mac = nullptr;
    EVP_MAC_CTX* macCtx = nullptr;
};
