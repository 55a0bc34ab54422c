#include <cstring>

#include "sdk/common/asn1/asn1_per.h"

namespace {

// The index of an extension value or alternative: a bit 0 and six bits. A set first bit
// announces a larger index in a form not read here.
bool ReadExtensionIndex(BitReader& r, u32* v)
{
    u32 large = 0;
    if (!r.ReadBit(&large)) return false;
    if (large) return r.Fail();
    return r.ReadBits(6, v);
}

}  // namespace

void asn1_context_per::trace_out(const char* blanks, unsigned n, const char* text)
{
    if (traceOn) {
        asn1_context::trace_out(blanks, n, text);
    } else if (sink) {
        sink->Printf("\n      %.*s%s", (int)n, blanks, text);
    }
}

bool asn1_context_per::refuse(const BitReader& r)
{
    if (!failed) {
        failed = true;
        failedAtBits = r.Failed() ? r.FailedAt() : r.BitOffset();
    }
    return false;
}

bool asn1_context_per::store(const asn1& t, u64 value, BitReader& r)
{
    asn1_item* it = add_item(t.id);
    if (!it) return refuse(r);
    it->value = value;
    return true;
}

bool asn1_context_per::decode(const asn1& type, ByteReader& in)
{
    failed = false;
    indent = 0;
    trace_header("asn1-read");
    BitReader r(in.Current(), in.Remaining());
    if (!decode_element(type, r, 0)) {
        in.FailAt(in.Offset() + failedAtBits / 8);
        return false;
    }
    return in.Skip(r.BytesUsed());
}

