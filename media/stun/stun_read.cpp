#include <cstring>

#include "media/stun/stun.h"
#include "media/stun/stun_wire.h"
#include "sdk/common/log/debug.h"

namespace {

const char* text(const char* s)
{
    return s ? s : "";
}

// Header test shared by the readers: type, length field and (when given) the transaction.
bool headerMatches(const byte* packet, int len, u16 type, const byte* transaction)
{
    if (!packet || len < STUN_HEADER_SIZE) return false;
    if (StunGet16(packet) != type || StunGet16(packet + 2) != len - STUN_HEADER_SIZE) return false;
    return !transaction || memcmp(packet + 4, transaction, 16) == 0;
}

bool usernameMatches(const StunAttrReader& a, const char* usr1, const char* usr2, bool tolerant)
{
    size_t l1 = strlen(usr1), l2 = strlen(usr2);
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
bool integrityMatches(byte* packet, int offset, int receivedLength, const char* password, bool tolerant,
                      byte computed[STUN_HMAC_SIZE])
{
    int keyLen = (int)strlen(password);
    if (StunIntegrityMatches(packet, offset, password, keyLen, computed)) return true;
    return tolerant && StunIntegrityMatchesPadded(packet, offset, receivedLength, password, keyLen, computed);
}

} // namespace

bool StunIsBindingMessage(const byte* packet, int len)
{
    if (!packet || len < 8) return false;
    u16 type = StunGet16(packet);
    if (type != STUN_BINDING_REQUEST && type != STUN_BINDING_RESPONSE && type != STUN_BINDING_ERROR) return false;
    if (StunGet16(packet + 2) != len - STUN_HEADER_SIZE) return false;
    if (StunGet16(packet + len - 8) == STUN_ATTR_FINGERPRINT && StunGet16(packet + len - 6) != 4) return false;
    return true;
}

int StunReadRequest(byte* packet, int len, const char* usr1, const char* usr2, const char* password,
                    byte transaction[16], u32* priority, bool* peerControlling, u64* tieBreaker, bool* useCandidate,
                    bool tolerant, u32* version)
{
    if (!headerMatches(packet, len, STUN_BINDING_REQUEST, nullptr)) return STUN_ERROR_BAD_REQUEST;
    memcpy(transaction, packet + 4, 16);
    if (len <= STUN_HEADER_SIZE) return STUN_ERROR_BAD_REQUEST;

    int receivedLength = len - STUN_HEADER_SIZE;
    bool userChecked = false, integrityChecked = false;
    u32 prio = 0;
    bool controlling = false, nominate = false;
    u64 tie = 0;
    byte computed[STUN_HMAC_SIZE];
    StunAttrReader a(packet, len);
    int r;
    while ((r = a.Next()) > 0) {
        if (a.type == STUN_ATTR_USERNAME) {
            if (!usernameMatches(a, text(usr1), text(usr2), tolerant)) return STUN_ERROR_UNAUTHORIZED;
            userChecked = true;
        }
        else if (a.type == STUN_ATTR_PRIORITY && a.length == 4) {
            prio = StunGet32(a.value);
        }
        else if (a.type == STUN_ATTR_USE_CANDIDATE && a.length == 0) {
            nominate = true;
        }
        else if ((a.type == STUN_ATTR_ICE_CONTROLLING || a.type == STUN_ATTR_ICE_CONTROLLED) && a.length == 8) {
            tie = (u64)StunGet32(a.value) << 32 | StunGet32(a.value + 4);
            controlling = a.type == STUN_ATTR_ICE_CONTROLLING;
        }
        else if (a.type == STUN_ATTR_VERSION && a.length == 4) {
            if (version) *version = StunGet32(a.value);
        }
        else if (a.type == STUN_ATTR_MESSAGE_INTEGRITY && a.length == STUN_HMAC_SIZE) {
            if (!integrityMatches(packet, a.offset, receivedLength, text(password), tolerant, computed))
                return STUN_ERROR_UNAUTHORIZED;
            integrityChecked = true;
        }
        else if (a.type == STUN_ATTR_FINGERPRINT && a.length == 4) {
            if (!StunFingerprintMatches(packet, a.offset)) return STUN_ERROR_BAD_REQUEST;
            break;
        }
    }
    if (r < 0 || !userChecked || !integrityChecked) return STUN_ERROR_BAD_REQUEST;
    *priority = prio;
    *peerControlling = controlling;
    *tieBreaker = tie;
    *useCandidate = nominate;
    return 0;
}

bool IceStun::readResponse(byte* packet, int len, const char* password, const byte transaction[16], byte addr[16],
                           u16* port, bool tolerant)
{
    if (!headerMatches(packet, len, STUN_BINDING_RESPONSE, transaction)) return false;

    int receivedLength = len - STUN_HEADER_SIZE;
    byte mapped[16] = {};
    u16 mappedPort = 0;
    bool integrityChecked = !password;
    bool fingerprint = false;
    byte computed[STUN_HMAC_SIZE];
    StunAttrReader a(packet, len);
    int r;
    while ((r = a.Next()) > 0) {
        if (a.type == STUN_ATTR_MAPPED_ADDRESS && a.length >= 8) {
            StunReadAddress(a.value, a.length, nullptr, mapped, &mappedPort);
        }
        else if (a.type == STUN_ATTR_XOR_MAPPED_ADDRESS && a.length >= 8) {
            StunReadAddress(a.value, a.length, transaction, mapped, &mappedPort);
        }
        else if (a.type == STUN_ATTR_MESSAGE_INTEGRITY && a.length == STUN_HMAC_SIZE && password) {
            if (!integrityMatches(packet, a.offset, receivedLength, password, tolerant, computed)) {
                Debug* d = Debug::Instance();
                d->HexDump(packet, (size_t)len);
                int fill = tolerant ? (64 - a.offset % 64) % 64 : 0;
                d->Printf("IceStun::readResponse SHA1 failed at %d pwdLen=%d pad=%d len=%d", a.offset,
                          (int)strlen(password), fill, a.offset + fill);
                d->HexDump(computed, sizeof(computed));
                return false;
            }
            integrityChecked = true;
        }
        else if (a.type == STUN_ATTR_FINGERPRINT && a.length == 4) {
            if (!StunFingerprintMatches(packet, a.offset)) {
                memset(addr, 0, 16);
                return false;
            }
            fingerprint = true;
            break;
        }
    }
    if (r < 0 || (password && !fingerprint) || StunIsNullAddress(mapped) || !mappedPort || !integrityChecked) {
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
    if (!headerMatches(packet, len, STUN_BINDING_ERROR, transaction) || len <= STUN_HEADER_SIZE) return false;

    int receivedLength = len - STUN_HEADER_SIZE;
    byte computed[STUN_HMAC_SIZE];
    StunAttrReader a(packet, len);
    while (a.Next() > 0) {
        if (a.type == STUN_ATTR_ERROR_CODE && a.length >= 4) {
            *code = StunGet16(a.value + 2);
            return true;
        }
        if (a.type == STUN_ATTR_MESSAGE_INTEGRITY && a.length == STUN_HMAC_SIZE && password) {
            if (!integrityMatches(packet, a.offset, receivedLength, password, tolerant, computed)) return false;
        }
        else if (a.type == STUN_ATTR_FINGERPRINT && a.length == 4) {
            return false;
        }
    }
    return false;
}
// TEMPORARY STUB
int StunParseRequest(const byte* packet, int len, const char* usr1, const char* usr2, const char* password,
                     bool tolerant, StunRequest* out)
{
    memset(out, 0, sizeof(*out));
    return StunReadRequest((byte*)packet, len, usr1, usr2, password, out->transaction, &out->priority, &out->peerControlling, &out->tieBreaker, &out->useCandidate, tolerant, nullptr);
}
byte* StunBuildUnknownAttributesResponse(const byte transaction[16], const u16* types, int count, const char* password,
                                         bool legacy, int* len)
{
    return StunBuildErrorResponse(transaction, 0x0414, password, legacy, len);
}
