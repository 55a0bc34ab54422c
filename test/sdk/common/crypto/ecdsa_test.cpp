#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <openssl/x509.h>
#include <string>
#include <vector>

#include "sdk/common/crypto/ecc.h"
#include "sdk/common/crypto/ecc_num.h"
#include "sdk/common/crypto/ecdsa.h"
#include "sdk/common/crypto/hash.h"
#include "test/sdk/common/hex_util.h"
#include "test/test_paths.h"

namespace {

using Json = nlohmann::json;

Json Wycheproof(const std::string& name)
{
    std::string path = std::string(HublioSharedData()) + "/crypto/wycheproof/" + name;
    std::ifstream in(path);
    if (!in) ADD_FAILURE() << "cannot read " << path;
    return in ? Json::parse(in) : Json::object();
}

// Big-endian, right-aligned into 32 bytes (Wycheproof writes coordinates with a sign byte).
std::vector<byte> Fixed32(std::vector<byte> v)
{
    while (v.size() > 32 && v[0] == 0) v.erase(v.begin());
    std::vector<byte> out(32 - std::min<size_t>(32, v.size()), 0);
    out.insert(out.end(), v.begin(), v.end());
    return out;
}

std::vector<byte> Sha256(const std::vector<byte>& m)
{
    std::vector<byte> h(32);
    SHA256(m.data(), m.size(), h.data());
    return h;
}

EVP_PKEY* OpenSslKey(const byte* publicKey, const byte* privateKey)
{
    byte point[65] = {0x04};
    memcpy(point + 1, publicKey, 64);
    OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
    OSSL_PARAM_BLD_push_utf8_string(bld, OSSL_PKEY_PARAM_GROUP_NAME, "prime256v1", 0);
    OSSL_PARAM_BLD_push_octet_string(bld, OSSL_PKEY_PARAM_PUB_KEY, point, sizeof(point));
    BIGNUM* d = privateKey ? BN_bin2bn(privateKey, 32, nullptr) : nullptr;
    if (d) OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_PRIV_KEY, d);
    OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(bld);
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr);
    EVP_PKEY* key = nullptr;
    EVP_PKEY_fromdata_init(ctx);
    EVP_PKEY_fromdata(ctx, &key, privateKey ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY, params);
    EVP_PKEY_CTX_free(ctx);
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(bld);
    BN_free(d);
    return key;
}

// A raw signature as strict DER, the way OpenSSL reads it.
std::vector<byte> StrictDer(const byte* raw)
{
    ECDSA_SIG* sig = ECDSA_SIG_new();
    ECDSA_SIG_set0(sig, BN_bin2bn(raw, 32, nullptr), BN_bin2bn(raw + 32, 32, nullptr));
    unsigned char* der = nullptr;
    int len = i2d_ECDSA_SIG(sig, &der);
    std::vector<byte> out(der, der + len);
    OPENSSL_free(der);
    ECDSA_SIG_free(sig);
    return out;
}

// The field and order arithmetic against OpenSSL's bignums, on random values and the edges.
TEST(Ecdsa, ModularArithmeticAgreesWithBignum)
{
    BN_CTX* ctx = BN_CTX_new();
    BIGNUM *p = BN_new(), *n = BN_new(), *a = BN_new(), *b = BN_new(), *r = BN_new();
    byte pb[32], nb[32];
    ecc_num_to_bytes(pb, ecc_p256_p);
    ecc_num_to_bytes(nb, ecc_p256_n);
    BN_bin2bn(pb, 32, p);
    BN_bin2bn(nb, 32, n);
    std::vector<std::vector<byte>> edges;
    for (const byte* m : {pb, nb}) {
        std::vector<byte> v(m, m + 32);
        v[31]--; // m - 1
        edges.push_back(v);
        v[31]--; // m - 2
        edges.push_back(v);
    }
    edges.push_back(std::vector<byte>(32, 0));
    edges.push_back(std::vector<byte>(31, 0));
    edges.back().push_back(1);
    std::vector<byte> top(32, 0);
    top[0] = 0x80;
    edges.push_back(top);
    for (int round = 0; round < 2000; round++) {
        byte ab[32], bb[32];
        if (round < (int)(edges.size() * edges.size())) {
            memcpy(ab, edges[round / edges.size()].data(), 32);
            memcpy(bb, edges[round % edges.size()].data(), 32);
        }
        else {
            RAND_bytes(ab, 32);
            RAND_bytes(bb, 32);
        }
        for (int field = 0; field < 2; field++) {
            BIGNUM* m = field == 0 ? p : n;
            BN_bin2bn(ab, 32, a);
            BN_bin2bn(bb, 32, b);
            BN_mod(a, a, m, ctx);
            BN_mod(b, b, m, ctx);
            byte ar[32], br[32], out[32], want[32];
            BN_bn2binpad(a, ar, 32);
            BN_bn2binpad(b, br, 32);
            ecc_word x[ECC_WORDS], y[ECC_WORDS], z[ECC_WORDS];
            ecc_num_from_bytes(x, ar);
            ecc_num_from_bytes(y, br);
            if (field == 0) ecc_fp_mul(z, x, y);
            else ecc_fn_mul(z, x, y);
            BN_mod_mul(r, a, b, m, ctx);
            ecc_num_to_bytes(out, z);
            BN_bn2binpad(r, want, 32);
            ASSERT_EQ(ToHex(out, 32), ToHex(want, 32)) << (field ? "n" : "p") << " " << ToHex(ar, 32) << " " << ToHex(br, 32);
            if (field == 0) ecc_fp_sub(z, x, y);
            else continue;
            BN_mod_sub(r, a, b, m, ctx);
            ecc_num_to_bytes(out, z);
            BN_bn2binpad(r, want, 32);
            ASSERT_EQ(ToHex(out, 32), ToHex(want, 32));
        }
    }
    BN_free(p);
    BN_free(n);
    BN_free(a);
    BN_free(b);
    BN_free(r);
    BN_CTX_free(ctx);
}

