#include "sdk/common/text/base64.h"

static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64_encode(const byte* data, char* out, int len)
{
    if (!out) return 0;
    if (!data || len < 0) len = 0;
    int n = 0;
    for (int i = 0; i < len; i += 3) {
        int left = len - i;
        u32 w = (u32)data[i] << 16;
        if (left > 1) w |= (u32)data[i + 1] << 8;
        if (left > 2) w |= data[i + 2];
        out[n++] = alphabet[w >> 18];
        out[n++] = alphabet[(w >> 12) & 63];
        out[n++] = left > 1 ? alphabet[(w >> 6) & 63] : '=';
        out[n++] = left > 2 ? alphabet[w & 63] : '=';
    }
    out[n] = 0;
    return n;
}

static int value(char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

int base64_decode(const char* text, byte* out, int size)
{
    if (!out || size <= 0) return 0;
    const char* p = text ? text : "";
    int n = 0;
    u32 previous = 0;
    for (;;) {
        u32 w = 0;
        int pad = 0, i;
        for (i = 0; i < 4 && p[i]; i++) {
            int v = value(p[i]);
            if (v >= 0) previous = (u32)v;
            else if (p[i] == '=') pad++;
            w = w << 6 | previous;
        }
        if (i < 4) break;
        // Three or four "=" leave nothing of the group.
        int bytes = pad < 3 ? 3 - pad : 0;
        if (bytes > size - 1 - n) break;
        for (int b = 0; b < bytes; b++) out[n++] = (byte)(w >> (16 - 8 * b));
        p += 4;
    }
    out[n] = 0;
    return n;
}
