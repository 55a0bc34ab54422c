#pragma once
// UTF-8 to and from Latin-1, and to 8-bit text with letters folded to basic Latin.
#include "sdk/common/base/types.h"

namespace str {

// ASCII is copied and each two-byte character up to U+00FF becomes its byte; from the first
// other sequence on the rest is copied unchanged as far as the output allows, and a trace line
// names the caller. All return the output length.
int to_latin1(char* text);                                   // in place
int to_latin1(const char* in, char* out, int size);          // terminated
int n_to_latin1(const char* in, int in_len, char* out, int size);   // terminated
int n_to_latin1_n(const char* in, int in_len, char* out, int out_len); // no terminator

// Two-byte characters through fold_table, three- and four-byte ones as '-', an encoded zero
// (C0 80, E0 80 80) ends the text, a stray 0x80..0x9F becomes a space, other invalid bytes
// are copied. Terminated; returns the length.
int to_latin1_fold(const char* in, char* out, int size);

// Each byte from 0x80 as two UTF-8 bytes, never half of one. Terminated; return the bytes.
int latin1_to_utf8(const char* in, char* out, int size);
int n_latin1_to_utf8(const char* in, int in_len, char* out, int size);
// Up to out_len bytes, no terminator.
int n_latin1_to_utf8_n(const char* in, int in_len, char* out, int out_len);
// UTF-8 bytes that len bytes of Latin-1 need.
int latin1_utf8_len(const char* in, int len);

}
