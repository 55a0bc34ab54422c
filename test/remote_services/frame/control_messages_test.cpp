#include "remote_services/frame/control_messages.h"

#include <gtest/gtest.h>

namespace {

// The control messages of the link and the interface they travel under, as both ends spell them.
TEST(ControlMessages, Names)
{
    EXPECT_STREQ(remoteControlInterface, "StaticVirtualChannel");
    EXPECT_STREQ(remote_mt::hublioDllConnected, "hublioDllConnected");
    EXPECT_STREQ(remote_mt::hublioDllDisconnected, "hublioDllDisconnected");
    EXPECT_STREQ(remote_mt::hublioServerConnected, "hublioServerConnected");
    EXPECT_STREQ(remote_mt::hublioServerDisconnected, "hublioServerDisconnected");
    EXPECT_STREQ(remote_mt::ClosePlugin, "ClosePlugin");
    EXPECT_STREQ(remote_mt::TimerOnTimeout, "TimerOnTimeout");
    EXPECT_STREQ(remote_mt::MTU, "MTU");
}

}  // namespace
