#include "client/ios/shell/json_io.h"

#include <string>

namespace {

ShellText Ascii(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

}  // namespace

void JsonIo::reset_()
{
    index = 0;
    content = JsonContentArray();
}

bool JsonIo::append(int type, int flags, int base, const ShellText& name, const ShellText& info)
{
    if (index >= MAX_ITEMS) return false;
    if (info && info->size() > MAX_TEXT) return false;
    auto item = std::make_unique<JsonContent>();
    item->set_desc(type, type == JsonContent::VALUE && info ? (int)info->size() : 0, flags, base);
    item->name = name;
    item->info = info;
    content.set(index, std::move(item));
    index++;
    return true;
}

uint16_t JsonIo::add_(int type, int flags, int base, const ShellText& name, const ShellText& info)
{
    int position = base >= 0 && base < index ? base + content.get(base)->get_count() + 1 : 0;
    if (position != index) return 0;
    if (!append(type, flags, base, name, info)) return 0;
    // Ancestors stand before their descendants, so the walk ends at the root's missing parent.
    while (base >= 0 && base < position) {
        JsonContent* parent = content.get(base);
        parent->set_count(parent->get_count() + 1);
        int up = parent->get_base();
        if (up >= base) break;
        base = up;
    }
    return (uint16_t)position;
}

uint16_t JsonIo::add_object_(int base, const ShellText& name)
{
    return add_(JsonContent::OBJECT, 0, base, name, std::nullopt);
}

uint16_t JsonIo::add_array_(int base, const ShellText& name)
{
    return add_(JsonContent::ARRAY, 0, base, name, std::nullopt);
}

void JsonIo::add_string_(int base, const ShellText& name, const ShellText& value)
{
    if (value) add_(JsonContent::VALUE, JsonContent::FLAG_QUOTED, base, name, value);
}

void JsonIo::add_json_(int base, const ShellText& name, const ShellText& text)
{
    if (text) add_(JsonContent::VALUE, 0, base, name, text);
}

void JsonIo::add_int_(int base, const ShellText& name, int value)
{
    add_(JsonContent::VALUE, 0, base, name, Ascii(std::to_string(value)));
}

void JsonIo::add_unsigned_(int base, const ShellText& name, int value)
{
    add_(JsonContent::VALUE, 0, base, name, Ascii(std::to_string((unsigned)value)));
}

void JsonIo::add_bool_(int base, const ShellText& name, bool value)
{
    add_(JsonContent::VALUE, 0, base, name, Ascii(value ? "true" : "false"));
}

int JsonIo::nextindex(int i) const
{
    const JsonContent* item = content.get(i);
    if (!item || item->get_type() == JsonContent::VALUE) return i + 1;
    return i + item->get_count() + 1;
}

uint16_t JsonIo::get_first_(uint8_t type, uint16_t base) const
{
    if (base == NONE) return get_next_(type, base, NONE);
    if (base >= index) return NONE;
    int first = base + 1, last = base + content.get(base)->get_count();
    if (last >= index) last = index - 1;
    int c = first;
    while (c <= last && type != ANY && content.get(c)->get_type() != type) c = nextindex(c);
    return c <= last ? (uint16_t)c : NONE;
}

uint16_t JsonIo::get_next_(uint8_t type, uint16_t base, uint16_t last) const
{
    // With last NONE the walk starts at the first item of the top level.
    if (last == NONE && base != NONE) return NONE;
    int c = last == NONE ? 0 : nextindex(last);
    int end = index - 1;
    if (base != NONE) {
        if (base >= index || last <= base) return NONE;
        end = base + content.get(base)->get_count();
        if (end >= index) end = index - 1;
    }
    while (c <= end && type != ANY && content.get(c)->get_type() != type) c = nextindex(c);
    return c <= end ? (uint16_t)c : NONE;
}

uint16_t JsonIo::get_id_(uint8_t type, uint16_t base, uint8_t flags, const ShellText& name) const
{
    for (uint16_t c = get_first_(type, base); c != NONE; c = get_next_(type, base, c)) {
        const JsonContent* item = content.get(c);
        if (item->get_flags() == flags && item->name == name) return c;
    }
    return NONE;
}

const std::u16string* JsonIo::get_value_(uint16_t base, uint8_t flags, const ShellText& name) const
{
    uint16_t id = get_id_(JsonContent::VALUE, base, flags, name);
    if (id == NONE || !content.get(id)->info) return nullptr;
    return &*content.get(id)->info;
}

uint16_t JsonIo::get_object_(uint16_t base, const ShellText& name) const
{
    return get_id_(JsonContent::OBJECT, base, 0, name);
}

uint16_t JsonIo::get_array_(uint16_t base, const ShellText& name) const
{
    return get_id_(JsonContent::ARRAY, base, 0, name);
}

const std::u16string* JsonIo::get_string_(uint16_t base, const ShellText& name) const
{
    return get_value_(base, JsonContent::FLAG_QUOTED, name);
}
