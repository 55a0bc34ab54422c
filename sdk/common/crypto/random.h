#pragma once
// Random values for identifiers, credentials, tags and nonces; all drawn from the operating
// system's secure generator and safe to call from any thread.
#include "sdk/common/base/types.h"

// A random value in 0..0x7FFFFFFF.
int random_number();
// len characters (no terminator) from the alphabet a-z A-Z 0-9 "!_", or with plusSlash the
// same alphabet ending in "+/". Four characters come from each 31-bit random value.
void random_string(char* out, int len, bool plusSlash);
// len random bytes.
void random_bytes(byte* out, unsigned len);
