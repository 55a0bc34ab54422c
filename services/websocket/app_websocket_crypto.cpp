// The helpers of the session key: RC4 under seed ":" key, and the keyed hash.
#include <cstring>
#include <vector>

#include "sdk/common/crypto/cipher.h"
#include "sdk/common/log/debug_assert.h"
#include "sdk/common/text/str_hex.h"
#include "services/websocket/app_websocket.h"

namespace {

void KeyText(const char* seed, const char* sessionKey, std::vector<byte>* key)
{
    size_t s = strlen(seed ? seed : "");
    key->resize(s + 1 + strlen(sessionKey));
    memcpy(key->data(), seed ? seed : "", s);
    (*key)[s] = ':';
    memcpy(key->data() + s + 1, sessionKey, strlen(sessionKey));
}

void Rc4(const std::vector<byte>& key, const byte* in, byte* out, size_t len)
{
    Cipher c;
    c.Init(CHIPHER_RC4, key.data(), (unsigned)key.size(), true, false);
    c.Crypt(in, out, (int)len);
}

}

void AppWebsocket::AppWebsocketEncrypt(const char* seed, const char* plain, char* out, size_t outSize)
{
    size_t len = strlen(plain);
    if (2 * len >= outSize) ASSERT("AppWebsocketEncrypt - output buffer too small");
    std::vector<byte> key, crypted(len);
    KeyText(seed, sessionKey, &key);
    Rc4(key, (const byte*)plain, crypted.data(), len);
    str::bytes_to_hex(crypted.data(), (unsigned)len, out);
}

void AppWebsocket::AppWebsocketDecrypt(const char* seed, const char* hex, char* out, size_t outSize)
{
    size_t max = strlen(hex) / 2;
    if (max >= outSize) ASSERT("AppWebsocketDecrypt - output buffer too small");
    std::vector<byte> key, crypted(max);
    int len = str::hex_to_bytes(hex, crypted.data(), (int)max, false);
    KeyText(seed, sessionKey, &key);
    Rc4(key, crypted.data(), (byte*)out, (size_t)len);
    out[len] = 0;
}

void AppWebsocket::AppWebsocketHash(const char* a, const char* b, char* out, size_t outSize)
{
    if (outSize < appDigestSize) ASSERT("AppWebsocketHash - output buffer too small");
    AppKeyedHash(a, sessionKey, b, out);
}
