#pragma once
// Small utilities: a printf into a large buffer, ASCII case-insensitive prefixes and compares,
// word-wise copies, fixed-point logarithms and 32-byte length-prefixed strings.
#include <cstdarg>

#include "sdk/common/base/types.h"

// The system's printf engine with room for 32767 characters, no terminator; returns the count.
int str_vsprintf(char* out, const char* format, va_list args);
// prefix (lower case) starts text, where text may have A-Z for a-z; with rest it is set behind
// the prefix, without it text must end there.
bool str_prefix_lower(const char* prefix, const char* text, const char** rest);
// Up to the end of a, through the ASCII upper case.
int str_casecmp_upper(const char* a, const char* b);
void copy_words(void* dst, const void* src, unsigned bytes);
void zero_words(void* buffer, unsigned bytes);

// log2 of x (taken as unsigned) in 8.24 fixed point; 0 for 0.
u32 log2_fixed(u32 x);
// log10 of x in 8.24 fixed point; 0 for 0.
u32 log10_fixed(u32 x);

struct SharedTagRecord {
    u16 tag;     // 0x3333
    u32 value;
};
// The record of this thread filled with the tag and the object's first 32-bit word; every call
// overwrites it.
const SharedTagRecord* shared_tag_record(const void* object);

// A 32-byte string whose first byte is its length (at most 31).
void pstr32_clear(byte* buffer);
void pstr32_copy(byte* dst, const byte* src);
