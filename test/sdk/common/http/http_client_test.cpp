// The client's receiving side against scripted loopback servers: heads, body lengths, chunked
// bodies and their framing errors, and the accepted results mask.
#include "test/sdk/common/http/http_client_test_util.h"

namespace {

using Events = std::vector<std::string>;

// Polls the condition for up to 5 s.
void WaitUntil(const std::function<bool()>& done)
{
    for (int i = 0; i < 5000 && !done(); i++) usleep(1000);
}

// A GET to an IPv6 literal: the request head, the fields of the answer and its body.
TEST_F(HttpClientFixture, GetOverIPv6WithFieldGetters)
{
    std::string request;
    ScriptedServer server(
        [&](ServerConn& conn, int) {
            request = conn.ReadHead();
            conn.WritePieces({"HTTP/1.1 200 OK\r\nX-Tag: a\r\nx-tag: b\r\n", "Content-Length: 5\r\n\r\nhel", "lo"});
            conn.WaitClosed();
            return false;
        },
        true);
    GetAndRead(100, false, "/dir/file?q=1");
    user.onComplete = [this](IHTTPClient* c) {
        EXPECT_EQ(c->GetHeaderFieldValueCount("X-TAG"), 2u);
        EXPECT_STREQ(c->GetHeaderFieldValue("x-tag", 0), "a");
        EXPECT_STREQ(c->GetHeaderFieldValue("x-tag", 1), "b");
        EXPECT_EQ(c->GetHeaderFieldValue("x-tag", 2), nullptr);
        EXPECT_EQ(c->GetHeaderFieldValueCount("Absent"), 0u);
        EXPECT_EQ(c->GetHeaderFieldValue("Absent", 0), nullptr);
        EXPECT_STREQ(c->GetResponseCodeDescription(), "200 OK");
        bool chunked = true;
        EXPECT_EQ(c->GetContentLength(&chunked), 5u);
        EXPECT_FALSE(chunked);
        c->Recv(buffer.data(), buffer.size(), false);
    };
    Run(Url(server.port, "/dir/file?q=1", true));
    EXPECT_EQ(request, "GET /dir/file?q=1 HTTP/1.1\r\nHost: [::1]\r\nAccept: */*\r\nConnection: Keep-Alive\r\n"
                       "Method: GET\r\n\r\n");
    EXPECT_EQ(user.events, (Events{"connect", "send", "complete 200 class 0", "recv 5 complete",
                                   "shutdown HTTP_SHUTDOWN_NORMAL"}));
    EXPECT_EQ(user.body, "hello");
}

struct BodyCase {
    const char* name;
    std::vector<std::string> pieces;  // written by the server, each in its own segment
    bool closeAfter;
    size_t bufferSize;
    bool partial;
    Events events;
    std::string body;
    // Each piece after the first only once the client has delivered something, so that the
    // pieces reach the client in separate reads whatever the load.
    bool pieceAfterRecv = false;
};

std::string Repeat(size_t n)
{
    std::string s(n, 0);
    for (size_t i = 0; i < n; i++) s[i] = (char)('a' + i % 26);
    return s;
}

class BodyTest : public HttpClientFixture, public testing::WithParamInterface<BodyCase> {};

TEST_P(BodyTest, Delivery)
{
    const BodyCase& c = GetParam();
    std::atomic<int> recvs{0};
    ScriptedServer server([&](ServerConn& conn, int) {
        conn.ReadHead();
        if (c.pieceAfterRecv) {
            for (size_t i = 0; i < c.pieces.size(); i++) {
                if (i) WaitUntil([&] { return recvs.load() >= (int)i; });
                conn.Write(c.pieces[i]);
            }
        }
        else {
            conn.WritePieces(c.pieces);
        }
        if (c.closeAfter) conn.Close();
        else conn.WaitClosed();
        return false;
    });
    GetAndRead(c.bufferSize, c.partial);
    auto read = user.onRecv;
    user.onRecv = [&recvs, read](IHTTPClient* client, byte* buf, bool complete) {
        recvs++;
        read(client, buf, complete);
    };
    Run(Url(server.port));
    Events expected{"connect"};
    if (c.events[0].rfind("shutdown", 0) != 0) expected.push_back("send");
    expected.insert(expected.end(), c.events.begin(), c.events.end());
    EXPECT_EQ(user.events, expected);
    EXPECT_EQ(user.body, c.body);
}

const std::string body3000 = Repeat(3000);

std::string ManyFields(int n)
{
    std::string s;
    for (int i = 0; i < n; i++) s += "X-" + std::to_string(i) + ": v\r\n";
    return s;
}
const std::string chunk26 = Repeat(26);

INSTANTIATE_TEST_SUITE_P(
    Bodies, BodyTest,
    testing::Values(
        BodyCase{"KnownLength", {"HTTP/1.1 200 OK\r\nContent-Length: 3000\r\n\r\n" + body3000.substr(0, 100), body3000.substr(100)},
                 false, 1024, false,
                 {"complete 200 class 0", "recv 1024", "recv 1024", "recv 952 complete", "shutdown HTTP_SHUTDOWN_NORMAL"},
                 body3000},
        BodyCase{"Http10UntilClose", {"HTTP/1.0 200 OK\r\n\r\nfirst ", "second"}, true, 1024, false,
                 {"complete 200 class 0", "recv 12 complete", "shutdown HTTP_SHUTDOWN_NORMAL"}, "first second"},
        BodyCase{"Http11CloseUntilClose", {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nabc", "def"}, true, 4, false,
                 {"complete 200 class 0", "recv 4", "recv 2 complete", "shutdown HTTP_SHUTDOWN_NORMAL"}, "abcdef"},
        BodyCase{"Http11CloseUntilClosePartial", {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nabc", "def"}, true, 4, true,
                 {"complete 200 class 0", "recv 3", "recv 3", "recv 0 complete", "shutdown HTTP_SHUTDOWN_NORMAL"},
                 "abcdef", true},
        BodyCase{"Http11WithoutLengthIsEmpty", {"HTTP/1.1 200 OK\r\n\r\n"}, false, 16, false,
                 {"complete 200 class 0", "recv 0 complete", "shutdown HTTP_SHUTDOWN_NORMAL"}, ""},
        BodyCase{"NoContentIgnoresLength", {"HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\n"}, false, 16, false,
                 {"complete 204 class 0", "recv 0 complete", "shutdown HTTP_SHUTDOWN_NORMAL"}, ""},
        BodyCase{"HeadInPieces", {"HTTP/1.", "1 200 OK\r\nContent-", "Length: 2\r\n", "\r\n", "ok"}, false, 16, false,
                 {"complete 200 class 0", "recv 2 complete", "shutdown HTTP_SHUTDOWN_NORMAL"}, "ok"},
        BodyCase{"Chunked",
                 {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1a;name=value\r\n" + chunk26.substr(0, 10),
                  chunk26.substr(10) + "\r", "\n3\r\nxyz\r\n0\r\n", "\r\n"},
                 false, 1024, false, {"complete 200 class 0", "recv 29 complete", "shutdown HTTP_SHUTDOWN_NORMAL"},
                 chunk26 + "xyz"},
        BodyCase{"ChunkedSmallBuffers",
                 {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n"}, false, 4,
                 false, {"complete 200 class 0", "recv 4", "recv 4", "recv 3 complete", "shutdown HTTP_SHUTDOWN_NORMAL"},
                 "hello world"},
        BodyCase{"ChunkedLastCrLfLate",
                 {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nhi\r\n0\r\n\r", "\n"}, false, 64, true,
                 {"complete 200 class 0", "recv 2 complete", "shutdown HTTP_SHUTDOWN_NORMAL"}, "hi"},
        BodyCase{"ChunkSizeLineTooLong",
                 {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n00000000000000000000001\r\n"}, false, 64, false,
                 {"complete 200 class 0", "canceled", "shutdown HTTP_BYTE_STREAM_BROKEN"}, ""},
        BodyCase{"ChunkSizeOverflows",
                 {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1FFFFFFFFFFFFFFFF\r\n"}, false, 64, false,
                 {"complete 200 class 0", "canceled", "shutdown HTTP_BYTE_STREAM_BROKEN"}, ""},
        BodyCase{"ChunkSizeBadDigit",
                 {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1g\r\nx\r\n0\r\n\r\n"}, false, 64, false,
                 {"complete 200 class 0", "canceled", "shutdown HTTP_BYTE_STREAM_BROKEN"}, ""},
        BodyCase{"ChunkSizesOfEveryDigit",
                 {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n00f\r\n" + Repeat(15) + "\r\nF ;x\r\n" +
                  Repeat(15) + "\r\n0\r\n\r\n"},
                 false, 64, false, {"complete 200 class 0", "recv 30 complete", "shutdown HTTP_SHUTDOWN_NORMAL"},
                 Repeat(15) + Repeat(15)},
        BodyCase{"LastChunkWithoutDigit", {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n;x\r\n\r\n"}, false, 64,
                 false, {"complete 200 class 0", "canceled", "shutdown HTTP_BYTE_STREAM_BROKEN"}, ""},
        // Whatever comes after the last chunk's CR LF is not this response's, as after a body of
        // known length: the answer does not depend on whether it arrives in the same read.
        BodyCase{"BytesAfterLastChunkInTheSameRead",
                 {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nhi\r\n0\r\n\r\nHTTP/1.1 200"}, false, 64,
                 false, {"complete 200 class 0", "recv 2 complete", "shutdown HTTP_SHUTDOWN_NORMAL"}, "hi"},
        BodyCase{"TrailerAfterLastChunk",
                 {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nx\r\n0\r\nX-Trailer: 1\r\n\r\n"}, false, 64,
                 false, {"complete 200 class 0", "canceled", "shutdown HTTP_BYTE_STREAM_BROKEN"}, ""},
        BodyCase{"KnownLengthCutShort", {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc"}, true, 64, true,
                 {"complete 200 class 0", "recv 3", "canceled", "shutdown HTTP_SOCKET_LOST"}, "abc", true},
        BodyCase{"ChunkedCutShort", {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab"}, true, 64, true,
                 {"complete 200 class 0", "recv 2", "canceled", "shutdown HTTP_SOCKET_LOST"}, "ab", true},
        // A chunk's end read together with its size line is delivered before the next line is
        // awaited: a server streaming its body sends the next chunk only later (here once the
        // client has delivered something), or closes.
        BodyCase{"ChunkEndDeliveredToPartialBuffer",
                 {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n", "0\r\n\r\n"}, false, 64,
                 true, {"complete 200 class 0", "recv 5", "recv 0 complete", "shutdown HTTP_SHUTDOWN_NORMAL"}, "hello",
                 true},
        BodyCase{"ChunkEndFillingTheBufferDelivered",
                 {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n"}, true, 5, false,
                 {"complete 200 class 0", "recv 5", "canceled", "shutdown HTTP_SOCKET_LOST"}, "hello", true},
        BodyCase{"ChunkedCutBeforeLastChunk", {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n"}, true,
                 64, false, {"complete 200 class 0", "canceled", "shutdown HTTP_SOCKET_LOST"}, "", true},
        BodyCase{"ClosedBeforeAnswer", {}, true, 64, false, {"shutdown HTTP_SOCKET_LOST"}, ""},
        BodyCase{"ClosedWhileRedirectDrained", {"HTTP/1.1 302 Found\r\nLocation: /x\r\nConnection: close\r\n\r\nmoved"},
                 true, 64, false, {"shutdown HTTP_SOCKET_LOST"}, ""},
        // A head without bound is cut off instead of filling the memory.
        BodyCase{"EndlessFieldLine", {"HTTP/1.1 200 OK\r\nX: " + Repeat(70000)}, false, 64, false,
                 {"shutdown HTTP_BYTE_STREAM_BROKEN"}, ""},
        BodyCase{"EndlessFields", {"HTTP/1.1 200 OK\r\n" + ManyFields(300) + "\r\n"}, false, 64, false,
                 {"shutdown HTTP_BYTE_STREAM_BROKEN"}, ""},
        BodyCase{"ShortStatusLine", {"HTTP/1.1 20\r\n\r\n"}, false, 64, false, {"shutdown HTTP_BYTE_STREAM_BROKEN"}, ""},
        BodyCase{"RequestLineAsAnswer", {"GET / HTTP/1.1\r\n\r\n"}, false, 64, false, {"shutdown HTTP_BYTE_STREAM_BROKEN"},
                 ""}),
    [](const testing::TestParamInfo<BodyCase>& info) { return std::string(info.param.name); });

// A receive into an empty buffer is answered with no bytes from a later pass, also while the
// client waits on the socket for the rest of the body; the body then reads on.
TEST_F(HttpClientFixture, EmptyBufferIsAnsweredFromALaterPass)
{
    std::atomic<bool> restWanted{false};
    ScriptedServer server([&](ServerConn& conn, int) {
        conn.ReadHead();
        conn.Write("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n12345");
        WaitUntil([&] { return restWanted.load(); });
        conn.Write("67890");
        conn.WaitClosed();
        return false;
    });
    GetAndRead(5);
    int empties = 0;
    user.onRecv = [&](IHTTPClient* c, byte*, bool complete) {
        if (complete) {
            c->Shutdown();
            return;
        }
        // After the first five bytes the client has nothing left: two empty buffers, then the rest.
        buffer.resize(empties < 2 ? 0 : 5);
        if (empties++ == 2) restWanted = true;
        Recv(c, false);
    };
    Run(Url(server.port));
    EXPECT_EQ(user.events, (Events{"connect", "send", "complete 200 class 0", "recv 5", "recv 0", "recv 0", "recv 5 complete",
                                   "shutdown HTTP_SHUTDOWN_NORMAL"}));
    EXPECT_EQ(user.body, "1234567890");
}

// A body that ends with the connection, closed by the server right after its last byte: the
// bytes read with the head reach the user's buffer whether the close is seen before or after
// the buffer is used, and the send results still owed come with the end of the transfer.
TEST_F(HttpClientFixture, UntilCloseEndsLikeAnyTransfer)
{
    ScriptedServer server([&](ServerConn& conn, int) {
        conn.ReadRequest();
        conn.Write("HTTP/1.0 200 OK\r\n\r\nabcdef");
        conn.Close();
        return false;
    });
    user.onConnect = [](IHTTPClient* c) {
        c->SetRequestType(1, "/", 6, nullptr);
        c->Send((const byte*)"abc", 3, false);
        c->Send((const byte*)"def", 3, true);
    };
    ReadOnComplete(16);
    Run(Url(server.port));
    EXPECT_EQ(user.events, (Events{"connect", "send", "complete 200 class 0", "send", "recv 6 complete",
                                   "shutdown HTTP_SHUTDOWN_NORMAL"}));
    EXPECT_EQ(user.body, "abcdef");
}

// The peer's close reaches the client while body bytes that came with the head still wait for
// the user's buffer: they are all delivered before the shutdown.
TEST_F(HttpClientFixture, CloseBeforeBodyWithHeadIsRead)
{
    struct Case {
        const char* answer;
        size_t size;
        bool partial;
        Events events;
    };
    const Case cases[] = {
        {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nabcdef", 4, true,
         {"recv 4", "recv 2", "recv 0 complete"}},
        {"HTTP/1.0 200 OK\r\n\r\nabcdef", 4, false, {"recv 4", "recv 2 complete"}},
        {"HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nabcdef", 4, false, {"recv 4", "recv 2 complete"}},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n6\r\nabcdef\r\n0\r\n\r\n", 16, false,
         {"recv 6 complete"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        std::atomic<bool> closed{false};
        ScriptedServer server([&](ServerConn& conn, int) {
            conn.ReadHead();
            conn.Write(c.answer);
            conn.Close();
            closed = true;
            return false;
        });
        Fresh();
        GetAndRead(c.size, c.partial);
        user.onComplete = [&](IHTTPClient* client) {
            // The close is in the client's socket before the first buffer comes.
            WaitUntil([&] { return closed.load(); });
            usleep(20000);
            Recv(client, c.partial);
        };
        Run(Url(server.port));
        Events expected{"connect", "send", "complete 200 class 0"};
        expected.insert(expected.end(), c.events.begin(), c.events.end());
        expected.push_back("shutdown HTTP_SHUTDOWN_NORMAL");
        EXPECT_EQ(user.events, expected);
        EXPECT_EQ(user.body, "abcdef");
    }
}

// The answer to each status code with and without accepted bits: a normal end with its class,
// or the client's own shutdown reason.
TEST_F(HttpClientFixture, AcceptedResultsMask)
{
    struct Case {
        int code;
        int mask;
        const char* outcome;
    };
    const Case cases[] = {
        {200, 0, "complete 200 class 0"},     {201, 0, "complete 201 class 0"},
        {404, 0, "shutdown HTTP_NOT_FOUND"},  {404, 0x1, "complete 404 class 1"},
        {418, 0x1, "complete 418 class 7"},   {418, 0x8, "shutdown HTTP_UNHANDLED_HTTP_RESULT"},
        {400, 0, "shutdown HTTP_BAD_REQUEST"}, {400, 0x2, "complete 400 class 2"},
        {403, 0, "shutdown HTTP_UNHANDLED_HTTP_RESULT"}, {403, 0x80, "complete 403 class 1"},
        {406, 0x40, "complete 406 class 1"},  {500, 0, "shutdown HTTP_INTERNAL_SERVER_ERROR"},
        {500, 0x4, "complete 500 class 4"},   {503, 0, "shutdown HTTP_SERVICE_UNAVAILABLE"},
        {503, 0x20, "complete 503 class 6"},  {302, 0x8, "complete 302 class 3"},
        {401, 0x10, "complete 401 class 5"},  {203, 0x20, "complete 203 class 7"},
        {203, 0, "shutdown HTTP_UNHANDLED_HTTP_RESULT"}, {101, 0x10, "shutdown HTTP_UNHANDLED_HTTP_RESULT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " mask " + std::to_string(c.mask));
        ScriptedServer server([&](ServerConn& conn, int) {
            conn.ReadHead();
            conn.Write("HTTP/1.1 " + std::to_string(c.code) + " Whatever\r\nContent-Length: 4\r\n\r\nbody");
            conn.WaitClosed();
            return false;
        });
        Fresh();
        Make()->SetAcceptedResults(c.mask);
        GetAndRead(16);
        Run(Url(server.port));
        // Send results still owed are delivered with the request-complete callback, never
        // before a shutdown.
        ASSERT_GE(user.events.size(), 2u);
        std::string outcome = user.events[1] == "send" ? user.events[2] : user.events[1];
        EXPECT_EQ(outcome, c.outcome);
        if (outcome.rfind("complete", 0) == 0) { EXPECT_EQ(user.body, "body"); }
        bool isShutdown = outcome.rfind("shutdown", 0) == 0;
        if (isShutdown && (c.code == 404 || c.code == 400 || c.code == 500 || c.code == 503)) {
            EXPECT_NE(client->GetHTTPResult(), 0);
        }
    }
}

}  // namespace

namespace {

// A second buffer while one is pending, and a buffer in a state that cannot receive, are
// programming errors.
TEST(HttpClientDeathTest, RecvMisuse)
{
    struct Case {
        bool connect;
        const char* text;
    };
    const Case cases[] = {
        {true, "HTTPClient::Recv\\(\\) called with already set userBuffer"},
        {false, "Assert because of unexpected state in HTTPClient::Recv\\(\\)"},
    };
    for (const Case& c : cases) {
        EXPECT_DEATH(
            {
                PlatformSetProxies({});
                IoMux* mux = IoMux::Create(false, 0, false);
                TCPSocketProvider tcp;
                TestLog log;
                HttpUser user;
                byte buf[8];
                IHTTPClient* client = IHTTPClient::Create(mux, &tcp, nullptr, &user, &log, nullptr, nullptr);
                if (!c.connect) client->Recv(buf, sizeof(buf), false);
                ScriptedServer server([&](ServerConn& conn, int) {
                    conn.ReadHead();
                    conn.WaitClosed();
                    return false;
                });
                user.onConnect = [&buf](IHTTPClient* cl) {
                    cl->SetRequestType(0, "/", 0, nullptr);
                    cl->Send(nullptr, 0, true);
                    cl->Recv(buf, sizeof(buf), false);
                    cl->Recv(buf, sizeof(buf), false);
                };
                Watchdog dog(mux, 10);
                client->Connect(("http://127.0.0.1:" + std::to_string(server.port) + "/").c_str(), nullptr, nullptr, 0);
                mux->Run();
            },
            c.text);
    }
}

}  // namespace
