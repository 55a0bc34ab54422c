#include <cstdlib>
#include <cstring>

#include "media/stun/stun.h"
#include "media/stun/stun_wire.h"
#include "sdk/common/crypto/uuid.h"

namespace {

const char* text(const char* s)
{
    return s ? s : "";
}

int roundUp64(int n)
{
    return n <= 64 ? 64 : (n + 63) / 64 * 64;
}

// Room for a message whose MESSAGE-INTEGRITY starts at miOffset; the legacy integrity reads
// zero bytes up to the next multiple of 64 after it.
int bufferSize(int miOffset)
{
    int size = miOffset + 24 + 8;
    if (roundUp64(miOffset) > size) size = roundUp64(miOffset);
    return size < 256 ? 256 : size;
}

// USERNAME a ":" b; the legacy mode counts the padding in the length.
void addUsername(StunWriter& w, const char* a, const char* b, bool legacy)
{
    size_t la = strlen(a), lb = strlen(b);
    int len = (int)(la + 1 + lb);
    byte* v = w.buf + w.pos + 4;
    memcpy(v, a, la);
    v[la] = ':';
    memcpy(v + la + 1, b, lb);
    w.Attr(STUN_ATTR_USERNAME, v, len, legacy ? len + StunPadding(len) : len);
}

int usernameSize(const char* a, const char* b)
{
    int len = (int)(strlen(a) + 1 + strlen(b));
    return 4 + len + StunPadding(len);
}

void addIntegrity(StunWriter& w, const char* password, bool legacy, int size)
{
    int o = w.pos;
    int hmacLen = o;
    if (legacy) {
        w.SetLength(o - STUN_HEADER_SIZE + 32);
        memset(w.buf + o, 0, (size_t)(size - o));
        hmacLen = roundUp64(o);
    }
    else {
        w.SetLength(o - STUN_HEADER_SIZE + 24);
    }
    byte mac[STUN_HMAC_SIZE];
    StunHmac(w.buf, hmacLen, 0, password, (int)strlen(password), mac);
    w.Attr(STUN_ATTR_MESSAGE_INTEGRITY, mac, STUN_HMAC_SIZE);
}

byte* finish(StunWriter& w, int* len)
{
    w.SetLength(w.pos + 8 - STUN_HEADER_SIZE);
    w.Attr32(STUN_ATTR_FINGERPRINT, StunFingerprint(w.buf, w.pos));
    *len = w.pos;
    return w.buf;
}

} // namespace

void StunNewTransactionId(byte out[16])
{
    GenerateUuid(out);
    StunPut32(out, STUN_MAGIC_COOKIE);
}

byte* StunBuildBindingRequest(const byte transaction[16], int* len)
{
    StunWriter w((byte*)calloc(1, 28));
    w.Header(STUN_BINDING_REQUEST, transaction);
    return finish(w, len);
}

byte* StunBuildCheckRequest(const byte transaction[16], const char* localUfrag, const char* remoteUfrag,
                            const char* password, u32 priority, bool controlling, u64 tieBreaker, bool useCandidate,
                            bool legacy, int* len)
{
    int mi = STUN_HEADER_SIZE + usernameSize(text(remoteUfrag), text(localUfrag)) + 8 + (useCandidate ? 4 : 12);
    int size = bufferSize(mi);
    StunWriter w((byte*)calloc(1, (size_t)size));
    w.Header(STUN_BINDING_REQUEST, transaction);
    addUsername(w, text(remoteUfrag), text(localUfrag), legacy);
    w.Attr32(STUN_ATTR_PRIORITY, priority);
    if (useCandidate) w.Attr(STUN_ATTR_USE_CANDIDATE, nullptr, 0);
    else w.Attr64(controlling ? STUN_ATTR_ICE_CONTROLLING : STUN_ATTR_ICE_CONTROLLED, tieBreaker);
    addIntegrity(w, text(password), legacy, size);
    return finish(w, len);
}

byte* StunBuildCheckResponse(const byte transaction[16], const char* password, const byte addr[16], u16 port,
                             bool legacy, const char* usr1, const char* usr2, int* len)
{
    bool withUser = usr1 && usr2;
    int mi = STUN_HEADER_SIZE + 2 * StunAddressAttrSize(addr) + (withUser ? usernameSize(usr2, usr1) : 0);
    int size = bufferSize(mi);
    StunWriter w((byte*)calloc(1, (size_t)size));
    w.Header(STUN_BINDING_RESPONSE, transaction);
    w.Address(STUN_ATTR_MAPPED_ADDRESS, addr, port, nullptr);
    w.Address(STUN_ATTR_XOR_MAPPED_ADDRESS, addr, port, transaction);
    if (withUser) addUsername(w, usr2, usr1, legacy);
    if (password) addIntegrity(w, password, legacy, size);
    return finish(w, len);
}

byte* StunBuildErrorResponse(const byte transaction[16], int code, const char* password, bool legacy, int* len)
{
    const char* phrase = StunErrorText(code);
    int phraseLen = (int)strlen(phrase);
    int mi = STUN_HEADER_SIZE + 8 + phraseLen + StunPadding(phraseLen);
    int size = bufferSize(mi);
    StunWriter w((byte*)calloc(1, (size_t)size));
    w.Header(STUN_BINDING_ERROR, transaction);
    byte* v = w.buf + w.pos + 4;
    v[0] = 0;
    v[1] = 0;
    v[2] = (byte)(code >> 8);
    v[3] = (byte)code;
    memcpy(v + 4, phrase, (size_t)phraseLen);
    w.Attr(STUN_ATTR_ERROR_CODE, v, 4 + phraseLen);
    if (password) addIntegrity(w, password, legacy, size);
    return finish(w, len);
}

const char* StunErrorText(int code)
{
    switch (code) {
    case STUN_ERROR_BAD_REQUEST: return "Bad Request";
    case STUN_ERROR_UNAUTHORIZED: return "Unauthorized";
    case STUN_ERROR_ROLE_CONFLICT: return "Role Conflict";
    }
    return "";
}

const char* StunMessageClassName(const byte* message)
{
    switch (StunGet16(message)) {
    case STUN_BINDING_REQUEST: return "Request";
    case STUN_BINDING_RESPONSE: return "Response";
    case STUN_BINDING_ERROR: return "Error";
    }
    return "Unknown";
}
