#include "media/stun/stun_wire.h"

#include <openssl/crypto.h>

#include <cstdlib>
#include <cstring>

#include "sdk/common/crypto/crc32.h"
#include "sdk/common/crypto/hash.h"
#include "sdk/common/crypto/hmac.h"

namespace {

const byte kCookie[4] = {0x21, 0x12, 0xA4, 0x42};

// The header with its length field replaced: what the integrity and fingerprint cover in place
// of the first 20 bytes, so that the message itself is never written.
struct HeaderCopy {
    HeaderCopy(const byte* msg, u16 lengthField)
    {
        memcpy(bytes, msg, STUN_HEADER_SIZE);
        PutBe16(bytes + 2, lengthField);
    }
    byte bytes[STUN_HEADER_SIZE];
};

} // namespace

bool StunReadHeader(ByteReader& r, StunHeader* h)
{
    size_t lengthAt = r.Offset() + 2;
    if (!r.Read16(&h->type) || !r.Read16(&h->length) || !r.ReadView(16, &h->transaction)) return false;
    if (h->length != r.Remaining() || h->length % 4) return r.FailAt(lengthAt);
    return true;
}

bool StunAttributeUnderstood(u16 type)
{
    switch (type) {
    case STUN_ATTR_MAPPED_ADDRESS:
    case STUN_ATTR_USERNAME:
    case STUN_ATTR_MESSAGE_INTEGRITY:
    case STUN_ATTR_ERROR_CODE:
    case STUN_ATTR_UNKNOWN_ATTRIBUTES:
    case STUN_ATTR_XOR_MAPPED_ADDRESS:
        return true;
    }
    return type >= 0x8000;
}

StunAttrReader::StunAttrReader(const byte* msg, size_t len) : r(msg, len)
{
    r.Skip(STUN_HEADER_SIZE);
}

int StunAttrReader::Next()
{
    while (!r.AtEnd()) {
        offset = r.Offset();
        if (!r.Read16(&type) || !r.Read16(&length) || !r.ReadView(length, &value) || !r.Align(4)) return -1;
        // FINGERPRINT ends the message (RFC 5389 section 15.5): nothing may follow it.
        if (type == STUN_ATTR_FINGERPRINT) {
            if (r.AtEnd()) return 1;
            r.Fail();
            return -1;
        }
        // Nothing after MESSAGE-INTEGRITY is covered by it: anyone on the path could add it.
        if (afterIntegrity) continue;
        if (type == STUN_ATTR_MESSAGE_INTEGRITY && length == STUN_HMAC_SIZE) afterIntegrity = true;
        return 1;
    }
    return r.Failed() ? -1 : 0;
}

bool StunMessageWriter::Header(u16 type, const byte transaction[16])
{
    return w.Write16(type) && w.Write16(0) && w.WriteBytes(transaction, 16);
}

bool StunMessageWriter::Begin(u16 type)
{
    attrStart = w.Offset();
    return w.Write16(type) && w.Write16(0);
}

bool StunMessageWriter::End(bool countPadding)
{
    size_t len = w.Offset() - attrStart - 4;
    if (!w.Align(4)) return false;
    if (countPadding) len = w.Offset() - attrStart - 4;
    if (len > 0xFFFF) return w.Fail();
    return w.Put16At(attrStart + 2, (u16)len);
}

bool StunMessageWriter::Attr(u16 type, const void* value, size_t len)
{
    return Begin(type) && w.WriteBytes(value, len) && End();
}

bool StunMessageWriter::Attr32(u16 type, u32 v)
{
    return Begin(type) && w.Write32(v) && End();
}

bool StunMessageWriter::Attr64(u16 type, u64 v)
{
    return Begin(type) && w.Write64(v) && End();
}

bool StunMessageWriter::Address(u16 type, const byte addr[16], u16 port, const byte* xorWith)
{
    bool v4 = StunIsIpv4Mapped(addr);
    size_t n = v4 ? 4 : 16;
    const byte* a = v4 ? addr + 12 : addr;
    const byte* x = v4 ? kCookie : xorWith;
    // 0, family, port and address, assembled here and written as one value.
    byte v[20] = {0, (byte)(v4 ? 1 : 2)};
    PutBe16(v + 2, xorWith ? (u16)(port ^ (STUN_MAGIC_COOKIE >> 16)) : port);
    for (size_t i = 0; i < n; i++) v[4 + i] = xorWith ? a[i] ^ x[i] : a[i];
    return Attr(type, v, 4 + n);
}

bool StunMessageWriter::SetLength(size_t bodyLen)
{
    if (bodyLen > 0xFFFF) return w.Fail();
    return w.Put16At(2, (u16)bodyLen);
}

