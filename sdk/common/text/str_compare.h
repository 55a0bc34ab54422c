#pragma once
// Case-insensitive comparisons, bounded copies and splitting. A null text is empty.
#include "sdk/common/base/types.h"

namespace str {

// UTF-8 character by character: 1- and 2-byte characters through the case table, longer
// ones by code point; from the first invalid or cut sequence on, byte by byte.
int casecmp(const char* a, const char* b);
// The same over at most n bytes of a.
int n_casecmp(const char* a, const char* b, int n);
// Byte by byte; only bytes below 0x80 are folded.
int ascii_casecmp(const char* a, const char* b);
// The same over exactly n bytes, without stopping at a terminator.
int n_ascii_casecmp(const char* a, const char* b, int n);
// A-Z to a-z in place.
void to_lower(char* s);
// At most size - 1 bytes, terminated. Returns the bytes copied.
int copy(const char* src, char* dst, int size);
// Cuts text at every occurrence of sep; parts[0] is text, each following part the text
// after an occurrence, at most max parts. Returns the parts stored.
unsigned split(char* text, char** parts, unsigned max, const char* sep);

}
