#pragma once
// The machine's own IPv4 address as the delegate's network monitoring compares it: the last
// non-zero IPv4 address of the interface that the default route leaves through (the simulated
// interfaces of HUBLIO_LOCAL_ADDRESSES when set). Any thread.
#include <cstdint>

// Network byte order (first octet in the lowest byte), or 0 when there is none.
uint32_t ios_local_ipv4_address();
