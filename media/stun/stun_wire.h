#pragma once
// The STUN layout shared by the STUN and TURN messages: header, attributes, addresses, the
// integrity and fingerprint values. Readers here never look past the length they are given.
#include "sdk/common/base/types.h"

#define STUN_HEADER_SIZE 20
#define STUN_MAGIC_COOKIE 0x2112A442u

#define STUN_ATTR_MAPPED_ADDRESS 0x0001
#define STUN_ATTR_USERNAME 0x0006
#define STUN_ATTR_MESSAGE_INTEGRITY 0x0008
#define STUN_ATTR_ERROR_CODE 0x0009
#define STUN_ATTR_XOR_MAPPED_ADDRESS 0x0020
#define STUN_ATTR_PRIORITY 0x0024
#define STUN_ATTR_USE_CANDIDATE 0x0025
#define STUN_ATTR_FINGERPRINT 0x8028
#define STUN_ATTR_ICE_CONTROLLED 0x8029
#define STUN_ATTR_ICE_CONTROLLING 0x802A
#define STUN_ATTR_VERSION 0x8070

#define STUN_FINGERPRINT_XOR 0x5354554Eu
#define STUN_HMAC_SIZE 20

inline u16 StunGet16(const byte* p)
{
    return (u16)(p[0] << 8 | p[1]);
}

inline u32 StunGet32(const byte* p)
{
    return (u32)p[0] << 24 | (u32)p[1] << 16 | (u32)p[2] << 8 | p[3];
}

inline void StunPut16(byte* p, unsigned v)
{
    p[0] = (byte)(v >> 8);
    p[1] = (byte)v;
}

inline void StunPut32(byte* p, u32 v)
{
    p[0] = (byte)(v >> 24);
    p[1] = (byte)(v >> 16);
    p[2] = (byte)(v >> 8);
    p[3] = (byte)v;
}

// Zero bytes that follow a value of len bytes.
inline int StunPadding(int len)
{
    return (4 - (len & 3)) & 3;
}

// Walks the attributes of a message from offset 20.
class StunAttrReader {
public:
    StunAttrReader(const byte* msg, int len) : msg(msg), len(len), next(STUN_HEADER_SIZE) {}

    // 1: the next attribute is in type/length/offset/value; 0: no more; -1: an attribute
    // header or value runs past the message. After a MESSAGE-INTEGRITY only FINGERPRINT is
    // returned.
    int Next();

    u16 type = 0;
    u16 length = 0;
    int offset = 0; // of the attribute header
    const byte* value = nullptr;

private:
    const byte* msg;
    int len;
    int next;
    bool afterIntegrity = false;
};

// Appends attributes to a zeroed buffer that its owner sized for them.
class StunWriter {
public:
    explicit StunWriter(byte* buf) : buf(buf), pos(0) {}

    void Header(u16 type, const byte transaction[16]);
    // Writes header and value and the zero padding; lengthField goes on the wire.
    void Attr(u16 type, const void* value, int len, int lengthField);
    void Attr(u16 type, const void* value, int len) { Attr(type, value, len, len); }
    void Attr32(u16 type, u32 v);
    void Attr64(u16 type, u64 v);
    // MAPPED-ADDRESS layout; with xorWith the port and address are XORed for the XOR forms.
    void Address(u16 type, const byte addr[16], u16 port, const byte* xorWith);
    void SetLength(int bodyLen) { StunPut16(buf + 2, (unsigned)bodyLen); }

    byte* buf;
    int pos;
};

// Encoded size of an address attribute for this address (IPv4-mapped: 12, else 24).
int StunAddressAttrSize(const byte addr[16]);
bool StunIsIpv4Mapped(const byte addr[16]);
bool StunIsNullAddress(const byte addr[16]);

// Reads the value of an address attribute (MAPPED-ADDRESS layout); xorWith as for Address.
// The port is always taken when the value has 4 bytes; the address only for family 1 with
// length 8 or family 2 with length 20.
void StunReadAddress(const byte* value, int len, const byte* xorWith, byte addr[16], u16* port);

// FINGERPRINT value over the first len bytes.
u32 StunFingerprint(const byte* msg, int len);

// MESSAGE-INTEGRITY at offset: sets the length field to cover it, HMAC-SHA1 with key over the
// bytes before it and compares in constant time with the received value. The HMAC goes to
// computed when given.
bool StunIntegrityMatches(byte* msg, int offset, const void* key, int keyLen, byte* computed = nullptr);
// The same over the bytes before offset zero-filled up to a multiple of 64, with the length
// field as received (the older draft's way). lengthField is put into the header first.
bool StunIntegrityMatchesPadded(byte* msg, int offset, int lengthField, const void* key, int keyLen,
                                byte* computed = nullptr);
// FINGERPRINT at offset: sets the length field to cover it and compares the CRC.
bool StunFingerprintMatches(byte* msg, int offset);
// HMAC-SHA1 with key over len bytes, then zeroFill zero bytes.
void StunHmac(const byte* data, int len, int zeroFill, const void* key, int keyLen, byte out[STUN_HMAC_SIZE]);
// Constant-time comparison.
bool StunEqual(const byte* a, const byte* b, int len);
