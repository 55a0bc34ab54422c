// xml_io: construction, building and navigation of the node table.
#include "sdk/common/xml/xml.h"

#include <cstdint>
#include <cstring>

#include "sdk/common/log/debug_assert.h"

xml_io::xml_io(char* text, bool keep_space, bool b_end_tag)
    : text(text), error(false), count(0), pendingId(nullptr), pendingIdNode(NONE), idTable(nullptr),
      idCount(0), hrefTable(nullptr), hrefCount(0), keepSpace(keep_space), bEndTag(b_end_tag),
      resume(text), scan(text), readStatus(READ_OK), readState(STATE_START), current(NONE), encoding(nullptr),
      parent(NONE), depth(0)
{
}

u16 xml_io::add(u8 type, u16 base, const char* info, int len)
{
    if (base < count) {
        // Only at the end of a tag's subtree: nodes go in depth first.
        if (nodes[base].type != TAG) return 0;
        if ((u16)(base + nodes[base].count + 1) != count) return 0;
        if (count > XML_MAX_NODES - 3) {
            ASSERT("XML_MAX_TAG");
        }
    } else {
        if (count != 0) return 0;
        base = NONE;
    }
    u16 index = count;
    xml_content& node = nodes[index];
    node.type = type;
    node.count = type == TAG ? 0 : (u16)(len == -1 ? (info ? strlen(info) : 0) : len);
    node.base = base;
    node.flags = 0;
    node.href = 0;
    node.info = const_cast<char*>(info);
    for (u16 a = base; a != NONE; a = nodes[a].base) nodes[a].count++;
    count++;
    return index;
}

void xml_io::set_complete(u16 node)
{
    if (node < count) nodes[node].flags = 1;
}

u16 xml_io::get_base(u16 node)
{
    return node < count ? nodes[node].base : NONE;
}

u16 xml_io::add_tag(u16 base, const char* name)
{
    return add(TAG, base, name);
}

void xml_io::add_attrib(u16 base, const char* name, const char* value, int len)
{
    if (!value) return;
    add(ATTRIB, base, name);
    add(VALUE, base, value, len);
}

void xml_io::add_content(u16 base, const char* text, int len)
{
    add(CONTENT, base, text, len);
}

// Index behind node i and its subtree.
u16 xml_io::step(u16 i) const
{
    return nodes[i].type == TAG ? (u16)(i + nodes[i].count + 1) : i + 1;
}

// The element that a tag's resolved reference names, else the tag itself.
u16 xml_io::target(u16 base) const
{
    if (base >= count || nodes[base].type != TAG || !nodes[base].href) return base;
    u32 r = base + nodes[base].href;
    if (r >= count || nodes[r].type != HREF) return base;
    u16 t = (u16)(uintptr_t)nodes[r].info;
    return t < count ? t : base;
}

// First child of base of that type at index from or behind it.
u16 xml_io::find(u8 type, u16 base, u32 from) const
{
    u32 last;
    if (base == NONE) {
        last = count;   // the root level: the whole table
    } else {
        if (base >= count) return NONE;
        last = (u32)base + nodes[base].count;
        if (last >= count) last = count - 1u;
    }
    for (u32 i = from; i <= last && i < count; i = step((u16)i)) {
        if (type == ANY || nodes[i].type == type) return (u16)i;
    }
    return NONE;
}

u16 xml_io::get_first(u8 type, u16 base) const
{
    base = target(base);
    return find(type, base, base == NONE ? 0 : base + 1u);
}

u16 xml_io::get_next(u8 type, u16 base, u16 after) const
{
    if (after >= count) return NONE;
    return find(type, target(base), step(after));
}

static bool tag_matches(const char* tag, const char* name, const char* ns)
{
    if (!name) return true;
    if (!tag) return false;
    if (!ns) return strcmp(tag, name) == 0;
    const char* colon = strchr(tag, ':');
    if (!*ns) return strcmp(tag, name) == 0 || (colon && strcmp(colon + 1, name) == 0);
    if (!colon) return false;
    return strncmp(tag, ns, colon - tag) == 0 && strcmp(colon + 1, name) == 0;
}

u16 xml_io::get_tag(u16 base, const char* name, const char* ns) const
{
    for (u16 i = get_first(TAG, base); i != NONE; i = get_next(TAG, base, i)) {
        if (tag_matches(nodes[i].info, name, ns)) return i;
    }
    return NONE;
}
