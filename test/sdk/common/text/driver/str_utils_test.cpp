#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "sdk/common/text/driver/str_utils.h"

TEST(StrUtils, HashIsFnv1a)
{
    // Vectors of the FNV reference (draft-eastlake-fnv).
    EXPECT_EQ(str::hash(""), 0x811C9DC5u);
    EXPECT_EQ(str::hash("a"), 0xE40C292Cu);
    EXPECT_EQ(str::hash("foobar"), 0xBF9CF968u);
    EXPECT_EQ(str::hash("\xFF"), str::hash_n("\xFF", 1)) << "bytes as unsigned octets";
    EXPECT_EQ(str::hash_n("foobar", 6), 0xBF9CF968u);
    EXPECT_EQ(str::hash_n("foobar", 0x10006), 0xBF9CF968u) << "the length is 16-bit";
    EXPECT_EQ(str::hash_n(nullptr, 4), 0x811C9DC5u);
}

TEST(StrUtils, TrimReplaceJoinPack)
{
    struct Case {
        const char* in;
        const char* out;
    } trims[] = {
        {"\tinner text\xA0", "inner text"},
        {" \xC2\xA0" "x\xC2\xA0 ", "x"},       // the UTF-8 no-break space goes whole
        {"\xC3\xA0", "\xC3\xA0"},              // à ends in A0 and is no space
        {"x\xA0\xA0", "x"},                  // Latin-1 no-break spaces
        {"   ", ""},
    };
    for (const Case& c : trims) {
        char buffer[32];
        strcpy(buffer, c.in);
        EXPECT_STREQ(str::trim(buffer), c.out) << c.in;
    }
    EXPECT_EQ(str::trim(nullptr), nullptr);

    char out[16];
    EXPECT_EQ(str::replace_first("a-b-c", out, sizeof(out), "-", "+="), 6);
    EXPECT_STREQ(out, "a+=b-c");
    EXPECT_EQ(str::replace_first("abc", out, 3, "x", "y"), 2);
    EXPECT_STREQ(out, "ab");
    EXPECT_EQ(str::replace_first("abcdef", out, 5, "b", "XYZ"), 4);
    EXPECT_STREQ(out, "aXYZ");

    const char* parts[] = {"one", "two", nullptr, "four"};
    EXPECT_EQ(str::join(out, sizeof(out), parts, 4, ", "), 16 - 1);
    EXPECT_STREQ(out, "one, two, , fou");
    EXPECT_EQ(str::join(out, sizeof(out), parts, 0, ","), 0);
    EXPECT_STREQ(out, "");

    EXPECT_EQ(str::pack8("ab"), 0x6261u);
    EXPECT_EQ(str::pack8("abcdefghij"), str::pack8("abcdefgh"));
    EXPECT_EQ(str::pack8(nullptr), 0u);

    EXPECT_STREQ(str::skip_chars("  \tx y", " \t"), "x y");
    EXPECT_STREQ(str::skip_to_chars("key=value", "=:"), "=value");
    EXPECT_STREQ(str::skip_to_chars("key", "="), "");
    EXPECT_EQ(str::skip_chars(nullptr, " "), nullptr);

    char* copy = str::dup("text");
    EXPECT_STREQ(copy, "text");
    free(copy);
}

TEST(StrUtils, AnyAddress)
{
    struct Case {
        const char* text;
        bool any;
    } cases[] = {
        {nullptr, true}, {"", true}, {"0.0.0.0", true}, {"::", true}, {"::ffff:0.0.0.0", true}, {"[::]", true},
        {"127.0.0.1", false}, {"::1", false}, {"host", false}, {"0.0.0.0x", false},
    };
    for (const Case& c : cases) EXPECT_EQ(str::is_any_address(c.text), c.any) << (c.text ? c.text : "null");
}

TEST(StrUtils, OptionLists)
{
    const char* list[] = {"/log", "x", "/quiet", "/log.net", "a%20b", " two  spaces ", "/end"};
    EXPECT_STREQ(str::option_value(7, list, "/log"), "x");
    EXPECT_STREQ(str::option_value(7, list, "/quiet"), "");
    EXPECT_STREQ(str::option_value(7, list, "/end"), "");
    EXPECT_EQ(str::option_value(7, list, "/none"), nullptr);

    char storage[7][32];
    char* args[7];
    for (int i = 0; i < 7; i++) args[i] = strcpy(storage[i], list[i]);
    const char* names[] = {"log.", "quiet", nullptr};
    int index = 0, which = 9, start = 9;
    char* value = nullptr;
    EXPECT_STREQ(str::next_option(7, args, &index, names, &which, &value, &start, 0), "/log");
    EXPECT_EQ(which, -1) << "log. needs a dot after log";
    EXPECT_STREQ(value, "x");
    EXPECT_EQ(start, 0);
    EXPECT_EQ(index, 2);
    EXPECT_STREQ(str::next_option(7, args, &index, names, &which, &value, &start, 0), "/quiet");
    EXPECT_EQ(which, 1);
    EXPECT_EQ(value, nullptr);
    EXPECT_STREQ(str::next_option(7, args, &index, names, &which, &value, &start, 3), "/log.net");
    EXPECT_EQ(which, 0);
    EXPECT_STREQ(value, "a b");
    EXPECT_EQ(index, 6);
    EXPECT_STREQ(str::next_option(7, args, &index, names, &which, &value, &start, 0), "/end");
    EXPECT_EQ(str::next_option(7, args, &index, names, &which, &value, &start, 0), nullptr);

    // An argument before any option is stepped over with the values that follow it.
    strcpy(storage[0], "plain");
    index = 0;
    EXPECT_STREQ(str::next_option(7, args, &index, names, &which, &value, &start, 0), "plain");
    EXPECT_EQ(index, 2);
    EXPECT_EQ(value, nullptr);
}
