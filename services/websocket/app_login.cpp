#include "services/websocket/app_login.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "sdk/common/crypto/hash.h"
#include "sdk/common/text/str_hex.h"

const char appDefaultSessionKeyLabel[] = "hublio-websocket-session:";
static_assert(sizeof(appDefaultSessionKeyLabel) == 26, "the label has 25 characters");

const char* AppSessionKeyLabel()
{
    const char* set = getenv("HUBLIO_SESSION_KEY_LABEL");
    size_t n = set ? strlen(set) : 0;
    if (n != sizeof(appDefaultSessionKeyLabel) - 1 || set[n - 1] != ':') return appDefaultSessionKeyLabel;
    for (size_t i = 0; i < n; i++)
        if (set[i] < 0x20 || set[i] > 0x7e) return appDefaultSessionKeyLabel;
    return set;
}

namespace {

// SHA-256 hex of the parts, each but the first behind a colon; a null part is empty.
void JoinedDigest(std::initializer_list<const char*> parts, char* out)
{
    hash h;
    h.init(HASH_SHA256);
    bool first = true;
    for (const char* p : parts) {
        if (!first) h.update(":", 1);
        first = false;
        if (p) h.update(p, strlen(p));
    }
    byte digest[32];
    h.final(digest);
    str::bytes_to_hex(digest, sizeof(digest), out);
}

}

void AppLoginDigest(const char* app, const char* domain, const char* sip, const char* guid, const char* dn,
                    const char* info, const char* challenge, const char* password, char* out)
{
    if (info) JoinedDigest({app, domain, sip, guid, dn, info, challenge, password}, out);
    else JoinedDigest({app, domain, sip, guid, dn, challenge, password}, out);
}

void AppSessionKey(const char* challenge, const char* password, char* out)
{
    hash h;
    h.init(HASH_SHA256);
    const char* label = AppSessionKeyLabel();
    h.update(label, strlen(label));
    if (challenge) h.update(challenge, strlen(challenge));
    h.update(":", 1);
    if (password) h.update(password, strlen(password));
    byte digest[32];
    h.final(digest);
    str::bytes_to_hex(digest, sizeof(digest), out);
}

void AppKeyedHash(const char* a, const char* key, const char* b, char* out)
{
    JoinedDigest({a, key, b}, out);
}

bool AppDigestEqual(const char* expected, const char* received)
{
    if (!expected || !received || strlen(expected) != appDigestSize - 1 || strlen(received) != appDigestSize - 1)
        return false;
    unsigned diff = 0;
    for (size_t i = 0; i < appDigestSize - 1; i++) diff |= (unsigned char)(expected[i] ^ received[i]);
    return diff == 0;
}
