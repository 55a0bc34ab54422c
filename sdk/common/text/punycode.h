#pragma once
// Punycode (RFC 3492) of internationalised host name labels.
#include "sdk/common/base/types.h"

namespace str {

enum { PUNYCODE_OK = 0, PUNYCODE_BIG_OUTPUT = 2, PUNYCODE_OVERFLOW = 3 };

// Encodes n code points into out (no terminator). caseFlags, when given, makes basic
// letters and the last digit of each code point upper case where its flag is non-zero.
// *outLen: in the space of out, out the length written.
int punycode_encode(u32 n, const u32* codePoints, const char* caseFlags, u32* outLen, char* out);
// The punycode of a UTF-8 label of at most 1023 code points, terminated; 0 for a label
// without a byte from 0x80 or on failure.
int to_punycode(const char* utf8Label, char* out, int size);

}
