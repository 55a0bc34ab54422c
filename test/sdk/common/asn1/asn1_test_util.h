#pragma once
// Contexts with room of their own, and coding into byte vectors, for the ASN.1 tests.
#include <vector>

#include "sdk/common/asn1/asn1_context.h"
#include "sdk/common/asn1/asn1_types.h"

template <class Context, size_t Items = 256, size_t Heap = 8192>
struct Room {
    explicit Room(bool trace = false) : ctx(items, sizeof(items), heap, sizeof(heap), trace) {}
    asn1_item items[Items];
    alignas(8) byte heap[Heap];
    Context ctx;
};

// The encoding of type's values, empty when encoding fails.
inline std::vector<byte> Encode(asn1_context& ctx, const asn1& type, size_t capacity = 4096)
{
    std::vector<byte> out(capacity);
    ByteWriter w(out.data(), out.size());
    if (!ctx.encode(type, w)) return {};
    out.resize(w.Offset());
    return out;
}

inline bool Decode(asn1_context& ctx, const asn1& type, const std::vector<byte>& in)
{
    ByteReader r(in.data(), in.size());
    return ctx.decode(type, r);
}
