#include <cstring>

#include "sdk/common/asn1/asn1_ber.h"

namespace {

// Identifier and definite length into h; returns their size (at most 8 bytes).
unsigned Header(u16 ident, u32 len, byte* h)
{
    unsigned n = 0;
    byte first = (byte)((ident >> 13) << 5);
    u16 tag = ident & 0x1FFF;
    if (tag < 31) {
        h[n++] = first | (byte)tag;
    } else {
        h[n++] = first | 0x1F;
        if (tag >= 128) h[n++] = (byte)(0x80 | tag >> 7);
        h[n++] = tag & 0x7F;
    }
    if (len < 128) {
        h[n++] = (byte)len;
        return n;
    }
    unsigned bytes = len >> 24 ? 4 : len >> 16 ? 3 : len >> 8 ? 2 : 1;
    h[n++] = (byte)(0x80 | bytes);
    for (unsigned i = bytes; i-- > 0;) h[n++] = (byte)(len >> (8 * i));
    return n;
}

bool WritePrimitive(ByteWriter& w, u16 ident, const void* p, size_t n)
{
    byte h[8];
    if (n > 0xFFFFFFFFu) return w.Fail();
    return w.WriteBytes(h, Header(ident & ~ASN1_CONSTRUCTED, (u32)n, h)) && w.WriteBytes(p, n);
}

// Puts identifier and length in front of the content written since start.
bool CloseConstructed(ByteWriter& w, u16 ident, size_t start)
{
    if (w.Failed()) return false;
    size_t len = w.Offset() - start;
    byte h[8];
    unsigned hn = Header(ident | ASN1_CONSTRUCTED, (u32)len, h);
    byte* room = nullptr;
    if (len > 0xFFFFFFFFu || !w.Reserve(hn, &room)) return false;
    memmove(w.Data() + start + hn, w.Data() + start, len);
    memcpy(w.Data() + start, h, hn);
    return true;
}

// Shortest two's complement of v, big-endian, into b; returns its size (1 to 4).
unsigned IntegerBytes(i32 v, byte* b)
{
    unsigned n = 4;
    while (n > 1) {
        i32 top = v >> (8 * (n - 1) - 1);  // the bits the first byte would only repeat
        if (top != 0 && top != -1) break;
        n--;
    }
    for (unsigned i = 0; i < n; i++) b[i] = (byte)((u32)v >> (8 * (n - 1 - i)));
    return n;
}

const char* IntName(u16 type)
{
    return type == ASN1T_INT16 ? "int16" : type == ASN1T_ENUMERATED ? "enumerated" : "int";
}

}  // namespace

bool asn1_context_ber::encode(const asn1& type, ByteWriter& out)
{
    if (overflowed()) return false;
    indent = 0;
    trace_header("asn1-write");
    return encode_element(type, 0, out, 0) && !out.Failed();
}

