#pragma once
// Internationalised host names: nameprep's mapping steps and the ASCII (xn--) form.
#include "sdk/common/base/types.h"

namespace str {

// Removes the code points that nameprep maps to nothing. Returns the new length.
int idna_strip(u16* s, int n);
// Replaces code points by their case folding, growing the text only while it stays below
// size units (a folding that does not fit is left out). Returns the new length.
int idna_fold(u16* s, int n, int size);
// A host with a byte from 0x80: every label stripped, folded and, when still not ASCII,
// written as "xn--" and its punycode; *converted = true. Otherwise out is untouched,
// *converted = false and the result 0. A label that is not well-formed UTF-8 of the basic
// plane fails the whole name: out is empty.
int to_idna(const char* host, char* out, unsigned size, bool* converted);

}

// The ASCII form of a host name for DNS and HTTP.
void host_to_ascii(const char* host, char* out, unsigned size);
