#pragma once
// Stand-in for the system's proxy settings: the proxies to use for a URL, in order, each a
// record of the keys the system's proxy dictionaries carry (a key that is missing is absent
// here too). On this platform the settings come from the environment (http_proxy, https_proxy,
// no_proxy and their upper-case forms) unless a test has set a list. A proxy auto-configuration
// script is never fetched or run: its result is what a test has set, else nothing.
#include <optional>
#include <string>
#include <vector>

enum class PlatformProxyType { none, ftp, http, https, socks, autoConfigurationUrl, other };

struct PlatformProxy {
    PlatformProxyType type = PlatformProxyType::none;
    std::optional<std::string> host;
    std::optional<long> port;
    std::optional<std::string> user;
    std::optional<std::string> password;
    std::optional<std::string> autoConfigurationUrl;  // with type autoConfigurationUrl
};

// The proxies for url; false when the system gives no answer at all.
bool PlatformCopyProxiesForURL(const char* url, std::vector<PlatformProxy>* proxies);
// What the script at scriptUrl yields for url; false when its evaluation yields nothing.
bool PlatformCopyProxiesForAutoConfigurationScript(const char* scriptUrl, const char* url,
                                                   std::vector<PlatformProxy>* proxies);
