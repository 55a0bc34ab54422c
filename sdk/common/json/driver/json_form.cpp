// json_io: form encoding of a subtree, the indented rendering and the dump.
#include <cstring>
#include <string>
#include <vector>

#include "sdk/common/json/json.h"
#include "sdk/common/log/debug.h"
#include "sdk/common/text/driver/str_escape.h"

namespace {

// A bounded output that never ends inside a UTF-8 character.
struct FormOut {
    char* out;
    unsigned size;
    unsigned n = 0;
    bool pairWritten = false;

    void Put(const char* s)
    {
        if (n + 1 < size) n += (unsigned)str::copy_utf8(s, out + n, (int)(size - n));
    }
    // An encoded text cut by the room loses the piece of an escape at its end as well.
    void PutEncoded(const char* s)
    {
        unsigned start = n;
        Put(s);
        if (n - start == strlen(s)) return;
        if (n > start && out[n - 1] == '%') n--;
        else if (n > start + 1 && out[n - 2] == '%') n -= 2;
        out[n] = 0;
    }
};

void Encode(const json_io& j, u16 base, const char* prefix, FormOut& o)
{
    for (u16 i = base == json_io::NONE ? (j.count ? 0 : json_io::NONE) : j.get_first(json_io::ANY, base);
         i != json_io::NONE; i = base == json_io::NONE ? json_io::NONE : j.get_next(json_io::ANY, base, i)) {
        const json_content& item = j.items[i];
        if (item.type != json_io::VALUE) {
            char combined[100];
            const char* inner = prefix;
            if (prefix && item.name) {
                // Shortened to fit, never inside a character.
                int n = str::copy_utf8(prefix, combined, sizeof(combined));
                if (n + 1 < (int)sizeof(combined)) {
                    combined[n++] = '.';
                    str::copy_utf8(item.name, combined + n, (int)sizeof(combined) - n);
                }
                inner = combined;
            }
            else if (item.name) {
                inner = item.name;
            }
            Encode(j, i, inner, o);
            continue;
        }
        if (o.pairWritten) o.Put("&");
        o.pairWritten = true;
        if (prefix) {
            o.Put(prefix);
            o.Put(".");
        }
        if (item.name) o.Put(item.name);
        o.Put("=");
        // The value is count bytes, not necessarily terminated: escape a terminated copy.
        std::string value = item.info ? std::string(item.info, item.count) : std::string();
        std::vector<char> encoded(3 * value.size() + 1);
        str::url_encode_form(value.c_str(), encoded.data(), (int)encoded.size());
        o.PutEncoded(encoded.data());
    }
}

}

u16 json_io::form_encode(u16 base, char* out, unsigned size, const char* prefix, bool amp) const
{
    if (!out || !size) return 0;
    FormOut o{out, size};
    o.pairWritten = amp;
    out[0] = 0;
    if (base == NONE || base < count) Encode(*this, base, prefix, o);
    out[o.n] = 0;
    return (u16)o.n;
}

void json_io::print(u16 item, JsonPrintSink* sink, unsigned level) const
{
    if (!sink || item >= count) return;
    static const char kSpaces[] = "                                                          "; // 58
    int indent = (int)(level < 14 ? 4 * (level + 1) : 58);
    if (indent > 58) indent = 58;
    const json_content& it = items[item];
    const char* name = it.name ? it.name : "";
    const char* colon = it.name ? ": " : "";
    if (it.type == VALUE) {
        const char* quote = it.flags & JSON_FLAG_STRING ? "\"" : "";
        sink->Printf("\n%.*s%s%s%s%.*s%s", indent, kSpaces, name, colon, quote, it.info ? (int)it.count : 0,
                     it.info ? it.info : "", quote);
        return;
    }
    bool object = it.type == OBJECT;
    if (object) sink->Printf("\n%.*s%s%s{", indent, kSpaces, name, colon);
    else sink->Printf("\n%.*s%s%s [", indent, kSpaces, name, it.name ? ":" : "");
    bool first = true;
    for (u16 c = get_first(ANY, item); c != NONE; c = get_next(ANY, item, c)) {
        if (!first) sink->Printf(",");
        first = false;
        print(c, sink, level + 1);
    }
    sink->Printf(object ? "\n%.*s}" : "\n%.*s]", indent, kSpaces);
}

void json_io::dump() const
{
    if (!theDebug) return;
    for (u16 i = 0; i < count && i < 256; i++) {
        const json_content& it = items[i];
        const char* type = it.type == OBJECT ? "OBJECT" : it.type == ARRAY ? "ARRAY"
                           : it.flags & JSON_FLAG_STRING ? "QUOTED" : "VALUE";
        theDebug->Printf("(%u): base=%u count=%u flags=%u %s=%s/%.*s", i, it.base, (unsigned)it.count, it.flags, type,
                         it.name ? it.name : "(null)", it.info ? (int)it.count : 6, it.info ? it.info : "(null)");
    }
}
