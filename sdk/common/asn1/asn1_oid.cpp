#include "sdk/common/asn1/asn1_oid.h"

#include <cstdarg>
#include <cstring>

namespace {

// The first subidentifier of arcs a0.a1, or false when they can't share one in 32 bits.
bool FirstSubid(u32 a0, u32 a1, u32* s)
{
    if (a0 > 2 || (a0 < 2 && a1 > 39) || a1 > 0xFFFFFFFFu - 80) return false;
    *s = 40 * a0 + a1;
    return true;
}

// Writes the OID value of arcs[0..count) into out; the length byte is patched at the end.
unsigned Encode(byte* out, unsigned size, unsigned count, const u32* arcs)
{
    if (size) out[0] = 0;
    u32 first = 0;
    if (count < 2 || !FirstSubid(arcs[0], arcs[1], &first)) return 0;
    ByteWriter w(out, size < ASN1_OID_MAX ? size : ASN1_OID_MAX);
    w.Write8(0);
    asn1_oid_put_subid(w, first);
    for (unsigned i = 2; i < count; i++) asn1_oid_put_subid(w, arcs[i]);
    if (w.Failed()) return 0;
    out[0] = (byte)(w.Offset() - 1);
    return out[0];
}

// Reads the next subidentifier of content[*i..len); false when it is cut off, starts with the
// padding byte 0x80 or exceeds 32 bits.
bool NextSubid(const byte* content, unsigned len, unsigned* i, u32* v)
{
    if (*i < len && content[*i] == 0x80) return false;
    u64 r = 0;
    while (*i < len) {
        byte b = content[(*i)++];
        r = r << 7 | (b & 0x7F);
        if (r > 0xFFFFFFFFu) return false;
        if (!(b & 0x80)) {
            *v = (u32)r;
            return true;
        }
    }
    return false;
}

// Arcs of content bytes [from, len) into arcs; first tells whether the first subidentifier is
// among them and splits into two arcs. Returns the count, 0 on malformed content or overflow.
unsigned DecodeFrom(const byte* content, unsigned from, unsigned len, bool first, u32* arcs, unsigned max)
{
    unsigned n = 0;
    unsigned i = from;
    while (i < len) {
        u32 s = 0;
        if (!NextSubid(content, len, &i, &s)) return 0;
        if (first) {
            // The first arc is 0, 1 or 2; only 2 allows a second arc above 39.
            u32 a0 = s < 80 ? s / 40 : 2;
            if (n + 2 > max) return 0;
            arcs[n++] = a0;
            arcs[n++] = s - 40 * a0;
            first = false;
        } else {
            if (n + 1 > max) return 0;
            arcs[n++] = s;
        }
    }
    return n;
}

}  // namespace

bool asn1_oid_put_subid(ByteWriter& w, u32 v)
{
    byte groups[5];
    int n = 0;
    do {
        groups[n++] = (byte)(v & 0x7F);
        v >>= 7;
    } while (v);
    while (n > 1) w.Write8(groups[--n] | 0x80);
    return w.Write8(groups[0]);
}

bool asn1_oid_encode(byte* out, unsigned size, unsigned count, ...)
{
    u32 arcs[128];
    if (count > 128) {
        if (size) out[0] = 0;
        return false;
    }
    va_list ap;
    va_start(ap, count);
    for (unsigned i = 0; i < count; i++) arcs[i] = va_arg(ap, unsigned);
    va_end(ap);
    return Encode(out, size, count, arcs) != 0;
}

unsigned asn1_oid_from_arcs(byte* out, unsigned size, unsigned count, const u32* arcs)
{
    return Encode(out, size, count, arcs);
}

unsigned asn1_oid_from_terminated(const u32* arcs, byte* out, unsigned size)
{
    unsigned count = 0;
    while (count < ASN1_OID_MAX && arcs[count] != ASN1_OID_END) count++;
    return Encode(out, size, count, arcs);
}

unsigned asn1_oid_decode(const byte* oid, u32* arcs, unsigned max)
{
    return DecodeFrom(oid + 1, 0, oid[0], true, arcs, max);
}

unsigned asn1_oid_decode_terminated(const byte* oid, u32* arcs, unsigned max)
{
    if (max == 0) return 0;
    unsigned n = asn1_oid_decode(oid, arcs, max - 1);
    arcs[n] = ASN1_OID_END;
    return n;
}

unsigned asn1_oid_decode_after(const byte* oid, const byte* prefix, unsigned max, u32* arcs)
{
    unsigned plen = prefix[0];
    if (max == 0 || plen >= oid[0] || memcmp(prefix + 1, oid + 1, plen) != 0) return 0;
    // The prefix must end on a subidentifier boundary of the OID.
    if (plen && (oid[plen] & 0x80)) return 0;
    return DecodeFrom(oid + 1, plen, oid[0], plen == 0, arcs, max);
}

bool asn1_oid_copy(byte* dst, unsigned size, const byte* oid)
{
    if ((unsigned)oid[0] + 1 > size) return false;
    memmove(dst, oid, (size_t)oid[0] + 1);
    return true;
}

byte* asn1_oid_append(byte* dst, unsigned size, const byte* src, unsigned count, const u32* arcs)
{
    if (!asn1_oid_copy(dst, size, src)) return nullptr;
    ByteWriter w(dst, size < ASN1_OID_MAX ? size : ASN1_OID_MAX);
    w.Advance((size_t)dst[0] + 1);
    for (unsigned i = 0; i < count; i++) asn1_oid_put_subid(w, arcs[i]);
    if (w.Failed()) return nullptr;
    dst[0] = (byte)(w.Offset() - 1);
    return w.Current();
}

bool asn1_oid_equal(const asn1_oid_fixed& a, const asn1_oid_fixed& b)
{
    unsigned n = a.v[0] < 31 ? a.v[0] : 31;
    return a.v[0] == b.v[0] && memcmp(a.v + 1, b.v + 1, n) == 0;
}
