#include "sdk/common/text/str_format.h"

#include <gtest/gtest.h>
#include <openssl/asn1.h>
#include <openssl/objects.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <string>

#include "sdk/common/base/types.h"

namespace {

// Formats with both engines at several buffer sizes; the texts must agree, and ours returns
// what it wrote.
template <typename... Args>
void ExpectLikeGlibc(const char* fmt, Args... args)
{
    for (int size : {200, 9, 4, 2, 1}) {
        char ours[256], theirs[256];
        memset(ours, 'Z', sizeof(ours));
        int n = str_snprintf(ours, size, fmt, args...);
        snprintf(theirs, (size_t)size, fmt, args...);
        EXPECT_STREQ(theirs, ours) << "format \"" << fmt << "\" size " << size;
        EXPECT_EQ((int)strlen(ours), n) << "format \"" << fmt << "\" size " << size;
    }
}

TEST(StrFormat, IntegersLikeGlibc)
{
    struct Case {
        const char* fmt;
        int value;
    } cases[] = {
        {"%i", 0}, {"%i", -1}, {"%i", INT_MAX}, {"%i", INT_MIN}, {"%i", 1234567890},
        {"%5i", -42}, {"%-5i|", -42}, {"%05i", -42}, {"%.3i", 7}, {"%.0i", 0},
        {"%5.0i|", 0}, {"%+i", 5}, {"%+i", -5}, {"% i", 5}, {"%+ i", 5},
        {"% 05i", 5}, {"%-05i|", 5}, {"%08.3i", -12}, {"%-8.3i|", 12}, {"%3i", 123456},
        {"%u", -1}, {"%u", 0}, {"%+u", 7}, {"%10u", 99}, {"%010u", 99},
        {"%x", 255}, {"%X", 255}, {"%x", -1}, {"%08x", 0xbeef}, {"%#x", 255},
        {"%#X", 255}, {"%#x", 0}, {"%#.0x", 0}, {"%#010x", 255}, {"%#-10x|", 255},
        {"%#.6x", 255}, {"%-#8X|", 4096}, {"%hi", 70000}, {"%hu", -1}, {"%hx", 0x12345},
        {"%c", 'A'}, {"%5c", 'b'}, {"%-3c|", 'z'}, {"%%%i%%", 3}, {"abc%idef", 42},
    };
    for (const Case& c : cases) ExpectLikeGlibc(c.fmt, c.value);
}

TEST(StrFormat, WideIntegersLikeGlibc)
{
    long long values[] = {0, 1, -1, LLONG_MAX, LLONG_MIN, 1099511627776LL, -987654321012LL};
    for (long long v : values) {
        ExpectLikeGlibc("%lli", v);
        ExpectLikeGlibc("%llu", v);
        ExpectLikeGlibc("%llx", v);
        ExpectLikeGlibc("%020lli", v);
        ExpectLikeGlibc("%-22llX|", v);
    }
}

TEST(StrFormat, StringsAndStarsLikeGlibc)
{
    struct Case {
        const char* fmt;
        const char* s;
    } cases[] = {
        {"%s", ""}, {"%s", "hello"}, {"%.2s", "abc"}, {"%.0s|", "abc"}, {"%10s|", "abc"},
        {"%-10s|", "abc"}, {"%10.2s|", "abc"}, {"[%s]", "a longer piece of text, cut at small sizes"},
    };
    for (const Case& c : cases) ExpectLikeGlibc(c.fmt, c.s);
    ExpectLikeGlibc("%*i|", 6, 42);
    ExpectLikeGlibc("%*i|", -6, 42);
    ExpectLikeGlibc("%.*i|", 5, 42);
    ExpectLikeGlibc("%.*i|", -1, 42);
    ExpectLikeGlibc("%*.*s|", 8, 3, "abcdef");
    ExpectLikeGlibc("%.*s|", -1, "abcdef");
    ExpectLikeGlibc("%.*s|", 4, "ab");
    ExpectLikeGlibc("UDSocket(%08x,%08x)::Bind localAddr:%s localPort:%i", 0x1234, 0xabcdef01, "192.168.1.20",
                    5060);
    ExpectLikeGlibc("%s %u %i %x %c %s", "mixed", 1u, -2, 0xffu, 'q', "end");
}

TEST(StrFormat, PointerIsBareHex)
{
    char ours[64], theirs[64];
    void* ptrs[] = {(void*)0x1, (void*)0x7ffd12345678, (void*)~(uintptr_t)0};
    for (void* p : ptrs) {
        str_snprintf(ours, sizeof(ours), "%p", p);
        snprintf(theirs, sizeof(theirs), "%p", p);
        EXPECT_EQ(std::string(theirs + 2), ours);  // glibc adds "0x"
    }
    str_snprintf(ours, sizeof(ours), "%p|%8p|%-4p|", (void*)nullptr, (void*)0xab, (void*)0x1);
    EXPECT_STREQ("0|      ab|1   |", ours);
}

std::string Format(const char* fmt, ...)
{
    char buf[4096];
    va_list args;
    va_start(args, fmt);
    int n = str_vsnprintf(buf, sizeof(buf), fmt, args);
    va_end(args);
    EXPECT_EQ((int)strlen(buf), n);
    return buf;
}

TEST(StrFormat, OwnRulesWhereGlibcDiffers)
{
    EXPECT_EQ("(NULL)", Format("%s", (const char*)nullptr));
    EXPECT_EQ("(N", Format("%.2s", (const char*)nullptr));
    EXPECT_EQ("-0xff", Format("%#x", -255));
    EXPECT_EQ("-0XFF", Format("%#X", -255));
    EXPECT_EQ("0xffffffff", Format("%#llx", 0xffffffffLL));
    EXPECT_EQ("000ab", Format("%05s", "ab"));  // text forms pad with zeros too
    EXPECT_EQ("7", Format("%li", 7));          // a single "l" reads 32 bits
    EXPECT_EQ("ffffffff", Format("%lx", -1));
    EXPECT_EQ("abc", Format("abc%"));          // "%" at the end stops
    EXPECT_EQ("q!", Format("%q!"));            // unknown conversion prints itself
    EXPECT_EQ("zu", Format("%zu", 5));
    EXPECT_EQ("a%b", Format("a%%b"));
    EXPECT_EQ("42   |", Format("%5-i|", 42));  // flags after the width count too
    EXPECT_EQ("+042", Format("%.3+i", 42));
    EXPECT_EQ("42  |", Format("%4-0i|", 42));  // "-" wins over "0"
    EXPECT_EQ("[   ]", Format("[%t]", 3));
    EXPECT_EQ("[]", Format("[%t]", -3));
}

TEST(StrFormat, SizeLimits)
{
    char buf[16];
    memset(buf, 'x', sizeof(buf));
    EXPECT_EQ(3, str_snprintf(buf, 4, "%i", 12345));
    EXPECT_STREQ("123", buf);
    memset(buf, 'x', sizeof(buf));
    EXPECT_EQ(0, str_snprintf(buf, 0, "%i", 12345));
    EXPECT_EQ('x', buf[0]);
    EXPECT_EQ(0, str_snprintf(buf, 1, "%i", 12345));
    EXPECT_EQ(0, buf[0]);

    // str_vformat writes no terminator.
    memset(buf, 'x', sizeof(buf));
    auto vformat = [](char* out, int max, const char* fmt, ...) {
        va_list args;
        va_start(args, fmt);
        int n = str_vformat(out, max, fmt, args);
        va_end(args);
        return n;
    };
    EXPECT_EQ(5, vformat(buf, 5, "%s", "abcdefg"));
    EXPECT_EQ(0, memcmp(buf, "abcdex", 6));
    EXPECT_EQ(0, vformat(buf, 0, "%s", "abc"));

    // Huge widths and precisions are cut at the buffer, never overflow.
    EXPECT_EQ(15, str_snprintf(buf, 16, "%2000000000i", 1));
    EXPECT_EQ(15, str_snprintf(buf, 16, "%.2000000000i", 1));
    EXPECT_STREQ("000000000000000", buf);
    EXPECT_EQ(15, str_snprintf(buf, 16, "%*s", INT_MIN, "x"));
    EXPECT_STREQ("x              ", buf);
}

TEST(StrFormat, SprintfLimit)
{
    std::string big(40000, 'a');
    std::string out(40000, 0);
    EXPECT_EQ(32767, str_sprintf(out.data(), "%s", big.c_str()));
    EXPECT_EQ(32767u, strlen(out.c_str()));
    char small[32];
    EXPECT_EQ(9, str_sprintf(small, "%i-%s", 1234, "four"));
    EXPECT_STREQ("1234-four", small);
}

TEST(StrFormat, Dates)
{
    struct tm t {};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 9;
    t.tm_min = 7;
    t.tm_sec = 3;
    EXPECT_EQ("05.03.2024-09:07:03", Format("%d", &t));
    EXPECT_EQ("20240305-090703", Format("%D", &t));
    EXPECT_EQ("[   05.03.2024-09:07:03]", Format("[%22d]", &t));
    EXPECT_EQ("05.020", Format("%.4d%.2D", &t, &t));
    // Cross-check against strftime for a spread of times.
    for (time_t when = 0; when < 4000000000LL; when += 123456789) {
        struct tm u;
        gmtime_r(&when, &u);
        char expect[64];
        strftime(expect, sizeof(expect), "%d.%m.%Y-%H:%M:%S|%Y%m%d-%H%M%S", &u);
        EXPECT_EQ(expect, Format("%d|%D", &u, &u));
    }
    EXPECT_EQ("NULL", Format("%d", (const struct tm*)nullptr));
}

TEST(StrFormat, Addresses)
{
    const byte v4[4] = {192, 168, 1, 20};
    const byte mac[6] = {0x00, 0x1a, 0x2b, 0xfc, 0x0d, 0xee};
    byte a[16] = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1};
    byte loop[16] = {};
    loop[15] = 1;
    byte mapped[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 10, 0, 0, 1};
    byte ll[16] = {0xfe, 0x80};
    ll[15] = 1;
    byte full[16];
    memset(full, 0xff, sizeof(full));
    EXPECT_EQ("192.168.1.20", Format("%A", v4));
    EXPECT_EQ("+192.168.1.20", Format("%+A", v4));
    EXPECT_EQ("192.16", Format("%.6A", v4));
    EXPECT_EQ("  192.168.1.20|", Format("%14A|", v4));
    EXPECT_EQ("00-1a-2b-fc-0d-ee", Format("%m", mac));
    EXPECT_EQ("2001:db8::1:0:0:1", Format("%a", a));
    EXPECT_EQ("::1", Format("%a", loop));
    EXPECT_EQ("10.0.0.1", Format("%a", mapped));
    EXPECT_EQ("10.0.0.1", Format("%#a", mapped));
    EXPECT_EQ("[fe80::1]", Format("%#a", ll));
    EXPECT_EQ("NULL", Format("%a", (const byte*)nullptr));
    EXPECT_EQ("[ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff]", Format("%#a", full));
    EXPECT_EQ("fe80::1   |", Format("%-10a|", ll));
}

