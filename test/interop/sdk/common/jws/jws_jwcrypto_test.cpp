#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "sdk/common/jws/jws.h"

namespace {

namespace fs = std::filesystem;

// Runs a script with Debian's python3 (where python3-jwcrypto lives) and returns its output.
std::string Python(const fs::path& dir, const std::string& script, const std::string& args)
{
    fs::path file = dir / "peer.py";
    std::ofstream(file) << script;
    std::string cmd = "/usr/bin/python3 " + file.string() + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[512];
    while (p && fgets(buf, sizeof(buf), p)) out += buf;
    if (p) pclose(p);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

class JwcryptoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/hublio-jws-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }
    void Write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }

    fs::path dir;
};

const char* verifyScript = R"(
import sys
from jwcrypto import jwk, jws
key = jwk.JWK.from_json(open(sys.argv[1]).read())
token = jws.JWS()
token.deserialize(open(sys.argv[2]).read().strip())
token.verify(key, alg='ES256')
print(token.payload.decode())
)";

const char* signScript = R"(
import sys, json
from jwcrypto import jwk, jws
key = jwk.JWK.generate(kty='EC', crv='P-256')
token = jws.JWS('payload from jwcrypto'.encode())
token.add_signature(key, alg='ES256', protected=json.dumps({'alg': 'ES256'}))
print(key.export(private_key=True))
print(token.serialize(compact=True))
)";

TEST_F(JwcryptoTest, TheyVerifyOurs)
{
    jwk_key key;
    ASSERT_TRUE(jwk_new_es256(&key));
    char jwk[512], json[1024], compact[1024];
    ASSERT_GT(jwk_write_public(&key, jwk, sizeof(jwk)), 0u);
    ASSERT_GT(jws_build(nullptr, "{\"alg\":\"ES256\"}", "payload from us", &key, json, sizeof(json)), 0u);
    ASSERT_GT(jws_to_compact(json, compact, sizeof(compact)), 0u);
    Write("key.json", jwk);
    Write("token.txt", compact);
    EXPECT_EQ(Python(dir, verifyScript, (dir / "key.json").string() + " " + (dir / "token.txt").string()),
              "payload from us");
}

TEST_F(JwcryptoTest, WeVerifyTheirsAndSignWithTheirKey)
{
    std::string out = Python(dir, signScript, "");
    size_t nl = out.find('\n');
    ASSERT_NE(nl, std::string::npos) << out;
    std::string keyText = out.substr(0, nl), compact = out.substr(nl + 1);
    jwk_key key = {};
    ASSERT_TRUE(jwk_read(keyText.c_str(), &key)) << keyText;
    key.alg = JWS_ALG_ES256; // their key carries no "alg"
    char json[1024], payload[128];
    ASSERT_GT(decode_compact_jws(compact.c_str(), json, sizeof(json)), 0u) << compact;
    EXPECT_TRUE(jws_verify(json, &key));
    ASSERT_TRUE(jws_read(json, nullptr, 0, nullptr, 0, payload, sizeof(payload)));
    EXPECT_STREQ(payload, "payload from jwcrypto");

    // Their private key signs through us; they verify it.
    char ours[1024], oursCompact[1024], pub[512];
    ASSERT_GT(jws_build(nullptr, "{\"alg\":\"ES256\"}", "signed with their key", &key, ours, sizeof(ours)), 0u);
    ASSERT_GT(jws_to_compact(ours, oursCompact, sizeof(oursCompact)), 0u);
    ASSERT_GT(jwk_write_public(&key, pub, sizeof(pub)), 0u);
    Write("key.json", pub);
    Write("token.txt", oursCompact);
    EXPECT_EQ(Python(dir, verifyScript, (dir / "key.json").string() + " " + (dir / "token.txt").string()),
              "signed with their key");
}

} // namespace
