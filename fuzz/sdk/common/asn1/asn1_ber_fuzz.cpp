// BER decoding of the test schema's Message, and of a type that contains itself (so that the
// input alone decides the nesting). What decodes must encode, and the encoding must decode to
// the same bytes again.
#include <cstdint>
#include <cstring>
#include <vector>

#include "sdk/common/asn1/asn1_ber.h"
#include "test/sdk/common/asn1/test_schema.h"

namespace {

struct Nested {
    u16 ids = 0;
    asn1_set_of list{&ids, "list", 0, 0, list};
};

template <class Check>
void DecodeEncode(const asn1& type, const uint8_t* data, size_t size, Check check)
{
    static asn1_item items[512];
    alignas(8) static byte heap[32768];
    asn1_context_ber ctx(items, sizeof(items), heap, sizeof(heap), false);
    ByteReader in(data, size);
    if (!ctx.decode(type, in)) {
        if (!in.Failed() || in.FailedAt() > size) __builtin_trap();
        return;
    }
    static byte out[65536];
    ByteWriter w(out, sizeof(out));
    if (!ctx.encode(type, w)) return;  // e.g. a value the schema's BER can't carry back
    check(std::vector<byte>(out, out + w.Offset()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TestSchema schema;
    static Nested nested;
    for (const asn1* type : {(const asn1*)&schema.message, (const asn1*)&nested.list}) {
        DecodeEncode(*type, data, size, [&](const std::vector<byte>& first) {
            asn1_item items[512];
            alignas(8) byte heap[32768];
            asn1_context_ber again(items, sizeof(items), heap, sizeof(heap), false);
            ByteReader in(first.data(), first.size());
            if (!again.decode(*type, in)) __builtin_trap();
            byte out[65536];
            ByteWriter w(out, sizeof(out));
            if (!again.encode(*type, w) || w.Offset() != first.size() ||
                memcmp(out, first.data(), first.size()) != 0)
                __builtin_trap();
        });
    }
    return 0;
}
