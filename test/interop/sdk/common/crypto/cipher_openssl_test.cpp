// Cipher against `openssl enc` on random data.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "sdk/common/crypto/cipher.h"
#include "sdk/common/crypto/des_key.h"
#include "test/interop/sdk/common/crypto/openssl_cli.h"
#include "test/sdk/common/hex_util.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

std::vector<byte> Random(std::mt19937& rng, size_t n)
{
    std::vector<byte> v(n);
    for (byte& b : v) b = (byte)rng();
    return v;
}

std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class CipherVsOpenssl : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(cli.ok()); }
    OpensslCli cli;
    std::mt19937 rng{2024};
};

TEST_F(CipherVsOpenssl, AesCounterModeInOneCallAndInPieces)
{
    for (unsigned keyLen : {16u, 24u, 32u}) {
        for (int round = 0; round < 4; round++) {
            std::vector<byte> key = Random(rng, keyLen), iv = Random(rng, 16), data = Random(rng, 1 + rng() % 3000);
            // OpenSSL carries past the 16-bit block counter; stay clear of the wrap.
            iv[14] = (byte)(rng() % 0xF0);
            std::vector<byte> want;
            std::string cipher = "-aes-" + std::to_string(keyLen * 8) + "-ctr";
            ASSERT_TRUE(cli.Enc({cipher, "-K", ToHex(key), "-iv", ToHex(iv)}, data, &want));

            Cipher c;
            c.Init(CHIPHER_AES, key.data(), keyLen, true, true);
            std::vector<byte> out(data.size()), counter = iv;
            c.CtrCrypt(data.data(), out.data(), (int)data.size(), counter.data());
            EXPECT_EQ(ToHex(out), ToHex(want)) << keyLen << " " << data.size();

            counter = iv;
            c.Reset();
            for (size_t at = 0; at < data.size();) {
                size_t n = std::min<size_t>(data.size() - at, rng() % 200);
                c.CtrCrypt(data.data() + at, out.data() + at, (int)n, counter.data());
                at += n;
            }
            EXPECT_EQ(ToHex(out), ToHex(want)) << keyLen << " pieces";
        }
    }
}

TEST_F(CipherVsOpenssl, AesElectronicCodebookBothWays)
{
    for (unsigned keyLen : {16u, 24u, 32u}) {
        std::vector<byte> key = Random(rng, keyLen), data = Random(rng, 16 * (1 + rng() % 100));
        std::string cipher = "-aes-" + std::to_string(keyLen * 8) + "-ecb";
        std::vector<byte> enc, dec;
        ASSERT_TRUE(cli.Enc({cipher, "-K", ToHex(key), "-nopad"}, data, &enc));
        ASSERT_TRUE(cli.Enc({cipher, "-d", "-K", ToHex(key), "-nopad"}, data, &dec));
        Cipher e, d;
        e.Init(CHIPHER_AES, key.data(), keyLen * 8, true, false);
        d.Init(CHIPHER_AES, key.data(), keyLen * 8, false, false);
        std::vector<byte> out(data.size());
        e.Crypt(data.data(), out.data(), (int)data.size());
        EXPECT_EQ(ToHex(out), ToHex(enc)) << keyLen;
        d.Crypt(data.data(), out.data(), (int)data.size());
        EXPECT_EQ(ToHex(out), ToHex(dec)) << keyLen;
    }
}

TEST_F(CipherVsOpenssl, DesBlocksWithEightAndSevenByteKeys)
{
    for (int round = 0; round < 6; round++) {
        bool key56 = round % 2;
        std::vector<byte> key = Random(rng, key56 ? 7 : 8), block = Random(rng, 8);
        std::vector<byte> key8(8);
        if (key56) des_key_spread56(key.data(), key8.data());
        else key8 = key;
        for (bool encrypt : {true, false}) {
            std::vector<byte> want;
            std::vector<std::string> args = {"-des-ecb", "-K", ToHex(key8), "-nopad"};
            if (!encrypt) args.push_back("-d");
            ASSERT_TRUE(cli.Enc(With(args, LegacyProviders()), block, &want));
            Cipher c;
            c.Init(CHIPHER_DES, key.data(), (unsigned)key.size(), encrypt, key56);
            byte out[8];
            c.Block(block.data(), out);
            EXPECT_EQ(ToHex(out, 8), ToHex(want)) << key56 << encrypt;
        }
    }
}

TEST_F(CipherVsOpenssl, TripleDesSchedules)
{
    for (bool key56 : {false, true}) {
        std::vector<byte> key = Random(rng, key56 ? 21 : 24), data = Random(rng, 64), key24(24);
        for (int i = 0; i < 3; i++) {
            if (key56) des_key_spread56(key.data() + 7 * i, key24.data() + 8 * i);
            else memcpy(key24.data() + 8 * i, key.data() + 8 * i, 8);
        }
        std::vector<byte> want;
        ASSERT_TRUE(cli.Enc({"-des-ede3-ecb", "-K", ToHex(key24), "-nopad"}, data, &want));
        Cipher c;
        c.Init(CHIPHER_3DES, key.data(), (unsigned)key.size(), true, key56);
        std::vector<byte> out(data.size());
        for (size_t i = 0; i < data.size(); i += 8)
            DES_ecb3_encrypt((const_DES_cblock*)(data.data() + i), (DES_cblock*)(out.data() + i), &c.des[0], &c.des[1], &c.des[2],
                             DES_ENCRYPT);
        EXPECT_EQ(ToHex(out), ToHex(want)) << key56;
    }
}

TEST_F(CipherVsOpenssl, Rc2KeySetUp)
{
    // openssl's rc2-ecb takes 16-byte keys with 128 effective bits, as Init does for 16 bytes.
    std::vector<byte> key = Random(rng, 16), data = Random(rng, 64);
    std::vector<byte> want;
    ASSERT_TRUE(cli.Enc(With({"-rc2-ecb", "-K", ToHex(key), "-nopad"}, LegacyProviders()), data, &want));
    Cipher c;
    c.Init(CHIPHER_RC2, key.data(), 16, true, false);
    std::vector<byte> out(data.size());
    for (size_t i = 0; i < data.size(); i += 8) RC2_ecb_encrypt(data.data() + i, out.data() + i, &c.rc2, RC2_ENCRYPT);
    EXPECT_EQ(ToHex(out), ToHex(want));
}

TEST_F(CipherVsOpenssl, Rc4InOneCallAndInPieces)
{
    // openssl's rc4 takes 16-byte keys, rc4-40 5-byte keys.
    for (unsigned keyLen : {16u, 5u}) {
        std::vector<byte> key = Random(rng, keyLen), data = Random(rng, 1 + rng() % 2000);
        std::vector<byte> want;
        ASSERT_TRUE(cli.Enc(With({keyLen == 16 ? "-rc4" : "-rc4-40", "-K", ToHex(key)}, LegacyProviders()), data, &want));
        Cipher c;
        c.Init(CHIPHER_RC4, key.data(), keyLen, true, true);
        std::vector<byte> out(data.size());
        for (size_t at = 0; at < data.size();) {
            size_t n = std::min<size_t>(data.size() - at, rng() % 300);
            c.Crypt(data.data() + at, out.data() + at, (int)n);
            at += n;
        }
        EXPECT_EQ(ToHex(out), ToHex(want)) << keyLen;
    }
}

} // namespace
