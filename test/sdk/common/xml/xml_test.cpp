#include "sdk/common/xml/xml.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

struct Decoded {
    std::string text;
    std::unique_ptr<xml_io> xml;
    bool ok;
    u16 consumed = 0;
    explicit Decoded(const std::string& t, bool refs = false, bool keepSpace = false) : text(t)
    {
        text.push_back('\0');
        xml = std::make_unique<xml_io>(&text[0], keepSpace, false);
        ok = xml->decode(refs, &consumed);
    }
    xml_io* operator->() { return xml.get(); }
    const xml_content& node(u16 i) { return xml->nodes[i]; }
    std::string info(u16 i) { return std::string(node(i).info, node(i).count); }
};

std::string ToStr(const std::string& in)
{
    std::string buf = in + '\0';
    u16 n = xml_io::xml_to_str(&buf[0], buf.data(), (int)in.size());
    EXPECT_EQ(buf[n], '\0');
    return buf.substr(0, n);
}

}  // namespace

TEST(Xml, ElementWithAttributeAndText)
{
    Decoded d("<a x=\"1 &amp; 2\">hi</a>");
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d->count, 4);
    struct {
        u8 type;
        u16 count;
        const char* info;
    } want[] = {{xml_io::TAG, 3, "a"}, {xml_io::ATTRIB, 1, "x"}, {xml_io::VALUE, 5, "1 & 2"}, {xml_io::CONTENT, 2, "hi"}};
    for (u16 i = 0; i < 4; i++) {
        EXPECT_EQ(d.node(i).type, want[i].type) << i;
        EXPECT_EQ(d.node(i).count, want[i].count) << i;
        EXPECT_STREQ(d.node(i).info, want[i].info) << i;
    }
    EXPECT_EQ(d.consumed, d.text.size() - 1);
    EXPECT_EQ(d->get_base(3), 0);
}

TEST(Xml, DeclarationCommentsAndWhiteSpace)
{
    Decoded d("<?xml version=\"1.0\"?>\n<!-- a comment -->\n<r>\n  <!-- inner --><?pi x?>\n"
              "  <s>  text &lt;here&gt;  </s><t\tk='v'\n/>\n</r>trailing junk <");
    ASSERT_TRUE(d.ok);
    u16 s = d->get_tag(0, "s", nullptr);
    ASSERT_NE(s, xml_io::NONE);
    u16 text = d->get_first(xml_io::CONTENT, s);
    ASSERT_NE(text, xml_io::NONE);
    // Leading white space goes, trailing stays, references stay for the caller.
    EXPECT_EQ(d.info(text), "text &lt;here&gt;  ");
    EXPECT_STREQ(d.node(text).info, "text &lt;here&gt;  ");
    u16 t = d->get_tag(0, "t", nullptr);
    ASSERT_NE(t, xml_io::NONE);
    EXPECT_STREQ(d.node(d->get_first(xml_io::VALUE, t)).info, "v");
    EXPECT_EQ(d->get_first(xml_io::CONTENT, 0), xml_io::NONE);
    EXPECT_EQ(std::string(d.text.c_str() + d.consumed), "trailing junk <");
}

TEST(Xml, TextBeforeCommentIsTerminated)
{
    Decoded d("<a>x<!--c-->y<?p?>z</a>");
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d->count, 4);
    EXPECT_STREQ(d.node(1).info, "x");
    EXPECT_STREQ(d.node(2).info, "y");
    EXPECT_STREQ(d.node(3).info, "z");
}

TEST(Xml, KeepSpaceKeepsLeadingWhiteSpace)
{
    Decoded d("<a>  x </a>", false, true);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.info(1), "  x ");
}

TEST(Xml, AttributeForms)
{
    Decoded spaced("<a x ='1' y=\"2\"z=\"3\"/>");
    ASSERT_TRUE(spaced.ok);
    // White space before '=' stays in the name; an attribute right behind a quote is passed over.
    ASSERT_EQ(spaced->count, 5);
    EXPECT_STREQ(spaced.node(1).info, "x ");
    EXPECT_STREQ(spaced.node(2).info, "1");
    EXPECT_STREQ(spaced.node(3).info, "y");
    EXPECT_STREQ(spaced.node(4).info, "2");

    Decoded refs("<a v=\"&lt;&#65;&#x42;&quot;&apos;&gt;\" w='a\"b'/>");
    ASSERT_TRUE(refs.ok);
    EXPECT_STREQ(refs.node(2).info, "<AB\"'>");
    EXPECT_EQ(refs.node(2).count, 6);
    EXPECT_STREQ(refs.node(4).info, "a\"b");
}

