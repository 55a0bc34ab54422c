// The UTF-8, UTF-16, UCS-2 and Latin-1 conversions against Python's codecs on every character of
// the BMP and a spread beyond it, validation against Python's strict decoder on generated
// invalid sequences, the case table against unicodedata, and the wildcards against fnmatch.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>

#include "sdk/common/text/driver/str_compare_more.h"
#include "sdk/common/text/driver/str_latin1.h"
#include "sdk/common/text/driver/str_match.h"
#include "sdk/common/text/driver/str_utf16.h"
#include "sdk/common/text/driver/str_utf8_step.h"
#include "test/interop/python_lines.h"

namespace {

std::vector<std::string> Fields(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> f;
    for (std::string w; in >> w;) f.push_back(w);
    return f;
}

const char* kCharacters = R"PY(
for cp in list(range(1, 0xD800)) + list(range(0xE000, 0x10000)) + list(range(0x10000, 0x110000, 0x3FF)) + [0x10FFFF]:
    c = chr(cp)
    print('%x %s %s %s' % (cp, c.encode('utf-8').hex(), c.encode('utf-16-le').hex(), c.encode('utf-16-be').hex()))
)PY";

TEST(StrCodecsPython, EveryCharacterConvertsLikePythonsCodecs)
{
    bool ok;
    std::vector<std::string> lines = PythonLines(kCharacters, &ok);
    ASSERT_TRUE(ok);
    ASSERT_GT(lines.size(), 63000u);
    for (const std::string& line : lines) {
        std::vector<std::string> f = Fields(line);
        ASSERT_EQ(f.size(), 4u);
        u32 cp = (u32)std::stoul(f[0], nullptr, 16);
        std::string utf8 = BytesOf(f[1]);
        std::string utf16 = BytesOf(f[2]);
        // Big-endian units swapped into host order are the little-endian ones.
        std::string be = BytesOf(f[3]);
        u16 swapped[2];
        ASSERT_EQ(str::ucs2_swap(be.data(), swapped, (int)be.size() / 2), (int)be.size());
        ASSERT_EQ(HexOf(swapped, be.size()), f[2]) << line;
        std::vector<u16> units(utf16.size() / 2 + 1, 0);
        memcpy(units.data(), utf16.data(), utf16.size());

        u16 out16[4];
        int n16 = str::to_utf16(utf8.c_str(), out16, 4);
        ASSERT_EQ(HexOf(out16, n16 * 2), f[2]) << line;
        char out8[8];
        int n8 = str::from_utf16(units.data(), out8, sizeof(out8));
        ASSERT_EQ(HexOf(out8, n8), f[1]) << line;
        ASSERT_TRUE(str::is_utf8(utf8.c_str())) << line;
        ASSERT_EQ(str::has_utf8(utf8.c_str()), cp >= 0x80) << line;
        ASSERT_EQ(str::utf8_count(utf8.c_str()), 1u) << line;
        const char* next;
        ASSERT_EQ(str::utf8_char(utf8.data(), utf8.data() + utf8.size(), &next), cp) << line;
        ASSERT_EQ(next, utf8.data() + utf8.size()) << line;

        u16 ucs2[2] = {0xAAAA, 0xAAAA};
        int nu = str::n_utf8_to_ucs2(utf8.data(), (int)utf8.size(), ucs2, 2);
        ASSERT_EQ(nu, cp < 0x10000 ? 1 : 0) << line;
        if (nu) {
            ASSERT_EQ(ucs2[0], cp) << line;
        }

        if (cp <= 0xFF) {
            char latin[4];
            ASSERT_EQ(str::to_latin1(utf8.c_str(), latin, sizeof(latin)), 1) << line;
            ASSERT_EQ((byte)latin[0], cp) << line;
            char back[4];
            ASSERT_EQ(str::latin1_to_utf8(latin, back, sizeof(back)), (int)utf8.size()) << line;
            ASSERT_EQ(utf8, back) << line;
            ASSERT_EQ(str::latin1_utf8_len(latin, 1), (int)utf8.size());
        }
    }
}

// Byte strings of one to four bytes around every lead byte, with whether Python's strict
// decoder takes them and, when not, where the first error starts.
const char* kSequences = R"PY(
seqs = set()
conts = [0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xFF]
for a in range(1, 256):
    seqs.add(bytes([a]))
    for b in range(1, 256):
        seqs.add(bytes([a, b]))
    if a >= 0x80:
        for b in conts[1:]:
            for c in conts[1:]:
                seqs.add(bytes([a, b, c]))
                for d in [0x41, 0x80, 0xBF, 0xC0]:
                    seqs.add(bytes([a, b, c, d]))
