#include "sdk/common/http/ntlm_hash.h"

#include <cstring>

#include "sdk/common/crypto/cipher.h"
#include "sdk/common/crypto/hash.h"
#include "sdk/common/crypto/hmac.h"
#include "sdk/common/text/str_utf.h"
#include "sdk/common/wire/byte_order.h"

std::vector<byte> NTLMUtf16(const std::string& utf8, bool upper)
{
    std::vector<u16> units(utf8.size() + 1);
    unsigned n = str::utf8_to_ucs2(utf8.c_str(), units.data(), (unsigned)utf8.size());
    std::vector<byte> out(2 * (size_t)n);
    for (unsigned i = 0; i < n; i++) {
        u16 u = units[i];
        if (upper && u >= 'a' && u <= 'z') u = (u16)(u - 32);
        PutLe16(out.data() + 2 * i, u);
    }
    return out;
}

void NTLMNtHash(const std::string& password, byte out[16])
{
    std::vector<byte> p = NTLMUtf16(password, false);
    hash md4;
    md4.init(HASH_MD4);
    md4.update(p.data(), p.size());
    md4.final(out);
}

void NTLMLmHash(const std::string& password, byte out[16])
{
    byte key[14] = {};
    for (size_t i = 0; i < 14 && i < password.size(); i++) {
        char c = password[i];
        key[i] = (byte)(c >= 'a' && c <= 'z' ? c - 32 : c);
    }
    static const byte magic[8] = {'K', 'G', 'S', '!', '@', '#', '$', '%'};
    for (int half = 0; half < 2; half++) {
        Cipher des;
        des.Init(CHIPHER_DES, key + 7 * half, 7, true, true);
        des.Block(magic, out + 8 * half);
    }
}

void NTLMDesResponse(const byte hash[16], const byte challenge[8], byte out[24])
{
    byte keys[21] = {};
    memcpy(keys, hash, 16);
    for (int i = 0; i < 3; i++) {
        Cipher des;
        des.Init(CHIPHER_DES, keys + 7 * i, 7, true, true);
        des.Block(challenge, out + 8 * i);
    }
}

void NTLMv2Hmac(const byte key[16], const byte* a, size_t aLen, const byte* b, size_t bLen, byte out[16])
{
    hmac mac;
    mac.init(HASH_MD5, key, 16);
    mac.update(a, aLen);
    mac.update(b, bLen);
    mac.final(out);
}

void NTLMv2Key(const byte ntHash[16], const std::string& user, const std::string& domain, byte out[16])
{
    std::vector<byte> u = NTLMUtf16(user, true);
    std::vector<byte> d = NTLMUtf16(domain, false);
    hmac mac;
    mac.init(HASH_MD5, ntHash, 16);
    mac.update(u.data(), u.size());
    mac.update(d.data(), d.size());
    mac.final(out);
}
