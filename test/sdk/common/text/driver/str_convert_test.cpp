// Conversions where the rules of the module, not a codec, decide: what happens at the first
// character that does not convert, at the end of the room, and at cut or stray bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sdk/common/text/driver/str_latin1.h"
#include "sdk/common/text/driver/str_utf16.h"
#include "sdk/common/text/driver/str_utf8_step.h"

TEST(StrLatin1, ConvertsUntilTheFirstCharacterBeyondLatin1AndCopiesTheRest)
{
    struct Case {
        const char* in;
        int size;
        const char* out;
    } cases[] = {
        {"Gr\xC3\xBC\xC3\x9F" "e", 16, "Gr\xFC\xDF" "e"},
        {"a\xE2\x82\xAC\xC3\xBC", 16, "a\xE2\x82\xAC\xC3\xBC"},      // from the euro sign on unchanged
        {"\xC3\xBC\xC3\xBC\xC3\xBC", 3, "\xFC\xFC"},                  // the room ends it
        {"ab\xC3", 16, "ab\xC3"},                                      // a cut character is copied
        {"\xC0\xBC", 16, "\xC0\xBC"},                                  // an overlong form is no character
        {"", 4, ""},
        {nullptr, 4, ""},
    };
    for (const Case& c : cases) {
        char out[16];
        memset(out, 'x', sizeof(out));
        int n = str::to_latin1(c.in, out, c.size);
        EXPECT_EQ(std::string(out, n), c.out) << c.in;
        EXPECT_EQ(out[n], 0);
        if (!c.in) continue;
        std::string inplace = c.in;
        if ((int)inplace.size() < c.size) {
            EXPECT_EQ(str::to_latin1(inplace.data()), n);
            EXPECT_STREQ(inplace.c_str(), c.out);
        }
        char raw[16];
        memset(raw, 'x', sizeof(raw));
        EXPECT_EQ(str::n_to_latin1_n(c.in, (int)strlen(c.in), raw, c.size - 1), n);
        EXPECT_EQ(raw[n], 'x') << "no terminator";
    }
}

TEST(StrLatin1, FoldsToOneByteACharacter)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"\xC4\x80\xC4\x87\xC4\xA2\xC4\xB8", "AcGq"},        // Ā ć Ģ ĸ
        {"\xC4\xB2x", "-x"},                                   // the ligature Ĳ
        {"\xE2\x82\xAC!", "-!"},                               // the euro sign
        {"\xF0\x9F\x98\x80!", "-!"},                           // beyond the BMP
        {"\xC3\xA9", "\xE9"},                                  // Latin-1 stays
        {"a\xC0\x80" "b", "a"},                                // an encoded zero ends the text
        {"a\xE0\x80\x80" "b", "a"},
        {"\x85z\xA9", " z\xA9"},                               // stray bytes
    };
    for (const Case& c : cases) {
        char out[16];
        int n = str::to_latin1_fold(c.in, out, sizeof(out));
        EXPECT_EQ(std::string(out, n), c.out) << c.in;
    }
}

TEST(StrLatin1, ToUtf8NeverWritesHalfACharacter)
{
    char out[8];
    memset(out, 'x', sizeof(out));
    EXPECT_EQ(str::latin1_to_utf8("a\xFC\xFC", out, 5), 3);
    EXPECT_STREQ(out, "a\xC3\xBC");
    memset(out, 'x', sizeof(out));
    EXPECT_EQ(str::n_latin1_to_utf8_n("\xFC\xFC", 2, out, 3), 2);
    EXPECT_EQ(out[2], 'x');
    EXPECT_EQ(str::n_latin1_to_utf8("\xFC\xFCzz", 1, out, sizeof(out)), 2);
    EXPECT_STREQ(out, "\xC3\xBC");
    EXPECT_EQ(str::latin1_utf8_len("a\xFF" "b", 3), 4);
}

