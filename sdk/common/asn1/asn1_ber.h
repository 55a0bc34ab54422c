#pragma once
// The Basic Encoding Rules: every element as identifier, length and content.
//
// Decoding refuses what it can't hold safely: identifiers above tag 8191, lengths of more
// than 4 bytes or beyond the input, INTEGERs of 0 or more than 4 bytes, and nesting deeper
// than ASN1_MAX_DEPTH (also inside indefinite lengths). Encoding writes definite lengths in
// their shortest form.
#include "sdk/common/asn1/asn1_context.h"
#include "sdk/common/asn1/asn1_types.h"

class asn1_context_ber : public asn1_context {
public:
    using asn1_context::asn1_context;

    bool decode(const asn1& type, ByteReader& in) override;
    bool encode(const asn1& type, ByteWriter& out) override;

private:
    // Decoding (asn1_ber_decode.cpp).
    bool read_element(ByteReader& in, u16* ident, ByteReader* content, unsigned depth);
    bool skip_indefinite(ByteReader& in, unsigned depth);
    bool decode_element(const asn1& t, u16 ident, ByteReader& c, unsigned depth);
    bool decode_integer(const asn1& t, ByteReader& c);
    bool decode_bitstring(const asn1& t, u16 ident, ByteReader& c);
    bool decode_octets(const asn1& t, u16 ident, ByteReader& c, unsigned depth);
    bool decode_sequence(const asn1_sequence& t, ByteReader& c, unsigned depth);
    bool decode_choice(const asn1_choice& t, u16 ident, ByteReader& c, unsigned depth);
    bool decode_list(const asn1_list& t, ByteReader& c, unsigned depth);
    bool refuse(const ByteReader& at);

    // Encoding (asn1_ber_encode.cpp).
    bool encode_element(const asn1& t, u16 tag, ByteWriter& w, unsigned depth);
    bool encode_members(const asn1& t, ByteWriter& w, unsigned depth);

    bool failed = false;
    size_t failedAt = 0;
};

// Whether an element of identifier ident is one of type t under the member tag tag (0: the
// type's own); used to find the member or alternative an element belongs to.
bool asn1_ber_matches(const asn1& t, u16 tag, u16 ident, unsigned depth = 0);
// The identifier BER writes for t when no tag is given (0 for types without one).
u16 asn1_ber_default_tag(const asn1& t);
