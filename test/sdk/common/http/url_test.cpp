#include "sdk/common/http/url.h"

#include <gtest/gtest.h>

#include <string>

#include "test/sdk/common/http/url_render.h"

namespace {

struct Case {
    const char* url;
    const char* parts; // present spans as name=text, in record order
};

const Case cases[] = {
    {"http://u:p:q@h:8080/a/b.txt?x=1#top",
     "scheme=http slashes=// user=u password=p:q nameHost=h port=8080 path=/a/ file=b.txt fragment=top query=x=1"},
    {"sip:10.1.2.3:5060", "scheme=sip addressHost=10.1.2.3 port=5060"},
    {"http://10.1.2.3abc/", "scheme=http slashes=// nameHost=10.1.2.3abc path=/ file="},
    {"https://[2001:db8::1]:443/x", "scheme=https slashes=// addressHost=[2001:db8::1] port=443 path=/ file=x"},
    {"https://[2001:db8::1]/x", "scheme=https slashes=// addressHost=[2001:db8::1] path=/ file=x"},
    {"http://[::1]", "scheme=http slashes=// addressHost=[::1]"},
    {"http://user@[::1]:8080/", "scheme=http slashes=// user=user addressHost=[::1] port=8080 path=/ file="},
    {"file:///etc/hosts", "scheme=file slashes=// path=/etc/ file=hosts"},
    {"sip:alice@example.com", "scheme=sip user=alice nameHost=example.com"},
    {"sip:alice@example.com;transport=tcp", "scheme=sip user=alice nameHost=example.com params=transport=tcp"},
    {"http://h:abc/", "scheme=http slashes=// nameHost=h:abc path=/ file="},
    // The last "@" of the host part ends the user information, even as its last character.
    {"http://u@/p", "scheme=http slashes=// user=u nameHost= path=/ file=p"},
    {"http://user:S3cret@", "scheme=http slashes=// user=user password=S3cret nameHost="},
    {"http://user:S3cret@:80", "scheme=http slashes=// user=user password=S3cret nameHost=:80"},
    {"sip:alice@", "scheme=sip user=alice nameHost="},
    {"http://a@b@c/", "scheme=http slashes=// user=a@b nameHost=c path=/ file="},
    {"http://u:p@ss@h:8/", "scheme=http slashes=// user=u password=p@ss nameHost=h port=8 path=/ file="},
    {"http://u:@h", "scheme=http slashes=// user=u password= nameHost=h"},
    {"http://u@10.0.0.1:80/", "scheme=http slashes=// user=u addressHost=10.0.0.1 port=80 path=/ file="},
    {"index.html?a=b", "file=index.html query=a=b"},
    {"./dir/x.txt#frag", "path=./dir/ file=x.txt fragment=frag"},
    {"./x", "path=./ file=x"},
    {"/only/path/", "path=/only/path/ file="},
    {".hidden", "file=.hidden"},
    {"http://h", "scheme=http slashes=// nameHost=h"},
    {"http://", "scheme=http slashes=// nameHost="},
    {"http:/h/p", "scheme=http slashes=/ nameHost=h path=/ file=p"},
    {"http://h?q=/a/b", "scheme=http slashes=// nameHost=h query=q=/a/b"},
    {"http://h/a#f/g?q", "scheme=http slashes=// nameHost=h path=/ file=a fragment=f/g query=q"},
    {"http://h/p?q#f", "scheme=http slashes=// nameHost=h path=/ file=p fragment=f query=q"},
    {"a/b:c", "path=/ file=b:c"},
    {"x?y:z", "file=x query=y:z"},
    {"h:", nullptr},
    {"mailto:", nullptr},
    {"", nullptr},
    {":x", "scheme= nameHost=x"},
    {"http://h:1x", "scheme=http slashes=// nameHost=h port=1x"},
    {"http://:80/", "scheme=http slashes=// nameHost=:80 path=/ file="},
    {"http://1.2.3.4?q", "scheme=http slashes=// nameHost=1.2.3.4 query=q"},
};

TEST(UrlParseTest, Table)
{
    for (const Case& c : cases) {
        UrlParts parts;
        bool ok = UrlParse(&parts, c.url);
        EXPECT_EQ(ok, c.parts != nullptr) << c.url;
        if (ok && c.parts) {
            EXPECT_EQ(RenderUrlParts(parts), c.parts) << c.url;
        }
    }
}

TEST(UrlParseTest, NullFailsAndEveryRunClearsThePreviousParts)
{
    UrlParts parts;
    EXPECT_FALSE(UrlParse(&parts, nullptr));
    ASSERT_TRUE(UrlParse(&parts, "http://u:p@h:1/x?y#z;w"));
    EXPECT_FALSE(UrlParse(&parts, ""));
    EXPECT_EQ(RenderUrlParts(parts), "");
    ASSERT_TRUE(UrlParse(&parts, "x"));
    EXPECT_EQ(RenderUrlParts(parts), "file=x");
}

TEST(UrlParseTest, LogTextHidesUserInformationParsedOrNot)
{
    struct LogCase {
        const char* url;
        const char* logged;
    } cases[] = {
        {"http://user:S3cret@", "http://****@"},
        {"http://user:S3cret@host:8080/a@b?c@d#e@f", "http://****@host:8080/a@b?****#e@f"},
        {"https://u:p@ss@h/", "https://****@h/"},
        {"http://us;er:S3cret@host/", "http://****@host/"},
        {"sip:alice@example.com;transport=tcp", "sip:****@example.com;transport=tcp"},
        {"user:S3cret@", "user:****@"},
        {"//u:S3cret@h", "//****@h"},
        // Query values are masked as user information is; names and the fragment stay.
        {"http://host/path?q=1", "http://host/path?q=****"},
        {"/next?token=abc&x&y=&z=2;w=3#f=g", "/next?token=****&****&y=&z=****;w=****#f=g"},
        {"http://host/?", "http://host/?"},
        {"http://[::1]:80/", "http://[::1]:80/"},
        {"index.html", "index.html"},
        {"", ""},
        {nullptr, "(null)"},
    };
    for (const LogCase& c : cases) EXPECT_EQ(UrlForLog(c.url), c.logged) << (c.url ? c.url : "null");
}

TEST(UrlParseTest, SpansPointIntoTheText)
{
    const char* url = "https://host:8443/a";
    UrlParts parts;
    ASSERT_TRUE(UrlParse(&parts, url));
    EXPECT_EQ(parts.nameHost.begin, url + 8);
    EXPECT_EQ(parts.nameHost.length(), 4u);
    EXPECT_EQ(parts.port.begin, url + 13);
    EXPECT_FALSE(parts.addressHost.present());
    EXPECT_EQ(parts.addressHost.length(), 0u);
}

} // namespace
