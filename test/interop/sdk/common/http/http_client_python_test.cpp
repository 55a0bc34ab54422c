// The HTTP client on a real event loop against the scripted Python server of
// scripts/http_peer.py: bodies of known length, chunked and until close, a chunked upload
// checked byte for byte by the server, redirects on the same connection, the status codes and
// the accepted results mask, and the response timeout.
#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <random>

#include "platform/proxy/proxy_settings_testing.h"
#include "test/interop/sdk/common/http/http_client_driver.h"
#include "test/interop/sdk/common/http/http_peers.h"

namespace {

std::string Sha256(const std::string& data)
{
    unsigned char md[32];
    unsigned int len = 0;
    EVP_Digest(data.data(), data.size(), md, &len, EVP_sha256(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < len; i++) out += {hex[md[i] >> 4], hex[md[i] & 15]};
    return out;
}

std::string RandomBytes(size_t n)
{
    std::mt19937 gen(1234);
    std::string s(n, 0);
    for (char& c : s) c = (char)gen();
    return s;
}

class HttpClientPython : public testing::Test {
protected:
    void SetUp() override
    {
        PlatformSetProxies({});
        ASSERT_TRUE(peer.up) << peer.Output();
    }
    void TearDown() override { PlatformUseEnvironmentProxies(); }

    HttpPeer peer;
};

TEST_F(HttpClientPython, GetAndChunkedPutOnOneConnection)
{
    HttpRequest get;
    get.resource = "/hello?body=3000&fields=60";  // a head of about 4 KB
    HttpRequest put;
    put.type = 2;
    put.resource = "/upload?status=201";
    put.contentLength = httpChunked;
    put.contentType = "application/octet-stream";
    put.body = RandomBytes(1000000);
    put.fields = {{"X-Recording", "call-1"}};
    HttpRequest chunkedGet;
    chunkedGet.resource = "/chunked?body=5000&chunked=1&chunk=1500";
    chunkedGet.recvSize = 4096;
    chunkedGet.recvPartial = true;
    HttpRequest head;  // announces a length, sends no body
    head.type = 4;
    head.resource = "/head?body=500";

    HttpDriver d;
    ASSERT_TRUE(d.Run(peer.Url(""), {get, put, chunkedGet, head, get}));
    EXPECT_EQ(d.reason, HTTP_SHUTDOWN_NORMAL);

    // 3000 bytes in 1024-byte buffers without recvPartial: 1024, 1024, 952.
    EXPECT_EQ(d.responses[0].result, 0);
    EXPECT_EQ(d.responses[0].code, 200);
    EXPECT_EQ(d.responses[0].description, "200 OK");
    EXPECT_EQ(d.responses[0].contentLength, 3000u);
    EXPECT_EQ(d.responses[0].deliveries, (std::vector<size_t>{1024, 1024, 952}));
    EXPECT_EQ(d.responses[0].body, PeerPattern(3000));

    // One send result per Send, and the server got every byte, one chunk per Send.
    EXPECT_EQ(d.responses[1].code, 201);
    EXPECT_EQ(d.responses[1].sendResults, (int)((put.body.size() + put.piece - 1) / put.piece));
    EXPECT_TRUE(d.responses[1].transferComplete);

    EXPECT_TRUE(d.responses[2].chunked);
    EXPECT_EQ(d.responses[2].body, PeerPattern(5000));
    EXPECT_EQ(d.responses[3].code, 200);
    EXPECT_EQ(d.responses[3].body, "");
    EXPECT_EQ(d.responses[4].body, PeerPattern(3000));

    std::vector<PeerRecord> r = peer.Records();
    ASSERT_EQ(r.size(), 5u);
    for (const PeerRecord& x : r) EXPECT_EQ(x["conn"], "1");
    EXPECT_EQ(r[0]["method"], "GET");
    EXPECT_EQ(r[0]["path"], "/hello?body=3000&fields=60");
    EXPECT_EQ(r[0]["h.host"].rfind("127.0.0.1", 0), 0u) << r[0]["h.host"];
    EXPECT_EQ(r[0]["h.accept"], "*/*");
    EXPECT_EQ(r[0]["transfer"], "none");
    EXPECT_EQ(r[1]["method"], "PUT");
    EXPECT_EQ(r[1]["transfer"], "chunked");
    EXPECT_EQ(r[1]["h.content-type"], "application/octet-stream");
    EXPECT_EQ(r[1]["h.x-recording"], "call-1");
    EXPECT_FALSE(r[1].Has("h.content-length"));
    EXPECT_EQ(r[1]["length"], std::to_string(put.body.size()));
    EXPECT_EQ(r[1]["sha256"], Sha256(put.body));
    std::string chunks;
    for (size_t left = put.body.size(); left; left -= std::min(left, put.piece))
        chunks += std::to_string(std::min(left, put.piece)) + ",";
    EXPECT_EQ(r[1]["chunks"], chunks + "0");
    EXPECT_FALSE(r[2].Has("h.x-recording"));
    EXPECT_EQ(r[3]["method"], "HEAD");
}

TEST_F(HttpClientPython, PutOfKnownLength)
{
    HttpRequest put;
    put.type = 2;
    put.resource = "/known";
    put.body = RandomBytes(70000);
    put.contentLength = put.body.size();
    put.piece = 30000;
    HttpDriver d;
    ASSERT_TRUE(d.Run(peer.Url(""), {put}));
    EXPECT_EQ(d.responses[0].sendResults, 3);
    std::vector<PeerRecord> r = peer.Records();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0]["h.content-length"], "70000");
    EXPECT_EQ(r[0]["sha256"], Sha256(put.body));
}

