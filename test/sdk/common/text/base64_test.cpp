#include "sdk/common/text/base64.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>

static std::string decode(const char* text, int size = 64)
{
    byte out[64];
    int n = base64_decode(text, out, size);
    EXPECT_EQ(out[n], 0) << "terminated";
    return std::string((const char*)out, n);
}

TEST(Base64, Rfc4648Vectors)
{
    const char* vectors[][2] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
        {"abc", "YWJj"}, {"ab", "YWI="},
    };
    for (auto& v : vectors) {
        char out[16];
        EXPECT_EQ(base64_encode((const byte*)v[0], out, (int)strlen(v[0])), (int)strlen(v[1]));
        EXPECT_STREQ(out, v[1]);
        EXPECT_EQ(decode(v[1]), v[0]);
    }
}

TEST(Base64, EveryByteValueRoundTrips)
{
    byte data[256];
    for (int i = 0; i < 256; i++) data[i] = (byte)(255 - i);
    for (int len = 250; len <= 256; len++) {
        char text[4 * 86 + 1];
        int chars = base64_encode(data, text, len);
        ASSERT_EQ(chars, 4 * ((len + 2) / 3));
        byte back[257];
        ASSERT_EQ(base64_decode(text, back, sizeof(back)), len);
        ASSERT_EQ(0, memcmp(back, data, len));
    }
}

TEST(Base64, DecodeRules)
{
    // A character outside the alphabet stands for the value before it.
    EXPECT_EQ(decode("Y!Jj"), decode("YYJj"));
    EXPECT_EQ(decode("Zm9v\nYmFy"), decode("Zm9vvYmF"));
    EXPECT_EQ(decode("!!!!"), std::string(3, '\0'));
    EXPECT_EQ(decode("YQ=="), "a");
    EXPECT_EQ(decode("YQ==YQ=="), "aa");
    EXPECT_EQ(decode("Y==="), "");
    EXPECT_EQ(decode("===="), "");
    // Only whole groups of four count.
    EXPECT_EQ(decode("Zm9vYg"), "foo");
    EXPECT_EQ(decode("Zm9"), "");
    EXPECT_EQ(decode(nullptr), "");
    // A group that does not fit in size - 1 ends decoding.
    EXPECT_EQ(decode("Zm9vYmFy", 6), "foo");
    EXPECT_EQ(decode("Zm9vYmFy", 7), "foobar");
    EXPECT_EQ(decode("Zm9vYg==", 5), "foob");
    EXPECT_EQ(decode("Zm9v", 3), "");
    byte out[2] = {7, 7};
    EXPECT_EQ(base64_decode("Zm9v", out, 0), 0);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(base64_decode("Zm9v", out, 1), 0);
    EXPECT_EQ(out[0], 0);
}
