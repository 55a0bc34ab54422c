#pragma once
// STUN messages put together byte by byte for the tests, independently of the code under test:
// the HMAC comes from OpenSSL and the CRC from a bitwise loop here. Nothing is checked, so that
// the tests can build the malformed messages too.
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdint>
#include <string>
#include <vector>

namespace stun_compose {

typedef std::vector<uint8_t> Bytes;

inline uint32_t Crc32(const Bytes& data)
{
    uint32_t c = 0xFFFFFFFFu;
    for (uint8_t b : data) {
        c ^= b;
        for (int k = 0; k < 8; k++) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

class Message {
public:
    Message(uint16_t type, const uint8_t transaction[16])
    {
        bytes.reserve(256);  // one allocation up front also keeps GCC 12's bounds warnings quiet
        Put16(type);
        Put16(0);
        bytes.insert(bytes.end(), transaction, transaction + 16);
    }
    // Starts from a whole message as received.
    explicit Message(Bytes whole) : bytes(std::move(whole)) {}

    // Type, length and value, zero-padded to 4 (unless pad is false); lengthField -1: the value's.
    Message& Attr(uint16_t type, const Bytes& value, int lengthField = -1, bool pad = true)
    {
        Put16(type);
        Put16(lengthField < 0 ? (uint16_t)value.size() : (uint16_t)lengthField);
        bytes.insert(bytes.end(), value.begin(), value.end());
        if (pad) bytes.insert(bytes.end(), (4 - value.size() % 4) % 4, 0);
        return *this;
    }
    Message& Attr32(uint16_t type, uint32_t v) { return Attr(type, {(uint8_t)(v >> 24), (uint8_t)(v >> 16), (uint8_t)(v >> 8), (uint8_t)v}); }
    // An address attribute: family 1 (4 bytes) or 2 (16 bytes); xorWith the transaction value
    // for the XOR forms.
    Message& Address(uint16_t type, const Bytes& addr, uint16_t port, const uint8_t* xorWith = nullptr)
    {
        Bytes v = {0, (uint8_t)(addr.size() == 4 ? 1 : 2)};
        uint16_t p = xorWith ? port ^ 0x2112 : port;
        v.push_back((uint8_t)(p >> 8));
        v.push_back((uint8_t)p);
        for (size_t i = 0; i < addr.size(); i++) v.push_back(xorWith ? addr[i] ^ xorWith[i] : addr[i]);
        return Attr(type, v);
    }
    Message& Raw(const Bytes& b)
    {
        bytes.insert(bytes.end(), b.begin(), b.end());
        return *this;
    }
    // Drops the trailing n bytes (a FINGERPRINT to be replaced, say).
    Message& Cut(size_t n)
    {
        bytes.resize(bytes.size() - n);
        return *this;
    }
    // MESSAGE-INTEGRITY with the length field counting up to its end.
    Message& Integrity(const std::string& key)
    {
        SetLength(bytes.size() - 20 + 24);
        uint8_t mac[20];
        unsigned n = 0;
        HMAC(EVP_sha1(), key.data(), (int)key.size(), bytes.data(), bytes.size(), mac, &n);
        return Attr(0x0008, Bytes(mac, mac + 20));
    }
    // FINGERPRINT with the length field counting up to its end.
    Message& Fingerprint()
    {
        SetLength(bytes.size() - 20 + 8);
        return Attr32(0x8028, Crc32(bytes) ^ 0x5354554Eu);
    }
    // The length field made to match the bytes.
    Bytes Done()
    {
        SetLength(bytes.size() - 20);
        return bytes;
    }
    // The bytes with the length field as it stands.
    const Bytes& Current() const { return bytes; }

private:
    void Put16(uint16_t v)
    {
        bytes.push_back((uint8_t)(v >> 8));
        bytes.push_back((uint8_t)v);
    }
    void SetLength(size_t n)
    {
        bytes[2] = (uint8_t)(n >> 8);
        bytes[3] = (uint8_t)n;
    }
    Bytes bytes;
};

} // namespace stun_compose
