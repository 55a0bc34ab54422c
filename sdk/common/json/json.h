#pragma once
// In-place JSON reader and writer over a caller's text buffer.
//
// Decoding rewrites the text: names and values become NUL-terminated strings inside it and
// string escapes are decoded in place. Building appends items that point at the caller's
// strings; numbers go into a scratch buffer the caller passes. Nothing is allocated: the item
// table lives in the object, which handlers keep as a local beside their text buffer.
#include <cstdarg>

#include "sdk/common/base/types.h"

struct text_writer;

// Where json_io::print writes: printf-style output.
class JsonPrintSink {
public:
    virtual ~JsonPrintSink() {}
    virtual void Printf(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
};

#define JSON_MAX_ITEMS 3072
#define JSON_MAX_DEPTH 20

#define JSON_FLAG_STRING 1   // written in double quotes, escaped
#define JSON_FLAG_CLOSED 4   // written with its closing bracket

struct json_content {
    u32 count;          // container: number of descendants; value: byte length of info
    u8 type;            // json_io::OBJECT, ARRAY or VALUE
    u8 flags;
    u16 base;           // parent index, 0xFFFF for the root
    const char* name;   // member name (raw JSON text), null for array elements and the root
    const char* info;   // value text, NUL-terminated after a decode; null for containers
};

class json_io {
public:
    enum { OBJECT = 0, ARRAY = 1, VALUE = 2 };
    static constexpr u8 ANY = 0xFF;     // any type
    static constexpr u16 NONE = 0xFFFF; // no item; the root level as a base

    json_io(char* text);

    // Building: items are appended depth first.
    u16 add_object(u16 base, const char* name);
    u16 add_array(u16 base, const char* name);
    void add_string(u16 base, const char* name, const char* value, int len = -1);
    void add_int(u16 base, const char* name, int value, char** scratch);
    void add_unsigned(u16 base, const char* name, unsigned value, char** scratch);
    void add_hexstring(u16 base, const char* name, const byte* data, unsigned len, char** scratch);
    void add_bool(u16 base, const char* name, bool value);
    u16 add(u8 type, u8 flags, u16 base, const char* name, const char* info, int len);

    // Writing. The unbounded forms trust the caller's buffer size. The bounded forms write
    // nothing past size bytes (text and terminator) and report a text that does not fit: -1 or
    // false, with the buffer holding a cut, unusable text.
    int encode();
    int encode(unsigned size);
    void encode_to_string(u16 base, char** cursor, u16 mode);
    bool encode_to_string(u16 base, char** cursor, u16 mode, const char* end);

    // Reading. A document is one value; an empty or blank text, a raw control character or an
    // unknown or incomplete escape in a string or name, and \u0000 (which a C string cannot
    // carry) fail it.
    bool decode();
    bool decode_from(char** cursor);
    u16 get_first(u8 type, u16 base) const;
    u16 get_next(u8 type, u16 base, u16 after) const;
    const char* get_value(u16 base, bool quoted, const char* name, bool* present = nullptr) const;
    const char* get_string(u16 base, const char* name, bool* present = nullptr) const;
    int get_int(u16 base, const char* name, bool* present = nullptr) const;
    unsigned get_unsigned(u16 base, const char* name, bool* present = nullptr) const;
    u64 get_ulong64(u16 base, const char* name, bool* present = nullptr) const;
    bool get_bool(u16 base, const char* name, bool* present = nullptr) const;
    u16 get_object(u16 base, const char* name) const;
    u16 get_array(u16 base, const char* name) const;
    const char* next_value(u16 base, bool quoted, u16* cursor, bool* present = nullptr) const;
    const char* next_string(u16 base, u16* cursor, bool* present = nullptr) const;
    u16 next_object(u16 base, u16* cursor) const;

    // The operations below only the relay driver carries (sdk/common/json/driver). The
    // formatting adders write at *scratch, never at or past end, and move *scratch behind the
    // text and one byte; nothing is added when it does not fit.
    void add_string(u16 base, const char* name, const u16* text, int count, char** scratch, const char* end);
    // Replaces the text of the quoted member name, or appends it; a null text adds nothing.
    void add_replace_string(u16 base, const char* name, const char* text, int len = -1);
    u16 add_json(u16 base, const char* name, const char* json, int len = -1);
    void add_long64(u16 base, const char* name, i64 value, char** scratch, const char* end);
    void add_ulong64(u16 base, const char* name, u64 value, char** scratch, const char* end);
    void add_printf(u16 base, const char* name, char** scratch, const char* end, const char* format, ...);
    void add_printfv(u16 base, const char* name, char** scratch, const char* end, const char* format, va_list args);
    u16 add_null(u16 base, const char* name);
    u16 find_value(u16 base, bool quoted, const char* name) const;
    bool next_bool(u16 base, u16* cursor, bool* present = nullptr) const;
    // kind: 0 absent, 1 true or false, 2 null, 3 a number (automatic base).
    bool get_bool_or_int(u16 base, const char* name, int* value, u8* kind = nullptr) const;
    u16 nextindex(u16 i) const;
    void reset();
    void dump() const;
    static bool whitespace(char c);
    // The values below base (NONE: the root level) as form fields prefix.name=value, nested
    // names joined by '.'; at most size - 1 characters, terminated; returns the length.
    u16 form_encode(u16 base, char* out, unsigned size, const char* prefix, bool amp) const;
    // Item and its subtree on indented lines.
    void print(u16 item, JsonPrintSink* sink, unsigned level) const;

    // Escaping for the writer: len bytes of in (stopping at a NUL) as JSON string content,
    // NUL-terminated at out; returns the length written.
    static int escape(const char* in, int len, char* out);
    // Decodes the escapes of the string that runs from in up to end (the closing quote), in
    // place; writes a NUL behind the result and returns its length. The result ends before an
    // escape that decoding refuses (unknown, short, \u0000).
    static u32 unescape(char* in, char* end);

    char* text;
    u16 count;
    json_content items[JSON_MAX_ITEMS];
    u16 parents[JSON_MAX_DEPTH];
    u16 depth;
    char* pendingValueEnd;
    char* pendingNameEnd;
    u32 maxItems;

private:
    const char* textEnd;   // the NUL of the text being decoded

    bool read(char** cursor, u16 base, const char* name);
    bool read_container(char** cursor, u16 index, bool object);
    u16 create(u8 type, u8 flags, u16 base, const char* name, const char* info, u32 len);
    void write_pending();
    void check_name(u16 base, const char* name, const char* assertText) const;
    // Index behind item i and its subtree.
    u16 step(u16 i) const { return items[i].type == VALUE ? i + 1 : (u16)(i + (u16)items[i].count + 1); }
    // Last index of the children of base (the root level holds item 0 alone); below the first
    // child when there are none.
    u16 child_end(u16 base) const
    {
        if (base == NONE) return 0;
        u32 last = base + (u16)items[base].count;
        return last < count ? (u16)last : (u16)(count - 1u);
    }
    u16 find_child(u16 base, u16 from, u8 type, const char* name, bool byName) const;
    void next_candidate(u16 base, u16* cursor, u16* candidate) const;
    bool write_item(text_writer& w, u16 index) const;
};
