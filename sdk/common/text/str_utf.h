#pragma once
// Conversions between UTF-8, UCS-2 and Latin-1 into caller buffers. A null input is empty.
#include "sdk/common/base/types.h"

namespace str {

// Decodes 1- to 3-byte UTF-8 characters into at most max units; any other sequence is
// skipped with all following bytes from 0x80 up to the next ASCII byte. No terminator.
unsigned utf8_to_ucs2(const char* utf8, u16* out, unsigned max);
// utf8_to_ucs2 into size - 1 units, then a 0 unit.
int to_ucs2(const char* utf8, u16* out, int size);
// UCS-2 up to the 0 unit as UTF-8; stops before a unit that does not fit in size - 1 bytes;
// terminated when size > 0. Returns the bytes written.
unsigned from_ucs2(const u16* in, char* out, unsigned size);
// The same for exactly n units (a 0 unit becomes a 0 byte).
unsigned n_from_ucs2(const u16* in, int n, char* out, unsigned size);
// Each byte as one unit, up to the terminator or len units. No terminator.
int latin1_to_ucs2(const char* in, u16* out, int len);
// Units before the 0 unit, at most max.
int ucs2_len(const u16* s, int max);

}
