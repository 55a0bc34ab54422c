#include <cstring>

#include "sdk/common/asn1/asn1_per.h"

namespace {

// An extension index: a bit 0 and six bits; larger ones are not written.
bool WriteExtensionIndex(BitWriter& w, u32 v)
{
    return v < 64 ? w.WriteBit(0) && w.WriteBits(v, 6) : w.Fail();
}

// The packed types of asn1_octets holding bytes that the value's record gives.
const asn1_octets_record& Octets(u64 v)
{
    return *reinterpret_cast<const asn1_octets_record*>((uintptr_t)v);
}

}  // namespace

bool asn1_context_per::encode(const asn1& type, ByteWriter& out)
{
    if (overflowed()) return false;
    indent = 0;
    trace_header("asn1-write");
    BitWriter w(out.Current(), out.Remaining());
    if (!encode_element(type, w, 0) || !w.Align()) return false;
    return out.Advance(w.BytesUsed());
}

bool asn1_context_per::encode_element(const asn1& t, BitWriter& w, unsigned depth)
{
    if (depth > ASN1_MAX_DEPTH || w.Failed()) return w.Fail();
    const asn1_item* it = find(t.id);
    // The enclosing type decides what a missing value means; here it can only be refused.
    if (!it && t.type != ASN1T_ANY) return w.Fail();
    t.hook(user, &w);
    u64 value = it ? it->value : 0;
    u32 v = (u32)value;
    switch (t.type) {
    case ASN1T_NULL: trace("null: %s", t.name); return true;
    case ASN1T_BOOLEAN: trace("bool: %s = %i", t.name, (int)((byte)v != 0)); return w.WriteBit((byte)v != 0);
    case ASN1T_INT:
        trace("int: %s = %i", t.name, (int)v);
        return asn1_per_write_number(w, static_cast<const asn1_int&>(t).width, v);
    case ASN1T_INTS: {
        i32 s = (i32)v;
        unsigned n = 4;
        while (n > 1 && ((s >> (8 * (n - 1) - 1)) == 0 || (s >> (8 * (n - 1) - 1)) == -1)) n--;
        trace("int: %s = %i", t.name, (int)s);
        return w.Align() && w.WriteBits(n, 8) && w.WriteBits(n == 4 ? v : v & ((1u << (8 * n)) - 1), 8 * n);
    }
    case ASN1T_INTE: {
        const asn1_inte& e = static_cast<const asn1_inte&>(t);
        bool above = v > e.upper;
        trace("int: %s = %i", t.name, (int)v);
        return w.WriteBit(above) && asn1_per_write_number(w, above ? 0 : e.width, v);
    }
    case ASN1T_INT8:
        trace("int8: %s = %i", t.name, (int)v);
        return v <= 0xFF ? w.Align() && w.WriteBits(v, 8) : w.Fail();
    case ASN1T_INT16:
        trace("int16: %s = %i", t.name, (int)v);
        return v <= 0xFFFF ? w.Align() && w.WriteBits(v, 16) : w.Fail();
    case ASN1T_BITSTRING: {
        const asn1_bitstring& b = static_cast<const asn1_bitstring&>(t);
        const asn1_bits_record& rec = *reinterpret_cast<const asn1_bits_record*>((uintptr_t)value);
        trace("bitstring: %s(%i)", t.name, (int)rec.bits);
        if (rec.bits < b.lower || (b.upper && rec.bits > b.upper)) return w.Fail();
        if (!asn1_per_write_length(w, b.width, rec.bits - b.lower) || !w.Align() ||
            !w.WriteBytes(rec.data, rec.bits / 8))
            return false;
        unsigned rest = rec.bits % 8;
        return !rest || w.WriteBits((u32)rec.data[rec.bits / 8] >> (8 - rest), rest);
    }
    case ASN1T_ENUMERATED: {
        const asn1_enumerated& e = static_cast<const asn1_enumerated&>(t);
        bool extensible = e.flags & ASN1_EXTENSIBLE;
        if (v >= e.rootCount) {
            trace("enumerated: %s = %iExt", t.name, (int)v);
            return extensible ? w.WriteBit(1) && WriteExtensionIndex(w, v - e.rootCount) : w.Fail();
        }
        trace("enumerated: %s = %i", t.name, (int)v);
        return (!extensible || w.WriteBit(0)) && w.WriteBits(v, e.width);
    }
    case ASN1T_OCTET_ARRAY: {
        u32 size = static_cast<const asn1_octet_array&>(t).size;
        trace("octet_array: %s(%i)", t.name, (int)size);
        return w.Align() && w.WriteBytes(reinterpret_cast<const byte*>((uintptr_t)value), size);
    }
    case ASN1T_IA5_STRING: return encode_chars(static_cast<const asn1_ia5_string&>(t), Octets(value), w);
    case ASN1T_OCTET_STRING: {
        const asn1_octets& o = static_cast<const asn1_octets&>(t);
        const asn1_octets_record& s = Octets(value);
        trace("octet_string: %s(%i)", t.name, (int)s.length);
        if (s.length < o.lower || (o.upper && s.length > o.upper)) return w.Fail();
        return asn1_per_write_length(w, o.width, s.length - o.lower) && w.Align() && w.WriteBytes(s.data, s.length);
    }
    case ASN1T_WORD_STRING: {
        const asn1_word_string& ws = static_cast<const asn1_word_string&>(t);
        const asn1_words_record& s = *reinterpret_cast<const asn1_words_record*>((uintptr_t)value);
        trace("word_string: %s(%i)", t.name, (int)s.count);
        if (s.count < ws.lower || (ws.upper && s.count > ws.upper)) return w.Fail();
        if (!asn1_per_write_length(w, ws.width, s.count - ws.lower) || !w.Align()) return false;
        for (u32 i = 0; i < s.count; i++) w.WriteBits(s.data[i], 16);
        return !w.Failed();
    }
    case ASN1T_OBJECT_IDENTIFIER: {
        const byte* oid = reinterpret_cast<const byte*>((uintptr_t)value);
        trace("object_id: %s(%i)", t.name, (int)oid[0]);
        return asn1_per_write_length(w, 0, oid[0]) && w.WriteBytes(oid + 1, oid[0]);
    }
    case ASN1T_SEQUENCE: return encode_sequence(static_cast<const asn1_sequence&>(t), w, depth);
    case ASN1T_CHOICE: return encode_choice(static_cast<const asn1_choice&>(t), (u16)v, w, depth);
    case ASN1T_SEQUENCE_OF:
    case ASN1T_SET_OF: return encode_list(static_cast<const asn1_list&>(t), v, w, depth);
    case ASN1T_ANY: return encode_open(t, w, depth);
    default: return w.Fail();  // not coded by the packed encoding
    }
}

