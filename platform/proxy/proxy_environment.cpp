#include "platform/proxy/proxy_environment.h"

#include <cctype>
#include <cstdlib>
#include <string>
#include <strings.h>

#include "sdk/common/text/str_percent.h"

namespace {

const char* Variable(const char* lower, const char* upper)
{
    const char* v = getenv(lower);
    if (!v || !*v) v = getenv(upper);
    return v && *v ? v : nullptr;
}

std::string Lower(std::string s)
{
    for (char& c : s) c = (char)tolower((unsigned char)c);
    return s;
}

// scheme and host of a URL, lower case; the host without brackets.
void SplitUrl(const std::string& url, std::string* scheme, std::string* host)
{
    size_t colon = url.find("://");
    *scheme = colon == std::string::npos ? "" : Lower(url.substr(0, colon));
    size_t start = colon == std::string::npos ? 0 : colon + 3;
    size_t end = url.find_first_of("/?#", start);
    std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    size_t at = authority.rfind('@');
    if (at != std::string::npos) authority = authority.substr(at + 1);
    if (!authority.empty() && authority[0] == '[') {
        size_t close = authority.find(']');
        *host = Lower(authority.substr(1, close == std::string::npos ? std::string::npos : close - 1));
        return;
    }
    *host = Lower(authority.substr(0, authority.find(':')));
}

bool Bypassed(const std::string& host)
{
    const char* list = Variable("no_proxy", "NO_PROXY");
    if (!list) return false;
    std::string all(list);
    size_t pos = 0;
    while (pos <= all.size()) {
        size_t comma = all.find(',', pos);
        std::string entry = all.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        pos = comma == std::string::npos ? all.size() + 1 : comma + 1;
        size_t b = entry.find_first_not_of(" \t"), e = entry.find_last_not_of(" \t");
        if (b == std::string::npos) continue;
        entry = Lower(entry.substr(b, e - b + 1));
        if (entry == "*") return true;
        if (entry[0] == '.') entry = entry.substr(1);
        if (host == entry) return true;
        if (host.size() > entry.size() && host.compare(host.size() - entry.size(), entry.size(), entry) == 0 &&
            host[host.size() - entry.size() - 1] == '.')
            return true;
    }
    return false;
}

// [scheme://][user[:password]@]host[:port][/]
PlatformProxy ParseProxy(const std::string& value, PlatformProxyType type)
{
    PlatformProxy p;
    p.type = type;
    std::string rest = value;
    size_t sep = rest.find("://");
    if (sep != std::string::npos) {
        std::string scheme = Lower(rest.substr(0, sep));
        if (scheme.compare(0, 5, "socks") == 0) p.type = PlatformProxyType::socks;
        rest = rest.substr(sep + 3);
    }
    rest = rest.substr(0, rest.find_first_of("/?#"));
    size_t at = rest.rfind('@');
    if (at != std::string::npos) {
        std::string userinfo = rest.substr(0, at);
        rest = rest.substr(at + 1);
        size_t colon = userinfo.find(':');
        p.user = *str::percent_decode(userinfo.substr(0, colon), str::PercentMode::Lenient);
        if (colon != std::string::npos)
            p.password = *str::percent_decode(userinfo.substr(colon + 1), str::PercentMode::Lenient);
    }
    std::string port;
    if (!rest.empty() && rest[0] == '[') {
        size_t close = rest.find(']');
        p.host = rest.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        if (close != std::string::npos && close + 1 < rest.size() && rest[close + 1] == ':') port = rest.substr(close + 2);
    }
    else {
        size_t colon = rest.rfind(':');
        p.host = rest.substr(0, colon);
        if (colon != std::string::npos) port = rest.substr(colon + 1);
    }
    // Digits only and within 1 to 65535: anything else is no port.
    if (!port.empty() && port.size() <= 5 && port.find_first_not_of("0123456789") == std::string::npos) {
        long v = strtol(port.c_str(), nullptr, 10);
        if (v >= 1 && v <= 65535) p.port = v;
    }
    return p;
}

}  // namespace

std::vector<PlatformProxy> PlatformEnvironmentProxies(const char* url)
{
    std::string scheme, host;
    SplitUrl(url, &scheme, &host);
    const char* value = nullptr;
    PlatformProxyType type = PlatformProxyType::none;
    if (scheme == "https") {
        value = Variable("https_proxy", "HTTPS_PROXY");
        type = PlatformProxyType::https;
    }
    else if (scheme == "http") {
        value = Variable("http_proxy", "HTTP_PROXY");
        type = PlatformProxyType::http;
    }
    if (!value || Bypassed(host)) return {PlatformProxy()};
    return {ParseProxy(value, type)};
}
