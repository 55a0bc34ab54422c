// json_io: construction, building and navigation of the item table.
#include "sdk/common/json/json.h"

#include <cstdlib>
#include <cstring>

#include "sdk/common/log/debug_assert.h"
#include "sdk/common/text/str_format_sink.h"
#include "sdk/common/text/str_hex.h"

json_io::json_io(char* text)
    : text(text), count(0), depth(0), pendingValueEnd(nullptr), pendingNameEnd(nullptr),
      maxItems(JSON_MAX_ITEMS - 1)
{
}

static bool names_equal(const char* a, const char* b)
{
    if (!a || !b) return a == b;
    return strcmp(a, b) == 0;
}

u16 json_io::add(u8 type, u8 flags, u16 base, const char* name, const char* info, int len)
{
    if (count >= JSON_MAX_ITEMS) return 0;
    if (base < count) {
        // Only directly behind the subtree of a container: items go in depth first.
        if (items[base].type == VALUE) return 0;
        if ((u16)(base + items[base].count + 1) != count) return 0;
    } else {
        if (count != 0) return 0;
        base = NONE;
    }
    u16 index = count;
    json_content& item = items[index];
    item.type = type;
    item.flags = flags;
    item.base = base;
    item.name = name;
    item.info = info;
    if (type == VALUE) item.count = len == -1 ? (info ? (u32)strlen(info) : 0) : (u32)len;
    else item.count = 0;
    for (u16 a = base; a != NONE; a = items[a].base) items[a].count++;
    count++;
    return index;
}

// Inline: it runs for every item added, and nearly always returns at once.
inline void json_io::check_name(u16 base, const char* name, const char* assertText) const
{
    if (name || base == NONE) return;
    if (base < count && items[base].type == ARRAY) return;
    ASSERT(assertText);
}

u16 json_io::add_object(u16 base, const char* name)
{
    check_name(base, name, "json_io::add_object - item must have a name");
    return add(OBJECT, JSON_FLAG_CLOSED, base, name, nullptr, -1);
}

u16 json_io::add_array(u16 base, const char* name)
{
    check_name(base, name, "json_io::add_array - item must have a name");
    return add(ARRAY, JSON_FLAG_CLOSED, base, name, nullptr, -1);
}

void json_io::add_string(u16 base, const char* name, const char* value, int len)
{
    check_name(base, name, "json_io::add_string - item must have a name");
    if (!value) return;
    add(VALUE, JSON_FLAG_STRING, base, name, value, len);
}

// Decimal text of a number, NUL-terminated at out; returns its length. Numbers are built often
// enough that the general formatter's parsing of "%i" showed in profiles.
static int decimal(char* out, u32 magnitude, bool negative)
{
    char digits[12];
    char* end = digits + sizeof(digits);
    char* start = FormatDecimal(magnitude, end);
    if (negative) *--start = '-';
    int n = (int)(end - start);
    memcpy(out, start, (size_t)n);
    out[n] = 0;
    return n;
}

void json_io::add_int(u16 base, const char* name, int value, char** scratch)
{
    check_name(base, name, "json_io::add_int - item must have a name");
    int n = decimal(*scratch, value < 0 ? 0u - (u32)value : (u32)value, value < 0);
    add(VALUE, 0, base, name, *scratch, n);
    *scratch += n + 1;
}

void json_io::add_unsigned(u16 base, const char* name, unsigned value, char** scratch)
{
    check_name(base, name, "json_io::add_unsigned - item must have a name");
    int n = decimal(*scratch, value, false);
    add(VALUE, 0, base, name, *scratch, n);
    *scratch += n + 1;
}

void json_io::add_hexstring(u16 base, const char* name, const byte* data, unsigned len, char** scratch)
{
    check_name(base, name, "json_io::add_hexstring - item must have a name");
    len &= 0xFFFF;
    str::bytes_to_hex(data, len, *scratch);
    add(VALUE, JSON_FLAG_STRING, base, name, *scratch, (int)(2 * len));
    *scratch += 2 * len + 1;
}

void json_io::add_bool(u16 base, const char* name, bool value)
{
    check_name(base, name, "json_io::add_bool - item must have a name");
    add(VALUE, 0, base, name, value ? "true" : "false", value ? 4 : 5);
}