// A redirect is followed on the same connection once its body has been read and dropped.
TEST_F(HttpClientPython, RedirectsOnTheSameConnection)
{
    for (int code : {301, 302, 307, 308}) {
        SCOPED_TRACE(code);
        size_t before = peer.Records().size();
        HttpRequest get;
        get.resource = "/old?redirect=" + std::to_string(code) + "&to=%2Fnew%3Fbody%3D700&body=2500";
        HttpDriver d;
        ASSERT_TRUE(d.Run(peer.Url(""), {get}));
        EXPECT_EQ(d.reason, HTTP_SHUTDOWN_NORMAL);
        EXPECT_EQ(d.responses[0].result, 0);
        EXPECT_EQ(d.responses[0].code, 200);
        EXPECT_EQ(d.responses[0].body, PeerPattern(700));
        std::vector<PeerRecord> r = peer.Records();
        ASSERT_EQ(r.size(), before + 2);
        EXPECT_EQ(r[before]["status"], std::to_string(code));
        EXPECT_EQ(r[before + 1]["path"], "/new?body=700");
        EXPECT_EQ(r[before + 1]["conn"], r[before]["conn"]);
    }
    HttpRequest get;
    get.resource = "/old?redirect=307";
    HttpDriver d;
    ASSERT_TRUE(d.Run(peer.Url(""), {get}));
    EXPECT_FALSE(d.responses[0].complete);
    EXPECT_EQ(d.reason, HTTP_FAILURE);
}

// An upload that is redirected after its body went out must not end as a success with the
// body lost on the way.
TEST_F(HttpClientPython, RedirectedUploadKeepsOrFailsItsBody)
{
    HttpRequest put;
    put.type = 2;
    put.resource = "/old?redirect=307&to=%2Fnew";
    put.contentLength = httpChunked;
    put.body = RandomBytes(50000);
    HttpDriver d;
    ASSERT_TRUE(d.Run(peer.Url(""), {put}));
    std::vector<PeerRecord> r = peer.Records();
    if (d.responses[0].complete && d.responses[0].result == 0) {
        ASSERT_EQ(r.size(), 2u);
        EXPECT_EQ(r[1]["path"], "/new");
        EXPECT_EQ(r[1]["sha256"], Sha256(put.body)) << r[1]["transfer"] << " " << r[1]["chunks"] << " " << r[1]["h.content-length"];
    }
    else EXPECT_NE(d.reason, HTTP_SHUTDOWN_NORMAL);
}

// A server that closes the connection after a challenge or a redirect (HTTP/1.0, or
// "Connection: close" with or without a length): the request must either be carried through on
// a new connection or end with a failure reason - never as a normal shutdown without an answer.
TEST_F(HttpClientPython, ServerClosingAfterChallengeOrRedirect)
{
    for (const char* resource : {"/c?auth=basic&authbody=100&body=10&version=1.0", "/c?auth=basic&authbody=100&body=10&close=1",
                                 "/c?auth=basic&authbody=100&body=10&closeafter=1", "/c?redirect=302&to=%2Fd%3Fbody%3D10&closeafter=1",
                                 "/c?auth=basic&closeafter=1&status=201"}) {
        SCOPED_TRACE(resource);
        HttpRequest q;
        q.resource = resource;
        if (q.resource.ends_with("201")) {  // an upload, as the call recorder makes them
            q.type = 2;
            q.contentLength = httpChunked;
            q.body = RandomBytes(40000);
        }
        HttpDriver d;
        ASSERT_TRUE(d.Run(peer.Url(""), {q}, "user", "password", 4));
        const HttpResponse& r = d.responses[0];
        if (r.complete) {
            EXPECT_EQ(r.result, 0);
            if (q.body.empty()) EXPECT_EQ(r.body, PeerPattern(10));
            else EXPECT_EQ(peer.Records().back()["sha256"], Sha256(q.body));
        }
        else EXPECT_NE(d.reason, HTTP_SHUTDOWN_NORMAL) << "the request ended unanswered with a normal shutdown";
    }
}

