// Escaping and bounded copies at the end of their room; the full alphabets are compared with
// Python in the interop tests.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "sdk/common/text/driver/str_escape.h"
#include "sdk/common/text/driver/str_transcribe.h"

TEST(StrEscape, CopyUtf8NeverEndsInsideACharacter)
{
    struct Case {
        const char* in;
        int size;
        const char* out;
    } cases[] = {
        {"ab\xC3\xA9", 4, "ab"},
        {"ab\xC3\xA9", 5, "ab\xC3\xA9"},
        {"\xE2\x82\xAC\xE2\x82\xAC", 6, "\xE2\x82\xAC"},
        {"\xF0\x9F\x98\x80x", 4, ""},
        {"abc", 3, "ab"},
        {"ab\x80\x80z", 4, "ab"},   // stray continuation bytes at the cut go too
        {nullptr, 4, ""},
    };
    for (const Case& c : cases) {
        char out[16];
        int n = str::copy_utf8(c.in, out, c.size);
        EXPECT_EQ(std::string(out, n), c.out) << c.in;
        EXPECT_EQ(out[n], 0);
    }
}

TEST(StrEscape, BoundedEscapesEndBeforeWhatDoesNotFit)
{
    struct Case {
        int (*fn)(const char*, char*, int);
        const char* in;
        int size;
        const char* out;
    } cases[] = {
        {str::to_xml, "\"&'<>", 64, "&quot;&amp;&apos;&lt;&gt;"},
        {str::to_xml, "a&b", 5, "a"},                      // the entity does not fit whole
        {str::to_xml, "a&b", 7, "a&amp;"},
        {str::to_xml, "a&b", 8, "a&amp;b"},
        {str::to_xml_latin1, "Gr\xC3\xBC\xC3\x9F" "e", 64, "Gr\xFC\xDF" "e"},
        {str::to_xml_latin1, "\xE2\x82\xAC<", 64, "\xE2\x82\xAC&lt;"},
        {str::to_xml_latin1, "\xE2\x82\xAC", 3, "\xE2\x82"},
        {str::url_encode_form, "a b~\xC3\xA9*-._", 64, "a+b%7E%C3%A9*-._"},
        {str::url_encode_form, "ab&", 5, "ab"},
        {str::url_encode, "\xC3\xA9{ }%&", 64, "\xC3\xA9%7B+%7D%25&"},
        {str::url_encode, "a\r\n", 6, "a%0D"},
    };
    for (const Case& c : cases) {
        char out[64];
        memset(out, 'x', sizeof(out));
        int n = c.fn(c.in, out, c.size);
        EXPECT_EQ(std::string(out, n), c.out) << c.in << " in " << c.size;
        EXPECT_EQ(out[n], 0);
        EXPECT_LT(n, c.size);
    }
}

TEST(StrEscape, EqualsHexAndQuotes)
{
    char out[32];
    EXPECT_STREQ(str::encode_equals_hex("a b", out, sizeof(out)), "a=20b");
    // The counter runs 1 per kept and 4 per escaped byte; an escape needs the counter below size - 5.
    EXPECT_STREQ(str::encode_equals_hex("ab c", out, 8), "ab=20c");
    EXPECT_STREQ(str::encode_equals_hex("ab c", out, 7), "ab");
    EXPECT_STREQ(str::encode_equals_hex("abc d", out, 8), "abc");
    EXPECT_STREQ(str::encode_equals_hex(nullptr, out, 8), "");

    char buffer[32];
    char* pos = buffer;
    char* first = str::escape_quotes("say \"hi\"", &pos, 32);
    EXPECT_STREQ(first, "say \\\"hi\\\"");
    EXPECT_EQ(pos, buffer + strlen(first) + 1);
    char* second = str::escape_quotes("a\\b'", &pos, 32);
    EXPECT_STREQ(second, "a\\\\b\\'");
    pos = buffer;
    EXPECT_STREQ(str::escape_quotes("ab\"", &pos, 4), "ab");   // a pair that does not fit is left out
    pos = buffer;
    EXPECT_STREQ(str::escape_quotes("abc", &pos, 1), "");
}

TEST(StrTranscribe, BasicLatinLetters)
{
    struct Case {
        const char* in;
        int size;
        const char* out;
    } cases[] = {
        {"\xC3\x9E\xC3\xB3r", 32, "Thor"},                                        // Þór
        {"\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0", 32, "Moskwa"},      // Москва
        {"\xD0\xA9\xD1\x89", 32, "Schtschschtsch"},                               // Щщ
        {"a\xC9\x90z", 32, "az"},                                                 // U+0250 writes nothing
        {"\xC5\x81\xC3\xB3\xC4\x91\xC5\xBA", 32, "Lodz"},                         // Łódź
        {"\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1", 32, "Athna"},                // Αθήνα: ή has no entry
        {"\xCE\xA8\xCF\x87\xCF\x82", 32, "Pschs"},                                // Ψχς
        {"\xC2\xA9 x", 32, "\xC2\xA9 x"},                                         // © stays valid UTF-8
        {"\xC3\xBF", 32, "y"},
        {"\xD0\xA9" "abc", 5, ""},                                                // the piece does not fit
        {"ab\xD0\xA9", 5, "ab"},
    };
    for (const Case& c : cases) {
        char buffer[32];
        strcpy(buffer, c.in);
        int n = str::transcribe_to_basic_latin(buffer, c.size);
        EXPECT_STREQ(buffer, c.out) << c.in;
        EXPECT_EQ(n, (int)strlen(c.out));
    }
    // At most 255 characters are read.
    std::string many(300, 'a');
    char big[400];
    strcpy(big, many.c_str());
    EXPECT_EQ(str::transcribe_to_basic_latin(big, sizeof(big)), 255);
}
