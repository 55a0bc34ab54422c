// host_to_ascii against Python's built-in "idna" codec (IDNA2003 with nameprep).
//
// What is compared:
// - A name Python encodes must come out the same, ignoring ASCII case: Python keeps the
//   case of all-ASCII labels in a name it converts, while ours lower-cases every label of
//   such a name (DNS compares names without regard to case).
// - A name Python rejects must come out unusable for DNS: an empty label (other than the
//   root after a trailing dot), a label over 63 bytes, or no name at all. host_to_ascii has
//   no error result; the resolver refuses such names.
// Outside the comparison, because our function does not do these nameprep steps: Python's
// prohibited-character and bidi checks, its NFKC normalisation (names here are chosen so
// that it changes nothing), its ACE-prefix check, the ideographic full stops as label
// separators, and code points beyond U+FFFF (we refuse those names).
#include "sdk/common/text/idna.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const char* const labels[] = {
    // Latin
    "Bücher", "MÜLLER", "straße", "Café", "résumé", "naïve", "ÆRØSKØBING", "Ålesund", "łódź",
    "Žluťoučký", "şişli", "İstanbul", "ÇAĞLAYAN", "Ñandú", "façade", "ĦAMRUN", "Ōsaka", "Đà-Nẵng",
    "Tiếng-Việt", "ſtraße", "µ-shop", "ŉoord", "ẞTRASSE",
    // Greek, Cyrillic, Armenian, Georgian
    "ελληνικά", "ΕΛΛΗΝΙΚΆ", "Αθήνα", "ΣΊΣΥΦΟΣ", "ὈΔΥΣΣΕΎΣ", "москва", "МОСКВА", "россия", "ПРИМЕР",
    "україна", "беларусь", "српски", "ЁЛКА", "Ґанок", "Հայաստան", "ՀԱՅԱՍՏԱՆ", "საქართველო",
    // Right-to-left
    "ישראל", "דוגמה", "مثال", "السعودية", "مصر", "ایران",
    // Indic and South-East Asian
    "भारत", "उदाहरण", "हिन्दी", "இந்தியா", "বাংলা", "ไทย", "ตัวอย่าง", "ລາວ", "ኢትዮጵያ",
    // East Asian
    "中国", "例子", "日本語", "中文网", "香港", "台灣", "ドメイン名例", "ひらがな", "カタカナ", "한국", "실례", "도메인",
    // Scripts mixed in one label
    "Δelta", "москва-2024", "Bücher-ÄÖÜ", "日本-Tokyo", "ΑΒΓabc", "пример123", "x中y", "-ü-", "123ü",
    // Code points mapped to nothing
    "ex\u00ADample", "bü\u200Bcher", "\uFEFFmünchen", "ли\u200Dтва", "a\uFE0Fb\u034Fc",
    // All-ASCII labels inside a converted name
    "xn--bcher-kva", "WWW", "mail-01",
};

const char* const suffixes[] = {"com", "DE", "рф", "中国", "Example.org."};

struct Name {
    std::string text;
    int pythonMust;   // 1 accepts, -1 rejects, 0 either
};

std::vector<Name> names()
{
    std::vector<Name> all;
    const size_t n = sizeof(labels) / sizeof(labels[0]);
    for (size_t i = 0; i < n; i++) {
        all.push_back({labels[i], 0});   // alone: all-ASCII ones after stripping are allowed either way
        for (const char* s : suffixes) all.push_back({std::string(labels[i]) + "." + s, 1});
        all.push_back({std::string(labels[i]) + "." + labels[(i * 7 + 3) % n] + ".net", 1});
    }
    const std::string a64(64, 'a'), u = "\xC3\xBC";
    std::string ss32, u60, zh;
    for (int i = 0; i < 32; i++) ss32 += "ß";
    for (int i = 0; i < 60; i++) u60 += u;
    for (const std::string& bad : {std::string("a..bücher.de"), std::string(".bücher.de"), std::string("bücher..de"),
                                   std::string("\u00AD.bücher.de"), std::string("bücher.\u200B.de"),
                                   a64 + ".bücher.de", "bücher." + a64, ss32 + ".de", u60 + ".de",
                                   a64 + ".com", std::string("x..y.com"), std::string(".")}) {
        all.push_back({bad, -1});
    }
    // Around 63 bytes after encoding.
    for (int k = 40; k <= 64; k++) all.push_back({u + std::string(k, 'a') + ".de", 0});
    for (int k = 1; k <= 60; k++) {
        zh += "中";
        all.push_back({"www." + zh + ".cn", 0});
    }
    return all;
}

