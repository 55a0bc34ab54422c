#pragma once
// Platform queries of the networking layer: the machine's usable local addresses and the
// proxies the system settings prescribe for a URL. Both are synchronous, return a new list
// that the caller deletes with DeleteList and then frees, and report no error: an empty (or
// loopback-only) list is the failure result.
#include "sdk/common/base/types.h"
#include "sdk/common/loop/vstd_list.h"

class LocalAddr : public vstd::listElement<LocalAddr> {
public:
    LocalAddr(const char* addr, bool usable, bool ipv6, bool vpn);
    ~LocalAddr() override;
    // Deletes every element; the caller then frees the list object.
    static void DeleteList(vstd::list<LocalAddr>* list);

    bool usable;
    bool ipv6;
    bool vpn;   // a VPN interface ("ppp0", "ipsec...", "IPSEC...")
    char* addr; // dotted quad, or IPv6 text without brackets
};

// Proxy types as the system numbers them.
enum : int {
    HTTP_PROXY_FTP = 1,
    HTTP_PROXY_HTTP = 2,
    HTTP_PROXY_HTTPS = 3,
    HTTP_PROXY_SOCKS = 4,
};

class HTTPProxy : public vstd::listElement<HTTPProxy> {
public:
    // Takes copies of the texts.
    HTTPProxy(const char* host, u16 port, int type, const char* user, const char* password);
    ~HTTPProxy() override;
    static void DeleteList(vstd::list<HTTPProxy>* list);

    char* host;      // never null or empty
    u16 port;        // 0 when the settings give none
    int type;
    char* user;      // null when none
    char* password;  // null when none; never logged
};

class INetwork {
public:
    // The IPv4 loopback first, then the usable addresses of the interfaces. Never null.
    static vstd::list<LocalAddr>* GetLocalAddresses();
    // The proxies for url in the system's order, auto-configuration results in place. Never
    // null; may block while the system evaluates its settings.
    static vstd::list<HTTPProxy>* GetHTTPProxies(const char* url);
    // Whether the interface is a VPN; notes ppp0 and interfaces ending in en0/EN0.
    static bool InterfaceClass(const char* name, bool* sawPpp0, bool* sawEn0);
};
