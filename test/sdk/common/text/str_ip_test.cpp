#include "sdk/common/text/str_ip.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace {

str::ip_addr Groups(std::initializer_list<unsigned> groups)
{
    str::ip_addr a{};
    int i = 0;
    for (unsigned g : groups) {
        a.b[i++] = (byte)(g >> 8);
        a.b[i++] = (byte)g;
    }
    return a;
}

std::string Text(const str::ip_addr& a, bool brackets = false, unsigned size = 64)
{
    char buf[64];
    int n = str::ip_to_text(buf, size, a.b, brackets);
    EXPECT_EQ((int)strlen(buf), n);
    return buf;
}

TEST(StrIp, TextOfAddresses)
{
    struct Case {
        str::ip_addr addr;
        const char* text;
    } cases[] = {
        {Groups({0x2001, 0xdb8, 0, 0, 1, 0, 0, 1}), "2001:db8::1:0:0:1"},
        {Groups({1, 0, 0, 0, 0, 0, 0, 0}), "1::"},
        {Groups({}), "::"},
        {Groups({0x2001, 0xdb8, 0, 1, 0, 0, 0, 1}), "2001:db8:0:1::1"},
        {Groups({0, 0, 0, 0, 0, 0, 0, 1}), "::1"},
        {Groups({0, 1, 0, 0, 0, 0, 0, 0}), "0:1::"},
        {Groups({1, 0, 0, 2, 0, 0, 0, 3}), "1::2:0:0:0:3"},  // the first run, not the longest
        {Groups({1, 0, 2, 0, 3, 0, 4, 0}), "1:0:2:0:3:0:4:0"},
        {Groups({0xabcd, 0xef01, 0x2345, 0x6789, 0xABCD, 0x10, 0x100, 0x1000}), "abcd:ef01:2345:6789:abcd:10:100:1000"},
        {Groups({0, 0, 0, 0, 0, 0xffff, 0x0a00, 0x0001}), "10.0.0.1"},
        {Groups({0, 0, 0, 0, 0, 0, 0x0a00, 0x0001}), "::a00:1"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, Text(c.addr)) << c.text;
    EXPECT_EQ("[fe80::1]", Text(Groups({0xfe80, 0, 0, 0, 0, 0, 0, 1}), true));
    EXPECT_EQ("10.0.0.1", Text(Groups({0, 0, 0, 0, 0, 0xffff, 0x0a00, 0x0001}), true));
    char buf[8];
    EXPECT_EQ(4, str::ip_to_text(buf, sizeof(buf), nullptr, false));
    EXPECT_STREQ("NULL", buf);
    EXPECT_EQ(0, str::ip_to_text(buf, 0, nullptr, false));
}

TEST(StrIp, TextIsCutAtWholeGroups)
{
    str::ip_addr a = Groups({0x2001, 0xdb8, 0, 0, 1, 0, 0, 1});
    EXPECT_EQ("2001:", Text(a, false, 9));  // "db8:" needs five left
    EXPECT_EQ("2001:db8::", Text(a, false, 11));
    EXPECT_EQ("2001:db8::", Text(a, false, 12));
    // Every group waits for five characters of room, the last one too.
    EXPECT_EQ("2001:db8::1:0:0:", Text(a, false, 20));
    EXPECT_EQ("2001:db8::1:0:0:1", Text(a, false, 21));
    EXPECT_EQ("[2001:db8::1:0:]", Text(a, true, 19));
    EXPECT_EQ("[2001:db8::1:0:0:]", Text(a, true, 21));
    EXPECT_EQ("[2001:db8::1:0:0:1]", Text(a, true, 22));
    str::ip_addr full = Groups({0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff});
    EXPECT_EQ(39u, Text(full, false, 40).size());
    for (unsigned size = 1; size <= 40; size++) {
        std::string t = Text(full, false, size);
        EXPECT_LT(t.size(), size);
        EXPECT_EQ(0u, t.size() % 5 == 4 ? 0u : t.size() % 5) << t;  // whole groups only
    }
}

TEST(StrIp, TextLikeInetNtop)
{
    // Where the first run of zero groups is also the longest (and not one of the forms
    // inet_ntop writes with a dotted quad), the text must match inet_ntop.
    std::mt19937 rng(1234);
    int compared = 0;
    for (int iter = 0; iter < 20000; iter++) {
        str::ip_addr a{};
        unsigned g[8];
        for (unsigned& v : g) {
            unsigned r = rng() % 4;
            v = r < 2 ? 0 : r == 2 ? rng() % 16 : rng() & 0xffff;
        }
        int firstLen = 0, firstAt = -1, bestLen = 0;
        for (int i = 0; i < 8;) {
            int j = i;
            while (j < 8 && g[j] == 0) j++;
            if (j - i >= 2 && firstAt < 0) {
                firstAt = i;
                firstLen = j - i;
            }
            if (j - i > bestLen) bestLen = j - i;
            i = j > i ? j : i + 1;
        }
        if (firstAt >= 0 && firstLen != bestLen) continue;
        if (firstAt == 0 && (firstLen == 6 || (firstLen == 5 && g[5] == 0xffff))) continue;
        for (int i = 0; i < 8; i++) {
            a.b[2 * i] = (byte)(g[i] >> 8);
            a.b[2 * i + 1] = (byte)g[i];
        }
        char theirs[INET6_ADDRSTRLEN];
        ASSERT_TRUE(inet_ntop(AF_INET6, a.b, theirs, sizeof(theirs)));
        ASSERT_EQ(theirs, Text(a));
        compared++;
    }
    EXPECT_GT(compared, 10000);
}

struct Parsed {
    str::ip_addr addr;
    size_t used;
    u16 prefix;
};

Parsed Parse(const char* text)
{
    Parsed p;
    const char* end = nullptr;
    p.prefix = 0;
    p.addr = str::text_to_ip(text, &end, &p.prefix);
    p.used = (size_t)(end - text);
    return p;
}

TEST(StrIp, ParseTable)
{
    struct Case {
        const char* text;
        size_t used;  // 0: fails
        str::ip_addr addr;
        u16 prefix;
    } cases[] = {
        {"[2001:db8::1]:443", 13, Groups({0x2001, 0xdb8, 0, 0, 0, 0, 0, 1}), 128},
        {"10.1.2.3/24", 11, Groups({0, 0, 0, 0, 0, 0xffff, 0x0a01, 0x0203}), 24},
        {"1.2.3.4:5060", 7, Groups({0, 0, 0, 0, 0, 0xffff, 0x0102, 0x0304}), 128},
        {"::", 2, Groups({}), 128},
        {"::1", 3, Groups({0, 0, 0, 0, 0, 0, 0, 1}), 128},
        {"1::", 3, Groups({1}), 128},
        {"1::x", 3, Groups({1}), 128},
        {"::ffff:10.0.0.1", 15, Groups({0, 0, 0, 0, 0, 0xffff, 0x0a00, 0x0001}), 128},
        {"1:2:3:4:5:6:7.8.9.10", 20, Groups({1, 2, 3, 4, 5, 6, 0x0708, 0x090a}), 128},
        {"1:2:3:4:5:6:7:8", 15, Groups({1, 2, 3, 4, 5, 6, 7, 8}), 128},
        {"1:2:3:4::5:6:7:8", 16, Groups({1, 2, 3, 4, 5, 6, 7, 8}), 128},
        {"FE80::ABCD", 10, Groups({0xfe80, 0, 0, 0, 0, 0, 0, 0xabcd}), 128},
        {"[fe80::1/64]", 12, Groups({0xfe80, 0, 0, 0, 0, 0, 0, 1}), 64},
        {"fe80::/0x40", 11, Groups({0xfe80}), 64},
        {"fe80::/010", 10, Groups({0xfe80}), 8},
        {"010.1.2.3", 9, Groups({0, 0, 0, 0, 0, 0xffff, 0x0a01, 0x0203}), 128},
        {"1:2:3", 0, {}, 128},
        {"1::2::3", 0, {}, 128},
        {":1::2", 0, {}, 128},
        {":::1", 0, {}, 128},
        {"1:::2", 0, {}, 128},
        {"1234", 0, {}, 128},
        {"1:2:3:4:5:6:7:8:9", 0, {}, 128},
        {"10000::", 0, {}, 128},
        {"1.2.3.256", 0, {}, 128},
        {"1.2.3", 0, {}, 128},
        {"1:2:3:4:5:6:7:1.2.3.4", 0, {}, 128},
        {"[::1", 0, {}, 128},
        {"1::2:", 0, {}, 128},
        {"::/", 0, {}, 128},
        {"", 0, {}, 128},
        {"a.1.2.3", 0, {}, 128},
    };
    for (const Case& c : cases) {
        Parsed p = Parse(c.text);
        EXPECT_EQ(c.used, p.used) << c.text;
        EXPECT_EQ(0, memcmp(c.addr.b, p.addr.b, 16)) << c.text;
        EXPECT_EQ(c.prefix, p.prefix) << c.text;
    }
    const char* end = "x";
    str::ip_addr none = str::text_to_ip(nullptr, &end, nullptr);
    EXPECT_EQ(nullptr, end);
    EXPECT_EQ(0, memcmp(Groups({}).b, none.b, 16));
    str::text_to_ip("::1", nullptr, nullptr);  // outputs are optional
}

TEST(StrIp, ParseLikeInetPton)
{
    // Texts inet_pton accepts must read the same; random texts from a small alphabet find the
    // corners, inet_ntop texts of random addresses the common forms.
    std::mt19937 rng(99);
    const char alphabet[] = "0123456789abcdefABCDEF:::..";
    int accepted = 0;
    for (int iter = 0; iter < 200000; iter++) {
        std::string text;
        if (iter % 2) {
            byte raw[16];
            for (byte& b : raw) b = rng() % 3 ? 0 : (byte)rng();
            char buf[INET6_ADDRSTRLEN];
            inet_ntop(AF_INET6, raw, buf, sizeof(buf));
            text = buf;
        } else {
            int len = 1 + rng() % 24;
            for (int i = 0; i < len; i++) text += alphabet[rng() % (sizeof(alphabet) - 1)];
        }
        byte want[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
        bool ok = inet_pton(AF_INET6, text.c_str(), want) == 1 || inet_pton(AF_INET, text.c_str(), want + 12) == 1;
        if (!ok) continue;
        Parsed p = Parse(text.c_str());
        ASSERT_EQ(text.size(), p.used) << text;
        ASSERT_EQ(0, memcmp(want, p.addr.b, 16)) << text;
        accepted++;
    }
    EXPECT_GT(accepted, 100000);
}

TEST(StrIp, TextRoundTrip)
{
    std::mt19937 rng(7);
    for (int iter = 0; iter < 20000; iter++) {
        str::ip_addr a;
        for (byte& b : a.b) b = rng() % 2 ? 0 : (byte)rng();
        if (iter % 5 == 0) memcpy(a.b, Groups({0, 0, 0, 0, 0, 0xffff}).b, 12);
        for (bool brackets : {false, true}) {
            std::string t = Text(a, brackets);
            Parsed p = Parse(t.c_str());
            ASSERT_EQ(t.size(), p.used) << t;
            ASSERT_EQ(0, memcmp(a.b, p.addr.b, 16)) << t;
        }
    }
}

}  // namespace
