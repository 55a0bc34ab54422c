#pragma once
// An ANY that holds a BOOLEAN or an OCTET STRING: reading BER, the element's tag tells which;
// otherwise (writing, and the packed encoding, whose open types carry no tag) the value of an
// earlier member, kind, does: 1 for the BOOLEAN, 2 for the OCTET STRING.
#include "sdk/common/asn1/asn1_types.h"

class ChooseAny : public asn1_any {
public:
    ChooseAny(u16* ids, const char* name, const asn1_int& kind, const asn1_boolean& flag,
              const asn1_octet_string& bytes)
        : asn1_any(ids, name), kind(kind), flag(flag), bytes(bytes)
    {
    }
    const asn1* select(asn1_context& ctx, void* stream, u16 tag, u32 length) const override
    {
        u32 which = tag ? (tag & ASN1_TAG_MASK) == 1 ? 1 : (tag & ASN1_TAG_MASK) == 4 ? 2 : 0 : (u32)kind.get(ctx);
        const asn1* f = &flag;
        const asn1* b = &bytes;
        return which == 1 ? f : which == 2 ? b : nullptr;
    }

private:
    const asn1_int& kind;
    const asn1_boolean& flag;
    const asn1_octet_string& bytes;
};
