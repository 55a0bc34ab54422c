#include "sdk/common/base/settings.h"
#include "sdk/common/text/lookup_value.h"
#include "sdk/common/text/str_dup.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(LookupValueByName, FirstMatchOrTerminator)
{
    static const LookupEntry table[] = {{1, "open"}, {2, "close"}, {3, "open"}, {-7, nullptr}};
    EXPECT_EQ(LookupValueByName(table, "open"), 1);
    EXPECT_EQ(LookupValueByName(table, "close"), 2);
    EXPECT_EQ(LookupValueByName(table, "Open"), -7);
    EXPECT_EQ(LookupValueByName(table, ""), -7);
    EXPECT_EQ(LookupValueByName(table, nullptr), -7);
    static const LookupEntry empty[] = {{0, nullptr}};
    EXPECT_EQ(LookupValueByName(empty, "x"), 0);
}

TEST(StrDup, CopiesOrKeepsNull)
{
    EXPECT_EQ(str_dup(nullptr), nullptr);
    const char* text = "caf\xC3\xA9";
    char* copy = str_dup(text);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, text);
    EXPECT_STREQ(copy, text);
    free(copy);
}

TEST(Settings, NothingIsStored)
{
    EXPECT_EQ(SettingsRead("audioSelectedDevices"), nullptr);
    SettingsWrite("audioSelectedDevices", "[\"mic\"]");
    EXPECT_EQ(SettingsRead("audioSelectedDevices"), nullptr);
    SettingsWrite("DNS_A_example.org", nullptr);
    EXPECT_EQ(SettingsRead(nullptr), nullptr);
}
