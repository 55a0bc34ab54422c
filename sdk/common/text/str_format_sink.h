#pragma once
// Internals of the printf engine shared by its conversion files.
#include <cstring>

#include "sdk/common/base/types.h"

// Output cursor: everything written is cut at the end of the caller's space.
struct FormatSink {
    char* p;
    char* end;

    size_t Left() const { return (size_t)(end - p); }
    bool Full() const { return p == end; }
    void Put(char c)
    {
        if (p != end) *p++ = c;
    }
    // Copies what fits; false when the text was cut.
    bool Put(const char* s, size_t n)
    {
        size_t left = Left();
        if (n <= 16 && n <= left) {
            // Most pieces are short: a loop beats the call to memcpy.
            for (size_t i = 0; i < n; i++) p[i] = s[i];
            p += n;
            return true;
        }
        if (n > left) {
            memcpy(p, s, left);
            p = end;
            return false;
        }
        memcpy(p, s, n);
        p += n;
        return true;
    }
    void Fill(char c, i64 n)
    {
        if (n <= 0) return;
        size_t k = (u64)n < Left() ? (size_t)n : Left();
        memset(p, c, k);
        p += k;
    }
};

// Flags, width and precision of one conversion; -1 means not given.
struct FormatOptions {
    int width = -1;
    int precision = -1;
    bool left = false;
    bool zero = false;
    bool plus = false;
    bool space = false;
    bool alt = false;
    u8 bits = 32;  // integer argument size: 16, 32 or 64
};

// Decimal digits of v written backwards ending at end; returns the first digit.
char* FormatDecimal(u64 v, char* end);

// Conversions that write straight to the output (no field padding).
void FormatUrlEncode(FormatSink& o, const FormatOptions& f, const char* s);
void FormatUrlEncode(FormatSink& o, const FormatOptions& f, const u16* s);
void FormatUrlDecode(FormatSink& o, const FormatOptions& f, const char* s);
void FormatUcs2(FormatSink& o, const FormatOptions& f, const u16* s);
// False when the bytes do not fit and formatting has to stop.
bool FormatHexData(FormatSink& o, const FormatOptions& f, const byte* data);
void FormatHexLine(FormatSink& o, const FormatOptions& f, const byte* data);
void FormatOid(FormatSink& o, const byte* oid);
void FormatPhoneNumber(FormatSink& o, const FormatOptions& f, const byte* number);

// Texts built in a scratch field before padding; each returns the length written to out
// (at most size - 1, terminated).
int FormatIpv4(char* out, int size, const byte* addr);
int FormatMac(char* out, int size, const byte* mac);
int FormatDate(char* out, int size, const struct tm* t, bool compact);
