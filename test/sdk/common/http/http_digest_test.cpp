#include "sdk/common/http/http_digest.h"

#include <gtest/gtest.h>

#include <string>

#include "sdk/common/http/http_auth.h"
#include "sdk/common/http/httplib_parser.h"

namespace {

std::string Param(const std::string& value, const std::string& name)
{
    size_t at = value.find("," + name + "=");
    if (at == std::string::npos) at = value.find(" " + name + "=");
    if (at == std::string::npos) return "<absent>";
    at += name.size() + 2;
    size_t end = value.find(value[at] == '"' ? "\"" : ",", at + 1);
    return value[at] == '"' ? value.substr(at + 1, end - at - 1) : value.substr(at, end - at);
}

} // namespace

// Published examples; the MD5-sess and no-qop rows were computed with Python's hashlib from the
// RFC 2617 definitions for the same parameters.
TEST(HTTPDigestTest, PublishedResponses)
{
    const char* rfc2617 = "realm=\"testrealm@host.com\", qop=\"auth,auth-int\", "
                          "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", opaque=\"5ccc069c403ebaf9f0171e9517f40e41\"";
    struct Case {
        const char* name;
        std::string challenge;
        const char* password;
        const char* cnonce;
        const char* response[2]; // nonce counts 1 and 2
    } cases[] = {
        {"RFC 2617 3.5", rfc2617, "Circle Of Life", "0a4f113b", {"6629fae49393a05397450978507c4ef1", nullptr}},
        {"RFC 7616 3.9.1 MD5",
         "realm=\"http-auth@example.org\", qop=\"auth, auth-int\", algorithm=MD5, "
         "nonce=\"7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v\", "
         "opaque=\"FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS\"",
         "Circle of Life",
         "f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ",
         {"8ca523f5e9506fed4657c9700eebdbec", nullptr}},
        {"MD5-sess",
         std::string(rfc2617) + ", algorithm=md5-SESS",
         "Circle Of Life",
         "0a4f113b",
         {"8e3825c57e897f5a0dec6c2d4e5059d0", "d16df0df0d92cef8935129145e21b5e1"}},
        {"no qop", "realm=\"testrealm@host.com\",nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\"", "Circle Of Life",
         "0a4f113b", {"670fd8c2df070c60b045671b8b24ff02", "670fd8c2df070c60b045671b8b24ff02"}},
    };
    for (const Case& c : cases) {
        HTTPDigest d;
        d.ParseChallenge(c.challenge.c_str());
        for (int i = 0; i < 2; i++) {
            std::string value = d.Authorization("GET", "/dir/index.html", "Mufasa", c.password, c.cnonce);
            if (c.response[i]) { EXPECT_EQ(Param(value, "response"), c.response[i]) << c.name; }
            if (d.hasQop) EXPECT_EQ(Param(value, "nc"), i ? "00000002" : "00000001") << c.name;
            else EXPECT_EQ(Param(value, "nc"), "<absent>") << c.name;
        }
    }
}

TEST(HTTPDigestTest, AuthorizationValue)
{
    HTTPDigest d;
    EXPECT_FALSE(d.HasNonce());
    d.ParseChallenge("realm=\"testrealm@host.com\", qop=\"auth,auth-int\", nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", "
                     "opaque=\"5ccc069c403ebaf9f0171e9517f40e41\"");
    EXPECT_TRUE(d.HasNonce());
    EXPECT_EQ(d.Authorization("GET", "/dir/index.html", "Mufasa", "Circle Of Life", "0a4f113b"),
              "Digest username=\"Mufasa\",realm=\"testrealm@host.com\",nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\","
              "uri=\"/dir/index.html\",algorithm=,cnonce=\"0a4f113b\",response=\"6629fae49393a05397450978507c4ef1\","
              "opaque=\"5ccc069c403ebaf9f0171e9517f40e41\",qop=auth,nc=00000001");
    // A fresh random client nonce each time.
    std::string a = Param(d.Authorization("PUT", "/x", "u", "p"), "cnonce");
    std::string b = Param(d.Authorization("PUT", "/x", "u", "p"), "cnonce");
    EXPECT_EQ(a.size(), 16u);
    EXPECT_NE(a, b);
    d.Reset();
    EXPECT_FALSE(d.HasNonce());
}

