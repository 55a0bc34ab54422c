#pragma once
// Base64 with the RFC 4648 alphabet, no line breaks.
#include "sdk/common/base/types.h"

// Each 3 bytes as 4 characters, the last group padded with "=", terminated
// (out holds 4 * ((len + 2) / 3) + 1). Returns the characters written.
int base64_encode(const byte* data, char* out, int len);
// Every 4 characters give up to 3 bytes; a character outside the alphabet repeats the
// previous value and each "=" drops one byte of its group. Stops at the terminator, at an
// incomplete group or before a group that does not fit in size - 1 bytes; terminated.
int base64_decode(const char* text, byte* out, int size);