// Bodies that end when the server closes: HTTP/1.0 without keep-alive, HTTP/1.1 with close.
TEST_F(HttpClientPython, BodiesUntilTheConnectionCloses)
{
    for (const char* mode : {"version=1.0", "close=1"}) {
        SCOPED_TRACE(mode);
        HttpRequest get;
        get.resource = std::string("/tail?body=3000&") + mode;
        HttpDriver d;
        ASSERT_TRUE(d.Run(peer.Url(""), {get}));
        EXPECT_EQ(d.responses[0].code, 200);
        EXPECT_EQ(d.responses[0].contentLength, 0u);
        EXPECT_FALSE(d.responses[0].chunked);
        EXPECT_EQ(d.responses[0].body, PeerPattern(3000));
        EXPECT_TRUE(d.responses[0].transferComplete);
        ASSERT_GE(d.events.size(), 2u);
        EXPECT_EQ(d.events.back(), "shutdown 0");
        EXPECT_TRUE(d.events[d.events.size() - 2].ends_with(" done")) << d.events[d.events.size() - 2];
    }
}

// The status codes by the accepted results mask: either the request ends normally with a result
// class and its body, or the client shuts down with a reason.
TEST_F(HttpClientPython, ResultMask)
{
    struct Case {
        int status;
        int mask;
        int result;  // -1: no normal end
        int reason;  // the shutdown reason
    };
    const Case cases[] = {
        {200, 0, 0, HTTP_SHUTDOWN_NORMAL},
        {201, 0, 0, HTTP_SHUTDOWN_NORMAL},
        {202, 0, 0, HTTP_SHUTDOWN_NORMAL},
        {204, 0, 0, HTTP_SHUTDOWN_NORMAL},
        {404, 0, -1, HTTP_NOT_FOUND},
        {404, 0x1, 1, HTTP_SHUTDOWN_NORMAL},
        {400, 0, -1, HTTP_BAD_REQUEST},
        {400, 0x2, 2, HTTP_SHUTDOWN_NORMAL},
        {500, 0, -1, HTTP_INTERNAL_SERVER_ERROR},
        {500, 0x4, 4, HTTP_SHUTDOWN_NORMAL},
        {302, 0x8, 3, HTTP_SHUTDOWN_NORMAL},
        {401, 0x10, 5, HTTP_SHUTDOWN_NORMAL},
        {401, 0, -1, HTTP_AUTHENTICATION_FAILED},
        {503, 0, -1, HTTP_SERVICE_UNAVAILABLE},
        {503, 0x20, 6, HTTP_SHUTDOWN_NORMAL},
        {406, 0, -1, HTTP_UNHANDLED_HTTP_RESULT},
        {406, 0x40, 1, HTTP_SHUTDOWN_NORMAL},
        {403, 0, -1, HTTP_UNHANDLED_HTTP_RESULT},
        {403, 0x80, 1, HTTP_SHUTDOWN_NORMAL},
        {418, 0x1, 7, HTTP_SHUTDOWN_NORMAL},
        {418, 0x8, -1, HTTP_UNHANDLED_HTTP_RESULT},
        {418, 0, -1, HTTP_UNHANDLED_HTTP_RESULT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " mask " + std::to_string(c.mask));
        size_t before = peer.Records().size();
        HttpRequest get;
        get.resource = "/s?status=" + std::to_string(c.status) + (c.status == 204 ? "" : "&body=100");
        HttpDriver d;
        ASSERT_TRUE(d.Run(peer.Url(""), {get}, nullptr, nullptr, 7, [&](IHTTPClient* cl) { cl->SetAcceptedResults(c.mask); }));
        EXPECT_EQ(d.reason, c.reason);
        EXPECT_EQ(d.responses[0].complete, c.result >= 0);
        if (c.result >= 0) {
            EXPECT_EQ(d.responses[0].result, c.result);
            EXPECT_EQ(d.responses[0].code, c.status);
            EXPECT_EQ(d.responses[0].body, PeerPattern(c.status == 204 ? 0 : 100));
        }
        EXPECT_EQ(peer.Records().size(), before + 1);  // nothing followed or retried
    }
}

TEST_F(HttpClientPython, ResponseTimeout)
{
    HttpRequest get;
    get.resource = "/slow?delay=3000";
    HttpDriver d;
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(d.Run(peer.Url(""), {get}, nullptr, nullptr, 7, [](IHTTPClient* c) { c->SetTimeout(300); }));
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(d.reason, HTTP_SHUTDOWN_TIMEOUT);
    EXPECT_FALSE(d.responses[0].complete);
    EXPECT_GE(ms, 250);
    EXPECT_LT(ms, 2500);
}

}  // namespace
