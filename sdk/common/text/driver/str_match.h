#pragma once
// Wildcard matching of a whole text against a whole pattern: '*' matches any run of
// characters, also an empty one; the three characters \2a (or \2A) stand for a literal '*'.
// Other characters compare without case.
#include "sdk/common/base/types.h"

namespace str {

// UTF-8; case folded below U+0800. A byte that is no valid character only matches itself.
bool match_utf8(const char* pattern, const char* pattern_end, const char* text, const char* text_end);
bool match_utf8_n(const char* pattern, int pattern_len, const char* text, int text_len);
// Bytes, folded through the Latin-1 upper case.
bool match(const char* pattern, const char* pattern_end, const char* text, const char* text_end);
bool match_n(const char* pattern, int pattern_len, const char* text, int text_len);

}
