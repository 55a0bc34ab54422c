#include "media/stun/stun_wire.h"

#include <openssl/crypto.h>

#include <cstring>

#include "sdk/common/crypto/crc32.h"
#include "sdk/common/crypto/hash.h"
#include "sdk/common/crypto/hmac.h"

namespace {

const byte kCookie[4] = {0x21, 0x12, 0xA4, 0x42};

} // namespace

int StunAttrReader::Next()
{
    for (;;) {
        if (next >= len) return 0;
        if (next + 4 > len) return -1;
        const byte* p = msg + next;
        int l = StunGet16(p + 2);
        if (next + 4 + l > len) return -1;
        type = StunGet16(p);
        length = (u16)l;
        offset = next;
        value = p + 4;
        next += 4 + l + StunPadding(l);
        // Nothing after MESSAGE-INTEGRITY is covered by it: anyone on the path could add it.
        if (afterIntegrity && type != STUN_ATTR_FINGERPRINT) continue;
        if (type == STUN_ATTR_MESSAGE_INTEGRITY && length == STUN_HMAC_SIZE) afterIntegrity = true;
        return 1;
    }
}

void StunWriter::Header(u16 type, const byte transaction[16])
{
    StunPut16(buf, type);
    StunPut16(buf + 2, 0);
    memcpy(buf + 4, transaction, 16);
    pos = STUN_HEADER_SIZE;
}

void StunWriter::Attr(u16 type, const void* value, int len, int lengthField)
{
    StunPut16(buf + pos, type);
    StunPut16(buf + pos + 2, (unsigned)lengthField);
    // The value may already sit in place.
    if (len) memmove(buf + pos + 4, value, (size_t)len);
    int pad = StunPadding(len);
    memset(buf + pos + 4 + len, 0, (size_t)pad);
    pos += 4 + len + pad;
}

void StunWriter::Attr32(u16 type, u32 v)
{
    byte b[4];
    StunPut32(b, v);
    Attr(type, b, 4);
}

void StunWriter::Attr64(u16 type, u64 v)
{
    byte b[8];
    StunPut32(b, (u32)(v >> 32));
    StunPut32(b + 4, (u32)v);
    Attr(type, b, 8);
}

bool StunIsIpv4Mapped(const byte addr[16])
{
    static const byte prefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    return memcmp(addr, prefix, 12) == 0;
}

bool StunIsNullAddress(const byte addr[16])
{
    static const byte zero[16] = {};
    if (StunIsIpv4Mapped(addr)) return memcmp(addr + 12, zero, 4) == 0;
    return memcmp(addr, zero, 16) == 0;
}

int StunAddressAttrSize(const byte addr[16])
{
    return StunIsIpv4Mapped(addr) ? 12 : 24;
}

void StunWriter::Address(u16 type, const byte addr[16], u16 port, const byte* xorWith)
{
    byte v[20];
    bool v4 = StunIsIpv4Mapped(addr);
    v[0] = 0;
    v[1] = v4 ? 1 : 2;
    StunPut16(v + 2, xorWith ? port ^ (STUN_MAGIC_COOKIE >> 16) : port);
    int n = v4 ? 4 : 16;
    const byte* a = v4 ? addr + 12 : addr;
    const byte* x = v4 ? kCookie : xorWith;
    for (int i = 0; i < n; i++) v[4 + i] = xorWith ? a[i] ^ x[i] : a[i];
    Attr(type, v, 4 + n);
}

void StunReadAddress(const byte* value, int len, const byte* xorWith, byte addr[16], u16* port)
{
    if (len < 4) return;
    u16 p = StunGet16(value + 2);
    *port = xorWith ? p ^ (STUN_MAGIC_COOKIE >> 16) : p;
    if (value[1] == 1 && len == 8) {
        memset(addr, 0, 10);
        addr[10] = addr[11] = 0xFF;
        for (int i = 0; i < 4; i++) addr[12 + i] = xorWith ? value[4 + i] ^ kCookie[i] : value[4 + i];
    }
    else if (value[1] == 2 && len == 20) {
        for (int i = 0; i < 16; i++) addr[i] = xorWith ? value[4 + i] ^ xorWith[i] : value[4 + i];
    }
}

u32 StunFingerprint(const byte* msg, int len)
{
    return Crc32(0, msg, len) ^ STUN_FINGERPRINT_XOR;
}

void StunHmac(const byte* data, int len, int zeroFill, const void* key, int keyLen, byte out[STUN_HMAC_SIZE])
{
    static const byte zeros[64] = {};
    hmac h;
    h.init(HASH_SHA1, key, (size_t)keyLen);
    h.update(data, (size_t)len);
    while (zeroFill > 0) {
        int n = zeroFill < 64 ? zeroFill : 64;
        h.update(zeros, (size_t)n);
        zeroFill -= n;
    }
    h.final(out);
}

bool StunEqual(const byte* a, const byte* b, int len)
{
    return CRYPTO_memcmp(a, b, (size_t)len) == 0;
}

bool StunIntegrityMatches(byte* msg, int offset, const void* key, int keyLen, byte* computed)
{
    byte mac[STUN_HMAC_SIZE];
    StunPut16(msg + 2, (unsigned)(offset - STUN_HEADER_SIZE + 24));
    StunHmac(msg, offset, 0, key, keyLen, mac);
    if (computed) memcpy(computed, mac, sizeof(mac));
    return StunEqual(mac, msg + offset + 4, STUN_HMAC_SIZE);
}

bool StunIntegrityMatchesPadded(byte* msg, int offset, int lengthField, const void* key, int keyLen, byte* computed)
{
    byte mac[STUN_HMAC_SIZE];
    StunPut16(msg + 2, (unsigned)lengthField);
    StunHmac(msg, offset, (64 - offset % 64) % 64, key, keyLen, mac);
    if (computed) memcpy(computed, mac, sizeof(mac));
    return StunEqual(mac, msg + offset + 4, STUN_HMAC_SIZE);
}

bool StunFingerprintMatches(byte* msg, int offset)
{
    StunPut16(msg + 2, (unsigned)(offset - STUN_HEADER_SIZE + 8));
    return StunFingerprint(msg, offset) == StunGet32(msg + offset + 4);
}