TEST(Xml, MalformedDocumentsFail)
{
    struct {
        const char* text;
        bool error;   // failed with the error flag
    } cases[] = {
        {"<a x= \"1\"/>", true},        // white space after '='
        {"<a x=1/>", true},             // no quote
        {"<a x/>", true},               // no '='
        {"<a x=\"1/>", true},           // unterminated value
        {"<a><b></a></b>", true},       // mismatched end tag
        {"<a>text", true},              // end of text inside an element
        {"<a", true},                   // end of text inside a start tag
        {"<a></a", true},               // end of text inside an end tag
        {"<!-- open", true},
        {"<?pi open", true},
        {"", true},
        {"   ", true},
        {"</a>", false},                // starts with an end tag
        {"text<a/>", false},            // text outside any element
    };
    for (const auto& c : cases) {
        Decoded d(c.text);
        EXPECT_FALSE(d.ok) << c.text;
        EXPECT_EQ(d->error, c.error) << c.text;
    }
}

TEST(Xml, EndTags)
{
    Decoded anyClose("<a><b>x</></a>");
    ASSERT_TRUE(anyClose.ok);
    EXPECT_EQ(anyClose.node(0).count, 2);
    Decoded spaced("<a><b>x</b \n></a\t>");
    EXPECT_TRUE(spaced.ok);
}

TEST(Xml, NestingDepthIsBounded)
{
    auto nested = [](int n) {
        std::string s;
        for (int i = 0; i < n; i++) s += "<e>";
        for (int i = 0; i < n; i++) s += "</e>";
        return s;
    };
    EXPECT_TRUE(Decoded(nested(XML_MAX_DEPTH)).ok);
    Decoded deep(nested(XML_MAX_DEPTH + 1));
    EXPECT_FALSE(deep.ok);
    EXPECT_TRUE(deep->error);
    EXPECT_FALSE(Decoded(nested(4000)).ok);
}

TEST(Xml, NodeLimit)
{
    auto flat = [](int children) {
        std::string s = "<r>";
        for (int i = 0; i < children; i++) s += "<c/>";
        return s + "</r>";
    };
    Decoded full(flat(XML_MAX_NODES - 4));
    EXPECT_TRUE(full.ok);
    EXPECT_EQ(full->count, XML_MAX_NODES - 3);
    Decoded over(flat(XML_MAX_NODES - 3));
    EXPECT_FALSE(over.ok);
    EXPECT_TRUE(over->error);
}

TEST(Xml, LengthsBeyondSixteenBitsFail)
{
    const std::string longest(0xFFFF, 'x'), tooLong(0x10000, 'x');
    Decoded text("<a>" + longest + "</a>");
    ASSERT_TRUE(text.ok);
    EXPECT_EQ(text.node(1).count, 0xFFFF);
    EXPECT_FALSE(Decoded("<a>" + tooLong + "</a>").ok);
    EXPECT_TRUE(Decoded("<a v='" + longest + "'/>").ok);
    EXPECT_FALSE(Decoded("<a v='" + tooLong + "'/>").ok);
}

TEST(Xml, SeveralMessagesInOneBuffer)
{
    std::string buf = "<a/><b>1</b>";
    buf.push_back('\0');
    xml_io first(&buf[0]);
    u16 used = 0;
    ASSERT_TRUE(first.decode(false, &used));
    EXPECT_EQ(used, 4);
    xml_io second(&buf[used]);
    ASSERT_TRUE(second.decode(false, &used));
    EXPECT_STREQ(second.nodes[0].info, "b");
    EXPECT_EQ(used, 8);
}

