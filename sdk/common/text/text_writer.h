#pragma once
// Text output into a caller's buffer, shared by the JSON and XML writers. Every piece checks
// the room left, so a bounded writer fails instead of running past the buffer; an unbounded
// one trusts the caller's sizing.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

struct text_writer {
    char* p;
    size_t room;

    static text_writer unbounded(char* out) { return text_writer{out, SIZE_MAX}; }
    // Keeps one byte of [out, end) for the terminator; null when there is not even that.
    static bool bounded(char* out, const char* end, text_writer* w)
    {
        if (!out || !end || end <= out) return false;
        *w = text_writer{out, (size_t)(end - out) - 1};
        return true;
    }

    bool put(const char* s, size_t n)
    {
        if (n > room) return false;
        memcpy(p, s, n);
        p += n;
        room -= n;
        return true;
    }
    bool put(std::string_view s) { return put(s.data(), s.size()); }
    bool put(char c)
    {
        if (!room) return false;
        *p++ = c;
        room--;
        return true;
    }

    // Copies a NUL-terminated text.
    bool put_cstr(const char* s)
    {
        for (; *s; s++) {
            if (!room) return false;
            *p++ = *s;
            room--;
        }
        return true;
    }

    // Escaping rules: special[c] is non-zero for NUL, which ends the input, and for every byte
    // written as its non-empty replacement; all other bytes are copied.
    struct escapes {
        uint8_t special[256];
        std::string_view replace[256];
    };

    // Copies len bytes of s, stopping at a NUL, with the replacements of the rules.
    bool escaped(const char* s, size_t len, const escapes& rules)
    {
        const char* end = s + len;
        while (s < end) {
            const char* run = s;
            s = scan(s, end, rules.special);
            if (!put(run, s - run)) return false;
            if (s == end || !*s) break;
            if (!put(rules.replace[(uint8_t)*s])) return false;
            s++;
        }
        return true;
    }

    // The first special byte in [s, end), or end.
    static const char* scan(const char* s, const char* end, const uint8_t* special)
    {
        while (end - s >= 4) {
            if (special[(uint8_t)s[0]]) return s;
            if (special[(uint8_t)s[1]]) return s + 1;
            if (special[(uint8_t)s[2]]) return s + 2;
            if (special[(uint8_t)s[3]]) return s + 3;
            s += 4;
        }
        while (s < end && !special[(uint8_t)*s]) s++;
        return s;
    }

    void terminate() { *p = 0; }
};
