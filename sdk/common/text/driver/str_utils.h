#pragma once
// String utilities: hashing, trimming, replacing, joining, keyword packing, character sets and
// the unspecified IP address.
#include "sdk/common/base/types.h"
#include "sdk/common/text/str_dup.h"

namespace str {

// 32-bit FNV-1a over the bytes; the offset basis for an empty input.
u32 hash(const char* text);
// The same over len bytes, len taken as a 16-bit number.
u32 hash_n(const void* bytes, unsigned len);
// A heap copy (free it); null for null.
inline char* dup(const char* text)
{
    return str_dup(text);
}
// Skips leading tabs, spaces and no-break spaces (0xA0, and C2 A0 in UTF-8) and overwrites
// trailing ones with terminators; returns the inner text.
char* trim(char* text);
// text with its first occurrence of pattern replaced, at most size - 1 bytes, terminated.
int replace_first(const char* text, char* out, int size, const char* pattern, const char* replacement);
// The texts joined with separator between them, at most size - 1 bytes, terminated.
int join(char* out, int size, const char* const* parts, int count, const char* separator);
// The first up to eight bytes as one number, the first byte lowest.
u64 pack8(const char* text);
// Behind the leading run of characters of set.
const char* skip_chars(const char* text, const char* set);
// At the first character of set; the end when there is none.
const char* skip_to_chars(const char* text, const char* set);
// Null, empty, or the whole text an all-zero IPv4 or IPv6 address.
bool is_any_address(const char* text);

// Option lists: arguments that start with '/' are options, those after one its values.
// The argument after name, an empty text when there is none or it is an option, null when no
// argument equals name.
const char* option_value(int count, const char* const* args, const char* name);
// Steps over the option at args[*index] with its values: *which is the index of the matching
// entry of names (null-ended; an entry ending in '.' matches options that continue behind it),
// -1 when none; *value the first value (flags 1: URL-decoded in place, 2: spaces trimmed and
// runs of spaces reduced to one). Returns args[*start]; null at the end of the list.
char* next_option(int count, char* const* args, int* index, const char* const* names, int* which, char** value,
                  int* start, unsigned flags);

}
