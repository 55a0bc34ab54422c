#pragma once
// In-place XML reader and writer over a caller's text buffer.
//
// Decoding rewrites the text: tag and attribute names and attribute values become
// NUL-terminated strings inside it, attribute values with their references decoded. Text
// content keeps its references (xml_io::xml_to_str decodes them). Building appends nodes
// that point at the caller's strings. Nothing is allocated: the node table lives in the
// object, and the tables of "id" and "href" references live only while a decode runs.
#include <cstdarg>

#include "sdk/common/base/types.h"

#define XML_MAX_NODES 4096
#define XML_MAX_REFS 32
#define XML_MAX_DEPTH 64     // open elements while decoding

struct text_writer;

struct xml_content {
    u16 count;          // TAG: descendants; ATTRIB: 1 decoded, name length built; VALUE, CONTENT: bytes
    u8 type;            // xml_io::TAG ... xml_io::HREF
    u8 href;            // TAG: distance to its reference node, 0 for none
    u16 base;           // parent index, 0xFFFF for the root
    u8 flags;           // 1: complete (set_complete)
    char* info;         // name, value or text; HREF: the referenced node's index
};

struct xml_ref {
    const char* name;
    u16 node;
};

class xml_io {
public:
    enum { TAG = 0, ATTRIB = 1, VALUE = 2, CONTENT = 3, PACKET = 4, HREF = 5 };
    static constexpr u8 ANY = 0xFF;     // any type
    static constexpr u16 NONE = 0xFFFF; // no item; the root level as a base

    xml_io(char* text, bool keep_space = false, bool b_end_tag = false);
    virtual u16 add(u8 type, u16 base, const char* info, int len = -1);
    virtual void set_complete(u16 node);
    virtual u16 get_base(u16 node);
    virtual ~xml_io() {}

    // Decodes character references of at most len bytes of in (stopping at a NUL) into out,
    // which may be in itself; NUL-terminated; returns the length.
    static u16 xml_to_str(char* out, const char* in, int len);
    // Writes at most len bytes of in (stopping at a NUL) with the markup characters, TAB, LF
    // and CR as references; no terminator; returns the length written.
    static int str_to_xml(const char* in, int len, char* out, char quote);

    bool decode(bool resolve_refs, u16* consumed);
    u16 get_first(u8 type, u16 base) const;
    u16 get_next(u8 type, u16 base, u16 after) const;
    u16 get_tag(u16 base, const char* name, const char* ns) const;

    // Writing. The unbounded forms trust the caller's buffer size. The bounded forms write
    // nothing past size bytes (text and terminator) and report a text that does not fit: -1 or
    // false, with the buffer holding a cut, unusable text.
    u16 encode();
    int encode(unsigned size);
    void encode_to_string(u16 node, char** cursor);
    bool encode_to_string(u16 node, char** cursor, const char* end);

    u16 add_tag(u16 base, const char* name);
    void add_attrib(u16 base, const char* name, const char* value, int len = -1);
    void add_content(u16 base, const char* text, int len = -1);

    // The operations below only the relay driver carries (sdk/common/xml/driver).