TEST(Ecdsa, WycheproofVerification)
{
    Json tests = Wycheproof("ecdsa_secp256r1_sha256_p1363_test.json");
    int checked = 0;
    for (auto& group : tests["testGroups"]) {
        std::vector<byte> pub = Fixed32(FromHex(group["publicKey"]["wx"]));
        std::vector<byte> y = Fixed32(FromHex(group["publicKey"]["wy"]));
        pub.insert(pub.end(), y.begin(), y.end());
        for (auto& t : group["tests"]) {
            if (t["result"] == "acceptable") continue;
            std::vector<byte> sig = FromHex(t["sig"]);
            std::vector<byte> h = Sha256(FromHex(t["msg"]));
            bool ok = sig.size() == 64 && ecdsa_verify(ECC_GROUP_SECP256R1, sig.data(), h.data(), 32, pub.data());
            EXPECT_EQ(ok, t["result"] == "valid") << "case " << t["tcId"] << ": " << t["comment"];
            checked++;
        }
    }
    EXPECT_GT(checked, 200);
}

TEST(Ecdsa, WycheproofSharedSecrets)
{
    Json tests = Wycheproof("ecdh_secp256r1_test.json");
    int checked = 0;
    for (auto& group : tests["testGroups"]) {
        for (auto& t : group["tests"]) {
            if (t["result"] == "acceptable") continue;
            // The peer key arrives as SubjectPublicKeyInfo; cases about its encoding or explicit
            // curve parameters are the decoder's to refuse, ours start at the point.
            auto flags = t["flags"];
            if (std::find(flags.begin(), flags.end(), "UnnamedCurve") != flags.end()) continue;
            std::vector<byte> spki = FromHex(t["public"]);
            const unsigned char* p = spki.data();
            EVP_PKEY* peer = d2i_PUBKEY(nullptr, &p, (long)spki.size());
            char curve[64] = {};
            size_t curveLen = 0;
            byte point[65];
            size_t pointLen = 0;
            bool usable = peer &&
                          EVP_PKEY_get_utf8_string_param(peer, OSSL_PKEY_PARAM_GROUP_NAME, curve, sizeof(curve),
                                                         &curveLen) &&
                          !strcmp(curve, "prime256v1") &&
                          EVP_PKEY_get_octet_string_param(peer, OSSL_PKEY_PARAM_ENCODED_PUBLIC_KEY, point,
                                                          sizeof(point), &pointLen) &&
                          pointLen == 65;
            EVP_PKEY_free(peer);
            if (!usable) continue;
            std::vector<byte> priv = Fixed32(FromHex(t["private"]));
            byte secret[32];
            bool ok = ecdsa_shared_secret(ECC_GROUP_SECP256R1, secret, point + 1, priv.data());
            if (t["result"] == "valid") {
                ASSERT_TRUE(ok) << "case " << t["tcId"] << ": " << t["comment"];
                EXPECT_EQ(ToHex(secret, 32), t["shared"].get<std::string>()) << "case " << t["tcId"];
            }
            else {
                EXPECT_FALSE(ok) << "case " << t["tcId"] << ": " << t["comment"];
            }
            checked++;
        }
    }
    EXPECT_GT(checked, 300);
}