u16 json_io::find_child(u16 base, u16 from, u8 type, const char* name, bool byName) const
{
    if (base != NONE && (base >= count || items[base].type == VALUE)) return NONE;
    if (count == 0) return NONE;
    u32 last = child_end(base);
    for (u32 i = from; i <= last; i = step((u16)i)) {
        const json_content& item = items[i];
        if ((type == ANY || item.type == type) && (!byName || names_equal(item.name, name))) return (u16)i;
    }
    return NONE;
}

u16 json_io::get_first(u8 type, u16 base) const
{
    return find_child(base, base == NONE ? 0 : base + 1, type, nullptr, false);
}

u16 json_io::get_next(u8 type, u16 base, u16 after) const
{
    if (after >= count) return NONE;
    return find_child(base, step(after), type, nullptr, false);
}

u16 json_io::get_object(u16 base, const char* name) const
{
    return find_child(base, base == NONE ? 0 : base + 1, OBJECT, name, true);
}

u16 json_io::get_array(u16 base, const char* name) const
{
    return find_child(base, base == NONE ? 0 : base + 1, ARRAY, name, true);
}

const char* json_io::get_value(u16 base, bool quoted, const char* name, bool* present) const
{
    if (present) *present = false;
    u16 from = base == NONE ? 0 : base + 1;
    for (u16 i = find_child(base, from, VALUE, name, true); i != NONE; i = find_child(base, i + 1, VALUE, name, true)) {
        if (present) *present = true;
        if (((items[i].flags & JSON_FLAG_STRING) != 0) == quoted) return items[i].info;
    }
    return nullptr;
}

const char* json_io::get_string(u16 base, const char* name, bool* present) const
{
    return get_value(base, true, name, present);
}

int json_io::get_int(u16 base, const char* name, bool* present) const
{
    const char* v = get_value(base, false, name);
    if (present) *present = v != nullptr;
    return v ? (int)strtol(v, nullptr, 0) : 0;
}

unsigned json_io::get_unsigned(u16 base, const char* name, bool* present) const
{
    const char* v = get_value(base, false, name);
    if (present) *present = v != nullptr;
    return v ? (unsigned)strtoul(v, nullptr, 0) : 0;
}

u64 json_io::get_ulong64(u16 base, const char* name, bool* present) const
{
    const char* v = get_value(base, false, name);
    if (present) *present = v != nullptr;
    return v ? (u64)strtoull(v, nullptr, 0) : 0;
}

bool json_io::get_bool(u16 base, const char* name, bool* present) const
{
    const char* v = get_value(base, false, name, present);
    return v && strcmp(v, "true") == 0;
}

// One step of a caller-held child cursor; the candidate child is NONE when the iteration is
// over or base has no children.
void json_io::next_candidate(u16 base, u16* cursor, u16* candidate) const
{
    u16 c = *cursor;
    *candidate = NONE;
    if (c == NONE) return;
    if (base != NONE && (base >= count || items[base].type == VALUE)) {
        *cursor = NONE;
        return;
    }
    if (base != NONE && c > base) {
        u32 next = c < count ? step(c) : count;
        c = next <= child_end(base) ? (u16)next : NONE;
        *cursor = c;
        *candidate = c;
    } else if (base == NONE) {
        // The root level holds one item.
        *cursor = NONE;
        if (count != 0) *candidate = 0;
    } else if ((u16)items[base].count == 0) {
        *cursor = NONE;
    } else {
        *cursor = base + 1;
        *candidate = base + 1;
    }
}

const char* json_io::next_value(u16 base, bool quoted, u16* cursor, bool* present) const
{
    u16 i;
    next_candidate(base, cursor, &i);
    if (i == NONE || items[i].type != VALUE) return nullptr;
    if (present) *present = true;
    return ((items[i].flags & JSON_FLAG_STRING) != 0) == quoted ? items[i].info : nullptr;
}

const char* json_io::next_string(u16 base, u16* cursor, bool* present) const
{
    return next_value(base, true, cursor, present);
}

u16 json_io::next_object(u16 base, u16* cursor) const
{
    u16 i;
    next_candidate(base, cursor, &i);
    return i != NONE && items[i].type == OBJECT ? i : NONE;
}
