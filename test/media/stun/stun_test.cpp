#include "media/stun/stun.h"

#include <gtest/gtest.h>
#include <openssl/hmac.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "media/stun/stun_wire.h"
#include "test/media/stun/rfc5769_vectors.h"
#include "test/media/stun/stun_compose.h"
#include "test/media/stun/stun_take.h"

namespace {

typedef std::vector<uint8_t> Bytes;

const byte kTransaction[16] = {0x21, 0x12, 0xa4, 0x42, 0xb7, 0xe7, 0xa7, 0x01,
                               0xbc, 0x34, 0xd6, 0x86, 0xfa, 0x87, 0xdf, 0xae};


void mapped4(byte addr[16], byte a, byte b, byte c, byte d)
{
    memset(addr, 0, 16);
    addr[10] = addr[11] = 0xFF;
    addr[12] = a;
    addr[13] = b;
    addr[14] = c;
    addr[15] = d;
}

// Attribute offsets by type, walking the message independently of the reader under test.
struct Attr {
    uint16_t type;
    uint16_t length;
    size_t offset;
};

std::vector<Attr> attributes(const Bytes& m)
{
    std::vector<Attr> out;
    size_t o = 20;
    while (o + 4 <= m.size()) {
        uint16_t t = (uint16_t)(m[o] << 8 | m[o + 1]), l = (uint16_t)(m[o + 2] << 8 | m[o + 3]);
        out.push_back({t, l, o});
        o += 4 + l + (4 - l % 4) % 4;
    }
    return out;
}

// The first attribute of the type; type 0 when there is none.
Attr find(const Bytes& m, uint16_t type)
{
    for (auto& a : attributes(m))
        if (a.type == type) return a;
    return {0, 0, 0};
}

// HMAC-SHA1 by OpenSSL over bytes with the length field replaced.
Bytes opensslHmac(Bytes data, uint16_t lengthField, const std::string& key)
{
    data[2] = (uint8_t)(lengthField >> 8);
    data[3] = (uint8_t)lengthField;
    unsigned n = 0;
    Bytes out(20);
    HMAC(EVP_sha1(), key.data(), (int)key.size(), data.data(), data.size(), out.data(), &n);
    return out;
}

int readRequest(Bytes m, const char* u1, const char* u2, const char* pw, bool tolerant, u32* prio = nullptr,
                bool* controlling = nullptr, u64* tie = nullptr, bool* use = nullptr)
{
    byte t[16];
    u32 p = 0;
    bool c = false, uc = false;
    u64 tb = 0;
    int r = StunReadRequest(m.data(), (int)m.size(), u1, u2, pw, t, &p, &c, &tb, &uc, tolerant, nullptr);
    if (prio) *prio = p;
    if (controlling) *controlling = c;
    if (tie) *tie = tb;
    if (use) *use = uc;
    return r;
}

TEST(StunRfc5769, SampleRequestVerifies)
{
    u32 prio;
    bool controlling, use;
    u64 tie;
    Bytes m = rfc5769::Request();
    EXPECT_EQ(0, readRequest(m, "evtj", "h6vY", rfc5769::kShortTermPassword, false, &prio, &controlling, &tie, &use));
    EXPECT_EQ(0x6e0001ffu, prio);
    EXPECT_FALSE(controlling);
    EXPECT_EQ(0x932ff9b151263b36ull, tie);
    EXPECT_FALSE(use);
    EXPECT_TRUE(StunIsBindingMessage(m.data(), (int)m.size()));

    EXPECT_EQ(STUN_ERROR_UNAUTHORIZED, readRequest(rfc5769::Request(), "evtj", "h6vY", "wrong", false));
    EXPECT_EQ(STUN_ERROR_UNAUTHORIZED, readRequest(rfc5769::Request(), "h6vY", "evtj", rfc5769::kShortTermPassword, false));
}

TEST(StunRfc5769, SampleResponsesVerify)
{
    struct Case {
        Bytes msg;
        byte addr[16];
    } cases[] = {
        {rfc5769::ResponseIpv4(), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 192, 0, 2, 1}},
        {rfc5769::ResponseIpv6(),
         {0x20, 0x01, 0x0d, 0xb8, 0x12, 0x34, 0x56, 0x78, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}},
    };
    for (auto& c : cases) {
        byte addr[16];
        u16 port = 0;
        Bytes m = c.msg;
        ASSERT_TRUE(IceStun::readResponse(m.data(), (int)m.size(), rfc5769::kShortTermPassword, kTransaction, addr,
                                          &port, false));
        EXPECT_EQ(0, memcmp(addr, c.addr, 16));
        EXPECT_EQ(32853, port);

        // Our builder writes the same XOR-MAPPED-ADDRESS for these inputs.
        int len;
        Bytes ours = take(StunBuildCheckResponse(kTransaction, "pw", c.addr, 32853, false, nullptr, nullptr, &len), len);
        Attr mine = find(ours, STUN_ATTR_XOR_MAPPED_ADDRESS);
        Attr theirs = find(c.msg, STUN_ATTR_XOR_MAPPED_ADDRESS);
        ASSERT_TRUE(mine.type && theirs.type);
        ASSERT_EQ(mine.length, theirs.length);
        EXPECT_EQ(Bytes(ours.begin() + (long)mine.offset, ours.begin() + (long)mine.offset + 4 + mine.length),
                  Bytes(c.msg.begin() + (long)theirs.offset, c.msg.begin() + (long)theirs.offset + 4 + theirs.length));

        // A wrong password or transaction fails.
        m = c.msg;
        EXPECT_FALSE(IceStun::readResponse(m.data(), (int)m.size(), "VOkJxbRl1RmTxUk/WvJxBx", kTransaction, addr, &port, false));
        byte other[16];
        memcpy(other, kTransaction, 16);
        other[15] ^= 1;
        m = c.msg;
        EXPECT_FALSE(IceStun::readResponse(m.data(), (int)m.size(), rfc5769::kShortTermPassword, other, addr, &port, false));
    }
}

