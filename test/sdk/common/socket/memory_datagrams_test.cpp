// The in-memory datagram sockets keep the UDP socket's contract: binds (a taken port answers 0),
// datagrams with the sender's address from a later pass and cut to the buffer, drops the test
// asks for, and a close that returns the lent buffer before SocketShutdown.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "test/sdk/common/socket/memory_datagrams.h"
#include "test/sdk/common/socket/socket_test_util.h"

namespace {

const byte kAddrA[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 127, 0, 0, 2};
const byte kAddrB[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 127, 0, 0, 3};

class MemoryDatagramsTest : public LoopTest {
protected:
    MemoryNetwork net;
    MemoryDatagramProvider provider{&net};
    RecordingUser ua, ub, uc;
};

TEST_F(MemoryDatagramsTest, BindSendReceiveDropAndClose)
{
    std::unique_ptr<ISocket> a(provider.CreateSocket(mux, &ua, nullptr, false, nullptr));
    std::unique_ptr<ISocket> b(provider.CreateSocket(mux, &ub, nullptr, false, nullptr));
    std::unique_ptr<ISocket> c(provider.CreateSocket(mux, &uc, nullptr, false, nullptr));
    char bufB[4], bufA[16];
    net.pass = [](const MemoryDatagram& d) { return d.data[0] != 'x'; };
    SocketScript script(mux);
    script.Then([&] {
        ua.calls.Call([&] {
            ub.calls.Call([&] {
                a->Bind("127.0.0.2", 0);
                b->Bind("127.0.0.3", 5000);
                b->Recv(bufB, sizeof bufB, true);
            });
        });
    });
    script.When([&] { return ua.Count("bind") && ub.Count("bind"); }, [&] {
        c->Bind("127.0.0.3", 5000);  // taken
        ua.calls.Call([&] {
            ub.calls.Call([&] {
                a->SendTo("xdropped", 8, kAddrB, 5000);
                a->SendTo("hello", 5, kAddrB, 5000);
                a->SendTo("nobody", 6, kAddrB, 5001);
            });
        });
    });
    script.When([&] { return ub.Count("recvfrom") && uc.Count("bind"); }, [&] {
        a->Recv(bufA, sizeof bufA, true);
        b->SendTo("back", 4, kAddrA, ua.events[0].port);
    });
    script.When([&] { return ua.Count("recvfrom"); }, [&] {
        b->Recv(bufB, sizeof bufB, true);
        for (ISocket* s : {a.get(), b.get(), c.get()}) s->Shutdown();
    });
    script.When([&] { return ua.Count("shutdown") && ub.Count("shutdown") && uc.Count("shutdown"); }, [] {});
    ASSERT_TRUE(script.Run());
    EXPECT_TRUE(ua.calls.NoneInside());
    EXPECT_TRUE(ub.calls.NoneInside());

    EXPECT_EQ(ua.events[0].text, "127.0.0.2");
    EXPECT_GE(ua.events[0].port, 49152);
    EXPECT_EQ(ub.events[0].port, 5000);
    EXPECT_EQ(uc.events[0].port, 0);
    EXPECT_EQ(ua.Count("send"), 3);  // every send has its result, delivered or not

    const SocketEvent* hello = ub.Last("recvfrom");
    ASSERT_TRUE(hello);
    EXPECT_EQ(std::string((char*)hello->buf, hello->len), "hell");  // cut to the buffer
    EXPECT_EQ(0, memcmp(hello->addr, kAddrA, 16));
    EXPECT_EQ(hello->port, ua.events[0].port);
    EXPECT_EQ(ub.Count("recvfrom"), 1);
    EXPECT_EQ(std::string(bufA, ua.Last("recvfrom")->len), "back");
    EXPECT_EQ(net.delivered, 2u);
    EXPECT_EQ(net.dropped, 2u);  // the refused one and the one to a free port

    // b's second buffer comes back unused, before its shutdown.
    std::vector<std::string> kinds = ub.Kinds();
    ASSERT_GE(kinds.size(), 2u);
    EXPECT_EQ(kinds[kinds.size() - 2], "canceled");
    EXPECT_EQ(ub.Last("canceled")->buf, bufB);
}

}  // namespace
