// The HTTP client's answers to the Python server's Basic and Digest challenges (the server
// checks the credentials, the Digest response and that the nonce counts grow), the drained body
// of a challenge, and a log that never shows the credentials.
#include <gtest/gtest.h>

#include "platform/proxy/proxy_settings_testing.h"
#include "test/interop/sdk/common/http/http_client_driver.h"
#include "test/interop/sdk/common/http/http_peers.h"

namespace {

class HttpClientAuth : public testing::Test {
protected:
    void SetUp() override
    {
        PlatformSetProxies({});
        ASSERT_TRUE(peer.up) << peer.Output();
    }
    void TearDown() override { PlatformUseEnvironmentProxies(); }

    HttpPeer peer{"recorder", "s3cret-Pa55"};
};

HttpRequest Upload(const std::string& resource, size_t size, bool chunked)
{
    HttpRequest put;
    put.type = 2;
    put.resource = resource;
    put.body = PeerPattern(size);
    put.contentLength = chunked ? httpChunked : size;
    put.piece = 4000;
    return put;
}

// The first request probes with "Content-Length: 0"; the body goes out once, with the
// credentials, on the same connection.
TEST_F(HttpClientAuth, BasicUpload)
{
    for (bool chunked : {true, false}) {
        SCOPED_TRACE(chunked ? "chunked" : "known length");
        size_t before = peer.Records().size();
        HttpDriver d;
        ASSERT_TRUE(d.Run(peer.Url(""), {Upload("/up?auth=basic&status=201", 20000, chunked)}, "recorder", "s3cret-Pa55", 4));
        EXPECT_EQ(d.reason, HTTP_SHUTDOWN_NORMAL);
        EXPECT_EQ(d.responses[0].code, 201);
        EXPECT_EQ(d.responses[0].sendResults, 5);
        std::vector<PeerRecord> r = peer.Records();
        ASSERT_EQ(r.size(), before + 2);
        EXPECT_EQ(r[before]["auth"], "missing");
        EXPECT_EQ(r[before]["h.content-length"], "0");
        EXPECT_EQ(r[before + 1]["auth"], "ok");
        EXPECT_EQ(r[before + 1]["transfer"], chunked ? "chunked" : "length");
        EXPECT_EQ(r[before + 1]["length"], "20000");
        EXPECT_EQ(r[before + 1]["conn"], r[before]["conn"]);
    }
}

// With the body sent unauthenticated, an upload in several Sends (chunked or of known length,
// with or without a challenge) must arrive whole, or the request must fail.
TEST_F(HttpClientAuth, UploadSentUnauthenticatedInPieces)
{
    for (const char* resource : {"/un?auth=basic", "/un"}) {
        for (bool chunked : {true, false}) {
            SCOPED_TRACE(std::string(resource) + (chunked ? " chunked" : " known length"));
            HttpRequest put = Upload(resource, 25000, chunked);
            put.piece = 10000;
            HttpDriver d;
            ASSERT_TRUE(d.Run(peer.Url(""), {put}, "recorder", "s3cret-Pa55", 4,
                              [](IHTTPClient* c) { c->SetSendBodyUnauthenticated(true); }, 5));
            if (d.responses[0].complete && d.responses[0].result == 0) EXPECT_EQ(peer.Records().back()["length"], "25000");
            else EXPECT_NE(d.reason, HTTP_SHUTDOWN_NORMAL);
        }
    }
}

// Digest with qop=auth: the nonce of the challenge is used with the counts 1 and then 2 on the
// next request of the connection (which needs no challenge of its own).
TEST_F(HttpClientAuth, DigestNonceCounts)
{
    HttpRequest get;
    get.resource = "/d?auth=digest&body=64";
    HttpDriver d;
    ASSERT_TRUE(d.Run(peer.Url(""), {Upload("/d?auth=digest", 9000, false), get}, "recorder", "s3cret-Pa55", 2));
    EXPECT_EQ(d.reason, HTTP_SHUTDOWN_NORMAL);
    EXPECT_EQ(d.responses[1].body, PeerPattern(64));
    std::vector<PeerRecord> r = peer.Records();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0]["auth"], "missing");
    EXPECT_EQ(r[1]["auth"], "ok");
    EXPECT_EQ(r[1]["nc"], "00000001");
    EXPECT_EQ(r[1]["length"], "9000");
    EXPECT_EQ(r[2]["auth"], "ok");
    EXPECT_EQ(r[2]["nc"], "00000002");
    EXPECT_EQ(r[2]["nonce"], r[1]["nonce"]);
    EXPECT_EQ(r[2]["conn"], r[0]["conn"]);
}

