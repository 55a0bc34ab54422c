#include <gtest/gtest.h>

#include <string>

#include "remote_services/messages/video_messages.h"
#include "test/remote_services/messages/message_wire.h"

namespace {

// The proxy's writer and the executor's reader of the video service and its channels, and back
// (the shareable desktops the other way).
TEST(VideoMessagesTest, EachMessageComesBackAsItWasWritten)
{
    MessageWire w;
    const RemoteInterface I = RemoteInterface::IVideoIo, C = RemoteInterface::IVideoIoChannel,
                          U = RemoteInterface::UVideoIo;
    struct Row {
        std::string text;
        const char* expected;
    } rows[] = {
        {w.RoundTrip(I, remote_mt::StartVideoDevice, RemoteStartVideoDevice{"cam-1", 1280, 720, 1}),
         R"({"inf":"IVideoIo","mt":"StartVideoDevice","deviceId":"cam-1","width":1280,"height":720,"deviceMode":1})"},
        {w.RoundTrip(I, remote_mt::StopDevice, RemoteDeviceOf{"cam-1"}),
         R"({"inf":"IVideoIo","mt":"StopDevice","deviceId":"cam-1"})"},
        {w.RoundTrip(I, remote_mt::ShareApplication, RemoteApplicationOf{7}),
         R"({"inf":"IVideoIo","mt":"ShareApplication","id":7})"},
        {w.RoundTrip(I, remote_mt::CreateChannel, RemoteChannelOf{1, 0}),
         R"({"inf":"IVideoIo","mt":"CreateChannel","id":1,"callId":0})"},
        {w.RoundTrip(C, remote_mt::Initialize, RemoteInitializeVideoChannel{1, 0, "ch-9", 50, 2}),
         R"({"inf":"IVideoIoChannel","mt":"Initialize","id":1,"callId":0,"channelId":"ch-9","coder":50,"connType":2})"},
        {w.RoundTrip(U, remote_mt::AddAppSharingApplication,
                     RemoteSharedApplication{3, "Screen 1 (local PC)", nullptr, "aWNvbg==", "", true}),
         R"j({"inf":"UVideoIo","mt":"AddAppSharingApplication","id":3,"name":"Screen 1 (local PC)","icon":"aWNvbg==","thumbnail":"","isDesktop":true})j"},
        {w.RoundTrip(U, remote_mt::RemoveAppSharingApplication, RemoteApplicationOf{3}),
         R"({"inf":"UVideoIo","mt":"RemoveAppSharingApplication","id":3})"},
        {w.RoundTrip(U, remote_mt::MediaIoDeviceFailed, RemoteDeviceOf{"cam-1"}),
         R"({"inf":"UVideoIo","mt":"MediaIoDeviceFailed","deviceId":"cam-1"})"},
    };
    for (const Row& r : rows) EXPECT_EQ(r.text, r.expected);
}

TEST(VideoMessagesTest, MissingOrWrongTypedMembers)
{
    MessageWire w;
    // A desktop is found again by its number: without one (or with a text) it is refused.
    RemoteSharedApplication add;
    EXPECT_FALSE(w.Read(R"({"mt":"AddAppSharingApplication","name":"Screen"})", &add));
    EXPECT_FALSE(w.Read(R"({"mt":"AddAppSharingApplication","id":"3"})", &add));
    EXPECT_TRUE(w.Read(R"({"id":0,"isDesktop":1})", &add));
    EXPECT_FALSE(add.isDesktop);
    EXPECT_EQ(add.name, nullptr);

    RemoteStartVideoDevice start{"x", 1, 2, 3};
    EXPECT_TRUE(w.Read(R"({"deviceId":"cam","width":"640"})", &start));
    EXPECT_STREQ(start.deviceId, "cam");
    EXPECT_EQ(start.width, 0);
    EXPECT_EQ(start.deviceMode, 0);
}

}  // namespace
