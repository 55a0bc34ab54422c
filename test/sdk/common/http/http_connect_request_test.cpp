// The CONNECT request of both tunnel users: the HTTP client's and TURN over TCP's.
#include <gtest/gtest.h>

#include "sdk/common/http/http_connect_request.h"

namespace {

TEST(HttpConnectRequest, AuthorityInRequestLineAndHost)
{
    struct Case {
        const char* name;
        const char* host;
        u16 port;
        const char* credentials;
        bool keepAlive;
        const char* request;
    } cases[] = {
        {"name", "turn.example", 3478, nullptr, true,
         "CONNECT turn.example:3478 HTTP/1.1\r\nHost: turn.example:3478\r\nProxy-Connection: keep-alive\r\n\r\n"},
        {"IPv4 with credentials", "10.0.0.1", 443, "Basic dTpw", true,
         "CONNECT 10.0.0.1:443 HTTP/1.1\r\nHost: 10.0.0.1:443\r\nProxy-Authorization: Basic dTpw\r\n"
         "Proxy-Connection: keep-alive\r\n\r\n"},
        {"plain", "www.example", 443, nullptr, false, "CONNECT www.example:443 HTTP/1.1\r\nHost: www.example:443\r\n\r\n"},
        // RFC 3986 3.2.2: an IPv6 literal in an authority is enclosed in brackets.
        {"IPv6 loopback", "::1", 3478, nullptr, true,
         "CONNECT [::1]:3478 HTTP/1.1\r\nHost: [::1]:3478\r\nProxy-Connection: keep-alive\r\n\r\n"},
        {"IPv6 with credentials", "2001:db8::7", 8443, "Basic dTpw", false,
         "CONNECT [2001:db8::7]:8443 HTTP/1.1\r\nHost: [2001:db8::7]:8443\r\nProxy-Authorization: Basic dTpw\r\n\r\n"},
        {"IPv6 already bracketed", "[::1]", 3478, nullptr, false, "CONNECT [::1]:3478 HTTP/1.1\r\nHost: [::1]:3478\r\n\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(HTTPConnectRequest(c.host, c.port, c.credentials, c.keepAlive), c.request) << c.name;
}

} // namespace
