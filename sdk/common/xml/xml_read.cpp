// xml_io: the in-place decoder and character references.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "sdk/common/text/str_utf.h"
#include "sdk/common/xml/xml.h"

namespace {

inline bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

inline char* skip_ws(char* p)
{
    while (is_ws(*p)) p++;
    return p;
}

// A named reference of n bytes at p, or false.
bool named(const char* p, size_t n, const char* name)
{
    return strlen(name) == n && memcmp(p, name, n) == 0;
}

}  // namespace

u16 xml_io::xml_to_str(char* out, const char* in, int len)
{
    const char* r = in;
    const char* end = in + (len > 0 ? len : 0);
    char* w = out;
    while (r < end && *r) {
        if (*r != '&') {
            *w++ = *r++;
            continue;
        }
        const char* semi = r + 1;
        while (semi < end && *semi && *semi != ';') semi++;
        // A reference still open at the end of the input is dropped.
        if (semi >= end || *semi != ';') break;
        const char* name = r + 1;
        size_t n = semi - name;
        if (named(name, n, "lt")) *w++ = '<';
        else if (named(name, n, "gt")) *w++ = '>';
        else if (named(name, n, "amp")) *w++ = '&';
        else if (named(name, n, "quot")) *w++ = '"';
        else if (named(name, n, "apos")) *w++ = '\'';
        else if (named(name, n, "nbsp")) {
            *w++ = (char)0xC2;
            *w++ = (char)0xA0;
        } else if (n && name[0] == '#') {
            // The ';' behind the digits ends strtoul's reading.
            unsigned long v = n > 1 && name[1] == 'x' ? strtoul(name + 2, nullptr, 16) : strtoul(name + 1, nullptr, 10);
            if (v <= 0xFFFF) {
                u16 unit = (u16)v;
                w += str::n_from_ucs2(&unit, 1, w, 4);
            } else {
                *w++ = '.';
            }
        } else {
            *w++ = '&';
        }
        r = semi + 1;
    }
    *w = 0;
    return (u16)(w - out);
}

bool xml_io::decode(bool resolve_refs, u16* consumed)
{
    if (!text) return false;
    xml_ref ids[XML_MAX_REFS];
    xml_ref hrefs[XML_MAX_REFS];
    if (resolve_refs) {
        idTable = ids;
        hrefTable = hrefs;
        idCount = hrefCount = 0;
    }
    error = false;
    pendingId = nullptr;
    parent = NONE;
    depth = 0;
    char* start = text;
    char* p = text;
    decode_node(&p);
    idTable = hrefTable = nullptr;
    idCount = hrefCount = 0;
    pendingId = nullptr;
    if (consumed) *consumed = (u16)(p - start);
    text = p;
    return !error && count > 0 && nodes[0].type == TAG;
}

bool xml_io::fail(char** cursor, char* at)
{
    error = true;
    *cursor = at;
    return false;
}

// Appends a decoded node below the element being read; false (error) when the table is full.
bool xml_io::create(u8 type, char* info, u16 len, u16* index)
{
    if (count >= XML_MAX_NODES - 3) {
        error = true;
        return false;
    }
    xml_content& node = nodes[count];
    node.count = len;
    node.type = type;
    node.href = 0;
    node.base = parent;
    node.flags = 0;
    node.info = info;
    if (index) *index = count;
    count++;
    return true;
}

void xml_io::resolve(u16 tag, u16 node)
{
    xml_content& ref = nodes[tag + nodes[tag].href];
    if (nodes[node].type != TAG) {
        // The referenced text reads as the tag's own content.
        ref.type = CONTENT;
        ref.info = nodes[node].info;
        ref.count = nodes[node].count;
        nodes[tag].href = 0;
    } else {
        ref.type = HREF;
        ref.info = reinterpret_cast<char*>((uintptr_t)node);
        ref.count = 0;
    }
}

void xml_io::register_id(const char* name, u16 node)
{
    pendingId = nullptr;
    for (u16 i = 0; i < hrefCount; i++) {
        if (strcmp(hrefTable[i].name, name) == 0) {
            resolve(hrefTable[i].node, node);
            // Resolved once: a later element with the same id must not touch it again.
            hrefTable[i] = hrefTable[--hrefCount];
            return;
        }
    }
    if (idCount < XML_MAX_REFS) idTable[idCount++] = xml_ref{name, node};
}

