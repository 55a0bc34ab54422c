#pragma once
// The STUN layout shared by the STUN and TURN messages: header, attributes, addresses, the
// integrity and fingerprint values. Readers check every length against the message before they
// read, never write the message and keep the offset where it went wrong; writers go through a
// ByteWriter that knows its room.
#include <cstddef>
#include <vector>

#include "sdk/common/base/types.h"
#include "sdk/common/wire/byte_reader.h"
#include "sdk/common/wire/byte_writer.h"

#define STUN_HEADER_SIZE 20
#define STUN_MAGIC_COOKIE 0x2112A442u
// The length field's largest value after the header.
#define STUN_MAX_MESSAGE (STUN_HEADER_SIZE + 0xFFFF)

#define STUN_ATTR_MAPPED_ADDRESS 0x0001
#define STUN_ATTR_USERNAME 0x0006
#define STUN_ATTR_MESSAGE_INTEGRITY 0x0008
#define STUN_ATTR_ERROR_CODE 0x0009
#define STUN_ATTR_UNKNOWN_ATTRIBUTES 0x000A
#define STUN_ATTR_XOR_MAPPED_ADDRESS 0x0020
#define STUN_ATTR_PRIORITY 0x0024
#define STUN_ATTR_USE_CANDIDATE 0x0025
#define STUN_ATTR_FINGERPRINT 0x8028
#define STUN_ATTR_ICE_CONTROLLED 0x8029
#define STUN_ATTR_ICE_CONTROLLING 0x802A
#define STUN_ATTR_VERSION 0x8070

#define STUN_FINGERPRINT_XOR 0x5354554Eu
#define STUN_HMAC_SIZE 20

// Types below 0x8000 must be understood by the receiver (RFC 5389 section 15): a request with
// one it does not know gets a 420 answer, a response with one is void (section 7.3). True for
// the comprehension-optional types and for those of STUN itself that every reader here knows;
// each reader adds its own.
bool StunAttributeUnderstood(u16 type);

// The header of a received message. Checks that len covers it, that the length field is
// len - 20 and a multiple of 4; false otherwise, with the offset in r.
struct StunHeader {
    u16 type;
    u16 length;
    const byte* transaction; // 16 bytes: cookie and transaction id
};
bool StunReadHeader(ByteReader& r, StunHeader* h);

// Walks the attributes of a message whose header StunReadHeader accepted.
class StunAttrReader {
public:
    StunAttrReader(const byte* msg, size_t len);

    // 1: the next attribute is in type/length/offset/value; 0: no more; -1: malformed (an
    // attribute runs past the message, or anything follows FINGERPRINT), the offset in
    // FailedAt(). After a MESSAGE-INTEGRITY only FINGERPRINT is returned: nothing after it is
    // covered by the integrity.
    int Next();
    size_t FailedAt() const { return r.FailedAt(); }

    u16 type = 0;
    u16 length = 0;
    size_t offset = 0; // of the attribute header
    const byte* value = nullptr;

private:
    ByteReader r;
    bool afterIntegrity = false;
};

// Writes one message: header, attributes with their padding, integrity and fingerprint. A step
// that does not fit (or a length that the format cannot carry) fails the writer and with it
// the message.
class StunMessageWriter {
public:
    explicit StunMessageWriter(ByteWriter& w) : w(w) {}

    bool Header(u16 type, const byte transaction[16]);
    // Starts an attribute whose value the caller writes through Out(); End pads it and sets its
    // length, which with countPadding includes the padding (the legacy USERNAME).
    bool Begin(u16 type);
    bool End(bool countPadding = false);
    bool Attr(u16 type, const void* value, size_t len);
    bool Attr32(u16 type, u32 v);
    bool Attr64(u16 type, u64 v);
    // MAPPED-ADDRESS layout; with xorWith the port and address are XORed for the XOR forms.
    bool Address(u16 type, const byte addr[16], u16 port, const byte* xorWith);
    // MESSAGE-INTEGRITY keyed with key; legacy: the older draft's form (length field counting
    // the FINGERPRINT to come, HMAC input zero-filled to a multiple of 64).
    bool Integrity(const void* key, size_t keyLen, bool legacy);
    bool Fingerprint();
    // Sets the length field to what was written; the message is then complete.
    bool Finish();

    ByteWriter& Out() { return w; }

private:
    bool SetLength(size_t bodyLen);

    ByteWriter& w;
    size_t attrStart = 0;
};

// A copy of what w holds in a new malloc'd buffer; its length in *len.
byte* StunCopyMessage(const ByteWriter& w, int* len);

// Builds a message into a new malloc'd buffer (the caller frees it) by write(StunMessageWriter&),
// which returns whether it fit. Null and *len 0 when the message cannot be written.
template <class F>
byte* StunBuildMessage(F write, int* len)
{
    // Messages of the usual size fit on the stack; one with long texts is written again into
    // room for the longest message the length field allows.
    byte local[1024];
    ByteWriter w(local, sizeof(local));
    StunMessageWriter m(w);
    if (write(m)) return StunCopyMessage(w, len);
    std::vector<byte> room(STUN_MAX_MESSAGE);
    ByteWriter big(room.data(), room.size());
    StunMessageWriter mb(big);
    if (write(mb)) return StunCopyMessage(big, len);
    *len = 0;
    return nullptr;
}

// Zero bytes that follow a value of len bytes.
inline size_t StunPadding(size_t len)
{
    return (4 - (len & 3)) & 3;
}

bool StunIsIpv4Mapped(const byte addr[16]);
bool StunIsNullAddress(const byte addr[16]);

// Reads the value of an address attribute (MAPPED-ADDRESS layout); xorWith as for Address.
// The port is taken when the value has 4 bytes; the address only for family 1 with length 8
// or family 2 with length 20.
void StunReadAddress(const byte* value, size_t len, const byte* xorWith, byte addr[16], u16* port);

// HMAC-SHA1 with key over the first len bytes of msg, its length field read as lengthField,
// then zeroFill zero bytes. msg itself is not changed.
void StunHmac(const byte* msg, size_t len, u16 lengthField, size_t zeroFill, const void* key, size_t keyLen,
              byte out[STUN_HMAC_SIZE]);
// FINGERPRINT value over the first len bytes with the length field read as lengthField.
u32 StunFingerprint(const byte* msg, size_t len, u16 lengthField);

// MESSAGE-INTEGRITY at offset: the HMAC over the bytes before it with the length field
// counting up to its end, compared in constant time with the received value.
bool StunIntegrityMatches(const byte* msg, size_t offset, const void* key, size_t keyLen);
// The older draft's way: the length field as received, the input zero-filled up to a
// multiple of 64.
bool StunIntegrityMatchesPadded(const byte* msg, size_t offset, u16 receivedLength, const void* key, size_t keyLen);
// FINGERPRINT at offset, with the length field counting up to its end.
bool StunFingerprintMatches(const byte* msg, size_t offset);
// Constant-time comparison.
bool StunEqual(const byte* a, const byte* b, size_t len);