TEST(StrFormat, Tag)
{
    u64 rtp = 0;
    memcpy(&rtp, "RTP", 3);
    u64 full;
    memcpy(&full, "ABCDEFGH", 8);
    EXPECT_EQ("RTP", Format("%I", rtp));
    EXPECT_EQ("ABCDEFGH", Format("%I", full));
    EXPECT_EQ("*", Format("%I", (u64)0));
    EXPECT_EQ("  RTP", Format("%5I", rtp));
    EXPECT_EQ("+RTP", Format("%+.1I", rtp));
}

TEST(StrFormat, HexData)
{
    byte id[16];
    for (int i = 0; i < 16; i++) id[i] = (byte)(i * 17);
    const byte six[6] = {2, 0, 0, 0, 0, 0};
    EXPECT_EQ("00112233445566778899aabbccddeeff-020000000000", Format("%32H-%12H", id, six));
    EXPECT_EQ("001122", Format("%.3H", id));
    EXPECT_EQ("", Format("%H", id));
    char buf[16];
    // The bytes that do not fit stop the formatting.
    EXPECT_EQ(2, str_snprintf(buf, 10, "ab%.4Hcd", id));
    EXPECT_STREQ("ab", buf);
    EXPECT_EQ(10, str_snprintf(buf, 11, "ab%.4Hcd", id));
    EXPECT_STREQ("ab00112233", buf);
}

