#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "sdk/common/asn1/asn1_ber.h"
#include "test/sdk/common/asn1/asn1_test_util.h"
#include "test/sdk/common/asn1/choose_any.h"
#include "test/sdk/common/asn1/test_schema.h"
#include "test/sdk/common/asn1/test_values.h"
#include "test/sdk/common/hex_util.h"
#include "test/sdk/common/logged_lines.h"

namespace {

using BerRoom = Room<asn1_context_ber>;

TEST(Asn1Ber, IntegersTakeTheirShortestForm)
{
    struct {
        i32 v;
        const char* hex;
    } cases[] = {{0, "020100"},         {-1, "0201ff"},           {127, "02017f"},           {128, "02020080"},
                 {-128, "020180"},      {-129, "0202ff7f"},       {32767, "02027fff"},       {32768, "0203008000"},
                 {-8388609, "0204ff7fffff"}, {2147483647, "02047fffffff"}, {-2147483647 - 1, "020480000000"}};
    for (auto& c : cases) {
        u16 ids = 0;
        asn1_int t(&ids, "n", 0);
        BerRoom r;
        t.put(r.ctx, c.v);
        std::vector<byte> der = Encode(r.ctx, t);
        EXPECT_EQ(ToHex(der), c.hex) << c.v;
        BerRoom back;
        ASSERT_TRUE(Decode(back.ctx, t, der));
        EXPECT_EQ(t.get(back.ctx), c.v);
    }
}

TEST(Asn1Ber, BitStringOfTwelveBits)
{
    u16 ids = 0;
    asn1_bitstring t(&ids, "b", 0, 0, 0);
    BerRoom r;
    const byte bits[] = {0xAB, 0xCF};  // the last four bits are not part of the value
    t.put(r.ctx, bits, 12);
    std::vector<byte> der = Encode(r.ctx, t);
    EXPECT_EQ(ToHex(der), "030304abc0");
    BerRoom back;
    ASSERT_TRUE(Decode(back.ctx, t, der));
    u32 n = 0;
    const byte* p = t.get(back.ctx, &n);
    EXPECT_EQ(n, 12u);
    EXPECT_EQ(ToHex(p, 2), "abc0");
}

TEST(Asn1Ber, HighTagNumbers)
{
    struct {
        u16 tag;
        const char* hex;
    } cases[] = {{ASN1_CONTEXT | 30, "9e0105"}, {ASN1_CONTEXT | 31, "9f1f0105"}, {ASN1_APPLICATION | 127, "5f7f0105"},
                 {ASN1_PRIVATE | 128, "df81000105"}, {ASN1_CONTEXT | 8191, "9fbf7f0105"}};
    for (auto& c : cases) {
        u16 ids = 0;
        asn1_int n(&ids, "n", 0);
        const asn1* members[] = {&n};
        asn1_sequence s(&ids, "s", 0, 1, members, nullptr, 0, &c.tag);
        BerRoom r;
        s.put(r.ctx);
        n.put(r.ctx, 5);
        std::vector<byte> der = Encode(r.ctx, s);
        ASSERT_GE(der.size(), 2u);
        EXPECT_EQ(ToHex(der).substr(4), c.hex);
        BerRoom back;
        ASSERT_TRUE(Decode(back.ctx, s, der)) << c.hex;
        EXPECT_EQ(n.get(back.ctx), 5);
    }
}

// Every value of the test schema reads back as itself, also from indefinite lengths and
// constructed strings.
TEST(Asn1Ber, SchemaValuesRoundTrip)
{
    TestSchema s;
    for (const TestCase& c : TestMessages()) {
        BerRoom r;
        PutMessage(s, r.ctx, c.value);
        std::vector<byte> der = Encode(r.ctx, s.message);
        ASSERT_FALSE(der.empty()) << c.label;
        BerRoom back;
        ASSERT_TRUE(Decode(back.ctx, s.message, der)) << c.label;
        EXPECT_EQ(GetMessage(s, back.ctx), c.value) << c.label;
        EXPECT_EQ(Encode(back.ctx, s.message), der) << c.label;
    }
}

TEST(Asn1Ber, ReadsIndefiniteLengthsAndConstructedStrings)
{
    TestSchema s;
    // Message with an indefinite outer length, a note in two fragments under an indefinite
    // length, and an items list of indefinite length.
    std::vector<byte> ber = FromHex("3080"
                                    "020105" "0101ff" "16026869"
                                    "a080" "04026162" "0400" "04026364" "0000"
                                    "0a0101" "820100"
                                    "3080" "3080" "020103" "0000" "0000"
                                    "0000");
    BerRoom r;
    ASSERT_TRUE(Decode(r.ctx, s.message, ber));
    TestMessage m = GetMessage(s, r.ctx);
    EXPECT_EQ(m.id, 5u);
    EXPECT_TRUE(m.flag);
    EXPECT_EQ(m.name, "hi");
    EXPECT_EQ(m.note, std::string("abcd"));
    EXPECT_EQ(m.kind, 1u);
    EXPECT_EQ(m.body, 2u);
    ASSERT_EQ(m.items.size(), 1u);
    EXPECT_EQ(m.items[0].code, 3u);
}

TEST(Asn1Ber, ConstructedStringOfTenThousandBytesIsRefused)
{
    u16 ids = 0;
    asn1_octet_string t(&ids, "big", 0, 0, 0);
    auto Fragmented = [](size_t total) {
        std::vector<byte> frag = {0x04, 0x82, 0x07, 0xD0};  // 2000 bytes each
        std::vector<byte> ber = {0x24, 0x80};
        for (size_t done = 0; done < total; done += 2000) {
            ber.insert(ber.end(), frag.begin(), frag.end());
            ber.insert(ber.end(), 2000, 'x');
        }
        ber.push_back(0);
        ber.push_back(0);
        return ber;
    };
    Room<asn1_context_ber, 16, 16384> ok;
    ASSERT_TRUE(Decode(ok.ctx, t, Fragmented(8000)));
    u32 n = 0;
    t.get(ok.ctx, &n);
    EXPECT_EQ(n, 8000u);

    LoggedLines log;
    Room<asn1_context_ber, 16, 16384> refused(true);
    EXPECT_FALSE(Decode(refused.ctx, t, Fragmented(10000)));
    EXPECT_FALSE(t.present(refused.ctx));
    std::vector<std::string> lines = log.Take();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("invalid constructed octet_string fragment: big(0x0004,2000)") != std::string::npos;
    }));
}

