#include <cstring>

#include "sdk/common/asn1/asn1_ber.h"

namespace {

constexpr u16 kEndOfContents = 0;
// A constructed string is joined only while it stays below this size.
constexpr u32 kMaxJoined = 10000;

const char* IntName(u16 type)
{
    return type == ASN1T_INT16 ? "int16" : type == ASN1T_ENUMERATED ? "enumerated" : "int";
}

}  // namespace

u16 asn1_ber_default_tag(const asn1& t)
{
    switch (t.type) {
    case ASN1T_NULL: return 5;
    case ASN1T_BOOLEAN: return 1;
    case ASN1T_INT:
    case ASN1T_INT16: return 2;
    case ASN1T_ENUMERATED: return 10;
    case ASN1T_BITSTRING: return 3;
    case ASN1T_IA5_STRING: return 22;
    case ASN1T_NUMERIC_STRING: return 18;
    case ASN1T_OBJECT_IDENTIFIER: return 6;
    case ASN1T_SEQUENCE:
    case ASN1T_SEQUENCE_OF: return 0x2010;
    case ASN1T_SET_OF: return 0x2011;
    default: return asn1_is_octet_family(t.type) ? static_cast<const asn1_octet_string&>(t).universalTag : 0;
    }
}

bool asn1_ber_matches(const asn1& t, u16 tag, u16 ident, unsigned depth)
{
    if (tag) return (tag & ASN1_TAG_MASK) == (ident & ASN1_TAG_MASK);
    if (t.type == ASN1T_ANY || t.type == ASN1T_VELM_DUMMY) return true;
    if (t.type == ASN1T_CHOICE) {
        const asn1_choice& c = static_cast<const asn1_choice&>(t);
        if (depth >= ASN1_MAX_DEPTH) return false;
        for (unsigned i = 0; i < c.count(); i++)
            if (asn1_ber_matches(*c.alternatives[i], c.tag(i), ident, depth + 1)) return true;
        return false;
    }
    u16 own = asn1_ber_default_tag(t);
    return own && (own & ASN1_TAG_MASK) == (ident & ASN1_TAG_MASK);
}

bool asn1_context_ber::refuse(const ByteReader& at)
{
    if (!failed) {
        failed = true;
        failedAt = at.Failed() ? at.FailedAt() : at.Offset();
    }
    return false;
}

bool asn1_context_ber::decode(const asn1& type, ByteReader& in)
{
    failed = false;
    indent = 0;
    trace_header("asn1-read");
    u16 ident = 0;
    ByteReader content;
    bool ok = read_element(in, &ident, &content, 0) && decode_element(type, ident, content, 0);
    if (!ok) in.FailAt(failedAt);
    return ok;
}

// Identifier and length; content covers the element's content (an indefinite length is
// resolved by finding its end-of-contents, which in then skips).
bool asn1_context_ber::read_element(ByteReader& in, u16* ident, ByteReader* content, unsigned depth)
{
    *ident = 0;
    u8 b = 0;
    if (!in.Read8(&b)) return refuse(in);
    u32 tag = b & 0x1F;
    if (tag == 0x1F) {
        // Up to two base-128 bytes: tag numbers up to 8191.
        tag = 0;
        for (int i = 0;; i++) {
            u8 t = 0;
            if (i == 2 || !in.Read8(&t)) return refuse(in);
            tag = tag << 7 | (t & 0x7F);
            if (!(t & 0x80)) break;
        }
        if (tag > ASN1_TAG_MAX) return refuse(in);
    }
    *ident = (u16)(((b >> 5) << 13) | tag);
    u8 l = 0;
    if (!in.Read8(&l)) return refuse(in);
    if (l == 0x80) {
        if (!(*ident & ASN1_CONSTRUCTED) || depth >= ASN1_MAX_DEPTH) return refuse(in);
        size_t from = in.Position();
        if (!skip_indefinite(in, depth + 1)) return false;
        // The content ends before the two bytes of end-of-contents.
        in.Slice(from, in.Position() - from - 2, content);
        return true;
    }
    u32 len = l;
    if (l > 0x80) {
        unsigned n = l & 0x7F;
        if (n > 4) return refuse(in);
        len = 0;
        for (unsigned i = 0; i < n; i++) {
            u8 v = 0;
            if (!in.Read8(&v)) return refuse(in);
            len = len << 8 | v;
        }
    }
    if (*ident == kEndOfContents && len) return refuse(in);
    if (!in.ReadReader(len, content)) return refuse(in);
    return true;
}

// Moves in past the end-of-contents that closes the current indefinite content.
bool asn1_context_ber::skip_indefinite(ByteReader& in, unsigned depth)
{
    for (;;) {
        u16 ident = 0;
        ByteReader content;
        if (!read_element(in, &ident, &content, depth)) return false;
        if (ident == kEndOfContents) return true;
    }
}

