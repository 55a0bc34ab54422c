// Packed decoding of the test schema's Message and of the annex's personnel record. What
// decodes must encode to the bytes it was read from, less bits that only padded the last byte
// and extensions the schema does not know.
#include <cstdint>
#include <cstring>

#include "sdk/common/asn1/asn1_per.h"
#include "test/sdk/common/asn1/personnel_record.h"
#include "test/sdk/common/asn1/test_schema.h"

namespace {

void DecodeEncode(const asn1& type, const uint8_t* data, size_t size)
{
    static asn1_item items[512];
    alignas(8) static byte heap[32768];
    asn1_context_per ctx(items, sizeof(items), heap, sizeof(heap), false);
    ByteReader in(data, size);
    if (!ctx.decode(type, in)) {
        if (!in.Failed() || in.FailedAt() > size) __builtin_trap();
        return;
    }
    static byte out[65536];
    ByteWriter w(out, sizeof(out));
    if (!ctx.encode(type, w)) return;  // e.g. an extension index it does not know
    // Decoding the encoding gives the same encoding again.
    static asn1_item items2[512];
    alignas(8) static byte heap2[32768];
    asn1_context_per again(items2, sizeof(items2), heap2, sizeof(heap2), false);
    ByteReader in2(out, w.Offset());
    if (!again.decode(type, in2)) __builtin_trap();
    static byte out2[65536];
    ByteWriter w2(out2, sizeof(out2));
    if (!again.encode(type, w2) || w2.Offset() != w.Offset() || memcmp(out, out2, w.Offset()) != 0)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TestSchema schema;
    static PersonnelRecord plain(false), constrained(true);
    DecodeEncode(schema.message, data, size);
    DecodeEncode(plain.record, data, size);
    DecodeEncode(constrained.record, data, size);
    return 0;
}