TEST(Asn1Ber, MissingMembers)
{
    TestSchema s;
    // Without the optional members the message decodes; without the mandatory name it does not.
    std::vector<byte> full = FromHex("3012" "020105" "010100" "16026869" "0a0100" "820100" "3000");
    BerRoom r;
    ASSERT_TRUE(Decode(r.ctx, s.message, full));
    EXPECT_FALSE(s.note.present(r.ctx));
    EXPECT_FALSE(s.oid.present(r.ctx));

    LoggedLines log;
    std::vector<byte> noName = FromHex("300e" "020105" "010100" "0a0100" "820100" "3000");
    BerRoom missing(true);
    EXPECT_FALSE(Decode(missing.ctx, s.message, noName));
    std::vector<std::string> lines = log.Take();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("sequence(message): name not found!") != std::string::npos;
    }));
    std::vector<byte> noItems = FromHex("3010" "020105" "010100" "16026869" "0a0100" "820100");
    BerRoom missingAtEnd;
    EXPECT_FALSE(Decode(missingAtEnd.ctx, s.message, noItems));
}

// Malformed input fails cleanly at the first offending byte.
TEST(Asn1Ber, RefusesMalformedInput)
{
    u16 ids = 0;
    asn1_int n(&ids, "n", 0);
    asn1_boolean b(&ids, "b");
    const asn1* members[] = {&n};
    byte flags[] = {ASN1_OPTIONAL};
    asn1_sequence s(&ids, "s", ASN1_EXTENSIBLE, 1, members, flags);
    struct {
        const char* label;
        const asn1& type;
        const char* hex;
        size_t failedAt;
    } cases[] = {
        {"five length bytes", n, "02850000000001ff", 2},
        {"tag above 8191", n, "9fc0000100", 3},
        {"three tag bytes", n, "9f8180000100", 3},
        {"integer of no bytes", n, "0200", 2},
        {"integer of five bytes", n, "02050000000001", 2},
        {"length beyond the input", n, "020401", 2},
        {"four-byte length beyond the input", n, "0284ffffffff01", 6},
        {"cut-off identifier", n, "9f", 1},
        {"boolean of two bytes", b, "01020000", 2},
        {"indefinite primitive", n, "028001020000", 2},
        {"end-of-contents with a length", s, "30800001000000", 4},
        {"member cut off inside the sequence", s, "3003020201", 4},
    };
    for (auto& c : cases) {
        std::vector<byte> in = FromHex(c.hex);
        BerRoom r;
        ByteReader reader(in.data(), in.size());
        EXPECT_FALSE(r.ctx.decode(c.type, reader)) << c.label;
        EXPECT_TRUE(reader.Failed()) << c.label;
        EXPECT_EQ(reader.FailedAt(), c.failedAt) << c.label;
    }
}

