// The shell's RC4: published key streams, the stream across calls, and the keys it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "client/ios/shell/rc4_cipher.h"
#include "test/sdk/common/crypto/rc4_vectors.h"
#include "test/sdk/common/hex_util.h"

TEST(RC4Cipher, KeystreamMatchesRfc6229InPieces)
{
    for (const Rc4Vector& v : kRfc6229) {
        std::vector<byte> key = FromHex(v.key);
        RC4Cipher c;
        ASSERT_TRUE(c.Init(0, key.data(), (int)key.size(), true));
        EXPECT_EQ(c.keyLen, (int)key.size());
        std::vector<byte> stream(v.offset + 32);
        // Uneven pieces: the state carries over from one call to the next.
        for (size_t at = 0, n = 1; at < stream.size(); at += n, n = n * 3 % 97 + 1) {
            n = std::min(n, stream.size() - at);
            c.Crypt(stream.data() + at, stream.data() + at, (int)n);
        }
        EXPECT_EQ(ToHex(stream.data() + v.offset, 32), v.keystream) << v.key << " at " << v.offset;
    }
}

TEST(RC4Cipher, TwoCallsEqualOneAndASecondObjectDecrypts)
{
    const uint8_t key[] = "push payload password";
    const uint8_t plain[10] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
    RC4Cipher whole, pieces, back;
    whole.Init(0, key, 21, true);
    pieces.Init(0, key, 21, false);
    uint8_t one[10], two[10];
    whole.Crypt(plain, one, 10);
    pieces.Crypt(plain, two, 4);
    pieces.Crypt(plain + 4, two + 4, 6);
    EXPECT_EQ(0, memcmp(one, two, 10));
    EXPECT_NE(0, memcmp(one, plain, 10));
    back.Init(0, key, 21, false);
    back.Crypt(one, one, 10);  // in place
    EXPECT_EQ(0, memcmp(one, plain, 10));
}

TEST(RC4Cipher, EmptyOrMissingKeyIsRefusedAndCryptsNothing)
{
    const uint8_t key[] = {1};
    struct Case {
        const uint8_t* key;
        int len;
    };
    for (Case k : {Case{key, 0}, Case{key, -1}, Case{nullptr, 5}}) {
        RC4Cipher c;
        EXPECT_FALSE(c.Init(0, k.key, k.len, true));
        EXPECT_EQ(c.keyLen, 0);
        uint8_t data[4] = {9, 9, 9, 9}, out[4] = {7, 7, 7, 7};
        c.Crypt(data, out, 4);
        EXPECT_EQ(out[0], 7);
    }
}

TEST(RC4Cipher, CallablesDoNothingOnceTheObjectIsGone)
{
    auto c = std::make_unique<RC4Cipher>();
    ShellCallable<void(const uint8_t*, uint8_t*, int)> crypt = c->Crypt;
    const uint8_t key[] = {1, 2, 3};
    EXPECT_TRUE(c->Init(0, key, 3, true));
    c.reset();
    uint8_t data[2] = {5, 6};
    crypt(data, data, 2);
    EXPECT_EQ(data[0], 5);
}