bool asn1_context_ber::decode_element(const asn1& t, u16 ident, ByteReader& c, unsigned depth)
{
    if (failed) return false;
    if (depth > ASN1_MAX_DEPTH) return refuse(c);
    t.hook(user, &c);
    bool constructed = ident & ASN1_CONSTRUCTED;
    switch (t.type) {
    case ASN1T_NULL:
        trace("null: %s", t.name);
        return add_item(t.id) ? true : refuse(c);
    case ASN1T_BOOLEAN: {
        u8 v = 0;
        if (constructed || c.Remaining() != 1 || !c.Read8(&v)) return refuse(c);
        asn1_item* it = add_item(t.id);
        if (!it) return refuse(c);
        it->value = v != 0;
        trace("boolean: %s = %s", t.name, v ? "true" : "false");
        return true;
    }
    case ASN1T_INT:
    case ASN1T_INT16:
    case ASN1T_ENUMERATED: return constructed ? refuse(c) : decode_integer(t, c);
    case ASN1T_BITSTRING: return decode_bitstring(t, ident, c);
    case ASN1T_OBJECT_IDENTIFIER: {
        size_t n = c.Remaining();
        // An OID value holds its length in one byte; the last byte ends a subidentifier.
        if (constructed || n == 0 || n > 255 || (c.Current()[n - 1] & 0x80)) return refuse(c);
        byte* mem = nullptr;
        if (!add_heap(t.id, n + 1, 0, &mem)) return refuse(c);
        mem[0] = (byte)n;
        c.ReadBytes(mem + 1, n);
        trace("object_id: %s(%i)", t.name, (int)n);
        return true;
    }
    case ASN1T_SEQUENCE: return decode_sequence(static_cast<const asn1_sequence&>(t), c, depth);
    case ASN1T_CHOICE: return decode_choice(static_cast<const asn1_choice&>(t), ident, c, depth);
    case ASN1T_SEQUENCE_OF:
    case ASN1T_SET_OF: return decode_list(static_cast<const asn1_list&>(t), c, depth);
    case ASN1T_ANY: {
        const asn1* sel = static_cast<const asn1_any&>(t).select(*this, &c, ident, (u32)c.Remaining());
        if (sel) return decode_element(*sel, ident, c, depth + 1);
        trace("any:unknown op, len=%i", (int)c.Remaining());
        return true;
    }
    case ASN1T_IA5_STRING:
    case ASN1T_NUMERIC_STRING:
    case ASN1T_VELM_DUMMY: return decode_octets(t, ident, c, depth);
    default:
        if (asn1_is_octet_family(t.type)) return decode_octets(t, ident, c, depth);
        // The packed-only types: BER passes over their elements.
        return true;
    }
}

bool asn1_context_ber::decode_integer(const asn1& t, ByteReader& c)
{
    size_t n = c.Remaining();
    if (n == 0 || n > 4) return refuse(c);
    u8 b = 0;
    c.Read8(&b);
    u32 v = (u32)(i32)(i8)b;
    for (size_t i = 1; i < n; i++) {
        c.Read8(&b);
        v = v << 8 | b;
    }
    asn1_item* it = add_item(t.id);
    if (!it) return refuse(c);
    it->value = v;
    trace("%s: %s = %i", IntName(t.type), t.name, (int)v);
    return true;
}

bool asn1_context_ber::decode_bitstring(const asn1& t, u16 ident, ByteReader& c)
{
    if (ident & ASN1_CONSTRUCTED) {
        trace("warn: constructed bitstringstring");
        return refuse(c);
    }
    size_t n = c.Remaining();
    u8 unused = 0;
    // An empty string has no unused bits.
    if (!c.Read8(&unused) || unused > 7 || (n == 1 && unused)) return refuse(c);
    byte* mem = nullptr;
    if (!add_heap(t.id, sizeof(asn1_bits_record) + n - 1, alignof(asn1_bits_record) - 1, &mem)) return refuse(c);
    asn1_bits_record* r = reinterpret_cast<asn1_bits_record*>(mem);
    r->bits = (u32)(8 * (n - 1) - unused);
    r->data = mem + sizeof(asn1_bits_record);
    c.ReadBytes(mem + sizeof(asn1_bits_record), n - 1);
    trace("bitstring: %s(%i)", t.name, (int)r->bits);
    return true;
}

