#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <string>
#include <vector>

#include "sdk/common/crypto/cipher.h"
#include "sdk/common/crypto/rc2_block.h"
#include "test/sdk/common/hex_util.h"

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
    std::string path = std::string(HUBLIO_SHARED_DATA) + "/crypto/wycheproof/aes_gcm_test.json";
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
