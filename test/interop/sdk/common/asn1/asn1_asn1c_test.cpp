// BER of the test schema against the codec asn1c compiles from the schema's ASN.1 text. Our
// encoding must decode there, meet the schema's constraints and come back from its DER encoder
// unchanged; and the same value, handed to asn1c as XML, must give our bytes.
#include <gtest/gtest.h>

#include <string>

#include "Message.h"
#include "sdk/common/asn1/asn1_ber.h"
#include "test/sdk/common/asn1/asn1_test_util.h"
#include "test/sdk/common/asn1/test_schema.h"
#include "test/sdk/common/asn1/test_values.h"
#include "test/sdk/common/hex_util.h"

namespace {

std::string Element(const char* name, const std::string& content)
{
    return std::string("<") + name + ">" + content + "</" + name + ">";
}

std::string Bits(const std::vector<byte>& bytes, u32 count)
{
    std::string s;
    for (u32 i = 0; i < count; i++) s += (bytes[i / 8] & (0x80 >> (i % 8))) ? '1' : '0';
    return s;
}

// The value in asn1c's XML form (XER).
std::string Xer(const TestMessage& m)
{
    static const char* kinds[] = {"alpha", "beta", "gamma", "delta"};
    std::string x = Element("id", std::to_string(m.id));
    x += Element("flag", m.flag ? "<true/>" : "<false/>");
    x += Element("name", m.name);
    if (m.note) x += Element("note", ToHex(std::vector<byte>(m.note->begin(), m.note->end())));
    x += Element("kind", std::string("<") + kinds[m.kind] + "/>");
    std::string body = m.body == 0   ? Element("number", std::to_string(m.number))
                       : m.body == 1 ? Element("text", m.bodyText)
                       : m.body == 2 ? std::string("<empty/>")
                                     : Element("data", ToHex(std::vector<byte>(m.bodyText.begin(), m.bodyText.end())));
    x += Element("body", body);
    std::string items;
    for (const TestItem& i : m.items) {
        std::string item = Element("code", std::to_string(i.code));
        if (i.value) item += Element("value", ToHex(std::vector<byte>(i.value->begin(), i.value->end())));
        items += Element("Item", item);
    }
    x += Element("items", items);
    if (!m.oid.empty()) {
        std::string arcs;
        for (u32 a : m.oid) arcs += (arcs.empty() ? "" : ".") + std::to_string(a);
        x += Element("oid", arcs);
    }
    if (m.bitBytes) x += Element("bits", Bits(*m.bitBytes, m.bitCount));
    if (m.extra) x += Element("extra", std::to_string(*m.extra));
    return Element("Message", x);
}

std::vector<byte> Der(Message_t* m)
{
    std::vector<byte> out(4096);
    asn_enc_rval_t rv = der_encode_to_buffer(&asn_DEF_Message, m, out.data(), out.size());
    out.resize(rv.encoded > 0 ? (size_t)rv.encoded : 0);
    return out;
}

TEST(Asn1cSchema, BerAgreesBothWays)
{
    TestSchema s;
    for (const TestCase& c : TestMessages()) {
        Room<asn1_context_ber> r;
        PutMessage(s, r.ctx, c.value);
        std::vector<byte> ours = Encode(r.ctx, s.message);
        ASSERT_FALSE(ours.empty()) << c.label;

        Message_t* theirs = nullptr;
        asn_dec_rval_t rv = ber_decode(nullptr, &asn_DEF_Message, (void**)&theirs, ours.data(), ours.size());
        EXPECT_EQ(rv.code, RC_OK) << c.label;
        EXPECT_EQ(rv.consumed, ours.size()) << c.label;
        char why[256] = {};
        size_t whyLen = sizeof(why);
        EXPECT_EQ(asn_check_constraints(&asn_DEF_Message, theirs, why, &whyLen), 0) << c.label << ": " << why;
        EXPECT_EQ(ToHex(Der(theirs)), ToHex(ours)) << c.label;
        ASN_STRUCT_FREE(asn_DEF_Message, theirs);

        std::string xer = Xer(c.value);
        Message_t* fromXer = nullptr;
        rv = xer_decode(nullptr, &asn_DEF_Message, (void**)&fromXer, xer.data(), xer.size());
        EXPECT_EQ(rv.code, RC_OK) << c.label << ": " << xer;
        std::vector<byte> der = Der(fromXer);
        EXPECT_EQ(ToHex(der), ToHex(ours)) << c.label;
        ASN_STRUCT_FREE(asn_DEF_Message, fromXer);

        Room<asn1_context_ber> back;
        ASSERT_TRUE(Decode(back.ctx, s.message, der)) << c.label;
        EXPECT_EQ(GetMessage(s, back.ctx), c.value) << c.label;
    }
}

}  // namespace
