// json_io: the writer (compact text, no white space).
#include <cstdint>
#include <cstring>

#include "sdk/common/json.h"

namespace {

// 0: copied as is; 1: NUL, ends the input; 'u': written as \u00xx; else the letter behind '\'.
struct EscapeTable {
    char c[256];
    constexpr EscapeTable() : c()
    {
        for (int i = 1; i < 0x20; i++) c[i] = 'u';
        c[0] = 1;
        c[(u8)'\b'] = 'b';
        c[(u8)'\t'] = 't';
        c[(u8)'\n'] = 'n';
        c[(u8)'\f'] = 'f';
        c[(u8)'\r'] = 'r';
        c[(u8)'"'] = '"';
        c[(u8)'\\'] = '\\';
    }
};
constexpr EscapeTable kEscape;

}  // namespace

// Output with an optional bound; every piece checks the room left.
struct json_io::writer {
    char* p;
    size_t room;

    bool put(const char* s, size_t n)
    {
        if (n > room) return false;
        memcpy(p, s, n);
        p += n;
        room -= n;
        return true;
    }
    bool put(char c)
    {
        if (!room) return false;
        *p++ = c;
        room--;
        return true;
    }
    bool escaped(const char* s, size_t len)
    {
        const char* end = s + len;
        while (s < end) {
            const char* run = s;
            while (s < end && !kEscape.c[(u8)*s]) s++;
            if (!put(run, s - run)) return false;
            if (s == end) break;
            char e = kEscape.c[(u8)*s];
            if (e == 1) break;
            if (e == 'u') {
                static const char hex[] = "0123456789abcdef";
                char u[6] = {'\\', 'u', '0', '0', hex[(u8)*s >> 4], hex[*s & 15]};
                if (!put(u, 6)) return false;
            } else {
                char esc[2] = {'\\', e};
                if (!put(esc, 2)) return false;
            }
            s++;
        }
        return true;
    }
};

int json_io::escape(const char* in, int len, char* out)
{
    writer w{out, SIZE_MAX};
    w.escaped(in, len < 0 ? 0 : (size_t)len);
    *w.p = 0;
    return (int)(w.p - out);
}

bool json_io::write_item(writer& w, u16 index) const
{
    const json_content& item = items[index];
    if (item.type == VALUE) {
        if (!item.info) return true;
        if (!(item.flags & JSON_FLAG_STRING)) return w.put(item.info, item.count);
        return w.put('"') && w.escaped(item.info, item.count) && w.put('"');
    }
    const bool object = item.type == OBJECT;
    if (!w.put(object ? '{' : '[')) return false;
    bool first = true;
    for (u32 i = index + 1, last = child_end(index); i <= last; i = step((u16)i)) {
        const json_content& child = items[i];
        // A value without text has nothing to write, not even its name.
        if (child.type == VALUE && !child.info) continue;
        if (!first && !w.put(',')) return false;
        first = false;
        if (object) {
            const char* name = child.name ? child.name : "";
            if (!w.put('"') || !w.put(name, strlen(name)) || !w.put("\":", 2)) return false;
        }
        if (!write_item(w, (u16)i)) return false;
    }
    if (item.flags & JSON_FLAG_CLOSED) return w.put(object ? '}' : ']');
    return true;
}

bool json_io::encode_to_string(u16 base, char** cursor, u16 mode, const char* end)
{
    if (!end || end <= *cursor) return false;
    // One byte stays for the terminator.
    writer w{*cursor, (size_t)(end - *cursor) - 1};
    if (base >= count || !write_item(w, base)) return false;
    *w.p = 0;
    *cursor = w.p;
    return true;
}

void json_io::encode_to_string(u16 base, char** cursor, u16 mode)
{
    if (base >= count) return;
    writer w{*cursor, SIZE_MAX};
    write_item(w, base);
    *w.p = 0;
    *cursor = w.p;
}

int json_io::encode()
{
    if (count == 0) return 0;
    char* p = text;
    encode_to_string(0, &p, 0xFFFF);
    return (int)(p - text);
}

int json_io::encode(unsigned size)
{
    if (count == 0) return 0;
    char* p = text;
    if (!encode_to_string(0, &p, 0xFFFF, text + size)) return -1;
    return (int)(p - text);
}