TEST(StrFormat, HexDumpLine)
{
    byte data[16];
    memcpy(data, "Hello, \x01\x80world!!", 16);
    std::string line = Format("%#.*H", 16, data);
    EXPECT_EQ(69u, line.size());
    EXPECT_EQ("48 65 6c 6c  6f 2c 20 01  80 77 6f 72  6c 64 21 21   Hello, ..world!!", line);
    line = Format("%#.5H|", data);
    EXPECT_EQ("48 65 6c 6c  6f" + std::string(53 - 15, ' ') + "Hello" + std::string(11, ' ') + "|", line);
    EXPECT_EQ("48 65", Format("%#.40H", data).substr(0, 5));
    EXPECT_EQ(69u, Format("%#.40H", data).size());
    EXPECT_EQ("||", Format("|%#.0H|", data));
    char buf[69];
    EXPECT_EQ(2, str_snprintf(buf, sizeof(buf), "x%#.16Hy", data));  // 69 do not fit: skipped
}

TEST(StrFormat, UrlCoding)
{
    EXPECT_EQ("a+b%26c", Format("%E", "a b&c"));
    EXPECT_EQ("a b&c", Format("%e", "a+b%26c"));
    EXPECT_EQ("AZaz09*-._%7E%2F%25%C3%A4", Format("%E", "AZaz09*-._~/%\xc3\xa4"));
    EXPECT_EQ("50%", Format("%e", "50%%"));
    EXPECT_EQ("50%", Format("%e", "50%"));
    EXPECT_EQ("5%A", Format("%e", "5%A"));
    EXPECT_EQ("ab", Format("%e", "a%00b"));
    EXPECT_EQ("a@", Format("%e", "a%4z"));     // a non-hex digit counts as 0
    EXPECT_EQ("a\xab", Format("%e", "a%Ab"));
    EXPECT_EQ("%41", Format("%e", "%%41"));
    // Precision reads, width writes, the other three times the one given.
    EXPECT_EQ("a+b", Format("%.3E", "a b&c"));
    EXPECT_EQ("a+b", Format("%3E", "a b&c"));   // "%26" does not fit whole
    EXPECT_EQ("a b", Format("%.3e", "a+b%26c"));
    EXPECT_EQ("a b&c", Format("%.7e", "a+b%26c"));
    EXPECT_EQ("a b%2", Format("%.5e", "a+b%26c"));  // escape cut by the read limit: copied
    EXPECT_EQ("a", Format("%2.9E", "a&"));
    std::string longText(2000, 'x');
    EXPECT_EQ(1024u, Format("%E", longText.c_str()).size());
    EXPECT_EQ("", Format("%E%e", (const char*)nullptr, (const char*)nullptr));
    const u16 wide[] = {'a', ' ', 0x20AC, 0x41, '&', 0};
    EXPECT_EQ("a+%ACA%26", Format("%U", wide));
}

