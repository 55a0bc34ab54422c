// Query pairs, path segments and composition against Python's urllib.parse on a table of URLs.
#include <gtest/gtest.h>

#include <sstream>

#include "sdk/common/http/driver/url_parts.h"
#include "test/interop/python_lines.h"

namespace {

const char* const kUrls[] = {
    "http://example.com/",
    "http://example.com/a/b/c.html",
    "https://user:pw@example.com:8443/dir/sub/file.txt?x=1&y=two#frag",
    "http://10.0.0.1:8080/p?q=a%20b&r=c+d&s=%C3%A9",
    "http://host/x/?only=1",
    "https://[2001:db8::1]:443/a/b/",
    "http://host/a?k1=v1&k2=v2&k3=v3",
    "ftp://files.example.org/pub/README",
    "http://host/deep/er/still/deeper/leaf?z=%2F%3D%26",
};

const char* kReference = R"PY(
import sys, urllib.parse as up
for url in sys.stdin.read().split('\n'):
    if not url:
        continue
    s = up.urlsplit(url)
    segs = s.path.split('/')[1:-1]
    pairs = [p.split('=', 1) for p in s.query.split('&')] if s.query else []
    decoded = up.parse_qsl(s.query)
    print('|'.join(segs), '&'.join(n + '=' + v for n, v in pairs) or '-', '&'.join(n + '=' + v.encode().hex() for n, v in decoded) or '-',
          up.urlunsplit(s), s.scheme + '://' + s.hostname.join('[]' if ':' in s.hostname else ['', '']) + (':%d' % s.port if s.port else ''))
)PY";

TEST(UrlPartsPython, SplittingAndComposingLikeUrllib)
{
    std::string script = kReference;
    std::string input;
    for (const char* u : kUrls) input += std::string(u) + "\\n";
    script.replace(script.find("sys.stdin.read()"), 16, "'" + input + "'");
    bool ok;
    std::vector<std::string> lines = PythonLines(script, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(lines.size(), sizeof(kUrls) / sizeof(kUrls[0]));
    for (size_t i = 0; i < lines.size(); i++) {
        std::istringstream in(lines[i]);
        std::string segs, raw, decoded, whole, origin;
        in >> segs >> raw >> decoded >> whole >> origin;
        UrlParts p;
        ASSERT_TRUE(UrlParse(&p, kUrls[i]));
        char out[256];
        char* entries[16];
        int count = 16;
        ASSERT_TRUE(UrlPathSegments(&p, out, sizeof(out), &count, entries));
        std::string ours;
        for (int k = 0; k < count; k++) ours += (k ? "|" : "") + std::string(entries[k]);
        // Python prints nothing for no segments, which the stream reads as the next field.
        if (count == 0) {
            origin = whole;
            whole = decoded;
            decoded = raw;
            raw = segs;
            segs = "";
        }
        EXPECT_EQ(ours, segs) << kUrls[i];

        count = 16;
        ASSERT_TRUE(UrlQueryPairs(&p, out, sizeof(out), &count, entries));
        ours.clear();
        for (int k = 0; k < count; k += 2) ours += (k ? "&" : "") + std::string(entries[k]) + "=" + entries[k + 1];
        EXPECT_EQ(ours.empty() ? "-" : ours, raw) << kUrls[i];

        std::string text = kUrls[i];
        QueryIterator it;
        ours.clear();
        for (char** pair = it.first(text.data()); pair; pair = it.next())
            ours += (ours.empty() ? "" : "&") + std::string(pair[0]) + "=" + HexOf(pair[1], strlen(pair[1]));
        EXPECT_EQ(ours.empty() ? "-" : ours, decoded) << kUrls[i];

        UrlCompose(&p, out, sizeof(out), 0x7FF);
        EXPECT_EQ(std::string(out), whole) << kUrls[i];
        UrlCompose(&p, out, sizeof(out), URL_SCHEME | URL_SLASHES | URL_HOST | URL_PORT);
        EXPECT_EQ(std::string(out), origin) << kUrls[i];
    }
}

}
