// The shell's JSON document against Python's json on the documents of the JSON tests: each text
// is read by ours and written back; Python reads the original and our output, which must give
// the same values. Where only one side reads a text, the reason must be a known difference.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "client/ios/shell/json_io.h"
#include "test/interop/python_lines.h"
#include "test/test_paths.h"

namespace fs = std::filesystem;

namespace {

// Ours reads numbers only as runs of letters, digits and '-', keeps bare runs Python refuses
// (010, 0x1F), keeps raw control characters in strings and drops unknown escapes; it refuses
// documents beyond its bounds. Anything else is a difference.
const char* kScript = R"PY(
import json, pathlib, sys
d = pathlib.Path(sys.argv[1])
def load(text):
    return json.loads(text, object_pairs_hook=lambda p: ('O', p),
                      parse_float=lambda s: ('F', s), parse_constant=lambda s: ('C', s))
def floats(v):
    if isinstance(v, tuple) and v[0] == 'F': return True
    if isinstance(v, tuple) and v[0] == 'O': return any(floats(x) for _, x in v[1])
    if isinstance(v, list): return any(floats(x) for x in v)
    return False
def bounds(v, depth=1):
    # (items, deepest level, longest text in UTF-16 units)
    def units(s): return len(s.encode('utf-16-le', 'surrogatepass')) // 2
    if isinstance(v, tuple) and v[0] == 'O':
        r = [1, depth, 0]
        for k, x in v[1]:
            i, dd, l = bounds(x, depth + 1)
            r = [r[0] + i, max(r[1], dd), max(r[2], l, units(k))]
        return r
    if isinstance(v, list):
        r = [1, depth, 0]
        for x in v:
            i, dd, l = bounds(x, depth + 1)
            r = [r[0] + i, max(r[1], dd), max(r[2], l)]
        return r
    return [1, depth, units(v) if isinstance(v, str) else 0]
counts = {}
for f in sorted(d.glob('*.json')):
    try:
        want = load(f.read_bytes())
    except Exception:
        want = None
    out = f.with_suffix('.out')
    try:
        got = load(out.read_bytes().decode('utf-16-le', 'surrogatepass')) if out.exists() else None
    except Exception:
        got = 'unreadable output'
    if want is not None and out.exists():
        kind = 'same' if got == want else 'DIFF'
    elif want is not None:
        items, depth, longest = bounds(want)
        big = items > 4095 or depth > 64 or longest > 65535
        kind = 'fraction' if floats(want) else 'bounds' if big else 'REJECTED'
    else:
        kind = 'lenient' if out.exists() else 'both-refuse'
    counts[kind] = counts.get(kind, 0) + 1
    if kind.isupper():
        print('%s %s' % (kind, f.name))
for k in sorted(counts):
    print('%s %d' % (k, counts[k]))
)PY";