bool asn1_context_per::decode_element(const asn1& t, BitReader& r, unsigned depth)
{
    if (failed || r.Failed()) return refuse(r);
    if (depth > ASN1_MAX_DEPTH) return refuse(r);
    t.hook(user, &r);
    u32 v = 0;
    switch (t.type) {
    case ASN1T_NULL: trace("null: %s", t.name); return store(t, 0, r);
    case ASN1T_BOOLEAN:
        if (!r.ReadBit(&v)) return refuse(r);
        trace("bool: %s = %i", t.name, (int)v);
        return store(t, v, r);
    case ASN1T_INT:
        if (!asn1_per_read_number(r, static_cast<const asn1_int&>(t).width, &v)) return refuse(r);
        trace("int: %s = %i", t.name, (int)v);
        return store(t, v, r);
    case ASN1T_INTS: {
        u32 n = 0;
        if (!r.Align() || !r.ReadBits(8, &n) || n < 1 || n > 4 || !r.ReadBits(8 * n, &v)) return refuse(r);
        if (n < 4 && (v >> (8 * n - 1))) v |= ~0u << (8 * n);  // sign extension
        trace("int: %s = %i", t.name, (int)v);
        return store(t, v, r);
    }
    case ASN1T_INTE: {
        const asn1_inte& e = static_cast<const asn1_inte&>(t);
        u32 above = 0;
        if (!r.ReadBit(&above) || !asn1_per_read_number(r, above ? 0 : e.width, &v)) return refuse(r);
        trace("int: %s = %i", t.name, (int)v);
        return store(t, v, r);
    }
    case ASN1T_INT8:
    case ASN1T_INT16: {
        unsigned bits = t.type == ASN1T_INT8 ? 8 : 16;
        if (!r.Align() || !r.ReadBits(bits, &v)) return refuse(r);
        trace("%s: %s = %i", bits == 8 ? "int8" : "int16", t.name, (int)v);
        return store(t, v, r);
    }
    case ASN1T_BITSTRING: {
        const asn1_bitstring& b = static_cast<const asn1_bitstring&>(t);
        u32 bits = 0;
        if (!asn1_per_read_length(r, b.width, &bits) || !r.Align()) return refuse(r);
        bits += b.lower;
        if (bits > r.RemainingBits()) return refuse(r);
        byte* mem = nullptr;
        if (!add_heap(t.id, sizeof(asn1_bits_record) + (bits + 7) / 8, alignof(asn1_bits_record) - 1, &mem))
            return refuse(r);
        asn1_bits_record* rec = reinterpret_cast<asn1_bits_record*>(mem);
        byte* data = mem + sizeof(asn1_bits_record);
        rec->bits = bits;
        rec->data = data;
        r.ReadBytes(data, bits / 8);
        if (bits % 8) {
            r.ReadBits(bits % 8, &v);
            data[bits / 8] = (byte)(v << (8 - bits % 8));
        }
        trace("bitstring: %s(%i)", t.name, (int)bits);
        return true;
    }
    case ASN1T_ENUMERATED: {
        const asn1_enumerated& e = static_cast<const asn1_enumerated&>(t);
        u32 ext = 0;
        if ((e.flags & ASN1_EXTENSIBLE) && !r.ReadBit(&ext)) return refuse(r);
        if (ext) {
            if (!ReadExtensionIndex(r, &v)) return refuse(r);
            v += e.rootCount;
            trace("enumerated: %s = %iExt", t.name, (int)v);
            return store(t, v, r);
        }
        if (!r.ReadBits(e.width, &v)) return refuse(r);
        if (v >= e.rootCount) return refuse(r);
        trace("enumerated: %s = %i", t.name, (int)v);
        return store(t, v, r);
    }
    case ASN1T_OCTET_ARRAY: {
        u32 size = static_cast<const asn1_octet_array&>(t).size;
        byte* mem = nullptr;
        if (!r.Align() || size > r.RemainingBits() / 8) return refuse(r);
        if (!add_heap(t.id, size, 0, &mem)) return refuse(r);
        r.ReadBytes(mem, size);
        trace("octet_array: %s(%i)", t.name, (int)size);
        return true;
    }
    case ASN1T_IA5_STRING: return decode_chars(static_cast<const asn1_ia5_string&>(t), r);
    case ASN1T_OCTET_STRING: {
        const asn1_octets& o = static_cast<const asn1_octets&>(t);
        u32 n = 0;
        if (!asn1_per_read_length(r, o.width, &n) || !r.Align()) return refuse(r);
        n += o.lower;
        if (n > r.RemainingBits() / 8) return refuse(r);
        byte* mem = nullptr;
        if (!add_heap(t.id, sizeof(asn1_octets_record) + n, alignof(asn1_octets_record) - 1, &mem)) return refuse(r);
        asn1_octets_record* rec = reinterpret_cast<asn1_octets_record*>(mem);
        rec->length = n;
        rec->data = mem + sizeof(asn1_octets_record);
        r.ReadBytes(mem + sizeof(asn1_octets_record), n);
        trace("octet_string: %s(%i)", t.name, (int)n);
        return true;
    }
    case ASN1T_WORD_STRING: {
        const asn1_word_string& ws = static_cast<const asn1_word_string&>(t);
        u32 n = 0;
        if (!asn1_per_read_length(r, ws.width, &n) || !r.Align()) return refuse(r);
        n += ws.lower;
        if (n > r.RemainingBits() / 16) return refuse(r);
        byte* mem = nullptr;
        if (!add_heap(t.id, sizeof(asn1_words_record) + 2 * (size_t)n, alignof(asn1_words_record) - 1, &mem))
            return refuse(r);
        asn1_words_record* rec = reinterpret_cast<asn1_words_record*>(mem);
        u16* chars = reinterpret_cast<u16*>(mem + sizeof(asn1_words_record));
        rec->count = n;
        rec->data = chars;
        for (u32 i = 0; i < n; i++) {
            r.ReadBits(16, &v);
            chars[i] = (u16)v;
        }
        trace("word_string: %s(%i)", t.name, (int)n);
        return true;
    }
    case ASN1T_OBJECT_IDENTIFIER: {
        u32 n = 0;
        if (!asn1_per_read_length(r, 0, &n)) return refuse(r);
        if (n == 0 || n > 255 || n > r.RemainingBits() / 8) return refuse(r);
        byte* mem = nullptr;
        if (!add_heap(t.id, n + 1, 0, &mem)) return refuse(r);
        mem[0] = (byte)n;
        r.ReadBytes(mem + 1, n);
        if (mem[n] & 0x80) return refuse(r);  // the last subidentifier is cut off
        trace("object_id: %s(%i)", t.name, (int)n);
        return true;
    }
    case ASN1T_SEQUENCE: return decode_sequence(static_cast<const asn1_sequence&>(t), r, depth);
    case ASN1T_CHOICE: return decode_choice(static_cast<const asn1_choice&>(t), r, depth);
    case ASN1T_SEQUENCE_OF:
    case ASN1T_SET_OF: return decode_list(static_cast<const asn1_list&>(t), r, depth);
    case ASN1T_ANY: return decode_open(&t, r, depth, nullptr, 0);
    default:
        // Not coded by the packed encoding: the input can't be followed past it.
        return refuse(r);
    }
}

bool asn1_context_per::decode_chars(const asn1_ia5_string& t, BitReader& r)
{
    u32 n = 0;
    bool aligned = false;
    if (t.lower == t.upper && t.upper) {
        n = t.upper;
        aligned = n * t.bitsPerChar > 16;
    } else {
        if (!asn1_per_read_length(r, t.width, &n)) return refuse(r);
        n += t.lower;
        aligned = (u32)t.upper * t.bitsPerChar > 15;
    }
    if (t.bitsPerChar == 0 || t.bitsPerChar > 8 || (aligned && !r.Align()) ||
        (u64)n * t.bitsPerChar > r.RemainingBits())
        return refuse(r);
    byte* mem = nullptr;
    if (!add_heap(t.id, sizeof(asn1_octets_record) + n, alignof(asn1_octets_record) - 1, &mem)) return refuse(r);
    asn1_octets_record* rec = reinterpret_cast<asn1_octets_record*>(mem);
    byte* out = mem + sizeof(asn1_octets_record);
    rec->length = n;
    rec->data = out;
    size_t alphabetSize = t.alphabet ? strlen(t.alphabet) : 0;
    for (u32 i = 0; i < n; i++) {
        u32 c = 0;
        r.ReadBits(t.bitsPerChar, &c);
        if (t.alphabet) {
            if (c >= alphabetSize) return refuse(r);
            c = (byte)t.alphabet[c];
        }
        out[i] = (byte)c;
    }
    trace("ia5_string: %s(%i)", t.name, (int)n);
    return true;
}

