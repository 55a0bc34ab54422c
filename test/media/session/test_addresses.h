#pragma once
// The IPv4 addresses that the local-address stand-in reports as usable, without 127.0.0.1
// (the media tests use 127.0.0.2 and 127.0.0.3, never the machine's own addresses).
#include <cstring>
#include <string>
#include <vector>

#include "sdk/common/dns/network.h"

inline std::vector<std::string> MediaTestAddresses()
{
    std::vector<std::string> out;
    vstd::list<LocalAddr>* list = INetwork::GetLocalAddresses();
    for (LocalAddr* a = list->first; a; a = a->next)
        if (a->usable && !a->ipv6 && strcmp(a->addr, "127.0.0.1")) out.push_back(a->addr);
    LocalAddr::DeleteList(list);
    delete list;
    return out;
}
