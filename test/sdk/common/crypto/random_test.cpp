#include "sdk/common/crypto/random.h"
#include "sdk/common/crypto/uuid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

TEST(Random, NumbersAre31BitAndVary)
{
    std::set<int> seen;
    int highBit = 0;
    for (int i = 0; i < 200; i++) {
        int r = random_number();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 0x7FFFFFFF);
        if (r & 0x40000000) highBit++;
        seen.insert(r);
    }
    EXPECT_GT(seen.size(), 190u);
    EXPECT_GT(highBit, 50);
    EXPECT_LT(highBit, 150);
}

TEST(Random, StringsUseTheSelectedAlphabetAndExactLength)
{
    const std::string plain = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!_";
    const std::string slash = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+/";
    for (bool plusSlash : {false, true}) {
        const std::string& alphabet = plusSlash ? slash : plain;
        std::set<char> used;
        for (int len : {0, 1, 3, 4, 5, 6, 22, 400}) {
            char buf[410];
            memset(buf, '#', sizeof(buf));
            random_string(buf, len, plusSlash);
            for (int i = 0; i < len; i++) {
                ASSERT_NE(alphabet.find(buf[i]), std::string::npos) << buf[i];
                used.insert(buf[i]);
            }
            for (int i = len; i < (int)sizeof(buf); i++) ASSERT_EQ(buf[i], '#') << "written past " << len;
        }
        // Over 4000 characters every one of the 64 shows up (a miss has odds below 1e-25),
        // including the alphabet's last two.
        char many[4000];
        random_string(many, sizeof(many), plusSlash);
        for (char c : many) {
            ASSERT_NE(alphabet.find(c), std::string::npos) << c;
            used.insert(c);
        }
        EXPECT_EQ(used.size(), 64u);
    }
}

TEST(Random, BytesFillLargeBuffers)
{
    static byte buf[100000];
    random_bytes(buf, sizeof(buf));
    int counts[256] = {};
    for (byte b : buf) counts[b]++;
    for (int c : counts) EXPECT_GT(c, 200);
}

TEST(Uuid, Version4WithVariantAndFresh)
{
    std::set<std::string> seen;
    for (int i = 0; i < 100; i++) {
        byte u[16];
        GenerateUuid(u);
        EXPECT_EQ(u[6] >> 4, 4);
        EXPECT_EQ(u[8] >> 6, 2);
        seen.insert(std::string((const char*)u, 16));
    }
    EXPECT_EQ(seen.size(), 100u);
}