for s in sorted(seqs):
    try:
        s.decode('utf-8')
        print(s.hex(), 1, len(s))
    except UnicodeDecodeError as e:
        print(s.hex(), 0, e.start)
)PY";

TEST(StrCodecsPython, ValidationAgreesWithPythonsStrictDecoder)
{
    bool ok;
    std::vector<std::string> lines = PythonLines(kSequences, &ok);
    ASSERT_TRUE(ok);
    ASSERT_GT(lines.size(), 100000u);
    for (const std::string& line : lines) {
        std::vector<std::string> f = Fields(line);
        ASSERT_EQ(f.size(), 3u);
        std::string s = BytesOf(f[0]);
        bool valid = f[1] == "1";
        ASSERT_EQ(str::is_utf8(s.c_str()), valid) << line;
        ASSERT_EQ(str::is_utf8_n(s.data(), (int)s.size()), valid) << line;
        // The valid characters in front of the first error are copied, no more.
        char out[8];
        ASSERT_EQ(str::copy_valid_utf8(s.c_str(), out, sizeof(out)), std::stoi(f[2])) << line;
    }
}

// Python's upper case where the table folds (ASCII letters, Latin-1, Latin Extended-A, basic
// Cyrillic), the code point itself elsewhere in the BMP. The dotless i is folded to the dotted capital I
// so that it pairs with the dotted one.
const char* kUpper = R"PY(
def folded(cp):
    if 0x61 <= cp <= 0x7A or 0xE0 <= cp <= 0xFF or 0x100 <= cp <= 0x17F or 0x430 <= cp <= 0x45F:
        if cp == 0x131:
            return 0x130
        u = chr(cp).upper()
        if len(u) == 1 and (ord(u) >= 0x100 or cp < 0x100) and not (0xF7 == cp):
            return ord(u)
    return cp
for cp in range(1, 0x10000):
    if 0xD800 <= cp <= 0xDFFF:
        continue
    print('%x %x %s' % (cp, folded(cp), chr(cp).encode('utf-8').hex()))
)PY";

TEST(StrCodecsPython, UpperCaseMatchesUnicodedata)
{
    bool ok;
    std::vector<std::string> lines = PythonLines(kUpper, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(lines.size(), 0xFFFFu - 0x800u);
    for (const std::string& line : lines) {
        std::vector<std::string> f = Fields(line);
        u32 cp = (u32)std::stoul(f[0], nullptr, 16);
        u32 upper = (u32)std::stoul(f[1], nullptr, 16);
        std::string utf8 = BytesOf(f[2]);
        const char* next;
        EXPECT_EQ(str::utf8_upper_char(utf8.data(), utf8.data() + utf8.size(), &next), upper) << line;
        u16 a[2] = {(u16)cp, 0}, b[2] = {(u16)upper, 0};
        EXPECT_EQ(str::ucs2_casecmp(a, b), 0) << line;
    }
}

// fnmatch with '*' only, on upper-cased texts: the matcher compares without case.
const char* kWildcards = R"PY(
import fnmatch, random
rnd = random.Random(7)
alpha = ['a', 'B', 'é', 'Ж', 'ж', '€', '😀']
for i in range(4000):
    p = ''.join(rnd.choice(alpha + ['*', '*']) for _ in range(rnd.randint(0, 6)))
    t = ''.join(rnd.choice(alpha) for _ in range(rnd.randint(0, 7)))
    m = fnmatch.fnmatchcase(t.upper(), p.upper())
    print(p.encode().hex() or '-', t.encode().hex() or '-', int(m))
)PY";

TEST(StrCodecsPython, WildcardsMatchLikeFnmatch)
{
    bool ok;
    std::vector<std::string> lines = PythonLines(kWildcards, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(lines.size(), 4000u);
    for (const std::string& line : lines) {
        std::vector<std::string> f = Fields(line);
        std::string p = f[0] == "-" ? "" : BytesOf(f[0]);
        std::string t = f[1] == "-" ? "" : BytesOf(f[1]);
        EXPECT_EQ(str::match_utf8(p.data(), p.data() + p.size(), t.data(), t.data() + t.size()), f[2] == "1") << line;
    }
}

}
