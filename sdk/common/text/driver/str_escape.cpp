#include "sdk/common/text/driver/str_escape.h"

#include <cstring>

#include "sdk/common/text/xml_entity.h"

namespace {

const char kHex[] = "0123456789ABCDEF";

bool Continuation(byte b)
{
    return (b & 0xC0) == 0x80;
}

// A bounded output: pieces go in whole or not at all.
struct Out {
    char* out;
    int room;   // bytes for text, the terminator not counted
    int n = 0;

    bool Put(const char* piece, int len)
    {
        if (len > room - n) return false;
        memcpy(out + n, piece, (size_t)len);
        n += len;
        return true;
    }
    bool Put(char c) { return Put(&c, 1); }
    bool Escape(char lead, byte b)
    {
        char e[3] = {lead, kHex[b >> 4], kHex[b & 15]};
        return Put(e, 3);
    }
    int End()
    {
        out[n] = 0;
        return n;
    }
};

int ToXml(const char* in, char* out, int size, bool latin1)
{
    if (!out || size <= 0) return 0;
    Out o{out, size - 1};
    for (const byte* s = (const byte*)in; s && *s;) {
        const char* entity = XmlEntity(*s, XmlEntitySet::Markup);
        if (entity) {
            if (!o.Put(entity, (int)strlen(entity))) break;
            s++;
        }
        else if (latin1 && (*s == 0xC2 || *s == 0xC3) && Continuation(s[1])) {
            if (!o.Put((char)(((*s & 0x03) << 6) | (s[1] & 0x3F)))) break;
            s += 2;
        }
        else if (latin1 && *s >= 0x80) {
            // Beyond Latin-1 the character stays as it is, as far as the room allows.
            if (!o.Put((char)*s++)) break;
            while (Continuation(*s) && o.Put((char)*s)) s++;
            if (Continuation(*s)) break;
        }
        else {
            if (!o.Put((char)*s++)) break;
        }
    }
    return o.End();
}

}

int str::copy_utf8(const char* in, char* out, int size)
{
    if (!out || size <= 0) return 0;
    int n = 0;
    while (in && n < size - 1 && in[n]) {
        out[n] = in[n];
        n++;
    }
    // Cut inside a character: the character goes.
    if (in && in[n] && Continuation((byte)in[n])) {
        while (n > 0 && Continuation((byte)out[n - 1])) n--;
        if (n > 0 && (byte)out[n - 1] >= 0xC0) n--;
    }
    out[n] = 0;
    return n;
}

int str::to_xml(const char* in, char* out, int size)
{
    return ToXml(in, out, size, false);
}

int str::to_xml_latin1(const char* in, char* out, int size)
{
    return ToXml(in, out, size, true);
}

int str::url_encode_form(const char* in, char* out, int size)
{
    if (!out || size <= 0) return 0;
    Out o{out, size - 1};
    for (const byte* s = (const byte*)in; s && *s; s++) {
        byte c = *s;
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || strchr("*-._", c);
        if (!(keep ? o.Put((char)c) : c == ' ' ? o.Put('+') : o.Escape('%', c))) break;
    }
    return o.End();
}

int str::url_encode(const char* in, char* out, int size)
{
    if (!out || size <= 0) return 0;
    Out o{out, size - 1};
    for (const byte* s = (const byte*)in; s && *s; s++) {
        byte c = *s;
        bool escape = strchr("\n\r%+<>{}", c) != nullptr;
        if (!(escape ? o.Escape('%', c) : c == ' ' ? o.Put('+') : o.Put((char)c))) break;
    }
    return o.End();
}

char* str::encode_equals_hex(const char* in, char* out, int size)
{
    if (!out || size <= 0) return out;
    int n = 0, count = 0;
    for (const byte* s = (const byte*)in; s && *s && count < size - 1; s++) {
        byte c = *s;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            out[n++] = (char)c;
            count += 1;
            continue;
        }
        if (count < size - 5) {
            out[n++] = '=';
            out[n++] = kHex[c >> 4];
            out[n++] = kHex[c & 15];
        }
        count += 4;
    }
    out[n] = 0;
    return out;
}

char* str::escape_quotes(const char* in, char** position, int size)
{
    if (!position || !*position || size <= 0) return nullptr;
    char* start = *position;
    char* w = start;
    int count = 0;
    for (const char* s = in; s && *s && count < size - 1; s++) {
        if (*s == '"' || *s == '\'' || *s == '\\') {
            if (count < size - 2) {
                *w++ = '\\';
                *w++ = *s;
            }
            count += 2;
        }
        else {
            *w++ = *s;
            count++;
        }
    }
    *w++ = 0;
    *position = w;
    return start;
}
