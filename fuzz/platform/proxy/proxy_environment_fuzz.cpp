// Proxy settings from the environment (http_proxy, https_proxy, no_proxy) are outside input.
//
// Byte 0 picks the mode. Bit 0 clear: the rest is "proxy\nno_proxy\nurl" as given, with the
// variables in lower case or (bit 1) upper case, the proxy for https (bit 2) or http. Bit 0 set:
// a proxy URL is written from "user\npassword\nhost\nport\nurl host" with the user information
// percent-encoded, and must be read back as written, also through the client's proxy list;
// bits 1 to 5 choose the scheme prefix, a bracketed address, a final slash and which no_proxy
// entry is set.
#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/proxy/proxy_environment.h"
#include "platform/proxy/proxy_settings_testing.h"
#include "sdk/common/dns/network.h"

namespace {

std::vector<std::string> Fields(const uint8_t* data, size_t size, size_t count)
{
    std::vector<std::string> fields(count);
    size_t f = 0;
    for (size_t i = 0; i < size; i++) {
        if (data[i] == '\n' && f + 1 < count) f++;
        else if (data[i]) fields[f] += (char)data[i];  // the environment holds no NUL
    }
    return fields;
}

void Clear()
{
    for (const char* v : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "no_proxy", "NO_PROXY"}) unsetenv(v);
}

bool IsProxyType(PlatformProxyType t)
{
    return t == PlatformProxyType::http || t == PlatformProxyType::https || t == PlatformProxyType::socks;
}

void ParseAnything(uint8_t mode, const std::vector<std::string>& f)
{
    bool upper = mode & 2, secure = mode & 4;
    setenv(secure ? (upper ? "HTTPS_PROXY" : "https_proxy") : (upper ? "HTTP_PROXY" : "http_proxy"), f[0].c_str(), 1);
    setenv(upper ? "NO_PROXY" : "no_proxy", f[1].c_str(), 1);
    std::string url = (secure ? "https://" : "http://") + f[2];
    std::vector<PlatformProxy> got = PlatformEnvironmentProxies(url.c_str());
    if (got.size() != 1) abort();
    const PlatformProxy& p = got[0];
    if (p.type == PlatformProxyType::none) {
        if (p.host || p.port || p.user || p.password) abort();
        return;
    }
    if (!IsProxyType(p.type) || !p.host) abort();
    if (p.port && (*p.port < 1 || *p.port > 65535)) abort();
    if (p.password && !p.user) abort();
    // Decoding never makes the user information longer.
    if ((p.user ? p.user->size() : 0) + (p.password ? p.password->size() : 0) > f[0].size()) abort();
}

std::string PercentEncode(const std::string& s)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += (char)c;
        }
        else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Letters, digits, dots and hyphens only; never empty.
std::string HostName(const std::string& seed, const char* fallback)
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789.-";
    std::string host;
    for (unsigned char c : seed) host += alphabet[c % (sizeof(alphabet) - 1)];
    return host.empty() ? fallback : host;
}

std::string Upper(std::string s)
{
    for (char& c : s) c = (char)toupper((unsigned char)c);
    return s;
}

void RoundTrip(uint8_t mode, const std::vector<std::string>& f)
{
    const std::string& user = f[0];
    const std::string& password = f[1];
    std::string host = HostName(f[2], "proxy");
    std::string hostText = host;
    if (mode & 2) {
        byte a[16] = {};
        memcpy(a, f[2].data(), f[2].size() < 16 ? f[2].size() : 16);
        char text[INET6_ADDRSTRLEN];
        inet_ntop(AF_INET6, a, text, sizeof(text));
        host = text;
        hostText = "[" + host + "]";
    }
    unsigned port = 1 + (f[3].empty() ? 3127u : ((unsigned char)f[3][0] << 8 | (unsigned char)f[3].back()) % 65535);
    std::string value = (mode & 1) ? "http://" : "";
    bool withUser = !user.empty() || !password.empty();
    if (withUser) value += PercentEncode(user) + ":" + PercentEncode(password) + "@";
    value += hostText + ":" + std::to_string(port) + ((mode & 4) ? "/" : "");
    setenv("http_proxy", value.c_str(), 1);

    // no_proxy: nothing, the URL's host in capitals, its parent domain with a leading dot, or
    // the host's end cut inside a label (which must not match).
    std::string urlHost = HostName(f[4], "www.example");
    std::string parent = urlHost.find('.') == std::string::npos ? "" : urlHost.substr(urlHost.find('.'));
    int entry = (mode >> 3) & 3;
    bool bypass = false;
    if (entry == 1) {
        setenv("no_proxy", ("x.invalid, " + Upper(urlHost)).c_str(), 1);
        bypass = true;
    }
    else if (entry == 2 && parent.size() > 1 && parent.back() != '.') {
        setenv("no_proxy", parent.c_str(), 1);
        bypass = true;
    }
    else if (entry == 3 && urlHost.size() > 1 && urlHost[0] != '.' && urlHost[1] != '.') {
        setenv("no_proxy", urlHost.substr(1).c_str(), 1);
    }
    std::string url = "http://" + urlHost + "/";

    std::vector<PlatformProxy> got = PlatformEnvironmentProxies(url.c_str());
    if (got.size() != 1) abort();
    const PlatformProxy& p = got[0];
    if (bypass) {
        if (p.type != PlatformProxyType::none) abort();
        return;
    }
    if (p.type != PlatformProxyType::http || p.host != host || p.port != (long)port) abort();
    if (withUser ? (p.user != user || p.password != password) : (p.user || p.password)) abort();

    // The client's list carries the same entry.
    PlatformUseEnvironmentProxies();
    vstd::list<HTTPProxy>* list = INetwork::GetHTTPProxies(url.c_str());
    HTTPProxy* e = list->first;
    if (!e || e->next || e->type != HTTP_PROXY_HTTP || e->host != host || e->port != port) abort();
    if (withUser && (!e->user || !e->password || e->user != user || e->password != password)) abort();
    HTTPProxy::DeleteList(list);
    delete list;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 4096) return 0;
    Clear();
    if (data[0] & 1) RoundTrip(data[0] >> 1, Fields(data + 1, size - 1, 5));
    else ParseAnything(data[0], Fields(data + 1, size - 1, 3));
    Clear();
    return 0;
}
