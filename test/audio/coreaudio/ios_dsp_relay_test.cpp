#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "sdk/common/socket/tcpsocket_provider.h"
#include "test/audio/coreaudio/ios_dsp_fixture.h"
#include "test/sdk/common/socket/raw_socket_peer.h"
#include "test/sdk/common/socket/socket_test_util.h"

namespace {

// The relay runs on a real loop with real sockets: the system clock drives it.
class IosDspRelay : public IosDspTest {
protected:
    void SetUp() override
    {
        IosDspTest::SetUp();
        mux->SetClock(nullptr);
        headsets = new FakeHeadsets;
        dsp = static_cast<ios_dsp*>(IAudioPhone::Create(mux, &log, 160, &tcp, headsets));
        dsp->SetUser(&user);
        listener = RawTcpListen(false);
        sockaddr_in sa;
        socklen_t len = sizeof(sa);
        getsockname(listener, (sockaddr*)&sa, &len);
        port = ntohs(sa.sin_port);
    }
    void TearDown() override
    {
        for (int fd : {listener, peer})
            if (fd >= 0) close(fd);
        IosDspTest::TearDown();
    }
    void Connect(u16 to)
    {
        HeadsetAddress a = {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 127, 0, 0, 1}};
        headsets->user->TcpSocketConnect(headsets, a, to);
    }
    bool Accepted()
    {
        if (peer < 0) peer = accept(listener, nullptr, nullptr);
        return peer >= 0;
    }

    TCPSocketProvider tcp;
    int listener = -1;
    int peer = -1;
    u16 port = 0;
};

TEST_F(IosDspRelay, BytesBothWaysThenThePeerLeavesAndTheProviderIsToldAfterASecond)
{
    std::string got;
    SocketScript script(mux);
    script.Then([&] { Connect(port); })
        .When([&] { return Accepted(); }, [&] { headsets->user->TcpSocketSend(headsets, "<hello/>", 8); })
        .When(
            [&] {
                RawDrain(peer, &got);
                return got == "<hello/>";
            },
            [&] { send(peer, "<ack/>", 6, 0); })
        .When([&] { return headsets->received == "<ack/>"; }, [&] {
            close(peer);
            peer = -1;
        })
        .When([&] { return headsets->Count("tcp shutdown") == 1; }, [] {});
    ASSERT_TRUE(script.Run());
    EXPECT_EQ(Logged("TcpSocketSend without"), 0);
    // Without a connection a send is dropped and said so; a shutdown is answered at once.
    headsets->user->TcpSocketSend(headsets, "x", 1);
    EXPECT_EQ(Logged("AUDIO TcpSocketSend without a connection, 1 bytes dropped"), 1);
    headsets->user->TcpSocketShutdown(headsets);
    EXPECT_EQ(headsets->Count("tcp shutdown"), 2);
}

TEST_F(IosDspRelay, ASecondConnectShutsTheFirstConnection)
{
    int second = RawTcpListen(false);
    sockaddr_in sa;
    socklen_t len = sizeof(sa);
    getsockname(second, (sockaddr*)&sa, &len);
    int secondPeer = -1;
    std::string firstGot, secondGot;
    SocketScript script(mux);
    script.Then([&] { Connect(port); })
        .When([&] { return Accepted(); }, [&] { Connect(ntohs(sa.sin_port)); })
        .When([&] { return (secondPeer = secondPeer >= 0 ? secondPeer : accept(second, nullptr, nullptr)) >= 0; },
              [&] { headsets->user->TcpSocketSend(headsets, "2", 1); })
        .When([&] { return !RawDrain(peer, &firstGot); }, [] {})  // the first peer sees its end
        .When(
            [&] {
                RawDrain(secondPeer, &secondGot);
                return secondGot == "2";
            },
            [&] { headsets->user->TcpSocketShutdown(headsets); })
        .When([&] { return !RawDrain(secondPeer, &secondGot); }, [] {})
        .When([&] { return headsets->Count("tcp shutdown") == 1; }, [] {});
    ASSERT_TRUE(script.Run());
    EXPECT_EQ(firstGot, "");
    close(second);
    close(secondPeer);
}

}  // namespace
