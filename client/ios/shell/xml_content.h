#pragma once
// One node of the shell's XML document: a packed word of type, count, href, flags and parent
// index, and the tag name, attribute name, attribute value or text.
#include <cstdint>

#include "client/ios/shell/shell_content_array.h"
#include "client/ios/shell/shell_text.h"

class XmlContent {
public:
    enum Type { TAG = 0, ATTRIB = 1, VALUE = 2, TEXT = 3 };
    // Widths of the packed fields; the operations of the document keep within them.
    static constexpr int MAX_COUNT = 0x1FFF;
    // The parent field has 12 bits: the root's missing parent (0xFFFF) reads back as this.
    static constexpr int NO_BASE = 0xFFF;

    uint32_t desc = 0;
    ShellText info;

    int get_type() const { return desc & 7; }
    int get_count() const { return (desc >> 3) & MAX_COUNT; }
    int get_href() const { return (desc >> 16) & 7; }
    int get_flags() const { return (desc >> 19) & 1; }
    int get_base() const { return desc >> 20; }
    void set_type(int type) { set_desc(type, get_count(), get_href(), get_flags(), get_base()); }
    void set_count(int count) { set_desc(get_type(), count, get_href(), get_flags(), get_base()); }
    void set_href(int href) { set_desc(get_type(), get_count(), href, get_flags(), get_base()); }
    void set_flags(int flags) { set_desc(get_type(), get_count(), get_href(), flags, get_base()); }
    void set_base(int base) { set_desc(get_type(), get_count(), get_href(), get_flags(), base); }
    void set_desc(int type, int count, int href, int flags, int base)
    {
        desc = ((uint32_t)type & 7) | ((uint32_t)count & MAX_COUNT) << 3 | ((uint32_t)href & 7) << 16 |
               ((uint32_t)flags & 1) << 19 | ((uint32_t)base & NO_BASE) << 20;
    }
};

using XmlContentArray = ShellContentArray<XmlContent>;