TEST(StunRfc5769, EveryBitOfTheSamplesIsProtected)
{
    // Flipping any byte after the header's type makes integrity or fingerprint fail, except
    // the FINGERPRINT's own type: the request then merely lacks the optional fingerprint.
    Bytes base = rfc5769::Request();
    for (size_t i = 4; i < base.size(); i++) {
        Bytes m = base;
        m[i] ^= 0x01;
        bool fingerprintType = i == base.size() - 8 || i == base.size() - 7;
        EXPECT_EQ(fingerprintType, 0 == readRequest(m, "evtj", "h6vY", rfc5769::kShortTermPassword, true))
            << "byte " << i;
    }
    base = rfc5769::ResponseIpv4();
    for (size_t i = 4; i < base.size(); i++) {
        Bytes m = base;
        m[i] ^= 0x01;
        byte addr[16];
        u16 port;
        EXPECT_FALSE(IceStun::readResponse(m.data(), (int)m.size(), rfc5769::kShortTermPassword, kTransaction, addr,
                                           &port, true))
            << "byte " << i;
    }
}

// The message with one more attribute placed between MESSAGE-INTEGRITY and FINGERPRINT, the
// FINGERPRINT recomputed: what anyone on the path can do without the password.
Bytes addAfterIntegrity(const Bytes& m, u16 type, const Bytes& value)
{
    return stun_compose::Message(m).Cut(8).Attr(type, value).Fingerprint().Done();
}

TEST(StunRead, AttributesAfterIntegrityAreIgnored)
{
    // Request: a nomination and a role slipped in after the integrity do not count.
    Bytes m = addAfterIntegrity(rfc5769::Request(), STUN_ATTR_USE_CANDIDATE, {});
    m = addAfterIntegrity(m, STUN_ATTR_ICE_CONTROLLING, {1, 2, 3, 4, 5, 6, 7, 8});
    u32 prio;
    bool controlling, use;
    u64 tb;
    EXPECT_EQ(0, readRequest(m, "evtj", "h6vY", rfc5769::kShortTermPassword, false, &prio, &controlling, &tb, &use));
    EXPECT_FALSE(use);
    EXPECT_FALSE(controlling);
    EXPECT_EQ(0x932ff9b151263b36ull, tb);

    // Response: an address slipped in after the integrity does not replace the signed one.
    m = stun_compose::Message(rfc5769::ResponseIpv4())
            .Cut(8)
            .Address(STUN_ATTR_XOR_MAPPED_ADDRESS, {203, 0, 113, 9}, 9999, kTransaction)
            .Fingerprint()
            .Done();
    byte addr[16];
    u16 port = 0;
    ASSERT_TRUE(IceStun::readResponse(m.data(), (int)m.size(), rfc5769::kShortTermPassword, kTransaction, addr, &port,
                                      false));
    EXPECT_EQ(32853, port);
    EXPECT_EQ(192, addr[12]);
}

using stun_compose::Message;

const char kPassword[] = "VOkJxbRl1RmTxUk/WvJxBt";
const Bytes kMapped = {192, 0, 2, 1};

// A check request as a peer writes it, with `extra` attributes before the integrity.
Message checkRequest(const byte* transaction = kTransaction)
{
    Message m(STUN_BINDING_REQUEST, transaction);
    m.Attr(STUN_ATTR_USERNAME, {'e', 'v', 't', 'j', ':', 'h', '6', 'v', 'Y'}).Attr32(STUN_ATTR_PRIORITY, 0x6e0001ff);
    return m;
}

// A success response with XOR-MAPPED-ADDRESS 192.0.2.1 port 32853.
Message successResponse()
{
    Message m(STUN_BINDING_RESPONSE, kTransaction);
    m.Address(STUN_ATTR_XOR_MAPPED_ADDRESS, kMapped, 32853, kTransaction);
    return m;
}

Message errorResponse()
{
    Message m(STUN_BINDING_ERROR, kTransaction);
    m.Attr(STUN_ATTR_ERROR_CODE, {0, 0, 4, 0x57, 'R', 'o', 'l', 'e'});
    return m;
}

const Bytes kSoftware = {'p', 'e', 'e', 'r'};

// Layouts that RFC 5389 section 15.5 and the 4-byte alignment of the length rule out: the
// whole message is refused by each reader.
struct LayoutCase {
    const char* name;
    Bytes request, response, error;
    size_t failedAt; // where the request reader stops
};

