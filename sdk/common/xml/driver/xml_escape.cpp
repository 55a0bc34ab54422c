// Escaping and unescaping of texts for XML, and the syntax check.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "sdk/common/text/xml_entity.h"
#include "sdk/common/xml/xml.h"

namespace {

// One unit as its entity or UTF-8 bytes at out; returns the bytes.
int Put(u32 u, char* out)
{
    const char* e = XmlEntity(u, XmlEntitySet::LineBreaks);
    if (e) {
        size_t n = strlen(e);
        memcpy(out, e, n);
        return (int)n;
    }
    if (u < 0x80) {
        out[0] = (char)u;
        return 1;
    }
    if (u < 0x800) {
        out[0] = (char)(0xC0 | (u >> 6));
        out[1] = (char)(0x80 | (u & 0x3F));
        return 2;
    }
    out[0] = (char)(0xE0 | (u >> 12));
    out[1] = (char)(0x80 | ((u >> 6) & 0x3F));
    out[2] = (char)(0x80 | (u & 0x3F));
    return 3;
}

}

int xml_io::escape(const char* in, int len, char* out, bool utf8)
{
    int n = 0;
    for (int i = 0; in && out && i < len && in[i]; i++) {
        byte c = (byte)in[i];
        if (c >= 0x80 && utf8) out[n++] = (char)c;
        else n += Put(c, out + n);
    }
    return n;
}

int xml_io::escape_ucs2(const u16* in, int count, char* out)
{
    int n = 0;
    for (int i = 0; in && out && i < count && in[i]; i++) n += Put(in[i], out + n);
    return n;
}

int xml_io::unescape(char* out, const char* in, bool raw)
{
    if (!out) return 0;
    int n = 0;
    for (const byte* p = (const byte*)(in ? in : ""); *p;) {
        if (*p == '&') {
            bool done = false;
            for (const XmlNamedEntity& e : xmlNamedEntities) {
                if (!strncmp((const char*)p, e.reference, e.length)) {
                    out[n++] = e.c;
                    p += e.length;
                    done = true;
                    break;
                }
            }
            if (done) continue;
            if (p[1] == '#') {
                bool hex = p[2] == 'x';
                const byte* d = p + (hex ? 3 : 2);
                const byte* e = d;
                u32 v = 0;
                while (hex ? isxdigit(*e) : isdigit(*e)) {
                    v = v * (hex ? 16 : 10) + (u32)(isdigit(*e) ? *e - '0' : (*e | 0x20) - 'a' + 10);
                    e++;
                }
                if (e > d && *e == ';') {
                    // A zero byte would end the text early.
                    if (v & 0xFF) out[n++] = (char)(v & 0xFF);
                    p = e + 1;
                    continue;
                }
            }
            // Any other reference shrinks to its '&'.
            const byte* semi = p + 1;
            while (*semi && *semi != ';' && *semi != '&' && *semi != '<' && !isspace(*semi)) semi++;
            out[n++] = '&';
            p = *semi == ';' ? semi + 1 : p + 1;
            continue;
        }
        if (!raw && (p[0] == 0xC2 || p[0] == 0xC3) && (p[1] & 0xC0) == 0x80) {
            out[n++] = (char)(((p[0] & 0x03) << 6) | (p[1] & 0x3F));
            p += 2;
            continue;
        }
        out[n++] = (char)*p++;
    }
    out[n] = 0;
    return n;
}

int xml_io::check(const char* text, unsigned max)
{
    if (!text) return 0;
    size_t len = strnlen(text, max > 0xFFFF ? 0xFFFF : max);
    std::unique_ptr<char[]> copy(new char[len + 1]);
    memcpy(copy.get(), text, len);
    copy[len] = 0;
    std::unique_ptr<xml_io> x(new xml_io(copy.get()));
    u16 consumed = 0;
    if (!x->decode(false, &consumed)) return 0;
    return consumed == len ? (int)len : -(int)consumed;
}
