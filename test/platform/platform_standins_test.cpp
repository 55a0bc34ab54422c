#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "platform/app_bridge/app_delegate_testing.h"
#include "platform/app_bridge/ios_bridge.h"
#include "platform/interfaces/interfaces_testing.h"
#include "platform/main_queue/main_queue.h"
#include "test/platform/interface_addresses.h"

namespace {

TEST(PlatformInterfaces, RealSimulatedAndFailing)
{
    std::vector<std::string> real = Addresses();
    EXPECT_NE(std::find(real.begin(), real.end(), "lo 127.0.0.1"), real.end());
    PlatformSetInterfaces({{"en0", "192.0.2.7"}, {"en0", "2001:db8::7"}});
    EXPECT_EQ(Addresses(), (std::vector<std::string>{"en0 192.0.2.7", "en0 2001:db8::7"}));
    PlatformFailInterfaces();
    ifaddrs* list = nullptr;
    EXPECT_EQ(PlatformGetInterfaces(&list), -1);
    EXPECT_EQ(errno, ENOMEM);
    PlatformUseRealInterfaces();
    EXPECT_EQ(Addresses(), real);
}

// Calls from several threads reach the main thread in each thread's order, only when it drains.
TEST(PlatformMainQueue, CommunicationCallsReachTheDelegateInOrder)
{
    PlatformMainQueueDrain();
    PlatformAppDelegateTakeCalls();
    std::thread other([] {
        for (int i = 0; i < 100; i++) {
            ios_communication_start();
            ios_communication_end();
        }
    });
    other.join();
    EXPECT_TRUE(PlatformAppDelegateCalls().empty()) << "nothing runs before the main thread drains";
    EXPECT_EQ(PlatformMainQueuePending(), 200u);
    EXPECT_EQ(PlatformMainQueueDrain(), 200u);
    std::vector<std::string> calls = PlatformAppDelegateTakeCalls();
    ASSERT_EQ(calls.size(), 200u);
    for (size_t i = 0; i < calls.size(); i++) EXPECT_EQ(calls[i], i % 2 ? "onCommunicationEnd_:" : "onCommunicationStart_:");
}

}  // namespace
