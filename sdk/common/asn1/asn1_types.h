#pragma once
// Descriptors of ASN.1 types: one object per type, member or alternative, built once (normally
// static) and shared by every message of the type. A descriptor knows its type code, name and
// constraints and holds no value; its accessors read and write values in a context.
//
// Every constructor takes the caller's id counter: the descriptor takes its value as id and
// increments it, so that the ids of one tree are unique.
#include "sdk/common/asn1/asn1_context.h"
#include "sdk/common/base/types.h"

enum asn1_type_code : u16 {
    ASN1T_NULL = 0,
    ASN1T_BOOLEAN = 1,
    ASN1T_INT = 2,
    ASN1T_INTS = 3,
    ASN1T_INTE = 4,
    ASN1T_INT8 = 5,
    ASN1T_INT16 = 6,
    ASN1T_BITSTRING = 7,
    ASN1T_ENUMERATED = 8,
    ASN1T_OCTET_ARRAY = 9,
    ASN1T_IA5_STRING = 10,
    ASN1T_OCTET_STRING = 11,
    ASN1T_WORD_STRING = 12,
    ASN1T_OBJECT_IDENTIFIER = 13,
    ASN1T_SEQUENCE = 14,
    ASN1T_CHOICE = 16,
    ASN1T_SEQUENCE_OF = 17,
    ASN1T_SET_OF = 18,
    ASN1T_NUMERIC_STRING = 19,
    ASN1T_ANY = 20,
    ASN1T_UTF8_STRING = 21,
    ASN1T_PRINTABLE_STRING = 22,
    ASN1T_TELETEX_STRING = 23,
    ASN1T_VIDEOTEX_STRING = 24,
    ASN1T_GRAPHIC_STRING = 25,
    ASN1T_VISIBLE_STRING = 26,
    ASN1T_GENERAL_STRING = 27,
    ASN1T_UNIVERSAL_STRING = 28,
    ASN1T_BMP_STRING = 29,
    ASN1T_UTC_TIME = 30,
    ASN1T_GENERALIZED_TIME = 31,
    ASN1T_VELM_DUMMY = 32,
};

// OCTET STRING and the character and time strings coded like it (asn1_octet_string).
inline bool asn1_is_octet_family(u16 type)
{
    return type == ASN1T_OCTET_STRING || (type >= ASN1T_UTF8_STRING && type <= ASN1T_GENERALIZED_TIME);
}

// Member flag of a SEQUENCE: the member may be absent.
constexpr byte ASN1_OPTIONAL = 2;
// Flags of SEQUENCE, CHOICE and ENUMERATED: the type has an extension marker.
constexpr byte ASN1_EXTENSIBLE = 1;
// Flag of CHOICE: BER decoding passes over an element of no known alternative.
constexpr byte ASN1_IGNORE_UNKNOWN = 2;

class asn1 {
public:
    asn1(u16* ids, const char* name, u16 type) : id((*ids)++), type(type), name(name) {}
    virtual ~asn1() = default;
    // Called before the element is coded, with the context's user value and the stream: the
    // ByteReader or ByteWriter of BER, the BitReader or BitWriter of the packed encoding.
    virtual void hook(void* user, void* stream) const {}

    bool present(const asn1_context& ctx) const { return ctx.find(id) != nullptr; }

    const u16 id;
    const u16 type;
    const char* const name;
};

class asn1_null : public asn1 {
public:
    asn1_null(u16* ids, const char* name) : asn1(ids, name, ASN1T_NULL) {}
    void put(asn1_context& ctx) const;
};

class asn1_boolean : public asn1 {
public:
    asn1_boolean(u16* ids, const char* name) : asn1(ids, name, ASN1T_BOOLEAN) {}
    bool get(const asn1_context& ctx) const;
    void put(asn1_context& ctx, bool v) const;
};

// The integer family: one 32-bit value whatever the coding.
class asn1_integer : public asn1 {
public:
    i32 get(const asn1_context& ctx) const;
    void put(asn1_context& ctx, i32 v) const;

protected:
    asn1_integer(u16* ids, const char* name, u16 type) : asn1(ids, name, type) {}
};

// Packed coding: an unsigned number in width bits (0: unconstrained).
class asn1_int : public asn1_integer {
public:
    asn1_int(u16* ids, const char* name, byte width) : asn1_integer(ids, name, ASN1T_INT), width(width) {}
    const byte width;
};

// Packed coding: signed, length-prefixed.
class asn1_ints : public asn1_integer {
public:
    asn1_ints(u16* ids, const char* name) : asn1_integer(ids, name, ASN1T_INTS) {}
};

// Packed coding: an extensible range 0..upper in width bits, values above it unconstrained.
class asn1_inte : public asn1_integer {
public:
    asn1_inte(u16* ids, const char* name, byte width, u32 upper)
        : asn1_integer(ids, name, ASN1T_INTE), width(width), upper(upper)
    {
    }
    const byte width;
    const u32 upper;
};

class asn1_int8 : public asn1_integer {
public:
    asn1_int8(u16* ids, const char* name) : asn1_integer(ids, name, ASN1T_INT8) {}
};