std::vector<LayoutCase> layoutCases()
{
    Message request = checkRequest().Integrity(kPassword).Fingerprint();
    Message response = successResponse().Integrity(kPassword).Fingerprint();
    Message error = errorResponse().Integrity(kPassword).Fingerprint();
    size_t end = request.Current().size();
    auto each = [&](auto change) {
        return std::make_tuple(change(Message(request.Current())), change(Message(response.Current())),
                               change(Message(error.Current())));
    };
    std::vector<LayoutCase> out;
    auto add = [&](const char* name, size_t failedAt, auto change) {
        auto [a, b, c] = each(change);
        out.push_back({name, a, b, c, failedAt});
    };
    add("bytes after FINGERPRINT", end, [](Message m) { return m.Raw({0, 0, 0, 0}).Done(); });
    add("attribute after FINGERPRINT", end, [](Message m) { return m.Attr(0x8022, kSoftware).Done(); });
    add("second FINGERPRINT", end, [](Message m) { return m.Fingerprint().Done(); });
    add("length not a multiple of 4", 2, [](Message m) { return m.Cut(8).Attr(0x8022, {'x'}, -1, false).Done(); });
    add("unpadded attribute before FINGERPRINT", 2,
        [](Message m) { return m.Cut(8).Attr(0x8022, {'x'}, -1, false).Fingerprint().Done(); });
    return out;
}

TEST(StunReadLayout, FingerprintLastAndLengthAligned)
{
    for (const LayoutCase& c : layoutCases()) {
        SCOPED_TRACE(c.name);
        for (bool tolerant : {false, true}) {
            EXPECT_EQ(STUN_ERROR_BAD_REQUEST, readRequest(c.request, "evtj", "h6vY", kPassword, tolerant));
            StunRequest parsed;
            Bytes m = c.request;
            EXPECT_EQ(STUN_ERROR_BAD_REQUEST,
                      StunParseRequest(m.data(), (int)m.size(), "evtj", "h6vY", kPassword, tolerant, &parsed));
            EXPECT_EQ(c.failedAt, parsed.failedAt);
            byte addr[16];
            u16 port = 0;
            m = c.response;
            EXPECT_FALSE(IceStun::readResponse(m.data(), (int)m.size(), kPassword, kTransaction, addr, &port, tolerant));
            m = c.error;
            int code = 0;
            EXPECT_FALSE(StunReadErrorResponse(m.data(), (int)m.size(), kTransaction, kPassword, &code, tolerant));
        }
    }
    // The same messages before the change are taken, and so is an attribute between
    // MESSAGE-INTEGRITY and FINGERPRINT (it is ignored).
    EXPECT_EQ(0, readRequest(checkRequest().Integrity(kPassword).Fingerprint().Done(), "evtj", "h6vY", kPassword, false));
    EXPECT_EQ(0, readRequest(checkRequest().Integrity(kPassword).Attr(0x8022, kSoftware).Fingerprint().Done(), "evtj",
                             "h6vY", kPassword, false));
    Bytes m = successResponse().Integrity(kPassword).Fingerprint().Done();
    byte addr[16];
    u16 port = 0;
    EXPECT_TRUE(IceStun::readResponse(m.data(), (int)m.size(), kPassword, kTransaction, addr, &port, false));
    m = errorResponse().Integrity(kPassword).Fingerprint().Done();
    int code = 0;
    EXPECT_TRUE(StunReadErrorResponse(m.data(), (int)m.size(), kTransaction, kPassword, &code, false));
}

TEST(StunReadLayout, ReadersLeaveTheirInputAsItCame)
{
    // Without FINGERPRINT and with an attribute after the integrity, so that a reader that set
    // the length field for its checks would leave it changed.
    Bytes request = checkRequest().Integrity(kPassword).Attr(0x8022, kSoftware).Done();
    Bytes m = request;
    StunRequest parsed;
    ASSERT_EQ(0, StunParseRequest(m.data(), (int)m.size(), "evtj", "h6vY", kPassword, true, &parsed));
    EXPECT_EQ(request, m);
    Bytes response = successResponse().Integrity(kPassword).Fingerprint().Done();
    m = response;
    byte addr[16];
    u16 port;
    ASSERT_TRUE(IceStun::readResponse(m.data(), (int)m.size(), kPassword, kTransaction, addr, &port, true));
    EXPECT_EQ(response, m);
}

// Before the peer's description its part of the user name is unknown: only ours is checked,
// and the integrity still decides.
TEST(StunReadUser, PeerPartUnknown)
{
    struct Case {
        const char* ours;
        const char* password;
        int result;
    } cases[] = {
        {"evtj", kPassword, 0},
        {"evtx", kPassword, STUN_ERROR_UNAUTHORIZED},
        {"evt", kPassword, STUN_ERROR_UNAUTHORIZED},
        {"evtj:h6vY", kPassword, STUN_ERROR_UNAUTHORIZED},
        {"evtj", "wrong", STUN_ERROR_UNAUTHORIZED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ours);
        Bytes m = checkRequest().Integrity(kPassword).Fingerprint().Done();
        StunRequest parsed;
        EXPECT_EQ(c.result, StunParseRequest(m.data(), (int)m.size(), c.ours, nullptr, c.password, true, &parsed));
    }
}

