// The client's sending side against scripted loopback servers: chunked uploads, the probe that
// withholds a body, bodies longer than announced, and redirects on the same connection.
#include "test/sdk/common/http/http_client_test_util.h"

namespace {

using Events = std::vector<std::string>;

// Three Sends of a chunked PUT: one chunk each, the last followed by the final chunk, one send
// result per Send.
TEST_F(HttpClientFixture, ChunkedPutBytes)
{
    std::string head, body;
    ScriptedServer server([&](ServerConn& conn, int) {
        head = conn.ReadHead();
        body = conn.ReadUntil("0\r\n\r\n");
        conn.Write("HTTP/1.1 201 Created\r\nContent-Length: 0\r\n\r\n");
        conn.WaitClosed();
        return false;
    });
    std::string big(300, 'z');
    user.onConnect = [&](IHTTPClient* c) {
        c->SetRequestType(2, "/upload/rec.bin", 4294967295u, "application/octet-stream");
        c->Send((const byte*)"hello", 5, false);
        c->Send((const byte*)big.data(), big.size(), false);
        c->Send((const byte*)"!", 1, true);
    };
    ReadOnComplete(16);
    Run(Url(server.port));
    EXPECT_EQ(head, "PUT /upload/rec.bin HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: */*\r\nConnection: Keep-Alive\r\n"
                    "Content-Type: application/octet-stream\r\nMethod: PUT\r\nTransfer-Encoding: chunked\r\n\r\n");
    EXPECT_EQ(body, "5\r\nhello\r\n12C\r\n" + big + "\r\n1\r\n!\r\n0\r\n\r\n");
    EXPECT_EQ(user.sendResults, 3);
    EXPECT_TRUE(user.Has("complete 201 class 0"));
    EXPECT_EQ(user.shutdownReason, HTTP_SHUTDOWN_NORMAL);
}

// Two requests on one connection; the second carries custom fields, newest first, which the
// first did not.
TEST_F(HttpClientFixture, KnownLengthPostsOnOneConnection)
{
    std::vector<std::string> requests;
    ScriptedServer server([&](ServerConn& conn, int) {
        for (int i = 0; i < 2; i++) {
            requests.push_back(conn.ReadRequest());
            conn.Write("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\n" + std::to_string(i));
        }
        conn.WaitClosed();
        return false;
    });
    int done = 0;
    user.onConnect = [](IHTTPClient* c) {
        c->SetRequestType(1, "/a", 6, nullptr);
        c->Send((const byte*)"abc", 3, false);
        c->Send((const byte*)"def", 3, true);
    };
    buffer.resize(8);
    user.onComplete = [&](IHTTPClient* c) { c->Recv(buffer.data(), buffer.size(), false); };
    user.onRecv = [&](IHTTPClient* c, byte*, bool complete) {
        if (++done == 2) {
            c->Shutdown();
            return;
        }
        c->SetRequestType(14, "/b", 2, "text/plain");
        c->SetCustomHeaderField("X-One", "1");
        c->SetCustomHeaderField("X-Two", "2");
        c->Send((const byte*)"gh", 2, true);
    };
    Run(Url(server.port));
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0], "POST /a HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: */*\r\nConnection: Keep-Alive\r\n"
                           "Method: POST\r\nContent-Length: 6\r\n\r\nabcdef");
    EXPECT_EQ(requests[1], "PATCH /b HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: */*\r\nConnection: Keep-Alive\r\n"
                           "Content-Type: text/plain\r\nMethod: PATCH\r\nX-Two: 2\r\nX-One: 1\r\nContent-Length: 2\r\n\r\ngh");
    EXPECT_EQ(user.body, "01");
    EXPECT_EQ(user.sendResults, 3);
    EXPECT_EQ(server.Accepted(), 1);
}