bool xml_io::decode_node(char** cursor)
{
    char* p = *cursor;
    char* start = p;
    for (;;) {
        p = skip_ws(p);
        if (!*p) return fail(cursor, p);
        // A text in front of a comment or processing instruction ends at its '<' as well.
        if (p[0] == '<' && p[1] == '?') {
            char* e = strstr(p + 2, "?>");
            if (!e) return fail(cursor, p);
            *p = 0;
            start = p = e + 2;
        } else if (p[0] == '<' && p[1] == '!' && p[2] == '-' && p[3] == '-') {
            char* e = strstr(p + 4, "-->");
            if (!e) return fail(cursor, p);
            *p = 0;
            start = p = e + 3;
        } else {
            break;
        }
    }
    if (p[0] == '<' && p[1] == '/') {
        *cursor = p;
        return false;
    }
    if (p[0] == '<') return decode_element(cursor, p);

    char* t = keepSpace ? start : p;
    char* e = p;
    while (*e && *e != '<') e++;
    // Lengths are 16 bits: a longer text would be cut without a word.
    if (e - t > 0xFFFF) return fail(cursor, p);
    u16 node;
    if (!create(CONTENT, t, (u16)(e - t), &node)) return fail(cursor, p);
    if (pendingId) register_id(pendingId, node);
    *cursor = e;
    return true;
}

bool xml_io::decode_element(char** cursor, char* lt)
{
    *lt = 0;
    char* name = lt + 1;
    u16 tag;
    if (!create(TAG, name, 0, &tag)) return fail(cursor, lt);
    if (pendingId) register_id(pendingId, pendingIdNode);
    if (depth >= XML_MAX_DEPTH) return fail(cursor, lt);

    const u16 outer = parent;
    parent = tag;
    char* href = nullptr;
    bool afterWs = false;
    char* p = name;
    for (;;) {
        char c = *p;
        if (!c) return fail(cursor, p);
        if (c == '>') break;
        if (is_ws(c)) {
            *p++ = 0;
            afterWs = true;
            continue;
        }
        if (!afterWs || c == '/') {
            afterWs = false;
            p++;
            continue;
        }
        afterWs = false;
        char* attrib = p;
        if (!create(ATTRIB, attrib, 1, nullptr)) return fail(cursor, p);
        char* eq = strchr(p, '=');
        if (!eq) return fail(cursor, p);
        *eq = 0;
        char quote = eq[1];
        if (quote != '"' && quote != '\'') return fail(cursor, eq);
        char* value = eq + 2;
        char* close = strchr(value, quote);
        if (!close) return fail(cursor, value);
        *close = 0;
        if (close - value > 0xFFFF) return fail(cursor, value);
        u16 len = xml_to_str(value, value, (int)(close - value));
        if (!create(VALUE, value, len, nullptr)) return fail(cursor, value);
        if (idTable) {
            if (strcmp(attrib, "id") == 0) {
                pendingId = value;
                pendingIdNode = tag;
            } else if (strcmp(attrib, "href") == 0) {
                href = value;
            }
        }
        p = close + 1;
    }
    *p = 0;
    bool empty = p[-1] == '/';
    if (empty) p[-1] = 0;
    p++;

    if (empty) {
        if (idTable && href && href[0] == '#' && count - tag <= 7) {
            u16 ref;
            if (!create(CONTENT, nullptr, 0, &ref)) return fail(cursor, p);
            nodes[tag].href = (u8)(ref - tag);
            const char* id = href + 1;
            u16 i = 0;
            while (i < idCount && strcmp(idTable[i].name, id) != 0) i++;
            if (i < idCount) resolve(tag, idTable[i].node);
            else if (hrefCount < XML_MAX_REFS) hrefTable[hrefCount++] = xml_ref{id, tag};
        }
    } else {
        depth++;
        while (decode_node(&p)) {
        }
        depth--;
        if (error) {
            *cursor = p;
            return false;
        }
        // p is at the end tag's "</".
        *p = 0;
        char* endName = p + 2;
        char* gt = strchr(endName, '>');
        if (!gt) return fail(cursor, endName);
        *gt = 0;
        // White space may stand between an end tag's name and its '>'.
        for (char* e = gt; e > endName && is_ws(e[-1]); e--) e[-1] = 0;
        if (*endName && strcmp(endName, name) != 0) return fail(cursor, endName);
        p = gt + 1;
    }
    nodes[tag].count = (u16)(count - tag - 1);
    parent = outer;
    *cursor = p;
    return true;
}
