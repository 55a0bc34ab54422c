#pragma once
// The size line in front of each chunk of a chunked body: hexadecimal digits, then optionally
// white space and extensions after a ";" (which are ignored).
#include <cstddef>

#include "sdk/common/base/types.h"

// line holds the text before the CR LF. False for a line that does not start with a digit, for
// another character behind the digits, and for a size that needs more than 64 bits.
bool HTTPChunkSize(const char* line, size_t len, u64* size);
