#include "sdk/common/text/str_ip.h"

#include <cstring>

#include "sdk/common/text/str_format_sink.h"

namespace str {

namespace {

const byte kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};

// Appends whole pieces only, always leaving room for the terminator.
struct IpWriter {
    char* out;
    unsigned size;
    unsigned pos = 0;

    unsigned Left() const { return size - pos; }
    bool Append(const char* s, unsigned n)
    {
        if (pos + n >= size) return false;
        memcpy(out + pos, s, n);
        pos += n;
        return true;
    }
};

int Ipv6Text(char* out, unsigned size, const byte* addr, bool brackets)
{
    static const char kHex[] = "0123456789abcdef";
    u16 groups[8];
    for (int g = 0; g < 8; g++) groups[g] = (u16)(addr[2 * g] << 8 | addr[2 * g + 1]);
    int run = -1;
    for (int g = 0; g < 7 && run < 0; g++)
        if (groups[g] == 0 && groups[g + 1] == 0) run = g;

    IpWriter w{out, size};
    if (brackets) w.Append("[", 1);
    for (int g = 0; g < 8; g++) {
        if (g == run) {
            if (w.Left() < 2) break;
            bool afterColon = w.pos > 0 && out[w.pos - 1] == ':';
            if (!w.Append("::", afterColon ? 1 : 2)) break;
            while (g + 1 < 8 && groups[g + 1] == 0) g++;
            continue;
        }
        if (w.Left() < 5) break;
        char text[5];
        unsigned n = 0;
        for (int shift = 12; shift > 0; shift -= 4)
            if (groups[g] >> shift) text[n++] = kHex[(groups[g] >> shift) & 15];
        text[n++] = kHex[groups[g] & 15];
        if (g < 7) text[n++] = ':';
        if (!w.Append(text, n)) break;
    }
    if (brackets) w.Append("]", 1);
    out[w.pos] = 0;
    return (int)w.pos;
}

// Up to 0xFFFF (groups) or 255 (IPv4 parts); returns digits read, 0 when none or too large.
int ReadNumber(const char*& p, unsigned base, unsigned max, unsigned& value)
{
    const char* s = p;
    unsigned v = 0;
    for (;; p++) {
        unsigned d;
        char c = *p;
        if (c >= '0' && c <= '9')
            d = (unsigned)(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = (unsigned)(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = (unsigned)(c - 'A' + 10);
        else
            break;
        if (d >= base) break;
        v = v * base + d;
        if (v > max) return 0;
    }
    value = v;
    return (int)(p - s);
}

bool ReadIpv4(const char*& p, byte out[4])
{
    for (int i = 0; i < 4; i++) {
        if (i && *p++ != '.') return false;
        unsigned v;
        if (!ReadNumber(p, 10, 255, v)) return false;
        out[i] = (byte)v;
    }
    return true;
}

// "/" and a number in C notation: 0x hexadecimal, leading 0 octal, else decimal.
bool ReadPrefix(const char*& p, u16& prefix)
{
    unsigned base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    } else if (p[0] == '0') {
        base = 8;
    }
    unsigned v;
    if (!ReadNumber(p, base, 0xFFFF, v)) return false;
    prefix = (u16)v;
    return true;
}

bool ParseIp(const char*& p, byte addr[16], u16& prefix)
{
    bool bracket = *p == '[';
    if (bracket) p++;
    byte parts[16];
    int n = 0;            // bytes read so far, 2 per group
    int gap = -1;         // byte offset where "::" stands
    bool colon = false;   // any ":" seen
    bool afterGap = false;
    if (p[0] == ':') {
        // A single ":" cannot start an address.
        if (p[1] != ':') return false;
        gap = 0;
        colon = afterGap = true;
        p += 2;
        if (*p == ':') return false;
    }
    for (;;) {
        const char* group = p;
        unsigned v;
        if (!ReadNumber(p, 16, 0xFFFF, v)) {
            // Only "::" may end the address without a group after it.
            if (afterGap && p == group) break;
            return false;
        }
        afterGap = false;
        if (*p == '.') {
            p = group;
            if (n + 4 > 16 || !ReadIpv4(p, parts + n)) return false;
            n += 4;
            break;
        }
        if (n == 16) return false;
        parts[n++] = (byte)(v >> 8);
        parts[n++] = (byte)v;
        if (*p != ':') break;
        colon = true;
        if (p[1] == ':') {
            if (gap >= 0) return false;
            gap = n;
            afterGap = true;
            p += 2;
            if (*p == ':') return false;
        } else {
            p++;
        }
    }
    memset(addr, 0, 16);
    if (!colon) {
        // Only a dotted quad stands alone; a single hex number is no address.
        if (n != 4) return false;
        memcpy(addr, kMappedPrefix, 12);
        memcpy(addr + 12, parts, 4);
    } else if (gap < 0) {
        if (n != 16) return false;
        memcpy(addr, parts, 16);
    } else {
        memcpy(addr, parts, (size_t)gap);
        memcpy(addr + 16 - (n - gap), parts + gap, (size_t)(n - gap));
    }
    if (*p == '/') {
        p++;
        if (!ReadPrefix(p, prefix)) return false;
    }
    if (bracket) {
        if (*p != ']') return false;
        p++;
    }
    return true;
}

}  // namespace

int ip_to_text(char* out, unsigned size, const byte* addr, bool brackets)
{
    if (!out || size == 0) return 0;
    if (!addr) {
        IpWriter w{out, size};
        w.Append("NULL", 4);
        out[w.pos] = 0;
        return (int)w.pos;
    }
    if (memcmp(addr, kMappedPrefix, 12) == 0) return FormatIpv4(out, (int)(size > 64 ? 64 : size), addr + 12);
    return Ipv6Text(out, size, addr, brackets);
}

ip_addr text_to_ip(const char* text, const char** end, u16* prefix)
{
    ip_addr a{};
    u16 len = 128;
    const char* p = text;
    if (!text || !ParseIp(p, a.b, len)) {
        memset(a.b, 0, sizeof(a.b));
        p = text;
        len = 128;
    }
    if (end) *end = p;
    if (prefix) *prefix = len;
    return a;
}

}  // namespace str
