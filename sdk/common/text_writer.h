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

    // Copies len bytes of s, stopping at a NUL, and writes each byte that has a non-empty
    // replacement as that replacement. The table's entry for NUL must be non-empty (a marker).
    bool escaped(const char* s, size_t len, const std::string_view* replace)
    {
        const char* end = s + len;
        while (s < end) {
            const char* run = s;
            while (s < end && replace[(uint8_t)*s].empty()) s++;
            if (!put(run, s - run)) return false;
            if (s == end || !*s) break;
            if (!put(replace[(uint8_t)*s])) return false;
            s++;
        }
        return true;
    }

    void terminate() { *p = 0; }
};
