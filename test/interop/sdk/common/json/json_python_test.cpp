// Every text the writer produces parses with Python's json module, to the values that were built.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "sdk/common/json/json.h"
#include "test/interop/sdk/common/utf8_append.h"

namespace fs = std::filesystem;

namespace {

// Flattens each document the same way as Flatten() below and compares with the .expect file.
const char* kScript = R"PY(
import json, sys, pathlib
def flat(v, out):
    if isinstance(v, tuple):
        out.append('O %d' % len(v[1]))
        for k, x in v[1]:
            out.append('K ' + k.encode('utf-8').hex())
            flat(x, out)
    elif isinstance(v, list):
        out.append('A %d' % len(v))
        for x in v:
            flat(x, out)
    elif isinstance(v, str):
        out.append('S ' + v.encode('utf-8').hex())
    elif isinstance(v, bool):
        out.append('B ' + ('true' if v else 'false'))
    elif isinstance(v, int):
        out.append('I %d' % v)
    else:
        out.append('? ' + repr(v))
d = pathlib.Path(sys.argv[1])
n = 0
for f in sorted(d.glob('*.json')):
    v = json.loads(f.read_bytes(), object_pairs_hook=lambda p: ('obj', p))
    out = []
    flat(v, out)
    want = f.with_suffix('.expect').read_text().split('\n')
    if out != want:
        print('%s differs:\n%s\n---\n%s' % (f.name, '\n'.join(out), '\n'.join(want)))
        sys.exit(1)
    n += 1
print('parsed %d documents' % n)
)PY";

std::string Hex(const char* s, size_t n)
{
    static const char h[] = "0123456789abcdef";
    std::string r;
    for (size_t i = 0; i < n; i++) {
        r += h[(unsigned char)s[i] >> 4];
        r += h[(unsigned char)s[i] & 15];
    }
    return r;
}

void Flatten(const json_io& j, u16 i, std::vector<std::string>& out)
{
    const json_content& item = j.items[i];
    if (item.type != json_io::VALUE) {
        std::vector<u16> children;
        for (u16 c = j.get_first(json_io::ANY, i); c != json_io::NONE; c = j.get_next(json_io::ANY, i, c))
            children.push_back(c);
        out.push_back(std::string(item.type == json_io::OBJECT ? "O " : "A ") + std::to_string(children.size()));
        for (u16 c : children) {
            if (item.type == json_io::OBJECT) out.push_back("K " + Hex(j.items[c].name, strlen(j.items[c].name)));
            Flatten(j, c, out);
        }
        return;
    }
    std::string v(item.info, item.count);
    if (item.flags & JSON_FLAG_STRING) out.push_back("S " + Hex(item.info, item.count));
    else if (v == "true" || v == "false") out.push_back("B " + v);
    else out.push_back("I " + v);
}

class Builder {
public:
    explicit Builder(unsigned seed) : rng(seed) {}

    // Builds one random document into j; strings are kept alive in the builder.
    void Build(json_io& j, char* scratch)
    {
        strings.clear();
        strings.reserve(4096);
        this->scratch = scratch;
        u16 root = Pick(2) ? j.add_object(json_io::NONE, nullptr) : j.add_array(json_io::NONE, nullptr);
        Fill(j, root, 1 + Pick(JSON_MAX_DEPTH));
    }

private:
    std::mt19937 rng;
    std::vector<std::string> strings;
    char* scratch = nullptr;

    unsigned Pick(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(rng); }

    const char* Keep(std::string s)
    {
        strings.push_back(std::move(s));
        return strings.back().c_str();
    }

    unsigned Char(bool name)
    {
        for (;;) {
            unsigned cp;
            switch (Pick(5)) {
            case 0: cp = 1 + Pick(0x1F); break;
            case 1: cp = 0x7F + Pick(0xD800 - 0x7F); break;
            case 2: cp = Pick(2) ? 0xE000 + Pick(0x2000) : 0x10000 + Pick(0x100000); break;
            default: cp = 0x20 + Pick(0x60); break;
            }
            // Names go out as they are: plain text without quotes, backslashes or controls.
            if (name && (cp < 0x20 || cp == '"' || cp == '\\')) continue;
            return cp;
        }
    }

    const char* Text(bool name)
    {
        std::string s;
        unsigned n = Pick(4) == 0 ? Pick(200) : Pick(10);
        for (unsigned i = 0; i < n; i++) AppendUtf8(s, Char(name));
        return Keep(s);
    }

    void Fill(json_io& j, u16 base, int levels)
    {
        bool object = j.items[base].type == json_io::OBJECT;
        unsigned n = Pick(6);
        for (unsigned i = 0; i < n && j.count < 2000; i++) {
            const char* name = object ? Text(true) : nullptr;
            switch (Pick(levels > 1 ? 8 : 6)) {
            case 0: j.add_int(base, name, (int)rng(), &scratch); break;
            case 1: j.add_unsigned(base, name, Pick(2) ? rng() : UINT_MAX, &scratch); break;
            case 2: j.add_bool(base, name, Pick(2)); break;
            case 3: {
                byte bytes[40];
                unsigned len = Pick(sizeof(bytes));
                for (unsigned k = 0; k < len; k++) bytes[k] = (byte)rng();
                j.add_hexstring(base, name, bytes, len, &scratch);
                break;
            }
            case 6: Fill(j, j.add_object(base, name), levels - 1); break;
            case 7: Fill(j, j.add_array(base, name), levels - 1); break;
            default: j.add_string(base, name, Text(false)); break;
            }
        }
    }
};

}  // namespace

TEST(JsonPython, EncoderOutputParses)
{
    fs::path dir = fs::temp_directory_path() / ("json_python_" + std::to_string(getpid()));
    fs::create_directories(dir);
    Builder builder(77);
    const int docs = 400;
    std::vector<char> out(1 << 20), scratch(1 << 18);
    for (int d = 0; d < docs; d++) {
        auto j = std::make_unique<json_io>(out.data());
        builder.Build(*j, scratch.data());
        int n = j->encode((unsigned)out.size());
        ASSERT_GT(n, 0);
        char name[16];
        snprintf(name, sizeof(name), "%04d", d);
        std::ofstream(dir / (std::string(name) + ".json"), std::ios::binary).write(out.data(), n);
        std::vector<std::string> flat;
        Flatten(*j, 0, flat);
        std::string expect;
        for (size_t i = 0; i < flat.size(); i++) expect += (i ? "\n" : "") + flat[i];
        std::ofstream(dir / (std::string(name) + ".expect"), std::ios::binary) << expect;
    }
    std::ofstream(dir / "check.py") << kScript;
    std::string cmd = "python3 " + (dir / "check.py").string() + " " + dir.string() + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string result;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof(buf), p)) result.append(buf, n);
    int rc = pclose(p);
    fs::remove_all(dir);
    EXPECT_EQ(rc, 0) << result;
    EXPECT_EQ(result, "parsed " + std::to_string(docs) + " documents\n");
}
