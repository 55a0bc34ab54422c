#include "sdk/common/text/str_case_table.h"
#include "sdk/common/text/str_compare.h"
#include "sdk/common/text/str_utf8_char.h"
#include <cstring>

static int compare_bytes(const byte* a, const byte* b, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        if (a[i] != b[i]) return a[i] - b[i];
        if (!a[i]) break;
    }
    return 0;
}

static u32 fold(u32 cp, unsigned len)
{
    return len <= 2 && cp < 0x800 ? str::case_table[cp] : cp;
}

// limit: bytes of a that take part.
static int compare_utf8(const char* a, const char* b, size_t limit)
{
    const char* pa = a ? a : "";
    const char* pb = b ? b : "";
    size_t used = 0;
    while (used < limit) {
        u32 ca, cb;
        unsigned la = str::utf8_char(pa, &ca);
        unsigned lb = str::utf8_char(pb, &cb);
        if (!la || !lb || la > limit - used) return compare_bytes((const byte*)pa, (const byte*)pb, limit - used);
        u32 fa = fold(ca, la), fb = fold(cb, lb);
        if (fa != fb) return (int)fa - (int)fb;
        if (!ca) break;
        pa += la;
        pb += lb;
        used += la;
    }
    return 0;
}

int str::casecmp(const char* a, const char* b)
{
    return compare_utf8(a, b, (size_t)-1);
}

int str::n_casecmp(const char* a, const char* b, int n)
{
    return n <= 0 ? 0 : compare_utf8(a, b, (size_t)n);
}

// 0 when the bytes count as equal.
static int compare_ascii_byte(byte a, byte b)
{
    if (a == b) return 0;
    if (a >= 0x80 || b >= 0x80) return a - b;
    return str::case_table[a] - str::case_table[b];
}

int str::ascii_casecmp(const char* a, const char* b)
{
    const byte* pa = (const byte*)(a ? a : "");
    const byte* pb = (const byte*)(b ? b : "");
    for (;; pa++, pb++) {
        if (!*pa) return -*pb;
        int d = compare_ascii_byte(*pa, *pb);
        if (d) return d;
    }
}

int str::n_ascii_casecmp(const char* a, const char* b, int n)
{
    if (n <= 0) return 0;
    // A null text has no bytes to read past its terminator.
    if (!a || !b) return ascii_casecmp(a, b);
    const byte* pa = (const byte*)a;
    const byte* pb = (const byte*)b;
    for (int i = 0; i < n; i++) {
        int d = compare_ascii_byte(pa[i], pb[i]);
        if (d) return d;
    }
    return 0;
}

void str::to_lower(char* s)
{
    for (; s && *s; s++) {
        if (*s >= 'A' && *s <= 'Z') *s += 'a' - 'A';
    }
}

int str::copy(const char* src, char* dst, int size)
{
    if (!dst || size <= 0) return 0;
    int n = 0;
    if (src) {
        while (n < size - 1 && src[n]) {
            dst[n] = src[n];
            n++;
        }
    }
    dst[n] = 0;
    return n;
}

unsigned str::split(char* text, char** parts, unsigned max, const char* sep)
{
    if (!parts || max == 0) return 0;
    parts[0] = text;
    if (!text || !sep || !*sep) return 1;
    size_t sepLen = strlen(sep);
    unsigned count = 1;
    for (char* p = strstr(text, sep); p; p = strstr(p + sepLen, sep)) {
        *p = 0;
        if (count < max) parts[count++] = p + sepLen;
    }
    return count;
}