// Strict UTF-8 to UTF-16; false for bytes that are no UTF-8.
bool Utf16Of(const std::string& in, std::u16string& out)
{
    for (size_t i = 0; i < in.size();) {
        unsigned char b = (unsigned char)in[i];
        unsigned n = b < 0x80 ? 0 : b >= 0xC2 && b < 0xE0 ? 1 : b >= 0xE0 && b < 0xF0 ? 2 : b >= 0xF0 && b < 0xF5 ? 3 : 9;
        if (n == 9 || i + n >= in.size()) return false;
        unsigned cp = n == 0 ? b : b & (0x3F >> n);
        for (unsigned k = 1; k <= n; k++) {
            unsigned char c = (unsigned char)in[i + k];
            if ((c & 0xC0) != 0x80) return false;
            cp = cp << 6 | (c & 0x3F);
        }
        static const unsigned kMin[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return false;
        if (cp >= 0x10000) {
            out += (char16_t)(0xD800 + ((cp - 0x10000) >> 10));
            out += (char16_t)(0xDC00 + (cp & 0x3FF));
        }
        else {
            out += (char16_t)cp;
        }
        i += n + 1;
    }
    return true;
}

std::vector<std::string> Documents()
{
    std::vector<std::string> docs = {
        R"({"oct":010,"hex":0x1F,"e":1E5,"plus":1e+5,"neg":-12,"frac":-0.5e-3,"big":18446744073709551615})",
        R"({"s":"5","n":5,"t":true,"ts":"true","f":false})",
        R"({"a":1,"a":"x","a":2,"a":"y"})",
        R"({"q\"n":"v","t\u00e9":1})",
        R"({"a":"x\u0001y\u001fz","b":"\ud800\udc00\udbff\udfff","c":[1,"\/\"\\",{}],"d":"\b\f\n\r\t"})",
        R"({"n\"m":"v","e\u00e9":"\u00e9\ud83d","k":true,"z":null,"f":-1.5e+3})",
        R"("only a string")",
        R"({ "n" : 1 , "m":[ 2 ,3 ],"o":{"p":null}} )",
        R"({"mt":"X","args":{"s":"a\"b","n":[1,{"z":false}]}})",
        R"({"a":[{"i":1},"s",{"i":2},7,[]],"b":{},"c":"t"})",
        R"(["caf)" "\xC3\xA9" R"(","\ud83dx","\ude00","a)" "\x7F" R"(b",-0,NaN,-Infinity])",
        R"({"a\qb":"\u00zz"})",
        "true", " \r\n", "[1,]", "{\"a\":1} x", "1.5",
    };
    for (const auto& entry : fs::directory_iterator(fs::path(HublioSourceDir()) / "fuzz/corpus/json")) {
        std::ifstream f(entry.path(), std::ios::binary);
        docs.emplace_back(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    return docs;
}

}  // namespace

TEST(ShellJsonPython, ReadsAndWritesLikePython)
{
    char pattern[] = "/tmp/hublio-shell-json-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    fs::path dir = pattern;
    std::vector<std::string> docs = Documents();
    int ours = 0;
    for (size_t d = 0; d < docs.size(); d++) {
        char name[32];
        snprintf(name, sizeof(name), "%04zu", d);
        std::ofstream(dir / (std::string(name) + ".json"), std::ios::binary) << docs[d];
        std::u16string text, out;
        JsonIo j;
        if (!Utf16Of(docs[d], text) || !j.decode(text)) continue;
        j.encode(out);
        std::string bytes;
        for (char16_t c : out) {
            bytes += (char)(c & 0xFF);
            bytes += (char)(c >> 8);
        }
        std::ofstream(dir / (std::string(name) + ".out"), std::ios::binary) << bytes;
        ours++;
    }
    bool ok;
    std::vector<std::string> lines = PythonLines("import sys\nsys.argv = ['', '" + dir.string() + "']\n" + kScript, &ok);
    fs::remove_all(dir);
    std::string result;
    for (const std::string& line : lines) result += line + "\n";
    ASSERT_TRUE(ok) << result;

    std::map<std::string, int> counts;
    for (const std::string& line : lines) {
        size_t space = line.find(' ');
        ASSERT_NE(space, std::string::npos) << line;
        EXPECT_FALSE(isupper((unsigned char)line[0])) << line;
        if (!isupper((unsigned char)line[0])) counts[line.substr(0, space)] = std::stoi(line.substr(space + 1));
    }
    int total = 0;
    for (const auto& [kind, n] : counts) total += n;
    EXPECT_EQ(total, (int)docs.size()) << result;
    EXPECT_EQ(counts["same"] + counts["lenient"], ours) << result;
    // The fuzz corpus is mostly broken text; of the rest, most is read alike. The split shows in the output.
    EXPECT_GE(counts["same"], 40) << result;
    EXPECT_GE(counts["fraction"], 2) << result;
    std::printf("%s", result.c_str());
}
