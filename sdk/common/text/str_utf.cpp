#include "sdk/common/text/str_utf.h"
#include "sdk/common/text/str_utf8_char.h"

unsigned str::utf8_to_ucs2(const char* utf8, u16* out, unsigned max)
{
    if (!utf8 || !out) return 0;
    const char* p = utf8;
    unsigned n = 0;
    while (*p && n < max) {
        u32 cp;
        unsigned len = utf8_char(p, &cp);
        if (len >= 1 && len <= 3) {
            out[n++] = (u16)cp;
            p += len;
        }
        else {
            // Resynchronise at the next ASCII byte.
            while ((byte)*p & 0x80) p++;
        }
    }
    return n;
}

int str::to_ucs2(const char* utf8, u16* out, int size)
{
    if (!out || size <= 0) return 0;
    unsigned n = utf8_to_ucs2(utf8, out, (unsigned)size - 1);
    out[n] = 0;
    return (int)n;
}

// count < 0: up to the 0 unit.
static unsigned encode_ucs2(const u16* in, long count, char* out, unsigned size)
{
    if (!out || size == 0) return 0;
    unsigned pos = 0;
    for (long i = 0; in && (count < 0 ? in[i] != 0 : i < count); i++) {
        u16 u = in[i];
        unsigned need = u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
        if (need > size - 1 - pos) break;
        if (need == 1) {
            out[pos++] = (char)u;
        }
        else if (need == 2) {
            out[pos++] = (char)(0xC0 | (u >> 6));
            out[pos++] = (char)(0x80 | (u & 0x3F));
        }
        else {
            out[pos++] = (char)(0xE0 | (u >> 12));
            out[pos++] = (char)(0x80 | ((u >> 6) & 0x3F));
            out[pos++] = (char)(0x80 | (u & 0x3F));
        }
    }
    out[pos] = 0;
    return pos;
}

unsigned str::from_ucs2(const u16* in, char* out, unsigned size)
{
    return encode_ucs2(in, -1, out, size);
}

unsigned str::n_from_ucs2(const u16* in, int n, char* out, unsigned size)
{
    return encode_ucs2(in, n < 0 ? 0 : n, out, size);
}

int str::latin1_to_ucs2(const char* in, u16* out, int len)
{
    if (!in || !out) return 0;
    int n = 0;
    while (n < len && in[n]) {
        out[n] = (byte)in[n];
        n++;
    }
    return n;
}

int str::ucs2_len(const u16* s, int max)
{
    if (!s) return 0;
    int n = 0;
    while (n < max && s[n]) n++;
    return n;
}
