#include "sdk/common/text/str_hex.h"
#include <climits>
#include <cstring>

int str::hex_value(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void str::bytes_to_hex(const byte* data, unsigned len, char* out)
{
    static const char digits[] = "0123456789abcdef";
    if (!out) return;
    if (!data) len = 0;
    for (unsigned i = 0; i < len; i++) {
        *out++ = digits[data[i] >> 4];
        *out++ = digits[data[i] & 15];
    }
    *out = 0;
}

unsigned str::hex_to_bytes_end(const char* hex, const char** end, byte* out, unsigned max, bool zeroFill)
{
    const char* p = hex ? hex : "";
    unsigned n = 0;
    if (!out) max = 0;
    while (n < max) {
        int hi = hex_value(p[0]);
        if (hi < 0) break;
        int lo = hex_value(p[1]);
        if (lo < 0) break;   // a lone digit is left unread
        out[n++] = (byte)(hi << 4 | lo);
        p += 2;
    }
    if (zeroFill && n < max) memset(out + n, 0, max - n);
    if (end) *end = p;
    return n;
}

int str::hex_to_bytes(const char* hex, byte* out, int max, bool zeroFill)
{
    return max <= 0 ? 0 : (int)hex_to_bytes_end(hex, nullptr, out, (unsigned)max, zeroFill);
}

int str::url_decode(const char* in, char* out, int size)
{
    if (!in || !out || size <= 0) return 0;
    // Writing never overtakes reading, so in and out may be the same buffer.
    const char* p = in;
    int n = 0;
    while (*p && n < size - 1) {
        if (*p == '%') {
            int hi = hex_value(p[1]);
            int lo = hi >= 0 ? hex_value(p[2]) : -1;
            if (lo >= 0) {
                char c = (char)(hi << 4 | lo);
                if (c) out[n++] = c;
                p += 3;
                continue;
            }
        }
        out[n++] = *p == '+' ? ' ' : *p;
        p++;
    }
    out[n] = 0;
    return n;
}

int str::url_decode_inplace(char* s)
{
    if (!s || !*s) return 0;
    return url_decode(s, s, INT_MAX);
}
