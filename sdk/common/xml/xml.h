#pragma once
// In-place XML reader and writer over a caller's text buffer.
//
// Decoding rewrites the text: tag and attribute names and attribute values become
// NUL-terminated strings inside it, attribute values with their references decoded. Text
// content keeps its references (xml_io::xml_to_str decodes them). Building appends nodes
// that point at the caller's strings. Nothing is allocated: the node table lives in the
// object, and the tables of "id" and "href" references live only while a decode runs.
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
