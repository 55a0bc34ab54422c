#pragma once
// The interface stand-in's list as "name address" texts, or {"failed"}.
#include <arpa/inet.h>

#include <string>
#include <vector>

#include "platform/interfaces/interfaces.h"

inline std::vector<std::string> Addresses()
{
    std::vector<std::string> out;
    ifaddrs* list = nullptr;
    if (PlatformGetInterfaces(&list) != 0) return {"failed"};
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr) continue;
        char text[64] = "";
        if (i->ifa_addr->sa_family == AF_INET) inet_ntop(AF_INET, &((sockaddr_in*)i->ifa_addr)->sin_addr, text, sizeof(text));
        else if (i->ifa_addr->sa_family == AF_INET6) inet_ntop(AF_INET6, &((sockaddr_in6*)i->ifa_addr)->sin6_addr, text, sizeof(text));
        else continue;
        out.push_back(std::string(i->ifa_name) + " " + text);
    }
    PlatformFreeInterfaces(list);
    return out;
}
