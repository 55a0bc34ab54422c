#pragma once
// UTF-8 character stepping, decoding and validation within explicit bounds.
//
// Valid UTF-8 here is what RFC 3629 allows: no overlong forms, no surrogates, nothing above
// U+10FFFF. A decoder that let C0 AF through as '/' would let filters be bypassed.
#include "sdk/common/base/types.h"

namespace str {

// Length (1 to 4) of the valid character at [p, end) with its code point in *cp; 0 when the
// sequence is invalid or cut. *skip is how far an invalid sequence reaches: the lead byte and
// the continuation bytes that follow it.
// Inline: the validation and conversion loops call it for every character.
inline unsigned utf8_decode(const char* p, const char* end, u32* cp, unsigned* skip)
{
    const byte* s = (const byte*)p;
    size_t room = (size_t)(end - p);
    *skip = 1;
    if (!room) return 0;
    byte lead = s[0];
    if (lead < 0x80) {
        *cp = lead;
        return 1;
    }
    unsigned len = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    unsigned n = 1;
    while (n < room && n < 4 && (s[n] & 0xC0) == 0x80) n++;
    if (lead >= 0xC0) *skip = n;
    if (!len || n < len) return 0;
    u32 value = lead & (0x7F >> len);
    for (unsigned i = 1; i < len; i++) value = (value << 6) | (s[i] & 0x3F);
    static const u32 least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < least[len] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    *skip = len;
    *cp = value;
    return len;
}

// The first position after p, before end, that holds no continuation byte; end when none.
const char* utf8_next(const char* p, const char* end);
// The last position before p, not before start, that holds no continuation byte; start when none.
const char* utf8_prev(const char* p, const char* start);
// One character; an invalid sequence gives 0 with *next behind it; at end 0 with *next = end.
u32 utf8_char(const char* p, const char* end, const char** next);
// As utf8_char with code points below U+0800 in upper case; invalid, cut or at end: 0 and
// *next = end.
u32 utf8_upper_char(const char* p, const char* end, const char** next);
// Bytes that are ASCII or lead bytes.
unsigned utf8_count(const char* text);
// Whole valid characters while each and the terminator fit; stops at the first invalid one.
// Terminated; returns the bytes.
int copy_valid_utf8(const char* in, char* out, int size);

bool is_utf8(const char* text);
bool is_utf8_n(const char* text, int len);
// As is_utf8, with at least one character beyond ASCII.
bool has_utf8(const char* text);
bool has_utf8_n(const char* text, int len);

}
