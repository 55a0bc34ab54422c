// The session's two tasks on a real loop: a name lookup through the resolver (its backend a
// double, so nothing leaves the machine) and the close of a channel socket woken by one byte
// from a fresh socket on loopback.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "media/session/close_socket.h"
#include "media/session/dns_request.h"
#include "sdk/common/socket/udpsocket_provider.h"
#include "test/sdk/common/dns/dns_test_util.h"
#include "test/sdk/common/loop/loop_fixture.h"
#include "test/sdk/common/loop/loop_test_util.h"

namespace {

class DnsRequestTest : public LoopTest, public UTask {
protected:
    void TaskComplete(ITask* task) override
    {
        DnsRequest* r = static_cast<DnsRequest*>(task);
        results.push_back(std::string(r->name) + " " + (r->address ? r->address : "null") + (r->isIPv6 ? "/6" : ""));
        EXPECT_TRUE(r->done);
        delete r;
        if (results.size() == expected) mux->Shutdown();
    }
    void TaskFailed(ITask*) override { ADD_FAILURE() << "a lookup is answered by TaskComplete"; }

    FakeDnsBackend backend;
    std::vector<std::string> results;
    size_t expected = 0;
};

TEST_F(DnsRequestTest, ResolvedUnknownAndLiteral)
{
    backend.SetHost("pbx.test", {"127.0.0.3"});
    backend.SetHost("pbx6.test", {"::1"});
    IDns* dns = IDns::Create(mux);
    const char* names[] = {"pbx.test", "pbx6.test", "unknown.test", "127.0.0.2"};
    expected = 4;
    for (const char* name : names) (new DnsRequest(name, dns, nullptr, 1000, 0, 5060))->Start(this);
    Watchdog watchdog(mux, 20);
    mux->Run();
    std::sort(results.begin(), results.end());
    EXPECT_EQ(results, (std::vector<std::string>{"127.0.0.2 127.0.0.2", "pbx.test 127.0.0.3", "pbx6.test ::1/6",
                                                 "unknown.test null"}));
    delete dns;
}

class Receiver : public USocket {
public:
    void SocketBindResult(ISocket* s, const char*, u16 localPort) override
    {
        port = localPort;
        s->Recv(buf, sizeof(buf), true);
        if (onBound) onBound();
    }
    void SocketRecvFromResult(ISocket* s, void* data, size_t len, const byte*, u16) override
    {
        got.assign((byte*)data, (byte*)data + len);
        s->Shutdown();
    }
    void SocketShutdown(ISocket*, shutdownReason) override
    {
        shut = true;
        if (onShut) onShut();
    }
    void SocketRecvCanceled(ISocket*, void*) override {}

    byte buf[64];
    u16 port = 0;
    std::vector<byte> got;
    bool shut = false;
    std::function<void()> onBound, onShut;
};

class CloseSocketTest : public LoopTest, public UTask {
protected:
    void TaskComplete(ITask* task) override
    {
        completions++;
        target = static_cast<CloseSocket*>(task)->target;
        if (onComplete) onComplete();
    }
    void TaskFailed(ITask*) override { ADD_FAILURE() << "the close task completes"; }

    int completions = 0;
    std::string target;
    std::function<void()> onComplete;
};

TEST_F(CloseSocketTest, WakesTheChannelSocketWithOneByte)
{
    UDPSocketProvider udp;
    Receiver receiver;
    ISocket* channelSocket = udp.CreateSocket(mux, &receiver, nullptr, false, nullptr);
    receiver.onBound = [&] {
        (new CloseSocket(mux, &udp, false, channelSocket, "127.0.0.2", receiver.port, nullptr))->Start(this);
    };
    channelSocket->Bind("127.0.0.2", 0);
    // The task's socket and the channel socket end in either order.
    auto done = [&] {
        if (receiver.shut && completions) mux->Shutdown();
    };
    receiver.onShut = done;
    onComplete = done;
    Watchdog watchdog(mux, 20);
    mux->Run();
    delete channelSocket;
    EXPECT_EQ(receiver.got, std::vector<byte>{0xcc});
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(target, "127.0.0.2:" + std::to_string(receiver.port));
}

TEST(CloseSocketTarget, IPv6InBrackets)
{
    UDPSocketProvider udp;
    CloseSocket task(nullptr, &udp, true, nullptr, "::1", 5004, nullptr);
    EXPECT_STREQ(task.target, "[::1]:5004");
}

} // namespace
