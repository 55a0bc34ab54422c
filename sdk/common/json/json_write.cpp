// json_io: the writer (compact text, no white space).
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "sdk/common/json/json.h"
#include "sdk/common/text/text_writer.h"

namespace {

// Escapes for string values: the named ones, \u00xx for the other control characters.
constexpr text_writer::escapes MakeEscapes()
{
    text_writer::escapes e{};
    constexpr const char* controls[32] = {
        "",        "\\u0001", "\\u0002", "\\u0003", "\\u0004", "\\u0005", "\\u0006", "\\u0007",
        "\\b",     "\\t",     "\\n",     "\\u000b", "\\f",     "\\r",     "\\u000e", "\\u000f",
        "\\u0010", "\\u0011", "\\u0012", "\\u0013", "\\u0014", "\\u0015", "\\u0016", "\\u0017",
        "\\u0018", "\\u0019", "\\u001a", "\\u001b", "\\u001c", "\\u001d", "\\u001e", "\\u001f"};
    for (int i = 0; i < 32; i++) {
        e.replace[i] = controls[i];
        e.special[i] = 1;
    }
    e.replace[(u8)'"'] = "\\\"";
    e.replace[(u8)'\\'] = "\\\\";
    e.special[(u8)'"'] = e.special[(u8)'\\'] = 1;
    return e;
}
constexpr text_writer::escapes kEscape = MakeEscapes();

// The first byte of [s, end) that kEscape replaces or that ends the text: a control character
// (NUL included), '"' or '\\'. Sixteen bytes per step where SSE2 is there (every x86-64).
const char* FindSpecial(const char* s, const char* end)
{
#if defined(__SSE2__)
    const __m128i controls = _mm_set1_epi8(0x1F), quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\');
    while (end - s >= 16) {
        __m128i x = _mm_loadu_si128((const __m128i*)s);
        __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(x, controls), x),
                                   _mm_or_si128(_mm_cmpeq_epi8(x, quote), _mm_cmpeq_epi8(x, backslash)));
        if (int mask = _mm_movemask_epi8(hit)) return s + __builtin_ctz((unsigned)mask);
        s += 16;
    }
#endif
    return text_writer::scan(s, end, kEscape.special);
}

bool PutEscaped(text_writer& w, const char* s, size_t len)
{
    return w.escaped(s, len, kEscape, FindSpecial);
}

}  // namespace

int json_io::escape(const char* in, int len, char* out)
{
    text_writer w = text_writer::unbounded(out);
    PutEscaped(w, in, len < 0 ? 0 : (size_t)len);
    w.terminate();
    return (int)(w.p - out);
}

static bool write_value(text_writer& w, const json_content& item)
{
    if (!(item.flags & JSON_FLAG_STRING)) return w.put(item.info, item.count);
    return w.put('"') && PutEscaped(w, item.info, item.count) && w.put('"');
}

bool json_io::write_item(text_writer& w, u16 index) const
{
    const json_content& item = items[index];
    if (item.type == VALUE) return !item.info || write_value(w, item);
    const bool object = item.type == OBJECT;
    if (!w.put(object ? '{' : '[')) return false;
    bool first = true;
    for (u32 i = index + 1, last = child_end(index); i <= last; i = step((u16)i)) {
        const json_content& child = items[i];
        // A value without text has nothing to write, not even its name.
        if (child.type == VALUE && !child.info) continue;
        if (!first && !w.put(',')) return false;
        first = false;
        if (object && (!w.put('"') || !w.put_cstr(child.name ? child.name : "") || !w.put("\":", 2))) return false;
        if (!(child.type == VALUE ? write_value(w, child) : write_item(w, (u16)i))) return false;
    }
    if (item.flags & JSON_FLAG_CLOSED) return w.put(object ? '}' : ']');
    return true;
}

bool json_io::encode_to_string(u16 base, char** cursor, u16 mode, const char* end)
{
    text_writer w;
    if (!text_writer::bounded(*cursor, end, &w)) return false;
    if (base >= count || !write_item(w, base)) return false;
    w.terminate();
    *cursor = w.p;
    return true;
}

void json_io::encode_to_string(u16 base, char** cursor, u16 mode)
{
    if (base >= count) return;
    text_writer w = text_writer::unbounded(*cursor);
    write_item(w, base);
    w.terminate();
    *cursor = w.p;
}

int json_io::encode()
{
    if (count == 0) return 0;
    char* p = text;
    encode_to_string(0, &p, 0xFFFF);
    return (int)(p - text);
}

int json_io::encode(unsigned size)
{
    if (count == 0) return 0;
    char* p = text;
    if (!encode_to_string(0, &p, 0xFFFF, text + size)) return -1;
    return (int)(p - text);
}
