#include "sdk/common/text/idna_fold_table.h"
#include "sdk/common/text/str.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

using Units = std::vector<u16>;

static Units strip(Units s)
{
    s.resize(str::idna_strip(s.data(), (int)s.size()));
    return s;
}

static Units fold(Units s, int size)
{
    int n = (int)s.size();
    s.resize(size);
    s.resize(str::idna_fold(s.data(), n, size));
    return s;
}

TEST(Idna, StripRemovesExactlyTheCodePointsMappedToNothing)
{
    const Units nothing = {0x00AD, 0x034F, 0x1806, 0x180B, 0x180C, 0x180D, 0x200B, 0x200C, 0x200D, 0x2060,
                           0xFE00, 0xFE01, 0xFE02, 0xFE03, 0xFE04, 0xFE05, 0xFE06, 0xFE07, 0xFE08, 0xFE09,
                           0xFE0A, 0xFE0B, 0xFE0C, 0xFE0D, 0xFE0E, 0xFE0F, 0xFEFF};
    ASSERT_EQ(nothing.size(), 27u);
    EXPECT_EQ(strip(nothing), Units{});
    const Units neighbours = {0x00AC, 0x00AE, 0x180A, 0x180E, 0x200A, 0x200E, 0x205F, 0xFDFF, 0xFE10, 0xFEFE, 0xFF00};
    EXPECT_EQ(strip(neighbours), neighbours);
    EXPECT_EQ(strip({'a', 0x00AD, 'b', 0xFEFF, 0x200B, 'c'}), (Units{'a', 'b', 'c'}));
}

TEST(Idna, FoldTableIsSortedAndCoversTheBasicPlane)
{
    ASSERT_GT(idna_fold_count, 800u);
    for (unsigned i = 1; i < idna_fold_count; i++) ASSERT_LT(idna_fold_table[i - 1].from, idna_fold_table[i].from);
    for (unsigned i = 0; i < idna_fold_count; i++) ASSERT_TRUE(idna_fold_table[i].count >= 1 && idna_fold_table[i].count <= 4);
}

TEST(Idna, Fold)
{
    struct Case {
        Units in;
        int size;
        Units out;
    } cases[] = {
        {{'A', 'b', 'Z'}, 8, {'a', 'b', 'z'}},
        {{0x00DF}, 8, {'s', 's'}},                                 // ß
        {{0x0130, 'X'}, 8, {'i', 0x0307, 'x'}},                    // İ
        {{0x0390}, 8, {0x03B9, 0x0308, 0x0301}},                   // ΐ
        {{0x33C6}, 8, {'c', 0x2215, 'k', 'g'}},                    // ㏆
        {{0x03A3, 0x03C2}, 8, {0x03C3, 0x03C3}},                   // Σ and final ς
        {{0x0410, 0x00C4, 0x1E9E}, 8, {0x0430, 0x00E4, 0x1E9E}},   // А Ä, and ẞ unknown to Unicode 3.2
        {{0x13A0, 0x10A0, 0x2132}, 8, {0x13A0, 0x10A0, 0x2132}},   // Ꭰ Ⴀ Ⅎ: no lower case in Unicode 3.2
        {{0x00B5, 0x017F, 0x2126}, 8, {0x03BC, 's', 0x03C9}},      // µ ſ Ω
        {{0x00DF, 'A'}, 3, {0x00DF, 'a'}},                         // growing must stay below size
        {{0x00DF, 'A'}, 4, {'s', 's', 'a'}},
        {{0x00E4, 0x4E2D}, 8, {0x00E4, 0x4E2D}},
    };
    for (const Case& c : cases) EXPECT_EQ(fold(c.in, c.size), c.out) << std::hex << c.in[0];
}

