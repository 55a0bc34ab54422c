// Shutdown from inside the client's callbacks, and send results that wait for the socket to take
// their bytes. Like the call recorder, the user deletes the client when it reports its shutdown,
// so that a client touching itself afterwards shows under the address sanitizer.
#include "test/sdk/common/http/http_client_test_util.h"
#include "test/sdk/common/http/http_fake_socket.h"

namespace {

using Events = std::vector<std::string>;

const char* const ok0 = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
const char* const ok2 = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";

// The client on socket doubles whose peer bytes the test feeds.
class HttpFakeFixture : public HttpClientFixture {
protected:
    struct Step {
        std::function<bool()> ready;
        std::function<void()> act;
    };

    void MakeFake()
    {
        Fresh();
        provider = FakeSocketProvider();
        client = IHTTPClient::Create(mux, &provider, nullptr, &user, &log, nullptr, nullptr);
        user.onShutdown = [this](IHTTPClient* c) { Gone(c); };
    }
    void Gone(IHTTPClient* c)
    {
        delete c;
        client = nullptr;
        mux->Shutdown();
    }
    FakeSocket* Sock() { return provider.last; }
    // Connects and runs until the user has deleted the client; each step runs, in order, on the
    // first pass of the loop that finds it ready.
    void RunSteps(std::vector<Step> steps, const char* name = nullptr, const char* pwd = nullptr, int methods = 7)
    {
        size_t next = 0;
        Call poll([&](void*) {
            while (next < steps.size() && steps[next].ready()) steps[next++].act();
            if (next < steps.size()) mux->PostExec(&poll, nullptr);
        });
        mux->PostExec(&poll, nullptr);
        Watchdog dog(mux, 10);
        client->Connect("http://127.0.0.1:80/", name, pwd, methods);
        mux->Run();
        EXPECT_EQ(next, steps.size()) << "steps left when the client went offline";
    }
    void Post6(IHTTPClient* c)
    {
        c->SetRequestType(1, "/", 6, nullptr);
        c->Send((const byte*)"abc", 3, false);
        c->Send((const byte*)"def", 3, true);
    }
    void RecvInto(IHTTPClient* c) { c->Recv(buf, sizeof(buf), false); }

