#include "sdk/common/text/driver/str_utf16.h"
#include "sdk/common/text/driver/str_utf8_step.h"

#include <cstring>

// Past an invalid sequence: every byte from 0x80 up to the next ASCII byte.
static size_t resync(const byte* s, size_t i, size_t len)
{
    while (i < len && s[i] >= 0x80) i++;
    return i;
}

int str::n_utf8_to_ucs2(const char* in, int in_len, u16* out, int count)
{
    if (!in || !out || in_len <= 0) return 0;
    const byte* s = (const byte*)in;
    size_t len = (size_t)in_len, i = 0;
    int n = 0;
    while (i < len && n < count) {
        u32 cp = 0;
        unsigned skip;
        unsigned l = utf8_decode(in + i, in + len, &cp, &skip);
        if (l >= 1 && l <= 3) {
            out[n++] = (u16)cp;
            i += l;
        }
        else {
            i = resync(s, i, len);
        }
    }
    return n;
}

int str::to_utf16(const char* in, u16* out, int count)
{
    if (!out || count <= 0) return 0;
    int n = 0;
    if (in) {
        const byte* s = (const byte*)in;
        size_t len = strlen(in), i = 0;
        while (i < len) {
            if (s[i] < 0x80) {
                if (n + 1 < count) out[n++] = s[i];
                i++;
                continue;
            }
            u32 cp = 0;
            unsigned skip;
            unsigned l = utf8_decode(in + i, in + len, &cp, &skip);
            if (!l) {
                i = resync(s, i, len);
                continue;
            }
            i += l;
            if (cp < 0x10000) {
                if (n + 1 < count) out[n++] = (u16)cp;
            }
            else if (n + 2 < count) {
                cp -= 0x10000;
                out[n++] = (u16)(0xD800 + (cp >> 10));
                out[n++] = (u16)(0xDC00 + (cp & 0x3FF));
            }
        }
    }
    out[n] = 0;
    return n;
}

int str::from_utf16(const u16* in, char* out, int size)
{
    if (!out || size <= 0) return 0;
    int n = 0;
    for (size_t i = 0; in && in[i]; i++) {
        u32 cp = in[i];
        if (cp >= 0xD800 && cp <= 0xDFFF) {
            // A pair needs its low half; the terminator is never taken for one.
            if (cp > 0xDBFF || in[i + 1] < 0xDC00 || in[i + 1] > 0xDFFF) continue;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (in[++i] - 0xDC00);
        }
        int need = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
        if (n + need > size - 1) break;
        byte* o = (byte*)out + n;
        if (need == 1) {
            o[0] = (byte)cp;
        }
        else {
            static const byte lead[5] = {0, 0, 0xC0, 0xE0, 0xF0};
            for (int k = need - 1; k > 0; k--, cp >>= 6) o[k] = (byte)(0x80 | (cp & 0x3F));
            o[0] = (byte)(lead[need] | cp);
        }
        n += need;
    }
    out[n] = 0;
    return n;
}

int str::n_ucs2_to_8bit(const u16* in, int in_len, char* out, int size)
{
    if (!out || size <= 0) return 0;
    int n = 0;
    while (in && n < in_len && n < size - 1 && in[n]) {
        out[n] = (char)(in[n] & 0xFF);
        n++;
    }
    out[n] = 0;
    return n;
}

int str::ucs2_strlen(const u16* text)
{
    int n = 0;
    while (text && text[n]) n++;
    return n;
}

int str::ucs2_copy(const u16* in, u16* out, int count)
{
    if (!out || count <= 0) return 0;
    int n = 0;
    while (in && n < count - 1 && in[n]) {
        out[n] = in[n];
        n++;
    }
    out[n] = 0;
    return n;
}

void str::ucs2_load(const void* bytes, u16* out, int count)
{
    if (bytes && out && count > 0) memcpy(out, bytes, (size_t)count * 2);
}

int str::ucs2_swap(const void* bytes, u16* out, int count)
{
    if (!bytes || !out || count <= 0) return 0;
    const byte* b = (const byte*)bytes;
    // Each unit's two bytes exchanged in memory (a little-endian host reads big-endian units).
    for (int i = 0; i < count; i++) {
        byte* o = (byte*)(out + i);
        byte first = b[2 * i];
        o[0] = b[2 * i + 1];
        o[1] = first;
    }
    return count * 2;
}
