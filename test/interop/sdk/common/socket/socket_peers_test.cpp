// Our UDP, TCP and Unix-domain sockets against outside peers on loopback: Python's socket
// module (which also reads the traffic class off each datagram) and socat.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>

#include "sdk/common/socket/tcpsocket_provider.h"
#include "sdk/common/socket/udpsocket_provider.h"
#include "sdk/common/socket/udsocket_provider.h"
#include "test/sdk/common/socket/raw_socket_peer.h"
#include "test/sdk/common/socket/socket_test_util.h"

namespace {

// A peer program started through the shell; its standard output is readable line by line.
class Peer {
public:
    explicit Peer(const std::string& command)
    {
        int out[2];
        if (pipe(out) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            // Our loop thread blocks SIGPIPE; the peer starts with the default mask.
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), (char*)nullptr);
            _exit(127);
        }
        close(out[1]);
        output = fdopen(out[0], "r");
    }
    ~Peer()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (output) fclose(output);
    }
    std::string Line()
    {
        char buf[256] = "";
        if (!output || !fgets(buf, sizeof(buf), output)) return "";
        std::string s(buf);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
        return s;
    }
    // Exit status once it has ended by itself, -1 while it runs.
    int Ended()
    {
        int status;
        if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        }
        return -1;
    }

    pid_t pid = -1;
    FILE* output = nullptr;
};

const char* udpEcho = R"PY(
import socket, sys
v6 = sys.argv[1] == '6'
s = socket.socket(socket.AF_INET6 if v6 else socket.AF_INET, socket.SOCK_DGRAM)
s.bind(('::1' if v6 else '127.0.0.1', 0))
if v6: s.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_RECVTCLASS, 1)
else: s.setsockopt(socket.IPPROTO_IP, socket.IP_RECVTOS, 1)
print(s.getsockname()[1], flush=True)
while True:
    data, anc, flags, addr = s.recvmsg(65536, 64)
    tc = -1
    for level, kind, d in anc:
        tc = d[0] if len(d) == 1 else int.from_bytes(d[:4], 'little')
    s.sendto(b'%d:' % tc + data, addr)
)PY";

std::string Python(const char* script, const std::string& args)
{
    std::string quoted;
    for (const char* p = script; *p; p++) {
        if (*p == '\'') quoted += "'\\''";
        else quoted += *p;
    }
    return "python3 -c '" + quoted + "' " + args;
}

u16 FreePort(bool ipv6)
{
    int fd = RawTcpListen(ipv6);
    u16 port = RawLocalPort(fd);
    close(fd);
    return port;
}

class SocketPeersTest : public LoopTest {
protected:
    void TearDown() override
    {
        ExpectLoopIdle();
        for (ISocket* s : sockets) delete s;
        LoopTest::TearDown();
    }
    void Reset()
    {
        ExpectLoopIdle();
        for (ISocket* s : sockets) delete s;
        sockets.clear();
        delete mux;
        mux = IoMux::Create(false, 0, false);
    }
    ISocket* Create(ISocketProvider* p, RecordingUser* user, bool ipv6 = false)
    {
        ISocket* s = p->CreateSocket(mux, user, nullptr, ipv6, nullptr);
        sockets.push_back(s);
        return s;
    }
    std::vector<ISocket*> sockets;
};

