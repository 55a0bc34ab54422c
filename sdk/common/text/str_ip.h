#pragma once
// IP addresses as text. An address is 16 bytes in network order; IPv4 is kept IPv4-mapped
// (ten zero bytes, two 0xFF bytes, the four IPv4 bytes).
#include "sdk/common/base/types.h"

namespace str {

struct ip_addr {
    byte b[16];
};

// "NULL" for a null address; IPv4-mapped as a dotted quad; any other as IPv6 text with the
// first run of zero groups compressed, in "[" "]" when brackets is set. Terminated when size > 0;
// returns the characters written.
int ip_to_text(char* out, unsigned size, const byte* addr, bool brackets);

// Reads an IPv4 or IPv6 address, optionally in brackets and with "/prefix" (128 when none).
// *end is the first character after it; on failure *end is text and the address all zero.
ip_addr text_to_ip(const char* text, const char** end, u16* prefix);

}  // namespace str