// A challenge with a large body (of known length and chunked) is read through and dropped; a
// buffer handed over meanwhile receives the body of the authenticated request only.
TEST_F(HttpClientAuth, ChallengeBodyDrained)
{
    for (const char* coding : {"", "&chunked=1"}) {
        SCOPED_TRACE(coding);
        HttpRequest get;
        get.resource = std::string("/big?auth=basic&authbody=5000&body=3000") + coding;
        get.recvEarly = true;
        HttpDriver d;
        ASSERT_TRUE(d.Run(peer.Url(""), {get}, "recorder", "s3cret-Pa55", 4));
        EXPECT_EQ(d.responses[0].code, 200);
        EXPECT_EQ(d.responses[0].body, PeerPattern(3000));
        EXPECT_EQ(peer.Records().back()["auth"], "ok");
    }
}

// Wrong credentials are tried once.
TEST_F(HttpClientAuth, WrongPassword)
{
    for (int methods : {2, 4}) {
        size_t before = peer.Records().size();
        HttpRequest get;
        get.resource = methods == 2 ? "/w?auth=digest" : "/w?auth=basic";
        HttpDriver d;
        ASSERT_TRUE(d.Run(peer.Url(""), {get}, "recorder", "wrong", methods));
        EXPECT_EQ(d.reason, HTTP_AUTHENTICATION_FAILED);
        EXPECT_FALSE(d.responses[0].complete);
        std::vector<PeerRecord> r = peer.Records();
        ASSERT_EQ(r.size(), before + 2);
        EXPECT_EQ(r[before + 1]["auth"], "bad");
    }
}

// Everything logged (all categories of the client's log, socket hex dumps included) while it
// authenticates with Basic (credentials from the URL) and Digest: the password and the
// Authorization values never show.
TEST_F(HttpClientAuth, LogNeverShowsCredentials)
{
    std::string text;
    {
        StderrCapture capture;
        HttpRequest basic;
        basic.resource = "/log?auth=basic&body=40";
        HttpDriver b(nullptr, nullptr, ~0ull);
        std::string url = "http://recorder:s3cret%2DPa55@127.0.0.1:" + std::to_string(peer.port);
        EXPECT_TRUE(b.Run(url, {basic, Upload("/log?auth=basic", 100, true)}, nullptr, nullptr, 4));
        HttpRequest digest;
        digest.resource = "/log?auth=digest&body=40";
        HttpDriver d(nullptr, nullptr, ~0ull);
        EXPECT_TRUE(d.Run(peer.Url(""), {digest, digest}, "recorder", "s3cret-Pa55", 2));
        text = capture.Text();
    }
    std::string all = text + DumpedBytes(text);
    EXPECT_NE(text.find("HTTP header sent:"), std::string::npos);
    EXPECT_NE(DumpedBytes(text).find("WWW-Authenticate: Digest"), std::string::npos);  // socket traffic was dumped
    std::vector<std::string> secrets = {"s3cret-Pa55", "s3cret%2DPa55"};
    for (const PeerRecord& r : peer.Records()) {
        std::string value = r["h.authorization"];
        if (value.empty()) continue;
        EXPECT_EQ(r["auth"], "ok");
        size_t response = value.find("response=\"");
        if (value.rfind("Basic ", 0) == 0) secrets.push_back(value.substr(6));
        else if (response != std::string::npos) secrets.push_back(value.substr(response + 10, 32));
    }
    EXPECT_GE(secrets.size(), 6u);
    for (const std::string& s : secrets) EXPECT_EQ(all.find(s), std::string::npos) << s;
}

}  // namespace