TEST(StrUtf16, SurrogatePairsBothWaysAndTheRoom)
{
    // U+1F600 and its pair (RFC 2781).
    u16 out[8];
    EXPECT_EQ(str::to_utf16("\xF0\x9F\x98\x80", out, 8), 2);
    EXPECT_EQ(out[0], 0xD83D);
    EXPECT_EQ(out[1], 0xDE00);
    EXPECT_EQ(out[2], 0);
    char utf8[8];
    EXPECT_EQ(str::from_utf16(out, utf8, sizeof(utf8)), 4);
    EXPECT_STREQ(utf8, "\xF0\x9F\x98\x80");

    // A pair that does not fit is left out; the later character still goes in.
    EXPECT_EQ(str::to_utf16("a\xF0\x9F\x98\x80" "b", out, 3), 2);
    EXPECT_EQ(out[0], 'a');
    EXPECT_EQ(out[1], 'b');
    EXPECT_EQ(out[2], 0);
    // Stray and cut bytes are skipped up to the next ASCII byte.
    EXPECT_EQ(str::to_utf16("\x80\xC3z\xE2\x82", out, 8), 1);
    EXPECT_EQ(out[0], 'z');

    // Lone surrogates are left out; a high one before the terminator does not take it.
    const u16 lone[] = {'a', 0xDC00, 'b', 0xD800, 0};
    EXPECT_EQ(str::from_utf16(lone, utf8, sizeof(utf8)), 2);
    EXPECT_STREQ(utf8, "ab");
    // The size counts the terminator; a character that does not fit ends the text.
    const u16 three[] = {0x20AC, 'x', 0};
    EXPECT_EQ(str::from_utf16(three, utf8, 3), 0);
    EXPECT_EQ(str::from_utf16(three, utf8, 4), 3);
}

TEST(StrUtf16, Ucs2Helpers)
{
    const u16 text[] = {'a', 0x20AC, 0x141, 0};
    EXPECT_EQ(str::ucs2_strlen(text), 3);
    EXPECT_EQ(str::ucs2_strlen(nullptr), 0);
    u16 copy[3];
    EXPECT_EQ(str::ucs2_copy(text, copy, 3), 2);
    EXPECT_EQ(copy[2], 0);
    char low[8];
    EXPECT_EQ(str::n_ucs2_to_8bit(text, 2, low, sizeof(low)), 2);
    EXPECT_STREQ(low, "a\xAC");
    const byte be[] = {0x00, 0x41, 0x20, 0xAC, 0x00};
    u16 swapped[2];
    EXPECT_EQ(str::ucs2_swap(be, swapped, 2), 4);
    EXPECT_EQ(swapped[0], 0x41);
    EXPECT_EQ(swapped[1], 0x20AC);
    u16 loaded[2];
    str::ucs2_load(be + 1, loaded, 2);   // unaligned
    EXPECT_EQ(memcmp(loaded, be + 1, 4), 0);
    // Four-byte characters are not UCS-2 and are skipped.
    u16 units[4];
    EXPECT_EQ(str::n_utf8_to_ucs2("\xF0\x9F\x98\x80z\xC3\xA9", 7, units, 4), 2);
    EXPECT_EQ(units[0], 'z');
    EXPECT_EQ(units[1], 0xE9);
}

TEST(StrUtf8Step, SteppingAndDecodingWithinBounds)
{
    const char text[] = "a\xC3\xA9\xE2\x82\xAC\x80" "b";
    const char* end = text + strlen(text);
    EXPECT_EQ(str::utf8_next(text, end), text + 1);
    EXPECT_EQ(str::utf8_next(text + 1, end), text + 3);
    EXPECT_EQ(str::utf8_next(text + 3, end), text + 7);  // the stray 0x80 counts with the euro sign
    EXPECT_EQ(str::utf8_next(text + 7, end), end);
    EXPECT_EQ(str::utf8_prev(end, text), text + 7);
    EXPECT_EQ(str::utf8_prev(text + 6, text), text + 3);
    EXPECT_EQ(str::utf8_prev(text, text), text);
    EXPECT_EQ(str::utf8_count(text), 4u);

    const char* next;
    EXPECT_EQ(str::utf8_char(text + 3, end, &next), 0x20ACu);
    EXPECT_EQ(next, text + 6);
    EXPECT_EQ(str::utf8_char(text + 6, end, &next), 0u);   // stray byte
    EXPECT_EQ(next, text + 7);
    EXPECT_EQ(str::utf8_char(text + 3, text + 5, &next), 0u);   // cut by the bound
    EXPECT_EQ(next, text + 5);
    EXPECT_EQ(str::utf8_upper_char(text + 1, end, &next), 0xC9u);
    EXPECT_EQ(str::utf8_upper_char(text + 6, end, &next), 0u);
    EXPECT_EQ(next, end);

    EXPECT_FALSE(str::is_utf8(""));
    EXPECT_FALSE(str::is_utf8("\x80"));
    EXPECT_FALSE(str::is_utf8(nullptr));
    EXPECT_FALSE(str::has_utf8("plain"));
    EXPECT_TRUE(str::has_utf8_n("a\xC3\xA9", 3));
    EXPECT_FALSE(str::is_utf8_n("a\xC3\xA9", 2));
    EXPECT_FALSE(str::is_utf8_n("a", 0));

    char out[8];
    EXPECT_EQ(str::copy_valid_utf8("ab\xE2\x82\xAC", out, 5), 2);
    EXPECT_STREQ(out, "ab");
}