// Comprehension-required attributes (below 0x8000) that the reader does not know.
TEST(StunReadUnknown, RequestsReportTheUnknownTypes)
{
    struct Case {
        const char* name;
        Bytes message;
        const char* password;
        int result;
        std::vector<u16> unknown;
    } cases[] = {
        {"one unknown", checkRequest().Attr(0x0031, {1, 2, 3, 4}).Integrity(kPassword).Fingerprint().Done(), kPassword,
         STUN_ERROR_UNKNOWN_ATTRIBUTE, {0x0031}},
        {"two unknown and an optional one",
         checkRequest().Attr(0x7fff, {}).Attr(0x8031, {9}).Attr(0x0031, {}).Integrity(kPassword).Fingerprint().Done(),
         kPassword, STUN_ERROR_UNKNOWN_ATTRIBUTE, {0x7fff, 0x0031}},
        {"repeated unknown type listed once",
         checkRequest().Attr(0x0031, {}).Attr(0x0031, {}).Integrity(kPassword).Fingerprint().Done(), kPassword,
         STUN_ERROR_UNKNOWN_ATTRIBUTE, {0x0031}},
        {"only optional unknowns", checkRequest().Attr(0x8031, {9}).Attr(0xC057, {0, 1, 0, 0}).Integrity(kPassword).Fingerprint().Done(),
         kPassword, 0, {}},
        {"unknown after the integrity is not covered by it",
         checkRequest().Integrity(kPassword).Attr(0x0031, {}).Fingerprint().Done(), kPassword, 0, {}},
        {"authentication comes first", checkRequest().Attr(0x0031, {}).Integrity(kPassword).Fingerprint().Done(),
         "wrong", STUN_ERROR_UNAUTHORIZED, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, readRequest(c.message, "evtj", "h6vY", c.password, true));
        Bytes m = c.message;
        StunRequest parsed;
        EXPECT_EQ(c.result, StunParseRequest(m.data(), (int)m.size(), "evtj", "h6vY", c.password, true, &parsed));
        EXPECT_EQ(c.unknown, std::vector<u16>(parsed.unknown, parsed.unknown + parsed.unknownCount));
    }
}

TEST(StunReadUnknown, AnswerListsThemInUnknownAttributes)
{
    const u16 types[] = {0x0031, 0x7fff, 0x0002};
    int len = 0;
    Bytes m = take(StunBuildUnknownAttributesResponse(kTransaction, types, 3, "pw", false, &len), len);
    std::vector<Attr> attrs = attributes(m);
    ASSERT_EQ(4u, attrs.size());
    EXPECT_EQ(STUN_ATTR_ERROR_CODE, attrs[0].type);
    EXPECT_EQ(Bytes({0, 0, 4, 20}), Bytes(m.begin() + 24, m.begin() + 28));
    EXPECT_EQ(0, memcmp(m.data() + 28, "Unknown Attribute", 17));
    EXPECT_EQ(STUN_ATTR_UNKNOWN_ATTRIBUTES, attrs[1].type);
    ASSERT_EQ(6, attrs[1].length);
    EXPECT_EQ(Bytes({0x00, 0x31, 0x7f, 0xff, 0x00, 0x02, 0, 0}),
              Bytes(m.begin() + (long)attrs[1].offset + 4, m.begin() + (long)attrs[1].offset + 12));
    EXPECT_EQ(STUN_ATTR_MESSAGE_INTEGRITY, attrs[2].type);
    EXPECT_EQ(STUN_ATTR_FINGERPRINT, attrs[3].type);
    int code = 0;
    EXPECT_TRUE(StunReadErrorResponse(m.data(), len, kTransaction, "pw", &code, false));
    EXPECT_EQ(STUN_ERROR_UNKNOWN_ATTRIBUTE, code);
}

