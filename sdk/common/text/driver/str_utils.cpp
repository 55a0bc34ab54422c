#include "sdk/common/text/driver/str_utils.h"
#include "sdk/common/text/driver/str_utf8_step.h"
#include "sdk/common/text/str_hex.h"
#include "sdk/common/text/str_ip.h"

#include <cstring>

namespace {

// Length of the blank at p: a space, a tab, a Latin-1 no-break space or a UTF-8 one; 0 for none.
int LeadingBlank(const byte* p)
{
    if (*p == ' ' || *p == '\t' || *p == 0xA0) return 1;
    return p[0] == 0xC2 && p[1] == 0xA0 ? 2 : 0;
}

// The length of the valid UTF-8 character that ends at p[len - 1], 0 when none does.
size_t Utf8CharEndingAt(const byte* p, size_t len)
{
    size_t start = len - 1;
    while (start > 0 && len - start < 4 && (p[start] & 0xC0) == 0x80) start--;
    u32 cp = 0;
    unsigned skip;
    unsigned n = str::utf8_decode((const char*)p + start, (const char*)p + len, &cp, &skip);
    return n == len - start ? n : 0;
}

}

u32 str::hash(const char* text)
{
    u32 h = 0x811C9DC5;
    for (const byte* p = (const byte*)text; p && *p; p++) h = (h ^ *p) * 16777619u;
    return h;
}

u32 str::hash_n(const void* bytes, unsigned len)
{
    u32 h = 0x811C9DC5;
    const byte* p = (const byte*)bytes;
    for (unsigned i = 0; p && i < (len & 0xFFFF); i++) h = (h ^ p[i]) * 16777619u;
    return h;
}

char* str::trim(char* text)
{
    if (!text) return nullptr;
    byte* p = (byte*)text;
    for (int n; (n = LeadingBlank(p)) != 0;) p += n;
    size_t len = strlen((char*)p);
    while (len > 0) {
        byte last = p[len - 1];
        if (last == ' ' || last == '\t') len--;
        else if (last == 0xA0) {
            size_t charLen = Utf8CharEndingAt(p, len);
            // C2 A0 is the UTF-8 no-break space; an A0 that ends another UTF-8 character stays.
            if (charLen == 2 && p[len - 2] == 0xC2) len -= 2;
            else if (charLen == 0) len--;
            else break;
        }
        else break;
        p[len] = 0;
    }
    return (char*)p;
}

static int append(char* out, int n, int size, const char* text, size_t len)
{
    size_t room = (size_t)(size - 1 - n);
    if (len > room) len = room;
    memcpy(out + n, text, len);
    return n + (int)len;
}

int str::replace_first(const char* text, char* out, int size, const char* pattern, const char* replacement)
{
    if (!out || size <= 0) return 0;
    int n = 0;
    const char* hit = text && pattern && *pattern ? strstr(text, pattern) : nullptr;
    if (!text) {
        // nothing
    }
    else if (!hit) {
        n = append(out, n, size, text, strlen(text));
    }
    else {
        n = append(out, n, size, text, (size_t)(hit - text));
        if (replacement) n = append(out, n, size, replacement, strlen(replacement));
        const char* rest = hit + strlen(pattern);
        n = append(out, n, size, rest, strlen(rest));
    }
    out[n] = 0;
    return n;
}

int str::join(char* out, int size, const char* const* parts, int count, const char* separator)
{
    if (!out || size <= 0) return 0;
    int n = 0;
    for (int i = 0; parts && i < count; i++) {
        if (i && separator) n = append(out, n, size, separator, strlen(separator));
        if (parts[i]) n = append(out, n, size, parts[i], strlen(parts[i]));
    }
    out[n] = 0;
    return n;
}

u64 str::pack8(const char* text)
{
    u64 v = 0;
    for (int i = 0; text && i < 8 && text[i]; i++) v |= (u64)(byte)text[i] << (8 * i);
    return v;
}

const char* str::skip_chars(const char* text, const char* set)
{
    if (!text) return nullptr;
    return text + (set ? strspn(text, set) : 0);
}

const char* str::skip_to_chars(const char* text, const char* set)
{
    if (!text) return nullptr;
    return text + (set ? strcspn(text, set) : strlen(text));
}

bool str::is_any_address(const char* text)
{
    if (!text || !*text) return true;
    const char* end = text;
    ip_addr a = text_to_ip(text, &end, nullptr);
    if (end == text || *end) return false;
    static const byte mappedZero[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0};
    static const byte zero[16] = {};
    return !memcmp(a.b, zero, 16) || !memcmp(a.b, mappedZero, 16);
}

const char* str::option_value(int count, const char* const* args, const char* name)
{
    if (!args || !name) return nullptr;
    for (int i = 0; i < count; i++) {
        if (!args[i] || strcmp(args[i], name) != 0) continue;
        if (i + 1 >= count || !args[i + 1] || args[i + 1][0] == '/') return "";
        return args[i + 1];
    }
    return nullptr;
}

// Spaces trimmed at both ends and runs reduced to one, in place.
static void squeeze_spaces(char* s)
{
    char* w = s;
    for (const char* r = s; *r; r++) {
        if (*r == ' ' && (w == s || w[-1] == ' ')) continue;
        *w++ = *r;
    }
    if (w > s && w[-1] == ' ') w--;
    *w = 0;
}

static bool option_name_matches(const char* name, const char* option)
{
    size_t len = strlen(name);
    if (len && name[len - 1] == '.') return strncmp(option, name, len) == 0 && option[len] != 0;
    return strcmp(option, name) == 0;
}

char* str::next_option(int count, char* const* args, int* index, const char* const* names, int* which, char** value,
                       int* start, unsigned flags)
{
    if (which) *which = -1;
    if (value) *value = nullptr;
    if (!args || !index || *index < 0 || *index >= count) return nullptr;
    int at = *index;
    char* option = args[at];
    int next = at + 1;
    while (next < count && args[next] && args[next][0] != '/') next++;
    if (option && option[0] == '/') {
        if (next > at + 1 && value) {
            *value = args[at + 1];
            if (flags & 1) url_decode_inplace(*value);
            if (flags & 2) squeeze_spaces(*value);
        }
        for (int i = 0; names && names[i] && which; i++) {
            if (option_name_matches(names[i], option + 1)) {
                *which = i;
                break;
            }
        }
    }
    if (start) *start = at;
    *index = next;
    return args[at];
}