TEST(Ecdsa, PointsOffTheCurveAreRefused)
{
    byte pub[64], priv[32], secret[32];
    ASSERT_TRUE(ecdsa_make_key(ECC_GROUP_SECP256R1, pub, priv));
    EXPECT_TRUE(ecc_valid_public_key(pub, ecc_secp256r1()));
    byte bad[64];
    memcpy(bad, pub, 64);
    bad[63] ^= 1;
    byte zero[64] = {};
    byte big[64];
    memset(big, 0xFF, sizeof(big));
    for (const byte* key : {(const byte*)bad, (const byte*)zero, (const byte*)big}) {
        EXPECT_FALSE(ecc_valid_public_key(key, ecc_secp256r1()));
        EXPECT_FALSE(ecdsa_shared_secret(ECC_GROUP_SECP256R1, secret, key, priv));
    }
}

TEST(Ecdsa, OpenSslAgreesBothWays)
{
    for (int round = 0; round < 8; round++) {
        byte pub[64], priv[32], sig[64];
        ASSERT_TRUE(ecdsa_make_key(ECC_GROUP_SECP256R1, pub, priv));
        std::vector<byte> h = Sha256({(byte)round, 1, 2, 3});
        ASSERT_TRUE(ecdsa_sign(ECC_GROUP_SECP256R1, sig, h.data(), 32, priv));
        EVP_PKEY* key = OpenSslKey(pub, priv);
        ASSERT_NE(key, nullptr);
        // OpenSSL verifies ours.
        std::vector<byte> der = StrictDer(sig);
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
        EVP_PKEY_verify_init(ctx);
        EXPECT_EQ(EVP_PKEY_verify(ctx, der.data(), der.size(), h.data(), 32), 1);
        EVP_PKEY_CTX_free(ctx);
        // We verify OpenSSL's.
        ctx = EVP_PKEY_CTX_new(key, nullptr);
        EVP_PKEY_sign_init(ctx);
        byte theirs[80];
        size_t theirsLen = sizeof(theirs);
        ASSERT_EQ(EVP_PKEY_sign(ctx, theirs, &theirsLen, h.data(), 32), 1);
        EVP_PKEY_CTX_free(ctx);
        const unsigned char* p = theirs;
        ECDSA_SIG* parsed = d2i_ECDSA_SIG(nullptr, &p, (long)theirsLen);
        byte raw[64];
        BN_bn2binpad(ECDSA_SIG_get0_r(parsed), raw, 32);
        BN_bn2binpad(ECDSA_SIG_get0_s(parsed), raw + 32, 32);
        ECDSA_SIG_free(parsed);
        EXPECT_TRUE(ecdsa_verify(ECC_GROUP_SECP256R1, raw, h.data(), 32, pub));
        // Both sides derive the same secret with a second key pair.
        byte pub2[64], priv2[32], ours[32];
        ASSERT_TRUE(ecdsa_make_key(ECC_GROUP_SECP256R1, pub2, priv2));
        ASSERT_TRUE(ecdsa_shared_secret(ECC_GROUP_SECP256R1, ours, pub2, priv));
        EVP_PKEY* peer = OpenSslKey(pub2, nullptr);
        ctx = EVP_PKEY_CTX_new(key, nullptr);
        EVP_PKEY_derive_init(ctx);
        EVP_PKEY_derive_set_peer(ctx, peer);
        byte expected[32];
        size_t expectedLen = sizeof(expected);
        ASSERT_EQ(EVP_PKEY_derive(ctx, expected, &expectedLen), 1);
        EXPECT_EQ(ToHex(ours, 32), ToHex(expected, expectedLen));
        EVP_PKEY_CTX_free(ctx);
        EVP_PKEY_free(peer);
        EVP_PKEY_free(key);
    }
}

