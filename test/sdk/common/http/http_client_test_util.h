#pragma once
// Doubles of the HTTP client tests: a loopback server whose connections a test scripts on a
// thread with plain blocking sockets, and a client user that records every callback and runs
// the test's reaction to it on the loop.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/proxy/proxy_settings_testing.h"
#include "sdk/common/http/http_client.h"
#include "sdk/common/loop/iomux.h"
#include "sdk/common/socket/tcpsocket_provider.h"
#include "test/sdk/common/loop/loop_test_util.h"
#include "test/sdk/common/loop/no_result_inside_call.h"
#include "test/sdk/common/socket/raw_socket_peer.h"
#include "test/sdk/common/socket/socket_test_util.h"

// One accepted connection, read and written blocking (reads give up after 10 s).
class ServerConn {
public:
    explicit ServerConn(int fd) : fd(fd)
    {
        timeval tv{10, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    }
    ~ServerConn() { Close(); }
    // Up to and including the empty line; "" when the connection ended first.
    std::string ReadHead()
    {
        std::string head;
        char c;
        while (head.size() < 4 || head.compare(head.size() - 4, 4, "\r\n\r\n") != 0) {
            if (recv(fd, &c, 1, 0) != 1) return "";
            head += c;
        }
        return head;
    }
    std::string ReadN(size_t n)
    {
        std::string data(n, 0);
        size_t got = 0;
        while (got < n) {
            ssize_t r = recv(fd, data.data() + got, n - got, 0);
            if (r <= 0) break;
            got += (size_t)r;
        }
        data.resize(got);
        return data;
    }
    // Raw bytes up to and including the text.
    std::string ReadUntil(const std::string& end)
    {
        std::string data;
        char c;
        while (data.size() < end.size() || data.compare(data.size() - end.size(), end.size(), end) != 0) {
            if (recv(fd, &c, 1, 0) != 1) break;
            data += c;
        }
        return data;
    }
    // The head and the body its Content-Length announces.
    std::string ReadRequest()
    {
        std::string head = ReadHead();
        size_t at = head.find("Content-Length: ");
        if (at == std::string::npos) return head;
        return head + ReadN(std::stoul(head.substr(at + 16)));
    }
    void Write(const std::string& data)
    {
        if (fd >= 0) send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    }
    // Each piece in its own segment.
    void WritePieces(const std::vector<std::string>& pieces)
    {
        for (const std::string& p : pieces) {
            Write(p);
            usleep(3000);
        }
    }
    // True when the peer closed (or nothing came) within ms.
    bool WaitClosed(int ms = 5000)
    {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) return false;
        char c;
        return recv(fd, &c, 1, MSG_PEEK) == 0;
    }
    void Close()
    {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    int fd;
};

// Accepts connections on loopback and hands each to the script, one after another, on its own
// thread. The script runs for every connection until it returns false or the server stops.
class ScriptedServer {
public:
    using Script = std::function<bool(ServerConn& conn, int index)>;
    explicit ScriptedServer(Script script, bool ipv6 = false) : script(std::move(script))
    {
        listener = RawTcpListen(ipv6);
        port = RawLocalPort(listener);
        thread = std::thread([this] { Loop(); });
    }
    ~ScriptedServer()
    {
        stop = true;
        thread.join();
        close(listener);
    }
    int Accepted() const { return accepted; }

