#include "sdk/common/jws/base64url.h"

namespace {

const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

int value_of(char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '-') return 62;
    if (c == '_') return 63;
    return -1;
}

} // namespace

unsigned base64url_encode(const byte* data, unsigned len, char* out)
{
    unsigned n = 0;
    for (unsigned i = 0; i < len; i += 3) {
        unsigned rest = len - i;
        u32 group = (u32)data[i] << 16;
        if (rest > 1) group |= (u32)data[i + 1] << 8;
        if (rest > 2) group |= data[i + 2];
        unsigned chars = rest > 2 ? 4 : rest + 1;
        for (unsigned c = 0; c < chars; c++) out[n++] = alphabet[(group >> (18 - 6 * c)) & 63];
    }
    return n;
}

unsigned base64url_decode_bounded(const char* text, byte* out, unsigned limit)
{
    unsigned written = 0;
    u32 bits = 0;
    unsigned have = 0;
    for (const char* p = text; *p && written < limit; p++) {
        int v = value_of(*p);
        if (v < 0) break;
        bits = (bits << 6) | (u32)v;
        have += 6;
        if (have >= 8) {
            have -= 8;
            out[written++] = (byte)(bits >> have);
        }
    }
    return written;
}

unsigned base64url_decode(const char* text, byte* out, unsigned size)
{
    if (!size) return 0;
    unsigned n = base64url_decode_bounded(text, out, size - 1);
    out[n] = 0;
    return n;
}
