// The shell's JSON document: reading, lookups, appending and writing, and its limits.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/ios/shell/json_io.h"

namespace {

std::u16string Encoded(const JsonIo& j)
{
    std::u16string out;
    j.encode(out);
    return out;
}

std::u16string Repeat(const std::u16string& s, int n)
{
    std::u16string r;
    for (int i = 0; i < n; i++) r += s;
    return r;
}

}  // namespace

TEST(JsonIo, DecodeOutcomes)
{
    struct Case {
        std::u16string text;
        bool ok;
        int items;
    };
    const Case cases[] = {
        {u"", true, 0},
        {u" \r\n\t ", true, 0},
        {u"true", true, 1},
        {u"1.5", false, 1},                           // the point is no token character
        {u"1e5", true, 1},
        {u"{\"a\":-12}", true, 2},
        {u"{\"a\":1e5,\"b\":--}", true, 3},          // bare runs are not checked further
        {u"{\"a\":1} x", false, 2},                 // what was read stays
        {u"{", false, 1},
        {u"[ ", false, 1},
        {u"{\"a\":1 ", false, 2},
        {u"[1", false, 1},
        {u"[1,]", false, 2},
        {u"[,1]", false, 1},
        {u"{\"a\" 1}", false, 1},
        {u"{a:1}", false, 1},
        {u"\"abc", false, 0},
        {u"\"\\u12\"", false, 0},                    // a cut \u escape ends the string
        {u"\"ab\\", false, 0},
        {u" [ 1 , { \"k\" : [ ] } ] ", true, 4},
    };
    for (const Case& c : cases) {
        JsonIo j;
        EXPECT_EQ(j.decode(c.text), c.ok) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(j.index, c.items) << std::string(c.text.begin(), c.text.end());
    }
}

TEST(JsonIo, StringEscapesDecode)
{
    struct Case {
        std::u16string escaped;
        std::u16string text;
    };
    const Case cases[] = {
        {u"\\u00e9", u"\u00e9"},
        {u"\\ud83d\\ude00", u"\U0001F600"},
        {u"a\\qb", u"ab"},
        {u"\\\"\\/\\\\\\b\\f\\n\\r\\t", u"\"/\\\b\f\n\r\t"},
        {u"\\u00zz!", std::u16string(1, u'\0') + u"!"},   // no hex digit gives 0, four characters go
        {u"\\u4Fx0", u"\u004F"},
    };
    for (const Case& c : cases) {
        JsonIo j;
        ASSERT_TRUE(j.decode(u"{\"s\":\"" + c.escaped + u"\"}"));
        const std::u16string* s = j.get_string(0, u"s");
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(*s, c.text);
        EXPECT_EQ(j.content.get(1)->get_count(), (int)c.text.size());
    }
}

TEST(JsonIo, WritesWithEscapes)
{
    JsonIo j;
    ASSERT_TRUE(j.decode(u"{\"p\":\"a\\/b\",\"v\":\"q\\\"b\\\\t\\tu\\u0001\\u000b\\u007f\",\"n\\\"m\":[1,true,{}]}"));
    // Names are escaped too, so that the text reads back.
    EXPECT_EQ(Encoded(j), u"{\"p\":\"a/b\",\"v\":\"q\\\"b\\\\t\\tu\\u0001\\u000b\u007f\",\"n\\\"m\":[1,true,{}]}");
    JsonIo again;
    ASSERT_TRUE(again.decode(Encoded(j)));
    EXPECT_EQ(Encoded(again), Encoded(j));
    EXPECT_EQ(again.get_array(0, u"n\"m"), 3);
}

TEST(JsonIo, Lookups)
{
    JsonIo j;
    ASSERT_TRUE(j.decode(u"{\"a\":\"x\",\"a\":\"y\",\"n\":5,\"s\":\"5\",\"o\":{\"a\":\"inner\"},\"l\":[{\"k\":1},\"e\",[]]}"));
    EXPECT_EQ(j.get_object(JsonIo::NONE, std::nullopt), 0);
    EXPECT_EQ(*j.get_string(0, u"a"), u"x");                     // the first of duplicates
    EXPECT_EQ(j.get_string(0, u"n"), nullptr);                   // bare, not quoted
    EXPECT_EQ(*j.get_value(0, 0, u"n"), u"5");
    EXPECT_EQ(j.get_value(0, 0, u"s"), nullptr);
    JsonIo negative;
    ASSERT_TRUE(negative.decode(u"{\"a\":-12}"));
    EXPECT_EQ(*negative.get_value(0, 0, u"a"), u"-12");
    EXPECT_EQ(j.get_string(0, u"A"), nullptr);
    uint16_t o = j.get_object(0, u"o");
    ASSERT_NE(o, JsonIo::NONE);
    EXPECT_EQ(*j.get_string(o, u"a"), u"inner");
    uint16_t l = j.get_array(0, u"l");
    ASSERT_NE(l, JsonIo::NONE);
    EXPECT_EQ(j.get_first(JsonContent::ARRAY, l), l + 4);         // steps over the object's subtree
    uint16_t first = j.get_first(JsonIo::ANY, l);
    EXPECT_EQ(first, l + 1);
    EXPECT_EQ(j.get_next(JsonIo::ANY, l, first), l + 3);
    EXPECT_EQ(j.get_next(JsonIo::ANY, l, l + 4), JsonIo::NONE);
    EXPECT_EQ(j.get_object(0, u"l"), JsonIo::NONE);

    JsonIo empty;
    EXPECT_EQ(empty.get_first(JsonIo::ANY, JsonIo::NONE), JsonIo::NONE);
    EXPECT_EQ(Encoded(empty), u"");
}

