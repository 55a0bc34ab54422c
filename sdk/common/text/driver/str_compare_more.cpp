#include "sdk/common/text/driver/str_compare_more.h"
#include "sdk/common/text/driver/str_utf8_step.h"
#include "sdk/common/text/str_case_table.h"

#include <cstring>

static int compare_null(const void* a, const void* b)
{
    return a ? 1 : b ? -1 : 0;
}

int str::casecmp_utf8(const char* a, const char* b, const u16* table)
{
    if (!a || !b) return compare_null(a, b);
    for (;;) {
        const byte* pa = (const byte*)a;
        const byte* pb = (const byte*)b;
        size_t i = 0, start = 0; // start: the character the walk is in, the same in both texts
        for (; pa[i] == pb[i]; i++) {
            if (!pa[i]) return 0;
            if ((pa[i] & 0xC0) != 0x80) start = i;
        }
        if (!pa[i]) return -1;
        if (!pb[i]) return 1;
        if ((pa[i] & 0xC0) != 0x80 && (pb[i] & 0xC0) != 0x80) start = i;
        u32 ca = 0, cb = 0;
        unsigned skip;
        const char* sa = a + start;
        const char* sb = b + start;
        unsigned la = utf8_decode(sa, sa + strlen(sa), &ca, &skip);
        unsigned lb = utf8_decode(sb, sb + strlen(sb), &cb, &skip);
        if (!la || !lb) return strcmp(sa, sb);
        u32 fa = ca < 0x800 && table ? table[ca] : ca;
        u32 fb = cb < 0x800 && table ? table[cb] : cb;
        if (fa != fb) return (int)fa - (int)fb;
        // Equal without case: both go on behind their characters.
        a = sa + la;
        b = sb + lb;
    }
}

static int ucs2_compare(const u16* a, long a_len, const u16* b, long b_len, const u16* table)
{
    if (!a || !b) return compare_null(a, b);
    bool bounded = a_len >= 0;
    for (long i = 0;; i++) {
        bool endA = bounded ? i >= a_len : !a[i];
        bool endB = bounded ? i >= b_len : !b[i];
        if (endA || endB) return bounded ? (int)(a_len - b_len) : (int)a[i] - (int)b[i];
        u32 ua = a[i], ub = b[i];
        if (ua == ub) continue;
        if (table && ua < 0x800 && ub < 0x800) {
            ua = table[ua];
            ub = table[ub];
            if (ua == ub) continue;
        }
        return (int)ua - (int)ub;
    }
}

int str::ucs2_cmp(const u16* a, const u16* b)
{
    return ucs2_compare(a, -1, b, -1, nullptr);
}

int str::n_ucs2_cmp(const u16* a, int a_len, const u16* b, int b_len)
{
    return ucs2_compare(a, a_len < 0 ? 0 : a_len, b, b_len < 0 ? 0 : b_len, nullptr);
}

int str::ucs2_casecmp(const u16* a, const u16* b)
{
    return ucs2_compare(a, -1, b, -1, case_table);
}

int str::n_ucs2_casecmp(const u16* a, int a_len, const u16* b, int b_len)
{
    return ucs2_compare(a, a_len < 0 ? 0 : a_len, b, b_len < 0 ? 0 : b_len, case_table);
}

int str::n_ucs2_casecmp_table(const u16* a, int a_len, const u16* b, int b_len, const u16* table)
{
    return ucs2_compare(a, a_len < 0 ? 0 : a_len, b, b_len < 0 ? 0 : b_len, table);
}

static int latin1_compare(const char* a, const char* b, size_t len)
{
    if (!a || !b) return compare_null(a, b);
    const byte* pa = (const byte*)a;
    const byte* pb = (const byte*)b;
    for (size_t i = 0; i < len; i++) {
        int d = (int)str::case_table[pa[i]] - (int)str::case_table[pb[i]];
        if (d || !pa[i]) return d;
    }
    return 0;
}

int str::casecmp_latin1(const char* a, const char* b)
{
    return latin1_compare(a, b, (size_t)-1);
}

int str::n_casecmp_latin1(const char* a, const char* b, int len)
{
    return len <= 0 ? 0 : latin1_compare(a, b, (size_t)len);
}

int str::diff_pos(const char* a, const char* b)
{
    const char* pa = a ? a : "";
    const char* pb = b ? b : "";
    for (int i = 0;; i++) {
        if (pa[i] != pb[i]) return i;
        if (!pa[i]) return -1;
    }
}

static bool prefix_walk(const char* prefix, const char* text, const char** rest, bool fold)
{
    if (!prefix || !text) return false;
    const byte* p = (const byte*)prefix;
    const byte* t = (const byte*)text;
    for (; *p; p++, t++) {
        if (*p == *t) continue;
        if (!fold || *p >= 0x80 || *t >= 0x80 || str::case_table[*p] != str::case_table[*t]) return false;
    }
    if (rest) {
        *rest = (const char*)t;
        return true;
    }
    return *t == 0;
}

bool str::prefix(const char* prefix, const char* text, const char** rest)
{
    return prefix_walk(prefix, text, rest, false);
}

bool str::prefix_casecmp(const char* prefix, const char* text, const char** rest)
{
    return prefix_walk(prefix, text, rest, true);
}

static byte ascii_upper(byte c)
{
    return c >= 'a' && c <= 'z' ? (byte)(c - 0x20) : c;
}

const char* str::find_casecmp(const char* text, const char* word)
{
    if (!text || !word) return nullptr;
    size_t tl = strlen(text), wl = strlen(word);
    if (wl > tl) return nullptr;
    for (size_t i = 0; i + wl <= tl; i++) {
        size_t k = 0;
        while (k < wl && ascii_upper((byte)text[i + k]) == ascii_upper((byte)word[k])) k++;
        if (k == wl) return text + i;
    }
    return nullptr;
}
