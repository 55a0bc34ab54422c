#include "sdk/common/crypto/crc32.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(Crc32, CheckValueAndChaining)
{
    const byte* digits = (const byte*)"123456789";
    EXPECT_EQ(Crc32(0, digits, 9), 0xCBF43926u);
    for (int split = 0; split <= 9; split++) {
        EXPECT_EQ(Crc32(Crc32(0, digits, split), digits + split, 9 - split), 0xCBF43926u) << split;
    }
    EXPECT_EQ(Crc32(0, digits, 0), 0u);
    EXPECT_EQ(Crc32(0x12345678, digits, 0), 0x12345678u);
}

TEST(Crc32, KnownMessages)
{
    struct Case {
        const char* text;
        u32 crc;
    } cases[] = {
        {"a", 0xE8B7BE43u},
        {"abc", 0x352441C2u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Crc32(0, (const byte*)c.text, (int)strlen(c.text)), c.crc) << c.text;
    }
}
