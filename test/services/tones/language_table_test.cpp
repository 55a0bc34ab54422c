#include <gtest/gtest.h>

#include "services/tones/language_table.h"

namespace {

TEST(LanguageTable, CodesAndFallbacks)
{
    struct Case {
        const char* code;
        unsigned row;
    } cases[] = {
        {"eng", 6}, {"en", 6}, {"EN", 6},  {"srp", 21}, {"rs", 21}, {"sr", 6},   {"ba", 0},  {"bos", 0},
        {"si", 23}, {"sl", 6}, {"tur", 27}, {"tr", 27}, {"e", 6},   {"", 6},     {"engl", 6}, {"ENG", 6},
        {"de", 11}, {"deu", 11}, {nullptr, 6},
    };
    for (const Case& c : cases) EXPECT_EQ(LanguageIndex(c.code), c.row) << (c.code ? c.code : "null");
    EXPECT_STREQ(LanguageNativeName(21), "српски");
    EXPECT_EQ(LanguageNativeName(kLanguageRows), nullptr);
}

}  // namespace
