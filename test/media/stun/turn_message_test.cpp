#include "media/stun/turn_message.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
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
using stun_compose::Message;

const byte kTransaction[16] = {0x21, 0x12, 0xa4, 0x42, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};


Bytes md5(const std::string& s)
{
    Bytes out(16);
    unsigned n = 0;
    EVP_Digest(s.data(), s.size(), out.data(), &n, EVP_md5(), nullptr);
    return out;
}

std::vector<uint16_t> attributeTypes(const Bytes& m)
{
    std::vector<uint16_t> out;
    for (size_t o = 20; o + 4 <= m.size(); o += 4 + ((m[o + 2] << 8 | m[o + 3]) + 3) / 4 * 4)
        out.push_back((uint16_t)(m[o] << 8 | m[o + 1]));
    return out;
}

// A MESSAGE-INTEGRITY that ends the message, checked with OpenSSL.
bool integrityOk(const Bytes& m, const byte key[16])
{
    if (m.size() < 44 || attributeTypes(m).back() != STUN_ATTR_MESSAGE_INTEGRITY) return false;
    size_t o = m.size() - 24;
    Bytes input(m.begin(), m.begin() + (long)o);
    input[2] = (uint8_t)((m.size() - 20) >> 8);
    input[3] = (uint8_t)(m.size() - 20);
    uint8_t mac[20];
    unsigned n = 0;
    HMAC(EVP_sha1(), key, 16, input.data(), input.size(), mac, &n);
    return memcmp(mac, m.data() + o + 4, 20) == 0;
}

// An answer as a server would write it; integrity with the long-term key when key is given.
Bytes finish(Message m, const byte* key = nullptr)
{
    if (key) m.Integrity(std::string((const char*)key, 16));
    return m.Done();
}

Bytes errorCode(int code, const char* phrase)
{
    Bytes v = {0, 0, (uint8_t)(code >> 8), (uint8_t)code};
    v.insert(v.end(), phrase, phrase + strlen(phrase));
    return v;
}

TEST(TurnKey, LongTermKeyOfTheRfc5769Sample)
{
    const char* user = "\xe3\x83\x9e\xe3\x83\x88\xe3\x83\xaa\xe3\x83\x83\xe3\x82\xaf\xe3\x82\xb9";
    byte key[16];
    TurnLongTermKey(key, user, (int)strlen(user), "example.org", 11, "TheMatrIX", 9);
    EXPECT_EQ(md5(std::string(user) + ":example.org:TheMatrIX"), Bytes(key, key + 16));
    Bytes m = rfc5769::LongTermRequest();
    EXPECT_TRUE(integrityOk(m, key));
    key[0] ^= 1;
    EXPECT_FALSE(integrityOk(m, key));
}

TEST(TurnKey, JoinsWithExactlyTwoColons)
{
    byte key[16];
    TurnLongTermKey(key, "u", 1, "r", 1, "p", 1);
    EXPECT_EQ(md5("u:r:p"), Bytes(key, key + 16));
}

TEST(TurnBuild, FirstAllocateOfAnRtpClient)
{
    int len;
    Bytes m = take(TurnBuildAllocateRequest(kTransaction, "user", nullptr, nullptr, nullptr, 0x11000180, 600, nullptr, &len), len);
    ASSERT_EQ(36, len);
    EXPECT_EQ(Bytes({0x00, 0x03, 0x00, 0x10}), Bytes(m.begin(), m.begin() + 4));
    EXPECT_EQ(Bytes({0x00, 0x19, 0x00, 0x04, 0x11, 0, 0, 0, 0x00, 0x18, 0x00, 0x01, 0x80, 0, 0, 0}),
              Bytes(m.begin() + 20, m.end()));
    EXPECT_STREQ("Allocate Request", TurnMessageName(m.data()));
}

