// BER of the test schema and object identifiers against OpenSSL: its generator writes the DER
// of each value from a description of our own, which must equal our encoding and decode to
// the value; its parser must accept our encoding.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "sdk/common/asn1/asn1_ber.h"
#include "test/sdk/common/asn1/asn1_test_util.h"
#include "test/sdk/common/asn1/test_schema.h"
#include "test/sdk/common/asn1/test_values.h"
#include "test/sdk/common/asn1/x509_schema.h"
#include "test/sdk/common/hex_util.h"

namespace {

namespace fs = std::filesystem;

std::string Shell(const std::string& cmd, int* status)
{
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    std::string out;
    char buf[512];
    while (p && fgets(buf, sizeof(buf), p)) out += buf;
    *status = p ? pclose(p) : -1;
    return out;
}

std::string Arcs(const std::vector<u32>& arcs)
{
    std::string s;
    for (u32 a : arcs) s += (s.empty() ? "" : ".") + std::to_string(a);
    return s;
}

// The value as OpenSSL's generator configuration.
std::string Genconf(const TestMessage& m)
{
    std::ostringstream c;
    c << "asn1=SEQUENCE:message\n[message]\n";
    c << "id=INTEGER:" << m.id << "\nflag=BOOLEAN:" << (m.flag ? "TRUE" : "FALSE") << "\n";
    c << "name=IA5STRING:" << m.name << "\n";
    if (m.note) c << "note=IMPLICIT:0,OCTETSTRING:" << *m.note << "\n";
    c << "kind=ENUMERATED:" << m.kind << "\n";
    if (m.body == 0) c << "body=IMPLICIT:0,INTEGER:" << m.number << "\n";
    if (m.body == 1) c << "body=IMPLICIT:1,IA5STRING:" << m.bodyText << "\n";
    if (m.body == 2) c << "body=IMPLICIT:2,NULL\n";
    if (m.body == 3) c << "body=IMPLICIT:3,OCTETSTRING:" << m.bodyText << "\n";
    c << "items=SEQUENCE:items\n";
    if (!m.oid.empty()) c << "oid=OID:" << Arcs(m.oid) << "\n";
    if (m.bitBytes) {
        if (m.bitCount % 8 == 0) {
            // Whole bytes keep their count; OpenSSL takes an empty text as no bits.
            c << "bits=" << (m.bitCount ? "FORMAT:HEX," : "") << "BITSTRING:" << ToHex(*m.bitBytes) << "\n";
        } else {
            // A bit list is written up to its last set bit, which ends our values.
            c << "bits=FORMAT:BITLIST,BITSTRING:";
            for (u32 i = 0, first = 1; i < m.bitCount; i++)
                if ((*m.bitBytes)[i / 8] & (0x80 >> (i % 8))) c << (first ? "" : ",") << i, first = 0;
            c << "\n";
        }
    }
    if (m.extra) c << "extra=IMPLICIT:1,INTEGER:" << *m.extra << "\n";
    c << "[items]\n";
    for (size_t i = 0; i < m.items.size(); i++) c << "item" << i << "=SEQUENCE:item" << i << "\n";
    for (size_t i = 0; i < m.items.size(); i++) {
        c << "[item" << i << "]\ncode=INTEGER:" << m.items[i].code << "\n";
        if (m.items[i].value) c << "value=OCTETSTRING:" << *m.items[i].value << "\n";
    }
    return c.str();
}

class OpensslAsn1Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/hublio-asn1-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    // OpenSSL's DER for a generator configuration.
    std::vector<byte> Generate(const std::string& conf)
    {
        std::ofstream(dir / "value.cnf") << conf;
        int status = 0;
        std::string out = Shell("openssl asn1parse -noout -genconf " + (dir / "value.cnf").string() + " -out " +
                                  (dir / "value.der").string(),
                              &status);
        EXPECT_EQ(status, 0) << out << conf;
        std::ifstream f(dir / "value.der", std::ios::binary);
        return std::vector<byte>(std::istreambuf_iterator<char>(f), {});
    }
    // OpenSSL's dump of DER bytes; status 0 when it parsed them.
    std::string Parse(const std::vector<byte>& der, int* status)
    {
        std::ofstream(dir / "ours.der", std::ios::binary).write((const char*)der.data(), (std::streamsize)der.size());
        return Shell("openssl asn1parse -inform DER -in " + (dir / "ours.der").string(), status);
    }

