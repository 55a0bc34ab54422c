#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "sdk/common/crypto/ecc.h"
#include "sdk/common/jws/base64url.h"
#include "sdk/common/jws/jws.h"

namespace {

std::string Encode(const std::string& s)
{
    char out[256];
    unsigned n = base64url_encode((const byte*)s.data(), (unsigned)s.size(), out);
    return std::string(out, n);
}

TEST(Base64Url, GroupsAndAlphabet)
{
    struct Case {
        std::string data;
        std::string text;
    } cases[] = {{"", ""},
                 {"f", "Zg"},
                 {"fo", "Zm8"},
                 {"foo", "Zm9v"},
                 {"foob", "Zm9vYg"},
                 {std::string("\xfb\xff\xbf", 3), "-_-_"},
                 {std::string("\x00\x00", 2), "AAA"}};
    for (const Case& c : cases) {
        EXPECT_EQ(Encode(c.data), c.text);
        byte out[64];
        unsigned n = base64url_decode(c.text.c_str(), out, sizeof(out));
        EXPECT_EQ(std::string((char*)out, n), c.data) << c.text;
        EXPECT_EQ(out[n], 0);
    }
    byte out[8];
    // The bounded decoder stops at a character outside the alphabet and at its limit.
    EXPECT_EQ(base64url_decode_bounded("Zm9v+Zm9v", out, sizeof(out)), 3u);
    EXPECT_EQ(base64url_decode_bounded("Zm9vYmFy", out, 4), 4u);
    // The terminated decoder keeps room for its zero.
    EXPECT_EQ(base64url_decode("Zm9vYmFy", out, 4), 3u);
    EXPECT_EQ(out[3], 0);
}

TEST(Jws, AlgorithmNames)
{
    EXPECT_EQ(jws_algorithm_kind("ES256"), JWS_ALG_ES256);
    EXPECT_EQ(jws_algorithm_kind("PS512"), JWS_ALG_PS512);
    EXPECT_EQ(jws_algorithm_kind("none"), JWS_ALG_NONE);
    EXPECT_EQ(jws_algorithm_kind("EdDSA"), JWS_ALG_OTHER);
    EXPECT_STREQ(jws_algorithm_name(JWS_ALG_HS384), "HS384");
    EXPECT_STREQ(jws_algorithm_name(JWS_ALG_OTHER), "none");
    EXPECT_TRUE(jwk_supported(JWS_ALG_ES256));
    EXPECT_FALSE(jwk_supported(JWS_ALG_HS256));
}

TEST(Jws, SignedFlattenedAndCompactRoundTrip)
{
    jwk_key key;
    ASSERT_TRUE(jwk_new_es256(&key));
    char json[1024];
    unsigned len = jws_build("{\"kid\":\"1\"}", "{\"alg\":\"ES256\"}", "hello \"world\"", &key, json, sizeof(json));
    ASSERT_GT(len, 0u);
    EXPECT_EQ(strlen(json), len);
    EXPECT_TRUE(jws_verify(json, &key));

    char header[64], prot[64], payload[64];
    ASSERT_TRUE(jws_read(json, header, sizeof(header), prot, sizeof(prot), payload, sizeof(payload)));
    EXPECT_STREQ(header, "{\"kid\":\"1\"}");
    EXPECT_STREQ(prot, "{\"alg\":\"ES256\"}");
    EXPECT_STREQ(payload, "hello \"world\"");

    // Compact and back: the signature still holds.
    char compact[512], again[1024];
    ASSERT_GT(jws_to_compact(json, compact, sizeof(compact)), 0u);
    ASSERT_GT(decode_compact_jws(compact, again, sizeof(again)), 0u);
    EXPECT_TRUE(jws_verify(again, &key));

    // Another key or a changed payload does not verify.
    jwk_key other;
    ASSERT_TRUE(jwk_new_es256(&other));
    EXPECT_FALSE(jws_verify(json, &other));
    std::string tampered(compact);
    tampered[tampered.find('.') + 2] ^= 1;
    ASSERT_GT(decode_compact_jws(tampered.c_str(), again, sizeof(again)), 0u);
    EXPECT_FALSE(jws_verify(again, &key));
}

TEST(Jws, UnsignedAlgorithmsAndBadInput)
{
    jwk_key key = {};
    key.alg = JWS_ALG_HS256;
    char json[512];
    ASSERT_GT(jws_build(nullptr, "{}", "x", &key, json, sizeof(json)), 0u);
    EXPECT_NE(strstr(json, "\"signature\":\"\""), nullptr);
    EXPECT_EQ(strstr(json, "\"header\""), nullptr);
    EXPECT_FALSE(jws_verify(json, &key));
    EXPECT_EQ(jws_build(nullptr, "{}", nullptr, &key, json, sizeof(json)), 0u);
    EXPECT_EQ(jws_build(nullptr, "{}", "x", nullptr, json, sizeof(json)), 0u);
    // Too small a buffer gives 0, never a cut text.
    EXPECT_EQ(jws_build(nullptr, "{}", "x", &key, json, 10), 0u);

    char out[256];
    for (const char* notCompact : {"a.b", "a.b.c.d", "abc", ""}) {
        EXPECT_EQ(decode_compact_jws(notCompact, out, sizeof(out)), 0u) << notCompact;
    }
    EXPECT_GT(decode_compact_jws("..", out, sizeof(out)), 0u);
    EXPECT_EQ(jws_to_compact("{\"protected\":\"a\",\"payload\":\"b\"}", out, sizeof(out)), 0u);
    EXPECT_FALSE(jws_read("{\"protected\":\"e30\"}", nullptr, 0, nullptr, 0, nullptr, 0));
    EXPECT_FALSE(jws_verify("not json", &key));
}

// RFC 7515 appendix A.3: the ES256 example verifies with the public key of the example.
TEST(Jws, Rfc7515Es256Example)
{
    const char* jwk = "{\"kty\":\"EC\",\"crv\":\"P-256\","
                      "\"x\":\"f83OJ3D2xF1Bg8vub9tLe1gHMzV76e8Tus9uPHvRVEU\","
                      "\"y\":\"x_FEzRu9m36HLN_tue659LNpXW6pCyStikYjKIWI5a0\"}";
    const char* compact = "eyJhbGciOiJFUzI1NiJ9"
                          ".eyJpc3MiOiJqb2UiLA0KICJleHAiOjEzMDA4MTkzODAsDQogImh0dHA6Ly9leGFtcGxlLmNvbS9pc19yb290Ijp0cnVlfQ"
                          ".DtEhU3ljbEg8L38VWAfUAqOyKAM6-Xx-F4GawxaepmXFCgfTjDxw5djxLa8ISlSApmWQxfKTUJqPP3-Kg6NU1Q";
    jwk_key key = {};
    ASSERT_TRUE(jwk_read(jwk, &key));
    key.alg = JWS_ALG_ES256;
    char json[1024];
    ASSERT_GT(decode_compact_jws(compact, json, sizeof(json)), 0u);
    EXPECT_TRUE(jws_verify(json, &key));
    char payload[256];
    ASSERT_TRUE(jws_read(json, nullptr, 0, nullptr, 0, payload, sizeof(payload)));
    EXPECT_STREQ(payload, "{\"iss\":\"joe\",\r\n \"exp\":1300819380,\r\n \"http://example.com/is_root\":true}");
    // One changed payload character and it no longer holds.
    std::string changed(compact);
    changed[30] = changed[30] == 'A' ? 'B' : 'A';
    ASSERT_GT(decode_compact_jws(changed.c_str(), json, sizeof(json)), 0u);
    EXPECT_FALSE(jws_verify(json, &key));
}

// RFC 7517 appendix A.2: the private EC key of the example; its d gives its x and y, and the
// public half writes back the example's texts.
TEST(Jwk, Rfc7517EcExample)
{
    const char* text = "{\"kty\":\"EC\",\"crv\":\"P-256\","
                       "\"x\":\"MKBCTNIcKUSDii11ySs3526iDZ8AiTo7Tu6KPAqv7D4\","
                       "\"y\":\"4Etl6SRW2YiLUrN5vfvVHuhp7x8PxltmWWlbbM4IFyM\","
                       "\"d\":\"870MB6gfuTJ4HtUnUvYMyJpr5eUZNP4Bk43bVdj3eAE\",\"use\":\"enc\",\"kid\":\"1\"}";
    jwk_key key = {};
    ASSERT_TRUE(jwk_read(text, &key));
    EXPECT_EQ(key.kty, (u32)JWK_KTY_EC);
    EXPECT_EQ(key.crv, (u32)JWK_CRV_P256);
    byte computed[64];
    ASSERT_TRUE(ecc_compute_public_key(key.d, computed, ecc_secp256r1()));
    EXPECT_EQ(memcmp(computed, key.x, 64), 0);
    char out[256];
    ASSERT_GT(jwk_write_public(&key, out, sizeof(out)), 0u);
    EXPECT_STREQ(out, "{\"crv\":\"P-256\",\"kty\":\"EC\",\"x\":\"MKBCTNIcKUSDii11ySs3526iDZ8AiTo7Tu6KPAqv7D4\","
                      "\"y\":\"4Etl6SRW2YiLUrN5vfvVHuhp7x8PxltmWWlbbM4IFyM\"}");
}

TEST(Jwk, WriteAndReadBack)
{
    jwk_key key;
    ASSERT_TRUE(jwk_new_es256(&key));
    char text[512];
    ASSERT_GT(jwk_write_public_private(&key, text, sizeof(text)), 0u);
    EXPECT_NE(strstr(text, "\"d\":"), nullptr);
    jwk_key read = {};
    ASSERT_TRUE(jwk_read(text, &read));
    EXPECT_EQ(read.kty, (u32)JWK_KTY_EC);
    EXPECT_EQ(read.crv, (u32)JWK_CRV_P256);
    EXPECT_EQ(read.alg, (u32)JWS_ALG_ES256);
    EXPECT_EQ(memcmp(read.x, key.x, 96), 0);

    ASSERT_GT(jwk_write_public(&key, text, sizeof(text)), 0u);
    EXPECT_EQ(strstr(text, "\"d\":"), nullptr);
    EXPECT_NE(strstr(text, "\"x\":"), nullptr);
    ASSERT_GT(jwk_write_private(&key, text, sizeof(text)), 0u);
    EXPECT_EQ(strstr(text, "\"x\":"), nullptr);

    // A signature made with the private key verifies with the public one read back.
    jwk_key pub = {};
    ASSERT_GT(jwk_write_public(&key, text, sizeof(text)), 0u);
    ASSERT_TRUE(jwk_read(text, &pub));
    char json[1024];
    ASSERT_GT(jws_build(nullptr, "{\"alg\":\"ES256\"}", "payload", &key, json, sizeof(json)), 0u);
    EXPECT_TRUE(jws_verify(json, &pub));

    struct Case {
        const char* text;
        u32 kty;
        u32 crv;
        u32 alg;
        const char* written;
    } cases[] = {
        {"{\"kty\":\"RSA\",\"alg\":\"RS256\"}", JWK_KTY_RSA, JWK_CRV_NONE, JWS_ALG_RS256, "{\"kty\":\"RSA\",\"alg\":\"RS256\"}"},
        {"{\"kty\":\"EC\",\"crv\":\"P-384\"}", JWK_KTY_EC, JWK_CRV_OTHER, JWS_ALG_NONE, "{\"kty\":\"EC\"}"},
        {"{\"kty\":\"oct\",\"alg\":\"HS999\"}", JWK_KTY_OTHER, JWK_CRV_NONE, JWS_ALG_OTHER, "{}"},
        {"{}", JWK_KTY_NONE, JWK_CRV_NONE, JWS_ALG_NONE, "{}"},
    };
    for (const Case& c : cases) {
        jwk_key k = {};
        ASSERT_TRUE(jwk_read(c.text, &k)) << c.text;
        EXPECT_EQ(k.kty, c.kty) << c.text;
        EXPECT_EQ(k.crv, c.crv) << c.text;
        EXPECT_EQ(k.alg, c.alg) << c.text;
        ASSERT_GT(jwk_write_text(&k, text, sizeof(text), true, true, true), 0u);
        EXPECT_STREQ(text, c.written);
    }
    jwk_key k = {};
    EXPECT_FALSE(jwk_read("{\"kty\":", &k));
}

} // namespace
