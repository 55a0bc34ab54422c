// BER decoding of the test schema's Message, and of a type that contains itself (so that the
// input alone decides the nesting). What decodes must encode, and the encoding must decode to
// the same bytes again.
#include <cstdint>

#include "fuzz/sdk/common/asn1/asn1_round_trip.h"
#include "sdk/common/asn1/asn1_ber.h"
#include "test/sdk/common/asn1/test_schema.h"

namespace {

struct Nested {
    u16 ids = 0;
    asn1_set_of list{&ids, "list", 0, 0, list};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TestSchema schema;
    static Nested nested;
    for (const asn1* type : {(const asn1*)&schema.message, (const asn1*)&nested.list})
        Asn1RoundTrip<asn1_context_ber>::Check(*type, data, size);
    return 0;
}
