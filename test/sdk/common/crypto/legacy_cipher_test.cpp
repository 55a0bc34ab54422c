// DES, 3DES, RC2 and RC4 key state of Cipher over libcrypto.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "sdk/common/crypto/cipher.h"
#include "sdk/common/crypto/des_key.h"
#include "test/sdk/common/crypto/rc4_vectors.h"
#include "test/sdk/common/hex_util.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

std::string DesBlock(const std::vector<byte>& key, bool key56, const char* in, bool encrypt)
{
    Cipher c;
    c.Init(CHIPHER_DES, key.data(), (unsigned)key.size(), encrypt, key56);
    std::vector<byte> data = FromHex(in);
    byte out[8];
    c.Block(data.data(), out);
    return ToHex(out, 8);
}

TEST(DesCipher, ClassicVectorBothWays)
{
    std::vector<byte> key = FromHex("0123456789abcdef");
    EXPECT_EQ(DesBlock(key, false, "4e6f772069732074", true), "3fa40e8a984d4815"); // "Now is t"
    EXPECT_EQ(DesBlock(key, false, "3fa40e8a984d4815", false), "4e6f772069732074");
}

TEST(DesCipher, ParityBitsOfAnEightByteKeyAreIgnored)
{
    std::vector<byte> key = FromHex("0123456789abcdef");
    std::vector<byte> flipped = key;
    for (byte& b : flipped) b ^= 1;
    EXPECT_EQ(DesBlock(flipped, false, "4e6f772069732074", true), "3fa40e8a984d4815");
}

TEST(DesCipher, SevenByteKeysAreSpreadAsLanManagerDoes)
{
    // The LAN Manager hash of an empty password: "KGS!@#$%" under seven zero key bytes.
    EXPECT_EQ(DesBlock(std::vector<byte>(7, 0), true, "4b47532140232425", true), "aad3b435b51404ee");

    std::mt19937 rng(3);
    for (int i = 0; i < 20; i++) {
        std::vector<byte> k7(7), k8(8);
        for (byte& b : k7) b = (byte)rng();
        des_key_spread56(k7.data(), k8.data());
        EXPECT_EQ(DesBlock(k7, true, "0011223344556677", true), DesBlock(k8, false, "0011223344556677", true));
    }
}

TEST(DesCipher, SpreadPutsSevenBitsIntoEachByte)
{
    const byte in[7] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    byte out[8];
    des_key_spread56(in, out);
    for (byte b : out) EXPECT_EQ(b & 0xFE, 0xFE); // the lowest bit is left to parity
    const byte one[7] = {0x80, 0, 0, 0, 0, 0, 0x01};
    des_key_spread56(one, out);
    EXPECT_EQ(ToHex(out, 8), "8000000000000002");
}

TEST(TripleDesCipher, ThreeSchedulesFromConsecutiveKeyBytes)
{
    std::vector<byte> key(24);
    for (int i = 0; i < 24; i++) key[i] = (byte)(i * 37 + 1);
    for (bool key56 : {false, true}) {
        Cipher triple;
        triple.Init(CHIPHER_3DES, key.data(), 24, true, key56);
        for (int i = 0; i < 3; i++) {
            Cipher single;
            single.Init(CHIPHER_DES, key.data() + i * (key56 ? 7 : 8), 8, true, key56);
            EXPECT_EQ(0, memcmp(&triple.des[i], &single.des[0], sizeof(DES_key_schedule))) << key56 << i;
        }
    }
}

struct Rc2Vector {
    const char* key;
    const char* plain;
    const char* cipherText;
};

// RFC 2268 section 5, the vectors whose effective key bits are the key's own length.
const Rc2Vector kRfc2268[] = {
    {"ffffffffffffffff", "ffffffffffffffff", "278b27e42e2f0d49"},
    {"3000000000000000", "1000000000000001", "30649edf9be7d2c2"},
    {"88bca90e90875a7f0f79c384627bafb2", "0000000000000000", "2269552ab0f85ca6"},
};

TEST(Rc2Cipher, KeySetUpMatchesRfc2268)
{
    for (const Rc2Vector& v : kRfc2268) {
        std::vector<byte> key = FromHex(v.key), in = FromHex(v.plain);
        Cipher c;
        c.Init(CHIPHER_RC2, key.data(), (unsigned)key.size(), true, false);
        byte out[8];
        RC2_ecb_encrypt(in.data(), out, &c.rc2, RC2_ENCRYPT);
        EXPECT_EQ(ToHex(out, 8), v.cipherText);
    }
}

TEST(Rc4Cipher, KeystreamMatchesRfc6229AndContinuesAcrossCalls)
{
    for (const Rc4Vector& v : kRfc6229) {
        std::vector<byte> key = FromHex(v.key);
        Cipher c;
        c.Init(CHIPHER_RC4, key.data(), (unsigned)key.size(), true, true);
        std::vector<byte> skip(v.offset);
        c.Crypt(skip.data(), skip.data(), (int)skip.size());
        byte out[32] = {};
        c.Crypt(out, out, 5);
        c.Crypt(out + 5, out + 5, 27);
        EXPECT_EQ(ToHex(out, 32), v.keystream);
    }
}

TEST(Rc4Cipher, InitStartsAFreshKeystream)
{
    const byte key[] = "seed:key";
    Cipher c;
    byte a[16] = {}, b[16] = {};
    c.Init(CHIPHER_RC4, key, 8, true, true);
    c.Crypt(a, a, 16);
    c.Init(CHIPHER_RC4, key, 8, false, true);
    c.Crypt(b, b, 16);
    EXPECT_EQ(0, memcmp(a, b, 16));
}

TEST(LegacyCipherDeathTest, ProgrammingErrorsAssert)
{
    byte key[24] = {1, 2, 3}, buf[16] = {};
    Cipher c;
    EXPECT_DEATH(c.Init(6, key, 8, true, true), "ASSERT: unsupported cipher");
    EXPECT_DEATH(c.Init(0, key, 8, true, true), "ASSERT: unsupported cipher");
    EXPECT_DEATH(c.Init(CHIPHER_RC4, key, 0, true, true), "ASSERT: Cipher::Init: empty key");
    EXPECT_DEATH(c.Init(CHIPHER_RC2, key, 0, true, true), "ASSERT: Cipher::Init: empty key");
    EXPECT_DEATH(c.Block(buf, buf), "ASSERT: Not implemented for cipher"); // type 0
    for (int type : {CHIPHER_3DES, CHIPHER_RC2, CHIPHER_RC4}) {
        c.Init(type, key, 8, true, false);
        EXPECT_DEATH(c.Block(buf, buf), "ASSERT: Not implemented for cipher");
    }
    c.Init(CHIPHER_DES, key, 8, true, false);
    EXPECT_DEATH(c.Crypt(buf, buf, 8), "ASSERT: Not implemented for cipher");
    EXPECT_DEATH(c.CtrCrypt(buf, buf, 8, buf), "ASSERT: Not implemented for cipher");
    EXPECT_DEATH(c.Reset(), "ASSERT: Not implemented for cipher");
    c.Init(CHIPHER_RC4, key, 8, true, false);
    EXPECT_DEATH(c.Crypt(buf, buf, -1), "ASSERT: Cipher::Crypt: negative length");
}

} // namespace
