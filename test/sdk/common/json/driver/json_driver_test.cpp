// The further adders, readers, form encoding, printing and dump of json_io.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <memory>
#include <string>

#include "sdk/common/json/json.h"
#include "sdk/common/log/debug.h"

namespace {

struct Decoded {
    std::string text;
    std::unique_ptr<json_io> j;
    explicit Decoded(const char* doc) : text(std::string(doc) + '\0'), j(std::make_unique<json_io>(&text[0]))
    {
        EXPECT_TRUE(j->decode()) << doc;
    }
    json_io* operator->() { return j.get(); }
};

std::string Encode(json_io& j)
{
    static char out[4096];
    j.text = out;
    int n = j.encode(sizeof(out));
    return n < 0 ? "(too long)" : std::string(out, n);
}

struct StringSink : JsonPrintSink {
    std::string text;
    void Printf(const char* format, ...) override
    {
        char line[512];
        va_list args;
        va_start(args, format);
        vsnprintf(line, sizeof(line), format, args);
        va_end(args);
        text += line;
    }
};

}

TEST(JsonDriver, Adders)
{
    auto j = std::make_unique<json_io>(nullptr);
    char scratch[96];
    char* pos = scratch;
    const char* end = scratch + sizeof(scratch);
    u16 root = j->add_object(json_io::NONE, nullptr);
    const u16 units[] = {'h', 0xE9, 0x20AC, 0};
    j->add_string(root, "u", units, -1, &pos, end);
    j->add_string(root, "u2", units, 1, &pos, end);
    j->add_long64(root, "l", -9000000000000000000LL, &pos, end);
    j->add_ulong64(root, "ul", 18000000000000000000ULL, &pos, end);
    j->add_printf(root, "p", &pos, end, "%i/%s", 7, "x");
    EXPECT_NE(j->add_json(root, "raw", "[1,{\"a\":2}]"), json_io::NONE);
    EXPECT_EQ(j->add_json(root, "none", nullptr), json_io::NONE);
    j->add_null(root, "n");
    j->add_replace_string(root, "s", "first");
    j->add_replace_string(root, "s", "second");
    j->add_replace_string(root, "gone", nullptr);
    char* before = pos;
    j->add_printf(root, "big", &pos, end, "%s", "a text that is far too long for the scratch room that is left over");
    EXPECT_EQ(pos, before);
    EXPECT_EQ(Encode(*j), "{\"u\":\"h\xC3\xA9\xE2\x82\xAC\",\"u2\":\"h\",\"l\":-9000000000000000000,"
                          "\"ul\":18000000000000000000,\"p\":\"7/x\",\"raw\":[1,{\"a\":2}],\"n\":null,\"s\":\"second\"}");
    j->add_replace_string(root, "s", nullptr);
    EXPECT_EQ(Encode(*j).find("\"s\""), std::string::npos) << "a member without text is left out";
}

TEST(JsonDriverDeathTest, MembersNeedNames)
{
    auto j = std::make_unique<json_io>(nullptr);
    u16 root = j->add_object(json_io::NONE, nullptr);
    EXPECT_DEATH(j->add_null(root, nullptr), "json_io::add_null - item must have a name");
    EXPECT_DEATH(j->add_replace_string(root, nullptr, "x"), "add_replace_string - item must have a name");
    u16 array = j->add_array(root, "a");
    EXPECT_NE(j->add_null(array, nullptr), json_io::NONE);
}