TEST(Ecdsa, SigningTwiceGivesTwoValidSignatures)
{
    byte pub[64], priv[32], a[64], b[64];
    ASSERT_TRUE(ecdsa_make_key(ECC_GROUP_SECP256R1, pub, priv));
    std::vector<byte> h = Sha256({1});
    ASSERT_TRUE(ecdsa_sign(ECC_GROUP_SECP256R1, a, h.data(), 32, priv));
    ASSERT_TRUE(ecdsa_sign(ECC_GROUP_SECP256R1, b, h.data(), 32, priv));
    EXPECT_NE(ToHex(a, 64), ToHex(b, 64));
    EXPECT_TRUE(ecdsa_verify(ECC_GROUP_SECP256R1, a, h.data(), 32, pub));
    EXPECT_TRUE(ecdsa_verify(ECC_GROUP_SECP256R1, b, h.data(), 32, pub));
    byte computed[64];
    ASSERT_TRUE(ecc_compute_public_key(priv, computed, ecc_secp256r1()));
    EXPECT_EQ(ToHex(computed, 64), ToHex(pub, 64));
}

TEST(Ecdsa, OtherGroupsAreRefused)
{
    byte pub[64] = {}, priv[32] = {1}, sig[72] = {}, h[32] = {};
    for (int group : {0, 22, 24, 29}) {
        EXPECT_EQ(ecdsa_private_key_size(group), 0u);
        EXPECT_EQ(ecdsa_public_key_size(group), 0u);
        EXPECT_EQ(ecdsa_der_signature_size(group), 6u);
        EXPECT_FALSE(ecdsa_make_key(group, pub, priv));
        EXPECT_FALSE(ecdsa_shared_secret(group, h, pub, priv));
        EXPECT_FALSE(ecdsa_sign(group, sig, h, 32, priv));
        EXPECT_FALSE(ecdsa_verify(group, sig, h, 32, pub));
        EXPECT_EQ(ecdsa_sign_der(group, sig, h, 32, priv), 0u);
        EXPECT_FALSE(ecdsa_verify_der(group, sig, 70, h, 32, pub));
    }
    EXPECT_EQ(ecdsa_private_key_size(23), 32u);
    EXPECT_EQ(ecdsa_public_key_size(23), 64u);
    EXPECT_EQ(ecdsa_der_signature_size(23), 72u);
}

TEST(Ecdsa, DerForms)
{
    byte pub[64], priv[32], der[80];
    ASSERT_TRUE(ecdsa_make_key(ECC_GROUP_SECP256R1, pub, priv));
    for (int round = 0; round < 16; round++) {
        std::vector<byte> h = Sha256({(byte)round});
        unsigned len = ecdsa_sign_der(ECC_GROUP_SECP256R1, der, h.data(), 32, priv);
        ASSERT_GE(len, 8u);
        ASSERT_LE(len, ecdsa_der_signature_size(ECC_GROUP_SECP256R1));
        // Minimal DER: OpenSSL's strict reader takes it and writes the same bytes back.
        const unsigned char* p = der;
        ECDSA_SIG* sig = d2i_ECDSA_SIG(nullptr, &p, (long)len);
        ASSERT_NE(sig, nullptr);
        unsigned char* again = nullptr;
        int againLen = i2d_ECDSA_SIG(sig, &again);
        EXPECT_EQ(ToHex(der, len), ToHex(again, (size_t)againLen));
        OPENSSL_free(again);
        ECDSA_SIG_free(sig);
        EXPECT_TRUE(ecdsa_verify_der(ECC_GROUP_SECP256R1, der, len, h.data(), 32, pub));
        EXPECT_FALSE(ecdsa_verify_der(ECC_GROUP_SECP256R1, der, len - 1, h.data(), 32, pub));
    }

    // The fixed form (both INTEGERs written with 32 bytes) is taken too, and with a leading zero
    // (33 bytes); any other leading byte is not, nor anything after the second INTEGER.
    std::vector<byte> h = Sha256({7});
    byte raw[64];
    ASSERT_TRUE(ecdsa_sign(ECC_GROUP_SECP256R1, raw, h.data(), 32, priv));
    byte fixed[71] = {0x30, 0x44, 0x02, 0x20};
    memcpy(fixed + 4, raw, 32);
    fixed[36] = 0x02;
    fixed[37] = 0x20;
    memcpy(fixed + 38, raw + 32, 32);
    EXPECT_TRUE(ecdsa_verify_der(ECC_GROUP_SECP256R1, fixed, 70, h.data(), 32, pub));
    fixed[1] = 0x45;
    fixed[70] = 0;
    EXPECT_FALSE(ecdsa_verify_der(ECC_GROUP_SECP256R1, fixed, 71, h.data(), 32, pub)) << "trailing byte";
    byte longer[71] = {0x30, 69, 0x02, 33, 0x00};
    memcpy(longer + 5, raw, 32);
    longer[37] = 0x02;
    longer[38] = 0x20;
    memcpy(longer + 39, raw + 32, 32);
    EXPECT_TRUE(ecdsa_verify_der(ECC_GROUP_SECP256R1, longer, 71, h.data(), 32, pub));
    longer[4] = 0x01;
    EXPECT_FALSE(ecdsa_verify_der(ECC_GROUP_SECP256R1, longer, 71, h.data(), 32, pub));

    fixed[1] = 0x44;
    struct Case {
        const char* what;
        unsigned at;
        byte value;
    } cases[] = {{"sequence tag", 0, 0x31}, {"length byte", 1, 0x45}, {"first tag", 2, 0x03},
                 {"second tag", 36, 0x03}, {"second length past the end", 37, 0x30}};
    for (const Case& c : cases) {
        byte bad[70];
        memcpy(bad, fixed, 70);
        bad[c.at] = c.value;
        EXPECT_FALSE(ecdsa_verify_der(ECC_GROUP_SECP256R1, bad, 70, h.data(), 32, pub)) << c.what;
    }
}

