#include "sdk/common/asn1/asn1_types.h"

#include <cstring>

namespace {

// The value of id's item, or 0.
u64 Value(const asn1_context& ctx, u16 id)
{
    const asn1_item* it = ctx.find(id);
    return it ? it->value : 0;
}

template <class R>
const R* Record(const asn1_context& ctx, u16 id)
{
    return reinterpret_cast<const R*>((uintptr_t)Value(ctx, id));
}

void Put(asn1_context& ctx, u16 id, u64 v)
{
    if (asn1_item* it = ctx.add_item(id)) it->value = v;
}

// A heap record of header R followed by n bytes copied from data; returns its byte area.
template <class R>
R* PutRecord(asn1_context& ctx, u16 id, const void* data, size_t n)
{
    byte* mem = nullptr;
    if (!ctx.add_heap(id, sizeof(R) + n, alignof(R) - 1, &mem)) return nullptr;
    R* r = reinterpret_cast<R*>(mem);
    byte* bytes = mem + sizeof(R);
    if (n) memcpy(bytes, data, n);
    r->data = reinterpret_cast<decltype(r->data)>(bytes);
    return r;
}

}  // namespace

void asn1_null::put(asn1_context& ctx) const
{
    Put(ctx, id, 0);
}

bool asn1_boolean::get(const asn1_context& ctx) const
{
    return (byte)Value(ctx, id) != 0;
}

void asn1_boolean::put(asn1_context& ctx, bool v) const
{
    Put(ctx, id, v);
}

i32 asn1_integer::get(const asn1_context& ctx) const
{
    return (i32)(u32)Value(ctx, id);
}

void asn1_integer::put(asn1_context& ctx, i32 v) const
{
    Put(ctx, id, (u32)v);
}

const byte* asn1_bitstring::get(const asn1_context& ctx, u32* bits) const
{
    const asn1_bits_record* r = Record<asn1_bits_record>(ctx, id);
    *bits = r ? r->bits : 0;
    return r ? r->data : nullptr;
}

void asn1_bitstring::put(asn1_context& ctx, const byte* data, u32 bits) const
{
    if (asn1_bits_record* r = PutRecord<asn1_bits_record>(ctx, id, data, ((size_t)bits + 7) / 8)) r->bits = bits;
}

const byte* asn1_octet_array::get(const asn1_context& ctx) const
{
    return reinterpret_cast<const byte*>((uintptr_t)Value(ctx, id));
}

void asn1_octet_array::put(asn1_context& ctx, const byte* data) const
{
    Put(ctx, id, (u64)(uintptr_t)data);
}

const byte* asn1_octets::get(const asn1_context& ctx, u32* length) const
{
    const asn1_octets_record* r = Record<asn1_octets_record>(ctx, id);
    *length = r ? r->length : 0;
    return r ? r->data : nullptr;
}

void asn1_octets::put(asn1_context& ctx, const void* data, u32 length) const
{
    if (asn1_octets_record* r = PutRecord<asn1_octets_record>(ctx, id, data, length)) r->length = length;
}

const u16* asn1_word_string::get(const asn1_context& ctx, u32* count) const
{
    const asn1_words_record* r = Record<asn1_words_record>(ctx, id);
    *count = r ? r->count : 0;
    return r ? r->data : nullptr;
}

void asn1_word_string::put(asn1_context& ctx, const u16* chars, u32 count) const
{
    if (asn1_words_record* r = PutRecord<asn1_words_record>(ctx, id, chars, (size_t)count * 2)) r->count = count;
}

const byte* asn1_object_identifier::get(const asn1_context& ctx) const
{
    return reinterpret_cast<const byte*>((uintptr_t)Value(ctx, id));
}

void asn1_object_identifier::put(asn1_context& ctx, const byte* oid) const
{
    byte* mem = nullptr;
    if (!ctx.add_heap(id, (size_t)oid[0] + 1, 0, &mem)) return;
    memcpy(mem, oid, (size_t)oid[0] + 1);
}

bool asn1_sequence::get(const asn1_context& ctx) const
{
    return (Value(ctx, id) >> 16) & 1;
}

void asn1_sequence::put(asn1_context& ctx, bool extensions) const
{
    Put(ctx, id, (u64)extensions << 16);
}

u16 asn1_choice::get(const asn1_context& ctx) const
{
    return (u16)Value(ctx, id);
}

void asn1_choice::put(asn1_context& ctx, u16 index) const
{
    Put(ctx, id, index);
}

bool asn1_list::put_count(asn1_context& ctx, u32 n) const
{
    u32 field = 0;
    if (!ctx.list_field(n, &field)) {
        // Numbering these elements would reuse keys: refuse, as for a full table.
        ctx.mark_overflow();
        return false;
    }
    Put(ctx, id, n | field);
    return true;
}

u32 asn1_list::count(const asn1_context& ctx) const
{
    return (u32)Value(ctx, id) & 0xFFFF;
}

u32 asn1_list::enter(asn1_context& ctx) const
{
    const asn1_item* it = ctx.find(id);
    u32 field = 0;
    if (it) {
        field = (u32)it->value;
    } else {
        ctx.list_field(0, &field);
    }
    return ctx.enter_mask(field);
}
