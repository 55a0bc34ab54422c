// The shell's RC4 against OpenSSL's (legacy provider) on random data and keys.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "client/ios/shell/rc4_cipher.h"
#include "test/interop/sdk/common/crypto/openssl_cli.h"
#include "test/sdk/common/hex_util.h"

TEST(RC4CipherVsOpenssl, SameOutputOverRandomKeysAndPayloads)
{
    OpensslCli cli;
    ASSERT_TRUE(cli.ok());
    std::mt19937 rng(53);
    std::vector<std::string> args = LegacyProviders();
    // openssl's rc4 takes 16-byte keys, rc4-40 5-byte keys.
    for (int round = 0; round < 6; round++) {
        size_t keyLen = round % 2 ? 16 : 5;
        std::vector<byte> key(keyLen), data(1 + rng() % 3000);
        for (byte& b : key) b = (byte)rng();
        for (byte& b : data) b = (byte)rng();
        std::vector<std::string> enc = {keyLen == 16 ? "-rc4" : "-rc4-40", "-K", ToHex(key)};
        enc.insert(enc.end(), args.begin(), args.end());
        std::vector<byte> want;
        ASSERT_TRUE(cli.Enc(enc, data, &want)) << "openssl enc failed";
        RC4Cipher c;
        ASSERT_TRUE(c.Init(0, key.data(), (int)keyLen, true));
        std::vector<byte> out(data.size());
        c.Crypt(data.data(), out.data(), (int)data.size());
        EXPECT_EQ(ToHex(out), ToHex(want)) << "key " << ToHex(key);
    }
}
