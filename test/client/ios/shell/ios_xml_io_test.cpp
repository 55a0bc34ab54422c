// The shell's XML writer (node table, output, limits) and its reference decoder.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "client/ios/shell/ios_xml_io.h"

namespace {

std::u16string Encoded(const IOSXmlIo& x)
{
    std::u16string out;
    x.encode(out);
    return out;
}

std::string Decoded(const std::string& in, int length = INT_MIN)
{
    std::string out(in.size() + 1, '\x7f');
    int n = IOSXmlIo::xml_to_str(out.data(), in.data(), length == INT_MIN ? (int)in.size() : length);
    EXPECT_EQ(out[(size_t)n], 0);
    return out.substr(0, (size_t)n);
}

}  // namespace

TEST(IOSXmlIo, WritesTagsAttributesAndTexts)
{
    IOSXmlIo empty;
    EXPECT_EQ(Encoded(empty), u"");

    IOSXmlIo call;
    int tag = call.add_tag(IOSXmlIo::NONE, u"no-media-call");
    EXPECT_EQ(tag, 0);
    EXPECT_EQ(Encoded(call), u"<no-media-call/>");
    call.add_attrib_bool(tag, u"on", false);
    EXPECT_EQ(Encoded(call), u"<no-media-call on=\"false\"/>");

    // Attributes come first, in their order, even when a text was added before them; a null
    // value is written empty, an attribute without a name not at all.
    IOSXmlIo x;
    int root = x.add_tag(IOSXmlIo::NONE, u"callback");
    x.add_content(root, u"first");
    x.add_attrib(root, u"num", u"+41 44");
    int inner = x.add_tag(root, u"hw");
    x.add_attrib_int(inner, u"i", -5);
    x.add_attrib_unsigned(inner, u"u", -1);
    x.add_attrib(root, u"null", std::nullopt);
    x.add_attrib(root, u"", u"gone");
    x.add_attrib(root, std::nullopt, u"gone");
    x.add_content(root, u"last");
    EXPECT_EQ(Encoded(x), u"<callback num=\"+41 44\" null=\"\">first<hw i=\"-5\" u=\"4294967295\"/>last</callback>");
    EXPECT_EQ(x.content.get(root)->get_count(), 15);
    EXPECT_EQ(x.get_base(inner), root);
    EXPECT_EQ(x.get_base(root), XmlContent::NO_BASE);
    x.set_complete(inner);
    EXPECT_EQ(x.content.get(inner)->get_flags(), 1);
    x.reset();
    EXPECT_EQ(x.index, 0);
    EXPECT_EQ(Encoded(x), u"");
}

TEST(IOSXmlIo, EscapesValuesAndTexts)
{
    IOSXmlIo x;
    int root = x.add_tag(IOSXmlIo::NONE, u"t");
    x.add_attrib(root, u"v", u"\"&'<>\n\r\tz");
    x.add_content(root, u"a<b>&c\x01\xD800");
    EXPECT_EQ(Encoded(x), u"<t v=\"&quot;&amp;&apos;&lt;&gt;&#xA;&#xD;&#x9;z\">a&lt;b&gt;&amp;c\xFFFD\xFFFD</t>");
}

TEST(IOSXmlIo, AppendsOnlyAtTheEndOfASubtreeAndWithinTheLimits)
{
    IOSXmlIo x;
    int root = x.add_tag(IOSXmlIo::NONE, u"r");
    int a = x.add_tag(root, u"a");
    int b = x.add_tag(root, u"b");
    EXPECT_EQ(x.add_tag(a, u"late"), 0);               // a sibling follows a
    EXPECT_EQ(x.add_tag(IOSXmlIo::NONE, u"second"), 0);  // one root
    x.add_content(b, u"x");
    int text = x.index - 1;
    EXPECT_EQ(x.add_tag(text, u"under-text"), 0);  // only a tag has children
    EXPECT_EQ(x.add_(7, b, u"bad type"), 0);
    EXPECT_EQ(Encoded(x), u"<r><a/><b>x</b></r>");

    IOSXmlIo big;
    root = big.add_tag(IOSXmlIo::NONE, u"r");
    std::u16string longest(IOSXmlIo::MAX_TEXT, u'v');
    big.add_attrib(root, u"n", longest + u"v");  // too long: neither name nor value
    EXPECT_EQ(big.index, 1);
    big.add_attrib(root, u"n", longest);
    EXPECT_EQ(big.index, 3);
    EXPECT_EQ(big.content.get(2)->get_count(), IOSXmlIo::MAX_TEXT);
    while (big.add_tag(root, u"e") != 0) {
    }
    EXPECT_EQ(big.index, IOSXmlIo::MAX_NODES);
    EXPECT_EQ(big.content.get(root)->get_count(), IOSXmlIo::MAX_NODES - 1);
    EXPECT_EQ(big.get_base(IOSXmlIo::MAX_NODES - 1), root);
    big.add_attrib(IOSXmlIo::MAX_NODES - 1, u"n", u"v");  // the last tag, but no room
    EXPECT_EQ(big.index, IOSXmlIo::MAX_NODES);
}

TEST(IOSXmlIo, CallablesDoNothingOnceTheObjectIsGone)
{
    auto x = std::make_unique<IOSXmlIo>();
    ShellCallable<int(int, const ShellText&)> add_tag = x->add_tag;
    x.reset();
    EXPECT_EQ(add_tag(IOSXmlIo::NONE, u"r"), 0);
}

TEST(IOSXmlIo, DecodesReferences)
{
    struct Case {
        const char* in;
        std::string out;
    };
    const Case cases[] = {
        {"Rock &amp; Roll &#233; &#x20AC;", "Rock & Roll \xC3\xA9 \xE2\x82\xAC"},
        {"&lt;&gt;&quot;&apos;&nbsp;", "<>\"'\xC2\xA0"},
        {"a&foo;b&LT;c", "a&b&c"},
        {"&#X41;", std::string(1, '\0')},
        {"&#65;&#x41;&#127;&#128;&#2047;&#2048;&#65535;", "AA\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
        {"&#65536;&#x110000;", ".."},
        // Digits beyond any integer width: refused like any number above 0xFFFF.
        {"&#99999999999999999999999999999;&#xFFFFFFFFFFFFFFFFFFFF;", ".."},
        {"&#xD800;&#57343;", ".."},
        {"&#12ab;&#x4g;", "\x0C\x04"},
        {"x&a&b;y", "x&y"},
        {"tail &amp", "tail &amp"},
        {"&;", "&"},
        {"no refs;", "no refs;"},
    };
    for (const Case& c : cases) EXPECT_EQ(Decoded(c.in), c.out) << c.in;
    EXPECT_EQ(Decoded("&#0;x"), std::string("\0x", 2));
    EXPECT_EQ(Decoded("stop\0here", 9), "stop");
    EXPECT_EQ(Decoded("abc&amp;", 5), "abc&a");
    EXPECT_EQ(Decoded("abc", 0), "");
    EXPECT_EQ(Decoded("abc", -3), "");
}

TEST(IOSXmlIo, DecodesInPlace)
{
    char title[] = "Ol&apos; &lt;Phone&gt; &#x20AC;";
    int n = IOSXmlIo::xml_to_str(title, title, (int)sizeof title - 1);
    EXPECT_EQ(std::string(title, (size_t)n), "Ol' <Phone> \xE2\x82\xAC");
}
