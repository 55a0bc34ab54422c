#include <gtest/gtest.h>

#include <string>

#include "remote_services/messages/session_messages.h"
#include "test/remote_services/messages/message_wire.h"

namespace {

// The in-session role's calls as the instance writes them for the remote client and reads them
// from the relay, and the client's piece size.
TEST(SessionMessagesTest, EachMessageComesBackAsItWasWritten)
{
    MessageWire w;
    const RemoteInterface S = RemoteInterface::ISignalingRemote, C = RemoteInterface::StaticVirtualChannel;
    struct Row {
        std::string text;
        const char* expected;
    } rows[] = {
        {w.RoundTrip(S, remote_mt::CreateCall, RemoteCallOf{0}),
         R"({"inf":"ISignalingRemote","mt":"CreateCall","callId":0})"},
        {w.RoundTrip(S, remote_mt::DeleteCall, RemoteCallOf{12}),
         R"({"inf":"ISignalingRemote","mt":"DeleteCall","callId":12})"},
        {w.RoundTrip(C, remote_mt::MTU, RemoteMtu{1200}), R"({"inf":"StaticVirtualChannel","mt":"MTU","value":1200})"},
    };
    for (const Row& r : rows) EXPECT_EQ(r.text, r.expected);
}

TEST(SessionMessagesTest, MissingOrWrongTypedMembers)
{
    MessageWire w;
    // A deletion without its call, and a piece size that is no number, change nothing.
    RemoteCallOf call;
    EXPECT_FALSE(w.Read(R"({"inf":"ISignalingRemote","mt":"DeleteCall"})", &call));
    EXPECT_FALSE(w.Read(R"({"inf":"ISignalingRemote","mt":"DeleteCall","callId":"1"})", &call));
    RemoteMtu mtu;
    EXPECT_FALSE(w.Read(R"({"inf":"StaticVirtualChannel","mt":"MTU","value":"1200"})", &mtu));
    EXPECT_TRUE(w.Read(R"({"inf":"StaticVirtualChannel","mt":"MTU","value":-1})", &mtu));
    EXPECT_EQ(mtu.value, -1);
}

}  // namespace