TEST(StrFormat, Ucs2Text)
{
    const u16 text[] = {'H', 0xE4, 0x20AC, '!', 0};
    EXPECT_EQ("H\xc3\xa4\xe2\x82\xac!", Format("%S", text));
    EXPECT_EQ("H\xc3\xa4\xe2\x82\xac!", Format("%N", text));
    EXPECT_EQ("H\xc3\xa4", Format("%.2S", text));
    EXPECT_EQ("H\xc3\xa4", Format("%5S", text));  // the euro sign does not fit in 5 bytes
    EXPECT_EQ("(NULL)", Format("%S", (const u16*)nullptr));
    char buf[4];
    EXPECT_EQ(3, str_snprintf(buf, sizeof(buf), "%S", text));
    EXPECT_STREQ("H\xc3\xa4", buf);
    EXPECT_EQ(0, str_snprintf(buf, 3, "%S", text + 2));
}

TEST(StrFormat, ObjectIdentifiers)
{
    const byte rsa[] = {9, 0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x01, 0x01, 0x01};  // 1.2.840.113549.1.1.1
    const byte sha256[] = {9, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x01};
    const byte joint[] = {3, 0x88, 0x37, 0x03};  // 2.999.3, the first subidentifier is 1079
    const byte zero[] = {1, 0x00};
    EXPECT_EQ("1.2.840.113549.1.1.1", Format("%o", rsa));
    EXPECT_EQ("2.16.840.1.101.3.4.2.1", Format("%o", sha256));
    EXPECT_EQ("2.999.3", Format("%o", joint));
    EXPECT_EQ("0.0", Format("%o", zero));
    EXPECT_EQ("", Format("%o", (const byte*)nullptr));
}

