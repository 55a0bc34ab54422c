// The shell's XML writer against Python's xml.etree: documents holding hostile texts in
// attribute values and text content parse, and give back exactly the texts that were put in
// (units XML cannot carry read as U+FFFD).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/ios/shell/ios_xml_io.h"
#include "test/interop/python_lines.h"
#include "test/interop/sdk/common/utf8_append.h"

namespace {

const char* kScript = R"PY(
import sys, xml.etree.ElementTree as ET
for line in sys.stdin.read().split():
    root = ET.fromstring(bytes.fromhex(line))
    inner = root.find('i')
    parts = [root.get('v'), root.text, inner.get('w'), inner.tail]
    print(' '.join((p or '').encode('utf-8').hex() or '-' for p in parts))
)PY";

std::string Utf8(const std::u16string& s)
{
    std::string out;
    for (size_t k = 0; k < s.size(); k++) {
        unsigned c = s[k];
        if (c >= 0xD800 && c <= 0xDBFF && k + 1 < s.size() && s[k + 1] >= 0xDC00 && s[k + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (s[++k] - 0xDC00);
        AppendUtf8(out, c);
    }
    return out;
}

struct Case {
    std::u16string text;
    std::u16string readBack;
};

}  // namespace

TEST(IOSXmlIoVsPython, HostileTextsParseAndReadBack)
{
    const std::u16string surrogates = u"\xD83D\xDE00 lone \xD800 \xDC00";
    const std::vector<Case> cases = {
        {u"\"/><script>alert(1)</script>", u"\"/><script>alert(1)</script>"},
        {u"' onload='x' a=\"", u"' onload='x' a=\""},
        {u"&amp;&#x26;&lt;&unknown;", u"&amp;&#x26;&lt;&unknown;"},
        {u"]]><!-- --><![CDATA[x]]>", u"]]><!-- --><![CDATA[x]]>"},
        {u"<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"b\">]>&a;", u"<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"b\">]>&a;"},
        {u"line\r\nnext\rtab\tend\n", u"line\r\nnext\rtab\tend\n"},
        {std::u16string(u"nul") + u'\0' + u"bell" + u'\x07' + u"esc" + u'\x1B' + u" del\x7F",
         u"nul\xFFFD" u"bell\xFFFD" u"esc\xFFFD" u" del\x7F"},
        {surrogates, u"\xD83D\xDE00 lone \xFFFD \xFFFD"},
        {u"\xFFFE\xFFFF\xFFFD\x00E9\x20AC", u"\xFFFD\xFFFD\xFFFD\x00E9\x20AC"},
        {std::u16string(IOSXmlIo::MAX_TEXT, u'<'), std::u16string(IOSXmlIo::MAX_TEXT, u'<')},
    };
    std::string input;
    for (const Case& c : cases) {
        IOSXmlIo x;
        int root = x.add_tag(IOSXmlIo::NONE, u"m");
        x.add_attrib_string(root, u"v", c.text);
        x.add_content(root, c.text);
        int inner = x.add_tag(root, u"i");
        x.add_attrib(inner, u"w", c.text);
        x.add_content(root, c.text);
        std::u16string doc;
        x.encode(doc);
        std::string bytes = Utf8(doc);
        input += HexOf(bytes.data(), bytes.size()) + "\n";
    }
    char dir[] = "/tmp/hublio-xml-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    std::string file = std::string(dir) + "/docs";
    std::ofstream(file) << input;
    bool ok = false;
    std::vector<std::string> lines =
        PythonLines("import sys\nsys.stdin = open('" + file + "')\n" + kScript, &ok);
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(ok) << "Python could not parse every document";
    ASSERT_EQ(lines.size(), cases.size());
    for (size_t k = 0; k < cases.size(); k++) {
        std::string want = Utf8(cases[k].readBack);
        std::string hex = want.empty() ? "-" : HexOf(want.data(), want.size());
        EXPECT_EQ(lines[k], hex + " " + hex + " " + hex + " " + hex) << "case " << k;
    }
}
