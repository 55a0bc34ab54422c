#include "sdk/common/text/idna.h"
#include "sdk/common/text/idna_fold_table.h"
#include "sdk/common/text/punycode.h"
#include "sdk/common/text/str_compare.h"
#include "sdk/common/text/str_format.h"
#include "sdk/common/text/str_utf.h"
#include <cstring>

namespace {

// Input labels longer than this are refused rather than cut; a DNS label carries 63 bytes.
const unsigned maxLabelBytes = 255;
const unsigned maxAsciiLabel = 63;

bool mapped_to_nothing(u16 c)
{
    return c == 0x00AD || c == 0x034F || c == 0x1806 || (c >= 0x180B && c <= 0x180D) ||
           (c >= 0x200B && c <= 0x200D) || c == 0x2060 || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF;
}

const IdnaFold* find_fold(u16 c)
{
    unsigned lo = 0, hi = idna_fold_count;
    while (lo < hi) {
        unsigned mid = (lo + hi) / 2;
        if (idna_fold_table[mid].from < c) lo = mid + 1;
        else hi = mid;
    }
    return lo < idna_fold_count && idna_fold_table[lo].from == c ? &idna_fold_table[lo] : nullptr;
}

bool has_high_byte(const char* s, size_t len)
{
    for (size_t i = 0; i < len; i++) {
        if ((byte)s[i] & 0x80) return true;
    }
    return false;
}

// The ASCII form of one label into ascii (maxAsciiLabel + 1 bytes); its length, or -1 when the
// label cannot be converted or its ASCII form is too long for DNS.
int convert_label(const char* label, size_t len, char* ascii)
{
    if (len > maxLabelBytes) return -1;
    char text[maxLabelBytes + 1];
    memcpy(text, label, len);
    text[len] = 0;
    u16 units[512];
    int n = (int)str::utf8_to_ucs2(text, units, 511);
    // A sequence the units cannot carry (invalid, overlong, beyond U+FFFF) would otherwise
    // vanish and name another host.
    char check[sizeof(text)];
    if (str::n_from_ucs2(units, n, check, sizeof(check)) != len || memcmp(check, text, len)) return -1;
    n = str::idna_strip(units, n);
    n = str::idna_fold(units, n, 512);
    unsigned folded = str::n_from_ucs2(units, n, text, sizeof(text));
    if (!has_high_byte(text, folded)) {
        if (folded > maxAsciiLabel) return -1;
        return str::copy(text, ascii, (int)maxAsciiLabel + 1);
    }
    char puny[2048];
    int punyLen = str::to_punycode(text, puny, sizeof(puny));
    if (!punyLen || punyLen + 4 > (int)maxAsciiLabel) return -1;
    return str_snprintf(ascii, (int)maxAsciiLabel + 1, "xn--%.*s", punyLen, puny);
}

}  // namespace

int str::idna_strip(u16* s, int n)
{
    if (!s) return 0;
    int kept = 0;
    for (int i = 0; i < n; i++) {
        if (!mapped_to_nothing(s[i])) s[kept++] = s[i];
    }
    return kept;
}

int str::idna_fold(u16* s, int n, int size)
{
    if (!s) return 0;
    for (int i = 0; i < n;) {
        const IdnaFold* f = find_fold(s[i]);
        if (!f) {
            i++;
            continue;
        }
        int grow = f->count - 1;
        if (grow > 0) {
            if (n + grow >= size) {
                i++;
                continue;
            }
            memmove(s + i + f->count, s + i + 1, (size_t)(n - i - 1) * sizeof(u16));
            n += grow;
        }
        for (int k = 0; k < f->count; k++) s[i + k] = f->to[k];
        i += f->count;
    }
    return n;
}

int str::to_idna(const char* host, char* out, unsigned size, bool* converted)
{
    const char* h = host ? host : "";
    bool wide = has_high_byte(h, strlen(h));
    if (converted) *converted = wide;
    if (!wide || !out || size == 0) return 0;
    unsigned pos = 0;
    out[0] = 0;
    for (const char* label = h;;) {
        const char* dot = strchr(label, '.');
        size_t len = dot ? (size_t)(dot - label) : strlen(label);
        char ascii[maxAsciiLabel + 1];
        int n = convert_label(label, len, ascii);
        // Only the root after a final dot may be empty.
        bool root = !dot && label != h;
        if (n < 0 || (n == 0 && !root)) {
            out[0] = 0;
            return 0;
        }
        pos += (unsigned)str::copy(ascii, out + pos, (int)(size - pos));
        if (!dot) break;
        if (pos + 1 < size) {
            out[pos++] = '.';
            out[pos] = 0;
        }
        label = dot + 1;
    }
    return (int)pos;
}

void host_to_ascii(const char* host, char* out, unsigned size)
{
    bool converted = false;
    str::to_idna(host, out, size, &converted);
    if (!converted) str::copy(host, out, size > 0x7FFFFFFF ? 0x7FFFFFFF : (int)size);
}