    // Incremental reading of text as it arrives: READ_OK (done, or still reading), READ_PAUSED
    // (the text ended inside a construct, or the table is nearly full) or READ_SYNTAX. A pause
    // leaves the unfinished construct at resume; once more text stands behind it in the same
    // buffer (terminated), read goes on from there.
    enum { READ_OK = 0, READ_PAUSED = 1, READ_SYNTAX = 2 };
    enum { STATE_START = 0, STATE_MARKUP = 1, STATE_END_TAG = 2, STATE_ATTRIBUTES = 3, STATE_VALUE = 4,
           STATE_CONTENT = 5, STATE_DONE = 6 };
    u8 read();
    // The text between resume and scan position, terminated, with the state and current tag;
    // false (with *len still set) when it does not fit into size bytes.
    bool get_pending(char* out, unsigned size, unsigned* len, u8* state, u16* current_tag) const;
    void set_state(u8 state, u16 current_tag);
    // Copies of the reader and its nodes in use, and of the text read so far (malloc; restore
    // frees them).
    void snapshot(void** header, unsigned* header_size, char** text_copy, unsigned* text_size) const;
    // Back to a snapshot, into this object's buffer of capacity bytes; node texts that pointed
    // into the snapshot's buffer are moved to this one. False, with nothing changed, when the
    // copies do not belong together or do not fit. Frees both copies and clears the pointers.
    bool restore(void** header, unsigned header_size, char** text_copy, unsigned text_size, unsigned capacity);
    // Rebuilds the parse in target, whose buffer of capacity bytes takes the copied texts: the
    // tags from the root down to node (subtree NONE) or down to subtree and its whole content,
    // then the pending text. False when it does not fit.
    bool copy_context(u16 node, u16 subtree, xml_io* target, unsigned capacity) const;
    // "a/b@id" from base: true when every tag was found; *node the last, *attribute behind '@'.
    bool find_path(u16 base, const char* path, u16* node, const char** attribute) const;
    u16 get_attrib_index(u16 tag, const char* name) const;
    const char* get_attrib(u16 tag, const char* name) const;
    const char* get_attrib_len(u16 tag, const char* name, u16* len) const;
    int get_attrib_int(u16 tag, const char* name, bool* present = nullptr) const;
    unsigned get_attrib_unsigned(u16 tag, const char* name, bool* present = nullptr) const;
    unsigned get_attrib_hex(u16 tag, const char* name, bool* present = nullptr) const;
    int get_attrib_dec(u16 tag, const char* name, bool* present = nullptr) const;
    bool get_attrib_bool(u16 tag, const char* name, bool* present = nullptr) const;
    void remove_attrib(u16 tag, const char* name);
    void remove_attrib_node(u16 node);
    // The formatting adders write the value at *scratch, never at or past end, and move *scratch
    // behind it; false (nothing added) when it does not fit.
    bool add_attrib_int(u16 base, const char* name, int value, char** scratch, const char* end);
    bool add_attrib_unsigned(u16 base, const char* name, unsigned value, char** scratch, const char* end);
    bool add_attrib_hex(u16 base, const char* name, unsigned value, char** scratch, const char* end);
    bool add_attrib_hexstring(u16 base, const char* name, const byte* data, unsigned len, char** scratch, const char* end);
    bool add_attrib_url(u16 base, const char* name, const char* encoded, char** scratch, const char* end);
    void add_attrib_bool(u16 base, const char* name, bool value);
    bool add_attrib_printf(u16 base, const char* name, char** scratch, const char* end, const char* format, ...);
    bool add_attrib_printfv(u16 base, const char* name, char** scratch, const char* end, const char* format, va_list args);
    u16 set_info(u16 node, char* text);
    // LF, CR and the markup characters as references; bytes from 0x80 copied (utf8) or taken as
    // Latin-1. Not terminated; out holds 6 bytes for each input byte.
    static int escape(const char* in, int len, char* out, bool utf8);
    // The same for UCS-2 units, written as UTF-8; out holds 6 bytes for each unit.
    static int escape_ucs2(const u16* in, int count, char* out);
    // Decodes references (numeric ones to the low byte of their number, a zero left out) and,
    // without raw, two-byte UTF-8 characters to their Latin-1 byte; out may be in. Terminated.
    static int unescape(char* out, const char* in, bool raw);
    // Parses at most max bytes of text: 0 when they hold no document, its length when they are
    // one, minus the length of the document when other text follows it.
    static int check(const char* text, unsigned max);
    void dump() const;

    char* text;
    bool error;
    u16 count;
    char* pendingId;
    u16 pendingIdNode;
    xml_ref* idTable;
    u16 idCount;
    xml_ref* hrefTable;
    u16 hrefCount;
    bool keepSpace;
    bool bEndTag;
    // Reader progress (see read).
    char* resume;
    char* scan;
    u8 readStatus;
    u8 readState;
    u16 current;
    const char* encoding;
    xml_content nodes[XML_MAX_NODES];

private:
    u16 parent;    // the element being read
    u16 depth;     // open elements while decoding

    bool decode_node(char** cursor);
    bool decode_element(char** cursor, char* lt);
    bool fail(char** cursor, char* at);
    bool create(u8 type, char* info, u16 len, u16* index);
    void register_id(const char* name, u16 node);
    void resolve(u16 tag, u16 node);
    u16 target(u16 base) const;
    u16 step(u16 index) const;
    u16 find(u8 type, u16 base, u32 from) const;
    bool write_node(text_writer& w, u16 index) const;
};

// 0 for the same pointer (two nulls), -1 when only a is null, 1 when only b is, else strcmp.
int str_compare_null(const char* a, const char* b);
