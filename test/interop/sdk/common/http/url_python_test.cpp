// UrlParse against Python's urllib.parse.urlsplit on URLs of the kinds the HTTP client gets,
// where the two agree: scheme, user, password, host (brackets stripped), port, the whole path
// (our path and file), query and fragment.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sdk/common/http/url.h"

namespace {

const char* const urls[] = {
    "http://example.com",
    "http://example.com/",
    "https://example.com:8443/upload/rec.pcap",
    "https://user:secret@example.com/a/b/c.txt?x=1&y=2#frag",
    "http://user:pa:ss@10.0.0.1:8080/p",
    "http://user@10.1.2.3/",
    "http://10.1.2.3:5060",
    "https://[2001:db8::1]:443/x",
    "https://[::1]/path/",
    "http://u%40x:p%3Aq@host/",
    "http://host/dir/file?q=/a/b",
    "http://host/dir/?#",
    "http://host/a#f",
    "https://host:1/?only=query",
    "ftp://files.example.org/pub/README",
    "http://a.b.c.d.example/x.y.z",
    "http://user:@host/",
    "http://host:80",
    "file:///etc/hosts",
};

std::string Text(const UrlSpan& s)
{
    return s.present() ? std::string(s.begin, s.length()) : std::string("-");
}

std::string Ours(const char* url)
{
    UrlParts p;
    if (!UrlParse(&p, url)) return "fail";
    std::string host = "-";
    if (p.addressHost.present()) {
        host = Text(p.addressHost);
        if (host.size() >= 2 && host.front() == '[') host = host.substr(1, host.size() - 2);
    }
    else if (p.nameHost.present() && p.nameHost.length()) {
        host = Text(p.nameHost);
    }
    std::string path = (p.path.present() ? Text(p.path) : "") + (p.file.present() ? Text(p.file) : "");
    std::string query = p.query.present() ? Text(p.query) : "";
    std::string fragment = p.fragment.present() ? Text(p.fragment) : "";
    return Text(p.scheme) + "|" + Text(p.user) + "|" + Text(p.password) + "|" + host + "|" + Text(p.port) + "|" +
           path + "|" + query + "|" + fragment;
}

TEST(UrlPythonTest, AgreesWithUrlsplit)
{
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("hublio-url-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    {
        std::ofstream in(dir / "urls.txt");
        for (const char* u : urls) in << u << "\n";
    }
    const char* script =
        "import sys, urllib.parse as up\n"
        "for line in open(sys.argv[1]):\n"
        "    s = up.urlsplit(line.rstrip('\\n'))\n"
        "    d = lambda v: '-' if v is None else str(v)\n"
        "    print('|'.join([s.scheme, d(s.username), d(s.password), d(s.hostname), d(s.port), s.path, s.query, "
        "s.fragment]))\n";
    {
        std::ofstream py(dir / "split.py");
        py << script;
    }
    std::string cmd = "python3 " + (dir / "split.py").string() + " " + (dir / "urls.txt").string();
    FILE* f = popen(cmd.c_str(), "r");
    ASSERT_NE(f, nullptr);
    std::vector<std::string> theirs;
    char line[4096];
    while (fgets(line, sizeof(line), f)) {
        std::string s(line);
        if (!s.empty() && s.back() == '\n') s.pop_back();
        theirs.push_back(s);
    }
    ASSERT_EQ(pclose(f), 0);
    std::filesystem::remove_all(dir);
    ASSERT_EQ(theirs.size(), sizeof(urls) / sizeof(urls[0]));
    for (size_t i = 0; i < theirs.size(); i++) EXPECT_EQ(Ours(urls[i]), theirs[i]) << urls[i];
}

} // namespace
