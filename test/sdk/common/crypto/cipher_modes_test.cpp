#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <string>
#include <vector>

#include "sdk/common/crypto/cipher.h"
#include "sdk/common/crypto/rc2_block.h"
#include "test/sdk/common/hex_util.h"
#include "test/test_paths.h"

namespace {

std::vector<byte> Counting(size_t n, byte start = 1)
{
    std::vector<byte> v(n);
    for (size_t i = 0; i < n; i++) v[i] = (byte)(start + 7 * i);
    return v;
}

// OpenSSL's result for a whole message with the given cipher and an optional CTS variant.
std::vector<byte> OpenSsl(const char* name, const std::vector<byte>& key, const std::vector<byte>& iv,
                          const std::vector<byte>& in, bool encrypt, const char* cts = nullptr)
{
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, name, nullptr);
    EXPECT_NE(cipher, nullptr) << name;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    OSSL_PARAM params[2] = {OSSL_PARAM_END, OSSL_PARAM_END};
    if (cts) params[0] = OSSL_PARAM_construct_utf8_string(OSSL_CIPHER_PARAM_CTS_MODE, (char*)cts, 0);
    EVP_CipherInit_ex2(ctx, cipher, key.data(), iv.data(), encrypt ? 1 : 0, params);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    std::vector<byte> out(in.size() + 32);
    int len = 0, fin = 0;
    EVP_CipherUpdate(ctx, out.data(), &len, in.data(), (int)in.size());
    EVP_CipherFinal_ex(ctx, out.data() + len, &fin);
    out.resize((size_t)(len + fin));
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(cipher);
    return out;
}

Cipher Aes(const std::vector<byte>& key, bool encrypt)
{
    Cipher c;
    c.Init(CHIPHER_AES, key.data(), (unsigned)key.size(), encrypt, false);
    return c;
}

