#pragma once
// Datagram sockets inside the test's process: a socket bound to an address and port of a
// MemoryNetwork receives what the network's other sockets send there, from a later pass of its
// loop, with the sender's address and port. Code written for the UDP provider runs over it
// without the machine's network; the test sees every datagram and may drop it. Results and the
// close follow the UDP socket's rules (PostedCalls): one SocketSendResult per send, a failed
// bind answers port 0, the lent buffer comes back before SocketShutdown.
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "sdk/common/loop/posted_calls.h"
#include "sdk/common/socket/socket.h"
#include "sdk/common/text/str_ip.h"

struct MemoryDatagram {
    str::ip_addr from, to;
    u16 fromPort, toPort;
    std::vector<byte> data;
};

class MemoryDatagramSocket;

class MemoryNetwork {
public:
    // Asked for every datagram sent; false drops it. Lets every one through when empty.
    std::function<bool(const MemoryDatagram&)> pass;
    size_t delivered = 0, dropped = 0;

private:
    friend class MemoryDatagramSocket;
    using Key = std::pair<std::vector<byte>, u16>;
    static Key KeyOf(const byte* addr, u16 port) { return {std::vector<byte>(addr, addr + 16), port}; }
    std::map<Key, MemoryDatagramSocket*> bound;
};

class MemoryDatagramSocket final : public ISocket, private UPostedCalls {
public:
    MemoryDatagramSocket(IoMux* loop, USocket* user, MemoryNetwork* net)
        : user(user), net(net), posts(loop, this, {"MemoryDatagramSocket", this, nullptr, 0})
    {
    }
    ~MemoryDatagramSocket() override { Unbind(); }

    // Only unconnected use is simulated.
    void Connect(const char*, const char*) override
    {
        reason = SOCKET_SHUTDOWN_CONNECT_FAILED;
        Shutdown();
    }
    void Bind(const char* localAddr, u16 localPort) override
    {
        if (posts.CloseInsteadOfStart()) return;
        const char* end = nullptr;
        u16 prefix = 0;
        address = str::text_to_ip(localAddr ? localAddr : "::", &end, &prefix);
        Unbind();
        // Port 0: the first free one of the ephemeral range.
        u32 first = localPort ? localPort : 49152u, last = localPort ? localPort : 65535u;
        for (u32 p = first; p <= last && !port; p++)
            if (!net->bound.count(MemoryNetwork::KeyOf(address.b, (u16)p))) port = (u16)p;
        if (port) net->bound[MemoryNetwork::KeyOf(address.b, port)] = this;
        posts.Post(BIND_RESULT);
    }
    void GetLocalAddress(char* buf, unsigned size, u16* p) override
    {
        str::ip_to_text(buf, size, address.b, false);
        *p = port;
    }
    void Listen() override {}
    void Accept(USocket*) override {}
    void Shutdown() override { posts.Request(); }
    void Send(const void*, size_t) override { posts.Post(SEND_RESULT); }
    void SendTo(const void* buf, size_t len, const byte* addr, u16 toPort) override
    {
        posts.Post(SEND_RESULT);
        if (!posts.Open() || !port) return;
        MemoryDatagram d{address, {}, port, toPort, std::vector<byte>((const byte*)buf, (const byte*)buf + len)};
        memcpy(d.to.b, addr, 16);
        auto to = net->bound.find(MemoryNetwork::KeyOf(addr, toPort));
        if (to == net->bound.end() || !to->second->posts.Open() || (net->pass && !net->pass(d))) {
            net->dropped++;
            return;
        }
        net->delivered++;
        to->second->queue.push_back(std::move(d));
        to->second->posts.Post(RECEIVE);
    }
    void Recv(void* buf, size_t len, bool) override
    {
        recvBuf = buf;
        recvSize = len;
        if (posts.Open() && !queue.empty()) posts.Post(RECEIVE);
    }
    void SetUser(USocket* u, bool*, char**, char**) override { user = u; }

private:
    enum : unsigned { BIND_RESULT, SEND_RESULT, RECEIVE };

    void PostedCall(unsigned call) override
    {
        if (call == SEND_RESULT) user->SocketSendResult(this);
        if (call == BIND_RESULT) {
            char text[64];
            str::ip_to_text(text, sizeof text, address.b, false);
            user->SocketBindResult(this, text, port);
        }
        if (call != RECEIVE || !recvBuf || queue.empty() || !posts.Open()) return;
        MemoryDatagram d = std::move(queue.front());
        queue.pop_front();
        size_t n = d.data.size() < recvSize ? d.data.size() : recvSize;
        void* buf = recvBuf;
        recvBuf = nullptr;
        memcpy(buf, d.data.data(), n);
        user->SocketRecvFromResult(this, buf, n, d.from.b, d.fromPort);
    }
    void FinalClose() override
    {
        Unbind();
        queue.clear();
        if (void* buf = recvBuf) {
            recvBuf = nullptr;
            user->SocketRecvCanceled(this, buf);
        }
        user->SocketShutdown(this, reason);
    }
    void Unbind()
    {
        if (port) net->bound.erase(MemoryNetwork::KeyOf(address.b, port));
        port = 0;
    }

    USocket* user;
    MemoryNetwork* net;
    str::ip_addr address{};
    u16 port = 0;
    shutdownReason reason = SOCKET_SHUTDOWN_NORMAL;
    void* recvBuf = nullptr;
    size_t recvSize = 0;
    std::deque<MemoryDatagram> queue;
    PostedCalls posts;
};

// The UDP provider's stand-in: every socket it makes lives on net.
class MemoryDatagramProvider final : public ISocketProvider {
public:
    explicit MemoryDatagramProvider(MemoryNetwork* net) : net(net) {}
    ISocketContext* CreateSocketContext(IInstanceLog*) override { return nullptr; }
    ISocket* CreateSocket(IoMux* iomux, USocket* user, IInstanceLog*, bool, ISocketContext*) override
    {
        return new MemoryDatagramSocket(iomux, user, net);
    }

private:
    MemoryNetwork* net;
};
