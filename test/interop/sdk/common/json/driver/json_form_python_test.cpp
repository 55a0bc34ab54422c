// json_io::form_encode against the same flattening done in Python over json.loads and
// urllib.parse.quote_plus, on generated documents.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "sdk/common/json/json.h"
#include "test/interop/python_lines.h"

namespace {

const char* kDocuments = R"PY(
import json, random, urllib.parse as up
rnd = random.Random(9)
def value(depth):
    r = rnd.random()
    if depth < 3 and r < 0.25:
        return {rnd.choice(['a', 'b', 'c', 'key', 'x1']) + str(i): value(depth + 1) for i in range(rnd.randint(0, 3))}
    if depth < 3 and r < 0.4:
        return [value(depth + 1) for _ in range(rnd.randint(0, 3))]
    if r < 0.7:
        return ''.join(rnd.choice('ab &=+%/é€~*') for _ in range(rnd.randint(0, 6)))
    return rnd.randint(-1000, 1000)
def text(v):
    return json.dumps(v, ensure_ascii=False, separators=(',', ':')) if not isinstance(v, str) else v
def flat(v, prefix, out):
    items = v.items() if isinstance(v, dict) else [(None, x) for x in v]
    for name, x in items:
        if isinstance(x, (dict, list)):
            inner = prefix + '.' + name if prefix and name else (name if name else prefix)
            flat(x, inner, out)
        else:
            out.append((prefix + '.' if prefix else '') + (name or '') + '=' + up.quote_plus(text(x).encode(), safe='*').replace('~', '%7E'))
for i in range(500):
    doc = {'k' + str(j): value(1) for j in range(rnd.randint(1, 4))}
    out = []
    flat(doc, None, out)
    print(json.dumps(doc, ensure_ascii=False, separators=(',', ':')).encode().hex(), ('&'.join(out)).encode().hex() or '-')
)PY";

TEST(JsonFormPython, FlattensLikePython)
{
    bool ok;
    std::vector<std::string> lines = PythonLines(kDocuments, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(lines.size(), 500u);
    for (const std::string& line : lines) {
        std::istringstream in(line);
        std::string doc, want;
        in >> doc >> want;
        std::string text = BytesOf(doc) + '\0';
        auto j = std::make_unique<json_io>(&text[0]);
        ASSERT_TRUE(j->decode()) << BytesOf(doc);
        std::vector<char> out(8192);
        j->form_encode(0, out.data(), (unsigned)out.size(), nullptr, false);
        EXPECT_EQ(std::string(out.data()), want == "-" ? "" : BytesOf(want)) << BytesOf(doc);
    }
}

}