TEST(HTTPDigestTest, ChallengeParameters)
{
    struct Case {
        const char* text;
        const char* realm;
        const char* nonce;
        const char* algorithm;
        const char* qop; // null: absent
        const char* opaque;
    } cases[] = {
        {"  realm=r,nonce=\"n,1\",stale=FALSE,algorithm=MD5-sess,domain=\"/a /b\"", "r", "n,1", "MD5-sess", nullptr,
         nullptr},
        {"nonce=\"abc\", opaque=\"\", qop=auth", "", "abc", "", "auth", ""},
        {"realm=\"", "", "", "", nullptr, nullptr},
        {"realm=\"x", "x", "", "", nullptr, nullptr},
        {"nonce=x\", realm=\"\"\"", "", "x", "", nullptr, nullptr},
        {"no parameters", "", "", "", nullptr, nullptr},
        {"", "", "", "", nullptr, nullptr},
        {"qop=", "", "", "", "", nullptr},
    };
    for (const Case& c : cases) {
        HTTPDigest d;
        d.ParseChallenge(c.text);
        EXPECT_EQ(d.realm, c.realm) << c.text;
        EXPECT_EQ(d.nonce, c.nonce) << c.text;
        EXPECT_EQ(d.algorithm, c.algorithm) << c.text;
        EXPECT_EQ(d.hasQop, c.qop != nullptr) << c.text;
        if (c.qop) { EXPECT_EQ(d.qop, c.qop) << c.text; }
        EXPECT_EQ(d.hasOpaque, c.opaque != nullptr) << c.text;
        if (c.opaque) { EXPECT_EQ(d.opaque, c.opaque) << c.text; }
    }
}

TEST(HTTPDigestTest, ChallengeOfAResponseHead)
{
    HTTPLib::HTTPParser p;
    std::string head = "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"b\"\r\n"
                       "www-authenticate: digest realm=\"d\", nonce=\"n\"\r\nWWW-Authenticate: NTLM\r\n\r\n";
    p.ReadRequestLine((const byte*)head.data(), head.size(), nullptr);
    ASSERT_EQ(p.result, HTTPLib::HTTPParser::RESULT_COMPLETE);
    HTTPDigest d;
    ASSERT_TRUE(d.ReadChallenge(&p));
    EXPECT_EQ(d.realm, "d");
    EXPECT_EQ(d.nonce, "n");

    EXPECT_EQ(HTTPOfferedAuthSchemes(&p), HTTP_AUTH_NTLM | HTTP_AUTH_DIGEST | HTTP_AUTH_BASIC);
    EXPECT_EQ(HTTPChooseAuthScheme(7, 7), HTTP_AUTH_NTLM);
    EXPECT_EQ(HTTPChooseAuthScheme(HTTP_AUTH_NTLM | HTTP_AUTH_BASIC, 4), HTTP_AUTH_BASIC);
    EXPECT_EQ(HTTPChooseAuthScheme(HTTP_AUTH_NTLM | HTTP_AUTH_BASIC, 2), 0);
    EXPECT_STREQ(HTTPAuthChallenge(&p, "WWW-Authenticate", "ntlm"), "NTLM");

    head = "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest\r\n\r\n";
    p.ReadRequestLine((const byte*)head.data(), head.size(), nullptr);
    ASSERT_TRUE(d.ReadChallenge(&p));
    EXPECT_EQ(d.nonce, "");
    head = "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic\r\n\r\n";
    p.ReadRequestLine((const byte*)head.data(), head.size(), nullptr);
    EXPECT_FALSE(d.ReadChallenge(&p));
    EXPECT_EQ(HTTPOfferedAuthSchemes(&p), HTTP_AUTH_BASIC);
}

TEST(HTTPBasicTest, Credentials)
{
    // RFC 7617 section 2.
    EXPECT_EQ(HTTPBasicCredentials("Aladdin", "open sesame"), "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
    EXPECT_EQ(HTTPBasicCredentials("test", "123\xC2\xA3"), "Basic dGVzdDoxMjPCow==");
    std::string longUser(2000, 'a');
    std::string cut = HTTPBasicCredentials(longUser.c_str(), "p");
    EXPECT_EQ(cut, HTTPBasicCredentials(std::string(1023, 'a').c_str(), nullptr).substr(0, cut.size()));
    EXPECT_EQ(cut.size(), 6u + 1364u);
}
