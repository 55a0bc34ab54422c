#include "sdk/common/http/http_digest.h"

#include <cstdio>
#include <cstring>

#include "sdk/common/crypto/hash.h"
#include "sdk/common/crypto/random.h"
#include "sdk/common/http/http_auth.h"
#include "sdk/common/text/str_compare.h"
#include "sdk/common/text/str_hex.h"
#include "sdk/common/text/str_null.h"

namespace {

// Lower-case hexadecimal MD5 of the pieces joined by ":".
std::string Md5Hex(std::initializer_list<std::string_view> pieces)
{
    hash md5;
    md5.init(HASH_MD5);
    bool first = true;
    for (std::string_view p : pieces) {
        if (!first) md5.update(":", 1);
        md5.update(p.data(), p.size());
        first = false;
    }
    byte digest[16];
    md5.final(digest);
    char hex[33];
    str::bytes_to_hex(digest, sizeof(digest), hex);
    return hex;
}

} // namespace

HTTPDigest::HTTPDigest()
{
    Reset();
}

void HTTPDigest::Reset()
{
    nonceCount = 0;
    nonce.clear();
    opaque.clear();
    qop.clear();
    realm.clear();
    algorithm.clear();
    hasOpaque = hasQop = false;
    challenged = false;
}

bool HTTPDigest::ReadChallenge(HTTPLib::HTTPParser* response)
{
    const char* value = HTTPAuthChallenge(response, "WWW-Authenticate", "Digest");
    if (!value) return false;
    // After "Digest" and its blank.
    ParseChallenge(strlen(value) > 7 ? value + 7 : "");
    return true;
}

void HTTPDigest::ParseChallenge(const char* p)
{
    Reset();
    challenged = true;
    while (*p == ' ') p++;
    for (;;) {
        const char* eq = strchr(p, '=');
        if (!eq) break;
        std::string_view name(p, (size_t)(eq - p));
        const char* v = eq + 1;
        const char* end;
        const char* next;
        if (*v == '"') {
            v++;
            end = strchr(v, '"');
            next = end ? end + 1 : v + strlen(v);
            if (!end) end = next;
        }
        else {
            end = strchr(v, ',');
            if (!end) end = v + strlen(v);
            next = end;
        }
        std::string_view value(v, (size_t)(end - v));
        if (!value.empty() && value.back() == '"') value.remove_suffix(1);
        while (*next == ',' || *next == ' ') next++;
        p = next;
        if (name == "realm") realm = value;
        else if (name == "nonce") nonce = value;
        else if (name == "qop") {
            qop = value;
            hasQop = true;
        }
        else if (name == "opaque") {
            opaque = value;
            hasOpaque = true;
        }
        else if (name == "algorithm") algorithm = value;
    }
}

std::string HTTPDigest::Authorization(const char* method, const char* uri, const char* user, const char* password,
                                      const char* cnonce)
{
    nonceCount++;
    char randomCnonce[17];
    if (!cnonce) {
        snprintf(randomCnonce, sizeof(randomCnonce), "%08x%08x", (unsigned)random_number(), (unsigned)random_number());
        cnonce = randomCnonce;
    }
    char nc[9];
    snprintf(nc, sizeof(nc), "%08x", (unsigned)nonceCount);
    std::string ha1 = Md5Hex({str_or_empty(user), realm, str_or_empty(password)});
    if (!str::ascii_casecmp(algorithm.c_str(), "MD5-sess")) ha1 = Md5Hex({ha1, nonce, cnonce});
    std::string ha2 = Md5Hex({str_or_empty(method), str_or_empty(uri)});
    bool withQop = hasQop && !qop.empty();
    std::string response = withQop ? Md5Hex({ha1, nonce, nc, cnonce, "auth", ha2}) : Md5Hex({ha1, nonce, ha2});

    std::string value = "Digest username=\"";
    value += str_or_empty(user);
    value += "\",realm=\"" + realm + "\",nonce=\"" + nonce + "\",uri=\"" + str_or_empty(uri) + "\",algorithm=" + algorithm +
             ",cnonce=\"" + cnonce + "\",response=\"" + response + "\"";
    if (hasOpaque) value += ",opaque=\"" + opaque + "\"";
    if (withQop) value += std::string(",qop=auth,nc=") + nc;
    return value;
}
