#include "sdk/common/text/str_hex.h"
#include <gtest/gtest.h>
#include <cstring>

TEST(StrHex, BytesToHex)
{
    const byte data[] = {0x00, 0xAB, 0xFF, 0x10};
    char out[9];
    str::bytes_to_hex(data, sizeof(data), out);
    EXPECT_STREQ(out, "00abff10");
    str::bytes_to_hex(nullptr, 4, out);
    EXPECT_STREQ(out, "");
}

TEST(StrHex, HexToBytesStopsAndReportsWhere)
{
    struct Case {
        const char* hex;
        unsigned max;
        unsigned count;
        unsigned endOffset;
    } cases[] = {
        {"0aFf:rest", 8, 2, 4},   // a non-digit
        {"aabbcc", 2, 2, 4},      // max reached
        {"abc", 8, 1, 2},         // a lone digit is not read
        {"", 8, 0, 0},
        {"zz", 8, 0, 0},
    };
    for (const Case& c : cases) {
        byte out[8];
        const char* end = nullptr;
        EXPECT_EQ(str::hex_to_bytes_end(c.hex, &end, out, c.max, false), c.count) << c.hex;
        EXPECT_EQ(end, c.hex + c.endOffset) << c.hex;
    }
    byte out[4] = {9, 9, 9, 9};
    EXPECT_EQ(str::hex_to_bytes("0aFf", out, 4, false), 2);
    EXPECT_EQ(out[1], 0xFF);
    EXPECT_EQ(out[2], 9);
    EXPECT_EQ(str::hex_to_bytes("ab", out, 4, true), 1);
    const byte filled[] = {0xAB, 0, 0, 0};
    EXPECT_EQ(0, memcmp(out, filled, 4));
    EXPECT_EQ(str::hex_to_bytes(nullptr, out, 4, false), 0);
}

TEST(StrHex, UrlDecode)
{
    struct Case {
        const char* in;
        int size;
        const char* out;
    } cases[] = {
        {"a%00b", 16, "ab"},
        {"50%25", 16, "50%"},
        {"a%zz", 16, "a%zz"},
        {"a%4", 16, "a%4"},
        {"%", 16, "%"},
        {"a+b%2Bc", 16, "a b+c"},
        {"%41%6a", 16, "Aj"},
        {"abcdef", 4, "abc"},
        {"%41%42%43", 3, "AB"},
    };
    for (const Case& c : cases) {
        char out[16];
        EXPECT_EQ(str::url_decode(c.in, out, c.size), (int)strlen(c.out)) << c.in;
        EXPECT_STREQ(out, c.out) << c.in;
    }
    char out[4] = "xyz";
    EXPECT_EQ(str::url_decode(nullptr, out, 4), 0);
    EXPECT_EQ(str::url_decode("ab", out, 0), 0);
    EXPECT_STREQ(out, "xyz");

    char text[] = "x%20y+z%";
    EXPECT_EQ(str::url_decode_inplace(text), 6);
    EXPECT_STREQ(text, "x y z%");
    char empty[] = "";
    EXPECT_EQ(str::url_decode_inplace(empty), 0);
}