TEST(Xml, CharacterReferences)
{
    struct {
        std::string in, out;
    } cases[] = {
        {"&#65;&#x41;", "AA"},
        {"&#x20AC;", "\xE2\x82\xAC"},
        {"&#xe9;&#233;", "\xC3\xA9\xC3\xA9"},
        {"&#x10000;|&#128512;", ".|."},
        {"a&copy;b", "a&b"},
        {"&lt;&gt;&amp;&quot;&apos;", "<>&\"'"},
        {"x&nbsp;y", "x\xC2\xA0y"},
        {"&#X41;z", std::string("\0z", 2)},
        {"ab&amp", "ab"},
        {"ab&", "ab"},
        {"AT&T; ok", "AT& ok"},
        {"plain", "plain"},
    };
    for (const auto& c : cases) EXPECT_EQ(ToStr(c.in), c.out) << c.in;

    // len bounds the input; a NUL ends it too.
    char out[16];
    EXPECT_EQ(xml_io::xml_to_str(out, "&lt;&gt;", 4), 1);
    EXPECT_STREQ(out, "<");
    EXPECT_EQ(xml_io::xml_to_str(out, "ab\0cd", 5), 2);
    EXPECT_EQ(xml_io::xml_to_str(out, "&lt", 3), 0);
}

TEST(Xml, BuildAndEncode)
{
    char out[256];
    xml_io x(out);
    u16 root = x.add_tag(xml_io::NONE, "r");
    x.add_attrib(root, "a", "1");
    x.add_attrib(root, "b", "q\"a'<>&\n\r\t");
    x.add_attrib(root, "none", nullptr);
    x.add_content(root, "text");
    u16 child = x.add_tag(root, "c");
    x.add_attrib(child, "k", "value", 2);
    x.add_tag(root, "b");
    u16 n = x.encode();
    EXPECT_EQ(std::string(out), "<r a=\"1\" b=\"q&quot;a&apos;&lt;&gt;&amp;&#xA;&#xD;&#x9;\">text<c k=\"va\"/><b/></r>");
    EXPECT_EQ(n, strlen(out));
    EXPECT_EQ(x.nodes[root].count, x.count - 1);
    EXPECT_EQ(x.get_base(child), root);

    xml_io withB(out, false, true);
    u16 r = withB.add_tag(xml_io::NONE, "r");
    withB.add_tag(r, "b");
    withB.add_tag(r, "bb");
    withB.encode();
    EXPECT_STREQ(out, "<r><b></b><bb/></r>");

    char esc[64];
    int len = xml_io::str_to_xml("a<b\0c", 5, esc, 0);
    EXPECT_EQ(std::string(esc, len), "a&lt;b");

    xml_io empty(out);
    EXPECT_EQ(empty.encode(), 0);
}

TEST(Xml, AppendsGoDepthFirst)
{
    char out[64];
    xml_io x(out);
    u16 root = x.add_tag(xml_io::NONE, "r");
    u16 a = x.add_tag(root, "a");
    x.add_tag(root, "b");
    EXPECT_EQ(x.add_tag(a, "late"), 0);
    EXPECT_EQ(x.add_tag(xml_io::NONE, "second"), 0);
    u16 text = x.add(xml_io::CONTENT, root, "t");
    EXPECT_EQ(x.add(xml_io::CONTENT, text, "under text"), 0);
    x.set_complete(a);
    EXPECT_EQ(x.nodes[a].flags, 1);
    EXPECT_EQ(x.encode(), strlen("<r><a/><b/>t</r>"));
}

TEST(Xml, BoundedEncode)
{
    char out[64];
    xml_io x(out);
    u16 root = x.add_tag(xml_io::NONE, "r");
    x.add_attrib(root, "a", "<");
    x.add_content(root, "t");
    const std::string want = "<r a=\"&lt;\">t</r>";
    for (unsigned size = 0; size <= want.size() + 2; size++) {
        memset(out, '#', sizeof(out));
        int n = x.encode(size);
        if (size > want.size()) {
            EXPECT_EQ(n, (int)want.size());
            EXPECT_EQ(std::string(out), want);
        } else {
            EXPECT_EQ(n, -1) << size;
        }
        for (unsigned i = size; i < sizeof(out); i++) ASSERT_EQ(out[i], '#') << size;
    }
}

TEST(XmlDeathTest, TableFullAsserts)
{
    auto x = std::make_unique<xml_io>(nullptr);
    u16 root = x->add_tag(xml_io::NONE, "r");
    for (int i = 1; i < XML_MAX_NODES - 2; i++) ASSERT_EQ(x->add_tag(root, "c"), i);
    EXPECT_DEATH(x->add_tag(root, "c"), "ASSERT: XML_MAX_TAG");
}

