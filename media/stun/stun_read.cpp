#include <cstring>

#include "media/stun/stun.h"
#include "media/stun/stun_wire.h"
#include "sdk/common/text/str_null.h"

namespace {

// What a Binding reader understands besides STUN's own attributes.
bool bindingAttributeKnown(u16 type)
{
    // SOURCE-ADDRESS and CHANGED-ADDRESS are what servers of the first STUN version add to
    // their answers: known, and ignored.
    return StunAttributeUnderstood(type) || type == STUN_ATTR_PRIORITY || type == STUN_ATTR_USE_CANDIDATE ||
           type == 0x0004 || type == 0x0005;
}

// The header of a Binding message of the given type, checked against len; with transaction,
// its 16 bytes must match.
bool readHeader(ByteReader& r, u16 type, const byte* transaction, StunHeader* h)
{
    if (!StunReadHeader(r, h)) return false;
    if (h->type != type) return r.FailAt(0);
    if (transaction && memcmp(h->transaction, transaction, 16) != 0) return r.FailAt(4);
    return true;
}

bool usernameMatches(const StunAttrReader& a, const char* usr1, const char* usr2, bool tolerant)
{
    size_t l1 = strlen(usr1);
    // The peer's part is not known yet: its checks may come before its description.
    if (!usr2) return a.length > l1 && memcmp(a.value, usr1, l1) == 0 && a.value[l1] == ':';
    size_t l2 = strlen(usr2);
    size_t want = l1 + 1 + l2;
    auto same = [&](size_t n) {
        return n == want && memcmp(a.value, usr1, l1) == 0 && a.value[l1] == ':' && memcmp(a.value + l1 + 1, usr2, l2) == 0;
    };
    if (same(a.length)) return true;
    if (!tolerant) return false;
    // Older peers count padding or a terminator in the length.
    const void* zero = memchr(a.value, 0, a.length);
    return same(zero ? (size_t)((const byte*)zero - a.value) : a.length);
}

// MESSAGE-INTEGRITY keyed with a short-term password; with tolerant a failed standard check
// is retried the older draft's way.
bool integrityMatches(const byte* packet, const StunAttrReader& a, const StunHeader& h, const char* password,
                      bool tolerant)
{
    size_t keyLen = strlen(password);
    if (StunIntegrityMatches(packet, a.offset, password, keyLen)) return true;
    return tolerant && StunIntegrityMatchesPadded(packet, a.offset, h.length, password, keyLen);
}

void addUnknown(StunRequest* out, u16 type)
{
    for (int i = 0; i < out->unknownCount; i++)
        if (out->unknown[i] == type) return;
    if (out->unknownCount < STUN_MAX_UNKNOWN_ATTRIBUTES) out->unknown[out->unknownCount++] = type;
}

int parseRequest(const byte* packet, int len, const char* usr1, const char* usr2, const char* password,
                 bool tolerant, StunRequest* out)
{
    memset(out, 0, sizeof(*out));
    ByteReader r(packet, packet && len > 0 ? (size_t)len : 0);
    StunHeader h;
    bool header = readHeader(r, STUN_BINDING_REQUEST, nullptr, &h);
    if (header) {
        memcpy(out->transaction, h.transaction, 16);
        out->hasTransaction = true;
    }
    // The older draft's transaction ids have no cookie; only its tolerant reader takes them.
    if (header && !tolerant && GetBe32(h.transaction) != STUN_MAGIC_COOKIE) r.FailAt(4);
    if (header && r.AtEnd()) r.Fail();
    if (r.Failed()) {
        out->failedAt = r.FailedAt();
        return STUN_ERROR_BAD_REQUEST;
    }

    bool userChecked = false, integrityChecked = false;
    StunAttrReader a(packet, (size_t)len);
    int next;
    while ((next = a.Next()) > 0) {
        switch (a.type) {
        case STUN_ATTR_USERNAME:
            if (!usernameMatches(a, str_or_empty(usr1), usr2, tolerant)) return STUN_ERROR_UNAUTHORIZED;
            userChecked = true;
            break;
        case STUN_ATTR_PRIORITY:
            if (a.length == 4) out->priority = GetBe32(a.value);
            break;
        case STUN_ATTR_USE_CANDIDATE:
            if (a.length == 0) out->useCandidate = true;
            break;
        case STUN_ATTR_ICE_CONTROLLING:
        case STUN_ATTR_ICE_CONTROLLED:
            if (a.length == 8) {
                out->tieBreaker = GetBe64(a.value);
                out->peerControlling = a.type == STUN_ATTR_ICE_CONTROLLING;
                out->hasRole = true;
            }
            break;
        case STUN_ATTR_VERSION:
            if (a.length == 4) {
                out->version = GetBe32(a.value);
                out->hasVersion = true;
            }
            break;
        case STUN_ATTR_MESSAGE_INTEGRITY:
            if (a.length != STUN_HMAC_SIZE) break;
            if (!integrityMatches(packet, a, h, str_or_empty(password), tolerant)) return STUN_ERROR_UNAUTHORIZED;
            integrityChecked = true;
            break;
        case STUN_ATTR_FINGERPRINT:
            if (a.length == 4 && !StunFingerprintMatches(packet, a.offset)) {
                out->failedAt = a.offset;
                return STUN_ERROR_BAD_REQUEST;
            }
            break;
        default:
            if (!bindingAttributeKnown(a.type)) addUnknown(out, a.type);
        }
    }
    if (next < 0) {
        out->failedAt = a.FailedAt();
        return STUN_ERROR_BAD_REQUEST;
    }
    if (!userChecked || !integrityChecked) {
        out->failedAt = (size_t)len;
        return STUN_ERROR_BAD_REQUEST;
    }
    return out->unknownCount ? STUN_ERROR_UNKNOWN_ATTRIBUTE : 0;
}

} // namespace

