#pragma once
// The values of one ASN.1 message. Descriptors (asn1_types.h) describe a type and hold no
// value; the values live in a context: a table of items supplied by the caller (a key and a
// 64-bit value each) and a byte heap for strings and other records, also the caller's. A
// context subclass codes a descriptor tree and its values: asn1_context_ber (BER) and
// asn1_context_per (aligned packed encoding).
//
// Keys: the descriptor id in the low 16 bits; above them the element numbers of the enclosing
// SEQUENCE OF / SET OF, so that every element of a list has values of its own. The mask covers
// the key bits in use at the current level (0xFFFF at the top); entering a list widens it by
// the bits its element numbers need.
#include <cstddef>

#include "sdk/common/base/types.h"
#include "sdk/common/wire/byte_reader.h"
#include "sdk/common/wire/byte_writer.h"

class asn1;

struct asn1_item {
    u32 key;
    u64 value;
};
static_assert(sizeof(asn1_item) == 16, "one item per 16 bytes of the table");

// Heap record of the octet-string family, IA5, numeric and raw values: the bytes follow.
struct asn1_octets_record {
    u32 length;
    const byte* data;
};
// Heap record of a bit string: the bytes follow.
struct asn1_bits_record {
    u32 bits;
    const byte* data;
};
// Heap record of a 16-bit character string: the characters follow.
struct asn1_words_record {
    u32 count;
    const u16* data;
};

// Identifier values: tag number in bits 0-12, constructed in bit 13, class in bits 14-15.
constexpr u16 ASN1_CONSTRUCTED = 0x2000;
constexpr u16 ASN1_APPLICATION = 0x4000;
constexpr u16 ASN1_CONTEXT = 0x8000;
constexpr u16 ASN1_PRIVATE = 0xC000;
constexpr u16 ASN1_TAG_MASK = 0xDFFF;  // tags compare without the constructed bit
constexpr u16 ASN1_TAG_MAX = 8191;

// Nesting that coding follows before it refuses the input (or a descriptor tree that refers
// to itself without end).
constexpr unsigned ASN1_MAX_DEPTH = 32;

class asn1_context {
public:
    // items: the value table (capacity size / 16); heap: the record heap. trace: write every
    // coded element to the log.
    asn1_context(asn1_item* items, size_t itemsSize, byte* heap, size_t heapSize, bool trace);
    virtual ~asn1_context() = default;

    // Reads one element of type from in; false (and in failed at the first offset that did not
    // fit or was refused) when the input is malformed or the table or heap is full.
    virtual bool decode(const asn1& type, ByteReader& in) = 0;
    // Writes the values of type; false when the writer is full, a value can't be coded, or the
    // table or heap overflowed while the values were put (nothing is then written).
    virtual bool encode(const asn1& type, ByteWriter& out) = 0;

    // Appends an item keyed id | key bits with value 0; null when the table is full (the
    // context is then marked overflowed).
    asn1_item* add_item(u16 id);
    // Appends an item holding the address of size fresh heap bytes aligned to alignMask + 1;
    // null when the heap or the table is full.
    asn1_item* add_heap(u16 id, size_t size, size_t alignMask, byte** mem);
    // The latest item keyed id | key bits, or null.
    asn1_item* find(u16 id) const;

    // Marks the table full: encoding is refused from now on.
    void mark_overflow() { itemsUsed = itemCapacity + 1; }
    bool overflowed() const { return itemsUsed > itemCapacity || heapUsed > heapSize; }
    size_t items_used() const { return itemsUsed; }
    size_t heap_used() const { return heapUsed; }

    // Handed to every descriptor's hook before its element is coded.
    void* user = nullptr;

    // Element numbering (see the top): the list item's index field for n elements under the
    // current mask; false when the key bits would not hold them.
    bool list_field(u32 n, u32* field) const;
    // Makes the mask the one of a list whose item holds field; returns the previous mask.
    u32 enter_mask(u32 field);
    // Selects element i of the list entered from outer (the mask enter_mask returned).
    void select(u32 outer, u32 i);
    // Restores a mask enter_mask returned; returns the current one.
    u32 restore_mask(u32 mask);

protected:
    // Codes the n elements of a list whose item holds field, each under its element number;
    // code(i) returns false to stop. Key bits and mask are restored afterwards.
    template <class Code>
    bool each_element(u32 field, u32 n, Code code)
    {
        u32 savedKey = keyBits;
        u32 outer = enter_mask(field);
        bool ok = true;
        for (u32 i = 0; ok && i < n; i++) {
            select(outer, i);
            ok = code(i);
        }
        restore_mask(outer);
        keyBits = savedKey;
        return ok;
    }

    // One trace line: the text after the indent, printf-style. Does nothing when tracing is
    // off, so callers need not check.
    void trace(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    // The first line of a coding pass ("asn1-read" or "asn1-write").
    void trace_header(const char* text);
    bool tracing() const { return traceOn || trace_sink_set(); }
    // Where finished lines go; the packed context adds a sink of its own.
    virtual void trace_out(const char* indent, unsigned indentLen, const char* text);
    virtual bool trace_sink_set() const { return false; }

    bool traceOn;
    unsigned indent = 0;
    u32 keyBits = 0;
    u32 mask = 0xFFFF;

private:
    u32 key(u16 id) const { return id | (keyBits & mask & ~0xFFFFu); }

    asn1_item* items;
    size_t itemCapacity;
    size_t itemsUsed = 0;
    byte* heap;
    size_t heapSize;
    size_t heapUsed = 0;
};
