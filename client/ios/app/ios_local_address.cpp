#include "client/ios/app/ios_local_address.h"

#include <cstring>
#include <netinet/in.h>
#include <string>

#include "platform/interfaces/interfaces.h"

uint32_t ios_local_ipv4_address()
{
    // Whatever the route's interface is called: no interface name is built in.
    std::string name;
    if (!PlatformDefaultRouteInterface(&name)) return 0;
    ifaddrs* list = nullptr;
    if (PlatformGetInterfaces(&list) != 0) return 0;
    uint32_t address = 0;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || name != i->ifa_name) continue;
        uint32_t a = ((const sockaddr_in*)i->ifa_addr)->sin_addr.s_addr;
        if (a != 0) address = a;
    }
    PlatformFreeInterfaces(list);
    return address;
}