bool asn1_context_per::encode_chars(const asn1_ia5_string& t, const asn1_octets_record& s, BitWriter& w)
{
    trace("ia5_string: %s(%i)", t.name, (int)s.length);
    bool aligned = false;
    if (t.bitsPerChar == 0 || t.bitsPerChar > 8) return w.Fail();
    if (t.lower == t.upper && t.upper) {
        if (s.length != t.upper) return w.Fail();
        aligned = (u32)s.length * t.bitsPerChar > 16;
    } else {
        if (s.length < t.lower || (t.upper && s.length > t.upper)) return w.Fail();
        if (!asn1_per_write_length(w, t.width, s.length - t.lower)) return false;
        aligned = (u32)t.upper * t.bitsPerChar > 15;
    }
    if (aligned && !w.Align()) return false;
    for (u32 i = 0; i < s.length; i++) {
        u32 c = s.data[i];
        if (t.alphabet) {
            const char* at = c ? strchr(t.alphabet, (int)c) : nullptr;
            if (!at) return w.Fail();
            c = (u32)(at - t.alphabet);
        }
        if (!w.WriteBits(c, t.bitsPerChar)) return false;
    }
    return true;
}

// t as an open type: its encoding, padded to whole bytes, behind its length. An encoding of no
// bits is one zero byte.
bool asn1_context_per::encode_open(const asn1& t, BitWriter& w, unsigned depth)
{
    const asn1* element = &t;
    if (t.type == ASN1T_ANY) {
        element = static_cast<const asn1_any&>(t).select(*this, &w, 0, 0);
        if (!element) {
            trace("unknown op");
            return true;
        }
    }
    if (!w.Align()) return false;
    size_t start = w.BytesUsed();
    if (!encode_element(*element, w, depth + 1) || !w.Align()) return false;
    if (w.BytesUsed() == start && !w.WriteBits(0, 8)) return false;
    size_t len = w.BytesUsed() - start;
    if (len > 16383) return w.Fail();
    byte head[2] = {(byte)(0x80 | len >> 8), (byte)len};
    return len < 128 ? w.Insert(start, head + 1, 1) : w.Insert(start, head, 2);
}

