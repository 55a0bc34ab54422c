#include "sdk/common/http/ntlm.h"

#include <gtest/gtest.h>

#include <cctype>
#include <stdexcept>
#include <string>
#include <vector>

#include "sdk/common/http/http_ntlm.h"
#include "sdk/common/http/ntlm_hash.h"
#include "sdk/common/text/base64.h"
#include "sdk/common/wire/byte_order.h"
#include "test/sdk/common/hex_util.h"

namespace {

std::string Base64(const std::vector<byte>& data)
{
    std::string out(4 * ((data.size() + 2) / 3) + 1, 0);
    out.resize((size_t)base64_encode(data.data(), out.data(), (int)data.size()));
    return out;
}

std::vector<byte> Unbase64(const std::string& text)
{
    std::vector<byte> out(text.size() + 4);
    out.resize((size_t)base64_decode(text.c_str(), out.data(), (int)out.size()));
    return out;
}

u32 Get32(const std::vector<byte>& m, size_t at)
{
    return GetLe32(m.data() + at);
}

// The bytes a security buffer of an authenticate message points to.
std::string Field(const byte* m, size_t len, size_t at)
{
    size_t n = GetLe16(m + at);
    size_t offset = Get32(std::vector<byte>(m, m + len), at + 4);
    EXPECT_LE(offset + n, len);
    return ToHex(m + offset, n);
}

// Challenge messages of the published NTLM test values (server challenge 0123456789abcdef,
// target name "Server"; the NTLMv2 one with the target information "Domain" / "Server").
const std::string targetInfo = "02000c0044006f006d00610069006e0001000c00530065007200760065007200" "00000000";
const std::string challengeV1 =
    "4e544c4d53535000" "02000000" "0c000c0038000000" "33820282" "0123456789abcdef" "0000000000000000"
    "0000000000000000" "0601b01d0000000f" "530065007200760065007200";
const std::string challengeV2 =
    "4e544c4d53535000" "02000000" "0c000c0038000000" "33828ae2" "0123456789abcdef" "0000000000000000"
    "2400240044000000" "060070170000000f" "530065007200760065007200" + targetInfo;

std::string Raises(const std::string& base64)
{
    try {
        NTLMType2Message m(base64.c_str());
    }
    catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

} // namespace

// Section 4.2 of the published NTLM protocol: user "User", domain "Domain", password
// "Password", client challenge aaaaaaaaaaaaaaaa, time stamp 0.
TEST(NTLMTest, PublishedTestValues)
{
    const byte clientChallenge[8] = {0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa};
    byte nt[16], lm[16], v2[16];
    NTLMNtHash("Password", nt);
    NTLMLmHash("Password", lm);
    NTLMv2Key(nt, "User", "Domain", v2);

    NTLMType2Message c1(Base64(FromHex(challengeV1)).c_str());
    NTLMType3Message a1(c1, "User", "Password", "Domain", "COMPUTER");
    NTLMType2Message c2(Base64(FromHex(challengeV2)).c_str());
    NTLMType3Message a2(c2, "User", "Password", "Domain", "COMPUTER");
    a2.SetClientChallenge(clientChallenge);
    a2.SetTimeStamp(0);
    const std::string blob = "0101000000000000" "0000000000000000" "aaaaaaaaaaaaaaaa" "00000000" + targetInfo + "00000000";

    struct Row {
        const char* name;
        std::string ours;
        std::string published;
    } rows[] = {
        {"NTOWFv1", ToHex(nt, 16), "a4f49c406510bdcab6824ee7c30fd852"},
        {"LMOWFv1", ToHex(lm, 16), "e52cac67419a9a224a3b108f3fa6cb6d"},
        {"NTOWFv2", ToHex(v2, 16), "0c868a403bfd7a93a3001ef22ef02e3f"},
        {"NTLMv1 response", Field(a1.Data(), a1.Length(), 20), "67c43011f30298a2ad35ece64f16331c44bdbed927841f94"},
        {"LMv1 response", Field(a1.Data(), a1.Length(), 12), "98def7b87f88aa5dafe2df779688a172def11c7d5ccdef13"},
        {"NTLMv2 response", Field(a2.Data(), a2.Length(), 20), "68cd0ab851e51c96aabc927bebef6a1c" + blob},
        {"LMv2 response", Field(a2.Data(), a2.Length(), 12), "86c35097ac9cec102554764a57cccc19aaaaaaaaaaaaaaaa"},
        {"target name", c2.ReadTargetName(), "Server"},
    };
    for (const Row& r : rows) EXPECT_EQ(r.ours, r.published) << r.name;
}

TEST(NTLMTest, NegotiateMessage)
{
    std::string value = HTTPNTLMNegotiate();
    ASSERT_EQ(value.rfind("NTLM ", 0), 0u);
    std::vector<byte> m = Unbase64(value.substr(5));
    EXPECT_EQ(ToHex(m), "4e544c4d53535000" "01000000" "03820800" "0000000000000000" "0000000000000000");

    NTLMType1Message named("DOM", "WS");
    EXPECT_EQ(ToHex(named.Data(), named.Length()), "4e544c4d53535000" "01000000" "00300000" "0300030020000000"
                                                   "0200020023000000" "444f4d" "5753");
    named.SetFlags(NTLM_NEGOTIATE_OEM);
    EXPECT_EQ(named.Data()[12], 0x02);
}

TEST(NTLMTest, AuthenticateMessageLayoutAndFlags)
{
    struct Case {
        const char* challengeFlags; // little-endian
        u32 flags;
        bool unicode;
        size_t ntLength;
    } cases[] = {
        {"33828ae2", 0x88005, true, 48 + 36},
        {"33820282", 0x8205, true, 24},
        {"32828ae2", 0x88006, false, 48 + 36},
        {"32820282", 0x8206, false, 24},
    };
    for (const Case& c : cases) {
        std::string hex = challengeV2;
        hex.replace(40, 8, c.challengeFlags);
        NTLMType2Message challenge(Base64(FromHex(hex)).c_str());
        NTLMType3Message m(challenge, "Us\xC3\xA9r", "pw", "Dom", "");
        m.SetFlags(NTLM_REQUEST_TARGET);
        std::vector<byte> msg(m.Data(), m.Data() + m.Length());
        EXPECT_EQ(ToHex(msg.data(), 12), "4e544c4d5353500003000000");
        EXPECT_EQ(Get32(msg, 60), c.flags) << c.challengeFlags;
        EXPECT_EQ(Field(msg.data(), msg.size(), 28), c.unicode ? "44006f006d00" : "446f6d");
        EXPECT_EQ(Field(msg.data(), msg.size(), 36), c.unicode ? "55007300e9007200" : "5573c3a972");
        EXPECT_EQ(Field(msg.data(), msg.size(), 44), "");
        EXPECT_EQ(ToHex(msg.data() + 52, 8), "0000000000000000");
        EXPECT_EQ(Field(msg.data(), msg.size(), 20).size(), 2 * c.ntLength);
        EXPECT_EQ(Field(msg.data(), msg.size(), 12).size(), 48u);
        // The NT response follows the LM response right after the strings, and ends the message.
        EXPECT_EQ(Get32(msg, 24), Get32(msg, 16) + 24);
        EXPECT_EQ(msg.size(), Get32(msg, 24) + c.ntLength);
    }
}

TEST(NTLMTest, RandomClientChallengeAndClock)
{
    NTLMType2Message challenge(Base64(FromHex(challengeV2)).c_str());
    NTLMType3Message a(challenge, "User", "Password", nullptr, nullptr);
    NTLMType3Message b(challenge, "User", "Password", nullptr, nullptr);
    std::string lmA = Field(a.Data(), a.Length(), 12);
    EXPECT_NE(lmA, Field(b.Data(), b.Length(), 12));
    // The client challenge is printable text; the time stamp is now, in tenths of microseconds
    // since 1601.
    std::string ntA = Field(a.Data(), a.Length(), 20);
    std::vector<byte> blob = FromHex(ntA.substr(32));
    u64 t = Get32(blob, 8) | (u64)Get32(blob, 12) << 32;
    EXPECT_GT(t, 116444736000000000ull + 17000000000000000ull);
    for (int i = 16; i < 24; i++) EXPECT_TRUE(isalnum(blob[i]) || blob[i] == '!' || blob[i] == '_');
    EXPECT_EQ(lmA.substr(32), ToHex(blob.data() + 16, 8));
}

TEST(NTLMTest, LmHashUsesAtMostFourteenCharacters)
{
    byte a[16], b[16], c[16];
    NTLMLmHash("password123456789", a);
    NTLMLmHash("PASSWORD123456", b);
    NTLMLmHash("PASSWORD12345", c);
    EXPECT_EQ(ToHex(a, 16), ToHex(b, 16));
    EXPECT_NE(ToHex(b, 16), ToHex(c, 16));
}

TEST(NTLMTest, MalformedChallengesRaise)
{
    std::vector<byte> v2 = FromHex(challengeV2);
    auto with = [&](size_t at, const std::string& hex) {
        std::vector<byte> m = v2;
        std::vector<byte> b = FromHex(hex);
        std::copy(b.begin(), b.end(), m.begin() + (long)at);
        return Base64(m);
    };
    struct Case {
        std::string base64;
        const char* error;
    } cases[] = {
        {Base64(v2).substr(0, 39), "NTLMType2Message::NTLMType2Message(): Message byte stream to short."},
        {"", "NTLMType2Message::NTLMType2Message(): Message byte stream to short."},
        // 40 characters that decode to 30 bytes, and 47 bytes: shorter than the fixed fields.
        {Base64(std::vector<byte>(v2.begin(), v2.begin() + 30)),
         "NTLMType2Message::NTLMType2Message(): Message byte stream to short."},
        {Base64(std::vector<byte>(v2.begin(), v2.begin() + 47)),
         "NTLMType2Message::NTLMType2Message(): Message byte stream to short."},
        {with(8, "03000000"), "NTLMType2Message::NTLMType2Message(): NTLM response is not a valid type 2 message."},
        {with(0, "4e544c4d53535001"),
         "NTLMType2Message::NTLMType2Message(): NTLM response is not a valid type 2 message."},
        {with(20, "3380f5e2"),
         "NTLMType2Message::NTLMType2Message(): The response message doesn neither support NTLMv1 nor NLTMv2"},
        {with(12, "3100310038000000"),
         "NTLMType2Message::ReadTargetName(): indicated target name not available in data stream."},
        {with(12, "0200020000000080"),
         "NTLMType2Message::ReadTargetName(): indicated target name not available in data stream."},
        {with(40, "2500250044000000"),
         "NTLMType2Message::NTLMType2Message(): indicated target information not available in data stream."},
        {with(40, "01000100ffffffff"),
         "NTLMType2Message::NTLMType2Message(): indicated target information not available in data stream."},
        {with(20, "33820000"), ""},
        {with(40, "0000000000000080"), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Raises(c.base64), c.error) << c.base64;

    NTLMType2Message challenge(Base64(v2).c_str());
    EXPECT_THROW(NTLMType3Message(challenge, "", "pw", nullptr, nullptr), std::runtime_error);
}

TEST(NTLMTest, ClientValuesCatchEveryError)
{
    std::string value, error;
    std::string challenge = "NTLM " + Base64(FromHex(challengeV2));
    ASSERT_TRUE(HTTPNTLMAuthenticate(challenge.c_str(), "User", "Password", &value, &error));
    ASSERT_EQ(value.rfind("NTLM ", 0), 0u);
    std::vector<byte> m = Unbase64(value.substr(5));
    EXPECT_EQ(Get32(m, 60), 0x88005u);
    EXPECT_EQ(Field(m.data(), m.size(), 28), "");

    std::vector<byte> type3 = FromHex(challengeV2);
    type3[8] = 3;
    std::string notType2 = "NTLM " + Base64(type3);
    struct Case {
        const char* challenge;
        const char* user;
        const char* error;
    } cases[] = {
        {"NTLM", "User", "NTLMType2Message::NTLMType2Message(): Message byte stream to short."},
        {notType2.c_str(), "User", "NTLMType2Message::NTLMType2Message(): NTLM response is not a valid type 2 message."},
        {challenge.c_str(), "", "No user name given to build type 3 response message"},
        {challenge.c_str(), nullptr, "No user name given to build type 3 response message"},
        {nullptr, "User", "NTLMType2Message::NTLMType2Message(): Message byte stream to short."},
    };
    for (const Case& c : cases) {
        error.clear();
        EXPECT_FALSE(HTTPNTLMAuthenticate(c.challenge, c.user, "pw", &value, &error));
        EXPECT_EQ(error, c.error);
    }
}
