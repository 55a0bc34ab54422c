#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "sdk/common/crypto/cipher.h"
#include "test/sdk/common/hex_util.h"

namespace {

struct BlockVector {
    const char* key;
    const char* cipherText;
};

// FIPS 197 appendix C: plaintext 00112233..ff, key 000102.. of 16, 24 and 32 bytes.
const BlockVector kFips197[] = {
    {"000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {"000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
    {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "8ea2b7ca516745bfeafc49904b496089"},
};

// First in this file, so that the process-wide tables are not built yet.
TEST(AesCipher, ThreadsArrivingTogetherAtTheFirstKeySetUpAllGetCompleteTables)
{
    std::vector<byte> key = FromHex(kFips197[0].key), plain = FromHex("00112233445566778899aabbccddeeff");
    std::vector<std::string> results(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); i++) {
        threads.emplace_back([&, i] {
            Cipher c;
            c.Init(CHIPHER_AES, key.data(), 16, true, true);
            byte out[16];
            c.Block(plain.data(), out);
            results[i] = ToHex(out, 16);
        });
    }
    for (std::thread& t : threads) t.join();
    for (const std::string& r : results) EXPECT_EQ(r, kFips197[0].cipherText);
}

TEST(AesCipher, Fips197BlocksBothDirectionsAndKeyLengthInBits)
{
    const std::vector<byte> plain = FromHex("00112233445566778899aabbccddeeff");
    for (const BlockVector& v : kFips197) {
        std::vector<byte> key = FromHex(v.key);
        for (unsigned keyLen : {(unsigned)key.size(), (unsigned)key.size() * 8}) {
            SCOPED_TRACE(keyLen);
            Cipher enc, dec;
            enc.Init(CHIPHER_AES, key.data(), keyLen, true, true);
            dec.Init(CHIPHER_AES, key.data(), keyLen, false, true);
            byte out[16], back[16];
            enc.Block(plain.data(), out);
            EXPECT_EQ(ToHex(out, 16), v.cipherText);
            dec.Block(out, back);
            EXPECT_EQ(ToHex(back, 16), ToHex(plain));
            // In place.
            memcpy(back, plain.data(), 16);
            enc.Block(back, back);
            EXPECT_EQ(ToHex(back, 16), v.cipherText);
        }
    }
}

TEST(AesCipher, ElectronicCodebookIsBlockByBlock)
{
    std::vector<byte> key = FromHex(kFips197[2].key);
    Cipher enc, dec;
    enc.Init(CHIPHER_AES, key.data(), 32, true, false);
    dec.Init(CHIPHER_AES, key.data(), 32, false, false);
    byte data[48], out[48], back[48];
    for (int i = 0; i < 48; i++) data[i] = (byte)(i * 7);
    memcpy(data + 32, data, 16); // equal blocks give equal ciphertext
    enc.Crypt(data, out, 48);
    for (int b = 0; b < 3; b++) {
        byte one[16];
        enc.Block(data + 16 * b, one);
        EXPECT_EQ(0, memcmp(one, out + 16 * b, 16));
    }
    EXPECT_EQ(0, memcmp(out, out + 32, 16));
    dec.Crypt(out, back, 48);
    EXPECT_EQ(0, memcmp(back, data, 48));
    enc.Crypt(data, out, 0);
}

struct CtrVector {
    const char* key;
    const char* cipherText;
};

// SP 800-38A F.5.1, F.5.3, F.5.5: counter f0f1..feff, whose blocks stay within the 16-bit counter.
const CtrVector kSp80038a[] = {
    {"2b7e151628aed2a6abf7158809cf4f3c",
     "874d6191b620e3261bef6864990db6ce9806f66b7970fdff8617187bb9fffdff"
     "5ae4df3edbd5d35e5b4f09020db03eab1e031dda2fbe03d1792170a0f3009cee"},
    {"8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b",
     "1abc932417521ca24f2b0459fe7e6e0b090339ec0aa6faefd5ccc2c6f4ce8e94"
     "1e36b26bd1ebc670d1bd1d665620abf74f78a7f6d29809585a97daec58c6b050"},
    {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
     "601ec313775789a5b7a7f504bbf3d228f443e3ca4d62b59aca84e990cacaf5c5"
     "2b0930daa23de94ce87017ba2d84988ddfc9c58db67aada613c2dd08457941a6"},
};

const char* kSpPlain = "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                       "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
const char* kSpCounter = "f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff";

TEST(AesCipher, Sp80038aCounterModeBothWays)
{
    std::vector<byte> plain = FromHex(kSpPlain);
    for (const CtrVector& v : kSp80038a) {
        std::vector<byte> key = FromHex(v.key);
        // The direction given to Init does not matter for counter mode.
        for (bool encrypt : {true, false}) {
            Cipher c;
            c.Init(CHIPHER_AES, key.data(), (unsigned)key.size(), encrypt, true);
            std::vector<byte> counter = FromHex(kSpCounter);
            std::vector<byte> out(plain.size());
            c.CtrCrypt(plain.data(), out.data(), (int)plain.size(), counter.data());
            EXPECT_EQ(ToHex(out), v.cipherText);
            EXPECT_EQ(ToHex(counter), "f0f1f2f3f4f5f6f7f8f9fafbfcfdff03");

            counter = FromHex(kSpCounter);
            c.Reset();
            c.CtrCrypt(out.data(), out.data(), (int)out.size(), counter.data());
            EXPECT_EQ(ToHex(out), ToHex(plain));
        }
    }
}

// The keystream that one call over joined input produces, as reference for split calls.
std::vector<byte> Keystream(Cipher& c, std::vector<byte> counter, size_t len)
{
    std::vector<byte> zero(len), out(len);
    c.Reset();
    c.CtrCrypt(zero.data(), out.data(), (int)len, counter.data());
    c.Reset();
    return out;
}

class AesCounterMode : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::vector<byte> key = FromHex(kSp80038a[0].key);
        c.Init(CHIPHER_AES, key.data(), 16, true, true);
    }
    Cipher c;
};

