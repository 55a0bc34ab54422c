#include "sdk/common/text/driver/str_utf8_step.h"
#include "sdk/common/text/str_case_table.h"

#include <cstring>

static bool continuation(byte b)
{
    return (b & 0xC0) == 0x80;
}

const char* str::utf8_next(const char* p, const char* end)
{
    if (!p || p >= end) return end;
    for (p++; p < end && continuation((byte)*p); p++) {
    }
    return p;
}

const char* str::utf8_prev(const char* p, const char* start)
{
    if (!p || p <= start) return start;
    for (p--; p > start && continuation((byte)*p); p--) {
    }
    return p;
}

u32 str::utf8_char(const char* p, const char* end, const char** next)
{
    if (!p || p >= end) {
        *next = end;
        return 0;
    }
    u32 cp = 0;
    unsigned skip;
    unsigned len = utf8_decode(p, end, &cp, &skip);
    *next = p + skip;
    return len ? cp : 0;
}

u32 str::utf8_upper_char(const char* p, const char* end, const char** next)
{
    u32 cp = 0;
    unsigned skip;
    unsigned len = p && p < end ? utf8_decode(p, end, &cp, &skip) : 0;
    if (!len) {
        *next = end;
        return 0;
    }
    *next = p + len;
    return cp < 0x800 ? case_table[cp] : cp;
}

unsigned str::utf8_count(const char* text)
{
    unsigned n = 0;
    for (const byte* s = (const byte*)text; s && *s; s++) {
        if (!continuation(*s)) n++;
    }
    return n;
}

int str::copy_valid_utf8(const char* in, char* out, int size)
{
    if (!out || size <= 0) return 0;
    int n = 0;
    if (in) {
        const char* end = in + strlen(in);
        for (const char* p = in; p < end;) {
            u32 cp = 0;
            unsigned skip;
            unsigned len = utf8_decode(p, end, &cp, &skip);
            if (!len || n + (int)len > size - 1) break;
            memcpy(out + n, p, len);
            n += (int)len;
            p += len;
        }
    }
    out[n] = 0;
    return n;
}

// 0 invalid or empty, 1 ASCII only, 2 with characters beyond ASCII.
static int classify(const char* text, size_t len)
{
    if (!text || !len) return 0;
    int kind = 1;
    const char* end = text + len;
    for (const char* p = text; p < end;) {
        // Eight ASCII bytes at a time: most text is mostly ASCII.
        u64 word;
        if (end - p >= 8 && (memcpy(&word, p, 8), !(word & 0x8080808080808080ULL))) {
            p += 8;
            continue;
        }
        u32 cp = 0;
        unsigned skip;
        unsigned n = str::utf8_decode(p, end, &cp, &skip);
        if (!n) return 0;
        if (n > 1) kind = 2;
        p += n;
    }
    return kind;
}

bool str::is_utf8(const char* text)
{
    return text && classify(text, strlen(text)) != 0;
}

bool str::is_utf8_n(const char* text, int len)
{
    return len > 0 && classify(text, (size_t)len) != 0;
}

bool str::has_utf8(const char* text)
{
    return text && classify(text, strlen(text)) == 2;
}

bool str::has_utf8_n(const char* text, int len)
{
    return len > 0 && classify(text, (size_t)len) == 2;
}