class asn1_int16 : public asn1_integer {
public:
    asn1_int16(u16* ids, const char* name) : asn1_integer(ids, name, ASN1T_INT16) {}
};

class asn1_enumerated : public asn1_integer {
public:
    asn1_enumerated(u16* ids, const char* name, byte flags, u16 rootCount, byte width)
        : asn1_integer(ids, name, ASN1T_ENUMERATED), flags(flags), rootCount(rootCount), width(width)
    {
    }
    const byte flags;
    const u16 rootCount;
    const byte width;
};

class asn1_bitstring : public asn1 {
public:
    asn1_bitstring(u16* ids, const char* name, u16 lower, u16 upper, byte width)
        : asn1(ids, name, ASN1T_BITSTRING), lower(lower), upper(upper), width(width)
    {
    }
    // The bytes holding the bits and their count in bits (absent: null and 0).
    const byte* get(const asn1_context& ctx, u32* bits) const;
    void put(asn1_context& ctx, const byte* data, u32 bits) const;
    const u16 lower, upper;
    const byte width;
};

// A fixed number of raw bytes; the value is their address.
class asn1_octet_array : public asn1 {
public:
    asn1_octet_array(u16* ids, const char* name, u32 size) : asn1(ids, name, ASN1T_OCTET_ARRAY), size(size) {}
    const byte* get(const asn1_context& ctx) const;
    // The bytes stay the caller's; they must live until the context is coded.
    void put(asn1_context& ctx, const byte* data) const;
    const u32 size;
};

// Everything held as a run of bytes: the octet-string family, IA5, numeric and raw values.
class asn1_octets : public asn1 {
public:
    // The bytes and their count (absent: null and 0).
    const byte* get(const asn1_context& ctx, u32* length) const;
    // Texts have no terminator in the context; the bytes are copied.
    void put(asn1_context& ctx, const void* data, u32 length) const;
    const u16 lower, upper;
    const byte width;

protected:
    asn1_octets(u16* ids, const char* name, u16 type, u16 lower, u16 upper, byte width)
        : asn1(ids, name, type), lower(lower), upper(upper), width(width)
    {
    }
};

class asn1_ia5_string : public asn1_octets {
public:
    // alphabet: the permitted characters, whose index is coded instead of the character; null
    // codes the characters themselves in bitsPerChar bits.
    asn1_ia5_string(u16* ids, const char* name, u16 lower, u16 upper, byte width, byte bitsPerChar,
                    const char* alphabet)
        : asn1_octets(ids, name, ASN1T_IA5_STRING, lower, upper, width), bitsPerChar(bitsPerChar), alphabet(alphabet)
    {
    }
    const byte bitsPerChar;
    const char* const alphabet;
};

class asn1_numeric_string : public asn1_octets {
public:
    asn1_numeric_string(u16* ids, const char* name, u16 lower, u16 upper, byte width)
        : asn1_octets(ids, name, ASN1T_NUMERIC_STRING, lower, upper, width)
    {
    }
};

class asn1_octet_string : public asn1_octets {
public:
    asn1_octet_string(u16* ids, const char* name, u16 lower, u16 upper, byte width)
        : asn1_octet_string(ids, name, lower, upper, width, ASN1T_OCTET_STRING, 4)
    {
    }
    // The BER identifier when no tag is given.
    const u16 universalTag;

protected:
    asn1_octet_string(u16* ids, const char* name, u16 lower, u16 upper, byte width, u16 type, u16 tag)
        : asn1_octets(ids, name, type, lower, upper, width), universalTag(tag)
    {
    }
};

// The character and time strings: octet strings under their own type code and tag.
template <u16 Type, u16 Tag>
class asn1_string_type : public asn1_octet_string {
public:
    asn1_string_type(u16* ids, const char* name, u16 lower, u16 upper, byte width)
        : asn1_octet_string(ids, name, lower, upper, width, Type, Tag)
    {
    }
};
using asn1_utf8_string = asn1_string_type<ASN1T_UTF8_STRING, 12>;
using asn1_printable_string = asn1_string_type<ASN1T_PRINTABLE_STRING, 19>;
using asn1_teletex_string = asn1_string_type<ASN1T_TELETEX_STRING, 20>;
using asn1_videotex_string = asn1_string_type<ASN1T_VIDEOTEX_STRING, 21>;
using asn1_graphic_string = asn1_string_type<ASN1T_GRAPHIC_STRING, 25>;
using asn1_visible_string = asn1_string_type<ASN1T_VISIBLE_STRING, 26>;
using asn1_general_string = asn1_string_type<ASN1T_GENERAL_STRING, 27>;
using asn1_universal_string = asn1_string_type<ASN1T_UNIVERSAL_STRING, 28>;
using asn1_bmp_string = asn1_string_type<ASN1T_BMP_STRING, 30>;

class asn1_utc_time : public asn1_string_type<ASN1T_UTC_TIME, 23> {
public:
    asn1_utc_time(u16* ids, const char* name) : asn1_string_type(ids, name, 11, 17, 136) {}
};

