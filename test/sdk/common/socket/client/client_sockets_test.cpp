#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/common/socket/client/client_sockets.h"

namespace {

// Records every reporter call as text.
class FakeReporter : public IClientSockets {
public:
    explicit FakeReporter(std::vector<std::string>* calls) : calls(calls) {}
    ~FakeReporter() override { calls->push_back("deleted"); }
    void StartActivityTimer(unsigned ms) override { calls->push_back("timer " + std::to_string(ms)); }
    void CancelActivityTimer() override { calls->push_back("cancel"); }
    void SocketsActive(bool a) override { calls->push_back(a ? "active" : "inactive"); }
    void CommunicationActive(bool a) override { calls->push_back(a ? "communication" : "no communication"); }
    void MulticastReceiveActive(bool a) override { calls->push_back(a ? "multicast" : "no multicast"); }
    std::vector<std::string>* calls;
};

struct Counter {
    Counter()
    {
        sockets.reporter = new FakeReporter(&calls);
        sockets.providers = 1;
    }
    std::vector<std::string> Take()
    {
        std::vector<std::string> t;
        t.swap(calls);
        return t;
    }
    std::vector<std::string> calls;
    ClientSockets sockets;
};

using Calls = std::vector<std::string>;

TEST(ClientSockets, ReceiversStartAndEndCommunication)
{
    Counter c;
    c.sockets.ReceiverStart();
    EXPECT_EQ(c.Take(), (Calls{"communication", "active"}));
    c.sockets.ReceiverStart();
    c.sockets.ReceiverStop();
    EXPECT_EQ(c.Take(), Calls{});
    c.sockets.ReceiverStop();
    EXPECT_EQ(c.Take(), (Calls{"no communication", "inactive"}));
    c.sockets.MulticastReceiverStart();
    c.sockets.MulticastReceiverStart();
    c.sockets.MulticastReceiverStop();
    c.sockets.MulticastReceiverStop();
    EXPECT_EQ(c.Take(), (Calls{"multicast", "no multicast"}));
    c.sockets.ProviderDeleted();
    EXPECT_EQ(c.Take(), Calls{"deleted"});
    EXPECT_EQ(c.sockets.reporter, nullptr);
}

// TCP activity keeps sockets active for three ticks after the last receive; every receive sets
// the countdown back to three.
TEST(ClientSockets, ActivityCountdown)
{
    Counter c;
    c.sockets.SocketActivity();
    EXPECT_EQ(c.Take(), (Calls{"active", "timer 1000"}));
    c.sockets.SocketActivity();
    EXPECT_EQ(c.Take(), Calls{});
    c.sockets.ActivityTimeout();
    c.sockets.SocketActivity();  // back to three, the running timer goes on
    c.sockets.ActivityTimeout();
    c.sockets.ActivityTimeout();
    EXPECT_EQ(c.Take(), (Calls{"timer 1000", "timer 1000", "timer 1000"}));
    c.sockets.ActivityTimeout();
    EXPECT_EQ(c.Take(), Calls{"inactive"});
    c.sockets.ActivityTimeout();
    EXPECT_EQ(c.Take(), Calls{}) << "a late tick does nothing";
    c.sockets.ProviderDeleted();
}

TEST(ClientSockets, ReceiverKeepsSocketsActiveThroughCountdown)
{
    Counter c;
    c.sockets.ReceiverStart();
    c.Take();
    c.sockets.SocketActivity();
    EXPECT_EQ(c.Take(), Calls{"timer 1000"});
    c.sockets.ReceiverStop();
    EXPECT_EQ(c.Take(), Calls{"no communication"}) << "the countdown still runs";
    c.sockets.ActivityTimeout();
    c.sockets.ActivityTimeout();
    c.sockets.ActivityTimeout();
    EXPECT_EQ(c.Take(), (Calls{"timer 1000", "timer 1000", "inactive"}));
    c.sockets.ProviderDeleted();
}

TEST(ClientSockets, LastProviderStopsRunningCountdown)
{
    Counter c;
    c.sockets.providers = 2;
    c.sockets.SocketActivity();
    c.Take();
    c.sockets.ProviderDeleted();
    EXPECT_EQ(c.Take(), Calls{});
    c.sockets.ProviderDeleted();
    EXPECT_EQ(c.Take(), (Calls{"cancel", "inactive", "deleted"}));
    EXPECT_EQ(c.sockets.countdown, 0);
}

}  // namespace