// Datagrams to Python and back; Python reads the traffic class each one carried: 184 at open,
// then what SetQoS asked for.
TEST_F(SocketPeersTest, UdpWithPythonAndTrafficClassOnTheWire)
{
    for (bool ipv6 : {false, true}) {
        SCOPED_TRACE(ipv6 ? "IPv6" : "IPv4");
        Peer python(Python(udpEcho, ipv6 ? "6" : "4"));
        int port = atoi(python.Line().c_str());
        ASSERT_GT(port, 0);
        UDPSocketProvider provider;
        RecordingUser user;
        ISocket* s = Create(&provider, &user, ipv6);
        static const byte v4[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 127, 0, 0, 1};
        static const byte v6[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
        const int classes[] = {-1, 1, 2, 3};
        std::vector<std::string> echoes;
        char buf[2048];
        size_t next = 0;
        auto sendNext = [&] {
            if (classes[next] >= 0) s->SetQoS(classes[next]);
            s->Recv(buf, sizeof(buf), false);
            std::string payload = "datagram " + std::to_string(next);
            s->SendTo(payload.data(), payload.size(), ipv6 ? v6 : v4, (u16)port);
        };
        user.onEvent = [&](const SocketEvent& e) {
            if (e.kind == "bind") sendNext();
            if (e.kind != "recvfrom") return;
            echoes.emplace_back((char*)e.buf, e.len);
            EXPECT_EQ(e.port, port);
            if (++next < 4) sendNext();
            else s->Shutdown();
        };
        SocketScript script(mux);
        script.Then([&] { s->Bind(nullptr, 0); });
        script.When([&] { return user.Count("shutdown"); }, [] {});
        ASSERT_TRUE(script.Run());
        EXPECT_EQ(echoes, (std::vector<std::string>{"184:datagram 0", "136:datagram 1", "184:datagram 2", "104:datagram 3"}));
        Reset();
    }
}

// A megabyte through socat's echo (TCP and Unix-domain), as client, and a stream from a socat
// client into our listener.
TEST_F(SocketPeersTest, StreamsThroughSocat)
{
    char tmpl[] = "/tmp/udsXXXXXX";
    std::string dir = mkdtemp(tmpl);
    std::string data;
    for (int i = 0; i < (1 << 20); i++) data += (char)(i * 7 + (i >> 9));
    struct Case {
        const char* name;
        int kind;  // 0 TCP over IPv4, 1 TCP over IPv6, 2 Unix-domain
    } cases[] = {{"TCP IPv4", 0}, {"TCP IPv6", 1}, {"Unix-domain", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCPSocketProvider tcp;
        UDSocketProvider uds;
        ISocketProvider* provider = c.kind == 2 ? (ISocketProvider*)&uds : (ISocketProvider*)&tcp;
        std::string path = dir + "/echo";
        u16 port = FreePort(c.kind == 1);
        std::string listen = c.kind == 0   ? "TCP4-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr,fork"
                             : c.kind == 1 ? "TCP6-LISTEN:" + std::to_string(port) + ",bind=[::1],reuseaddr,fork"
                                           : "UNIX-LISTEN:" + path + ",fork";
        Peer echo("socat " + listen + " EXEC:cat");  // PIPE can block on itself when we read slower than we write
        std::string address = c.kind == 0   ? "127.0.0.1:" + std::to_string(port)
                              : c.kind == 1 ? "[::1]:" + std::to_string(port)
                                            : path;
        std::vector<char> back(data.size());
        // socat needs a moment before it listens (with fork, a probe costs it nothing).
        for (int i = 0; i < 500; i++) {
            if (c.kind == 2) {
                int probe = RawUnixConnect(path);
                if (probe >= 0) {
                    close(probe);
                    break;
                }
            }
            else {
                int probe = socket(c.kind == 1 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
                sockaddr_storage sa;
                socklen_t len = RawLoopback(c.kind == 1, port, &sa);
                bool up = connect(probe, (sockaddr*)&sa, len) == 0;
                close(probe);
                if (up) break;
            }
            usleep(10000);
        }
        RecordingUser user2;
        ISocket* s = Create(provider, &user2, c.kind == 1);
        user2.onEvent = [&](const SocketEvent& e) {
            if (e.kind == "connect") {
                s->Recv(back.data(), back.size(), false);
                for (size_t at = 0; at < data.size(); at += 100000)
                    s->Send(data.data() + at, std::min<size_t>(100000, data.size() - at));
            }
            if (e.kind == "recv") s->Shutdown();
        };
        SocketScript run(mux, 60);
        run.Then([&] { s->Connect(address.c_str(), nullptr); });
        run.When([&] { return user2.Count("shutdown"); }, [] {});
        bool finished = run.Run();
        for (const SocketEvent& e : user2.events) fprintf(stderr, "event %s %zu\n", e.kind.c_str(), e.len);
        ASSERT_TRUE(finished);
        EXPECT_EQ(user2.Count("send"), 11);
        EXPECT_EQ(user2.Last("shutdown")->reason, SOCKET_SHUTDOWN_NORMAL);
        EXPECT_TRUE(std::string(back.data(), back.size()) == data);
        Reset();
    }
    std::string rm = "rm -rf " + dir;
    (void)!system(rm.c_str());
}

// socat connects to our listeners and writes a file's worth of bytes; they arrive whole and
// the peer's close ends the accepted socket with reason 1.
TEST_F(SocketPeersTest, SocatClientsIntoOurListeners)
{
    char tmpl[] = "/tmp/udsXXXXXX";
    std::string dir = mkdtemp(tmpl);
    std::string file = dir + "/data";
    std::string data;
    for (int i = 0; i < 300000; i++) data += (char)(i * 13 + (i >> 8));
    FILE* f = fopen(file.c_str(), "wb");
    fwrite(data.data(), 1, data.size(), f);
    fclose(f);
    for (int kind = 0; kind < 3; kind++) {
        SCOPED_TRACE(kind);
        TCPSocketProvider tcp;
        UDSocketProvider uds;
        ISocketProvider* provider = kind == 2 ? (ISocketProvider*)&uds : (ISocketProvider*)&tcp;
        std::string path = dir + "/listen";
        RecordingUser server, conn;
        ISocket* listener = Create(provider, &server, kind == 1);
        std::unique_ptr<Peer> client;
        std::string got;
        char buf[4096];
        server.onEvent = [&](const SocketEvent& e) {
            if (e.kind == "listen") listener->Accept(&conn);
            if (e.kind != "bind") return;
            std::string to = kind == 0   ? "TCP4:127.0.0.1:" + std::to_string(e.port)
                             : kind == 1 ? "TCP6:[::1]:" + std::to_string(e.port)
                                         : "UNIX-CONNECT:" + path;
            client = std::make_unique<Peer>("socat -u OPEN:" + file + " " + to);
        };
        conn.onEvent = [&](const SocketEvent& e) {
            if (e.kind == "accept") {
                sockets.push_back(e.socket);
                e.socket->Recv(buf, sizeof(buf), true);
            }
            if (e.kind == "recv") {
                got.append((char*)e.buf, e.len);
                e.socket->Recv(buf, sizeof(buf), true);
            }
            if (e.kind == "shutdown") listener->Shutdown();
        };
        SocketScript script(mux, 60);
        script.Then([&] {
            listener->Bind(kind == 2 ? path.c_str() : kind == 1 ? "::1" : "127.0.0.1", 0);
            listener->Listen();
        });
        script.When([&] { return server.Count("shutdown"); }, [] {});
        ASSERT_TRUE(script.Run());
        EXPECT_EQ(conn.Last("shutdown")->reason, SOCKET_SHUTDOWN_CLOSED_BY_PEER);
        EXPECT_EQ(got.size(), data.size());
        EXPECT_TRUE(got == data);
        Reset();
    }
    std::string rm = "rm -rf " + dir;
    (void)!system(rm.c_str());
}

}  // namespace