class asn1_generalized_time : public asn1_string_type<ASN1T_GENERALIZED_TIME, 24> {
public:
    asn1_generalized_time(u16* ids, const char* name) : asn1_string_type(ids, name, 10, 19, 152) {}
};

// Raw content bytes under the tag the enclosing type gives.
class asn1_velm_dummy : public asn1_octets {
public:
    asn1_velm_dummy(u16* ids, const char* name) : asn1_octets(ids, name, ASN1T_VELM_DUMMY, 0, 0, 0) {}
};

class asn1_word_string : public asn1 {
public:
    asn1_word_string(u16* ids, const char* name, u16 lower, u16 upper, byte width)
        : asn1(ids, name, ASN1T_WORD_STRING), lower(lower), upper(upper), width(width)
    {
    }
    const u16* get(const asn1_context& ctx, u32* count) const;
    void put(asn1_context& ctx, const u16* chars, u32 count) const;
    const u16 lower, upper;
    const byte width;
};

class asn1_object_identifier : public asn1 {
public:
    asn1_object_identifier(u16* ids, const char* name) : asn1(ids, name, ASN1T_OBJECT_IDENTIFIER) {}
    // The OID value (length byte and content), or null.
    const byte* get(const asn1_context& ctx) const;
    void put(asn1_context& ctx, const byte* oid) const;
};

class asn1_sequence : public asn1 {
public:
    // members: rootCount root members followed by extCount extension members; memberFlags one
    // byte each (ASN1_OPTIONAL); memberTags one identifier each (0: the member's own tag), or
    // null when every member is coded under its own tag and in order.
    asn1_sequence(u16* ids, const char* name, byte flags, byte rootCount, const asn1* const* members,
                  const byte* memberFlags, byte extCount = 0, const u16* memberTags = nullptr)
        : asn1(ids, name, ASN1T_SEQUENCE), flags(flags), rootCount(rootCount), extCount(extCount), members(members),
          memberFlags(memberFlags), memberTags(memberTags)
    {
    }
    // Whether extension members came with the value (packed coding).
    bool get(const asn1_context& ctx) const;
    void put(asn1_context& ctx, bool extensions = false) const;
    unsigned count() const { return rootCount + extCount; }
    bool optional(unsigned i) const { return memberFlags && memberFlags[i] == ASN1_OPTIONAL; }
    u16 tag(unsigned i) const { return memberTags ? memberTags[i] : 0; }

    const byte flags, rootCount, extCount;
    const asn1* const* const members;
    const byte* const memberFlags;
    const u16* const memberTags;
};

class asn1_choice : public asn1 {
public:
    asn1_choice(u16* ids, const char* name, byte flags, byte rootCount, byte width, const asn1* const* alternatives,
                byte extCount = 0, const u16* tags = nullptr)
        : asn1(ids, name, ASN1T_CHOICE), flags(flags), rootCount(rootCount), width(width), extCount(extCount),
          alternatives(alternatives), tags(tags)
    {
    }
    // The index of the chosen alternative (absent: 0).
    u16 get(const asn1_context& ctx) const;
    void put(asn1_context& ctx, u16 index) const;
    unsigned count() const { return rootCount + extCount; }
    u16 tag(unsigned i) const { return tags ? tags[i] : 0; }

    const byte flags, rootCount, width, extCount;
    const asn1* const* const alternatives;
    const u16* const tags;
};

// SEQUENCE OF and SET OF. Writing: put_count, then per element select and put the element's
// values. Reading: count, then enter, per element select, and leave.
class asn1_list : public asn1 {
public:
    // false when the key bits can't number that many elements (the context is then marked
    // overflowed).
    bool put_count(asn1_context& ctx, u32 n) const;
    u32 count(const asn1_context& ctx) const;
    // Makes the context's mask the list's; returns the previous mask for select and leave.
    u32 enter(asn1_context& ctx) const;
    void select(asn1_context& ctx, u32 outer, u32 i) const { ctx.select(outer, i); }
    void leave(asn1_context& ctx, u32 outer) const { ctx.restore_mask(outer); }

    const byte width, lower;
    const asn1& element;

protected:
    asn1_list(u16* ids, const char* name, u16 type, byte width, byte lower, const asn1& element)
        : asn1(ids, name, type), width(width), lower(lower), element(element)
    {
    }
};

class asn1_sequence_of : public asn1_list {
public:
    asn1_sequence_of(u16* ids, const char* name, byte width, byte lower, const asn1& element)
        : asn1_list(ids, name, ASN1T_SEQUENCE_OF, width, lower, element)
    {
    }
};

class asn1_set_of : public asn1_list {
public:
    asn1_set_of(u16* ids, const char* name, byte width, byte lower, const asn1& element)
        : asn1_list(ids, name, ASN1T_SET_OF, width, lower, element)
    {
    }
};

// An open type: a subclass names the descriptor of each element.
class asn1_any : public asn1 {
public:
    asn1_any(u16* ids, const char* name) : asn1(ids, name, ASN1T_ANY) {}
    // The descriptor for an element of identifier tag and length bytes (packed coding: tag 0);
    // null when none is known.
    virtual const asn1* select(asn1_context& ctx, void* stream, u16 tag, u32 length) const { return nullptr; }
};
