#pragma once
// The request that opens a tunnel through an HTTP proxy: "CONNECT authority HTTP/1.1" with the
// same authority in Host. An IPv6 literal stands in brackets there (RFC 3986 authority form), so
// that the proxy can tell its colons from the port's; a host given with its brackets keeps them.
#include <string>

#include "sdk/common/base/types.h"

// proxyAuthorization: the Proxy-Authorization value ("Basic ..."), or null for none.
// keepAlive adds "Proxy-Connection: keep-alive" for a tunnel that must outlive a 407.
std::string HTTPConnectRequest(const char* host, u16 port, const char* proxyAuthorization, bool keepAlive);