TEST(Idna, ToIdna)
{
    struct Case {
        const char* host;
        unsigned size;
        const char* out;
    } cases[] = {
        {"B\xC3\xBC" "cher.Example.COM", 64, "xn--bcher-kva.example.com"},
        {"b\xC3\xBC" "cher.de.", 64, "xn--bcher-kva.de."},
        {"Stra\xC3\x9F" "e.de", 64, "strasse.de"},
        {"ex\xC2\xAD" "ample.com", 64, "example.com"},
        {"\xE2\x82\xAC.a.b", 64, "xn--lzg.a.b"},
        {"b\xC3\xBC" "cher.de", 10, "xn--bcher"},        // cut at the space
        {"b\xC3\xBC" "cher.de", 14, "xn--bcher-kva"},
        {"b\xC3\xBC" "cher.de", 15, "xn--bcher-kva."},
        // Text the units cannot carry would silently name another host: the name fails.
        {"a\xF0\x9F\x98\x80" "b.com", 64, ""},
        {"M\xFC" "nchen.de", 64, ""},
        {"\xC3\xBC\xC0\x80.de", 64, ""},
    };
    for (const Case& c : cases) {
        char out[64];
        bool converted = false;
        EXPECT_EQ(str::to_idna(c.host, out, c.size, &converted), (int)strlen(c.out)) << c.host;
        EXPECT_STREQ(out, c.out) << c.host;
        EXPECT_TRUE(converted);
    }
    char out[8] = "keep";
    bool converted = true;
    EXPECT_EQ(str::to_idna("Example.COM", out, sizeof(out), &converted), 0);
    EXPECT_FALSE(converted);
    EXPECT_STREQ(out, "keep");
    EXPECT_EQ(str::to_idna(nullptr, out, sizeof(out), &converted), 0);
    EXPECT_FALSE(converted);
}

static std::string Times(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; i++) out += s;
    return out;
}

TEST(Idna, LabelsDnsCannotCarryFailTheName)
{
    const std::string u = "\xC3\xBC", shy = "\xC2\xAD", a56(56, 'a');
    struct Case {
        std::string host;
        std::string out;  // "" when refused
    } cases[] = {
        {u + "." + std::string(63, 'x') + ".de", "xn--tda." + std::string(63, 'x') + ".de"},
        {u + "." + std::string(64, 'x') + ".de", ""},
        {std::string(55, 'a') + u + ".de", "xn--" + std::string(55, 'a') + "-8yf.de"},   // 63 bytes
        {a56 + u + ".de", ""},                                                           // 64 bytes
        {Times(u, 60), ""},
        // Soft hyphens vanish: a long label may still give a short one, but only from all its bytes.
        {u + Times(shy, 126) + "b", "xn--b-dha"},                                        // 255 bytes
        {"a" + Times(shy, 127) + u, ""},                                                 // 257 bytes
        {"a" + Times(shy, 200) + u + ".de", ""},
        {u + std::string(300, 'x'), ""},
        // Empty labels; only the root behind a final dot may be empty.
        {u + "..de", ""},
        {"." + u + ".de", ""},
        {u + ".de..", ""},
        {"\xE2\x82\xAC.a..b", ""},
        {u + "." + shy + ".de", ""},
        {u + ".de.", "xn--tda.de."},
    };
    for (const Case& c : cases) {
        char out[512] = "keep";
        bool converted = false;
        EXPECT_EQ(str::to_idna(c.host.c_str(), out, sizeof(out), &converted), (int)c.out.size()) << c.host;
        EXPECT_EQ(std::string(out), c.out) << c.host;
        EXPECT_TRUE(converted) << c.host;
        host_to_ascii(c.host.c_str(), out, sizeof(out));
        EXPECT_EQ(std::string(out), c.out) << c.host;
    }
}

TEST(Idna, HostToAscii)
{
    char out[64];
    host_to_ascii("Example.COM", out, sizeof(out));
    EXPECT_STREQ(out, "Example.COM");
    host_to_ascii("www.M\xC3\xBCller.DE", out, sizeof(out));
    EXPECT_STREQ(out, "www.xn--mller-kva.de");
    host_to_ascii("example.com", out, 8);
    EXPECT_STREQ(out, "example");
    host_to_ascii(nullptr, out, sizeof(out));
    EXPECT_STREQ(out, "");
}
