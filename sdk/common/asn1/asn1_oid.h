#pragma once
// Object identifiers in their BER content form. An OID value is one length byte n followed by
// the n content bytes: the subidentifiers in base 128, most significant group first, bit 7 set
// on every byte but the last of each; the first subidentifier is 40 x arc0 + arc1.
//
// Every writer takes the size of its output and fails (returns 0 or null, writes a valid
// empty value where it can) instead of running past it; readers take the size of their arc
// array and never fill more.
#include "sdk/common/base/types.h"
#include "sdk/common/wire/byte_writer.h"

// An OID passed or compared by value: the OID value left-aligned, at most 31 content bytes.
struct asn1_oid_fixed {
    byte v[32];
};

// Ends an arc array of the terminated form.
constexpr u32 ASN1_OID_END = 0xFFFFFFFF;
// The longest OID value: its length byte and 255 content bytes.
constexpr unsigned ASN1_OID_MAX = 256;

// Appends one subidentifier (1 to 5 bytes).
bool asn1_oid_put_subid(ByteWriter& w, u32 v);

// The OID value from count arcs given as unsigned arguments; false when it does not fit, the
// first two arcs can't share a subidentifier (arc0 above 2, arc1 of arc0 0 or 1 above 39), or
// count is below 2.
bool asn1_oid_encode(byte* out, unsigned size, unsigned count, ...);
// The same from an array; returns the content length, 0 on failure.
unsigned asn1_oid_from_arcs(byte* out, unsigned size, unsigned count, const u32* arcs);
// The same from arcs ending with ASN1_OID_END.
unsigned asn1_oid_from_terminated(const u32* arcs, byte* out, unsigned size);

inline unsigned asn1_oid_length(const byte* oid)
{
    return oid[0];
}
inline const byte* asn1_oid_content(const byte* oid)
{
    return oid + 1;
}

// The arcs of an OID value (at most max); returns their count, 0 when the content is not a
// well-formed OID or holds more than max arcs or an arc above 32 bits.
unsigned asn1_oid_decode(const byte* oid, u32* arcs, unsigned max);
// The same followed by ASN1_OID_END (max counts the terminator); returns the arc count.
unsigned asn1_oid_decode_terminated(const byte* oid, u32* arcs, unsigned max);
// The arcs that follow prefix in oid (at least one, at most max); 0 when prefix is not a
// proper prefix of oid's content, oid is malformed, or max is 0.
unsigned asn1_oid_decode_after(const byte* oid, const byte* prefix, unsigned max, u32* arcs);

// Copies an OID value (length byte and content); false when size is too small.
bool asn1_oid_copy(byte* dst, unsigned size, const byte* oid);
// Copies src to dst and appends count arcs as subidentifiers; returns the end of the value
// written, null when it does not fit in size bytes or would exceed 255 content bytes.
byte* asn1_oid_append(byte* dst, unsigned size, const byte* src, unsigned count, const u32* arcs);

bool asn1_oid_equal(const asn1_oid_fixed& a, const asn1_oid_fixed& b);
