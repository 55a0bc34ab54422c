// Packed decoding of the test schema's Message and of the annex's personnel record. What
// decodes must encode to the bytes it was read from, less bits that only padded the last byte
// and extensions the schema does not know.
#include <cstdint>

#include "fuzz/sdk/common/asn1/asn1_round_trip.h"
#include "sdk/common/asn1/asn1_per.h"
#include "test/sdk/common/asn1/personnel_record.h"
#include "test/sdk/common/asn1/test_schema.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TestSchema schema;
    static PersonnelRecord plain(false), constrained(true);
    for (const asn1* type : {(const asn1*)&schema.message, (const asn1*)&plain.record, (const asn1*)&constrained.record})
        Asn1RoundTrip<asn1_context_per>::Check(*type, data, size);
    return 0;
}
