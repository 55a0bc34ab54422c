#pragma once
// The check both ASN.1 fuzz targets make with their encoding rules: a decode that fails stops
// at an offset within the input; what decodes and encodes again must decode from that
// encoding and encode to the same bytes once more.
#include <cstdint>
#include <cstring>
#include <optional>

#include "sdk/common/asn1/asn1_context.h"
#include "sdk/common/asn1/asn1_types.h"
#include "sdk/common/wire/byte_reader.h"
#include "sdk/common/wire/byte_writer.h"

template <class Context>
class Asn1RoundTrip {
public:
    static void Check(const asn1& type, const uint8_t* data, size_t size)
    {
        static Asn1RoundTrip first, second;
        if (!first.Decode(type, data, size, true)) return;
        // The rules may read what they cannot carry back (an extension they do not know).
        if (!first.Encode(type)) return;
        if (!second.Decode(type, first.out, first.length, false) || !second.Encode(type) ||
            second.length != first.length || memcmp(first.out, second.out, first.length) != 0)
            __builtin_trap();
    }

private:
    // A fresh context over the same memory for every decode.
    bool Decode(const asn1& type, const uint8_t* data, size_t size, bool mayFail)
    {
        ctx.emplace(items, sizeof(items), heap, sizeof(heap), false);
        ByteReader in(data, size);
        if (ctx->decode(type, in)) return true;
        if (!mayFail || !in.Failed() || in.FailedAt() > size) __builtin_trap();
        return false;
    }
    bool Encode(const asn1& type)
    {
        ByteWriter w(out, sizeof(out));
        if (!ctx->encode(type, w)) return false;
        length = w.Offset();
        return true;
    }

    asn1_item items[512];
    alignas(8) byte heap[32768];
    std::optional<Context> ctx;
    byte out[65536];
    size_t length = 0;
};