// Nesting beyond the fixed depth is refused, however the lengths are written, so hostile input
// can't drive the decoder's recursion.
TEST(Asn1Ber, RefusesDeepNesting)
{
    u16 ids = 0;
    // A SET OF itself: every level of the input is decoded by the same descriptor. Only its
    // address is kept while it is made, which GCC takes for a read.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
    asn1_set_of nested(&ids, "nested", 0, 0, nested);
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    std::vector<byte> indefinite;
    for (int i = 0; i < 100000; i++) {
        indefinite.push_back(0x31);
        indefinite.push_back(0x80);
    }
    std::vector<byte> definite = {0x31, 0x00};
    for (int i = 0; i < 60; i++) {
        std::vector<byte> outer = {0x31, 0x82, (byte)(definite.size() >> 8), (byte)definite.size()};
        outer.insert(outer.end(), definite.begin(), definite.end());
        definite = outer;
    }
    for (const std::vector<byte>& in : {indefinite, definite}) {
        Room<asn1_context_ber, 1024> r;
        EXPECT_FALSE(Decode(r.ctx, nested, in));
    }
    // Within the depth the same shapes decode.
    BerRoom ok;
    ASSERT_TRUE(Decode(ok.ctx, nested, FromHex("31083100310031800000")));
    EXPECT_EQ(nested.count(ok.ctx), 3u);
}

// An ANY element is decoded with the descriptor its selection names for the element's tag;
// one it does not know is passed over.
TEST(Asn1Ber, AnyTakesTheSelectedDescriptor)
{
    u16 ids = 0;
    asn1_int n(&ids, "n", 0);
    asn1_boolean flag(&ids, "flag");
    asn1_octet_string bytes(&ids, "bytes", 0, 0, 0);
    ChooseAny any(&ids, "any", n, flag, bytes);
    const asn1* members[] = {&n, &any};
    asn1_sequence s(&ids, "s", 0, 2, members, nullptr);
    // n is the kind the encoder goes by: 1 for the BOOLEAN, 2 for the OCTET STRING.
    for (const char* hex : {"30060201010101ff", "300702010204026162"}) {
        BerRoom r;
        ASSERT_TRUE(Decode(r.ctx, s, FromHex(hex))) << hex;
        EXPECT_EQ(flag.present(r.ctx), n.get(r.ctx) == 1) << hex;
        EXPECT_EQ(bytes.present(r.ctx), n.get(r.ctx) == 2) << hex;
        EXPECT_EQ(ToHex(Encode(r.ctx, s)), hex);
    }
    BerRoom unknown;
    ASSERT_TRUE(Decode(unknown.ctx, s, FromHex("30060201050a0101")));
    EXPECT_FALSE(flag.present(unknown.ctx) || bytes.present(unknown.ctx));
}

}  // namespace