    u16 port;

private:
    void Loop()
    {
        while (!stop) {
            pollfd p{listener, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            int fd = accept(listener, nullptr, nullptr);
            if (fd < 0) continue;
            int flags = fcntl(fd, F_GETFL);
            fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
            ServerConn conn(fd);
            if (!script(conn, accepted++)) break;
        }
    }
    Script script;
    int listener;
    std::atomic<bool> stop{false};
    std::atomic<int> accepted{0};
    std::thread thread;
};

// Records the client's callbacks as short texts and runs the test's reactions.
class HttpUser : public UHTTPClient {
public:
    void HTTPClientConnectComplete(IHTTPClient* c) override
    {
        events.push_back("connect");
        calls.Result(events.back());
        if (onConnect) onConnect(c);
    }
    void HTTPClientShutdown(IHTTPClient* c, int reason) override
    {
        events.push_back(std::string("shutdown ") + HTTPShutdownReasonName(reason));
        calls.Result(events.back());
        shutdownReason = reason;
        if (onShutdown) onShutdown(c);
    }
    void HTTPClientSendResult(IHTTPClient* c) override
    {
        events.push_back("send");
        calls.Result(events.back());
        sendResults++;
        if (onSend) onSend(c);
    }
    void HTTPClientRecvResult(IHTTPClient* c, byte* buf, size_t len, bool complete) override
    {
        events.push_back("recv " + std::to_string(len) + (complete ? " complete" : ""));
        calls.Result(events.back());
        body.append((const char*)buf, len);
        if (onRecv) onRecv(c, buf, complete);
    }
    void HTTPClientRecvCanceled(IHTTPClient* c, byte* buf) override
    {
        events.push_back("canceled");
        calls.Result(events.back());
        if (onCanceled) onCanceled(c);
    }
    void HTTPClientRequestComplete(IHTTPClient* c) override
    {
        events.push_back("complete " + std::to_string(c->GetResponseCode()) + " class " +
                         std::to_string(c->GetHTTPResult()));
        calls.Result(events.back());
        if (onComplete) onComplete(c);
    }
    bool Has(const std::string& e) const
    {
        for (const std::string& x : events)
            if (x == e) return true;
        return false;
    }

    std::vector<std::string> events;
    // The test's own calls into the client go through calls.Call.
    NoResultInsideCall calls;
    std::string body;
    int sendResults = 0;
    int shutdownReason = -1;
    std::function<void(IHTTPClient*)> onConnect, onShutdown, onSend, onComplete, onCanceled;
    std::function<void(IHTTPClient*, byte*, bool)> onRecv;
};

// A loop with one client; Run ends after HTTPClientShutdown (or when the test stops the loop).
class HttpClientFixture : public testing::Test {
protected:
    void SetUp() override
    {
        PlatformSetProxies({});
        mux = IoMux::Create(false, 0, false);
    }
    void TearDown() override
    {
        delete client;
        delete mux;
        PlatformUseEnvironmentProxies();
    }
    // A new loop, client user and no client, for the next case of a table.
    void Fresh()
    {
        delete client;
        client = nullptr;
        delete mux;
        mux = IoMux::Create(false, 0, false);
        user = HttpUser();
    }
    IHTTPClient* Make(IDns* dns = nullptr)
    {
        client = IHTTPClient::Create(mux, &tcp, nullptr, &user, &log, dns, nullptr);
        return client;
    }
    // Connects and runs until the client is offline again.
    void Run(const std::string& url, const char* name = nullptr, const char* pwd = nullptr, int methods = 7)
    {
        if (!client) Make();
        auto chained = user.onShutdown;
        user.onShutdown = [this, chained](IHTTPClient* c) {
            if (chained) chained(c);
            mux->Shutdown();
        };
        Watchdog dog(mux, 20);
        client->Connect(url.c_str(), name, pwd, methods);
        if (user.shutdownReason < 0) mux->Run();
    }
    std::string Url(u16 port, const std::string& path = "/", bool ipv6 = false)
    {
        return std::string("http://") + (ipv6 ? "[::1]" : "127.0.0.1") + ":" + std::to_string(port) + path;
    }
    // A GET on connect, a buffer of size on request complete, shutdown after the last bytes.
    void GetAndRead(size_t size, bool partial = false, const char* path = "/")
    {
        user.onConnect = [path](IHTTPClient* c) {
            c->SetRequestType(0, path, 0, nullptr);
            c->Send(nullptr, 0, true);
        };
        ReadOnComplete(size, partial);
    }
    void ReadOnComplete(size_t size, bool partial = false)
    {
        buffer.resize(size);
        user.onComplete = [this, partial](IHTTPClient* c) { Recv(c, partial); };
        user.onRecv = [this, partial](IHTTPClient* c, byte*, bool complete) {
            if (complete) c->Shutdown();
            else Recv(c, partial);
        };
    }
    // No result may come from inside the call.
    void Recv(IHTTPClient* c, bool partial)
    {
        user.calls.Call([&] { c->Recv(buffer.data(), buffer.size(), partial); });
        EXPECT_TRUE(user.calls.NoneInside()) << "a callback from inside IHTTPClient::Recv";
    }

    IoMux* mux = nullptr;
    TCPSocketProvider tcp;
    TestLog log{0};
    HttpUser user;
    IHTTPClient* client = nullptr;
    std::vector<byte> buffer;
};