TEST(JsonDriver, TypedReaders)
{
    Decoded d("{\"h\":0x10,\"n\":null,\"f\":false,\"t\":true,\"z\":0,\"q\":\"true\",\"list\":[true,7,false]}");
    struct Case {
        const char* name;
        bool result;
        int value;
        u8 kind;
    } cases[] = {
        {"h", true, 16, 3}, {"n", false, 0, 2}, {"f", false, 0, 1}, {"t", true, 1, 1},
        {"z", false, 0, 3}, {"missing", false, 0, 0}, {"q", false, 0, 0},   // a quoted text is no bare value
    };
    for (const Case& c : cases) {
        int value = -1;
        u8 kind = 9;
        EXPECT_EQ(d->get_bool_or_int(0, c.name, &value, &kind), c.result) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
        EXPECT_EQ(kind, c.kind) << c.name;
    }
    u16 list = d->get_array(0, "list");
    u16 cursor = 0;
    bool present = false;
    EXPECT_TRUE(d->next_bool(list, &cursor, &present));
    EXPECT_TRUE(present);
    u16 before = cursor;
    EXPECT_FALSE(d->next_bool(list, &cursor, &present));
    EXPECT_FALSE(present);
    EXPECT_NE(cursor, before) << "the cursor still advances";
    EXPECT_FALSE(d->next_bool(list, &cursor, &present));
    EXPECT_TRUE(present);
    EXPECT_EQ(d->find_value(0, true, "q"), d->get_first(json_io::VALUE, 0) + 5);
    EXPECT_EQ(d->find_value(0, false, "q"), json_io::NONE);
    EXPECT_EQ(d->nextindex(0), d->count);
    EXPECT_EQ(d->nextindex(1), 2);
    EXPECT_TRUE(json_io::whitespace('\r'));
    EXPECT_FALSE(json_io::whitespace('\v'));
    d->reset();
    EXPECT_EQ(d->count, 0);
}

TEST(JsonDriver, FormEncoding)
{
    Decoded d("{\"a\":1,\"b\":{\"c\":\"x y\"},\"e\":\"a&b=c\",\"arr\":[\"p\",\"q\"],\"o\":{\"in\":{\"deep\":\"\xC3\xA9\"}}}");
    char out[128];
    u16 n = d->form_encode(json_io::NONE, out, sizeof(out), nullptr, false);
    EXPECT_EQ(n, strlen(out));
    EXPECT_STREQ(out, "a=1&b.c=x+y&e=a%26b%3Dc&arr.=p&arr.=q&o.in.deep=%C3%A9");
    d->form_encode(0, out, sizeof(out), "pre", true);
    EXPECT_STREQ(out, "&pre.a=1&pre.b.c=x+y&pre.e=a%26b%3Dc&pre.arr.=p&pre.arr.=q&pre.o.in.deep=%C3%A9");
    EXPECT_EQ(d->form_encode(json_io::NONE, out, 9, nullptr, false), 8);
    EXPECT_STREQ(out, "a=1&b.c=");
    d->form_encode(json_io::NONE, out, 53, nullptr, false);
    EXPECT_STREQ(out, "a=1&b.c=x+y&e=a%26b%3Dc&arr.=p&arr.=q&o.in.deep=%C3") << "never inside a character, cut text as it is";
}

TEST(JsonDriver, PrintAndDump)
{
    Decoded d("{\"a\":1,\"s\":\"t\",\"l\":[true,{\"k\":null}]}");
    StringSink sink;
    d->print(0, &sink, 0);
    EXPECT_EQ(sink.text, "\n    {\n        a: 1,\n        s: \"t\",\n        l: [\n            true,\n            {\n"
                         "                k: null\n            }\n        ]\n    }");
    StringSink deep;
    d->print(3, &deep, 20);
    EXPECT_EQ(deep.text.substr(0, 60), "\n" + std::string(58, ' ') + "l");

    std::string doc = "[";
    for (int i = 0; i < 299; i++) doc += i ? ",1" : "1";
    doc += "]";
    Decoded big(doc.c_str());
    ASSERT_EQ(big->count, 300);
    Debug::Instance()->SetLogging(true);
    testing::internal::CaptureStderr();
    big->dump();
    std::string log = testing::internal::GetCapturedStderr();
    size_t lines = 0;
    for (size_t p = log.find("base="); p != std::string::npos; p = log.find("base=", p + 1)) lines++;
    EXPECT_EQ(lines, 256u);
    EXPECT_NE(log.find("(1): base=0 count=1 flags=0 VALUE=(null)/1"), std::string::npos);
}