bool StunMessageWriter::Integrity(const void* key, size_t keyLen, bool legacy)
{
    size_t o = w.Offset();
    // The standard form counts up to the end of this attribute; the older draft's also counts
    // the FINGERPRINT that follows and reads zeros up to the next multiple of 64.
    size_t lengthField = o - STUN_HEADER_SIZE + (legacy ? 32 : 24);
    size_t zeroFill = legacy ? (64 - o % 64) % 64 : 0;
    byte* mac;
    if (lengthField > 0xFFFF || !Begin(STUN_ATTR_MESSAGE_INTEGRITY) || !w.Reserve(STUN_HMAC_SIZE, &mac)) return false;
    StunHmac(w.Data(), o, (u16)lengthField, zeroFill, key, keyLen, mac);
    return End() && SetLength(w.Offset() - STUN_HEADER_SIZE);
}

bool StunMessageWriter::Fingerprint()
{
    size_t o = w.Offset();
    size_t lengthField = o - STUN_HEADER_SIZE + 8;
    if (lengthField > 0xFFFF || !SetLength(lengthField)) return w.Fail();
    return Attr32(STUN_ATTR_FINGERPRINT, StunFingerprint(w.Data(), o, (u16)lengthField));
}

bool StunMessageWriter::Finish()
{
    return SetLength(w.Offset() - STUN_HEADER_SIZE) && !w.Failed();
}

byte* StunCopyMessage(const ByteWriter& w, int* len)
{
    byte* out = (byte*)malloc(w.Offset());
    if (!out) {
        *len = 0;
        return nullptr;
    }
    memcpy(out, w.Data(), w.Offset());
    *len = (int)w.Offset();
    return out;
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

void StunReadAddress(const byte* value, size_t len, const byte* xorWith, byte addr[16], u16* port)
{
    ByteReader r(value, len);
    u8 zero, family;
    u16 p;
    const byte* a = nullptr;
    if (!r.Read8(&zero) || !r.Read8(&family) || !r.Read16(&p)) return;
    *port = xorWith ? (u16)(p ^ (STUN_MAGIC_COOKIE >> 16)) : p;
    if (family == 1 && len == 8 && r.ReadView(4, &a)) {
        memset(addr, 0, 10);
        addr[10] = addr[11] = 0xFF;
        for (int i = 0; i < 4; i++) addr[12 + i] = xorWith ? a[i] ^ kCookie[i] : a[i];
    }
    else if (family == 2 && len == 20 && r.ReadView(16, &a)) {
        for (int i = 0; i < 16; i++) addr[i] = xorWith ? a[i] ^ xorWith[i] : a[i];
    }
}

void StunHmac(const byte* msg, size_t len, u16 lengthField, size_t zeroFill, const void* key, size_t keyLen,
              byte out[STUN_HMAC_SIZE])
{
    static const byte zeros[64] = {};
    HeaderCopy header(msg, lengthField);
    hmac h;
    h.init(HASH_SHA1, key, keyLen);
    h.update(header.bytes, STUN_HEADER_SIZE);
    h.update(msg + STUN_HEADER_SIZE, len - STUN_HEADER_SIZE);
    while (zeroFill > 0) {
        size_t n = zeroFill < 64 ? zeroFill : 64;
        h.update(zeros, n);
        zeroFill -= n;
    }
    h.final(out);
}

u32 StunFingerprint(const byte* msg, size_t len, u16 lengthField)
{
    HeaderCopy header(msg, lengthField);
    u32 crc = Crc32(0, header.bytes, STUN_HEADER_SIZE);
    return Crc32(crc, msg + STUN_HEADER_SIZE, (int)(len - STUN_HEADER_SIZE)) ^ STUN_FINGERPRINT_XOR;
}

bool StunEqual(const byte* a, const byte* b, size_t len)
{
    return CRYPTO_memcmp(a, b, len) == 0;
}

bool StunIntegrityMatches(const byte* msg, size_t offset, const void* key, size_t keyLen)
{
    byte mac[STUN_HMAC_SIZE];
    StunHmac(msg, offset, (u16)(offset - STUN_HEADER_SIZE + 24), 0, key, keyLen, mac);
    return StunEqual(mac, msg + offset + 4, STUN_HMAC_SIZE);
}

bool StunIntegrityMatchesPadded(const byte* msg, size_t offset, u16 receivedLength, const void* key, size_t keyLen)
{
    byte mac[STUN_HMAC_SIZE];
    StunHmac(msg, offset, receivedLength, (64 - offset % 64) % 64, key, keyLen, mac);
    return StunEqual(mac, msg + offset + 4, STUN_HMAC_SIZE);
}

bool StunFingerprintMatches(const byte* msg, size_t offset)
{
    return StunFingerprint(msg, offset, (u16)(offset - STUN_HEADER_SIZE + 8)) == GetBe32(msg + offset + 4);
}
