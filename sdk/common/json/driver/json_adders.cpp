// json_io: further adders, lookups and the typed readers.
#include <cstdlib>
#include <cstring>

#include "sdk/common/json/json.h"
#include "sdk/common/log/debug_assert.h"
#include "sdk/common/text/str_format.h"
#include "sdk/common/text/str_utf.h"

namespace {

// Members of objects need names.
void NeedName(const json_io& j, u16 base, const char* name, const char* text)
{
    if (name || base == json_io::NONE) return;
    if (base < j.count && j.items[base].type == json_io::ARRAY) return;
    ASSERT(text);
}

int Room(char** scratch, const char* end)
{
    return scratch && *scratch && end > *scratch ? (int)(end - *scratch) : 0;
}

// A formatted text of n bytes stands at *scratch: it is appended and the scratch moves on.
void Append(json_io& j, u8 flags, u16 base, const char* name, char** scratch, int n)
{
    j.add(json_io::VALUE, flags, base, name, *scratch, n);
    *scratch += n + 1;
}

bool FormatInto(char** scratch, const char* end, int* n, const char* format, va_list args)
{
    int room = Room(scratch, end);
    if (room < 2 || !format) return false;
    // room - 1 characters at most, so that the byte behind fits; a text that fills them may be cut.
    *n = str_vformat(*scratch, room - 1, format, args);
    if (*n >= room - 1) return false;
    (*scratch)[*n] = 0;
    return true;
}

bool Format(char** scratch, const char* end, int* n, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    bool ok = FormatInto(scratch, end, n, format, args);
    va_end(args);
    return ok;
}

}

void json_io::add_string(u16 base, const char* name, const u16* text, int count, char** scratch, const char* end)
{
    NeedName(*this, base, name, "json_io::add_string - item must have a name");
    int room = Room(scratch, end);
    if (!text || !room) return;
    unsigned n = count < 0 ? str::from_ucs2(text, *scratch, (unsigned)room) : str::n_from_ucs2(text, count, *scratch, (unsigned)room);
    // A text cut by the room is not added.
    unsigned units = count < 0 ? (unsigned)str::ucs2_len(text, 0x7FFFFFFF) : (unsigned)count;
    unsigned need = 0;
    for (unsigned i = 0; i < units; i++) need += text[i] < 0x80 ? 1 : text[i] < 0x800 ? 2 : 3;
    if (n != need) return;
    Append(*this, JSON_FLAG_STRING, base, name, scratch, (int)n);
}

u16 json_io::find_value(u16 base, bool quoted, const char* name) const
{
    if (!name) return NONE;
    for (u16 i = get_first(VALUE, base); i != NONE; i = get_next(VALUE, base, i)) {
        bool q = (items[i].flags & JSON_FLAG_STRING) != 0;
        if (q == quoted && items[i].name && strcmp(items[i].name, name) == 0) return i;
    }
    return NONE;
}

void json_io::add_replace_string(u16 base, const char* name, const char* text, int len)
{
    if (!name) ASSERT("json_io::add_replace_string - item must have a name");
    u16 i = find_value(base, true, name);
    if (i != NONE) {
        items[i].info = text;
        items[i].count = len == -1 ? (text ? (u16)strlen(text) : 0) : (u32)len;
        return;
    }
    if (text) add(VALUE, JSON_FLAG_STRING, base, name, text, len);
}

u16 json_io::add_json(u16 base, const char* name, const char* json, int len)
{
    NeedName(*this, base, name, "json_io::add_json - item must have a name");
    if (!json) return NONE;
    return add(VALUE, 0, base, name, json, len);
}

void json_io::add_long64(u16 base, const char* name, i64 value, char** scratch, const char* end)
{
    NeedName(*this, base, name, "json_io::add_long64 - item must have a name");
    int n;
    if (Format(scratch, end, &n, "%lli", (long long)value)) Append(*this, 0, base, name, scratch, n);
}

void json_io::add_ulong64(u16 base, const char* name, u64 value, char** scratch, const char* end)
{
    NeedName(*this, base, name, "json_io::add_ulong64 - item must have a name");
    int n;
    if (Format(scratch, end, &n, "%llu", (unsigned long long)value)) Append(*this, 0, base, name, scratch, n);
}

void json_io::add_printfv(u16 base, const char* name, char** scratch, const char* end, const char* format, va_list args)
{
    NeedName(*this, base, name, "json_io::add_printfv - item must have a name");
    int n;
    if (FormatInto(scratch, end, &n, format, args)) Append(*this, JSON_FLAG_STRING, base, name, scratch, n);
}

void json_io::add_printf(u16 base, const char* name, char** scratch, const char* end, const char* format, ...)
{
    NeedName(*this, base, name, "json_io::add_printf - item must have a name");
    va_list args;
    va_start(args, format);
    int n;
    if (FormatInto(scratch, end, &n, format, args)) Append(*this, JSON_FLAG_STRING, base, name, scratch, n);
    va_end(args);
}

u16 json_io::add_null(u16 base, const char* name)
{
    NeedName(*this, base, name, "json_io::add_null - item must have a name");
    return add(VALUE, 0, base, name, "null", 4);
}

bool json_io::next_bool(u16 base, u16* cursor, bool* present) const
{
    const char* v = next_value(base, false, cursor);
    bool known = v && (!strcmp(v, "true") || !strcmp(v, "false"));
    if (present) *present = known;
    return known && v[0] == 't';
}

bool json_io::get_bool_or_int(u16 base, const char* name, int* value, u8* kind) const
{
    const char* v = get_value(base, false, name);
    if (value) *value = 0;
    if (kind) *kind = 0;
    if (!v) return false;
    if (kind) *kind = 1;
    if (!strcmp(v, "true")) {
        if (value) *value = 1;
        return true;
    }
    if (!strcmp(v, "false")) return false;
    if (kind) *kind = strcmp(v, "null") == 0 ? 2 : 3;
    int n = (int)strtol(v, nullptr, 0);
    if (value) *value = n;
    return n != 0;
}

u16 json_io::nextindex(u16 i) const
{
    if (i >= count || items[i].type == VALUE) return (u16)(i + 1);
    return (u16)(i + items[i].count + 1);
}

void json_io::reset()
{
    count = 0;
    depth = 0;
    pendingValueEnd = nullptr;
    pendingNameEnd = nullptr;
}

bool json_io::whitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
