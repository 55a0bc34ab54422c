#pragma once
// CRC-32 of IEEE 802.3 (reflected, polynomial 0xEDB88320), as used by STUN FINGERPRINT.
#include "sdk/common/base/types.h"

// Continues crc over data: Crc32(0, d, n) is the CRC of d, and
// Crc32(Crc32(0, a, n), b, m) is the CRC of a followed by b.
u32 Crc32(u32 crc, const byte* data, int len);
