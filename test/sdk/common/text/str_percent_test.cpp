#include "sdk/common/text/str_percent.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using std::nullopt;
using std::string;

}  // namespace

TEST(StrPercent, DecodesLenientlyOrStrictly)
{
    struct Case {
        string text;
        std::optional<string> lenient, strict;
    };
    const Case cases[] = {
        {"", "", ""},
        {"alice%40example.org", "alice@example.org", "alice@example.org"},
        {"%2b49+30%2B", "+49+30+", "+49+30+"},  // "+" is no space here
        {"caf%C3%A9", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"a%00b", string("a\0b", 3), string("a\0b", 3)},
        {"100%", "100%", nullopt},        // cut at the end
        {"%4", "%4", nullopt},
        {"%zz41", "%zz41", nullopt},      // not hexadecimal
        {"%%41", "%A", nullopt},
        {"%FF", "\xFF", nullopt},         // a byte no UTF-8 text has
        {"%C3", "\xC3", nullopt},         // a cut character
        {"%C0%AF", "\xC0\xAF", nullopt},  // an overlong "/"
        {"%ED%A0%80", "\xED\xA0\x80", nullopt},  // a surrogate
        {"\xC3\xA9%41", "\xC3\xA9" "A", "\xC3\xA9" "A"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(str::percent_decode(c.text, str::PercentMode::Lenient), c.lenient) << c.text;
        EXPECT_EQ(str::percent_decode(c.text, str::PercentMode::Strict), c.strict) << c.text;
    }
}

TEST(StrPercent, Utf8Check)
{
    struct Case {
        string text;
        bool utf8;
    };
    const Case cases[] = {
        {"", true},
        {"plain", true},
        {"\xF0\x9F\x98\x80", true},       // U+1F600
        {"\xF4\x8F\xBF\xBF", true},       // U+10FFFF
        {"\xF4\x90\x80\x80", false},      // past U+10FFFF
        {"\xE0\x80\xAF", false},          // overlong
        {"\xED\xBF\xBF", false},          // surrogate
        {"\xF0\x9F\x98", false},          // cut
        {"\x80", false},                  // a lone continuation byte
        {"\xF8\x88\x80\x80\x80", false},  // five bytes
    };
    for (const Case& c : cases) EXPECT_EQ(str::is_utf8(c.text), c.utf8) << testing::PrintToString(c.text);
}