bool asn1_context_per::encode_sequence(const asn1_sequence& t, BitWriter& w, unsigned depth)
{
    trace("sequence: %s", t.name);
    bool anyExtension = false;
    for (unsigned i = t.rootCount; i < t.count(); i++) anyExtension |= t.members[i]->present(*this);
    if ((t.flags & ASN1_EXTENSIBLE) && !w.WriteBit(anyExtension)) return false;
    for (unsigned i = 0; i < t.rootCount; i++) {
        bool present = t.members[i]->present(*this) || t.members[i]->type == ASN1T_ANY;
        if (t.optional(i) ? !w.WriteBit(present) : !present) return w.Fail();
    }
    indent += 4;
    bool ok = true;
    for (unsigned i = 0; ok && i < t.rootCount; i++)
        if (t.members[i]->present(*this) || t.members[i]->type == ASN1T_ANY) ok = encode_element(*t.members[i], w, depth + 1);
    if (ok && anyExtension && (t.flags & ASN1_EXTENSIBLE)) {
        ok = t.extCount <= 64 && w.WriteBits(t.extCount - 1u, 7);
        for (unsigned i = t.rootCount; ok && i < t.count(); i++) ok = w.WriteBit(t.members[i]->present(*this));
        for (unsigned i = t.rootCount; ok && i < t.count(); i++) {
            if (!t.members[i]->present(*this)) continue;
            trace("ext");
            ok = encode_open(*t.members[i], w, depth);
        }
        if (!ok) w.Fail();
    }
    indent -= 4;
    return ok;
}

bool asn1_context_per::encode_choice(const asn1_choice& t, u16 index, BitWriter& w, unsigned depth)
{
    bool extensible = t.flags & ASN1_EXTENSIBLE;
    if (index >= t.count()) return w.Fail();
    bool ext = index >= t.rootCount;
    trace(ext ? "choice: %s = %iExt" : "choice: %s = %i", t.name, (int)index);
    indent += 4;
    bool ok = ext ? extensible && w.WriteBit(1) && WriteExtensionIndex(w, index - t.rootCount) &&
                        encode_open(*t.alternatives[index], w, depth)
                  : (!extensible || w.WriteBit(0)) && w.WriteBits(index, t.width) &&
                        encode_element(*t.alternatives[index], w, depth + 1);
    indent -= 4;
    return ok || w.Fail();
}

bool asn1_context_per::encode_list(const asn1_list& t, u32 value, BitWriter& w, unsigned depth)
{
    u32 n = value & 0xFFFF;
    trace("%s: %s(%i)", t.type == ASN1T_SET_OF ? "set_of" : "sequence_of", t.name, (int)n);
    bool counted = asn1_per_list_counted(t.width);
    // A one-byte count holds at most 255 beyond the lower bound; a fixed count must be met.
    if (n < t.lower || (t.width == 9 && n - t.lower > 255) || (!counted && n != t.lower)) return w.Fail();
    if (counted && !asn1_per_write_length(w, t.width, n - t.lower)) return false;
    indent += 4;
    bool ok = each_element(value, n, [&](u32) { return encode_element(t.element, w, depth + 1); });
    indent -= 4;
    return ok;
}