// An open type: a length and the element's encoding within it. t null (or an ANY without a
// known descriptor): the bytes are passed over, traced with unknown and index.
bool asn1_context_per::decode_open(const asn1* t, BitReader& r, unsigned depth, const char* unknown, unsigned index)
{
    u32 len = 0;
    BitReader sub;
    if (!asn1_per_read_length(r, 0, &len) || !r.ReadReader(len, &sub)) return refuse(r);
    if (t && t->type == ASN1T_ANY) {
        const asn1_any& any = static_cast<const asn1_any&>(*t);
        t = any.select(*this, &sub, 0, len);
        if (!t) {
            trace("unknown op, len=%i", (int)len);
            return true;
        }
    }
    if (!t) {
        trace(unknown, (int)index, (int)len);
        return true;
    }
    return decode_element(*t, sub, depth + 1);
}

bool asn1_context_per::decode_sequence(const asn1_sequence& t, BitReader& r, unsigned depth)
{
    u32 ext = 0;
    if ((t.flags & ASN1_EXTENSIBLE) && !r.ReadBit(&ext)) return refuse(r);
    u32 present[256 / 32] = {};
    for (unsigned i = 0; i < t.rootCount; i++) {
        u32 bit = 1;
        if (t.optional(i) && !r.ReadBit(&bit)) return refuse(r);
        present[i / 32] |= bit << (i % 32);
    }
    trace("sequence: %s", t.name);
    if (!store(t, (u64)ext << 16, r)) return false;
    indent += 4;
    bool ok = true;
    for (unsigned i = 0; ok && i < t.rootCount; i++)
        if (present[i / 32] >> (i % 32) & 1) ok = decode_element(*t.members[i], r, depth + 1);
    if (ok && ext) {
        u32 n = 0;
        ok = r.ReadBits(7, &n) && n < 64;
        n++;
        u64 bits = 0;
        for (u32 i = 0; ok && i < n; i++) {
            u32 b = 0;
            ok = r.ReadBit(&b);
            bits |= (u64)b << i;
        }
        if (!ok) return refuse(r);
        for (u32 i = 0; ok && i < n; i++) {
            if (!(bits >> i & 1)) continue;
            trace("ext");
            const asn1* m = i < t.extCount ? t.members[t.rootCount + i] : nullptr;
            ok = decode_open(m, r, depth, "unknown ext=%i, len=%i", i);
        }
    }
    indent -= 4;
    return ok;
}

bool asn1_context_per::decode_choice(const asn1_choice& t, BitReader& r, unsigned depth)
{
    u32 ext = 0, index = 0;
    if ((t.flags & ASN1_EXTENSIBLE) && !r.ReadBit(&ext)) return refuse(r);
    if (ext) {
        if (!ReadExtensionIndex(r, &index)) return refuse(r);
        index += t.rootCount;
        trace("choice: %s = %iExt", t.name, (int)index);
        if (!store(t, index, r)) return false;
        indent += 4;
        const asn1* alt = index < t.count() ? t.alternatives[index] : nullptr;
        bool ok = decode_open(alt, r, depth, "unknown alternative=%i, len=%i", index);
        indent -= 4;
        return ok;
    }
    if (!r.ReadBits(t.width, &index)) return refuse(r);
    if (index >= t.rootCount) return refuse(r);
    trace("choice: %s = %i", t.name, (int)index);
    if (!store(t, index, r)) return false;
    indent += 4;
    bool ok = decode_element(*t.alternatives[index], r, depth + 1);
    indent -= 4;
    return ok;
}

bool asn1_context_per::decode_list(const asn1_list& t, BitReader& r, unsigned depth)
{
    u32 n = 0;
    bool counted = asn1_per_list_counted(t.width);
    if (counted && !asn1_per_read_length(r, t.width, &n)) return refuse(r);
    n += t.lower;
    u32 field = 0;
    if (!list_field(n, &field)) return refuse(r);
    trace("%s: %s(%i)", t.type == ASN1T_SET_OF ? "set_of" : "sequence_of", t.name, (int)n);
    if (!store(t, n | field, r)) return false;
    indent += 4;
    // Every element takes a bit or an item at least, so a count beyond both fails soon.
    bool ok = each_element(field, n, [&](u32) { return decode_element(t.element, r, depth + 1); });
    indent -= 4;
    return ok;
}
