#pragma once
// Hexadecimal and URL coding into caller buffers. A null input is empty.
#include "sdk/common/base/types.h"

namespace str {

// The value of one hexadecimal digit (either case), or -1.
int hex_value(char c);
// Two lower-case digits per byte, terminated (out holds 2 * len + 1).
void bytes_to_hex(const byte* data, unsigned len, char* out);
// Pairs of digits (either case) to bytes, until a non-digit, the terminator or max bytes;
// zeroFill clears the rest of the max bytes. *end is where it stopped.
unsigned hex_to_bytes_end(const char* hex, const char** end, byte* out, unsigned max, bool zeroFill);
int hex_to_bytes(const char* hex, byte* out, int max, bool zeroFill);
// "%" and two digits to that byte (a 0 byte is dropped), "+" to a space, at most size - 1
// bytes, terminated.
int url_decode(const char* in, char* out, int size);
int url_decode_inplace(char* s);

}