TEST(StrFormat, ObjectIdentifiersLikeOpenssl)
{
    // Random identifiers encoded by OpenSSL must print as OpenSSL prints them.
    std::mt19937_64 rng(5);
    for (int iter = 0; iter < 3000; iter++) {
        u64 first = rng() % 3;
        std::string text = std::to_string(first) + "." + std::to_string(first < 2 ? rng() % 40 : rng() % 100000);
        int arcs = 1 + (int)(rng() % 8);
        for (int i = 0; i < arcs; i++) text += "." + std::to_string(rng() >> (1 + rng() % 63));
        ASN1_OBJECT* obj = OBJ_txt2obj(text.c_str(), 1);
        ASSERT_TRUE(obj) << text;
        unsigned char der[256];
        unsigned char* at = der;
        int n = i2d_ASN1_OBJECT(obj, &at);
        ASSERT_GT(n, 2);
        ASSERT_LT(der[1], 0x80);  // short length form: the length byte leads the content
        char theirs[512];
        OBJ_obj2txt(theirs, sizeof(theirs), obj, 1);
        ASN1_OBJECT_free(obj);
        EXPECT_EQ(theirs, Format("%o", der + 1)) << text;
        EXPECT_EQ(text, theirs);
    }
}

TEST(StrFormat, TelephoneNumbers)
{
    struct Case {
        std::string bytes;
        const char* fmt;
        const char* expect;
    } cases[] = {
        {std::string("\x05\x91" "4711", 6), "%n|", "I4711|"},                      // international, no presentation
        {std::string("\x06\x21\x20" "4711", 7), "%n|", "NR4711|"},                // national, restricted
        {std::string("\x05\x31\x00" "123", 6), "%8n|", "X123    |"},             // presentation byte allowed
        {std::string("\x04\x80" "555", 5), "%n|", "555|"},                        // unknown type
        {std::string("\x04\xe0" "555", 5), "%n|", "A555|"},
        {std::string("\x00\x91", 2), "%n|", "|"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expect, Format(c.fmt, (const byte*)c.bytes.data())) << c.fmt;
    EXPECT_EQ("|", Format("%n|", (const byte*)nullptr));
}

}  // namespace
