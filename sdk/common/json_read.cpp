// json_io: the in-place decoder.
#include <bit>
#include <cstring>

#include "sdk/common/json.h"
#include "sdk/common/str_utf.h"

namespace {

enum : u8 { WS = 1, TOKEN = 2, STRING_STOP = 4 };

struct CharClass {
    u8 c[256];
    constexpr CharClass() : c()
    {
        c[(u8)' '] = c[(u8)'\t'] = c[(u8)'\n'] = c[(u8)'\r'] = WS;
        for (int i = 'a'; i <= 'z'; i++) c[i] = TOKEN;
        for (int i = 'A'; i <= 'Z'; i++) c[i] = TOKEN;
        for (int i = '0'; i <= '9'; i++) c[i] = TOKEN;
        c[(u8)'-'] = c[(u8)'.'] = TOKEN;
        c[(u8)'"'] = c[(u8)'\\'] = c[0] = STRING_STOP;
    }
};
constexpr CharClass kClass;

inline bool is(char ch, u8 cls) { return kClass.c[(u8)ch] & cls; }

inline char* skip_ws(char* p)
{
    while (is(*p, WS)) p++;
    return p;
}

// First quote, backslash or NUL at or behind p; end is the text's NUL. Eight bytes at a time
// while they lie before the end (the first hit is the lowest byte on little-endian machines).
inline char* string_stop(char* p, const char* end)
{
    constexpr u64 ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    while (std::endian::native == std::endian::little && end - p >= 8) {
        u64 x;
        memcpy(&x, p, 8);
        u64 quote = x ^ (ones * '"'), backslash = x ^ (ones * '\\');
        u64 hit = ((quote - ones) & ~quote & highs) | ((backslash - ones) & ~backslash & highs);
        if (hit) return p + (__builtin_ctzll(hit) >> 3);
        p += 8;
    }
    while (!is(*p, STRING_STOP)) p++;
    return p;
}

// Up to four hexadecimal digits; reading stops at the first other character.
unsigned hex4(const char* p, int* digits)
{
    unsigned v = 0;
    int n = 0;
    for (; n < 4; n++) {
        char c = p[n];
        unsigned d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else break;
        v = v << 4 | d;
    }
    if (digits) *digits = n;
    return v;
}

// A low surrogate as a complete \uXXXX right at p, or 0.
unsigned low_surrogate(const char* p, const char* end)
{
    if (end - p < 6 || p[0] != '\\' || p[1] != 'u') return 0;
    int digits;
    unsigned v = hex4(p + 2, &digits);
    return digits == 4 && v >= 0xDC00 && v <= 0xDFFF ? v : 0;
}

}  // namespace

u32 json_io::unescape(char* in, char* end)
{
    char* r = in;
    char* w = in;
    while (r < end) {
        if (*r != '\\') {
            *w++ = *r++;
            continue;
        }
        // A \u that took the first of an escaped pair leaves a backslash last: the value
        // ends here, before the closing quote.
        if (end - r < 2) goto done;
        char e = r[1];
        switch (e) {
        case '"':
        case '/':
        case '\\': *w++ = e; break;
        case 'b': *w++ = '\b'; break;
        case 'f': *w++ = '\f'; break;
        case 'n': *w++ = '\n'; break;
        case 'r': *w++ = '\r'; break;
        case 't': *w++ = '\t'; break;
        case 'u': {
            if (end - r < 6) goto done;
            unsigned unit = hex4(r + 2, nullptr);
            r += 6;
            unsigned low = unit >= 0xD800 && unit <= 0xDBFF ? low_surrogate(r, end) : 0;
            if (low) {
                // A surrogate pair is one code point: four bytes of UTF-8, not two 3-byte halves.
                unsigned cp = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                *w++ = (char)(0xF0 | cp >> 18);
                *w++ = (char)(0x80 | ((cp >> 12) & 0x3F));
                *w++ = (char)(0x80 | ((cp >> 6) & 0x3F));
                *w++ = (char)(0x80 | (cp & 0x3F));
                r += 6;
            } else {
                u16 ucs2 = (u16)unit;
                w += str::n_from_ucs2(&ucs2, 1, w, 4);
            }
            continue;
        }
        default: goto done;
        }
        r += 2;
    }
done:
    *w = 0;
    return (u32)(w - in);
}

