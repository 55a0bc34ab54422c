// The proxies for a URL from the system's settings.
#include <cstring>
#include <string>
#include <vector>

#include "platform/proxy/proxy_settings.h"
#include "sdk/common/dns/network.h"

namespace {

// The system hands its texts over through a buffer of this size; a longer one counts as absent.
constexpr size_t textBuffer = 4096;

bool Convert(const std::optional<std::string>& value, char* out)
{
    if (!value || value->size() + 1 > textBuffer || memchr(value->data(), 0, value->size())) return false;
    memcpy(out, value->c_str(), value->size() + 1);
    return true;
}

int ListedType(PlatformProxyType t)
{
    switch (t) {
    case PlatformProxyType::socks: return HTTP_PROXY_SOCKS;
    case PlatformProxyType::https: return HTTP_PROXY_HTTPS;
    case PlatformProxyType::http: return HTTP_PROXY_HTTP;
    case PlatformProxyType::ftp: return HTTP_PROXY_FTP;
    default: return 0;
    }
}

void Append(vstd::list<HTTPProxy>* list, const PlatformProxy& p)
{
    int type = ListedType(p.type);
    if (!type) return;
    static thread_local char host[textBuffer], user[textBuffer], password[textBuffer];
    if (!Convert(p.host, host) || !host[0]) return;
    bool hasUser = Convert(p.user, user);
    bool hasPassword = Convert(p.password, password);
    u16 port = p.port ? (u16)(int)*p.port : 0;
    list->push_back(new HTTPProxy(host, port, type, hasUser ? user : nullptr, hasPassword ? password : nullptr));
}

// ws://... and wss://... (any case) are looked up as http:// and https://.
std::string LookupUrl(const char* url)
{
    if ((url[0] == 'w' || url[0] == 'W') && (url[1] == 's' || url[1] == 'S')) {
        const char* rest = url + 2;
        if (*rest == 's' || *rest == 'S') rest++;
        if (!strncmp(rest, "://", 3)) return std::string("http") + (url + 2);
    }
    return url;
}

}  // namespace

vstd::list<HTTPProxy>* INetwork::GetHTTPProxies(const char* url)
{
    vstd::list<HTTPProxy>* list = new vstd::list<HTTPProxy>();
    std::string target = LookupUrl(url);
    std::vector<PlatformProxy> proxies;
    if (!PlatformCopyProxiesForURL(target.c_str(), &proxies)) return list;
    for (const PlatformProxy& p : proxies) {
        if (p.type == PlatformProxyType::autoConfigurationUrl) {
            static thread_local char script[textBuffer];
            if (!Convert(p.autoConfigurationUrl, script)) continue;
            std::vector<PlatformProxy> yielded;
            if (!PlatformCopyProxiesForAutoConfigurationScript(script, target.c_str(), &yielded)) continue;
            for (const PlatformProxy& q : yielded) Append(list, q);
            continue;
        }
        Append(list, p);
    }
    return list;
}
