#include <cstdlib>
#include <cstring>

#include "media/stun/stun_wire.h"
#include "media/stun/turn_message.h"
#include "sdk/common/crypto/hash.h"

namespace {

const char* text(const char* s)
{
    return s ? s : "";
}

int textAttrSize(const char* s)
{
    int len = (int)strlen(text(s));
    return 4 + len + StunPadding(len);
}

// Room for the attributes before the credentials (at most 60 bytes) and the credentials.
byte* newRequest(const char* user, const char* realm, const char* nonce)
{
    int size = STUN_HEADER_SIZE + 40 + TurnCredentialsSize(user, realm, nonce);
    return (byte*)calloc(1, (size_t)(size < 1024 ? 1024 : size));
}

void addText(StunWriter& w, u16 type, const char* s)
{
    s = text(s);
    w.Attr(type, s, (int)strlen(s));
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
    return textAttrSize(user) + textAttrSize(realm) + textAttrSize(nonce) + 4 + STUN_HMAC_SIZE;
}

int TurnAddCredentials(byte* buffer, int offset, const char* user, const char* password, const char* realm,
                       const char* nonce)
{
    StunWriter w(buffer);
    w.pos = offset;
    addText(w, STUN_ATTR_USERNAME, user);
    addText(w, TURN_ATTR_REALM, realm);
    addText(w, TURN_ATTR_NONCE, nonce);
    int m = w.pos;
    w.SetLength(m - STUN_HEADER_SIZE + 24);
    byte key[16];
    user = text(user);
    realm = text(realm);
    password = text(password);
    TurnLongTermKey(key, user, (int)strlen(user), realm, (int)strlen(realm), password, (int)strlen(password));
    byte mac[STUN_HMAC_SIZE];
    StunHmac(buffer, m, 0, key, sizeof(key), mac);
    w.Attr(STUN_ATTR_MESSAGE_INTEGRITY, mac, STUN_HMAC_SIZE);
    return w.pos;
}

byte* TurnBuildAllocateRequest(const byte transaction[16], const char* user, const char* password, const char* realm,
                               const char* nonce, u32 flags, u32 lifetime, const byte reservationToken[8], int* len)
{
    StunWriter w(newRequest(user, realm, nonce));
    w.Header(TURN_ALLOCATE_REQUEST, transaction);
    w.Attr32(TURN_ATTR_REQUESTED_TRANSPORT, flags & 0xFF000000u);
    if (flags & TURN_FLAG_LIFETIME) w.Attr32(TURN_ATTR_LIFETIME, lifetime);
    if (flags & TURN_FLAG_EVEN_PORT) {
        byte evenPort = (byte)flags;
        w.Attr(TURN_ATTR_EVEN_PORT, &evenPort, 1);
    }
    if (flags & TURN_FLAG_RESERVATION_TOKEN) w.Attr(TURN_ATTR_RESERVATION_TOKEN, reservationToken, 8);
    if (flags & TURN_FLAG_DONT_FRAGMENT) w.Attr(TURN_ATTR_DONT_FRAGMENT, nullptr, 0);
    if (!password) {
        w.SetLength(w.pos - STUN_HEADER_SIZE);
        *len = w.pos;
        return w.buf;
    }
    *len = TurnAddCredentials(w.buf, w.pos, user, password, realm, nonce);
    return w.buf;
}

byte* TurnBuildRefreshRequest(const byte transaction[16], const char* user, const char* password, const char* realm,
                              const char* nonce, u32 flags, u32 lifetime, int* len)
{
    StunWriter w(newRequest(user, realm, nonce));
    w.Header(TURN_REFRESH_REQUEST, transaction);
    if (flags & TURN_FLAG_LIFETIME) w.Attr32(TURN_ATTR_LIFETIME, lifetime);
    *len = TurnAddCredentials(w.buf, w.pos, user, password, realm, nonce);
    return w.buf;
}

byte* TurnBuildChannelBindRequest(const byte transaction[16], const char* user, const char* password,
                                  const char* realm, const char* nonce, u16 channel, const byte peer[16],
                                  u16 peerPort, int* len)
{
    byte t[16];
    memcpy(t, transaction, 14);
    StunPut16(t + 14, channel);
    StunWriter w(newRequest(user, realm, nonce));
    w.Header(TURN_CHANNEL_BIND_REQUEST, t);
    byte number[4] = {(byte)(channel >> 8), (byte)channel, 0, 0};
    w.Attr(TURN_ATTR_CHANNEL_NUMBER, number, 4);
    w.Address(TURN_ATTR_XOR_PEER_ADDRESS, peer, peerPort, t);
    *len = TurnAddCredentials(w.buf, w.pos, user, password, realm, nonce);
    return w.buf;
}

const char* TurnMessageName(const byte* message)
{
    switch (StunGet16(message)) {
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