void json_io::write_pending()
{
    if (pendingValueEnd) *pendingValueEnd = 0;
    if (pendingNameEnd) *pendingNameEnd = 0;
}

u16 json_io::create(u8 type, u8 flags, u16 base, const char* name, const char* info, u32 len)
{
    u16 index = count++;
    json_content& item = items[index];
    item.count = len;
    item.type = type;
    item.flags = flags;
    item.base = base;
    item.name = name;
    item.info = info;
    write_pending();
    return index;
}

bool json_io::decode()
{
    if (!text) return false;
    return decode_from(&text);
}

bool json_io::decode_from(char** cursor)
{
    count = 0;
    depth = 0;
    pendingValueEnd = nullptr;
    pendingNameEnd = nullptr;
    char* p = *cursor;
    textEnd = p + strlen(p);
    bool ok = read(&p, NONE, nullptr);
    if (ok) {
        p = skip_ws(p);
        ok = *p == 0;
    }
    // A root value is terminated too, even when nothing followed it.
    if (ok) write_pending();
    *cursor = p;
    return ok;
}

bool json_io::read(char** cursor, u16 base, const char* name)
{
    char* p = skip_ws(*cursor);
    if (depth >= JSON_MAX_DEPTH) return false;
    parents[depth] = count;
    char c = *p;
    if (c == '"') {
        char* s = p + 1;
        char* q = s;
        bool escaped = false;
        for (;;) {
            q = string_stop(q, textEnd);
            if (*q == '"') break;
            if (*q == 0) return false;
            // A backslash makes the next character part of the string, but never the end.
            if (q[1] == 0) return false;
            escaped = true;
            q += 2;
        }
        if (count >= maxItems) return false;
        u32 len = escaped ? unescape(s, q) : (u32)(q - s);
        create(VALUE, JSON_FLAG_STRING, base, name, s, len);
        pendingValueEnd = s + len;
        *cursor = q + 1;
        return true;
    }
    if (c == '[' || c == '{') {
        if (count >= maxItems) return false;
        u16 index = create(c == '[' ? ARRAY : OBJECT, 0, base, name, nullptr, 0);
        p++;
        depth++;
        bool ok = read_container(&p, index, c == '{');
        depth--;
        *cursor = p;
        return ok;
    }
    if (is(c, TOKEN)) {
        char* e = p + 1;
        for (;;) {
            while (is(*e, TOKEN)) e++;
            // The sign of an exponent (1e+5) belongs to the number.
            if (*e == '+' && (e[-1] == 'e' || e[-1] == 'E')) {
                e++;
                continue;
            }
            break;
        }
        if (*e == 0 && count != 0) return false;
        if (count >= maxItems) return false;
        create(VALUE, 0, base, name, p, (u32)(e - p));
        pendingValueEnd = e;
        *cursor = e;
        return true;
    }
    if (c == 0 && base == NONE && count == 0) {
        *cursor = p;
        return true;
    }
    return false;
}

bool json_io::read_container(char** cursor, u16 index, bool object)
{
    char* p = *cursor;
    const char close = object ? '}' : ']';
    bool first = true;
    for (;;) {
        p = skip_ws(p);
        if (*p == close) {
            p++;
            items[index].flags |= JSON_FLAG_CLOSED;
            write_pending();
            *cursor = p;
            return true;
        }
        if (!first) {
            if (*p != ',') break;
            p++;
        }
        first = false;
        const char* name = nullptr;
        if (object) {
            p = skip_ws(p);
            if (*p != '"') break;
            char* n = ++p;
            while (*p != '"' && *p) p++;
            if (!*p) break;
            pendingNameEnd = p;
            name = n;
            p = skip_ws(p + 1);
            if (*p != ':') break;
            p++;
        }
        if (!read(&p, index, name)) break;
        items[index].count = (u32)(count - index - 1);
        if (!*p) break;
    }
    *cursor = p;
    return false;
}
