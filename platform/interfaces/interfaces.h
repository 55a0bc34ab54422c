#pragma once
// Stand-in for the system's list of network interfaces (getifaddrs): the host's real list,
// unless a test has set simulated interfaces. The list has the system's shape; free it with
// PlatformFreeInterfaces.
#include <ifaddrs.h>
#include <net/if.h>
#include <string>
#include <vector>

// 0 and a list (possibly null when there are none), or -1 with errno.
int PlatformGetInterfaces(ifaddrs** list);
void PlatformFreeInterfaces(ifaddrs* list);

struct PlatformInterface {
    std::string name;         // "lo0", "en0"
    std::string address;      // numeric IPv4 or IPv6 text
    unsigned scopeId = 0;     // IPv6 scope
    unsigned flags = IFF_UP;  // IFF_...
    std::string netmask;      // numeric text of the address's family, empty for none
    std::string destination;  // broadcast or point-to-point peer, empty for none
};
// From now on PlatformGetInterfaces reports exactly these.
void PlatformSetInterfaces(const std::vector<PlatformInterface>& interfaces);
// From now on PlatformGetInterfaces fails with ENOMEM, as getifaddrs can.
void PlatformFailInterfaces();
// Back to the host's real list.
void PlatformUseRealInterfaces();
