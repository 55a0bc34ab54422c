#include <cstdlib>
#include <cstring>

#include "media/stun/stun.h"
#include "media/stun/stun_wire.h"
#include "sdk/common/crypto/uuid.h"
#include "sdk/common/text/str_null.h"

namespace {

// USERNAME a ":" b; the legacy mode counts the padding in the length.
bool addUsername(StunMessageWriter& m, const char* a, const char* b, bool legacy)
{
    ByteWriter& w = m.Out();
    return m.Begin(STUN_ATTR_USERNAME) && w.WriteBytes(a, strlen(a)) && w.Write8(':') && w.WriteBytes(b, strlen(b)) &&
           m.End(legacy);
}

bool addErrorCode(StunMessageWriter& m, int code)
{
    ByteWriter& w = m.Out();
    const char* phrase = StunErrorText(code);
    return m.Begin(STUN_ATTR_ERROR_CODE) && w.Write16(0) && w.Write16((u16)code) &&
           w.WriteBytes(phrase, strlen(phrase)) && m.End();
}

// MESSAGE-INTEGRITY when a password is given, FINGERPRINT, and the final length.
bool finish(StunMessageWriter& m, const char* password, bool legacy)
{
    if (password && !m.Integrity(password, strlen(password), legacy)) return false;
    return m.Fingerprint() && m.Finish();
}

} // namespace

void StunNewTransactionId(byte out[16])
{
    GenerateUuid(out);
    PutBe32(out, STUN_MAGIC_COOKIE);
}

byte* StunBuildBindingRequest(const byte transaction[16], int* len)
{
    return StunBuildMessage(
        [&](StunMessageWriter& m) { return m.Header(STUN_BINDING_REQUEST, transaction) && finish(m, nullptr, false); },
        len);
}

byte* StunBuildCheckRequest(const byte transaction[16], const char* localUfrag, const char* remoteUfrag,
                            const char* password, u32 priority, bool controlling, u64 tieBreaker, bool useCandidate,
                            bool legacy, int* len)
{
    return StunBuildMessage(
        [&](StunMessageWriter& m) {
            if (!m.Header(STUN_BINDING_REQUEST, transaction) ||
                !addUsername(m, str_or_empty(remoteUfrag), str_or_empty(localUfrag), legacy) ||
                !m.Attr32(STUN_ATTR_PRIORITY, priority))
                return false;
            bool role = useCandidate ? m.Attr(STUN_ATTR_USE_CANDIDATE, nullptr, 0)
                                     : m.Attr64(controlling ? STUN_ATTR_ICE_CONTROLLING : STUN_ATTR_ICE_CONTROLLED,
                                                tieBreaker);
            return role && finish(m, str_or_empty(password), legacy);
        },
        len);
}

byte* StunBuildCheckResponse(const byte transaction[16], const char* password, const byte addr[16], u16 port,
                             bool legacy, const char* usr1, const char* usr2, int* len)
{
    return StunBuildMessage(
        [&](StunMessageWriter& m) {
            if (!m.Header(STUN_BINDING_RESPONSE, transaction) ||
                !m.Address(STUN_ATTR_MAPPED_ADDRESS, addr, port, nullptr) ||
                !m.Address(STUN_ATTR_XOR_MAPPED_ADDRESS, addr, port, transaction))
                return false;
            if (usr1 && usr2 && !addUsername(m, usr2, usr1, legacy)) return false;
            return finish(m, password, legacy);
        },
        len);
}

byte* StunBuildErrorResponse(const byte transaction[16], int code, const char* password, bool legacy, int* len)
{
    return StunBuildMessage(
        [&](StunMessageWriter& m) {
            return m.Header(STUN_BINDING_ERROR, transaction) && addErrorCode(m, code) && finish(m, password, legacy);
        },
        len);
}

byte* StunBuildUnknownAttributesResponse(const byte transaction[16], const u16* types, int count, const char* password,
                                         bool legacy, int* len)
{
    return StunBuildMessage(
        [&](StunMessageWriter& m) {
            if (!m.Header(STUN_BINDING_ERROR, transaction) || !addErrorCode(m, STUN_ERROR_UNKNOWN_ATTRIBUTE) ||
                !m.Begin(STUN_ATTR_UNKNOWN_ATTRIBUTES))
                return false;
            for (int i = 0; i < count; i++)
                if (!m.Out().Write16(types[i])) return false;
            return m.End() && finish(m, password, legacy);
        },
        len);
}

const char* StunErrorText(int code)
{
    switch (code) {
    case STUN_ERROR_BAD_REQUEST: return "Bad Request";
    case STUN_ERROR_UNAUTHORIZED: return "Unauthorized";
    case STUN_ERROR_UNKNOWN_ATTRIBUTE: return "Unknown Attribute";
    case STUN_ERROR_ROLE_CONFLICT: return "Role Conflict";
    }
    return "";
}

const char* StunMessageClassName(const byte* message)
{
    switch (GetBe16(message)) {
    case STUN_BINDING_REQUEST: return "Request";
    case STUN_BINDING_RESPONSE: return "Response";
    case STUN_BINDING_ERROR: return "Error";
    }
    return "Unknown";
}
