#pragma once
// base64url (RFC 4648 section 5): alphabet A-Z a-z 0-9 - _, no padding. A last group of 2
// characters carries 1 byte, of 3 characters 2 bytes.
#include "sdk/common/base/types.h"

// Returns the characters written; the caller terminates the text.
unsigned base64url_encode(const byte* data, unsigned len, char* out);
// Stops at the end, at the first character outside the alphabet or after limit bytes; returns
// the bytes written.
unsigned base64url_decode_bounded(const char* text, byte* out, unsigned limit);
// Decodes the whole text into out (size bytes with room for a terminating zero) and terminates
// it; a character outside the alphabet ends the text there. Returns the bytes written.
unsigned base64url_decode(const char* text, byte* out, unsigned size);