    fs::path dir;
};

TEST_F(OpensslAsn1Test, SchemaValuesCodeAsOpensslDoes)
{
    TestSchema s;
    for (const TestCase& c : TestMessages()) {
        std::vector<byte> theirs = Generate(Genconf(c.value));
        ASSERT_FALSE(theirs.empty()) << c.label;

        Room<asn1_context_ber> r;
        PutMessage(s, r.ctx, c.value);
        std::vector<byte> ours = Encode(r.ctx, s.message);
        EXPECT_EQ(ToHex(ours), ToHex(theirs)) << c.label;

        Room<asn1_context_ber> back;
        ASSERT_TRUE(Decode(back.ctx, s.message, theirs)) << c.label;
        EXPECT_EQ(GetMessage(s, back.ctx), c.value) << c.label;

        int status = 0;
        std::string dump = Parse(ours, &status);
        EXPECT_EQ(status, 0) << c.label << dump;
        EXPECT_EQ(dump.find("error"), std::string::npos) << c.label << dump;
    }
}

TEST_F(OpensslAsn1Test, ObjectIdentifiersAgree)
{
    const std::vector<u32> table[] = {
        {1, 2, 840, 113549, 1, 1, 11}, {2, 5, 4, 3},  {2, 999},           {2, 4294967215u}, {2, 100, 3},
        {1, 3, 6, 1, 4, 1, 311, 21, 20}, {0, 39, 127}, {1, 2, 268435456, 4294967295u, 16384, 2097152},
    };
    for (const std::vector<u32>& arcs : table) {
        std::vector<byte> theirs = Generate("asn1=OID:" + Arcs(arcs) + "\n");
        byte oid[ASN1_OID_MAX];
        ASSERT_NE(asn1_oid_from_arcs(oid, sizeof(oid), (unsigned)arcs.size(), arcs.data()), 0u);
        ASSERT_GE(theirs.size(), 2u);
        EXPECT_EQ(ToHex(oid + 1, oid[0]), ToHex(theirs.data() + 2, theirs.size() - 2)) << Arcs(arcs);

        // OpenSSL's bytes decode to the arcs; its dump of ours names them (or their name).
        std::vector<byte> value(theirs.begin() + 1, theirs.end());
        u32 back[16];
        unsigned n = asn1_oid_decode(value.data(), back, 16);
        EXPECT_EQ(std::vector<u32>(back, back + n), arcs);
        int status = 0;
        std::vector<byte> ours = {0x06};
        ours.insert(ours.end(), oid, oid + oid[0] + 1);
        std::string dump = Parse(ours, &status);
        EXPECT_EQ(status, 0) << dump;
        EXPECT_NE(dump.find("OBJECT"), std::string::npos) << dump;
    }
}

// A certificate of OpenSSL's reads with the certificate's descriptors and writes back to the
// same bytes; its subject and extensions are where they belong.
TEST(OpensslCertificate, DecodesAndEncodesBackToTheSameBytes)
{
    std::vector<byte> der = MakeCertificate();
    ASSERT_GT(der.size(), 900u);
    X509Schema s;
    Room<asn1_context_ber, 512, 8192> r;
    ASSERT_TRUE(Decode(r.ctx, s.certificate, der));
    EXPECT_EQ(s.version.get(r.ctx), 2);
    u32 bits = 0;
    s.key.get(r.ctx, &bits);
    EXPECT_EQ(bits, 8u * 270);  // the RSA public key's DER
    EXPECT_EQ(s.extensions.count(r.ctx), 3u);

    // The last relative name of the subject is the common name.
    u32 names = s.subject.sequence.count(r.ctx);
    ASSERT_EQ(names, 6u);
    u32 outer = s.subject.sequence.enter(r.ctx);
    s.subject.sequence.select(r.ctx, outer, names - 1);
    u32 inner = s.subject.rdn.enter(r.ctx);
    s.subject.rdn.select(r.ctx, inner, 0);
    EXPECT_EQ(s.subject.value.get(r.ctx), 0);  // UTF8String
    EXPECT_EQ(GetText(s.subject.utf8, r.ctx), "asn1.example.test");
    s.subject.rdn.leave(r.ctx, inner);
    s.subject.sequence.leave(r.ctx, outer);

    EXPECT_EQ(ToHex(Encode(r.ctx, s.certificate, 4096)), ToHex(der));
}

}  // namespace
