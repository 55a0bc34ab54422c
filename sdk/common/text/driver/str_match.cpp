#include "sdk/common/text/driver/str_match.h"
#include "sdk/common/text/driver/str_case.h"
#include "sdk/common/text/driver/str_utf8_step.h"
#include "sdk/common/text/str_case_table.h"

namespace {

// Code points above U+10FFFF stand for raw bytes that are not valid UTF-8.
constexpr u32 kRawByte = 0x110000;
// The pattern's literal '*', which no text character equals.
constexpr u32 kLiteralStar = 0x200000;
constexpr u32 kStar = '*';

struct Utf8Chars {
    static u32 Next(const char*& p, const char* end)
    {
        const char* next;
        if (p >= end) return 0;
        u32 c = str::utf8_upper_char(p, end, &next);
        if (next == end && (c == 0 && *p != 0)) {
            // Invalid: one byte that matches only itself, so "\xFF" never equals "\xFE".
            c = kRawByte + (byte)*p;
            next = p + 1;
        }
        p = next;
        return c;
    }
};

struct ByteChars {
    static u32 Next(const char*& p, const char* end) { return str::char_upper_latin1((byte)*p++); }
};

template <class Chars>
u32 PatternChar(const char*& p, const char* end)
{
    if (end - p >= 3 && p[0] == '\\' && p[1] == '2' && (p[2] == 'a' || p[2] == 'A')) {
        p += 3;
        return kLiteralStar;
    }
    return Chars::Next(p, end);
}

template <class Chars>
bool Match(const char* p, const char* pe, const char* t, const char* te)
{
    if (!p || !t || pe < p || te < t) return false;
    const char* starP = nullptr; // the pattern behind the last '*'
    const char* starT = nullptr; // where the text is tried against it next
    for (;;) {
        if (p < pe && *p == '*') {
            while (p < pe && *p == '*') p++;
            if (p == pe) return true;
            starP = p;
            starT = t;
            continue;
        }
        if (t == te && p == pe) return true;
        if (t < te && p < pe) {
            const char* np = p;
            const char* nt = t;
            u32 pc = PatternChar<Chars>(np, pe);
            u32 tc = Chars::Next(nt, te);
            if (pc == tc || (pc == kLiteralStar && tc == kStar)) {
                p = np;
                t = nt;
                continue;
            }
        }
        if (!starP || starT >= te) return false;
        // Resume: the run of the last '*' takes one character more.
        Chars::Next(starT, te);
        p = starP;
        t = starT;
    }
}

}

bool str::match_utf8(const char* pattern, const char* pattern_end, const char* text, const char* text_end)
{
    return Match<Utf8Chars>(pattern, pattern_end, text, text_end);
}

bool str::match_utf8_n(const char* pattern, int pattern_len, const char* text, int text_len)
{
    if (!pattern || !text || pattern_len < 0 || text_len < 0) return false;
    return Match<Utf8Chars>(pattern, pattern + pattern_len, text, text + text_len);
}

bool str::match(const char* pattern, const char* pattern_end, const char* text, const char* text_end)
{
    return Match<ByteChars>(pattern, pattern_end, text, text_end);
}

bool str::match_n(const char* pattern, int pattern_len, const char* text, int text_len)
{
    if (!pattern || !text || pattern_len < 0 || text_len < 0) return false;
    return Match<ByteChars>(pattern, pattern + pattern_len, text, text + text_len);
}