// Builds of Python before a fix of stringprep took case mappings from their own Unicode
// version instead of Unicode 3.2 (ẞ became "ss"); such a Python leaves out ('?') the names
// with a code point that Unicode 3.2 does not have.
const char* const script =
    "import stringprep, sys, unicodedata\n"
    "dated = stringprep.map_table_b2('\\u1e9e') != '\\u1e9e'\n"
    "names = open(sys.argv[1], encoding='utf-8', newline='\\n').read().split('\\n')[:-1]\n"
    "out = open(sys.argv[2], 'w', encoding='ascii', newline='\\n')\n"
    "for name in names:\n"
    "    if dated and any(unicodedata.ucd_3_2_0.category(c) == 'Cn' for c in name):\n"
    "        out.write('?\\n')\n"
    "        continue\n"
    "    try:\n"
    "        out.write('+' + name.encode('idna').decode('ascii') + '\\n')\n"
    "    except UnicodeError as e:\n"
    "        out.write('!' + str(e).replace('\\n', ' ') + '\\n')\n";

bool usable_for_dns(const std::string& name)
{
    if (name.empty() || name == ".") return false;
    std::string body = name.back() == '.' ? name.substr(0, name.size() - 1) : name;
    std::stringstream labelsOf(body + ".");
    std::string label;
    while (std::getline(labelsOf, label, '.')) {
        if (label.empty() || label.size() > 63) return false;
        for (char c : label) {
            if ((unsigned char)c >= 0x80) return false;
        }
    }
    return true;
}

std::string lower(std::string s)
{
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
    }
    return s;
}

}

TEST(IdnaPython, HostToAsciiAgreesWithPythonIdnaCodec)
{
    char dir[] = "/tmp/idna_python_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string namesPath = std::string(dir) + "/names.txt", resultsPath = std::string(dir) + "/results.txt",
                      scriptPath = std::string(dir) + "/encode.py";
    const std::vector<Name> all = names();
    {
        std::ofstream(scriptPath) << script;
        std::ofstream namesFile(namesPath, std::ios::binary);
        for (const Name& n : all) namesFile << n.text << '\n';
    }
    const std::string command = "python3 " + scriptPath + " " + namesPath + " " + resultsPath;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream resultsFile(resultsPath, std::ios::binary);
    std::vector<std::string> results;
    for (std::string line; std::getline(resultsFile, line);) results.push_back(line);
    ASSERT_EQ(results.size(), all.size());

    int accepted = 0, rejected = 0, left = 0;
    for (size_t i = 0; i < all.size(); i++) {
        const Name& n = all[i];
        const std::string& py = results[i];
        if (py == "?") {
            left++;
            continue;
        }
        bool pythonAccepts = py[0] == '+';
        (pythonAccepts ? accepted : rejected)++;
        if (n.pythonMust) { EXPECT_EQ(pythonAccepts, n.pythonMust > 0) << n.text << ": " << py; }
        char out[1024];
        host_to_ascii(n.text.c_str(), out, sizeof(out));
        if (pythonAccepts) EXPECT_EQ(lower(out), lower(py.substr(1))) << n.text;
        else EXPECT_FALSE(usable_for_dns(out)) << n.text << " gave " << out << "; Python: " << py;
    }
    std::printf("%zu names: %d encoded by Python, %d rejected, %d left out\n", all.size(), accepted, rejected, left);
    EXPECT_LE(left, 8);
    EXPECT_GT(accepted, 400);
    EXPECT_GT(rejected, 20);
    std::remove(namesPath.c_str());
    std::remove(resultsPath.c_str());
    std::remove(scriptPath.c_str());
    rmdir(dir);
}