TEST(JsonIo, AddAppendsOnlyAfterTheParentsSubtree)
{
    JsonIo j;
    EXPECT_EQ(j.add_object(JsonIo::NONE, std::nullopt), 0);
    EXPECT_EQ(j.add_object(JsonIo::NONE, std::nullopt), 0);    // refused
    EXPECT_EQ(j.index, 1);
    uint16_t child = j.add_object(0, u"a");
    j.add_string(0, u"b", u"v");
    j.add_string(0, u"none", std::nullopt);
    j.add_json(0, u"none", std::nullopt);
    EXPECT_EQ(j.index, 3);
    EXPECT_EQ(j.add_object(child, u"c"), 0);                  // child's subtree no longer ends the table
    EXPECT_EQ(j.index, 3);
    uint16_t arr = j.add_array(0, u"l");
    j.add_int(arr, std::nullopt, -2147483647 - 1);
    j.add_unsigned(arr, std::nullopt, -1);
    j.add_bool(arr, std::nullopt, false);
    j.add_json(arr, std::nullopt, u"{\"raw\":1}");
    uint16_t deep = j.add_object(arr, std::nullopt);
    j.add_bool(deep, u"t", true);
    EXPECT_EQ(j.content.get(0)->get_count(), j.index - 1);
    EXPECT_EQ(j.content.get(arr)->get_count(), 6);
    EXPECT_EQ(Encoded(j), u"{\"a\":{},\"b\":\"v\",\"l\":[-2147483648,4294967295,false,{\"raw\":1},{\"t\":true}]}");

    j.reset();
    EXPECT_EQ(j.index, 0);
    EXPECT_EQ(j.content.size(), 0);
}

TEST(JsonIo, ValuesWithoutTextAreLeftOut)
{
    for (int type : {JsonContent::OBJECT, JsonContent::ARRAY}) {
        JsonIo j;
        j.add(type, 0, JsonIo::NONE, std::nullopt, std::nullopt);
        j.add(JsonContent::VALUE, 0, 0, u"x", std::nullopt);
        j.add_string(0, u"a", u"1");
        j.add_int(0, u"b", 2);
        std::u16string out;
        EXPECT_EQ(j.encode_to_string(0, out), 4);
        EXPECT_EQ(out, type == JsonContent::OBJECT ? u"{\"a\":\"1\",\"b\":2}" : u"[\"1\",2]");
    }
}

TEST(JsonIo, PackedWord)
{
    JsonContent c;
    c.set_desc(2, 0xFFFF, 1, 0xFFFF);
    EXPECT_EQ(c.get_type(), 2);
    EXPECT_EQ(c.get_count(), 0xFFFF);
    EXPECT_EQ(c.get_flags(), 1);
    EXPECT_EQ(c.get_base(), JsonContent::NO_BASE);
    c.set_count(7);
    c.set_base(12);
    EXPECT_EQ(c.desc, 2u | 7u << 2 | 1u << 18 | 12u << 20);
}

// Parent indices live in 12 bits and counts in 16: the document is bounded so that neither
// wraps into a wrong parent or subtree.
TEST(JsonIo, Limits)
{
    JsonIo j;
    j.add_array(JsonIo::NONE, std::nullopt);
    for (int i = 1; i < JsonIo::MAX_ITEMS; i++) j.add_int(0, std::nullopt, i);
    EXPECT_EQ(j.index, JsonIo::MAX_ITEMS);
    j.add_int(0, std::nullopt, 0);
    EXPECT_EQ(j.index, JsonIo::MAX_ITEMS);
    EXPECT_EQ(j.content.get(0)->get_count(), JsonIo::MAX_ITEMS - 1);

    JsonIo read;
    std::u16string items = u"[" + Repeat(u"1,", JsonIo::MAX_ITEMS - 2) + u"1]";
    EXPECT_TRUE(read.decode(items));
    EXPECT_EQ(Encoded(read), items);
    EXPECT_FALSE(read.decode(u"[1," + items.substr(1)));

    std::u16string nested = Repeat(u"[", JsonIo::MAX_DEPTH) + Repeat(u"]", JsonIo::MAX_DEPTH);
    EXPECT_TRUE(read.decode(nested));
    EXPECT_FALSE(read.decode(u"[" + nested + u"]"));

    std::u16string longest(JsonIo::MAX_TEXT, u'x');
    EXPECT_TRUE(read.decode(u"[\"" + longest + u"\"]"));
    EXPECT_EQ(read.content.get(1)->get_count(), (int)JsonIo::MAX_TEXT);
    EXPECT_FALSE(read.decode(u"[\"" + longest + u"x\"]"));
    EXPECT_FALSE(read.decode(u"{\"" + longest + u"x\":1}"));
    EXPECT_FALSE(read.decode(u"[" + longest + u"x]"));
    JsonIo add;
    add.add_array(JsonIo::NONE, std::nullopt);
    add.add_string(0, std::nullopt, longest + u"x");
    EXPECT_EQ(add.index, 1);
}

TEST(JsonIo, CallablesOutliveTheirObject)
{
    auto j = std::make_unique<JsonIo>();
    ShellCallable<uint16_t(int, const ShellText&)> addObject = j->add_object;
    ShellCallable<bool(const std::u16string&)> decode = j->decode;
    ShellCallable<const std::u16string*(uint16_t, const ShellText&)> getString;
    getString = j->get_string;
    EXPECT_TRUE(decode(u"{\"k\":\"v\"}"));
    EXPECT_EQ(*getString(0, u"k"), u"v");
    j.reset();
    EXPECT_FALSE(decode(u"{}"));
    EXPECT_EQ(getString(0, u"k"), nullptr);
    EXPECT_EQ(addObject(JsonIo::NONE, std::nullopt), 0);
}
