#pragma once
// Test controls of the interface list stand-in: simulated interfaces or a failing list in
// place of the host's real one.
#include <net/if.h>
#include <string>
#include <vector>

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
