#pragma once
// Further comparisons: UTF-8 through a caller's case table, UCS-2, Latin-1, prefixes and
// searches. Results are negative, 0 or positive; a null text sorts before any text and two
// nulls are equal.
#include "sdk/common/base/types.h"

namespace str {

// At the first differing byte both characters are decoded and those below U+0800 looked up in
// table (2048 entries); from an invalid sequence there on, plain bytes.
int casecmp_utf8(const char* a, const char* b, const u16* table);
int ucs2_cmp(const u16* a, const u16* b);
// The first differing unit, else the difference of the lengths.
int n_ucs2_cmp(const u16* a, int a_len, const u16* b, int b_len);
// Two different units both below U+0800 compare through the case table.
int ucs2_casecmp(const u16* a, const u16* b);
int n_ucs2_casecmp(const u16* a, int a_len, const u16* b, int b_len);
int n_ucs2_casecmp_table(const u16* a, int a_len, const u16* b, int b_len, const u16* table);
// Byte by byte through the case table's entry of the byte value.
int casecmp_latin1(const char* a, const char* b);
int n_casecmp_latin1(const char* a, const char* b, int len);
// Index of the first differing byte, -1 when equal.
int diff_pos(const char* a, const char* b);
// text starts with prefix; with rest it is set behind the prefix, without rest text must equal prefix.
bool prefix(const char* prefix, const char* text, const char** rest);
// The same with ASCII letters compared without case.
bool prefix_casecmp(const char* prefix, const char* text, const char** rest);
// First occurrence of word in text, ASCII letters without case; null when absent.
const char* find_casecmp(const char* text, const char* word);

}
