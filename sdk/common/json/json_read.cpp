// json_io: the in-place decoder.
#include <bit>
#include <cstring>

#include "sdk/common/json/json.h"
#include "sdk/common/text/str_utf.h"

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
        // Control characters are no part of a string: JSON wants them escaped.
        for (int i = 0; i < 0x20; i++) c[i] |= STRING_STOP;
        c[(u8)'"'] = c[(u8)'\\'] = STRING_STOP;
    }
};
constexpr CharClass kClass;

inline bool is(char ch, u8 cls) { return kClass.c[(u8)ch] & cls; }

inline char* skip_ws(char* p)
{
    while (is(*p, WS)) p++;
    return p;
}

// First quote, backslash or control character (the text's NUL included) at or behind p; end is
// the text's NUL. Eight bytes at a time while they lie before the end (the first hit is the
// lowest byte on little-endian machines).
inline char* string_stop(char* p, const char* end)
{
    constexpr u64 ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    while (std::endian::native == std::endian::little && end - p >= 8) {
        u64 x;
        memcpy(&x, p, 8);
        u64 quote = x ^ (ones * '"'), backslash = x ^ (ones * '\\');
        u64 hit = ((quote - ones) & ~quote & highs) | ((backslash - ones) & ~backslash & highs) |
                  ((x - ones * 0x20) & ~x & highs);
        if (hit) return p + (__builtin_ctzll(hit) >> 3);
        p += 8;
    }
    while (!is(*p, STRING_STOP)) p++;
    return p;
}

// Four hexadecimal digits at p; false when one of them is something else.
bool hex4(const char* p, unsigned* value)
{
    unsigned v = 0;
    for (int n = 0; n < 4; n++) {
        char c = p[n];
        unsigned d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        v = v << 4 | d;
    }
    *value = v;
    return true;
}

// Length of the escape that starts with the backslash at p, 0 when it is not one. \u0000 is
// refused too: values are handed out as C strings, which would end at it.
int escape_length(const char* p)
{
    switch (p[1]) {
    case '"':
    case '/':
    case '\\':
    case 'b':
    case 'f':
    case 'n':
    case 'r':
    case 't': return 2;
    case 'u': {
        unsigned unit;
        return hex4(p + 2, &unit) && unit != 0 ? 6 : 0;
    }
    default: return 0;
    }
}

// The closing quote of the string whose content starts at s, null when the string is not
// well-formed (unterminated, a raw control character, an escape JSON does not have).
char* string_end(char* s, const char* end, bool* escaped)
{
    for (char* q = s;;) {
        q = string_stop(q, end);
        if (*q == '"') return q;
        if (*q != '\\') return nullptr;
        int n = escape_length(q);
        if (!n) return nullptr;
        *escaped = true;
        q += n;
    }
}

// A low surrogate as an escape right at p, or 0.
unsigned low_surrogate(const char* p, const char* end)
{
    unsigned v;
    if (end - p < 6 || p[0] != '\\' || p[1] != 'u' || !hex4(p + 2, &v)) return 0;
    return v >= 0xDC00 && v <= 0xDFFF ? v : 0;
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
        // The reader checked every escape; text it did not check ends at the first bad one.
        int n = escape_length(r);
        if (!n || end - r < n) break;
        char e = r[1];
        switch (e) {
        case 'b': *w++ = '\b'; break;
        case 'f': *w++ = '\f'; break;
        case 'n': *w++ = '\n'; break;
        case 'r': *w++ = '\r'; break;
        case 't': *w++ = '\t'; break;
        case 'u': {
            unsigned unit = 0;
            hex4(r + 2, &unit);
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
        default: *w++ = e; break;   // the quote, the slash and the backslash
        }
        r += 2;
    }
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
        bool escaped = false;
        char* q = string_end(s, textEnd, &escaped);
        if (!q || count >= maxItems) return false;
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
    // Anything else, the end of an empty or blank document included.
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
            // Names stay raw JSON text, checked like string values.
            char* n = ++p;
            bool escaped = false;
            p = string_end(n, textEnd, &escaped);
            if (!p) {
                p = n;
                break;
            }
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
