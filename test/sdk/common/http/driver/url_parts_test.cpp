#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sdk/common/http/driver/url_parts.h"

namespace {

std::vector<std::string> Pairs(char* text)
{
    QueryIterator it;
    std::vector<std::string> out;
    for (char** pair = it.first(text); pair; pair = it.next()) out.push_back(std::string(pair[0]) + "=" + pair[1]);
    return out;
}

}

TEST(QueryIterator, PairsDecodedInPlace)
{
    char url[] = "http://h/p?a=1&b=x%20y+z#frag&c=3";
    EXPECT_EQ(Pairs(url), (std::vector<std::string>{"a=1", "b=x y z"}));
    char plain[] = "k=v&n%41me=w";
    EXPECT_EQ(Pairs(plain), (std::vector<std::string>{"k=v", "n%41me=w"})) << "names are not decoded";
    char blank[] = "?a=&b=2";
    EXPECT_EQ(Pairs(blank), (std::vector<std::string>{"a=", "b=2"}));
    char last[] = "?a=1&b=";
    EXPECT_EQ(Pairs(last), (std::vector<std::string>{"a=1", "b="})) << "an empty value at the end ends the walk";
    char loose[] = "?x&y=1";
    EXPECT_EQ(Pairs(loose), (std::vector<std::string>{"x&y=1"}));
    QueryIterator it;
    EXPECT_EQ(it.first(nullptr), nullptr);
    char one[] = "a=1";
    EXPECT_NE(it.first(one), nullptr);
    EXPECT_NE(it.current(), nullptr);
    EXPECT_EQ(it.clear(), nullptr);
    EXPECT_EQ(it.current(), nullptr);
}

TEST(UrlParts, NumericHostsAndSplitting)
{
    EXPECT_TRUE(UrlIsNumericHost("192.168.0.1:80"));
    EXPECT_TRUE(UrlIsNumericHost("10.0.0.1/x"));
    EXPECT_TRUE(UrlIsNumericHost(""));
    EXPECT_FALSE(UrlIsNumericHost("example.com"));

    UrlParts p;
    ASSERT_TRUE(UrlParse(&p, "http://h/a/b/c.html?x=1&y=2"));
    char out[64];
    char* entries[8];
    int count = 8;
    ASSERT_TRUE(UrlPathSegments(&p, out, sizeof(out), &count, entries));
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(entries[0], "a");
    EXPECT_STREQ(entries[1], "b");
    count = 1;
    EXPECT_FALSE(UrlPathSegments(&p, out, sizeof(out), &count, entries));
    EXPECT_EQ(count, 1);
    EXPECT_STREQ(entries[0], "a");
    count = 8;
    EXPECT_FALSE(UrlPathSegments(&p, out, 4, &count, entries)) << "a/b/ needs five bytes";
    count = 0;
    EXPECT_FALSE(UrlPathSegments(&p, out, sizeof(out), &count, entries));

    count = 8;
    ASSERT_TRUE(UrlQueryPairs(&p, out, sizeof(out), &count, entries));
    ASSERT_EQ(count, 4);
    EXPECT_STREQ(entries[0], "x");
    EXPECT_STREQ(entries[1], "1");
    EXPECT_STREQ(entries[2], "y");
    EXPECT_STREQ(entries[3], "2");
    count = 3;
    EXPECT_FALSE(UrlQueryPairs(&p, out, sizeof(out), &count, entries));
    EXPECT_EQ(count, 3);

    ASSERT_TRUE(UrlParse(&p, "http://h"));
    count = 8;
    EXPECT_TRUE(UrlPathSegments(&p, out, sizeof(out), &count, entries));
    EXPECT_EQ(count, 0);
    count = 8;
    EXPECT_TRUE(UrlQueryPairs(&p, out, sizeof(out), &count, entries));
    EXPECT_EQ(count, 0);
}

TEST(UrlParts, Compose)
{
    UrlParts p;
    ASSERT_TRUE(UrlParse(&p, "https://user:pw@example.com:8443/d/f.txt?q=1#top"));
    struct Case {
        unsigned flags;
        unsigned size;
        const char* out;
    } cases[] = {
        {URL_SCHEME | URL_SLASHES | URL_HOST, 64, "https://example.com"},
        {URL_SCHEME | URL_SLASHES | URL_USER | URL_HOST, 64, "https://user@example.com"},
        {URL_SCHEME | URL_SLASHES | URL_USER | URL_PASSWORD | URL_HOST | URL_PORT, 64, "https://user:pw@example.com:8443"},
        {URL_PATH | URL_FILE | URL_QUERY | URL_FRAGMENT, 64, "/d/f.txt?q=1#top"},
        {URL_QUERY, 64, "q=1"},
        {0x7FF, 64, "https://user:pw@example.com:8443/d/f.txt?q=1#top"},
        {0x7FF, 12, "https://use"},
        {0x7FF, 1, ""},
    };
    for (const Case& c : cases) {
        char out[64];
        char* end = UrlCompose(&p, out, c.size, c.flags);
        EXPECT_STREQ(out, c.out) << std::hex << c.flags;
        EXPECT_EQ(end, out + strlen(out));
    }
}