TEST_F(AesCounterMode, SplitCallsContinueOneKeystream)
{
    std::vector<byte> counter0 = FromHex("000102030405060708090a0b0c0d0000");
    std::vector<byte> ks = Keystream(c, counter0, 40);
    std::vector<byte> counter = counter0;
    byte out[40] = {};
    c.CtrCrypt(out, out, 7, counter.data());
    c.CtrCrypt(out + 7, out + 7, 20, counter.data());
    c.CtrCrypt(out + 27, out + 27, 13, counter.data());
    EXPECT_EQ(ToHex(out, 40), ToHex(ks));
    EXPECT_EQ(ToHex(counter), "000102030405060708090a0b0c0d0002");
}

TEST_F(AesCounterMode, ResetRestartsEachCallAtItsCounter)
{
    std::vector<byte> counter = FromHex("000102030405060708090a0b0c0d0000");
    std::vector<byte> ks = Keystream(c, counter, 48);
    byte out[20] = {};
    c.CtrCrypt(out, out, 7, counter.data()); // keystream bytes 0..6, counter stays
    c.Reset();
    memset(out, 0, sizeof(out));
    c.CtrCrypt(out, out, 20, counter.data()); // bytes 0..19 again, counter moves one block
    EXPECT_EQ(ToHex(out, 20), ToHex(std::vector<byte>(ks.begin(), ks.begin() + 20)));
    c.Reset();
    memset(out, 0, sizeof(out));
    c.CtrCrypt(out, out, 13, counter.data()); // starts at block 1, not at byte 20
    EXPECT_EQ(ToHex(out, 13), ToHex(std::vector<byte>(ks.begin() + 16, ks.begin() + 29)));
}

TEST_F(AesCounterMode, CounterWrapsInItsLastTwoBytesOnly)
{
    std::vector<byte> counter = FromHex("00000000000000000000000000abffff");
    std::vector<byte> wrapped = FromHex("00000000000000000000000000ab0000");
    std::vector<byte> ks2 = Keystream(c, wrapped, 16);
    byte out[32] = {};
    c.CtrCrypt(out, out, 32, counter.data());
    EXPECT_EQ(ToHex(out + 16, 16), ToHex(ks2));
    EXPECT_EQ(ToHex(counter), "00000000000000000000000000ab0001");
}

TEST_F(AesCounterMode, BlockFinishedInALaterCallIncrementsOnlyOnTheNext)
{
    std::vector<byte> counter = FromHex("000102030405060708090a0b0c0d0010");
    std::vector<byte> ks = Keystream(c, counter, 32);
    byte out[32] = {};
    c.CtrCrypt(out, out, 10, counter.data());
    c.CtrCrypt(out + 10, out + 10, 6, counter.data());
    EXPECT_EQ(ToHex(counter), "000102030405060708090a0b0c0d0010");
    c.CtrCrypt(out + 16, out + 16, 0, counter.data());
    EXPECT_EQ(ToHex(counter), "000102030405060708090a0b0c0d0010");
    c.CtrCrypt(out + 16, out + 16, 16, counter.data());
    EXPECT_EQ(ToHex(counter), "000102030405060708090a0b0c0d0012");
    EXPECT_EQ(ToHex(out, 32), ToHex(ks));
}

TEST_F(AesCounterMode, RandomPiecesEqualOneCall)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 50; round++) {
        size_t total = rng() % 700;
        std::vector<byte> data(total), whole(total), pieces(total);
        for (byte& b : data) b = (byte)rng();
        std::vector<byte> counter0 = FromHex("00112233445566778899aabbccddfff0");
        std::vector<byte> counter = counter0;
        c.Reset();
        c.CtrCrypt(data.data(), whole.data(), (int)total, counter.data());
        counter = counter0;
        c.Reset();
        for (size_t at = 0; at < total;) {
            size_t n = std::min<size_t>(total - at, rng() % 150);
            c.CtrCrypt(data.data() + at, pieces.data() + at, (int)n, counter.data());
            at += n;
        }
        ASSERT_EQ(ToHex(pieces), ToHex(whole)) << total;
    }
}

TEST(AesCipherDeathTest, ProgrammingErrorsAssert)
{
    byte key[32] = {}, buf[32] = {};
    Cipher c;
    c.Init(CHIPHER_AES, key, 16, true, true);
    EXPECT_DEATH(c.Crypt(buf, buf, 20), "ASSERT: Input length is not a multipe of the AES block size of 16 bytes");
    EXPECT_DEATH(c.Init(CHIPHER_AES, key, 17, true, true),
                 "ASSERT: Cipher::Init\\(CHIPHER_AES\\): unsupported keyLen. Valid values are 16, 24, 32, 128, 192, 256");
    EXPECT_DEATH(c.CtrCrypt(buf, buf, -1, key), "ASSERT: Cipher::CtrCrypt: negative length");
}

} // namespace
