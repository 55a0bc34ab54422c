#include <cstring>

#include "client/ios/shell/ios_xml_io.h"
#include "sdk/common/text/str_hex.h"
#include "sdk/common/text/xml_entity.h"

namespace {

// The number of a numeric reference's digits; a number beyond 0xFFFF stops growing there, so
// that any count of digits is safe.
long Number(const char* digits, int n, int radix)
{
    long number = 0;
    for (int k = 0; k < n; k++) {
        int d = str::hex_value(digits[k]);
        if (d < 0 || d >= radix) break;
        number = number * radix + d;
        if (number > 0xFFFF) return 0x10000;
    }
    return number;
}

// Writes the decoding of the reference text ref[0..n) (from '&', without ';') at ref itself and
// returns its length, never more than n.
int Decode(char* ref, int n)
{
    if (n >= 2 && ref[1] == '#') {
        long number = n >= 3 && ref[2] == 'x' ? Number(ref + 3, n - 3, 16) : Number(ref + 2, n - 2, 10);
        // A surrogate code point has no UTF-8 form of its own, like those beyond 0xFFFF.
        if (number > 0xFFFF || (number >= 0xD800 && number <= 0xDFFF)) {
            ref[0] = '.';
            return 1;
        }
        if (number < 0x80) {
            ref[0] = (char)number;
            return 1;
        }
        if (number < 0x800) {
            ref[0] = (char)(0xC0 | number >> 6);
            ref[1] = (char)(0x80 | (number & 0x3F));
            return 2;
        }
        ref[0] = (char)(0xE0 | number >> 12);
        ref[1] = (char)(0x80 | (number >> 6 & 0x3F));
        ref[2] = (char)(0x80 | (number & 0x3F));
        return 3;
    }
    for (const XmlNamedEntity& e : xmlNamedEntities) {
        if (n == e.length - 1 && memcmp(ref, e.reference, (size_t)n) == 0) {
            ref[0] = e.c;
            return 1;
        }
    }
    if (n == 5 && memcmp(ref, "&nbsp", 5) == 0) {
        ref[0] = (char)0xC2;
        ref[1] = (char)0xA0;
        return 2;
    }
    return 1;  // a lone '&'
}

}  // namespace

int IOSXmlIo::xml_to_str(char* out, const char* in, int length)
{
    if (!out) return 0;
    if (!in) length = 0;
    int o = 0, amp = -1;
    for (int k = 0; k < length && in[k]; k++) {
        char c = in[k];
        if (c == ';' && amp >= 0) {
            o = amp + Decode(out + amp, o - amp);
            amp = -1;
            continue;
        }
        if (c == '&' && amp < 0) amp = o;
        out[o++] = c;
    }
    out[o] = 0;
    return o;
}
