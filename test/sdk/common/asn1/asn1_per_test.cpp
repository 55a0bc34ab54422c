#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <functional>
#include <string>

#include "sdk/common/asn1/asn1_per.h"
#include "test/sdk/common/asn1/asn1_test_util.h"
#include "test/sdk/common/asn1/choose_any.h"
#include "test/sdk/common/asn1/personnel_record.h"
#include "test/sdk/common/asn1/test_schema.h"
#include "test/sdk/common/asn1/test_values.h"
#include "test/sdk/common/hex_util.h"

namespace {

using PerRoom = Room<asn1_context_per>;

// The aligned encodings that X.691's annex gives for its personnel record, unconstrained and
// constrained.
const char kRecordUnconstrained[] =
    "80044a6f686e015005536d69746801330844697265637" "46f720831393731303931370"
    "44d61727901540553" "6d69746802" "0552616c706801540553" "6d697468083139353731313131"
    "05537573616e0142054a6f6e657308" "3139353930373137";
const char kRecordConstrained[] =
    "864a6f686e501053" "6d69746801330844697265637" "46f72197109170c4d617279"
    "5410536d69746802" "1052616c7068" "5410536d6974681957111110537573616e42104a6f6e6573" "19590717";

TEST(Asn1Per, PersonnelRecordOfTheAnnex)
{
    for (bool constrained : {false, true}) {
        const char* want = constrained ? kRecordConstrained : kRecordUnconstrained;
        PersonnelRecord pr(constrained);
        PerRoom r;
        pr.PutExample(r.ctx);
        std::vector<byte> ours = Encode(r.ctx, pr.record);
        EXPECT_EQ(ToHex(ours), want) << constrained;

        PerRoom back;
        std::vector<byte> theirs = FromHex(want);
        ASSERT_TRUE(Decode(back.ctx, pr.record, theirs)) << constrained;
        EXPECT_EQ(GetText(pr.dateOfHire, back.ctx), "19710917");
        EXPECT_EQ(pr.number.get(back.ctx), 51);
        u32 outer = pr.children.enter(back.ctx);
        pr.children.select(back.ctx, outer, 1);
        EXPECT_EQ(GetText(pr.childGiven, back.ctx), "Susan");
        EXPECT_EQ(GetText(pr.dateOfBirth, back.ctx), "19590717");
        pr.children.leave(back.ctx, outer);
        EXPECT_EQ(Encode(back.ctx, pr.record), theirs);

        // Every strict prefix is refused, at an offset inside the input.
        for (size_t n = 0; n < theirs.size(); n++) {
            PerRoom cut;
            std::vector<byte> prefix(theirs.begin(), theirs.begin() + (long)n);
            ByteReader in(prefix.data(), prefix.size());
            EXPECT_FALSE(cut.ctx.decode(pr.record, in)) << n;
            EXPECT_LE(in.FailedAt(), n);
        }
    }
}

// Test-schema values worked out from X.691 by hand, and every value of the table round-trips.
TEST(Asn1Per, SchemaValues)
{
    struct {
        const char* label;
        std::string hex;
    } known[] = {
        {"lower_edges", "000000006100000000"},
        {"null_alternative_odd_bits", "100080d84d697865642d436173652e31296900616266" "80abc8"},
        {"extension_values", "f0012c2048656c6c6f00803f" + ToHex(std::vector<byte>(31, 't')) + "3000" +
                                 "092a864886f70d01010b" "00" "01" "0100"},
        {"extension_alternative", "207fff1864617461100009803132333435363738" "0012777f8100ff7f818000ffffff7f8180808000"},
    };

    TestSchema s;
    for (const TestCase& c : TestMessages()) {
        PerRoom r;
        PutMessage(s, r.ctx, c.value);
        std::vector<byte> ours = Encode(r.ctx, s.message);
        ASSERT_FALSE(ours.empty()) << c.label;
        for (auto& k : known) {
            if (c.label == std::string(k.label)) {
                EXPECT_EQ(ToHex(ours), k.hex) << c.label;
            }
        }
        PerRoom back;
        ASSERT_TRUE(Decode(back.ctx, s.message, ours)) << c.label;
        EXPECT_EQ(GetMessage(s, back.ctx), c.value) << c.label;
        EXPECT_EQ(Encode(back.ctx, s.message), ours) << c.label;
    }
}

// Small types and the exact bits they take.
TEST(Asn1Per, FieldForms)
{
    u16 ids = 0;
    asn1_int a(&ids, "a", 3), b(&ids, "b", 3);
    asn1_inte e(&ids, "e", 4, 15);
    asn1_ia5_string two(&ids, "two", 2, 2, 0, 7, nullptr), three(&ids, "three", 3, 3, 0, 7, nullptr);
    asn1_boolean flag(&ids, "flag");
    asn1_null nothing(&ids, "nothing");
    const asn1* ints[] = {&a, &b};
    asn1_sequence pair(&ids, "pair", 0, 2, ints, nullptr);
    const asn1* flagTwo[] = {&flag, &two};
    asn1_sequence s2(&ids, "s2", 0, 2, flagTwo, nullptr);
    const asn1* flagThree[] = {&flag, &three};
    asn1_sequence s3(&ids, "s3", 0, 2, flagThree, nullptr);
    const asn1* withExt[] = {&flag, &a};
    asn1_sequence ext(&ids, "ext", ASN1_EXTENSIBLE, 1, withExt, nullptr, 1);
    const asn1* withEmpty[] = {&flag, &nothing};
    asn1_sequence empty(&ids, "empty", ASN1_EXTENSIBLE, 1, withEmpty, nullptr, 1);

    struct Case {
        const char* label;
        const asn1& type;
        std::function<void(asn1_context&)> put;
        const char* hex;
    } cases[] = {
        // 5 and 2 in three bits each: 101 010, no alignment.
        {"width 3", pair, [&](asn1_context& c) { pair.put(c), a.put(c, 5), b.put(c, 2); }, "a8"},
        // Within the bound: bit 0 and four bits; above it: bit 1, a length byte and the bytes.
        {"inte within", e, [&](asn1_context& c) { e.put(c, 10); }, "50"},
        {"inte above", e, [&](asn1_context& c) { e.put(c, 0x12C0); }, "800212c0"},
        // 2 x 7 bits of a fixed length fit 16 bits and follow the flag directly; 3 x 7 are aligned.
        {"fixed 2", s2, [&](asn1_context& c) { s2.put(c), flag.put(c, true), two.put(c, "ab", 2); }, "e1c4"},
        {"fixed 3", s3, [&](asn1_context& c) { s3.put(c), flag.put(c, true), three.put(c, "abc", 3); }, "80c38b18"},
        // Extension bit, 7 bits of count - 1, the bitmap, and the member as an open type.
        {"one extension", ext, [&](asn1_context& c) { ext.put(c), flag.put(c, true), a.put(c, 5); }, "c04001a0"},
        // An extension that codes to nothing is one zero byte.
        {"empty extension", empty, [&](asn1_context& c) { empty.put(c), flag.put(c, true), nothing.put(c); },
         "c0400100"},
    };
    for (Case& c : cases) {
        PerRoom r;
        c.put(r.ctx);
        std::vector<byte> out = Encode(r.ctx, c.type);
        EXPECT_EQ(ToHex(out), c.hex) << c.label;
        PerRoom back;
        ASSERT_TRUE(Decode(back.ctx, c.type, out)) << c.label;
        EXPECT_EQ(Encode(back.ctx, c.type), out) << c.label;
    }
}

// Values the fields can't hold are refused rather than cut to fit.
TEST(Asn1Per, RefusesValuesTheFieldsCannotHold)
{
    TestSchema s;
    TestMessage base = TestMessages()[0].value;
    struct {
        const char* label;
        std::function<void(TestMessage&)> change;
    } cases[] = {
        {"id beyond 16 bits", [](TestMessage& m) { m.id = 65536; }},
        {"number beyond 10 bits", [](TestMessage& m) { m.number = 1024; }},
        {"code beyond 3 bits", [](TestMessage& m) { m.items = {{8, {}}}; }},
        {"name above its size", [](TestMessage& m) { m.name = std::string(17, 'x'); }},
        {"name below its size", [](TestMessage& m) { m.name = ""; }},
        {"eight items", [](TestMessage& m) { m.items.resize(8); }},
        {"note above 255", [](TestMessage& m) { m.note = std::string(256, 'n'); }},
        {"kind beyond the extension index form", [](TestMessage& m) { m.kind = 3 + 64; }},
        {"bits above 16", [](TestMessage& m) { m.bitBytes = std::vector<byte>(3), m.bitCount = 17; }},
        {"alternative beyond the known ones", [](TestMessage& m) { m.body = 4; }},
    };
    for (auto& c : cases) {
        TestMessage m = base;
        c.change(m);
        PerRoom r;
        PutMessage(s, r.ctx, m);
        EXPECT_TRUE(Encode(r.ctx, s.message).empty()) << c.label;
    }

    // A one-byte count holds 255 elements beyond the lower bound, not 256.
    u16 ids = 0;
    asn1_null n(&ids, "n");
    asn1_sequence_of list(&ids, "list", 9, 1, n);
    for (u32 count : {256u, 257u}) {
        Room<asn1_context_per, 512> r;
        list.put_count(r.ctx, count);
        u32 outer = list.enter(r.ctx);
        for (u32 i = 0; i < count; i++) list.select(r.ctx, outer, i), n.put(r.ctx);
        list.leave(r.ctx, outer);
        std::vector<byte> out = Encode(r.ctx, list);
        EXPECT_EQ(out.empty(), count == 257u) << count;
        if (count == 256) {
            EXPECT_EQ(ToHex(out), "ff");
        }
    }

    // Types the packed encoding does not code fail instead of vanishing.
    asn1_utf8_string text(&ids, "text", 0, 0, 0);
    PerRoom r;
    text.put(r.ctx, "x", 1);
    EXPECT_TRUE(Encode(r.ctx, text).empty());
}

TEST(Asn1Per, RefusesMalformedInput)
{
    TestSchema s;
    PersonnelRecord pr(true);
    u16 ids = 0;
    asn1_ints big(&ids, "big");
    asn1_ia5_string open(&ids, "open", 0, 0, 0, 8, nullptr);
    struct {
        const char* label;
        const asn1& type;
        const char* hex;
    } cases[] = {
        // A root alternative index beyond the root (no extension bit).
        {"choice index 3 of 3", s.body, "60"},
        // The long form of an extension index (second bit set).
        {"large extension index", s.kind, "c0"},
        // A digit of the date alphabet beyond "9".
        {"alphabet index 10", pr.dateOfHire, "a0000000"},
        {"signed integer of no bytes", big, "00"},
        {"signed integer of five bytes", big, "050000000001"},
        // Fragmented lengths (above 16383) are not read.
        {"fragmented length", open, "c1"},
        {"length beyond the input", open, "05616263"},
    };
    for (auto& c : cases) {
        std::vector<byte> in = FromHex(c.hex);
        PerRoom r;
        ByteReader reader(in.data(), in.size());
        EXPECT_FALSE(r.ctx.decode(c.type, reader)) << c.label;
        EXPECT_TRUE(reader.Failed()) << c.label;
    }
}

class CollectingSink : public IAsn1TraceSink {
public:
    void Printf(const char* fmt, ...) override
    {
        char buf[256];
        va_list ap;
        va_start(ap, fmt);
        vsnprintf(buf, sizeof(buf), fmt, ap);
        va_end(ap);
        text += buf;
    }
    std::string text;
};

TEST(Asn1Per, TracesToItsSinkWhenLogTracingIsOff)
{
    u16 ids = 0;
    asn1_boolean flag(&ids, "flag");
    asn1_int n(&ids, "n", 4);
    const asn1* members[] = {&flag, &n};
    asn1_sequence seq(&ids, "seq", 0, 2, members, nullptr);
    CollectingSink sink;
    asn1_item items[8];
    byte heap[64];
    asn1_context_per ctx(items, sizeof(items), heap, sizeof(heap), false, &sink);
    seq.put(ctx);
    flag.put(ctx, true);
    n.put(ctx, 9);
    byte out[4];
    ByteWriter w(out, sizeof(out));
    ASSERT_TRUE(ctx.encode(seq, w));
    EXPECT_EQ(sink.text, "\n      asn1-write\n      sequence: seq\n          bool: flag = 1\n          int: n = 9");
}

// The fixed-size numbers, raw bytes, 16-bit characters and an ANY as an open type.
TEST(Asn1Per, FixedFieldsAndOpenTypes)
{
    u16 ids = 0;
    asn1_int8 a(&ids, "a");
    asn1_int16 b(&ids, "b");
    asn1_octet_array c(&ids, "c", 3);
    asn1_word_string d(&ids, "d", 0, 4, 3);
    asn1_boolean flag(&ids, "flag");
    asn1_octet_string bytes(&ids, "bytes", 0, 7, 3);
    asn1_int kind(&ids, "kind", 0);
    ChooseAny e(&ids, "e", kind, flag, bytes);
    const asn1* members[] = {&a, &b, &c, &d, &e};
    asn1_sequence s(&ids, "s", 0, 5, members, nullptr);
    const byte raw[] = {1, 2, 3};
    const u16 chars[] = {0x0041, 0x20AC};
    PerRoom r;
    s.put(r.ctx);
    a.put(r.ctx, 200);
    b.put(r.ctx, 0x1234);
    c.put(r.ctx, raw);
    d.put(r.ctx, chars, 2);
    bytes.put(r.ctx, "xy", 2);
    kind.put(r.ctx, 2);  // not coded: the reader knows it from elsewhere
    // 8 and 16 bits aligned, three raw bytes, a 3-bit count and two characters, then the
    // open type: its length and the string's 3-bit length with the bytes.
    std::vector<byte> out = Encode(r.ctx, s);
    EXPECT_EQ(ToHex(out), "c812340102034000" "4120ac" "03" "407879");
    PerRoom back;
    kind.put(back.ctx, 2);
    ASSERT_TRUE(Decode(back.ctx, s, out));
    u32 n = 0;
    const u16* w = d.get(back.ctx, &n);
    ASSERT_EQ(n, 2u);
    EXPECT_EQ(w[1], 0x20AC);
    EXPECT_EQ(ToHex(c.get(back.ctx), 3), "010203");
    EXPECT_EQ(a.get(back.ctx), 200);
    EXPECT_EQ(GetText(bytes, back.ctx), "xy");
    EXPECT_EQ(Encode(back.ctx, s), out);
}

}  // namespace