// With credentials the first request announces no body; a 2xx answer brings the same request
// with its body and without Authorization. Sent unauthenticated, the body goes out at once.
TEST_F(HttpClientFixture, ProbeWithholdsBodyUntilAnswer)
{
    for (bool unauthenticated : {false, true}) {
        SCOPED_TRACE(unauthenticated ? "sent unauthenticated" : "withheld");
        Fresh();
        std::vector<std::string> requests;
        ScriptedServer server([&](ServerConn& conn, int) {
            requests.push_back(conn.ReadRequest());
            conn.Write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
            if (!unauthenticated) {
                requests.push_back(conn.ReadRequest());
                conn.Write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
            }
            conn.WaitClosed();
            return false;
        });
        Make()->SetSendBodyUnauthenticated(unauthenticated);
        user.onConnect = [](IHTTPClient* c) {
            c->SetRequestType(2, "/p", 5, nullptr);
            c->Send((const byte*)"hello", 5, true);
        };
        ReadOnComplete(16);
        Run(Url(server.port), "user", "secret");
        const std::string head = "PUT /p HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: */*\r\nConnection: Keep-Alive\r\nMethod: PUT\r\n";
        if (unauthenticated) {
            EXPECT_EQ(requests, (Events{head + "Content-Length: 5\r\n\r\nhello"}));
        }
        else {
            EXPECT_EQ(requests, (Events{head + "Content-Length: 0\r\n\r\n", head + "Content-Length: 5\r\n\r\nhello"}));
        }
        EXPECT_EQ(user.sendResults, 1);
        EXPECT_EQ(user.shutdownReason, HTTP_SHUTDOWN_NORMAL);
    }
}

// Sent unauthenticated, a body in several Sends goes out whole with its own framing, and whole
// again with the credentials after a challenge.
TEST_F(HttpClientFixture, BodySentUnauthenticatedInPieces)
{
    for (bool chunked : {true, false}) {
        SCOPED_TRACE(chunked ? "chunked" : "known length");
        Fresh();
        std::vector<std::string> requests;
        ScriptedServer server([&](ServerConn& conn, int) {
            for (const char* answer : {"HTTP/1.1 401 No\r\nWWW-Authenticate: Basic realm=\"r\"\r\nContent-Length: 0\r\n\r\n",
                                       "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"}) {
                // Head, then body: as the operands of one +, their order would be the compiler's.
                std::string request = chunked ? conn.ReadHead() : conn.ReadRequest();
                if (chunked) request += conn.ReadUntil("0\r\n\r\n");
                requests.push_back(request);
                conn.Write(answer);
            }
            conn.WaitClosed();
            return false;
        });
        Make()->SetSendBodyUnauthenticated(true);
        user.onConnect = [chunked](IHTTPClient* c) {
            c->SetRequestType(2, "/p", chunked ? 4294967295u : 11, nullptr);
            c->Send((const byte*)"hello", 5, false);
            c->Send((const byte*)" ", 1, false);
            c->Send((const byte*)"world", 5, true);
        };
        ReadOnComplete(16);
        Run(Url(server.port), "user", "secret", 4);
        const std::string head = "PUT /p HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: */*\r\nConnection: Keep-Alive\r\nMethod: PUT\r\n";
        const std::string credentials = "Authorization: Basic dXNlcjpzZWNyZXQ=\r\n";
        if (chunked) {
            const std::string framing = "Transfer-Encoding: chunked\r\n\r\n";
            EXPECT_EQ(requests, (Events{head + framing + "5\r\nhello\r\n1\r\n \r\n5\r\nworld\r\n0\r\n\r\n",
                                        head + credentials + framing + "B\r\nhello world\r\n0\r\n\r\n"}));
        }
        else {
            const std::string framing = "Content-Length: 11\r\n\r\nhello world";
            EXPECT_EQ(requests, (Events{head + framing, head + credentials + framing}));
        }
        EXPECT_EQ(user.sendResults, 3);
        EXPECT_TRUE(user.Has("complete 200 class 0"));
        EXPECT_EQ(user.shutdownReason, HTTP_SHUTDOWN_NORMAL);
    }
}

