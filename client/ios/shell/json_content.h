#pragma once
// One item of the shell's JSON document: a packed word of type, count, flags and parent index,
// the member name and the value text.
#include <cstdint>

#include "client/ios/shell/shell_text.h"

class JsonContent {
public:
    enum Type { OBJECT = 0, ARRAY = 1, VALUE = 2 };
    static constexpr int FLAG_QUOTED = 1;
    // The parent field has 12 bits: the root's missing parent (0xFFFF) reads back as this.
    static constexpr int NO_BASE = 0xFFF;

    uint32_t desc = 0;
    ShellText name;  // member name inside an object, else null
    ShellText info;  // value text, null for objects and arrays

    int get_type() const { return desc & 3; }
    int get_count() const { return (desc >> 2) & 0xFFFF; }
    int get_flags() const { return (desc >> 18) & 3; }
    int get_base() const { return desc >> 20; }
    void set_type(int type) { set_desc(type, get_count(), get_flags(), get_base()); }
    void set_count(int count) { set_desc(get_type(), count, get_flags(), get_base()); }
    void set_flags(int flags) { set_desc(get_type(), get_count(), flags, get_base()); }
    void set_base(int base) { set_desc(get_type(), get_count(), get_flags(), base); }
    void set_desc(int type, int count, int flags, int base);
};
