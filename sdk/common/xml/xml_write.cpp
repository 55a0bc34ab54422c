// xml_io: the writer (no white space, no declaration).
#include <cstdint>
#include <cstring>

#include "sdk/common/text/text_writer.h"
#include "sdk/common/text/xml_entity.h"
#include "sdk/common/xml/xml.h"

namespace {

constexpr text_writer::escapes MakeEscapes()
{
    text_writer::escapes e{};
    // White space other than the space itself as references: a reader would turn it into
    // spaces in attribute values.
    for (u32 c = 0; c < 256; c++)
        if (const char* r = XmlEntity(c, XmlEntitySet::WhiteSpace)) e.replace[c] = r;
    for (int i = 0; i < 256; i++) e.special[i] = i == 0 || !e.replace[i].empty();
    return e;
}
constexpr text_writer::escapes kEscape = MakeEscapes();

inline std::string_view name_of(const char* s) { return s ? std::string_view(s) : std::string_view(); }

}  // namespace

int xml_io::str_to_xml(const char* in, int len, char* out, char quote)
{
    text_writer w = text_writer::unbounded(out);
    w.escaped(in, len < 0 ? 0 : (size_t)len, kEscape);
    return (int)(w.p - out);
}

bool xml_io::write_node(text_writer& w, u16 index) const
{
    const xml_content& node = nodes[index];
    switch (node.type) {
    case TAG: {
        std::string_view name = name_of(node.info);
        if (!w.put('<') || !w.put(name)) return false;
        u32 last = (u32)index + node.count;
        if (last >= count) last = count - 1u;
        bool body = false;
        for (u32 i = index + 1u; i <= last; i = step((u16)i)) {
            u8 t = nodes[i].type;
            if (t == ATTRIB && !write_node(w, (u16)i)) return false;
            body |= t == CONTENT || t == PACKET || t == TAG;
        }
        if (!body) return w.put(bEndTag && name == "b" ? "></b>" : "/>");
        if (!w.put('>')) return false;
        for (u32 i = index + 1u; i <= last; i = step((u16)i)) {
            u8 t = nodes[i].type;
            if ((t == CONTENT || t == TAG) && !write_node(w, (u16)i)) return false;
        }
        return w.put("</") && w.put(name) && w.put('>');
    }
    case ATTRIB:
        if (!node.count) return true;
        if (!w.put(' ') || !w.put(name_of(node.info)) || !w.put('=')) return false;
        if (index + 1u < count && nodes[index + 1].type == VALUE) return write_node(w, index + 1);
        return true;
    case VALUE:
        return w.put('"') && w.escaped(node.info ? node.info : "", node.info ? node.count : 0, kEscape) &&
               w.put('"');
    case CONTENT:
        return !node.info || w.put(node.info, node.count);
    default:
        return true;
    }
}

void xml_io::encode_to_string(u16 node, char** cursor)
{
    if (node >= count) return;
    text_writer w = text_writer::unbounded(*cursor);
    write_node(w, node);
    w.terminate();
    *cursor = w.p;
}

bool xml_io::encode_to_string(u16 node, char** cursor, const char* end)
{
    text_writer w;
    if (node >= count || !text_writer::bounded(*cursor, end, &w)) return false;
    if (!write_node(w, node)) return false;
    w.terminate();
    *cursor = w.p;
    return true;
}

u16 xml_io::encode()
{
    if (count == 0) return 0;
    char* p = text;
    encode_to_string(0, &p);
    return (u16)(p - text);
}

int xml_io::encode(unsigned size)
{
    if (count == 0) return 0;
    char* p = text;
    if (!encode_to_string(0, &p, text + size)) return -1;
    return (int)(p - text);
}
