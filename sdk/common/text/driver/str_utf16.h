#pragma once
// UCS-2 and UTF-16 beside UTF-8: conversions, lengths, copies and byte order.
#include "sdk/common/base/types.h"

namespace str {

// 1- to 3-byte characters of in_len bytes into at most count units; an invalid sequence or a
// four-byte character is skipped with every byte from 0x80 up to the next ASCII byte. No
// terminator; returns the units.
int n_utf8_to_ucs2(const char* in, int in_len, u16* out, int count);
// A terminated text to UTF-16 with surrogate pairs; a unit (a pair) is written only while it
// fits before the terminator, later characters are still read. Terminated; returns the units.
int to_utf16(const char* in, u16* out, int count);
// A terminated UTF-16 text to UTF-8, a high surrogate with the low one after it as one
// four-byte character and a lone surrogate left out; stops before a character that does not fit
// into size - 1 bytes. Terminated; returns the bytes.
int from_utf16(const u16* in, char* out, int size);
// The low byte of each unit up to a 0 unit, in_len units or size - 1 bytes. Terminated.
int n_ucs2_to_8bit(const u16* in, int in_len, char* out, int size);
// Units before the 0 unit.
int ucs2_strlen(const u16* text);
// Up to count - 1 units and the terminator; returns the units copied.
int ucs2_copy(const u16* in, u16* out, int count);
// count units from a buffer that need not be aligned.
void ucs2_load(const void* bytes, u16* out, int count);
// count units with their two bytes exchanged; returns count * 2.
int ucs2_swap(const void* bytes, u16* out, int count);

}
