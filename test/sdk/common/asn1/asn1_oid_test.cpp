#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "sdk/common/asn1/asn1_oid.h"
#include "test/sdk/common/hex_util.h"

namespace {

struct OidCase {
    std::vector<u32> arcs;
    const char* content;  // hex of the content bytes
};

// Content bytes as X.690 gives them; 2.x arcs share the first subidentifier above 80.
const OidCase kOids[] = {
    {{1, 2, 840, 113549}, "2a864886f70d"},
    {{2, 5}, "55"},
    {{2, 50}, "8102"},
    {{0, 0}, "00"},
    {{0, 39, 127, 128}, "277f8100"},
    {{2, 999, 3}, "883703"},
    {{1, 3, 268435456}, "2b8180808000"},
    {{2, 4294967215u}, "8fffffff7f"},
    {{1, 2, 4294967295u, 16383, 16384}, "2a8fffffff7fff7f818000"},
};

TEST(Asn1Oid, EncodesAndDecodesTheTable)
{
    for (const OidCase& c : kOids) {
        std::vector<byte> want = FromHex(c.content);
        byte oid[ASN1_OID_MAX];
        ASSERT_EQ(asn1_oid_from_arcs(oid, sizeof(oid), (unsigned)c.arcs.size(), c.arcs.data()), want.size());
        EXPECT_EQ(ToHex(oid + 1, oid[0]), c.content);

        u32 arcs[16];
        unsigned n = asn1_oid_decode(oid, arcs, 16);
        EXPECT_EQ(std::vector<u32>(arcs, arcs + n), c.arcs) << c.content;

        // The terminated forms agree with the counted ones (where no arc is the terminator).
        if (std::find(c.arcs.begin(), c.arcs.end(), ASN1_OID_END) != c.arcs.end()) continue;
        std::vector<u32> terminated = c.arcs;
        terminated.push_back(ASN1_OID_END);
        byte other[ASN1_OID_MAX];
        ASSERT_EQ(asn1_oid_from_terminated(terminated.data(), other, sizeof(other)), want.size());
        EXPECT_EQ(ToHex(other + 1, other[0]), c.content);
        EXPECT_EQ(asn1_oid_decode_terminated(oid, arcs, 16), c.arcs.size());
        EXPECT_EQ(arcs[c.arcs.size()], ASN1_OID_END);
    }
}

TEST(Asn1Oid, VariableArgumentsMatchTheArray)
{
    byte oid[32];
    ASSERT_TRUE(asn1_oid_encode(oid, sizeof(oid), 4, 1u, 2u, 840u, 113549u));
    EXPECT_EQ(ToHex(oid, oid[0] + 1), "062a864886f70d");
    EXPECT_EQ(asn1_oid_length(oid), 6u);
    EXPECT_EQ(asn1_oid_content(oid), oid + 1);
}

TEST(Asn1Oid, FirstSubidentifierAbove119IsArcTwoInBothDecoders)
{
    // 130 = 2.50; splitting it as 130 / 40 would give the arc 3, which no OID has.
    byte oid[] = {2, 0x81, 0x02};
    u32 arcs[4];
    ASSERT_EQ(asn1_oid_decode_terminated(oid, arcs, 4), 2u);
    EXPECT_EQ(arcs[0], 2u);
    EXPECT_EQ(arcs[1], 50u);
}

TEST(Asn1Oid, RefusesWhatDoesNotFitOrIsMalformed)
{
    byte oid[8];
    u32 arcs[] = {1, 2, 268435456};
    EXPECT_EQ(asn1_oid_from_arcs(oid, 6, 3, arcs), 0u);  // needs 7 bytes
    EXPECT_EQ(oid[0], 0);
    EXPECT_EQ(asn1_oid_from_arcs(oid, 7, 3, arcs), 6u);
    u32 badFirst[][2] = {{3, 1}, {1, 40}, {2, 4294967216u}};
    for (auto& a : badFirst) EXPECT_EQ(asn1_oid_from_arcs(oid, sizeof(oid), 2, a), 0u);
    EXPECT_EQ(asn1_oid_from_arcs(oid, sizeof(oid), 1, arcs), 0u);

    // Cut-off subidentifier, padding byte, arc above 32 bits, too many arcs for the array.
    const char* malformed[] = {"022a86", "032a8001", "062a9080808000", "042a010203"};
    for (const char* hex : malformed) {
        std::vector<byte> v = FromHex(hex);
        u32 out[4];
        EXPECT_EQ(asn1_oid_decode(v.data(), out, 4), 0u) << hex;
    }
}

TEST(Asn1Oid, DecodesAfterAPrefix)
{
    byte oid[32], prefix[32];
    u32 full[] = {1, 2, 840, 113549, 1, 1, 11};
    asn1_oid_from_arcs(oid, sizeof(oid), 7, full);
    asn1_oid_from_arcs(prefix, sizeof(prefix), 4, full);
    u32 arcs[8];
    ASSERT_EQ(asn1_oid_decode_after(oid, prefix, 8, arcs), 3u);
    EXPECT_EQ(arcs[0], 1u);
    EXPECT_EQ(arcs[2], 11u);
    EXPECT_EQ(asn1_oid_decode_after(oid, prefix, 2, arcs), 0u);  // more arcs than the maximum
    EXPECT_EQ(asn1_oid_decode_after(oid, prefix, 0, arcs), 0u);
    EXPECT_EQ(asn1_oid_decode_after(oid, oid, 8, arcs), 0u);  // equal length: nothing follows
    u32 other[] = {1, 2, 841};
    asn1_oid_from_arcs(prefix, sizeof(prefix), 3, other);
    EXPECT_EQ(asn1_oid_decode_after(oid, prefix, 8, arcs), 0u);
    // A prefix that ends inside a subidentifier of the OID is no prefix of its arcs.
    byte cut[] = {2, 0x2a, 0x86};
    EXPECT_EQ(asn1_oid_decode_after(oid, cut, 8, arcs), 0u);
}

TEST(Asn1Oid, AppendsCopiesAndCompares)
{
    byte base[32], out[32];
    u32 arcs[] = {1, 3, 6, 1};
    asn1_oid_from_arcs(base, sizeof(base), 4, arcs);
    u32 more[] = {4, 1, 311};
    byte* end = asn1_oid_append(out, sizeof(out), base, 3, more);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(ToHex(out, end - out), "072b060104018237");
    byte shortOut[7];
    EXPECT_EQ(asn1_oid_append(shortOut, sizeof(shortOut), base, 3, more), nullptr);  // one byte short

    asn1_oid_fixed a = {}, b = {};
    ASSERT_TRUE(asn1_oid_copy(a.v, sizeof(a.v), out));
    ASSERT_TRUE(asn1_oid_copy(b.v, sizeof(b.v), out));
    EXPECT_TRUE(asn1_oid_equal(a, b));
    b.v[b.v[0]] ^= 1;
    EXPECT_FALSE(asn1_oid_equal(a, b));
    EXPECT_FALSE(asn1_oid_copy(a.v, 7, out));
}

}  // namespace