// A redirect repeats the request on the same connection after its body was dropped; the 11th
// redirect in a row ends the request; a redirect without a usable Location fails, and so does
// one of a request whose body has gone.
TEST_F(HttpClientFixture, Redirects)
{
    std::vector<std::string> requests;
    ScriptedServer server([&](ServerConn& conn, int) {
        requests.push_back(conn.ReadHead());
        conn.Write("HTTP/1.1 302 Found\r\nLocation: /next\r\nContent-Length: 2000\r\n\r\n" + std::string(2000, 'x'));
        requests.push_back(conn.ReadHead());
        conn.Write("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\ndone");
        conn.WaitClosed();
        return false;
    });
    GetAndRead(64, false, "/first");
    Run(Url(server.port));
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].substr(0, 20), "GET /next HTTP/1.1\r\n");
    EXPECT_EQ(user.events, (Events{"connect", "send", "complete 200 class 0", "recv 4 complete", "shutdown HTTP_SHUTDOWN_NORMAL"}));
    EXPECT_EQ(user.body, "done");
    EXPECT_EQ(server.Accepted(), 1);

    Fresh();
    int redirects = 0;
    ScriptedServer loop([&](ServerConn& conn, int) {
        while (!conn.ReadHead().empty()) {
            redirects++;
            conn.Write("HTTP/1.1 307 Again\r\nLocation: /again\r\nContent-Length: 0\r\n\r\n");
        }
        return false;
    });
    GetAndRead(64);
    Run(Url(loop.port));
    EXPECT_EQ(redirects, 11);
    EXPECT_EQ(user.shutdownReason, HTTP_FAILURE);

    // No Location, or one that cannot stand in a request line (empty, blanks, control
    // characters): nothing is sent again.
    for (const char* location : {"", "Location: \r\n", "Location: /a b\r\n", "Location: /a\rb\r\n",
                                 "Location: /a\tb\r\n", "Location: /a\x7f\r\n"}) {
        SCOPED_TRACE(location);
        Fresh();
        int heads = 0;
        ScriptedServer nowhere([&](ServerConn& conn, int) {
            while (!conn.ReadHead().empty()) {
                heads++;
                conn.Write(std::string("HTTP/1.1 307 Nowhere\r\n") + location + "Content-Length: 0\r\n\r\n");
            }
            return false;
        });
        GetAndRead(64);
        Run(Url(nowhere.port));
        EXPECT_EQ(user.shutdownReason, HTTP_FAILURE);
        EXPECT_EQ(heads, 1);
    }

    // A body sent and not kept cannot go out again: no second upload without it.
    Fresh();
    int uploads = 0;
    ScriptedServer moved([&](ServerConn& conn, int) {
        while (!conn.ReadHead().empty()) {
            uploads++;
            conn.ReadUntil("0\r\n\r\n");
            conn.Write(uploads == 1 ? "HTTP/1.1 307 Moved\r\nLocation: /other\r\nContent-Length: 0\r\n\r\n"
                                    : "HTTP/1.1 201 Created\r\nContent-Length: 0\r\n\r\n");
        }
        return false;
    });
    user.onConnect = [](IHTTPClient* c) {
        c->SetRequestType(2, "/up", 4294967295u, nullptr);
        c->Send((const byte*)"data", 4, true);
    };
    ReadOnComplete(16);
    Run(Url(moved.port));
    EXPECT_EQ(uploads, 1);
    EXPECT_EQ(user.shutdownReason, HTTP_FAILURE);
}

// More body bytes than announced is a programming error.
TEST(HttpClientDeathTest, BodyLongerThanAnnounced)
{
    EXPECT_DEATH(
        {
            PlatformSetProxies({});
            IoMux* mux = IoMux::Create(false, 0, false);
            TCPSocketProvider tcp;
            TestLog log;
            HttpUser user;
            ScriptedServer server([&](ServerConn& conn, int) {
                conn.ReadHead();
                conn.WaitClosed();
                return false;
            });
            IHTTPClient* client = IHTTPClient::Create(mux, &tcp, nullptr, &user, &log, nullptr, nullptr);
            user.onConnect = [](IHTTPClient* c) {
                c->SetRequestType(2, "/x", 5, nullptr);
                c->Send((const byte*)"123456", 6, true);
            };
            Watchdog dog(mux, 10);
            client->Connect(("http://127.0.0.1:" + std::to_string(server.port) + "/").c_str(), nullptr, nullptr, 0);
            mux->Run();
        },
        "you sent too much data which doesn't fit your contentLength given in SetRequestType");
}

}  // namespace