TEST(Xml, Navigation)
{
    Decoded d("<s:Env xmlns:s='u'><s:Body><m:Ack id='1'/><Ack/><x:Ack/>t</s:Body></s:Env>");
    ASSERT_TRUE(d.ok);
    u16 body = d->get_tag(0, "Body", "s");
    ASSERT_NE(body, xml_io::NONE);
    EXPECT_EQ(d->get_tag(0, "Body", nullptr), xml_io::NONE);
    EXPECT_EQ(d->get_tag(0, "s:Body", nullptr), body);
    EXPECT_EQ(d->get_tag(0, "Body", ""), body);
    EXPECT_EQ(d->get_tag(0, "Body", "soap"), body);   // the prefix matches the start of ns
    EXPECT_EQ(d->get_tag(0, "Body", "x"), xml_io::NONE);
    u16 first = d->get_tag(body, nullptr, nullptr);
    EXPECT_STREQ(d.node(first).info, "m:Ack");
    EXPECT_EQ(d->get_tag(body, "Ack", "m"), first);
    EXPECT_EQ(d->get_tag(body, "Ack", "x"), d->get_next(xml_io::TAG, body, d->get_next(xml_io::TAG, body, first)));
    EXPECT_STREQ(d.node(d->get_tag(body, "Ack", nullptr)).info, "Ack");
    EXPECT_EQ(d->get_first(xml_io::ANY, xml_io::NONE), 0);
    EXPECT_EQ(d->get_next(xml_io::ANY, xml_io::NONE, 0), xml_io::NONE);
    u16 text = d->get_first(xml_io::CONTENT, body);
    EXPECT_EQ(d.info(text), "t");
    EXPECT_EQ(d->get_next(xml_io::ANY, body, text), xml_io::NONE);
}

TEST(Xml, References)
{
    // Reference to a text element that comes later.
    Decoded text("<r><a href=\"#r1\"/><b id=\"r1\">text</b></r>", true);
    ASSERT_TRUE(text.ok);
    u16 a = text->get_tag(0, "a", nullptr);
    u16 c = text->get_first(xml_io::CONTENT, a);
    ASSERT_NE(c, xml_io::NONE);
    EXPECT_EQ(text.info(c), "text");
    EXPECT_EQ(text.node(a).href, 0);

    // Reference to an element holding elements, earlier and later.
    for (const char* doc : {"<r><a href=\"#r1\"/><b id=\"r1\"><c/><d/></b></r>",
                            "<r><b id=\"r1\"><c/><d/></b><a href=\"#r1\"/></r>"}) {
        Decoded tags(doc, true);
        ASSERT_TRUE(tags.ok) << doc;
        u16 ra = tags->get_tag(0, "a", nullptr);
        u16 first = tags->get_first(xml_io::TAG, ra);
        ASSERT_NE(first, xml_io::NONE) << doc;
        EXPECT_STREQ(tags.node(first).info, "c") << doc;
        EXPECT_STREQ(tags.node(tags->get_next(xml_io::TAG, ra, first)).info, "d") << doc;
        EXPECT_NE(tags.node(ra).href, 0) << doc;
    }

    // Without resolution, and for an unknown id, href is an ordinary attribute.
    for (bool refs : {false, true}) {
        Decoded plain("<r><a href=\"#nowhere\"/><b id=\"r1\">t</b></r>", refs);
        ASSERT_TRUE(plain.ok);
        u16 pa = plain->get_tag(0, "a", nullptr);
        EXPECT_STREQ(plain.node(plain->get_first(xml_io::VALUE, pa)).info, "#nowhere");
        EXPECT_EQ(plain->get_first(xml_io::TAG, pa), xml_io::NONE);
        // With resolution the unresolved reference leaves an empty text node.
        u16 ref = plain->get_first(xml_io::CONTENT, pa);
        if (refs) {
            ASSERT_NE(ref, xml_io::NONE);
            EXPECT_EQ(plain.node(ref).count, 0);
            EXPECT_EQ(plain.node(ref).info, nullptr);
        } else {
            EXPECT_EQ(ref, xml_io::NONE);
        }
    }

    // A second element with the same id leaves the resolved reference alone.
    Decoded twice("<r><a href=\"#x\"/><b id=\"x\"><c/></b><d id=\"x\"><e/></d><f/></r>", true);
    ASSERT_TRUE(twice.ok);
    u16 ta = twice->get_tag(0, "a", nullptr);
    EXPECT_STREQ(twice.node(twice->get_first(xml_io::TAG, ta)).info, "c");
    EXPECT_EQ(twice.node(ta).type, xml_io::TAG);
    EXPECT_STREQ(twice.node(ta).info, "a");
}