TEST(Ecdsa, RandomSource)
{
    EccRandom saved = ecc_get_random();
    byte pub[64], priv[32], sig[64], h[32] = {1};
    ecc_set_random([](byte*, unsigned) { return false; });
    EXPECT_FALSE(ecdsa_make_key(ECC_GROUP_SECP256R1, pub, priv));
    ecc_set_random(saved);
    ASSERT_TRUE(ecdsa_make_key(ECC_GROUP_SECP256R1, pub, priv));
    // Without a source, verification and public keys still work; signing cannot draw k.
    ecc_set_random(nullptr);
    byte computed[64];
    EXPECT_TRUE(ecc_compute_public_key(priv, computed, ecc_secp256r1()));
    EXPECT_EQ(ToHex(computed, 64), ToHex(pub, 64));
    EXPECT_FALSE(ecdsa_sign(ECC_GROUP_SECP256R1, sig, h, 32, priv));
    ecc_set_random(saved);
}

// SHA-256 through the caller's hash context of deterministic signing.
struct Sha256Context {
    EccHashContext base;
    hash digest;
    byte tmp[2 * 32 + 64];
};

TEST(Ecdsa, DeterministicSignaturesOfRfc6979)
{
    Sha256Context c;
    c.base.init = [](EccHashContext* b) { ((Sha256Context*)b)->digest.init(HASH_SHA256); };
    c.base.update = [](EccHashContext* b, const byte* d, unsigned n) { ((Sha256Context*)b)->digest.update(d, n); };
    c.base.finish = [](EccHashContext* b, byte* out) { ((Sha256Context*)b)->digest.final(out); };
    c.base.blockSize = 64;
    c.base.resultSize = 32;
    c.base.tmp = c.tmp;
    // RFC 6979 appendix A.2.5, P-256 with SHA-256.
    std::vector<byte> x = FromHex("c9afa9d845ba75166b5c215767b1d6934e50c3db36e89b127b8a622b120f6721");
    std::vector<byte> pub = FromHex("60fed4ba255a9d31c961eb74c6356d68c049b8923b61fa6ce669622e60f29fb6"
                                    "7903fe1008b8bc99a41ae9e95628bc64f2f1b20c2d7e9f5177a3c294d4462299");
    byte computed[64];
    ASSERT_TRUE(ecc_compute_public_key(x.data(), computed, ecc_secp256r1()));
    EXPECT_EQ(ToHex(computed, 64), ToHex(pub));
    struct Case {
        const char* message;
        const char* signature;
    } cases[] = {
        {"sample", "efd48b2aacb6a8fd1140dd9cd45e81d69d2c877b56aaf991c34d0ea84eaf3716"
                   "f7cb1c942d657c41d436c7a1b6e29f65f3e900dbb9aff4064dc4ab2f843acda8"},
        {"test", "f1abb023518351cd71d881567b1ea663ed3efcf6c5132b354f28d3b0b7d38367"
                 "019f4113742a2b14bd25926b49c649155f267e60d3814b4c0cc84250e46f0083"},
    };
    for (const Case& t : cases) {
        std::vector<byte> h = Sha256(std::vector<byte>(t.message, t.message + strlen(t.message)));
        byte sig[64];
        ASSERT_TRUE(ecc_sign_deterministic(x.data(), h.data(), 32, &c.base, sig, ecc_secp256r1()));
        EXPECT_EQ(ToHex(sig, 64), t.signature) << t.message;
        EXPECT_TRUE(ecdsa_verify(ECC_GROUP_SECP256R1, sig, h.data(), 32, pub.data()));
    }
}

} // namespace