TEST(TurnBuild, AllocateOptionsAndCredentials)
{
    byte token[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    int len;
    Bytes m = take(TurnBuildAllocateRequest(kTransaction, "alice", "secret", "example.org", "nonce-1", 0x11000F80, 600,
                                            token, &len),
                   len);
    EXPECT_EQ(std::vector<uint16_t>({TURN_ATTR_REQUESTED_TRANSPORT, TURN_ATTR_LIFETIME, TURN_ATTR_EVEN_PORT,
                                     TURN_ATTR_RESERVATION_TOKEN, TURN_ATTR_DONT_FRAGMENT, STUN_ATTR_USERNAME,
                                     TURN_ATTR_REALM, TURN_ATTR_NONCE, STUN_ATTR_MESSAGE_INTEGRITY}),
              attributeTypes(m));
    EXPECT_EQ(len - 20, GetBe16(m.data() + 2));
    byte key[16];
    TurnLongTermKey(key, "alice", 5, "example.org", 11, "secret", 6);
    EXPECT_TRUE(integrityOk(m, key));
}

TEST(TurnBuild, RefreshLifetimeOnlyWithItsFlag)
{
    int len;
    Bytes m = take(TurnBuildRefreshRequest(kTransaction, "u", "p", "r", "n", TURN_FLAG_LIFETIME, 0, &len), len);
    EXPECT_EQ(std::vector<uint16_t>({TURN_ATTR_LIFETIME, STUN_ATTR_USERNAME, TURN_ATTR_REALM, TURN_ATTR_NONCE,
                                     STUN_ATTR_MESSAGE_INTEGRITY}),
              attributeTypes(m));
    EXPECT_EQ(Bytes({0x00, 0x0D, 0x00, 0x04, 0, 0, 0, 0}), Bytes(m.begin() + 20, m.begin() + 28));
    m = take(TurnBuildRefreshRequest(kTransaction, "u", "p", "r", "n", 0, 0, &len), len);
    EXPECT_EQ(std::vector<uint16_t>({STUN_ATTR_USERNAME, TURN_ATTR_REALM, TURN_ATTR_NONCE, STUN_ATTR_MESSAGE_INTEGRITY}),
              attributeTypes(m));
}

TEST(TurnBuild, ChannelBindCarriesTheChannelInTheTransaction)
{
    byte peer[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 192, 0, 2, 1};
    int len;
    Bytes m = take(TurnBuildChannelBindRequest(kTransaction, "u", "p", "r", "n", 0x4001, peer, 5000, &len), len);
    EXPECT_EQ(0x40, m[18]);
    EXPECT_EQ(0x01, m[19]);
    EXPECT_EQ(0, memcmp(m.data() + 4, kTransaction, 14));
    EXPECT_EQ(Bytes({0x00, 0x0C, 0x00, 0x04, 0x40, 0x01, 0, 0}), Bytes(m.begin() + 20, m.begin() + 28));
    EXPECT_EQ(Bytes({0x00, 0x12, 0x00, 0x08, 0x00, 0x01, 0x32, 0x9A, 0xE1, 0x12, 0xA6, 0x43}),
              Bytes(m.begin() + 28, m.begin() + 40));

    // IPv6 peers are XORed with the transaction value as sent, channel included.
    byte peer6[16] = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    m = take(TurnBuildChannelBindRequest(kTransaction, "u", "p", "r", "n", 0x4001, peer6, 5000, &len), len);
    EXPECT_EQ(20, GetBe16(m.data() + 30));
    for (int i = 0; i < 16; i++) EXPECT_EQ(peer6[i] ^ m[4 + (size_t)i], m[36 + (size_t)i]) << i;

    // The answer is matched on bytes 4 to 17 and names the channel.
    byte t[16];
    memcpy(t, m.data() + 4, 16);
    Bytes ok = finish(Message(0x0109, t));
    byte expected[16];
    memcpy(expected, kTransaction, 16);
    u16 channel = 0;
    u32 flags = 0;
    int code = 0;
    char *realm = nullptr, *nonce = nullptr;
    EXPECT_TRUE(TurnReadChannelBindResponse(ok.data(), (int)ok.size(), "u", "p", expected, &realm, &nonce, &channel,
                                            &flags, &code));
    EXPECT_EQ(0x4001, channel);
    expected[13] ^= 1;
    EXPECT_FALSE(TurnReadChannelBindResponse(ok.data(), (int)ok.size(), "u", "p", expected, &realm, &nonce, &channel,
                                             &flags, &code));
}

TEST(TurnRead, UnauthorizedStoresRealmAndNonce)
{
    Bytes m = finish(Message(0x0113, kTransaction)
                         .Attr(STUN_ATTR_ERROR_CODE, errorCode(TURN_CODE(401), "Unauthorized"))
                         .Attr(TURN_ATTR_REALM, {'e', 'x', 'a', 'm', 'p', 'l', 'e', '.', 'o', 'r', 'g'})
                         .Attr(TURN_ATTR_NONCE, {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}));
    char* realm = strdup("old");
    char* nonce = nullptr;
    u32 flags = 0, lifetime = 0;
    int code = 0;
    byte relayed[16], mapped[16], token[8], alt[16];
    u16 rp, mp, ap;
    ASSERT_TRUE(TurnReadAllocateResponse(m.data(), (int)m.size(), "u", nullptr, kTransaction, &realm, &nonce, &flags,
                                         &code, &lifetime, relayed, &rp, mapped, &mp, token, alt, &ap));
    EXPECT_EQ((u32)(TURN_IS_ERROR | TURN_HAS_ERROR_CODE | TURN_HAS_REALM | TURN_HAS_NONCE), flags);
    EXPECT_EQ(0x0401, code);
    EXPECT_STREQ("example.org", realm);
    EXPECT_STREQ("abcdefgh", nonce);
    EXPECT_STREQ("Unauthorized", TurnErrorText(code));
    EXPECT_STREQ("Allocate Result", TurnMessageName(m.data()));

    // The next request carries them.
    int len;
    Bytes req = take(TurnBuildAllocateRequest(kTransaction, "u", "p", realm, nonce, 0x11000000, 0, nullptr, &len), len);
    EXPECT_NE(req.end(), std::search(req.begin(), req.end(), nonce, nonce + 8));
    free(realm);
    free(nonce);
}

TEST(TurnRead, ShortErrorCodeIsIgnored)
{
    Bytes m = finish(Message(0x0114, kTransaction).Attr(STUN_ATTR_ERROR_CODE, errorCode(TURN_CODE(438), "")));
    u32 flags = 0, lifetime = 0;
    int code = -1;
    char *realm = nullptr, *nonce = nullptr;
    ASSERT_TRUE(TurnReadRefreshResponse(m.data(), (int)m.size(), "u", "p", kTransaction, &realm, &nonce, &flags, &code,
                                        &lifetime));
    EXPECT_EQ(-1, code);
    EXPECT_EQ((u32)TURN_IS_ERROR, flags);
}

TEST(TurnRead, AllocateSuccessWithIntegrity)
{
    byte key[16];
    TurnLongTermKey(key, "u", 1, "realm", 5, "p", 1);
    byte relayed4[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 127, 0, 0, 1};
    byte mapped6[16] = {0x20, 0x01, 0x0d, 0xb8, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    byte alt4[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 10, 0, 0, 9};
    byte token[8] = {8, 7, 6, 5, 4, 3, 2, 1};
    Bytes good = finish(Message(0x0103, kTransaction)
                            .Address(TURN_ATTR_XOR_RELAYED_ADDRESS, Bytes(relayed4 + 12, relayed4 + 16), 50000, kTransaction)
                            .Address(STUN_ATTR_XOR_MAPPED_ADDRESS, Bytes(mapped6, mapped6 + 16), 40000, kTransaction)
                            .Attr32(TURN_ATTR_LIFETIME, 600)
                            .Attr(TURN_ATTR_RESERVATION_TOKEN, Bytes(token, token + 8))
                            .Address(TURN_ATTR_ALTERNATE_SERVER, Bytes(alt4 + 12, alt4 + 16), 3478),
                        key);

    for (size_t flip = 0; flip <= good.size(); flip++) {
        Bytes m = good;
        if (flip < good.size()) m[flip] ^= 0x01;
        char* realm = strdup("realm");
        char* nonce = nullptr;
        u32 flags = 0, lifetime = 0;
        int code = 0;
        byte relayed[16] = {}, mapped[16] = {}, tok[8] = {}, alt[16] = {};
        u16 rp = 0, mp = 0, ap = 0;
        bool ok = TurnReadAllocateResponse(m.data(), (int)m.size(), "u", "p", kTransaction, &realm, &nonce, &flags,
                                           &code, &lifetime, relayed, &rp, mapped, &mp, tok, alt, &ap);
        free(realm);
        free(nonce);
        if (flip < good.size()) {
            // Any change fails the header checks or the integrity, except the one that turns the
            // integrity's type into ERROR-CODE (0x0009): an answer without MESSAGE-INTEGRITY is
            // accepted, and not flagged as carrying one. Its other type byte makes 0x0108,
            // unknown and comprehension-required.
            bool integrityType = flip == good.size() - 23;
            EXPECT_EQ(integrityType, ok) << "byte " << flip;
            if (ok) {
                EXPECT_FALSE(flags & TURN_HAS_INTEGRITY);
            }
            continue;
        }
        ASSERT_TRUE(ok);
        EXPECT_EQ((u32)(TURN_HAS_RELAYED_ADDRESS | TURN_HAS_MAPPED_ADDRESS | TURN_HAS_LIFETIME |
                        TURN_HAS_RESERVATION_TOKEN | TURN_HAS_ALTERNATE_SERVER | TURN_HAS_INTEGRITY),
                  flags);
        EXPECT_EQ(0, memcmp(relayed, relayed4, 16));
        EXPECT_EQ(50000, rp);
        EXPECT_EQ(0, memcmp(mapped, mapped6, 16));
        EXPECT_EQ(40000, mp);
        EXPECT_EQ(600u, lifetime);
        EXPECT_EQ(0, memcmp(tok, token, 8));
        EXPECT_EQ(0, memcmp(alt, alt4, 16));
        EXPECT_EQ(3478, ap);
    }
}

TEST(TurnRead, HeaderChecks)
{
    Bytes empty = finish(Message(0x0104, kTransaction));
    char *realm = nullptr, *nonce = nullptr;
    u32 flags = 0, lifetime = 0;
    int code = 0;
    Bytes m = empty;
    EXPECT_TRUE(TurnReadRefreshResponse(m.data(), 20, "u", "p", kTransaction, &realm, &nonce, &flags, &code, &lifetime));
    EXPECT_EQ(0u, flags);
    // Wrong method, wrong length field, other transaction, too short.
    byte other[16];
    memcpy(other, kTransaction, 16);
    other[15] ^= 1;
    EXPECT_FALSE(TurnReadRefreshResponse(m.data(), 20, "u", "p", other, &realm, &nonce, &flags, &code, &lifetime));
    m[1] = 0x03;
    EXPECT_FALSE(TurnReadRefreshResponse(m.data(), 20, "u", "p", kTransaction, &realm, &nonce, &flags, &code, &lifetime));
    m = empty;
    m.push_back(0);
    EXPECT_FALSE(TurnReadRefreshResponse(m.data(), 21, "u", "p", kTransaction, &realm, &nonce, &flags, &code, &lifetime));
    EXPECT_FALSE(TurnReadRefreshResponse(m.data(), 19, "u", "p", kTransaction, &realm, &nonce, &flags, &code, &lifetime));

    // An attribute whose value runs past the message.
    m = finish(Message(0x0104, kTransaction).Attr(TURN_ATTR_LIFETIME, {0, 0, 0, 5}, 8));
    EXPECT_FALSE(TurnReadRefreshResponse(m.data(), (int)m.size(), "u", "p", kTransaction, &realm, &nonce, &flags, &code,
                                         &lifetime));
}

TEST(TurnRead, UnknownAttributesAndLayout)
{
    // An answer with a comprehension-required attribute the reader does not know is void, and
    // so is one with anything after FINGERPRINT or a length that is not a multiple of 4.
    byte key[16];
    TurnLongTermKey(key, "u", 1, "realm", 5, "p", 1);
    auto answer = [&]() { return Message(0x0104, kTransaction).Attr32(TURN_ATTR_LIFETIME, 600); };
    struct Case {
        const char* name;
        Bytes message;
        bool accepted;
    } cases[] = {
        {"plain", finish(answer(), key), true},
        {"optional unknown", finish(answer().Attr(0x8031, {1}), key), true},
        {"required unknown", finish(answer().Attr(0x0031, {1}), key), false},
        {"required unknown after the integrity", answer().Integrity(std::string((const char*)key, 16)).Attr(0x0031, {}).Done(),
         true},
        {"with FINGERPRINT", answer().Integrity(std::string((const char*)key, 16)).Fingerprint().Done(), true},
        {"attribute after FINGERPRINT",
         answer().Integrity(std::string((const char*)key, 16)).Fingerprint().Attr(0x8022, {'x'}).Done(), false},
        {"length not a multiple of 4", answer().Attr(0x8022, {'x'}, -1, false).Done(), false},
    };
    for (const Case& c : cases) {
        Bytes m = c.message;
        char *realm = strdup("realm"), *nonce = nullptr;
        u32 flags = 0, lifetime = 0;
        int code = 0;
        EXPECT_EQ(c.accepted, TurnReadRefreshResponse(m.data(), (int)m.size(), "u", "p", kTransaction, &realm, &nonce,
                                                      &flags, &code, &lifetime))
            << c.name;
        EXPECT_EQ(c.message, m) << c.name << ": the input stays as it came";
        free(realm);
        free(nonce);
    }
}

TEST(TurnNames, MessageNamesAndErrorTexts)
{
    struct Name {
        uint16_t type;
        const char* name;
    } names[] = {
        {0x0003, "Allocate Request"}, {0x0004, "Refresh Request"}, {0x0008, "CreatePermission Request"},
        {0x0009, "ChannelBind Request"}, {0x0016, "Send Indication"}, {0x0017, "Data Indication"},
        {0x0103, "Allocate Response"}, {0x0104, "Refresh Response"}, {0x0108, "CreatePermission Result"},
        {0x0109, "ChannelBind Response"}, {0x0113, "Allocate Result"}, {0x0114, "Refresh Result"},
        {0x0118, "CreatePermission Result"}, {0x0119, "ChannelBind Result"}, {0x0001, "Unknown"},
    };
    for (auto& n : names) {
        byte t[2] = {(byte)(n.type >> 8), (byte)n.type};
        EXPECT_STREQ(n.name, TurnMessageName(t));
    }
    struct Text {
        int code;
        const char* text;
    } texts[] = {
        {300, "Try Alternate"}, {400, "Bad Request"}, {401, "Unauthorized"}, {403, "Forbidden"},
        {420, "Unknown Attribute"}, {437, "Allocation Mismatch"}, {438, "Stale Nonce"}, {441, "Wrong Credentials"},
        {442, "Unsupported Transport Address"}, {486, "Allocation Quota Reached"}, {500, "Server Error"},
        {508, "Insufficient Capacity"}, {499, ""},
    };
    for (auto& t : texts) EXPECT_STREQ(t.text, TurnErrorText(TURN_CODE(t.code))) << t.code;
}

TEST(TurnBuild, LongCredentialsFitTheirBuffer)
{
    std::string user(700, 'u'), realm(700, 'r'), nonce(700, 'n');
    int len;
    Bytes m = take(TurnBuildAllocateRequest(kTransaction, user.c_str(), "p", realm.c_str(), nonce.c_str(), 0x11000F80, 1,
                                            kTransaction, &len),
                   len);
    byte key[16];
    TurnLongTermKey(key, user.c_str(), 700, realm.c_str(), 700, "p", 1);
    EXPECT_TRUE(integrityOk(m, key));
}

} // namespace