TEST(StunReadUnknown, ResponsesCarryingThemAreDiscarded)
{
    struct Case {
        const char* name;
        Bytes message;
        bool accepted;
    } cases[] = {
        {"success, unknown before integrity",
         successResponse().Attr(0x0031, {}).Integrity(kPassword).Fingerprint().Done(), false},
        {"success, unknown after integrity", successResponse().Integrity(kPassword).Attr(0x0031, {}).Fingerprint().Done(),
         true},
        {"success, optional unknown", successResponse().Attr(0x8031, {}).Integrity(kPassword).Fingerprint().Done(), true},
        {"error, unknown after the code", errorResponse().Attr(0x0031, {}).Integrity(kPassword).Fingerprint().Done(),
         false},
        {"error, unknown before the code",
         Message(STUN_BINDING_ERROR, kTransaction).Attr(0x0031, {}).Attr(STUN_ATTR_ERROR_CODE, {0, 0, 4, 0}).Integrity(kPassword).Fingerprint().Done(),
         false},
        {"error, optional unknown", errorResponse().Attr(0x8031, {}).Integrity(kPassword).Fingerprint().Done(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes m = c.message;
        if (GetBe16(m.data()) == STUN_BINDING_RESPONSE) {
            byte addr[16];
            u16 port = 0;
            EXPECT_EQ(c.accepted, IceStun::readResponse(m.data(), (int)m.size(), kPassword, kTransaction, addr, &port, true));
        }
        else {
            int code = 0;
            EXPECT_EQ(c.accepted, StunReadErrorResponse(m.data(), (int)m.size(), kTransaction, kPassword, &code, true));
        }
    }
}

TEST(StunRead, MagicCookieOnlyWithoutTolerance)
{
    // The older draft's 16-byte transaction ids carry no cookie; only the tolerant reader that
    // legacy peers need takes them.
    byte legacy[16];
    memcpy(legacy, kTransaction, 16);
    legacy[0] = 0x01;
    Bytes m = checkRequest(legacy).Integrity(kPassword).Fingerprint().Done();
    EXPECT_EQ(STUN_ERROR_BAD_REQUEST, readRequest(m, "evtj", "h6vY", kPassword, false));
    EXPECT_EQ(0, readRequest(m, "evtj", "h6vY", kPassword, true));
}

TEST(StunRead, FirstMappedAddressCounts)
{
    const Bytes other = {203, 0, 113, 9};
    struct Case {
        const char* name;
        Message message;
    } cases[] = {
        {"two XOR-MAPPED-ADDRESS",
         Message(STUN_BINDING_RESPONSE, kTransaction)
             .Address(STUN_ATTR_XOR_MAPPED_ADDRESS, kMapped, 32853, kTransaction)
             .Address(STUN_ATTR_XOR_MAPPED_ADDRESS, other, 9999, kTransaction)},
        {"MAPPED-ADDRESS after XOR-MAPPED-ADDRESS",
         Message(STUN_BINDING_RESPONSE, kTransaction)
             .Address(STUN_ATTR_XOR_MAPPED_ADDRESS, kMapped, 32853, kTransaction)
             .Address(STUN_ATTR_MAPPED_ADDRESS, other, 9999)},
        {"MAPPED-ADDRESS before XOR-MAPPED-ADDRESS",
         Message(STUN_BINDING_RESPONSE, kTransaction)
             .Address(STUN_ATTR_MAPPED_ADDRESS, other, 9999)
             .Address(STUN_ATTR_XOR_MAPPED_ADDRESS, kMapped, 32853, kTransaction)},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes m = c.message.Integrity(kPassword).Fingerprint().Done();
        byte addr[16];
        u16 port = 0;
        ASSERT_TRUE(IceStun::readResponse(m.data(), (int)m.size(), kPassword, kTransaction, addr, &port, false));
        EXPECT_EQ(32853, port);
        EXPECT_EQ(Bytes(kMapped), Bytes(addr + 12, addr + 16));
    }
}

TEST(StunBuild, BindingRequest)
{
    int len = 0;
    Bytes m = take(StunBuildBindingRequest(kTransaction, &len), len);
    ASSERT_EQ(28, len);
    EXPECT_EQ(Bytes({0x00, 0x01, 0x00, 0x08}), Bytes(m.begin(), m.begin() + 4));
    EXPECT_EQ(0, memcmp(m.data() + 4, kTransaction, 16));
    EXPECT_EQ(Bytes({0x80, 0x28, 0x00, 0x04}), Bytes(m.begin() + 20, m.begin() + 24));
    EXPECT_EQ(stun_compose::Crc32(Bytes(m.begin(), m.begin() + 20)) ^ 0x5354554Eu, GetBe32(m.data() + 24));
    EXPECT_TRUE(StunIsBindingMessage(m.data(), len));
}

TEST(StunBuild, NewTransactionIdCarriesTheCookie)
{
    byte a[16], b[16];
    StunNewTransactionId(a);
    StunNewTransactionId(b);
    EXPECT_EQ(STUN_MAGIC_COOKIE, GetBe32(a));
    EXPECT_NE(0, memcmp(a + 4, b + 4, 12));
}

TEST(StunBuild, CheckRequestAttributesAndRoundTrip)
{
    struct Case {
        bool useCandidate, controlling, legacy;
        uint16_t roleAttr;
    } cases[] = {
        {true, true, false, STUN_ATTR_USE_CANDIDATE},
        {false, true, false, STUN_ATTR_ICE_CONTROLLING},
        {false, false, false, STUN_ATTR_ICE_CONTROLLED},
        {true, false, true, STUN_ATTR_USE_CANDIDATE},
        {false, true, true, STUN_ATTR_ICE_CONTROLLING},
    };
    for (auto& c : cases) {
        int len;
        Bytes m = take(StunBuildCheckRequest(kTransaction, "efgh", "abcd", "secretpw", 0x7e7f00ff, c.controlling,
                                             0x0102030405060708ull, c.useCandidate, c.legacy, &len),
                       len);
        std::vector<Attr> attrs = attributes(m);
        std::vector<uint16_t> types;
        for (auto& a : attrs) types.push_back(a.type);
        EXPECT_EQ(std::vector<uint16_t>({STUN_ATTR_USERNAME, STUN_ATTR_PRIORITY, c.roleAttr,
                                         STUN_ATTR_MESSAGE_INTEGRITY, STUN_ATTR_FINGERPRINT}),
                  types);
        EXPECT_EQ((size_t)len, find(m, STUN_ATTR_MESSAGE_INTEGRITY).offset + 32);
        EXPECT_TRUE(StunIsBindingMessage(m.data(), len));

        // The receiver expects its own fragment first: "abcd:efgh".
        u32 prio;
        bool controlling, use;
        u64 tie;
        EXPECT_EQ(0, readRequest(m, "abcd", "efgh", "secretpw", c.legacy, &prio, &controlling, &tie, &use));
        EXPECT_EQ(0x7e7f00ffu, prio);
        EXPECT_EQ(c.useCandidate, use);
        if (!c.useCandidate) {
            EXPECT_EQ(c.controlling, controlling);
            EXPECT_EQ(0x0102030405060708ull, tie);
        }
        EXPECT_EQ(STUN_ERROR_UNAUTHORIZED, readRequest(m, "abcd", "efgh", "otherpw", c.legacy));
    }
}

TEST(StunBuild, UsernameLengthByMode)
{
    int len;
    Bytes standard = take(StunBuildCheckRequest(kTransaction, "efgh", "abcd", "pw", 1, true, 1, false, false, &len), len);
    Bytes legacy = take(StunBuildCheckRequest(kTransaction, "efgh", "abcd", "pw", 1, true, 1, false, true, &len), len);
    Bytes expect = {0x00, 0x06, 0x00, 0x09, 'a', 'b', 'c', 'd', ':', 'e', 'f', 'g', 'h', 0, 0, 0};
    EXPECT_EQ(expect, Bytes(standard.begin() + 20, standard.begin() + 36));
    expect[3] = 12;
    EXPECT_EQ(expect, Bytes(legacy.begin() + 20, legacy.begin() + 36));
}

TEST(StunBuild, IntegrityInputByMode)
{
    // MESSAGE-INTEGRITY offset = 20 + USERNAME attribute + 8 + 12: a 20-byte value puts it at
    // 64, a 24-byte value at 68. OpenSSL computes the expected HMAC.
    struct Case {
        const char* remote;
        bool legacy;
        size_t offset;
        size_t hmacLen;
    } cases[] = {
        {"abcdefghi", false, 64, 64}, {"abcdefghi", true, 64, 64},
        {"abcdefghijklm", false, 68, 68}, {"abcdefghijklm", true, 68, 128},
    };
    for (auto& c : cases) {
        int len;
        Bytes m = take(StunBuildCheckRequest(kTransaction, "0123456789", c.remote, "key", 5, true, 9, false, c.legacy,
                                             &len),
                       len);
        ASSERT_EQ(c.offset, find(m, STUN_ATTR_MESSAGE_INTEGRITY).offset);
        Bytes input(m.begin(), m.begin() + (long)c.offset);
        input.resize(c.hmacLen, 0);
        uint16_t lengthField = (uint16_t)(c.offset - 20 + (c.legacy ? 32 : 24));
        EXPECT_EQ(opensslHmac(input, lengthField, "key"),
                  Bytes(m.begin() + (long)c.offset + 4, m.begin() + (long)c.offset + 24));
    }
}

TEST(StunBuild, SuccessResponseAddresses)
{
    byte addr[16];
    mapped4(addr, 192, 0, 2, 1);
    int len;
    Bytes m = take(StunBuildCheckResponse(kTransaction, nullptr, addr, 5000, false, nullptr, nullptr, &len), len);
    EXPECT_EQ(Bytes({0x00, 0x01, 0x00, 0x08, 0x00, 0x01, 0x13, 0x88, 0xC0, 0x00, 0x02, 0x01}),
              Bytes(m.begin() + 20, m.begin() + 32));
    EXPECT_EQ(Bytes({0x00, 0x20, 0x00, 0x08, 0x00, 0x01, 0x32, 0x9A, 0xE1, 0x12, 0xA6, 0x43}),
              Bytes(m.begin() + 32, m.begin() + 44));
    // No password: no MESSAGE-INTEGRITY, FINGERPRINT last.
    ASSERT_EQ(52, len);
    EXPECT_EQ(STUN_ATTR_FINGERPRINT, GetBe16(m.data() + 44));

    // With user fragments and a password, read back in both modes.
    for (bool legacy : {false, true}) {
        m = take(StunBuildCheckResponse(kTransaction, "pw", addr, 5000, legacy, "loc", "rem", &len), len);
        Attr user = find(m, STUN_ATTR_USERNAME);
        ASSERT_TRUE(user.type);
        EXPECT_EQ(0, memcmp(m.data() + user.offset + 4, "rem:loc", 7));
        EXPECT_EQ(legacy ? 8 : 7, user.length);
        byte out[16];
        u16 port = 0;
        EXPECT_TRUE(IceStun::readResponse(m.data(), len, "pw", kTransaction, out, &port, legacy));
        EXPECT_EQ(0, memcmp(out, addr, 16));
        EXPECT_EQ(5000, port);
    }
}

TEST(StunBuild, ErrorResponses)
{
    struct Case {
        int code;
        uint16_t length;
        const char* phrase;
    } cases[] = {
        {STUN_ERROR_ROLE_CONFLICT, 17, "Role Conflict"},
        {STUN_ERROR_BAD_REQUEST, 15, "Bad Request"},
        {STUN_ERROR_UNAUTHORIZED, 16, "Unauthorized"},
        {0x0500, 4, ""},
    };
    for (auto& c : cases) {
        int len;
        Bytes m = take(StunBuildErrorResponse(kTransaction, c.code, "pw", false, &len), len);
        EXPECT_EQ(STUN_ATTR_ERROR_CODE, GetBe16(m.data() + 20));
        EXPECT_EQ(c.length, GetBe16(m.data() + 22));
        EXPECT_EQ(c.code, GetBe16(m.data() + 26));
        EXPECT_EQ(0, memcmp(m.data() + 28, c.phrase, strlen(c.phrase)));
        int pad = (4 - c.length % 4) % 4;
        for (int i = 0; i < pad; i++) EXPECT_EQ(0, m[24 + c.length + (size_t)i]);
        EXPECT_STREQ(c.phrase, StunErrorText(c.code));
        int code = -1;
        EXPECT_TRUE(StunReadErrorResponse(m.data(), len, kTransaction, "pw", &code, false));
        EXPECT_EQ(c.code, code);
        EXPECT_STREQ("Error", StunMessageClassName(m.data()));
    }
}

TEST(StunRead, ToleratesOlderIntegrityOnlyWhenAsked)
{
    // A standard request whose MESSAGE-INTEGRITY is recomputed over a 64-byte zero-filled input.
    int len;
    Bytes m = take(StunBuildCheckRequest(kTransaction, "efgh", "abcd", "pw", 1, true, 2, false, false, &len), len);
    size_t mi = find(m, STUN_ATTR_MESSAGE_INTEGRITY).offset;
    ASSERT_LT(mi, 64u);
    Bytes input(m.begin(), m.begin() + (long)mi);
    input.resize(64, 0);
    Bytes mac = opensslHmac(input, (uint16_t)(len - 20), "pw");
    memcpy(m.data() + mi + 4, mac.data(), 20);
    m = stun_compose::Message(m).Cut(8).Fingerprint().Done();

    EXPECT_EQ(STUN_ERROR_UNAUTHORIZED, readRequest(m, "abcd", "efgh", "pw", false));
    EXPECT_EQ(0, readRequest(m, "abcd", "efgh", "pw", true));
}

TEST(StunRead, RequestWithoutUsernameOrIntegrityIsMalformed)
{
    int len;
    Bytes m = take(StunBuildBindingRequest(kTransaction, &len), len);
    EXPECT_EQ(STUN_ERROR_BAD_REQUEST, readRequest(m, "a", "b", "pw", false));

    // Wrong FINGERPRINT: malformed.
    m = take(StunBuildCheckRequest(kTransaction, "b", "a", "pw", 1, true, 2, false, false, &len), len);
    m[len - 1] ^= 1;
    EXPECT_EQ(STUN_ERROR_BAD_REQUEST, readRequest(m, "a", "b", "pw", false));
}

TEST(StunRead, VersionAttributeIsRead)
{
    // USERNAME, version 0x8070, MESSAGE-INTEGRITY, FINGERPRINT.
    Bytes m = Message(STUN_BINDING_REQUEST, kTransaction)
                  .Attr(STUN_ATTR_USERNAME, {'a', ':', 'b'})
                  .Attr32(STUN_ATTR_VERSION, 7)
                  .Integrity("pw")
                  .Fingerprint()
                  .Done();
    byte t[16];
    u32 prio = 0, version = 0;
    bool c, u;
    u64 tie;
    EXPECT_EQ(0, StunReadRequest(m.data(), (int)m.size(), "a", "b", "pw", t, &prio, &c, &tie, &u, false, &version));
    EXPECT_EQ(7u, version);
}

TEST(StunRead, ResponseFingerprintRules)
{
    byte addr[16];
    mapped4(addr, 10, 1, 2, 3);
    int len;
    Bytes m = take(StunBuildCheckResponse(kTransaction, nullptr, addr, 4000, false, nullptr, nullptr, &len), len);
    // Drop the FINGERPRINT.
    m = Message(m).Cut(8).Done();
    byte out[16];
    u16 port = 0;
    Bytes copy = m;
    EXPECT_TRUE(IceStun::readResponse(copy.data(), (int)copy.size(), nullptr, kTransaction, out, &port, false));
    EXPECT_EQ(4000, port);
    copy = m;
    EXPECT_FALSE(IceStun::readResponse(copy.data(), (int)copy.size(), "pw", kTransaction, out, &port, false));

    // A null address or port 0 is not usable.
    byte zero[16];
    mapped4(zero, 0, 0, 0, 0);
    m = take(StunBuildCheckResponse(kTransaction, nullptr, zero, 4000, false, nullptr, nullptr, &len), len);
    EXPECT_FALSE(IceStun::readResponse(m.data(), len, nullptr, kTransaction, out, &port, false));
    m = take(StunBuildCheckResponse(kTransaction, nullptr, addr, 0, false, nullptr, nullptr, &len), len);
    EXPECT_FALSE(IceStun::readResponse(m.data(), len, nullptr, kTransaction, out, &port, false));
}

TEST(StunRead, ErrorCodeBeforeIntegrityIsAcceptedUnchecked)
{
    int len;
    Bytes m = take(StunBuildErrorResponse(kTransaction, STUN_ERROR_ROLE_CONFLICT, "pw", false, &len), len);
    m[len - 12] ^= 0xFF; // inside MESSAGE-INTEGRITY
    int code = 0;
    EXPECT_TRUE(StunReadErrorResponse(m.data(), len, kTransaction, "other", &code, false));
    EXPECT_EQ(STUN_ERROR_ROLE_CONFLICT, code);

    // FINGERPRINT or a failing MESSAGE-INTEGRITY before ERROR-CODE: rejected.
    m = Message(STUN_BINDING_ERROR, kTransaction)
            .Attr32(STUN_ATTR_FINGERPRINT, 0)
            .Attr(STUN_ATTR_ERROR_CODE, {0, 0, 4, 0})
            .Done();
    EXPECT_FALSE(StunReadErrorResponse(m.data(), (int)m.size(), kTransaction, nullptr, &code, false));
    EXPECT_EQ(0, code);
}

TEST(StunRead, QuickBindingTest)
{
    int len;
    Bytes m = take(StunBuildBindingRequest(kTransaction, &len), len);
    struct Case {
        const char* what;
        Bytes msg;
        bool ok;
    } cases[] = {
        {"request", m, true},
        {"sample", rfc5769::Request(), true},
        {"long-term sample without fingerprint", rfc5769::LongTermRequest(), true},
        {"too short", Bytes(m.begin(), m.begin() + 7), false},
        {"length field wrong", Bytes(m.begin(), m.begin() + 24), false},
        {"length not a multiple of 4", Message(m).Cut(8).Attr(0x8022, {'x'}, -1, false).Done(), false},
    };
    for (auto& c : cases) EXPECT_EQ(c.ok, StunIsBindingMessage(c.msg.data(), (int)c.msg.size())) << c.what;
    Bytes bad = m;
    bad[0] = 0x00;
    bad[1] = 0x03;
    EXPECT_FALSE(StunIsBindingMessage(bad.data(), (int)bad.size()));
    bad = m;
    bad[23] = 8; // FINGERPRINT with length 8
    EXPECT_FALSE(StunIsBindingMessage(bad.data(), (int)bad.size()));
    EXPECT_FALSE(StunIsBindingMessage(nullptr, 28));
}

TEST(StunRead, AttributesRunningPastTheMessage)
{
    // Every truncation of valid messages, with the length field made consistent, is refused
    // without reading past the end (the sanitizer watches the exact-size copies).
    Bytes sources[] = {rfc5769::Request(), rfc5769::ResponseIpv4()};
    for (auto& src : sources) {
        for (size_t n = 0; n < src.size(); n++) {
            byte* m = (byte*)malloc(n ? n : 1);
            memcpy(m, src.data(), n);
            if (n >= 4) PutBe16(m + 2, (u16)(n - 20));
            byte t[16], addr[16];
            u32 prio;
            bool c, u;
            u64 tie;
            u16 port;
            int code;
            // Cut right before its FINGERPRINT the request is still complete.
            int r = StunReadRequest(m, (int)n, "evtj", "h6vY", rfc5769::kShortTermPassword, t, &prio, &c, &tie, &u,
                                    true, nullptr);
            if (&src == &sources[0] && n == src.size() - 8) EXPECT_EQ(0, r);
            else EXPECT_NE(0, r) << n;
            EXPECT_FALSE(IceStun::readResponse(m, (int)n, rfc5769::kShortTermPassword, kTransaction, addr, &port, true));
            EXPECT_FALSE(StunReadErrorResponse(m, (int)n, kTransaction, nullptr, &code, true));
            free(m);
        }
    }
}

TEST(StunBuild, LongFragmentsFitTheirBuffers)
{
    std::string a(256, 'x'), b(256, 'y');
    for (bool legacy : {false, true}) {
        int len;
        Bytes m = take(StunBuildCheckRequest(kTransaction, a.c_str(), b.c_str(), "pw", 1, false, 2, false, legacy, &len), len);
        EXPECT_EQ(0, readRequest(m, b.c_str(), a.c_str(), "pw", legacy));
        byte addr[16];
        mapped4(addr, 1, 2, 3, 4);
        m = take(StunBuildCheckResponse(kTransaction, "pw", addr, 9, legacy, a.c_str(), b.c_str(), &len), len);
        u16 port;
        byte out[16];
        EXPECT_TRUE(IceStun::readResponse(m.data(), len, "pw", kTransaction, out, &port, legacy));
    }
}

TEST(StunNames, MessageClassNames)
{
    byte t[2][2] = {{0x00, 0x01}, {0x01, 0x01}};
    EXPECT_STREQ("Request", StunMessageClassName(t[0]));
    EXPECT_STREQ("Response", StunMessageClassName(t[1]));
    byte u[2] = {0x00, 0x03};
    EXPECT_STREQ("Unknown", StunMessageClassName(u));
    EXPECT_STREQ("", StunErrorText(0x0402));
}

} // namespace
