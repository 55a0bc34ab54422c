#pragma once
// DES key bytes as NTLM and LAN Manager make them.
#include "sdk/common/base/types.h"

// Spreads 7 key bytes (56 bits) over 8, 7 bits in the high bits of each; parity not yet set.
void des_key_spread56(const byte* in7, byte* out8);
