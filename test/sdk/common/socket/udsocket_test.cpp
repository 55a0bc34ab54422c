#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>

#include "sdk/common/socket/socket_file.h"
#include "sdk/common/socket/udsocket.h"
#include "sdk/common/socket/udsocket_provider.h"
#include "test/sdk/common/logged_lines.h"
#include "test/sdk/common/socket/raw_socket_peer.h"
#include "test/sdk/common/socket/socket_test_util.h"

namespace {

class UdSocketTest : public SocketTestBase<UDSocketProvider> {
protected:
    void SetUp() override
    {
        SocketTestBase::SetUp();
        char tmpl[] = "/tmp/udsXXXXXX";
        dir = mkdtemp(tmpl);
    }
    void TearDown() override
    {
        SocketTestBase::TearDown();
        std::string cmd = "rm -rf " + dir;
        (void)!system(cmd.c_str());
    }
    // A path of exactly len bytes inside the test's folder.
    std::string PathOfLength(size_t len) { return dir + "/" + std::string(len - dir.size() - 1, 'p'); }
    static bool Exists(const std::string& path)
    {
        struct stat st;
        return lstat(path.c_str(), &st) == 0;
    }

    std::string dir;
};

// Binds a socket file and closes it without removing it, as a crashed process leaves it.
void MakeStaleSocket(const std::string& path)
{
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    snprintf(sa.sun_path, sizeof(sa.sun_path), "%s", path.c_str());
    bind(fd, (sockaddr*)&sa, sizeof(sa));
    close(fd);
}

// The listening side: a 103-byte path over a stale socket file, mode 0600, connections of this
// user accepted, Accept(null) refusing one, the file removed when the listener closes but not
// when an accepted connection closes.
TEST_F(UdSocketTest, ListenOverStaleSocketAcceptAndRemoveFile)
{
    std::string path = PathOfLength(103);
    MakeStaleSocket(path);
    ASSERT_TRUE(Exists(path));
    LoggedLines lines;
    TestLog verbose{0x1000};
    RecordingUser server, conn;
    ISocket* listener = provider.CreateSocket(mux, &server, &verbose, false, nullptr);
    sockets.push_back(listener);
    ISocket* accepted = nullptr;
    int first = -1, second = -1;
    char buf[16];
    mode_t mode = 0;
    server.onEvent = [&](const SocketEvent& e) {
        if (e.kind == "listen") listener->Accept(server.Count("listen") == 1 ? nullptr : &conn);
    };
    SocketScript script(mux);
    script.Then([&] {
        listener->Bind(path.c_str(), 0);
        listener->Listen();
    });
    script.When([&] { return server.Count("bind"); }, [&] {
        struct stat st;
        stat(path.c_str(), &st);
        mode = st.st_mode & 0777;
        first = Keep(RawUnixConnect(path));
        second = Keep(RawUnixConnect(path));
    });
    script.When([&] { return conn.Count("accept"); }, [&] {
        accepted = conn.events[0].socket;
        sockets.push_back(accepted);
        accepted->Recv(buf, sizeof(buf), true);
        send(second, "frame", 5, 0);
    });
    script.When([&] { return conn.Count("recv"); }, [&] {
        accepted->Send("answer", 6);
        accepted->Shutdown();
    });
    script.When([&] { return conn.Count("shutdown"); }, [&] {
        EXPECT_TRUE(Exists(path)) << "an accepted connection leaves the file";
        listener->Shutdown();
    });
    script.When([&] { return server.Count("shutdown"); }, [] {});
    ASSERT_TRUE(script.Run());
    EXPECT_EQ(mode, 0600u);
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(server.Kinds(), (std::vector<std::string>{"bind", "listen", "listen", "shutdown"}));
    EXPECT_EQ(server.events[0].text, path);
    EXPECT_EQ(server.events[1].text, "(null)");
    EXPECT_EQ(conn.Kinds(), (std::vector<std::string>{"accept", "recv", "send", "shutdown"}));
    EXPECT_EQ(conn.events[1].len, 5u);
    char got[16] = {};
    EXPECT_EQ(recv(second, got, sizeof(got), 0), 6);
    EXPECT_EQ(recv(first, got, sizeof(got), 0), 0) << "refused by Accept(null)";
    bool warned = false;
    for (const std::string& l : lines.Take()) warned |= l.find("Bind WARNING: unix domain socket " + path + " already exists") != std::string::npos;
    EXPECT_TRUE(warned);
}

TEST_F(UdSocketTest, BindAndConnectFailures)
{
    std::string regular = dir + "/regular";
    std::ofstream(regular) << "keep me";
    std::string stale = dir + "/stale";
    MakeStaleSocket(stale);
    std::string longPath = PathOfLength(104);
    struct Case {
        bool bind;
        std::string path;
        unsigned reason;
    } cases[] = {
        {true, longPath, SOCKET_SHUTDOWN_INVALID_ADDRESS},
        {false, longPath, SOCKET_SHUTDOWN_INVALID_ADDRESS},
        {true, regular, SOCKET_SHUTDOWN_BIND_FAILED},
        {true, dir + "/missing/dir/s", SOCKET_SHUTDOWN_BIND_FAILED},
        {false, dir + "/nothing", SOCKET_SHUTDOWN_CONNECT_FAILED},
        {false, stale, SOCKET_SHUTDOWN_CONNECTION_REFUSED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        RecordingUser user;
        ISocket* s = Create(&user);
        SocketScript script(mux);
        script.Then([&] {
            user.calls.Call([&] {
                if (c.bind) s->Bind(c.path.c_str(), 0);
                else s->Connect(c.path.c_str(), nullptr);
            });
        });
        script.When([&] { return user.Count("shutdown"); }, [] {});
        ASSERT_TRUE(script.Run());
        EXPECT_TRUE(user.calls.NoneInside());
        EXPECT_EQ(user.Kinds(), std::vector<std::string>{"shutdown"});
        EXPECT_EQ(user.events[0].reason, c.reason);
        Reset();
    }
    std::ifstream in(regular);
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "keep me") << "a regular file at the path is never removed";
}

// A raw listener at the path: listening with room, or with its backlog full.
int RawUnixListen(const std::string& path, int backlog)
{
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    snprintf(sa.sun_path, sizeof(sa.sun_path), "%s", path.c_str());
    if (bind(fd, (sockaddr*)&sa, sizeof(sa)) != 0 || listen(fd, backlog) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

ino_t Inode(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A path that a running listener serves is never taken over, whether the listener has room
// for a connection or not; a second instance fails with "address in use".
TEST_F(UdSocketTest, BindLeavesThePathOfARunningListener)
{
    for (bool full : {false, true}) {
        SCOPED_TRACE(full ? "backlog full" : "listening");
        std::string path = dir + (full ? "/full" : "/live");
        int other = Keep(RawUnixListen(path, full ? 0 : 8));
        ASSERT_GE(other, 0);
        if (full) {
            for (int fd; (fd = RawUnixConnect(path, false)) >= 0;) Keep(fd);
        }
        ino_t before = Inode(path);
        LoggedLines lines;
        TestLog verbose{0x1000};
        RecordingUser user;
        ISocket* s = provider.CreateSocket(mux, &user, &verbose, false, nullptr);
        sockets.push_back(s);
        SocketScript script(mux);
        script.Then([&] { s->Bind(path.c_str(), 0); });
        script.When([&] { return user.Count("shutdown"); }, [] {});
        ASSERT_TRUE(script.Run());
        EXPECT_EQ(user.Kinds(), std::vector<std::string>{"shutdown"});
        EXPECT_EQ(user.events[0].reason, (unsigned)SOCKET_SHUTDOWN_ADDRESS_IN_USE);
        EXPECT_EQ(Inode(path), before) << "the running listener keeps its file";
        bool said = false;
        for (const std::string& l : lines.Take()) said |= l.find("Bind ERROR: unix domain socket " + path + " is in use") != std::string::npos;
        EXPECT_TRUE(said);
        if (!full) {
            int probe = Keep(RawUnixConnect(path));
            EXPECT_GE(probe, 0);
            sockaddr_un peer{};
            socklen_t len = sizeof(peer);
            EXPECT_GE(accept(other, (sockaddr*)&peer, &len), 0) << "still reachable";
        }
        Reset();
    }
}

// Removing a stale socket file takes only a socket nobody listens on: a listener's file, a full
// listener's and anything that is no socket stay.
TEST_F(UdSocketTest, OnlyAStaleSocketFileIsRemoved)
{
    std::string stale = dir + "/stale", live = dir + "/live", full = dir + "/full", file = dir + "/file";
    MakeStaleSocket(stale);
    ASSERT_GE(Keep(RawUnixListen(live, 4)), 0);
    ASSERT_GE(Keep(RawUnixListen(full, 0)), 0);
    for (int fd; (fd = RawUnixConnect(full, false)) >= 0;) Keep(fd);
    std::ofstream(file) << "keep me";
    const struct {
        std::string path;
        SocketFileState was;
        bool stays;
    } cases[] = {
        {stale, SocketFileState::Stale, false},   {live, SocketFileState::Live, true},
        {full, SocketFileState::Live, true},      {file, SocketFileState::Other, true},
        {dir + "/none", SocketFileState::Absent, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(SocketFileRemoveStale(c.path.c_str()), c.was);
        EXPECT_EQ(Exists(c.path), c.stays);
    }
}

// Two instances of ours: the second cannot bind while the first listens; once the first's file
// was replaced by a third party's, closing the first leaves that file alone.
TEST_F(UdSocketTest, ClosingListenerRemovesOnlyTheFileItMade)
{
    std::string path = dir + "/s";
    RecordingUser first, second;
    ISocket* a = Create(&first);
    ISocket* b = Create(&second);
    int replacement = -1;
    // The second instance's probe reaches the first as a connection.
    first.onEvent = [&](const SocketEvent& e) {
        if (e.kind == "listen") a->Accept(nullptr);
    };
    SocketScript script(mux);
    script.Then([&] {
        a->Bind(path.c_str(), 0);
        a->Listen();
    });
    script.When([&] { return first.Count("bind"); }, [&] { b->Bind(path.c_str(), 0); });
    script.When([&] { return second.Count("shutdown"); }, [&] {
        EXPECT_EQ(second.events[0].reason, (unsigned)SOCKET_SHUTDOWN_ADDRESS_IN_USE);
        // Someone removes the file and listens at the path.
        unlink(path.c_str());
        replacement = Keep(RawUnixListen(path, 4));
        a->Shutdown();
    });
    script.When([&] { return first.Count("shutdown"); }, [] {});
    ASSERT_TRUE(script.Run());
    ASSERT_GE(replacement, 0);
    EXPECT_EQ(first.Kinds().back(), "shutdown");
    EXPECT_EQ(first.Last("shutdown")->reason, 0u);
    EXPECT_TRUE(Exists(path)) << "another listener's file stays";
    EXPECT_GE(Keep(RawUnixConnect(path)), 0);

    // The same when a regular file took the place.
    Reset();
    unlink(path.c_str());
    RecordingUser third;
    ISocket* c = Create(&third);
    SocketScript again(mux);
    again.Then([&] {
        c->Bind(path.c_str(), 0);
        c->Listen();
    });
    again.When([&] { return third.Count("bind"); }, [&] {
        unlink(path.c_str());
        std::ofstream(path) << "keep me";
        c->Shutdown();
    });
    again.When([&] { return third.Count("shutdown"); }, [] {});
    ASSERT_TRUE(again.Run());
    std::ifstream in(path);
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "keep me");
}

// Client side between two of our sockets: Sends while the connection is coming up are queued and
// leave in order, each with its own result; the peer closing ends the client with reason 1. A
// Send after Shutdown is not sent but still answered.
TEST_F(UdSocketTest, ConnectSendWhileConnectingAndPeerClose)
{
    std::string path = dir + "/s";
    RecordingUser server, conn, client;
    ISocket* listener = Create(&server);
    ISocket* c = Create(&client);
    ISocket* accepted = nullptr;
    char buf[12];
    char rest[8];
    server.onEvent = [&](const SocketEvent& e) {
        if (e.kind == "listen") listener->Accept(&conn);
    };
    SocketScript script(mux);
    script.Then([&] {
        listener->Bind(path.c_str(), 0);
        listener->Listen();
    });
    script.When([&] { return server.Count("bind"); }, [&] {
        c->Connect(path.c_str(), "ignored");
        c->Send("abcd", 4);
        c->Send("efgh", 4);
        c->Send("ijkl", 4);
        c->Recv(rest, sizeof(rest), false);
    });
    script.When([&] { return conn.Count("accept"); }, [&] {
        accepted = conn.events[0].socket;
        sockets.push_back(accepted);
        accepted->Recv(buf, sizeof(buf), false);
    });
    script.When([&] { return conn.Count("recv"); }, [&] {
        accepted->Send("xy", 2);
        accepted->Shutdown();
        accepted->Send("late", 4);
    });
    script.When([&] { return client.Count("shutdown") && conn.Count("shutdown"); }, [&] { listener->Shutdown(); });
    script.When([&] { return server.Count("shutdown"); }, [] {});
    ASSERT_TRUE(script.Run());
    EXPECT_EQ(client.Kinds(), (std::vector<std::string>{"connect", "send", "send", "send", "canceled", "shutdown"}));
    EXPECT_EQ(client.Last("shutdown")->reason, SOCKET_SHUTDOWN_CLOSED_BY_PEER);
    EXPECT_EQ(std::string(buf, 12), "abcdefghijkl");
    EXPECT_EQ(conn.Kinds(), (std::vector<std::string>{"accept", "recv", "send", "send", "shutdown"}));
}

TEST_F(UdSocketTest, ShutdownWithoutConnectOrBindReportsNothing)
{
    RecordingUser user;
    ISocket* s = Create(&user);
    int passes = 0;
    SocketScript script(mux);
    script.Then([&] { s->Shutdown(); });
    script.When([&] { return ++passes > 20; }, [] {});
    ASSERT_TRUE(script.Run());
    EXPECT_TRUE(user.events.empty());
}

// A connection from a process of another user is refused and logged; the listener goes on and
// accepts the next connection of its own user.
TEST_F(UdSocketTest, PeerOfAnotherUserRefused)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run a peer as another user (nobody)";
    std::string path = dir + "/s";
    LoggedLines lines;
    RecordingUser server, conn;
    ISocket* listener = Create(&server);
    pid_t child = -1;
    int status = -1;
    int own = -1;
    server.onEvent = [&](const SocketEvent& e) {
        if (e.kind == "listen") listener->Accept(&conn);
    };
    SocketScript script(mux);
    script.Then([&] {
        listener->Bind(path.c_str(), 0);
        listener->Listen();
    });
    script.When([&] { return server.Count("bind"); }, [&] {
        // Let the other user reach the file, as a relay widens it for its own peer.
        chmod(dir.c_str(), 0755);
        chmod(path.c_str(), 0666);
        child = fork();
        if (child == 0) {
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
            int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un sa{};
            sa.sun_family = AF_UNIX;
            snprintf(sa.sun_path, sizeof(sa.sun_path), "%s", path.c_str());
            if (connect(fd, (sockaddr*)&sa, sizeof(sa)) != 0) _exit(3);
            char c;
            _exit(recv(fd, &c, 1, 0) == 0 ? 0 : 4);  // closed by the listener
        }
    });
    script.When([&] { return waitpid(child, &status, WNOHANG) == child; }, [&] { own = Keep(RawUnixConnect(path)); });
    script.When([&] { return conn.Count("accept"); }, [&] {
        sockets.push_back(conn.events[0].socket);
        conn.events[0].socket->Shutdown();
        listener->Shutdown();
    });
    script.When([&] { return server.Count("shutdown") && conn.Count("shutdown"); }, [] {});
    ASSERT_TRUE(script.Run());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the other user's connection was closed unanswered";
    EXPECT_EQ(server.Count("listen"), 1) << "only the own user's connection is announced";
    bool logged = false;
    for (const std::string& l : lines.Take()) logged |= l.find("peer of user 65534") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST(UdSocketDeathTest, ProgrammingErrorsAssert)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    auto run = [](std::function<void(ISocket*)> f) {
        IoMux* mux = IoMux::Create(false, 0, false);
        UDSocketProvider provider;
        RecordingUser user;
        f(provider.CreateSocket(mux, &user, nullptr, false, nullptr));
    };
    EXPECT_DEATH(run([](ISocket* s) { s->Bind("", 0); }), "UDSocket::Bind called with empty address");
    EXPECT_DEATH(run([](ISocket* s) { s->Listen(); }), "UDSocket::Listen socketStatus need to be SST_BIND_DONE!");
    EXPECT_DEATH(run([](ISocket* s) {
                     char b[1];
                     s->Recv(b, 1, false);
                     s->Recv(b, 1, false);
                 }),
                 "ERROR: UDSocket::Recv called with an already set receive buffer");
    EXPECT_DEATH(run([](ISocket* s) {
                     s->Connect("/nonexistent/x", nullptr);
                     delete s;
                 }),
                 "UDSocket::~UDSocket deleted without waiting for SocketShutdown");
}

}  // namespace
