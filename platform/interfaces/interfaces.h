#pragma once
// Stand-in for the system's list of network interfaces (getifaddrs): the host's real list,
// unless a test has set simulated interfaces, or the environment of the process had
// HUBLIO_LOCAL_ADDRESSES ("en0=127.0.0.2,en1=::1": name=address entries) at the first call.
// The list has the system's shape; free it with PlatformFreeInterfaces.
#include <ifaddrs.h>
#include <string>

// The name of the interface that the default route (IPv4) leaves through; false when there is
// none. Simulated interfaces have it go through the first one listed with an IPv4 address.
bool PlatformDefaultRouteInterface(std::string* name);

// 0 and a list (possibly null when there are none), or -1 with errno.
int PlatformGetInterfaces(ifaddrs** list);
void PlatformFreeInterfaces(ifaddrs* list);
