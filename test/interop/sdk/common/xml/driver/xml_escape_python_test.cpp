// xml_io::escape against Python's xml.sax.saxutils.escape with the entities for quotes and line
// ends, on UTF-8 and on Latin-1 input, and xml_io::unescape against saxutils.unescape.
#include <gtest/gtest.h>

#include <sstream>

#include "sdk/common/xml/xml.h"
#include "test/interop/python_lines.h"

namespace {

const char* kTexts = R"PY(
import random, xml.sax.saxutils as sx
rnd = random.Random(3)
alpha = ['a', ' ', '"', "'", '&', '<', '>', '\n', '\r', '\t', 'é', 'ÿ', '€', 'Ħ', '😀']
entities = {'"': '&quot;', "'": '&apos;', '\n': '&#xA;', '\r': '&#xD;'}
for i in range(2000):
    s = ''.join(rnd.choice(alpha) for _ in range(rnd.randint(0, 10)))
    latin = ''.join(c for c in s if ord(c) < 256)
    escaped = sx.escape(s, entities)
    print(s.encode().hex() or '-', escaped.encode().hex() or '-', latin.encode('latin-1').hex() or '-',
          sx.escape(latin, entities).encode().hex() or '-', sx.unescape(escaped, {'&quot;': '"', '&apos;': "'", '&#xA;': '\n', '&#xD;': '\r'}).encode().hex() or '-')
)PY";

std::string Field(const std::string& f)
{
    return f == "-" ? "" : BytesOf(f);
}

TEST(XmlEscapePython, EscapeLikeSaxutils)
{
    bool ok;
    std::vector<std::string> lines = PythonLines(kTexts, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(lines.size(), 2000u);
    for (const std::string& line : lines) {
        std::istringstream in(line);
        std::string utf8, escaped, latin, latinEscaped, unescaped;
        in >> utf8 >> escaped >> latin >> latinEscaped >> unescaped;
        std::string text = Field(utf8);
        std::vector<char> out(text.size() * 6 + 1);
        int n = xml_io::escape(text.data(), (int)text.size(), out.data(), true);
        EXPECT_EQ(std::string(out.data(), n), Field(escaped)) << line;
        std::string bytes = Field(latin);
        n = xml_io::escape(bytes.data(), (int)bytes.size(), out.data(), false);
        EXPECT_EQ(std::string(out.data(), n), Field(latinEscaped)) << line;
        std::string back = Field(escaped) + '\0';
        // Raw: the UTF-8 stays as it is; the numeric line ends give their byte.
        n = xml_io::unescape(&back[0], back.c_str(), true);
        EXPECT_EQ(std::string(back.c_str(), n), Field(unescaped)) << line;
    }
}

}
