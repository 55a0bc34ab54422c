// Text conversions of the printf engine: URL coding (%E %U %e) and UCS-2 text (%N %S).
#include "sdk/common/text/str_format_sink.h"

namespace {

const char kHexUpper[] = "0123456789ABCDEF";

// Read and write limits of %E %U %e: precision reads, width writes; one given, the other
// is three times it; none, both 1024.
void UrlLimits(const FormatOptions& f, i64& readMax, i64& writeMax)
{
    if (f.precision < 0 && f.width < 0) {
        readMax = writeMax = 1024;
    } else if (f.precision < 0) {
        writeMax = f.width;
        readMax = 3 * (i64)f.width;
    } else if (f.width < 0) {
        readMax = f.precision;
        writeMax = 3 * (i64)f.precision;
    } else {
        readMax = f.precision;
        writeMax = f.width;
    }
}

bool UrlKeeps(unsigned c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' ||
           c == '-' || c == '.' || c == '_';
}

// Serves 8-bit and 16-bit text alike; an encoded 16-bit unit contributes its low 8 bits.
template <typename Unit>
void UrlEncode(FormatSink& o, const FormatOptions& f, const Unit* s)
{
    if (!s) return;
    i64 readMax, writeMax;
    UrlLimits(f, readMax, writeMax);
    i64 room = (i64)o.Left() < writeMax ? (i64)o.Left() : writeMax;
    for (i64 i = 0; i < readMax && s[i]; i++) {
        unsigned c = (unsigned)s[i];
        if (UrlKeeps(c) || c == ' ') {
            if (room < 1) return;
            *o.p++ = c == ' ' ? '+' : (char)c;
            room--;
        } else {
            // An escape is written whole or not at all.
            if (room < 3) return;
            o.p[0] = '%';
            o.p[1] = kHexUpper[(c >> 4) & 15];
            o.p[2] = kHexUpper[c & 15];
            o.p += 3;
            room -= 3;
        }
    }
}

unsigned HexValue(char c)
{
    if (c >= '0' && c <= '9') return (unsigned)(c - '0');
    if (c >= 'a' && c <= 'f') return (unsigned)(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return (unsigned)(c - 'A' + 10);
    return 0;  // a non-hex digit counts as 0
}

}  // namespace

void FormatUrlEncode(FormatSink& o, const FormatOptions& f, const char* s)
{
    UrlEncode(o, f, reinterpret_cast<const unsigned char*>(s));
}

void FormatUrlEncode(FormatSink& o, const FormatOptions& f, const u16* s)
{
    UrlEncode(o, f, s);
}

void FormatUrlDecode(FormatSink& o, const FormatOptions& f, const char* s)
{
    if (!s) return;
    i64 readMax, writeMax;
    UrlLimits(f, readMax, writeMax);
    i64 room = (i64)o.Left() < writeMax ? (i64)o.Left() : writeMax;
    i64 i = 0;
    while (i < readMax && s[i] && room > 0) {
        char c = s[i];
        if (c == '%') {
            bool one = i + 1 < readMax && s[i + 1];
            bool two = one && i + 2 < readMax && s[i + 2];
            if (one && s[i + 1] == '%') {
                i += 2;
            } else if (two) {
                c = (char)(HexValue(s[i + 1]) << 4 | HexValue(s[i + 2]));
                i += 3;
                if (!c) continue;  // a decoded 0 byte is dropped
            } else {
                i++;  // too short to be an escape: copied
            }
        } else {
            if (c == '+') c = ' ';
            i++;
        }
        *o.p++ = c;
        room--;
    }
}

void FormatUcs2(FormatSink& o, const FormatOptions& f, const u16* s)
{
    if (!s) {
        o.Put("(NULL)", 6);
        return;
    }
    i64 units = f.precision >= 0 ? f.precision : 1024;
    i64 bytes = f.width >= 0 ? f.width : 1024;
    i64 room = (i64)o.Left() < bytes ? (i64)o.Left() : bytes;
    for (i64 i = 0; i < units && s[i]; i++) {
        unsigned u = s[i];
        if (u < 0x80) {
            if (room < 1) return;
            *o.p++ = (char)u;
            room--;
        } else if (u < 0x800) {
            if (room < 2) return;
            o.p[0] = (char)(0xC0 | u >> 6);
            o.p[1] = (char)(0x80 | (u & 0x3F));
            o.p += 2;
            room -= 2;
        } else {
            if (room < 3) return;
            o.p[0] = (char)(0xE0 | u >> 12);
            o.p[1] = (char)(0x80 | ((u >> 6) & 0x3F));
            o.p[2] = (char)(0x80 | (u & 0x3F));
            o.p += 3;
            room -= 3;
        }
    }
}
