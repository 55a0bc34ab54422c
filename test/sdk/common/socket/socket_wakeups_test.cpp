// Sockets that wait for their user (data unread, a connection not answered yet, nothing to
// send) leave the loop asleep: over a quiet stretch ticked every 10 ms the loop makes one pass
// per tick and hardly any other, and what waited is delivered in full once the user asks.
#include <gtest/gtest.h>

#include <cstdlib>

#include "sdk/common/socket/tcpsocket.h"
#include "sdk/common/socket/tcpsocket_provider.h"
#include "sdk/common/socket/udpsocket.h"
#include "sdk/common/socket/udpsocket_provider.h"
#include "sdk/common/socket/udsocket.h"
#include "sdk/common/socket/udsocket_provider.h"
#include "test/sdk/common/loop/loop_test_util.h"
#include "test/sdk/common/socket/raw_socket_peer.h"
#include "test/sdk/common/socket/socket_test_util.h"

namespace {

constexpr unsigned quietTicks = 20;
constexpr unsigned tickMs = 10;
// One-shot reports that were armed before the stretch may still come once each.
constexpr size_t allowedExtra = 4;

// Takes part in the loop's shutdown: ticks through the quiet stretch, counting passes, then lets
// the test act and waits (1 ms ticks) until the test is done.
class QuietStretch : public IShutdownHandler, public UTimer {
public:
    QuietStretch(IoMux* mux, PassRecorder* recorder) : mux(mux), recorder(recorder), tick(mux, this) {}

    void Shutdown() override
    {
        start = recorder->timeouts.size();
        tick.Start(tickMs);
    }
    void ShutdownTimeout() override {}
    void TimerOnTimeout(ITimer*) override
    {
        if (ticks < quietTicks) {
            if (++ticks == quietTicks) {
                passes = recorder->timeouts.size() - start;
                after();
            }
            tick.Start(tickMs);
            return;
        }
        if (done() || ++waitedMs > 10000) {
            finished = done();
            mux->ShutdownComplete(this);
            return;
        }
        tick.Start(1);
    }
    // Passes that no tick explains.
    size_t Extra() const { return passes > ticks ? passes - ticks : 0; }

