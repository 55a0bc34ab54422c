// Lookups of tags by path and of attributes by name, their removal and replacement of texts.
#include <cstdlib>
#include <cstring>

#include "sdk/common/xml/xml.h"

bool xml_io::find_path(u16 base, const char* path, u16* node, const char** attribute) const
{
    if (attribute) *attribute = nullptr;
    if (!path) return false;
    const char* p = path;
    u16 at = base;
    while (*p && *p != '@') {
        size_t len = strcspn(p, "/@");
        u16 found = NONE;
        for (u16 i = get_first(TAG, at); i != NONE; i = get_next(TAG, at, i)) {
            const char* name = nodes[i].info;
            if (name && strlen(name) == len && !memcmp(name, p, len)) {
                found = i;
                break;
            }
        }
        if (found == NONE) return false;
        at = found;
        p += len;
        if (*p == '/') p++;
    }
    if (node) *node = at;
    if (attribute && *p == '@') *attribute = p + 1;
    return true;
}

u16 xml_io::get_attrib_index(u16 tag, const char* name) const
{
    if (!name || tag >= count || nodes[tag].type != TAG) return NONE;
    for (u16 i = get_first(ATTRIB, tag); i != NONE; i = get_next(ATTRIB, tag, i)) {
        // A removed attribute has no name left.
        if (!nodes[i].count || !nodes[i].info || strcmp(nodes[i].info, name) != 0) continue;
        return i + 1u < count && nodes[i + 1].type == VALUE ? (u16)(i + 1) : NONE;
    }
    return NONE;
}

const char* xml_io::get_attrib(u16 tag, const char* name) const
{
    u16 v = get_attrib_index(tag, name);
    return v == NONE ? nullptr : nodes[v].info;
}

const char* xml_io::get_attrib_len(u16 tag, const char* name, u16* len) const
{
    u16 v = get_attrib_index(tag, name);
    if (len) *len = v == NONE ? 0 : nodes[v].count;
    return v == NONE ? nullptr : nodes[v].info;
}

namespace {

// The attribute's text as a number of the given base (0: automatic) with its presence.
template <class T>
T Number(const xml_io& x, u16 tag, const char* name, bool* present, int base, bool isSigned)
{
    const char* v = x.get_attrib(tag, name);
    if (present) *present = v != nullptr;
    if (!v) return 0;
    return isSigned ? (T)strtol(v, nullptr, base) : (T)strtoul(v, nullptr, base);
}

}

int xml_io::get_attrib_int(u16 tag, const char* name, bool* present) const
{
    return Number<int>(*this, tag, name, present, 0, true);
}

unsigned xml_io::get_attrib_unsigned(u16 tag, const char* name, bool* present) const
{
    return Number<unsigned>(*this, tag, name, present, 0, false);
}

unsigned xml_io::get_attrib_hex(u16 tag, const char* name, bool* present) const
{
    return Number<unsigned>(*this, tag, name, present, 16, false);
}

int xml_io::get_attrib_dec(u16 tag, const char* name, bool* present) const
{
    return Number<int>(*this, tag, name, present, 10, true);
}

bool xml_io::get_attrib_bool(u16 tag, const char* name, bool* present) const
{
    const char* v = get_attrib(tag, name);
    if (present) *present = v != nullptr;
    return v && strcmp(v, "false") != 0;
}

void xml_io::remove_attrib(u16 tag, const char* name)
{
    if (!name || tag >= count || nodes[tag].type != TAG) return;
    for (u16 i = get_first(ATTRIB, tag); i != NONE; i = get_next(ATTRIB, tag, i)) {
        if (nodes[i].info && strcmp(nodes[i].info, name) == 0) nodes[i].count = 0;
    }
}

void xml_io::remove_attrib_node(u16 node)
{
    if (node < count && nodes[node].type == ATTRIB) nodes[node].count = 0;
}

u16 xml_io::set_info(u16 node, char* text)
{
    if (node >= count) return 0;
    if (nodes[node].type == VALUE || nodes[node].type == CONTENT) {
        size_t len = text ? strlen(text) : 0;
        nodes[node].count = (u16)(len > 0xFFFF ? 0xFFFF : len);
    }
    nodes[node].info = text;
    return nodes[node].count;
}

int str_compare_null(const char* a, const char* b)
{
    if (a == b) return 0;
    if (!a) return -1;
    if (!b) return 1;
    return strcmp(a, b);
}
