#include "sdk/common/text/str_utf.h"
#include <gtest/gtest.h>
#include <cstring>
#include <vector>

TEST(StrUtf, Utf8ToUcs2DecodesAndSkipsBadSequences)
{
    struct Case {
        const char* text;
        std::vector<u16> units;
    } cases[] = {
        {"A\xC3\xA9\xE2\x82\xAC", {0x41, 0xE9, 0x20AC}},
        {"\xF0\x9F\x98\x80" "A", {0x41}},            // 4-byte characters are not carried
        {"\x80\xBF" "B", {0x42}},                     // stray continuation bytes
        {"x\xE2\x82", {0x78}},                        // cut at the end
        {"\xE2\x82" "A", {0x41}},                     // cut before ASCII
        {"\xFF\xC3\xA9Z", {0x5A}},                    // skipping runs up to the next ASCII byte
        {"\xC3(", {0x28}},                            // missing continuation
        {"", {}},
        {nullptr, {}},
    };
    for (const Case& c : cases) {
        u16 out[16];
        std::fill(std::begin(out), std::end(out), 0xAAAA);
        unsigned n = str::utf8_to_ucs2(c.text, out, 16);
        EXPECT_EQ(std::vector<u16>(out, out + n), c.units) << (c.text ? c.text : "(null)");
        EXPECT_EQ(out[n], 0xAAAA) << "no terminator is written";
    }
    u16 out[4];
    EXPECT_EQ(str::utf8_to_ucs2("abc", out, 2), 2u);
}

TEST(StrUtf, ToUcs2Terminates)
{
    u16 out[3] = {1, 1, 1};
    EXPECT_EQ(str::to_ucs2("abcd", out, 3), 2);
    EXPECT_EQ(out[1], 'b');
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(str::to_ucs2("abcd", out, 0), 0);
    EXPECT_EQ(out[0], 'a');
    EXPECT_EQ(str::to_ucs2("abcd", nullptr, 3), 0);
}

TEST(StrUtf, FromUcs2StopsBeforeUnitThatDoesNotFit)
{
    const u16 text[] = {0x41, 0xE9, 0x20AC, 0};
    struct Case {
        unsigned size;
        const char* expected;
    } cases[] = {
        {16, "A\xC3\xA9\xE2\x82\xAC"},
        {6, "A\xC3\xA9"},
        {4, "A\xC3\xA9"},
        {3, "A"},
        {1, ""},
    };
    for (const Case& c : cases) {
        char out[16];
        memset(out, 'x', sizeof(out));
        EXPECT_EQ(str::from_ucs2(text, out, c.size), strlen(c.expected));
        EXPECT_STREQ(out, c.expected) << c.size;
    }
    const u16 euro[] = {0x20AC, 0x41, 0};
    char out[3] = {'x', 'x', 'x'};
    EXPECT_EQ(str::from_ucs2(euro, out, 3), 0u);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(str::from_ucs2(euro, out, 0), 0u);
    EXPECT_EQ(str::from_ucs2(nullptr, out, 3), 0u);
    EXPECT_EQ(out[0], 0);
}

TEST(StrUtf, NFromUcs2TakesExactlyNUnits)
{
    const u16 text[] = {0x61, 0, 0x62, 0x63};
    char out[8];
    EXPECT_EQ(str::n_from_ucs2(text, 3, out, sizeof(out)), 3u);
    EXPECT_EQ(0, memcmp(out, "a\0b\0", 4));
}

TEST(StrUtf, EveryBasicPlaneUnitSurvivesTheRoundTrip)
{
    std::vector<u16> units;
    for (u32 u = 1; u <= 0xFFFF; u++) units.push_back((u16)u);
    units.push_back(0);
    std::vector<char> text(units.size() * 3 + 1);
    unsigned bytes = str::from_ucs2(units.data(), text.data(), (unsigned)text.size());
    ASSERT_EQ(bytes, 0x7Fu + 0x780 * 2 + 0xF800 * 3);
    std::vector<u16> back(units.size());
    ASSERT_EQ(str::utf8_to_ucs2(text.data(), back.data(), (unsigned)back.size()), 0xFFFFu);
    back[0xFFFF] = 0;
    EXPECT_EQ(back, units);
}

TEST(StrUtf, Latin1AndLength)
{
    u16 out[4] = {0, 0, 0, 0x7777};
    EXPECT_EQ(str::latin1_to_ucs2("\xE9t\xE9", out, 4), 3);
    EXPECT_EQ(out[0], 0xE9);
    EXPECT_EQ(out[1], 't');
    EXPECT_EQ(out[3], 0x7777);
    EXPECT_EQ(str::latin1_to_ucs2("abcdef", out, 2), 2);
    const u16 s[] = {1, 2, 3, 0};
    EXPECT_EQ(str::ucs2_len(s, 10), 3);
    EXPECT_EQ(str::ucs2_len(s, 2), 2);
    EXPECT_EQ(str::ucs2_len(nullptr, 2), 0);
}
