// Digest challenges come from servers. The parameters of a parsed challenge must come back
// when the client's Authorization value, written from them, is read the same way; the nonce
// count grows by one per value.
#include <cstdlib>
#include <string>

#include "sdk/common/http/http_digest.h"

namespace {

// The writer quotes realm, nonce and opaque and leaves the algorithm bare, without escapes.
bool Writable(const HTTPDigest& d)
{
    for (const std::string* s : {&d.realm, &d.nonce, &d.opaque})
        if (s->find('"') != std::string::npos) return false;
    return d.algorithm.find_first_of("\",") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text((const char*)data, size);
    HTTPDigest d;
    d.ParseChallenge(text.c_str());
    if (!d.HasNonce() || d.nonceCount != 0) abort();
    bool qop = d.hasQop && !d.qop.empty();
    for (int count = 1; count <= 2; count++) {
        std::string value = d.Authorization("GET", "/dir/index.html", "Mufasa", "Circle Of Life", "0a4f113b");
        if (d.nonceCount != count || value.compare(0, 7, "Digest ") != 0) abort();
        if (!Writable(d)) continue;
        HTTPDigest back;
        back.ParseChallenge(value.c_str() + 7);
        if (back.realm != d.realm || back.nonce != d.nonce || back.algorithm != d.algorithm) abort();
        if (back.hasOpaque != d.hasOpaque || back.opaque != d.opaque) abort();
        if (back.hasQop != qop || (qop && back.qop != "auth")) abort();
        std::string nc = count == 1 ? "nc=00000001" : "nc=00000002";
        if (qop != (value.size() > nc.size() && value.compare(value.size() - nc.size(), nc.size(), nc) == 0)) abort();
    }
    return 0;
}