// NIST SP 800-38A, F.2.1 and F.3.13 (AES-128).
TEST(CipherModes, Sp800_38aVectors)
{
    std::vector<byte> key = FromHex("2b7e151628aed2a6abf7158809cf4f3c");
    std::vector<byte> iv0 = FromHex("000102030405060708090a0b0c0d0e0f");
    std::vector<byte> plain = FromHex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                                      "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
    struct Case {
        const char* mode;
        const char* cipher;
    } cases[] = {{"CBC", "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
                         "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
                 {"CFB", "3b3fd92eb72dad20333449f8e83cfb4ac8a64537a0b3a93fcde3cdad9f1ce58b"
                         "26751f67a3cbb140b1808cf187a4f4dfc04b05357c5d1c0eeac4c66f9ff7f2e6"}};
    for (const Case& t : cases) {
        Cipher enc = Aes(key, true), dec = Aes(key, false);
        std::vector<byte> iv = iv0, out(64), back(64);
        bool cbc = !strcmp(t.mode, "CBC");
        if (cbc) enc.CbcCrypt(plain.data(), out.data(), 64, iv.data());
        else enc.CfbCrypt(plain.data(), out.data(), 64, iv.data());
        EXPECT_EQ(ToHex(out), t.cipher) << t.mode;
        iv = iv0;
        if (cbc) dec.CbcCrypt(out.data(), back.data(), 64, iv.data());
        else dec.CfbCrypt(out.data(), back.data(), 64, iv.data());
        EXPECT_EQ(ToHex(back), ToHex(plain)) << t.mode;
    }
}

// RFC 3962 appendix B: AES-128 CTS with a zero iv.
TEST(CipherModes, Rfc3962Vectors)
{
    std::vector<byte> key = FromHex("636869636b656e207465726979616b69");
    const std::string text = "I would like the General Gau's Chicken, please, and wonton soup.";
    struct Case {
        size_t len;
        const char* cipher;
    } cases[] = {
        {17, "c6353568f2bf8cb4d8a580362da7ff7f97"},
        {31, "fc00783e0efdb2c1d445d4c8eff7ed2297687268d6ecccc0c07b25e25ecfe5"},
        {32, "39312523a78662d5be7fcbcc98ebf5a897687268d6ecccc0c07b25e25ecfe584"},
        {47, "97687268d6ecccc0c07b25e25ecfe584b3fffd940c16a18c1b5549d2f838029e39312523a78662d5be7fcbcc98ebf5"},
        {48, "97687268d6ecccc0c07b25e25ecfe5849dad8bbb96c4cdc03bc103e1a194bbd839312523a78662d5be7fcbcc98ebf5a8"},
        {64, "97687268d6ecccc0c07b25e25ecfe58439312523a78662d5be7fcbcc98ebf5a8"
             "4807efe836ee89a526730dbc2f7bc8409dad8bbb96c4cdc03bc103e1a194bbd8"},
    };
    for (const Case& t : cases) {
        Cipher enc = Aes(key, true), dec = Aes(key, false);
        std::vector<byte> iv(16, 0), out(t.len), back(t.len);
        enc.CtsCrypt((const byte*)text.data(), out.data(), (int)t.len, iv.data());
        EXPECT_EQ(ToHex(out), t.cipher) << t.len;
        std::fill(iv.begin(), iv.end(), 0);
        dec.CtsCrypt(out.data(), back.data(), (int)t.len, iv.data());
        EXPECT_EQ(std::string(back.begin(), back.end()), text.substr(0, t.len));
    }
}

// The test cases of the GCM specification (McGrew and Viega), 1 to 4.
TEST(CipherModes, GcmSpecificationCases)
{
    const char* p3 = "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
                     "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b391aafd255";
    const char* c3 = "42831ec2217774244b7221b784d0d49ce3aa212f2c02a4e035c17e2329aca12e"
                     "21d514b25466931c7d8f6a5aac84aa051ba30b396a0aac973d58e091473f5985";
    struct Case {
        const char* key;
        const char* iv;
        const char* aad;
        std::string plain;
        std::string cipher;
        const char* tag;
    } cases[] = {
        {"00000000000000000000000000000000", "000000000000000000000000", "", "", "",
         "58e2fccefa7e3061367f1d57a4e7455a"},
        {"00000000000000000000000000000000", "000000000000000000000000", "", "00000000000000000000000000000000",
         "0388dace60b6a392f328c2b971b2fe78", "ab6e47d42cec13bdf53a67b21257bddf"},
        {"feffe9928665731c6d6a8f9467308308", "cafebabefacedbaddecaf888", "", p3, c3,
         "4d5c2af327cd64a62cf35abd2ba6fab4"},
        {"feffe9928665731c6d6a8f9467308308", "cafebabefacedbaddecaf888", "feedfacedeadbeeffeedfacedeadbeefabaddad2",
         std::string(p3, 120), std::string(c3, 120), "5bc94fbc3221a5db94fae95ae7121a47"},
    };
    for (const Case& t : cases) {
        std::vector<byte> key = FromHex(t.key), iv = FromHex(t.iv), aad = FromHex(t.aad), plain = FromHex(t.plain);
        std::vector<byte> out(plain.size() + 1), back(plain.size() + 1);
        byte tag[16];
        Cipher enc = Aes(key, true), dec = Aes(key, false);
        enc.GcmCrypt(aad.data(), (int)aad.size(), plain.data(), out.data(), (int)plain.size(), iv.data(), tag);
        EXPECT_EQ(ToHex(out.data(), plain.size()), t.cipher);
        EXPECT_EQ(ToHex(tag, 16), t.tag);
        EXPECT_TRUE(dec.GcmCrypt(aad.data(), (int)aad.size(), out.data(), back.data(), (int)plain.size(), iv.data(), tag));
        EXPECT_EQ(ToHex(back.data(), plain.size()), ToHex(plain));
        // A flipped tag bit is refused and leaves no plaintext behind.
        tag[0] ^= 1;
        Cipher again = Aes(key, false);
        EXPECT_FALSE(again.GcmCrypt(aad.data(), (int)aad.size(), out.data(), back.data(), (int)plain.size(),
                                    iv.data(), tag));
        EXPECT_EQ(ToHex(back.data(), plain.size()), std::string(2 * plain.size(), '0'));
    }
}

// Random keys, ivs and lengths against OpenSSL's EVP ciphers.
TEST(CipherModes, RandomInputsAgreeWithOpenSsl)
{
    std::mt19937 rng(1234);
    auto bytes = [&](size_t n) {
        std::vector<byte> v(n);
        for (byte& b : v) b = (byte)rng();
        return v;
    };
    for (int round = 0; round < 60; round++) {
        std::vector<byte> key = bytes(16), iv = bytes(16);
        size_t blocks = 1 + rng() % 8, len = 17 + rng() % 100;
        std::vector<byte> plain = bytes(16 * blocks), odd = bytes(len);
        Cipher cbc = Aes(key, true), cfb = Aes(key, true), cts = Aes(key, true);
        std::vector<byte> out(16 * blocks), v = iv;
        cbc.CbcCrypt(plain.data(), out.data(), (int)out.size(), v.data());
        EXPECT_EQ(ToHex(out), ToHex(OpenSsl("AES-128-CBC", key, iv, plain, true)));
        std::vector<byte> o2(len);
        v = iv;
        cfb.CfbCrypt(odd.data(), o2.data(), (int)len, v.data());
        EXPECT_EQ(ToHex(o2), ToHex(OpenSsl("AES-128-CFB", key, iv, odd, true)));
        v = iv;
        cts.CtsCrypt(odd.data(), o2.data(), (int)len, v.data());
        EXPECT_EQ(ToHex(o2), ToHex(OpenSsl("AES-128-CBC-CTS", key, iv, odd, true, "CS3")));
    }
}

TEST(CipherModes, CfbMatchesOpenSslInAnyPieces)
{
    std::vector<byte> key = Counting(16), iv0 = Counting(16, 9), plain = Counting(77, 3);
    std::vector<byte> expected = OpenSsl("AES-128-CFB", key, iv0, plain, true);
    // Pieces of 5, 11 and 16 bytes, then the rest, give what one call gives.
    for (std::vector<int> pieces : {std::vector<int>{77}, {5, 11, 16, 45}, {1, 15, 1, 60}}) {
        Cipher enc = Aes(key, true);
        std::vector<byte> iv = iv0, out(plain.size());
        int at = 0;
        for (int n : pieces) {
            enc.CfbCrypt(plain.data() + at, out.data() + at, n, iv.data());
            at += n;
        }
        EXPECT_EQ(ToHex(out), ToHex(expected));
        Cipher dec = Aes(key, false);
        std::vector<byte> back(out.size()), iv2 = iv0;
        dec.CfbCrypt(out.data(), back.data(), 20, iv2.data());
        dec.CfbCrypt(out.data() + 20, back.data() + 20, 57, iv2.data());
        EXPECT_EQ(ToHex(back), ToHex(plain));
    }
}

TEST(CipherModes, CbcMatchesOpenSsl)
{
    struct Case {
        int type;
        const char* name;
        size_t keyLen;
        size_t block;
    } cases[] = {{CHIPHER_AES, "AES-128-CBC", 16, 16}, {CHIPHER_AES, "AES-256-CBC", 32, 16},
                 {CHIPHER_3DES, "DES-EDE3-CBC", 24, 8}};
    for (const Case& t : cases) {
        std::vector<byte> key = Counting(t.keyLen), iv0 = Counting(t.block, 5), plain = Counting(4 * t.block, 2);
        std::vector<byte> expected = OpenSsl(t.name, key, iv0, plain, true);
        Cipher enc, dec;
        enc.Init(t.type, key.data(), (unsigned)t.keyLen, true, false);
        dec.Init(t.type, key.data(), (unsigned)t.keyLen, false, false);
        std::vector<byte> iv = iv0, out(plain.size()), back(plain.size());
        // In two calls: the iv carries the chain.
        enc.CbcCrypt(plain.data(), out.data(), (int)t.block, iv.data());
        enc.CbcCrypt(plain.data() + t.block, out.data() + t.block, (int)(3 * t.block), iv.data());
        EXPECT_EQ(ToHex(out), ToHex(expected)) << t.name;
        EXPECT_EQ(ToHex(iv), ToHex(out.data() + 3 * t.block, t.block)) << t.name;
        iv = iv0;
        dec.CbcCrypt(out.data(), back.data(), (int)out.size(), iv.data());
        EXPECT_EQ(ToHex(back), ToHex(plain)) << t.name;
    }
}

TEST(CipherModes, Rc2BlocksOfRfc2268)
{
    // Eight-byte keys with 64 effective bits, as the key set-up gives them.
    struct Case {
        const char* key;
        const char* plain;
        const char* cipher;
    } cases[] = {{"ffffffffffffffff", "ffffffffffffffff", "278b27e42e2f0d49"},
                 {"3000000000000000", "1000000000000001", "30649edf9be7d2c2"}};
    for (const Case& t : cases) {
        std::vector<byte> key = FromHex(t.key), plain = FromHex(t.plain), out(8), back(8);
        Cipher c;
        c.Init(CHIPHER_RC2, key.data(), 8, true, false);
        u16 words[64];
        for (int i = 0; i < 64; i++) words[i] = (u16)c.rc2.data[i];
        rc2_ecb(plain.data(), out.data(), words, true);
        EXPECT_EQ(ToHex(out), t.cipher);
        rc2_ecb(out.data(), back.data(), words, false);
        EXPECT_EQ(ToHex(back), t.plain);
    }
}

TEST(CipherModes, Rc2CbcPadsTheLastBlock)
{
    std::vector<byte> key = Counting(16), plain = Counting(10), iv0 = Counting(8, 4);
    Cipher enc, dec;
    enc.Init(CHIPHER_RC2, key.data(), 16, true, false);
    dec.Init(CHIPHER_RC2, key.data(), 16, false, false);
    std::vector<byte> iv = iv0, out(16, 0xEE), back(16, 0xEE);
    enc.CbcCrypt(plain.data(), out.data(), 10, iv.data());
    EXPECT_NE(out[15], 0xEE) << "a short last block is written whole";
    EXPECT_EQ(ToHex(iv), ToHex(out.data() + 8, 8));
    iv = iv0;
    dec.CbcCrypt(out.data(), back.data(), 16, iv.data());
    EXPECT_EQ(ToHex(back.data(), 10), ToHex(plain));
    EXPECT_EQ(ToHex(back.data() + 10, 6), "000000000000");
}

TEST(CipherModes, CtsIsCbcCs3)
{
    std::vector<byte> key = Counting(16), iv0 = Counting(16, 8);
    for (size_t len : {17, 31, 32, 33, 47, 48, 100}) {
        std::vector<byte> plain = Counting(len, 1);
        std::vector<byte> expected = OpenSsl("AES-128-CBC-CTS", key, iv0, plain, true, "CS3");
        Cipher enc = Aes(key, true), dec = Aes(key, false);
        std::vector<byte> iv = iv0, out(len), back(len);
        EXPECT_EQ(enc.CtsCrypt(plain.data(), out.data(), (int)len, iv.data()), (int)len);
        EXPECT_EQ(ToHex(out), ToHex(expected)) << len;
        iv = iv0;
        dec.CtsCrypt(out.data(), back.data(), (int)len, iv.data());
        EXPECT_EQ(ToHex(back), ToHex(plain)) << len;
    }
    // 32 bytes: CBC with its two blocks exchanged.
    std::vector<byte> plain = Counting(32), cbc(32), cts(32), iv = iv0;
    Cipher a = Aes(key, true), b = Aes(key, true);
    a.CbcCrypt(plain.data(), cbc.data(), 32, iv.data());
    iv = iv0;
    b.CtsCrypt(plain.data(), cts.data(), 32, iv.data());
    EXPECT_EQ(ToHex(cts.data(), 16), ToHex(cbc.data() + 16, 16));
    EXPECT_EQ(ToHex(cts.data() + 16, 16), ToHex(cbc.data(), 16));
    // Up to one block: zero-padded, one block out.
    byte shortOut[16];
    iv = iv0;
    EXPECT_EQ(b.CtsCrypt(plain.data(), shortOut, 10, iv.data()), 16);
}

TEST(CipherModes, GcmWycheproof)
{
    std::string path = std::string(HublioSharedData()) + "/crypto/wycheproof/aes_gcm_test.json";
    std::ifstream in(path);
    ASSERT_TRUE(in) << "cannot read " << path;
    nlohmann::json tests = nlohmann::json::parse(in);
    int checked = 0;
    for (auto& group : tests["testGroups"]) {
        if (group["ivSize"] != 96 || group["tagSize"] != 128) continue;
        for (auto& t : group["tests"]) {
            std::vector<byte> key = FromHex(t["key"]), iv = FromHex(t["iv"]), aad = FromHex(t["aad"]),
                              msg = FromHex(t["msg"]), ct = FromHex(t["ct"]), tag = FromHex(t["tag"]);
            byte dummy = 0;
            Cipher dec = Aes(key, false);
            std::vector<byte> plain(msg.size() + 1);
            bool ok = dec.GcmCrypt(aad.empty() ? &dummy : aad.data(), (int)aad.size(), ct.empty() ? &dummy : ct.data(),
                                   plain.data(), (int)ct.size(), iv.data(), tag.data());
            EXPECT_EQ(ok, t["result"] == "valid") << "case " << t["tcId"] << ": " << t["comment"];
            if (t["result"] == "valid") {
                EXPECT_EQ(ToHex(plain.data(), msg.size()), ToHex(msg));
                Cipher enc = Aes(key, true);
                std::vector<byte> out(msg.size() + 1);
                byte mine[16];
                enc.GcmCrypt(aad.empty() ? &dummy : aad.data(), (int)aad.size(), msg.empty() ? &dummy : msg.data(),
                             out.data(), (int)msg.size(), iv.data(), mine);
                EXPECT_EQ(ToHex(out.data(), msg.size()), ToHex(ct)) << "case " << t["tcId"];
                EXPECT_EQ(ToHex(mine, 16), ToHex(tag)) << "case " << t["tcId"];
                // One flipped tag bit is refused.
                tag[5] ^= 0x10;
                Cipher again = Aes(key, false);
                EXPECT_FALSE(again.GcmCrypt(aad.empty() ? &dummy : aad.data(), (int)aad.size(),
                                            ct.empty() ? &dummy : ct.data(), plain.data(), (int)ct.size(), iv.data(),
                                            tag.data()));
            }
            checked++;
        }
    }
    EXPECT_GT(checked, 50);
}

TEST(CipherModes, UnsupportedTypesAreProgrammingErrors)
{
    byte key[24] = {}, buf[32] = {}, iv[16] = {}, tag[16] = {};
    Cipher des;
    des.Init(CHIPHER_DES, key, 8, true, false);
    EXPECT_DEATH(des.CfbCrypt(buf, buf, 16, iv), "ASSERT: Not implemented for cipher");
    EXPECT_DEATH(des.CtsCrypt(buf, buf, 16, iv), "ASSERT: Not implemented for cipher");
    EXPECT_DEATH(des.GcmCrypt(buf, 0, buf, buf, 16, iv, tag), "ASSERT: Not implemented for cipher");
    EXPECT_DEATH(des.CbcCrypt(buf, buf, 12, iv),
                 "ASSERT: Input length is not a multipe of the DES block size of 8 bytes");
    Cipher rc4;
    rc4.Init(CHIPHER_RC4, key, 8, true, false);
    EXPECT_DEATH(rc4.CbcCrypt(buf, buf, 16, iv), "ASSERT: Not implemented for cipher");
}

} // namespace