    std::function<void()> after;
    std::function<bool()> done;
    bool finished = false;

private:
    IoMux* mux;
    PassRecorder* recorder;
    ITimer tick;
    size_t start = 0;
    size_t passes = 0;
    unsigned ticks = 0;
    unsigned waitedMs = 0;
};

class SocketWakeupsTest : public LoopTest {
protected:
    void SetUp() override
    {
        LoopTest::SetUp();
        char tmpl[] = "/tmp/wakeXXXXXX";
        dir = mkdtemp(tmpl);
    }
    void TearDown() override
    {
        ExpectLoopIdle();
        for (ISocket* s : sockets) delete s;
        LoopTest::TearDown();
        for (int fd : fds) close(fd);
        std::string cmd = "rm -rf " + dir;
        (void)!system(cmd.c_str());
    }
    ISocket* Keep(ISocket* s)
    {
        sockets.push_back(s);
        return s;
    }
    int Keep(int fd)
    {
        fds.push_back(fd);
        return fd;
    }
    // Runs the script, then the quiet stretch; after acts at its end and the loop ends once done
    // holds. Returns the passes that no tick explains.
    size_t Run(SocketScript& script, std::function<void()> after, std::function<bool()> done)
    {
        PassRecorder recorder;
        QuietStretch stretch(mux, &recorder);
        stretch.after = std::move(after);
        stretch.done = std::move(done);
        mux->SetMainLoopExtension(&recorder);
        mux->AddShutdownHandler(&stretch);
        EXPECT_TRUE(script.Run());
        EXPECT_TRUE(stretch.finished);
        mux->SetMainLoopExtension(nullptr);
        return stretch.Extra();
    }
    static bool Readable(ISocket* s)
    {
        char c;
        return recv(dynamic_cast<UIoContext*>(s)->fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 1;
    }

    TCPSocketProvider tcp;
    UDPSocketProvider udp;
    UDSocketProvider uds;
    TestLog log{0};
    std::vector<ISocket*> sockets;
    std::vector<int> fds;
    std::string dir;
};

// A connected TCP socket with data waiting and no buffer lent; then a connected one with
// nothing to do, whose writability must not wake the loop on every tick.
TEST_F(SocketWakeupsTest, TcpDataUnreadAndIdleConnection)
{
    for (bool withData : {true, false}) {
        SCOPED_TRACE(withData ? "data unread" : "idle");
        if (!withData) {
            for (ISocket* s : sockets) delete s;
            sockets.clear();
            delete mux;
            mux = IoMux::Create(false, 0, false);
        }
        int listener = Keep(RawTcpListen(false));
        RecordingUser user;
        ISocket* s = Keep(tcp.CreateSocket(mux, &user, &log, false, nullptr));
        char buf[5];
        SocketScript script(mux);
        script.Then([&] { s->Connect(("127.0.0.1:" + std::to_string(RawLocalPort(listener))).c_str(), nullptr); });
        script.When([&] { return user.Count("connect") > 0; }, [&] {
            int peer = Keep(accept(listener, nullptr, nullptr));
            if (withData) send(peer, "hello", 5, 0);
        });
        script.When([&] { return !withData || Readable(s); }, [] {});
        size_t extra = Run(
            script,
            [&] {
                if (withData) s->Recv(buf, sizeof(buf), false);
                else s->Shutdown();
            },
            [&] {
                if (user.Count("recv") == 1 && user.Count("shutdown") == 0) s->Shutdown();
                return user.Count("shutdown") == 1;
            });
        EXPECT_LE(extra, allowedExtra);
        if (withData) {
            ASSERT_EQ(user.Count("recv"), 1);
            EXPECT_EQ(std::string(buf, user.Last("recv")->len), "hello");
        }
        EXPECT_EQ(user.Last("shutdown")->reason, SOCKET_SHUTDOWN_NORMAL);
    }
}

// A listener whose first connection waits for Accept while a second one waits in the backlog.
TEST_F(SocketWakeupsTest, TcpConnectionNotAnswered)
{
    RecordingUser server, conn;
    ISocket* listener = Keep(tcp.CreateSocket(mux, &server, &log, false, nullptr));
    u16 port = 0;
    SocketScript script(mux);
    script.Then([&] {
        listener->Bind("127.0.0.1", 0);
        listener->Listen();
    });
    script.When([&] { return server.Count("bind") > 0; }, [&] {
        port = server.Last("bind")->port;
        Keep(RawTcpConnect(false, port));
        Keep(RawTcpConnect(false, port));
    });
    script.When([&] { return server.Count("listen") > 0; }, [] {});
    // The second connection is refused once it is announced.
    server.onEvent = [&](const SocketEvent& e) {
        if (e.kind == "listen" && server.Count("listen") == 2) listener->Accept(nullptr);
    };
    size_t extra = Run(
        script, [&] { listener->Accept(&conn); },
        [&] {
            if (server.Count("listen") == 2 && conn.Count("accept") == 1 && conn.Count("shutdown") == 0 &&
                server.Count("shutdown") == 0) {
                conn.events[0].socket->Shutdown();
                listener->Shutdown();
            }
            return conn.Count("shutdown") == 1 && server.Count("shutdown") == 1;
        });
    if (conn.Count("accept")) Keep(conn.events[0].socket);
    EXPECT_LE(extra, allowedExtra);
    EXPECT_EQ(server.Count("listen"), 2) << "the second connection is announced after the first is answered";
}

// An accepted Unix-domain connection with data waiting and no buffer lent, with the peer still
// there and with the peer gone after sending.
TEST_F(SocketWakeupsTest, UnixDataUnread)
{
    for (bool peerCloses : {false, true}) {
        SCOPED_TRACE(peerCloses ? "peer closed" : "peer open");
        if (peerCloses) {
            for (ISocket* s : sockets) delete s;
            sockets.clear();
            delete mux;
            mux = IoMux::Create(false, 0, false);
        }
        std::string path = dir + (peerCloses ? "/b" : "/a");
        RecordingUser server, conn;
        ISocket* listener = Keep(uds.CreateSocket(mux, &server, &log, false, nullptr));
        server.onEvent = [&](const SocketEvent& e) {
            if (e.kind == "listen") listener->Accept(&conn);
        };
        ISocket* accepted = nullptr;
        int peer = -1;
        char buf[5];
        SocketScript script(mux);
        script.Then([&] {
            listener->Bind(path.c_str(), 0);
            listener->Listen();
        });
        script.When([&] { return server.Count("bind") > 0; }, [&] { peer = RawUnixConnect(path); });
        script.When([&] { return conn.Count("accept") > 0; }, [&] {
            accepted = Keep(conn.events[0].socket);
            send(peer, "hello", 5, 0);
            if (peerCloses) close(peer);
            else Keep(peer);
        });
        script.When([&] { return Readable(accepted); }, [] {});
        size_t extra = Run(
            script, [&] { accepted->Recv(buf, sizeof(buf), false); },
            [&] {
                if (conn.Count("recv") == 1 && !peerCloses && conn.Count("shutdown") == 0) accepted->Shutdown();
                if (conn.Count("shutdown") == 1 && server.Count("shutdown") == 0) listener->Shutdown();
                return server.Count("shutdown") == 1;
            });
        EXPECT_LE(extra, allowedExtra);
        ASSERT_EQ(conn.Count("recv"), 1);
        EXPECT_EQ(std::string(buf, conn.Last("recv")->len), "hello");
        EXPECT_EQ(conn.Last("shutdown")->reason, peerCloses ? SOCKET_SHUTDOWN_CLOSED_BY_PEER : SOCKET_SHUTDOWN_NORMAL);
    }
}

// A bound UDP socket with a datagram waiting and no buffer lent.
TEST_F(SocketWakeupsTest, UdpDatagramUnread)
{
    RecordingUser user;
    ISocket* s = Keep(udp.CreateSocket(mux, &user, &log, false, nullptr));
    int sender = Keep(socket(AF_INET, SOCK_DGRAM, 0));
    char buf[16];
    SocketScript script(mux);
    script.Then([&] { s->Bind("127.0.0.1", 0); });
    script.When([&] { return user.Count("bind") > 0; }, [&] {
        sockaddr_storage to;
        socklen_t len = RawLoopback(false, user.Last("bind")->port, &to);
        sendto(sender, "hello", 5, 0, (sockaddr*)&to, len);
    });
    script.When([&] { return Readable(s); }, [] {});
    size_t extra = Run(
        script, [&] { s->Recv(buf, sizeof(buf), false); },
        [&] {
            if (user.Count("recvfrom") == 1 && user.Count("shutdown") == 0) s->Shutdown();
            return user.Count("shutdown") == 1;
        });
    EXPECT_LE(extra, allowedExtra);
    ASSERT_EQ(user.Count("recvfrom"), 1);
    EXPECT_EQ(std::string(buf, user.Last("recvfrom")->len), "hello");
}

}  // namespace
