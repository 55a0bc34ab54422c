#include "sdk/common/text/punycode.h"
#include "sdk/common/text/str_utf8_char.h"

namespace {

const u32 base = 36, tmin = 1, tmax = 26, skew = 38, damp = 700;
const u32 initialBias = 72, initialN = 128;
const u32 maxInt = 0xFFFFFFFF;

char digit(u32 d, bool upper)
{
    // 0..25 letters, 26..35 digits
    return d < 26 ? (char)((upper ? 'A' : 'a') + d) : (char)('0' + d - 26);
}

char basic(u32 cp, const char* caseFlags, u32 j)
{
    char c = (char)cp;
    if (caseFlags && c >= 'a' && c <= 'z' && caseFlags[j]) return (char)(c - 'a' + 'A');
    if (caseFlags && c >= 'A' && c <= 'Z' && !caseFlags[j]) return (char)(c - 'A' + 'a');
    return c;
}

u32 adapt(u32 delta, u32 numPoints, bool first)
{
    delta = first ? delta / damp : delta / 2;
    delta += delta / numPoints;
    u32 k = 0;
    while (delta > ((base - tmin) * tmax) / 2) {
        delta /= base - tmin;
        k += base;
    }
    return k + (base - tmin + 1) * delta / (delta + skew);
}

}

int str::punycode_encode(u32 n, const u32* codePoints, const char* caseFlags, u32* outLen, char* out)
{
    u32 space = *outLen, len = 0;
    for (u32 j = 0; j < n; j++) {
        if (codePoints[j] < 0x80) {
            if (len >= space) return PUNYCODE_BIG_OUTPUT;
            out[len++] = basic(codePoints[j], caseFlags, j);
        }
    }
    u32 b = len, h = len;
    if (b > 0) {
        if (len >= space) return PUNYCODE_BIG_OUTPUT;
        out[len++] = '-';
    }
    u32 next = initialN, delta = 0, bias = initialBias;
    while (h < n) {
        u32 m = maxInt;
        for (u32 j = 0; j < n; j++) {
            if (codePoints[j] >= next && codePoints[j] < m) m = codePoints[j];
        }
        if (m - next > (maxInt - delta) / (h + 1)) return PUNYCODE_OVERFLOW;
        delta += (m - next) * (h + 1);
        next = m;
        for (u32 j = 0; j < n; j++) {
            u32 c = codePoints[j];
            if (c < next) {
                if (++delta == 0) return PUNYCODE_OVERFLOW;
            }
            if (c != next) continue;
            u32 q = delta;
            for (u32 k = base;; k += base) {
                if (len >= space) return PUNYCODE_BIG_OUTPUT;
                u32 t = k <= bias ? tmin : k >= bias + tmax ? tmax : k - bias;
                if (q < t) break;
                out[len++] = digit(t + (q - t) % (base - t), false);
                q = (q - t) / (base - t);
            }
            out[len++] = digit(q, caseFlags && caseFlags[j]);
            bias = adapt(delta, h + 1, h == b);
            delta = 0;
            h++;
        }
        delta++;
        next++;
    }
    *outLen = len;
    return PUNYCODE_OK;
}

int str::to_punycode(const char* utf8Label, char* out, int size)
{
    if (!utf8Label || !out || size <= 0) return 0;
    out[0] = 0;
    u32 codePoints[1023];
    u32 n = 0;
    bool wide = false;
    for (const char* p = utf8Label; *p;) {
        u32 cp;
        unsigned len = utf8_char(p, &cp);
        // An overlong form of 0 would end the text inside the label.
        if (!len || !cp || n == sizeof(codePoints) / sizeof(codePoints[0])) return 0;
        if (len > 1) wide = true;
        codePoints[n++] = cp;
        p += len;
    }
    if (!wide) return 0;
    u32 len = (u32)size - 1;
    if (punycode_encode(n, codePoints, nullptr, &len, out) != PUNYCODE_OK) {
        out[0] = 0;
        return 0;
    }
    out[len] = 0;
    return (int)len;
}