bool asn1_context_ber::encode_element(const asn1& t, u16 tag, ByteWriter& w, unsigned depth)
{
    if (depth > ASN1_MAX_DEPTH || w.Failed()) return w.Fail();
    const asn1_item* it = find(t.id);
    // A type without a value is not written; its enclosing type decides whether it may be absent.
    if (!it && t.type != ASN1T_ANY) return true;
    t.hook(user, &w);
    u16 ident = tag ? tag : asn1_ber_default_tag(t);
    u64 v = it ? it->value : 0;
    switch (t.type) {
    case ASN1T_NULL: trace("null: %s", t.name); return WritePrimitive(w, ident, nullptr, 0);
    case ASN1T_BOOLEAN: {
        byte b = (byte)v ? 0xFF : 0x00;
        trace("bool: %s = %s", t.name, b ? "true" : "false");
        return WritePrimitive(w, tag > 1 ? tag : 1, &b, 1);
    }
    case ASN1T_INT:
    case ASN1T_INT16:
    case ASN1T_ENUMERATED: {
        byte b[4];
        trace("%s: %s = %i", IntName(t.type), t.name, (int)(i32)(u32)v);
        return WritePrimitive(w, ident, b, IntegerBytes((i32)(u32)v, b));
    }
    case ASN1T_BITSTRING: {
        const asn1_bits_record* r = reinterpret_cast<const asn1_bits_record*>((uintptr_t)v);
        size_t bytes = ((size_t)r->bits + 7) / 8;
        byte unused = (byte)(bytes * 8 - r->bits);
        byte h[8];
        trace("bitstring: %s(%i)", t.name, (int)r->bits);
        if (!w.WriteBytes(h, Header(ident, (u32)(bytes + 1), h)) || !w.Write8(unused) ||
            !w.WriteBytes(r->data, bytes))
            return false;
        // Unused bits go out as zeros whatever the caller's last byte held.
        if (bytes) w.Current()[-1] &= (byte)(0xFF << unused);
        return true;
    }
    case ASN1T_OBJECT_IDENTIFIER: {
        const byte* oid = reinterpret_cast<const byte*>((uintptr_t)v);
        trace("object_id: %s(%i)", t.name, (int)oid[0]);
        return WritePrimitive(w, ident, oid + 1, oid[0]);
    }
    case ASN1T_SEQUENCE:
    case ASN1T_SEQUENCE_OF:
    case ASN1T_SET_OF: {
        if (tag) ident = tag | ASN1_CONSTRUCTED;
        size_t start = w.Offset();
        return encode_members(t, w, depth) && CloseConstructed(w, ident, start);
    }
    case ASN1T_CHOICE: {
        const asn1_choice& c = static_cast<const asn1_choice&>(t);
        u16 i = (u16)v;
        trace("choice: %s = %i", t.name, (int)i);
        // The chosen alternative must exist and hold a value, or the element would vanish.
        if (i >= c.count() || (!c.alternatives[i]->present(*this) && c.alternatives[i]->type != ASN1T_ANY))
            return w.Fail();
        indent += 4;
        bool ok = encode_element(*c.alternatives[i], c.tag(i), w, depth + 1);
        indent -= 4;
        return ok;
    }
    case ASN1T_ANY: {
        const asn1* sel = static_cast<const asn1_any&>(t).select(*this, &w, tag, 0);
        if (!sel) {
            trace("any:unknown op");
            return true;
        }
        return encode_element(*sel, tag, w, depth + 1);
    }
    case ASN1T_IA5_STRING:
    case ASN1T_NUMERIC_STRING:
    case ASN1T_VELM_DUMMY:
    default: {
        if (t.type != ASN1T_IA5_STRING && t.type != ASN1T_NUMERIC_STRING && t.type != ASN1T_VELM_DUMMY &&
            !asn1_is_octet_family(t.type))
            return w.Fail();  // a packed-only type holding a value: BER can't carry it
        if (t.type == ASN1T_VELM_DUMMY && !tag) return w.Fail();
        const asn1_octets_record* r = reinterpret_cast<const asn1_octets_record*>((uintptr_t)v);
        const char* kind = t.type == ASN1T_IA5_STRING       ? "ia5_string"
                           : t.type == ASN1T_NUMERIC_STRING ? "numeric_string"
                           : t.type == ASN1T_VELM_DUMMY     ? "velm_dummy"
                                                           : "octet_string";
        trace("%s: %s(%i)", kind, t.name, (int)r->length);
        return WritePrimitive(w, ident, r->data, r->length);
    }
    }
}

// The content of a constructed type: the members of a SEQUENCE, the elements of a list.
bool asn1_context_ber::encode_members(const asn1& t, ByteWriter& w, unsigned depth)
{
    bool ok = true;
    if (t.type == ASN1T_SEQUENCE) {
        const asn1_sequence& s = static_cast<const asn1_sequence&>(t);
        trace("sequence: %s", t.name);
        indent += 4;
        for (unsigned i = 0; ok && i < s.count(); i++) {
            const asn1& m = *s.members[i];
            // A missing mandatory member would make the output undecodable.
            if (i < s.rootCount && !s.optional(i) && !m.present(*this) && m.type != ASN1T_ANY) ok = w.Fail();
            if (ok) ok = encode_element(m, s.tag(i), w, depth + 1);
        }
    } else {
        const asn1_list& l = static_cast<const asn1_list&>(t);
        u32 value = (u32)find(t.id)->value;
        u32 n = value & 0xFFFF;
        trace("%s: %s(%i)", t.type == ASN1T_SET_OF ? "set_of" : "sequence_of", t.name, (int)n);
        indent += 4;
        ok = each_element(value, n, [&](u32) {
            bool done = (l.element.present(*this) || l.element.type == ASN1T_ANY) &&
                        encode_element(l.element, 0, w, depth + 1);
            return done || w.Fail();
        });
    }
    indent -= 4;
    return ok;
}
