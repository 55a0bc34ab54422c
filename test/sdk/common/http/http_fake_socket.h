#pragma once
// A socket double for the HTTP client: no descriptor, every outcome posted to the loop like a
// real socket's. The test feeds the peer's bytes, reads what the client sent, and ends the
// connection. Shared by the client tests and its fuzz target.
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "sdk/common/loop/iomux.h"
#include "sdk/common/socket/socket.h"

class FakeSocket : public ISocket, public UIoExec {
public:
    FakeSocket(IoMux* iomux, USocket* user) : iomux(iomux), user(user) {}
    ~FakeSocket() override {}

    void Connect(const char* addr, const char* name) override
    {
        address = addr;
        serverName = name ? name : "";
        if (connects) connects->push_back(address + " " + serverName);
        if (refuse) Post([this] { Close(SOCKET_SHUTDOWN_CONNECTION_REFUSED); });
        else Post([this] { user->SocketConnectComplete(this); });
    }
    void Bind(const char*, u16) override {}
    void Listen() override {}
    void Accept(USocket*) override {}
    void Shutdown() override
    {
        Post([this] { Close(SOCKET_SHUTDOWN_NORMAL); });
    }
    void Send(const void* buf, size_t len) override
    {
        if (closed) return;
        sent.append((const char*)buf, len);
        if (holdSendResults) heldSendResults++;
        else PostSendResult();
    }
    void Recv(void* buf, size_t len, bool partial) override
    {
        recvBuf = (byte*)buf;
        recvLen = len;
        recvPartial = partial;
        Post([this] { Deliver(); });
    }
    void SetUser(USocket* u, bool*, char**, char**) override { user = u; }

    // The peer's bytes, delivered to pending and later receives.
    void Feed(const std::string& bytes)
    {
        input += bytes;
        Post([this] { Deliver(); });
    }
    // The peer closes once the fed bytes are read.
    void PeerClose()
    {
        peerClosed = true;
        Post([this] { Deliver(); });
    }
    bool RecvPending() const { return recvBuf != nullptr; }
    // Fed bytes that no receive has taken yet.
    const std::string& Unread() const { return input; }
    // The results of the Sends held while holdSendResults was set, and no holding any more.
    void ReleaseSendResults()
    {
        holdSendResults = false;
        for (; heldSendResults; heldSendResults--) PostSendResult();
    }

    std::string address;
    std::string serverName;
    std::string sent;
    bool refuse = false;
    bool closed = false;
    bool holdSendResults = false;  // the bytes are taken, their results wait for ReleaseSendResults
    std::vector<std::string>* connects = nullptr;  // "address serverName" of every Connect

private:
    void PostSendResult()
    {
        Post([this] {
            if (!closed) user->SocketSendResult(this);
        });
    }
    void Deliver()
    {
        if (closed || !recvBuf) return;
        if (!input.empty() && (recvPartial || input.size() >= recvLen)) {
            size_t n = input.size() < recvLen ? input.size() : recvLen;
            byte* buf = recvBuf;
            recvBuf = nullptr;
            memcpy(buf, input.data(), n);
            input.erase(0, n);
            user->SocketRecvResult(this, buf, n);
            return;
        }
        if (peerClosed) Close(SOCKET_SHUTDOWN_CLOSED_BY_PEER);
    }
    void Close(shutdownReason reason)
    {
        if (closed) return;
        closed = true;
        recvBuf = nullptr;
        user->SocketShutdown(this, reason);
    }
    void Post(std::function<void()> f)
    {
        calls.push_back(std::move(f));
        iomux->PostExec(this, nullptr);
    }
    void IoExec(void*) override
    {
        std::function<void()> f = std::move(calls.front());
        calls.pop_front();
        f();
    }

    IoMux* iomux;
    USocket* user;
    std::string input;
    bool peerClosed = false;
    byte* recvBuf = nullptr;
    size_t recvLen = 0;
    bool recvPartial = false;
    int heldSendResults = 0;
    std::deque<std::function<void()>> calls;
};

// Makes FakeSockets and keeps the last one for the test (the client deletes them).
class FakeSocketProvider : public ISocketProvider {
public:
    ISocketContext* CreateSocketContext(IInstanceLog*) override { return nullptr; }
    ISocket* CreateSocket(IoMux* iomux, USocket* user, IInstanceLog*, bool ipv6, ISocketContext*) override
    {
        last = new FakeSocket(iomux, user);
        last->refuse = refuse;
        last->connects = &connects;
        created++;
        lastIPv6 = ipv6;
        return last;
    }
    FakeSocket* last = nullptr;
    int created = 0;
    bool lastIPv6 = false;
    bool refuse = false;
    std::vector<std::string> connects;
};
