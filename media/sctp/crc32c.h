#pragma once
// CRC-32C (Castagnoli), the SCTP checksum: reflected polynomial 0x82F63B78, initial value all
// ones, final inversion. Table-driven, four bytes per step.
#include <cstddef>

#include "sdk/common/base/types.h"

// Continues a CRC over data: Crc32c(0, d, n) is the CRC of d, and Crc32c(Crc32c(0, a, n), b, m)
// is the CRC of a followed by b.
u32 Crc32c(u32 crc, const byte* data, size_t len);
