#pragma once
// Stand-in for the system's list of network interfaces (getifaddrs): the host's real list,
// unless a test has set simulated interfaces, or the environment of the process had
// HUBLIO_LOCAL_ADDRESSES ("en0=127.0.0.2,en1=::1": name=address entries) at the first call.
// The list has the system's shape; free it with PlatformFreeInterfaces.
#include <ifaddrs.h>

// 0 and a list (possibly null when there are none), or -1 with errno.
int PlatformGetInterfaces(ifaddrs** list);
void PlatformFreeInterfaces(ifaddrs* list);