    FakeSocketProvider provider;
    byte buf[64];
};

// After Shutdown, whether called inside a callback or between them, the client reports only the
// buffer it holds (canceled) and the shutdown: no request end, no further send results, no
// connect, no new connection.
TEST_F(HttpFakeFixture, NothingReportedAfterShutdown)
{
    struct Case {
        const char* name;
        std::function<void()> setup;
        std::vector<Step> steps;
        Events events;
    };
    auto shutdown = [](IHTTPClient* c) { c->Shutdown(); };
    const Case cases[] = {
        {"in the send result owed with the request's end",
         [&] {
             user.onConnect = [&](IHTTPClient* c) {
                 c->SetRequestType(0, "/", 0, nullptr);
                 c->Send(nullptr, 0, true);
                 RecvInto(c);
                 Sock()->Feed(ok0);
             };
             user.onSend = shutdown;
         },
         {},
         {"connect", "send", "canceled", "shutdown HTTP_SHUTDOWN_NORMAL"}},
        {"in the send result owed with the transfer's end",
         [&] {
             user.onConnect = [&](IHTTPClient* c) {
                 Post6(c);
                 Sock()->Feed(ok2);
             };
             user.onComplete = [&](IHTTPClient* c) { RecvInto(c); };
             user.onSend = [&](IHTTPClient* c) {
                 if (user.sendResults == 2) c->Shutdown();
             };
         },
         {},
         {"connect", "send", "complete 200 class 0", "send", "canceled", "shutdown HTTP_SHUTDOWN_NORMAL"}},
        {"in the first of two send results",
         [&] {
             user.onConnect = [](IHTTPClient* c) {
                 c->SetRequestType(2, "/", 4294967295u, nullptr);
                 c->Send((const byte*)"a", 1, false);
                 c->Send((const byte*)"b", 1, false);
             };
             user.onSend = shutdown;
         },
         {},
         {"connect", "send", "shutdown HTTP_SHUTDOWN_NORMAL"}},
        {"right after a Send",
         [&] {
             user.onConnect = [](IHTTPClient* c) {
                 c->SetRequestType(2, "/", 4294967295u, nullptr);
                 c->Send((const byte*)"a", 1, false);
                 c->Shutdown();
             };
         },
         {},
         {"connect", "shutdown HTTP_SHUTDOWN_NORMAL"}},
        {"while connecting", [] {}, {{[] { return true; }, [&] { client->Shutdown(); }}},
         {"shutdown HTTP_SHUTDOWN_NORMAL"}},
        {"when a reconnect returns the buffer",
         [&] {
             user.onConnect = [&](IHTTPClient* c) {
                 c->SetRequestType(0, "/", 0, nullptr);
                 c->Send(nullptr, 0, true);
                 Sock()->Feed("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n");
             };
             user.onComplete = [&](IHTTPClient* c) {
                 RecvInto(c);
                 c->Reconnect();
             };
             user.onCanceled = shutdown;
         },
         {},
         {"connect", "send", "complete 200 class 0", "canceled", "shutdown HTTP_SHUTDOWN_NORMAL"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeFake();
        c.setup();
        RunSteps(c.steps);
        EXPECT_EQ(user.events, c.events);
        EXPECT_EQ(provider.created, 1);
    }
}

// The peer has closed while the body read with the head waits for the user's buffer, so that the
// client has no socket left when it delivers the send result owed with the transfer's end.
TEST_F(HttpFakeFixture, ShutdownInSendResultAfterPeerClosed)
{
    ScriptedServer server([&](ServerConn& conn, int) {
        conn.ReadRequest();
        conn.Write(ok2);
        conn.Close();
        return false;
    });
    buffer.resize(16);
    user.onConnect = [this](IHTTPClient* c) { Post6(c); };
    // The buffer comes once the client has seen the close.
    Call afterClose([&](void*) {
        if (client->IsConnected()) mux->PostExec(&afterClose, nullptr);
        else Recv(client, false);
    });
    user.onComplete = [&](IHTTPClient*) { mux->PostExec(&afterClose, nullptr); };
    user.onSend = [this](IHTTPClient* c) {
        if (user.sendResults == 2) c->Shutdown();
    };
    user.onShutdown = [this](IHTTPClient* c) {
        delete c;
        client = nullptr;
    };
    Run(Url(server.port));
    EXPECT_EQ(user.events, (Events{"connect", "send", "complete 200 class 0", "send", "canceled",
                                   "shutdown HTTP_SHUTDOWN_NORMAL"}));
}

// A send result comes only once the socket has taken its Send's bytes: not with an answer that
// arrives while they are still in flight (an NTLM negotiation carrying the body, answered at
// once), and never for Sends of an earlier connection.
TEST_F(HttpFakeFixture, SendResultsWaitForTheirBytes)
{
    MakeFake();
    client->SetSendBodyUnauthenticated(true);
    user.onConnect = [this](IHTTPClient* c) { Post6(c); };
    user.onComplete = [this](IHTTPClient* c) { RecvInto(c); };
    RunSteps({{[&] { return Sock() && Sock()->RecvPending(); },
               [&] {
                   Sock()->holdSendResults = true;
                   Sock()->Feed("HTTP/1.1 401 No\r\nWWW-Authenticate: NTLM\r\nContent-Length: 0\r\n\r\n");
               }},
              {[&] { return Sock()->RecvPending() && Sock()->sent.find("Authorization: NTLM") != std::string::npos; },
               [&] { Sock()->Feed(ok0); }},
              {[&] { return user.Has("recv 0 complete"); }, [&] { Sock()->ReleaseSendResults(); }},
              {[&] { return user.sendResults == 2; }, [&] { client->Shutdown(); }}},
             "user", "secret", 1);
    EXPECT_EQ(user.events, (Events{"connect", "complete 200 class 0", "recv 0 complete", "send", "send",
                                   "shutdown HTTP_SHUTDOWN_NORMAL"}));

    // The first connection ends with a Send whose bytes were never taken; the request of the
    // second gets one result for its one Send.
    MakeFake();
    user.onConnect = [&](IHTTPClient* c) {
        Sock()->holdSendResults = true;
        c->SetRequestType(2, "/", 4294967295u, nullptr);
        c->Send((const byte*)"a", 1, false);
        c->Shutdown();
    };
    user.onShutdown = [&](IHTTPClient* c) {
        if (provider.created > 1) {
            Gone(c);
            return;
        }
        user.onConnect = [&](IHTTPClient* c2) {
            c2->SetRequestType(0, "/", 0, nullptr);
            c2->Send(nullptr, 0, true);
            Sock()->Feed(ok0);
        };
        user.onComplete = [&](IHTTPClient* c2) { RecvInto(c2); };
        user.onRecv = [](IHTTPClient* c2, byte*, bool) { c2->Shutdown(); };
        c->Connect("http://127.0.0.1:80/", nullptr, nullptr, 0);
    };
    RunSteps({});
    EXPECT_EQ(user.events, (Events{"connect", "shutdown HTTP_SHUTDOWN_NORMAL", "connect", "send",
                                   "complete 200 class 0", "recv 0 complete", "shutdown HTTP_SHUTDOWN_NORMAL"}));
}

// A Send that gives the socket nothing (an empty piece, or the empty last call of a chunked
// body) still gets its result, also when the user waits for each result before the next Send.
TEST_F(HttpFakeFixture, EmptySendsGetTheirResults)
{
    struct Case {
        const char* name;
        size_t length;
        std::vector<std::string> pieces;
        const char* body;
    };
    const Case cases[] = {
        {"chunked", 4294967295u, {"ab", "", "cd", ""}, "2\r\nab\r\n2\r\ncd\r\n0\r\n\r\n"},
        {"known length", 4, {"ab", "", "cd"}, "abcd"},
    };
    for (const Case& c : cases) {
        MakeFake();
        int count = (int)c.pieces.size();
        auto send = [&](IHTTPClient* cl, int i) {
            cl->Send((const byte*)c.pieces[i].data(), c.pieces[i].size(), i == count - 1);
        };
        user.onConnect = [&](IHTTPClient* cl) {
            cl->SetRequestType(2, "/", c.length, nullptr);
            send(cl, 0);
        };
        user.onSend = [&](IHTTPClient* cl) {
            if (user.sendResults < count) send(cl, user.sendResults);
        };
        client->Connect("http://127.0.0.1:80/", nullptr, nullptr, 0);
        for (int i = 0; i < 100; i++) mux->RunExecs();
        const std::string& sent = Sock()->sent;
        EXPECT_EQ(sent.substr(sent.find("\r\n\r\n") + 4), c.body) << c.name;
        // The result of the Send that completed the request comes with the answer.
        Sock()->Feed(ok0);
        for (int i = 0; i < 100; i++) mux->RunExecs();
        EXPECT_EQ(user.sendResults, count) << c.name;
        EXPECT_TRUE(user.Has("complete 200 class 0")) << c.name;
        client->Shutdown();
        for (int i = 0; i < 10 && client; i++) mux->RunExecs();
        EXPECT_EQ(client, nullptr) << c.name;
    }
}

}  // namespace
