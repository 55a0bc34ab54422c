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
        copy(p, s, n);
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

    // Copies a NUL-terminated text; as much of it as fits when it does not.
    bool put_cstr(const char* s)
    {
        size_t n = strlen(s);
        size_t k = n < room ? n : room;
        copy(p, s, k);
        p += k;
        room -= k;
        return k == n;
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
        return escaped(s, len, rules, [&rules](const char* from, const char* end) { return scan(from, end, rules.special); });
    }
    // The same with a faster search for the rules' special bytes: find(s, end) returns the first
    // of them in [s, end), or end.
    template <class Find>
    bool escaped(const char* s, size_t len, const escapes& rules, Find find)
    {
        const char* end = s + len;
        while (s < end) {
            const char* run = s;
            s = find(s, end);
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

    // memcpy for the short pieces that make up most texts, without a library call: two
    // overlapping moves of a fixed size, all loads before the stores.
    static void copy(char* to, const char* from, size_t n)
    {
        if (n > 16)
            memcpy(to, from, n);
        else if (n >= 8)
            copy_ends<uint64_t>(to, from, n);
        else if (n >= 4)
            copy_ends<uint32_t>(to, from, n);
        else if (n) {
            char a = from[0], b = from[n / 2], c = from[n - 1];
            to[0] = a;
            to[n / 2] = b;
            to[n - 1] = c;
        }
    }
    // n bytes, sizeof(Word) <= n <= 2 sizeof(Word), as the first and the last word.
    template <class Word>
    static void copy_ends(char* to, const char* from, size_t n)
    {
        Word first, last;
        memcpy(&first, from, sizeof(Word));
        memcpy(&last, from + n - sizeof(Word), sizeof(Word));
        memcpy(to, &first, sizeof(Word));
        memcpy(to + n - sizeof(Word), &last, sizeof(Word));
    }
};
