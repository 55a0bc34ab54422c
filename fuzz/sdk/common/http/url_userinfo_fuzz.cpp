// User information in URLs: the client takes user and password from the URL, percent-decoded,
// when none are given, and answers a Basic challenge with them.
//
// Byte 0 picks the mode. Bit 0 clear: the rest is any URL (names resolve to 127.0.0.1); the
// Basic answer must carry the URL's user and password as the client decodes them, or there is
// none when either is missing. Bit 0 set: the rest is "user\npassword", written into the URL by
// the product's URL encoding (%E); the answer must carry them unchanged.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/sdk/common/http/http_fuzz_client.h"
#include "sdk/common/http/url.h"
#include "sdk/common/text/base64.h"
#include "sdk/common/text/str_format.h"
#include "sdk/common/text/str_hex.h"

namespace {

std::string Decoded(const UrlSpan& span)
{
    std::string s(span.begin ? span.begin : "", span.length());
    s.resize((size_t)str::url_decode_inplace(s.data()));
    return s;
}

std::string Encoded(const std::string& text)
{
    std::vector<char> out(3 * text.size() + 1);
    str_snprintf(out.data(), (int)out.size(), "%*.*E", (int)(3 * text.size()), (int)text.size(), text.c_str());
    return out.data();
}

// The user and password of the Basic answer the client sends to a challenge; false when it
// sends none.
bool Answer(const std::string& url, std::string* credentials)
{
    IoMux* mux = FuzzLoop();
    FuzzLog log;
    FakeSocketProvider provider;
    FuzzDns dns(mux);
    FuzzHttpUser user;
    IHTTPClient* client = IHTTPClient::Create(mux, &provider, nullptr, &user, &log, &dns, nullptr);
    client->Connect(url.c_str(), nullptr, nullptr, 4);
    bool answered = false;
    ScriptedPeer peer;
    peer.onRequest = [&](FakeSocket*, const FuzzRequest& r) {
        std::vector<std::string> values = r.Values("Authorization");
        if (values.empty()) return;
        if (values.size() > 1 || values[0].compare(0, 6, "Basic ") != 0) abort();
        std::vector<byte> plain(values[0].size());
        int n = base64_decode(values[0].c_str() + 6, plain.data(), (int)plain.size());
        credentials->assign((const char*)plain.data(), n > 0 ? (size_t)n : 0);
        answered = true;
    };
    peer.Run(mux, provider, user, client,
             {"HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"r\"\r\nContent-Length: 0\r\n\r\n",
              "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"});
    delete client;
    return answered;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Basic credentials are cut to 1023 characters; the input stays below.
    if (size < 1 || size > 300) return 0;
    std::string rest;
    for (size_t i = 1; i < size; i++)
        if (data[i]) rest += (char)data[i];
    std::string credentials;
    if (data[0] & 1) {
        size_t nl = rest.find('\n');
        std::string name = rest.substr(0, nl), password = nl == std::string::npos ? "" : rest.substr(nl + 1);
        bool answered = Answer("http://" + Encoded(name) + ":" + Encoded(password) + "@127.0.0.1:8/r", &credentials);
        if (answered != (!name.empty() && !password.empty())) abort();
        if (answered && credentials != name + ":" + password) abort();
        return 0;
    }
    if (rest.empty()) return 0;  // a programming error, asserted
    UrlParts parts;
    bool parsed = UrlParse(&parts, rest.c_str());
    std::string name = parsed ? Decoded(parts.user) : "", password = parsed ? Decoded(parts.password) : "";
    bool answered = Answer(rest, &credentials);
    if (answered && (name.empty() || password.empty() || credentials != name + ":" + password)) abort();
    return 0;
}
