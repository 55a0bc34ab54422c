// Connect and Bind address texts of the IP sockets: split into host and port within the fixed
// buffer, whatever the length, and parsed in the socket's family.
#include <cstdlib>
#include <cstring>
#include <string>

#include "sdk/common/socket/socket_address.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    for (bool ipv6 : {false, true}) {
        SocketAddressText parts;
        bool ok = ipv6 ? SocketSplitIPv6(text.c_str(), 7, &parts) : SocketSplitIPv4(text.c_str(), 7, &parts);
        if (strlen(parts.host) >= socketAddressTextSize) abort();
        if (!ok) continue;
        if (!parts.hasPort && parts.port != 7) abort();
        sockaddr_storage sa;
        if (!SocketMakeAddress(ipv6, parts.host, parts.port, &sa)) continue;
        // A parsed address prints and parses back to itself.
        char back[64];
        u16 port;
        if (!SocketAddressToText(&sa, back, sizeof(back), &port) || port != parts.port) abort();
        sockaddr_storage again;
        if (!SocketMakeAddress(ipv6, back, port, &again) || memcmp(&sa, &again, sizeof(sa)) != 0) abort();
    }
    return 0;
}
