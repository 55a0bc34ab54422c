#include <cstdlib>
#include <cstring>

#include "media/stun/stun_wire.h"
#include "media/stun/turn_message.h"
#include "sdk/common/crypto/hash.h"
#include "sdk/common/text/str_null.h"

namespace {

size_t textAttrSize(const char* s)
{
    size_t len = strlen(str_or_empty(s));
    return 4 + len + StunPadding(len);
}

bool addText(StunMessageWriter& m, u16 type, const char* s)
{
    s = str_or_empty(s);
    return m.Attr(type, s, strlen(s));
}

// USERNAME, REALM, NONCE and MESSAGE-INTEGRITY keyed with the long-term key.
bool addCredentials(StunMessageWriter& m, const char* user, const char* password, const char* realm, const char* nonce)
{
    if (!addText(m, STUN_ATTR_USERNAME, user) || !addText(m, TURN_ATTR_REALM, realm) ||
        !addText(m, TURN_ATTR_NONCE, nonce))
        return false;
    byte key[16];
    user = str_or_empty(user);
    realm = str_or_empty(realm);
    password = str_or_empty(password);
    TurnLongTermKey(key, user, (int)strlen(user), realm, (int)strlen(realm), password, (int)strlen(password));
    return m.Integrity(key, sizeof(key), false);
}

} // namespace

void TurnLongTermKey(byte out[16], const char* user, int userLen, const char* realm, int realmLen,
                     const char* password, int passwordLen)
{
    hash h;
    h.init(HASH_MD5);
    h.update(user, (size_t)userLen);
    h.update(":", 1);
    h.update(realm, (size_t)realmLen);
    h.update(":", 1);
    h.update(password, (size_t)passwordLen);
    h.final(out);
}

int TurnCredentialsSize(const char* user, const char* realm, const char* nonce)
{
    return (int)(textAttrSize(user) + textAttrSize(realm) + textAttrSize(nonce) + 4 + STUN_HMAC_SIZE);
}

int TurnAddCredentials(byte* buffer, int offset, const char* user, const char* password, const char* realm,
                       const char* nonce)
{
    // The caller sized the buffer for the message so far and these attributes.
    ByteWriter w(buffer, (size_t)offset + (size_t)TurnCredentialsSize(user, realm, nonce));
    StunMessageWriter m(w);
    if (!w.Advance((size_t)offset) || !addCredentials(m, user, password, realm, nonce) || !m.Finish()) return offset;
    return (int)w.Offset();
}

byte* TurnBuildAllocateRequest(const byte transaction[16], const char* user, const char* password, const char* realm,
                               const char* nonce, u32 flags, u32 lifetime, const byte reservationToken[8], int* len)
{
    return StunBuildMessage(
        [&](StunMessageWriter& m) {
            if (!m.Header(TURN_ALLOCATE_REQUEST, transaction) ||
                !m.Attr32(TURN_ATTR_REQUESTED_TRANSPORT, flags & 0xFF000000u))
                return false;
            if ((flags & TURN_FLAG_LIFETIME) && !m.Attr32(TURN_ATTR_LIFETIME, lifetime)) return false;
            byte evenPort = (byte)flags;
            if ((flags & TURN_FLAG_EVEN_PORT) && !m.Attr(TURN_ATTR_EVEN_PORT, &evenPort, 1)) return false;
            if ((flags & TURN_FLAG_RESERVATION_TOKEN) && !m.Attr(TURN_ATTR_RESERVATION_TOKEN, reservationToken, 8))
                return false;
            if ((flags & TURN_FLAG_DONT_FRAGMENT) && !m.Attr(TURN_ATTR_DONT_FRAGMENT, nullptr, 0)) return false;
            if (password && !addCredentials(m, user, password, realm, nonce)) return false;
            return m.Finish();
        },
        len);
}

byte* TurnBuildRefreshRequest(const byte transaction[16], const char* user, const char* password, const char* realm,
                              const char* nonce, u32 flags, u32 lifetime, int* len)
{
    return StunBuildMessage(
        [&](StunMessageWriter& m) {
            if (!m.Header(TURN_REFRESH_REQUEST, transaction)) return false;
            if ((flags & TURN_FLAG_LIFETIME) && !m.Attr32(TURN_ATTR_LIFETIME, lifetime)) return false;
            return addCredentials(m, user, password, realm, nonce) && m.Finish();
        },
        len);
}

byte* TurnBuildChannelBindRequest(const byte transaction[16], const char* user, const char* password,
                                  const char* realm, const char* nonce, u16 channel, const byte peer[16],
                                  u16 peerPort, int* len)
{
    byte t[16];
    memcpy(t, transaction, 14);
    PutBe16(t + 14, channel);
    return StunBuildMessage(
        [&](StunMessageWriter& m) {
            return m.Header(TURN_CHANNEL_BIND_REQUEST, t) && m.Begin(TURN_ATTR_CHANNEL_NUMBER) &&
                   m.Out().Write16(channel) && m.Out().Write16(0) && m.End() &&
                   m.Address(TURN_ATTR_XOR_PEER_ADDRESS, peer, peerPort, t) &&
                   addCredentials(m, user, password, realm, nonce) && m.Finish();
        },
        len);
}

const char* TurnMessageName(const byte* message)
{
    switch (GetBe16(message)) {
    case 0x0003: return "Allocate Request";
    case 0x0004: return "Refresh Request";
    case 0x0008: return "CreatePermission Request";
    case 0x0009: return "ChannelBind Request";
    case 0x0016: return "Send Indication";
    case 0x0017: return "Data Indication";
    case 0x0103: return "Allocate Response";
    case 0x0104: return "Refresh Response";
    case 0x0108: return "CreatePermission Result";
    case 0x0109: return "ChannelBind Response";
    case 0x0113: return "Allocate Result";
    case 0x0114: return "Refresh Result";
    case 0x0118: return "CreatePermission Result";
    case 0x0119: return "ChannelBind Result";
    }
    return "Unknown";
}

const char* TurnErrorText(int code)
{
    switch (code) {
    case TURN_CODE(300): return "Try Alternate";
    case TURN_CODE(400): return "Bad Request";
    case TURN_CODE(401): return "Unauthorized";
    case TURN_CODE(403): return "Forbidden";
    case TURN_CODE(420): return "Unknown Attribute";
    case TURN_CODE(437): return "Allocation Mismatch";
    case TURN_CODE(438): return "Stale Nonce";
    case TURN_CODE(441): return "Wrong Credentials";
    case TURN_CODE(442): return "Unsupported Transport Address";
    case TURN_CODE(486): return "Allocation Quota Reached";
    case TURN_CODE(500): return "Server Error";
    case TURN_CODE(508): return "Insufficient Capacity";
    }
    return "";
}
