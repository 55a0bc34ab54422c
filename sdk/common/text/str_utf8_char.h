#pragma once
// One UTF-8 character: the shared decoding step of the text conversions and comparisons.
#include "sdk/common/base/types.h"

namespace str {

// Length (1 to 4) of the character at p with its code point in *cp, or 0 for an invalid
// or cut sequence. Leads 0xC0..0xDF, 0xE0..0xEF and 0xF0..0xF7 take 1, 2 and 3
// continuation bytes (0x80..0xBF). The terminator is a character of length 1 with value 0.
inline unsigned utf8_char(const char* p, u32* cp)
{
    const byte* s = (const byte*)p;
    byte lead = s[0];
    unsigned len;
    u32 value;
    if (lead < 0x80) {
        *cp = lead;
        return 1;
    }
    if (lead >= 0xC0 && lead <= 0xDF) {
        len = 2;
        value = lead & 0x1F;
    }
    else if (lead >= 0xE0 && lead <= 0xEF) {
        len = 3;
        value = lead & 0x0F;
    }
    else if (lead >= 0xF0 && lead <= 0xF7) {
        len = 4;
        value = lead & 0x07;
    }
    else {
        return 0;
    }
    // Stops at the terminator too, since 0 is no continuation byte.
    for (unsigned i = 1; i < len; i++) {
        if ((s[i] & 0xC0) != 0x80) return 0;
        value = (value << 6) | (s[i] & 0x3F);
    }
    *cp = value;
    return len;
}

}