bool StunIsBindingMessage(const byte* packet, int len)
{
    if (!packet || len < 8) return false;
    ByteReader r(packet, (size_t)len);
    u16 type, length;
    r.Read16(&type);
    r.Read16(&length);
    if (type != STUN_BINDING_REQUEST && type != STUN_BINDING_RESPONSE && type != STUN_BINDING_ERROR) return false;
    if (length != len - STUN_HEADER_SIZE || length % 4) return false;
    ByteReader tail;
    u16 fingerprintType, fingerprintLength;
    r.Slice((size_t)len - 8, 4, &tail);
    tail.Read16(&fingerprintType);
    tail.Read16(&fingerprintLength);
    return fingerprintType != STUN_ATTR_FINGERPRINT || fingerprintLength == 4;
}

int StunParseRequest(const byte* packet, int len, const char* usr1, const char* usr2, const char* password,
                     bool tolerant, StunRequest* out)
{
    int result = parseRequest(packet, len, usr1, usr2, password, tolerant, out);
    // Unknown types are what a 420 answer lists; a request refused for another reason has none.
    if (result != STUN_ERROR_UNKNOWN_ATTRIBUTE) out->unknownCount = 0;
    return result;
}

int StunReadRequest(byte* packet, int len, const char* usr1, const char* usr2, const char* password,
                    byte transaction[16], u32* priority, bool* peerControlling, u64* tieBreaker, bool* useCandidate,
                    bool tolerant, u32* version)
{
    StunRequest request;
    int result = StunParseRequest(packet, len, usr1, usr2, password, tolerant, &request);
    if (request.hasTransaction) memcpy(transaction, request.transaction, 16);
    if (version && request.hasVersion) *version = request.version;
    if (result != 0) return result;
    *priority = request.priority;
    *peerControlling = request.peerControlling;
    *tieBreaker = request.tieBreaker;
    *useCandidate = request.useCandidate;
    return 0;
}

bool IceStun::readResponse(byte* packet, int len, const char* password, const byte transaction[16], byte addr[16],
                           u16* port, bool tolerant)
{
    ByteReader r(packet, packet && len > 0 ? (size_t)len : 0);
    StunHeader h;
    if (!readHeader(r, STUN_BINDING_RESPONSE, transaction, &h)) return false;

    byte mapped[16] = {};
    u16 mappedPort = 0;
    bool haveXor = false, haveMapped = false;
    bool integrityChecked = !password;
    bool fingerprint = false;
    StunAttrReader a(packet, (size_t)len);
    int next;
    while ((next = a.Next()) > 0) {
        switch (a.type) {
        // The first XOR-MAPPED-ADDRESS counts, and a MAPPED-ADDRESS only without one.
        case STUN_ATTR_XOR_MAPPED_ADDRESS:
            if (a.length >= 8 && !haveXor) {
                StunReadAddress(a.value, a.length, transaction, mapped, &mappedPort);
                haveXor = true;
            }
            break;
        case STUN_ATTR_MAPPED_ADDRESS:
            if (a.length >= 8 && !haveXor && !haveMapped) {
                StunReadAddress(a.value, a.length, nullptr, mapped, &mappedPort);
                haveMapped = true;
            }
            break;
        case STUN_ATTR_MESSAGE_INTEGRITY:
            if (a.length != STUN_HMAC_SIZE || !password) break;
            if (!integrityMatches(packet, a, h, password, tolerant)) return false;
            integrityChecked = true;
            break;
        case STUN_ATTR_FINGERPRINT:
            if (a.length != 4) break;
            if (!StunFingerprintMatches(packet, a.offset)) {
                memset(addr, 0, 16);
                return false;
            }
            fingerprint = true;
            break;
        default:
            if (!bindingAttributeKnown(a.type)) {
                memset(addr, 0, 16);
                return false;
            }
        }
    }
    if (next < 0 || (password && !fingerprint) || StunIsNullAddress(mapped) || !mappedPort || !integrityChecked) {
        memset(addr, 0, 16);
        return false;
    }
    memcpy(addr, mapped, 16);
    *port = mappedPort;
    return true;
}

bool StunReadErrorResponse(byte* packet, int len, const byte transaction[16], const char* password, int* code,
                           bool tolerant)
{
    *code = 0;
    ByteReader r(packet, packet && len > 0 ? (size_t)len : 0);
    StunHeader h;
    if (!readHeader(r, STUN_BINDING_ERROR, transaction, &h) || r.AtEnd()) return false;

    // The first ERROR-CODE decides, unchecked by an integrity that follows it; the rest of the
    // message is still walked for its layout and for unknown attributes.
    int found = -1;
    StunAttrReader a(packet, (size_t)len);
    int next;
    while ((next = a.Next()) > 0) {
        if (!bindingAttributeKnown(a.type)) return false;
        if (found >= 0) continue;
        if (a.type == STUN_ATTR_ERROR_CODE && a.length >= 4) {
            found = GetBe16(a.value + 2);
        }
        else if (a.type == STUN_ATTR_MESSAGE_INTEGRITY && a.length == STUN_HMAC_SIZE && password) {
            if (!integrityMatches(packet, a, h, password, tolerant)) return false;
        }
        else if (a.type == STUN_ATTR_FINGERPRINT && a.length == 4) {
            return false;
        }
    }
    if (next < 0 || found < 0) return false;
    *code = found;
    return true;
}
