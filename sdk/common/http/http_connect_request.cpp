#include "sdk/common/http/http_connect_request.h"

#include <cstring>

std::string HTTPConnectRequest(const char* host, u16 port, const char* proxyAuthorization, bool keepAlive)
{
    bool literal6 = strchr(host, ':') && host[0] != '[';
    std::string authority = literal6 ? std::string("[") + host + "]" : std::string(host);
    authority += ":" + std::to_string(port);
    std::string request = "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n";
    if (proxyAuthorization) request += std::string("Proxy-Authorization: ") + proxyAuthorization + "\r\n";
    if (keepAlive) request += "Proxy-Connection: keep-alive\r\n";
    return request + "\r\n";
}
