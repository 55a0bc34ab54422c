// Escaping against Python: to_xml against xml.sax.saxutils.escape with the quote entities,
// url_encode_form against urllib.parse.quote_plus (which keeps '~'), copy_utf8 against a
// UTF-8 cut that Python's decoder accepts, on generated texts.
#include <gtest/gtest.h>

#include <sstream>

#include "sdk/common/text/driver/str_escape.h"
#include "test/interop/python_lines.h"

namespace {

const char* kTexts = R"PY(
import random, urllib.parse, xml.sax.saxutils as sx
rnd = random.Random(5)
alpha = ['a', 'Z', '0', ' ', '"', "'", '&', '<', '>', '~', '*', '-', '.', '_', '+', '%', '/', '=', '\n', 'é', '€', '😀', '\x7f']
for i in range(3000):
    s = ''.join(rnd.choice(alpha) for _ in range(rnd.randint(0, 12)))
    b = s.encode()
    xml = sx.escape(s, {'"': '&quot;', "'": '&apos;'})
    form = urllib.parse.quote_plus(b, safe='*').replace('~', '%7E')
    size = rnd.randint(1, 20)
    cut = b[:size - 1]
    while True:
        try:
            cut.decode()
            break
        except UnicodeDecodeError:
            cut = cut[:-1]
    print(b.hex() or '-', xml.encode().hex() or '-', form.encode().hex() or '-', size, cut.hex() or '-')
)PY";

std::string Field(const std::string& f)
{
    return f == "-" ? "" : BytesOf(f);
}

TEST(StrEscapePython, XmlFormAndCutsLikePython)
{
    bool ok;
    std::vector<std::string> lines = PythonLines(kTexts, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(lines.size(), 3000u);
    for (const std::string& line : lines) {
        std::istringstream in(line);
        std::string hex, xml, form, cut;
        int size;
        in >> hex >> xml >> form >> size >> cut;
        std::string text = Field(hex);
        char out[256];
        str::to_xml(text.c_str(), out, sizeof(out));
        EXPECT_EQ(out, Field(xml)) << line;
        str::url_encode_form(text.c_str(), out, sizeof(out));
        EXPECT_EQ(out, Field(form)) << line;
        str::copy_utf8(text.c_str(), out, size);
        EXPECT_EQ(out, Field(cut)) << line;
    }
}

}
