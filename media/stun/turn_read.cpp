#include <cstdlib>
#include <cstring>

#include "media/stun/stun_wire.h"
#include "media/stun/turn_message.h"
#include "sdk/common/text/str_null.h"

namespace {

// What the Allocate answer adds to the common fields.
struct AllocateOut {
    byte* relayed;
    u16* relayedPort;
    byte* mapped;
    u16* mappedPort;
    byte* reservationToken;
    byte* alternate;
    u16* alternatePort;
};

void replaceText(char** held, const byte* value, size_t len)
{
    char* s = (char*)malloc(len + 1);
    memcpy(s, value, len);
    s[len] = 0;
    free(*held);
    *held = s;
}

// What a TURN answer may carry besides STUN's own attributes.
bool turnAttributeKnown(u16 type)
{
    switch (type) {
    case TURN_ATTR_CHANNEL_NUMBER:
    case TURN_ATTR_LIFETIME:
    case TURN_ATTR_XOR_PEER_ADDRESS:
    case TURN_ATTR_REALM:
    case TURN_ATTR_NONCE:
    case TURN_ATTR_XOR_RELAYED_ADDRESS:
    case TURN_ATTR_EVEN_PORT:
    case TURN_ATTR_REQUESTED_TRANSPORT:
    case TURN_ATTR_DONT_FRAGMENT:
    case TURN_ATTR_RESERVATION_TOKEN:
        return true;
    }
    return StunAttributeUnderstood(type);
}

bool integrityMatches(const byte* msg, size_t offset, const char* user, const char* realm, const char* password)
{
    byte key[16];
    user = str_or_empty(user);
    realm = str_or_empty(realm);
    password = str_or_empty(password);
    TurnLongTermKey(key, user, (int)strlen(user), realm, (int)strlen(realm), password, (int)strlen(password));
    return StunIntegrityMatches(msg, offset, key, sizeof(key));
}

// The walk shared by the three parsers. compareLen is 16, or 14 for ChannelBind; lifetime is
// null for ChannelBind, alloc null except for Allocate.
bool readResponse(const byte* msg, int len, u16 method, int compareLen, const char* user, const char* password,
                  const byte transaction[16], char** realm, char** nonce, u32* flags, int* errorCode, u32* lifetime,
                  const AllocateOut* alloc)
{
    *flags = 0;
    ByteReader r(msg, msg && len > 0 ? (size_t)len : 0);
    StunHeader h;
    if (!StunReadHeader(r, &h)) return false;
    if (h.type != (method | 0x0100) && h.type != (method | 0x0110)) return false;
    if (memcmp(h.transaction, transaction, (size_t)compareLen) != 0) return false;
    if (h.type & 0x0010) *flags |= TURN_IS_ERROR;

    StunAttrReader a(msg, (size_t)len);
    int next;
    while ((next = a.Next()) > 0) {
        switch (a.type) {
        case STUN_ATTR_ERROR_CODE:
            if (a.length >= 8) {
                *errorCode = GetBe16(a.value + 2);
                *flags |= TURN_HAS_ERROR_CODE;
            }
            break;
        case TURN_ATTR_REALM:
            if (a.length >= 4) {
                replaceText(realm, a.value, a.length);
                *flags |= TURN_HAS_REALM;
            }
            break;
        case TURN_ATTR_NONCE:
            if (a.length >= 4) {
                replaceText(nonce, a.value, a.length);
                *flags |= TURN_HAS_NONCE;
            }
            break;
        case TURN_ATTR_LIFETIME:
            if (lifetime && a.length == 4) {
                *lifetime = GetBe32(a.value);
                *flags |= TURN_HAS_LIFETIME;
            }
            break;
        case TURN_ATTR_XOR_RELAYED_ADDRESS:
            if (alloc && a.length >= 8) {
                StunReadAddress(a.value, a.length, transaction, alloc->relayed, alloc->relayedPort);
                *flags |= TURN_HAS_RELAYED_ADDRESS;
            }
            break;
        case STUN_ATTR_XOR_MAPPED_ADDRESS:
            if (alloc && a.length >= 8) {
                StunReadAddress(a.value, a.length, transaction, alloc->mapped, alloc->mappedPort);
                *flags |= TURN_HAS_MAPPED_ADDRESS;
            }
            break;
        case TURN_ATTR_RESERVATION_TOKEN:
            if (alloc && a.length == 8) {
                memcpy(alloc->reservationToken, a.value, 8);
                *flags |= TURN_HAS_RESERVATION_TOKEN;
            }
            break;
        case TURN_ATTR_ALTERNATE_SERVER:
            if (alloc && a.length >= 8) {
                StunReadAddress(a.value, a.length, nullptr, alloc->alternate, alloc->alternatePort);
                *flags |= TURN_HAS_ALTERNATE_SERVER;
            }
            break;
        case STUN_ATTR_MESSAGE_INTEGRITY:
            if (a.length == STUN_HMAC_SIZE) {
                if (!integrityMatches(msg, a.offset, user, *realm, password)) return false;
                *flags |= TURN_HAS_INTEGRITY;
            }
            break;
        default:
            if (!turnAttributeKnown(a.type)) return false;
        }
    }
    return next == 0;
}

} // namespace

bool TurnReadAllocateResponse(byte* message, int len, const char* user, const char* password,
                              const byte transaction[16], char** realm, char** nonce, u32* flags, int* errorCode,
                              u32* lifetime, byte relayed[16], u16* relayedPort, byte mapped[16], u16* mappedPort,
                              byte reservationToken[8], byte alternate[16], u16* alternatePort)
{
    AllocateOut alloc = {relayed, relayedPort, mapped, mappedPort, reservationToken, alternate, alternatePort};
    return readResponse(message, len, TURN_ALLOCATE_REQUEST, 16, user, password, transaction, realm, nonce, flags,
                        errorCode, lifetime, &alloc);
}

bool TurnReadRefreshResponse(byte* message, int len, const char* user, const char* password,
                             const byte transaction[16], char** realm, char** nonce, u32* flags, int* errorCode,
                             u32* lifetime)
{
    return readResponse(message, len, TURN_REFRESH_REQUEST, 16, user, password, transaction, realm, nonce, flags,
                        errorCode, lifetime, nullptr);
}

bool TurnReadChannelBindResponse(byte* message, int len, const char* user, const char* password,
                                 const byte transaction[16], char** realm, char** nonce, u16* channel, u32* flags,
                                 int* errorCode)
{
    if (!readResponse(message, len, TURN_CHANNEL_BIND_REQUEST, 14, user, password, transaction, realm, nonce, flags,
                      errorCode, nullptr, nullptr))
        return false;
    *channel = GetBe16(message + 18);
    return true;
}
