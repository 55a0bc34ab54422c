// Lookups, removal, adders, escaping, the syntax check and the dump.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "sdk/common/log/debug.h"
#include "sdk/common/xml/xml.h"

namespace {

struct Read {
    std::string text;
    std::unique_ptr<xml_io> x;
    explicit Read(const char* doc) : text(std::string(doc) + '\0'), x(std::make_unique<xml_io>(&text[0]))
    {
        EXPECT_EQ(x->read(), xml_io::READ_OK) << doc;
    }
    xml_io* operator->() { return x.get(); }
};

}

TEST(XmlLookup, PathsAndAttributes)
{
    Read r("<root><a><b id='7' z='0' f='false' h='ff' n='-12' o='010'/></a><a><c/></a></root>");
    u16 node = 0;
    const char* attribute = nullptr;
    ASSERT_TRUE(r->find_path(0, "a/b@id", &node, &attribute));
    EXPECT_STREQ(r->nodes[node].info, "b");
    EXPECT_STREQ(attribute, "id");
    EXPECT_FALSE(r->find_path(0, "a/c", &node, nullptr)) << "only the first a is searched";
    EXPECT_FALSE(r->find_path(0, "x", &node, nullptr));
    ASSERT_TRUE(r->find_path(0, "", &node, &attribute));
    EXPECT_EQ(node, 0);
    EXPECT_EQ(attribute, nullptr);
    ASSERT_TRUE(r->find_path(0, "a/b", &node, nullptr));

    bool present = false;
    EXPECT_EQ(r->get_attrib_int(node, "id", &present), 7);
    EXPECT_TRUE(present);
    EXPECT_TRUE(r->get_attrib_bool(node, "z"));
    EXPECT_FALSE(r->get_attrib_bool(node, "f", &present));
    EXPECT_TRUE(present);
    EXPECT_FALSE(r->get_attrib_bool(node, "missing", &present));
    EXPECT_FALSE(present);
    EXPECT_EQ(r->get_attrib_hex(node, "h"), 255u);
    EXPECT_EQ(r->get_attrib_dec(node, "n"), -12);
    EXPECT_EQ(r->get_attrib_int(node, "o"), 8) << "a leading 0 is octal";
    EXPECT_EQ(r->get_attrib_dec(node, "o"), 10);
    u16 len = 0;
    EXPECT_STREQ(r->get_attrib_len(node, "h", &len), "ff");
    EXPECT_EQ(len, 2);
    r->remove_attrib(node, "h");
    EXPECT_EQ(r->get_attrib(node, "h"), nullptr);
    r->remove_attrib_node(r->get_attrib_index(node, "id") - 1);
    EXPECT_EQ(r->get_attrib(node, "id"), nullptr);
    char out[256];
    ASSERT_GT(r->encode(sizeof(out)), 0);
    EXPECT_EQ(std::string(r->text).find(" id="), std::string::npos);
}

TEST(XmlLookup, AddersWriteIntoBoundedScratch)
{
    char buffer[256];
    auto x = std::make_unique<xml_io>(buffer);
    u16 t = x->add_tag(xml_io::NONE, "t");
    char scratch[40];
    char* pos = scratch;
    const char* end = scratch + sizeof(scratch);
    EXPECT_TRUE(x->add_attrib_int(t, "i", -5, &pos, end));
    EXPECT_TRUE(x->add_attrib_unsigned(t, "u", 4000000000u, &pos, end));
    EXPECT_TRUE(x->add_attrib_hex(t, "h", 255, &pos, end));
    const byte bytes[] = {0xDE, 0xAD};
    EXPECT_TRUE(x->add_attrib_hexstring(t, "s", bytes, 2, &pos, end));
    EXPECT_TRUE(x->add_attrib_url(t, "url", "a%20b+c", &pos, end));
    x->add_attrib_bool(t, "b", true);
    char* before = pos;
    EXPECT_FALSE(x->add_attrib_printf(t, "p", &pos, end, "%s", "a text longer than the room that is left"));
    EXPECT_EQ(pos, before) << "nothing is added or used";
    EXPECT_TRUE(x->add_attrib_printf(t, "p", &pos, end, "%i-%s", 1, "x"));
    ASSERT_GT(x->encode(sizeof(buffer)), 0);
    EXPECT_STREQ(buffer, "<t i=\"-5\" u=\"4000000000\" h=\"0xff\" s=\"dead\" url=\"a b c\" b=\"true\" p=\"1-x\"/>");
    char fresh[] = "new";
    EXPECT_EQ(x->set_info(2, fresh), 3);
}

TEST(XmlLookup, EscapeUnescapeCheck)
{
    char out[64];
    int n = xml_io::escape("a<\"&'>\n\r\xE9", 9, out, false);
    EXPECT_EQ(std::string(out, n), "a&lt;&quot;&amp;&apos;&gt;&#xA;&#xD;\xC3\xA9");
    n = xml_io::escape("\xC3\xA9<", 3, out, true);
    EXPECT_EQ(std::string(out, n), "\xC3\xA9&lt;");
    const u16 units[] = {0x126, 0x203E, '<', 'a', 0};
    n = xml_io::escape_ucs2(units, 10, out);
    EXPECT_EQ(std::string(out, n), "\xC4\xA6\xE2\x80\xBE&lt;a");

    struct Case {
        const char* in;
        bool raw;
        const char* out;
    } cases[] = {
        {"&lt;&gt;&amp;&quot;&apos;", true, "<>&\"'"},
        {"&#65;&#x42;&#x141;", true, "ABA"},
        {"a&#0;b", true, "ab"},
        {"&nbsp;x", true, "&x"},
        {"& x", true, "& x"},
        {"\xC3\xA9\xE2\x82\xAC", false, "\xE9\xE2\x82\xAC"},
        {"\xC3\xA9", true, "\xC3\xA9"},
    };
    for (const Case& c : cases) {
        n = xml_io::unescape(out, c.in, c.raw);
        EXPECT_STREQ(out, c.out) << c.in;
        EXPECT_EQ(n, (int)strlen(c.out));
    }

    EXPECT_EQ(xml_io::check("<a><b/></a>", 100), 11);
    EXPECT_EQ(xml_io::check("<a><b/></a><next/>", 100), -11);
    EXPECT_EQ(xml_io::check("<a><b></a>", 100), 0);
    EXPECT_EQ(xml_io::check("<a><b/></a>", 6), 0) << "only max bytes are read";
    EXPECT_EQ(str_compare_null(nullptr, nullptr), 0);
    EXPECT_LT(str_compare_null(nullptr, "a"), 0);
    EXPECT_GT(str_compare_null("a", nullptr), 0);
    EXPECT_LT(str_compare_null("a", "b"), 0);
}

TEST(XmlLookup, DumpWritesAtMost256Lines)
{
    std::string doc = "<r>";
    for (int i = 0; i < 299; i++) doc += "<e/>";
    doc += "</r>";
    Read r(doc.c_str());
    ASSERT_EQ(r->count, 300);
    Debug::Instance()->SetLogging(true);
    testing::internal::CaptureStderr();
    r->dump();
    std::string log = testing::internal::GetCapturedStderr();
    size_t lines = 0;
    for (size_t p = log.find("base="); p != std::string::npos; p = log.find("base=", p + 1)) lines++;
    EXPECT_EQ(lines, 256u);
    EXPECT_NE(log.find("(0): base=65535 count=299 href=0 TAG=r(0)"), std::string::npos) << log.substr(0, 200);
}