bool asn1_context_ber::decode_octets(const asn1& t, u16 ident, ByteReader& c, unsigned depth)
{
    const char* kind = t.type == ASN1T_IA5_STRING       ? "ia5_string"
                       : t.type == ASN1T_NUMERIC_STRING ? "numeric_string"
                       : t.type == ASN1T_VELM_DUMMY     ? "velm_dummy"
                                                       : "octet_string";
    bool constructed = (ident & ASN1_CONSTRUCTED) && t.type != ASN1T_VELM_DUMMY;
    if (constructed && !asn1_is_octet_family(t.type)) {
        trace("warn: constructed %s", t.type == ASN1T_IA5_STRING ? "ia5-string" : "numeric-string");
        return refuse(c);
    }
    // Fragments: each a primitive OCTET STRING; the first pass checks and sums them.
    u32 total = 0;
    if (constructed) {
        ByteReader scan = c;
        while (!scan.AtEnd()) {
            u16 fid = 0;
            ByteReader frag;
            if (!read_element(scan, &fid, &frag, depth + 1)) return false;
            if (fid != 4 || total + frag.Remaining() >= kMaxJoined) {
                trace("invalid constructed octet_string fragment: %s(0x%04x,%i)", t.name, fid,
                      (int)frag.Remaining());
                return refuse(frag);
            }
            total += (u32)frag.Remaining();
        }
    } else {
        total = (u32)c.Remaining();
    }
    byte* mem = nullptr;
    if (!add_heap(t.id, sizeof(asn1_octets_record) + total, alignof(asn1_octets_record) - 1, &mem))
        return refuse(c);
    asn1_octets_record* r = reinterpret_cast<asn1_octets_record*>(mem);
    byte* out = mem + sizeof(asn1_octets_record);
    r->length = total;
    r->data = out;
    if (!constructed) {
        c.ReadBytes(out, total);
        trace("%s: %s(%i)", kind, t.name, (int)total);
        return true;
    }
    while (!c.AtEnd()) {
        u16 fid = 0;
        ByteReader frag;
        read_element(c, &fid, &frag, depth + 1);
        size_t n = frag.Remaining();
        frag.ReadBytes(out, n);
        out += n;
    }
    trace("constructed octet_string: %s(%i)", t.name, (int)total);
    return true;
}

bool asn1_context_ber::decode_sequence(const asn1_sequence& t, ByteReader& c, unsigned depth)
{
    trace("sequence: %s", t.name);
    if (!add_item(t.id)) return refuse(c);
    indent += 4;
    unsigned next = 0;
    bool ok = true;
    while (ok && !c.AtEnd()) {
        u16 eid = 0;
        ByteReader e;
        if (!read_element(c, &eid, &e, depth + 1)) return false;
        unsigned j = next;
        while (j < t.count() && !asn1_ber_matches(*t.members[j], t.tag(j), eid)) j++;
        if (j == t.count()) {
            // An element no member expects: extensions of a newer peer pass, others are refused.
            if (t.flags & ASN1_EXTENSIBLE) continue;
            trace("sequence(%s): element 0x%04x not expected", t.name, eid);
            ok = refuse(e);
            break;
        }
        for (; next < j && ok; next++) {
            if (next >= t.rootCount || t.optional(next)) continue;
            trace("sequence(%s): %s not found!", t.name, t.members[next]->name);
            ok = refuse(e);
        }
        if (ok) ok = decode_element(*t.members[j], eid, e, depth + 1);
        next = j + 1;
    }
    for (; ok && next < t.rootCount; next++) {
        if (t.optional(next)) continue;
        trace("sequence(%s): %s not found!", t.name, t.members[next]->name);
        ok = refuse(c);
    }
    indent -= 4;
    return ok;
}

bool asn1_context_ber::decode_choice(const asn1_choice& t, u16 ident, ByteReader& c, unsigned depth)
{
    unsigned i = 0;
    while (i < t.count() && !asn1_ber_matches(*t.alternatives[i], t.tag(i), ident)) i++;
    if (i == t.count()) {
        if (t.flags & ASN1_IGNORE_UNKNOWN) return true;
        trace("choice(0x%x) %s not found", ident, t.name);
        return refuse(c);
    }
    asn1_item* it = add_item(t.id);
    if (!it) return refuse(c);
    it->value = i;
    trace("choice: %s = %i", t.name, (int)i);
    indent += 4;
    bool ok = decode_element(*t.alternatives[i], ident, c, depth + 1);
    indent -= 4;
    return ok;
}

bool asn1_context_ber::decode_list(const asn1_list& t, ByteReader& c, unsigned depth)
{
    u32 n = 0;
    for (ByteReader scan = c; !scan.AtEnd(); n++) {
        u16 eid = 0;
        ByteReader e;
        if (!read_element(scan, &eid, &e, depth + 1)) return false;
    }
    u32 field = 0;
    asn1_item* it = list_field(n, &field) ? add_item(t.id) : nullptr;
    if (!it) return refuse(c);
    it->value = n | field;
    trace("%s: %s(%i)", t.type == ASN1T_SET_OF ? "set_of" : "sequence_of", t.name, (int)n);
    indent += 4;
    bool ok = each_element(field, n, [&](u32) {
        u16 eid = 0;
        ByteReader e;
        return read_element(c, &eid, &e, depth + 1) && decode_element(t.element, eid, e, depth + 1);
    });
    indent -= 4;
    return ok;
}
