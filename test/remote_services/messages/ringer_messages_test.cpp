#include <gtest/gtest.h>

#include <string>

#include "remote_services/messages/ringer_messages.h"
#include "test/remote_services/messages/message_wire.h"

namespace {

// The proxy's writer and the executor's reader of the ringer and its device list, and back.
TEST(RingerMessagesTest, EachMessageComesBackAsItWasWritten)
{
    MessageWire w;
    const RemoteInterface I = RemoteInterface::IRingerIo, U = RemoteInterface::URingerIo;
    struct Row {
        std::string text;
        const char* expected;
    } rows[] = {
        {w.RoundTrip(I, remote_mt::RingtoneStart, RemoteTonePlay{"ring-1", 2, "Classic"}),
         R"({"inf":"IRingerIo","mt":"RingtoneStart","deviceId":"ring-1","deviceMode":2,"ident":"Classic"})"},
        {w.RoundTrip(I, remote_mt::NotificationTonePlay, RemoteTonePlay{"ring-1", -1, nullptr}),
         R"({"inf":"IRingerIo","mt":"NotificationTonePlay","deviceId":"ring-1","deviceMode":-1})"},
        {w.RoundTrip(I, remote_mt::RingtoneStop, RemoteDeviceOf{"ring \"1\""}),
         R"({"inf":"IRingerIo","mt":"RingtoneStop","deviceId":"ring \"1\""})"},
        {w.RoundTrip(U, remote_mt::RingerIoRingtoneAdded, RemoteToneAdded{"t1", "Tone one", true}),
         R"({"inf":"URingerIo","mt":"RingerIoRingtoneAdded","ident":"t1","title":"Tone one","selected":true})"},
        {w.RoundTrip(U, remote_mt::RingerIoNotificationToneRemoved, RemoteToneRemoved{"t2", ""}),
         R"({"inf":"URingerIo","mt":"RingerIoNotificationToneRemoved","ident":"t2","title":""})"},
        {w.RoundTrip(U, remote_mt::MediaIoDeviceAdded, RemoteDeviceAdded{"d1", 3, 0x80000001u, "Desk phone"}),
         R"({"inf":"URingerIo","mt":"MediaIoDeviceAdded","deviceId":"d1","deviceType":3,"deviceCapabilities":2147483649,"deviceName":"Desk phone"})"},
        {w.RoundTrip(U, remote_mt::MediaIoDeviceRemoved, RemoteDeviceOf{"d1"}),
         R"({"inf":"URingerIo","mt":"MediaIoDeviceRemoved","deviceId":"d1"})"},
        // Without a device the message has no members (and names no device to read back).
        {w.Write(U, remote_mt::MediaIoQueryDevicesResult, RemoteDeviceOf{}),
         R"({"inf":"URingerIo","mt":"MediaIoQueryDevicesResult"})"},
    };
    for (const Row& r : rows) EXPECT_EQ(r.text, r.expected);
}

// Absent members and members of another JSON type read as nothing; only a required one refuses
// the message.
TEST(RingerMessagesTest, MissingOrWrongTypedMembers)
{
    MessageWire w;
    RemoteTonePlay play{"x", 9, "y"};
    EXPECT_TRUE(w.Read(R"({"mt":"RingtoneStart","deviceId":7,"deviceMode":"2"})", &play));
    EXPECT_EQ(play.deviceId, nullptr);
    EXPECT_EQ(play.deviceMode, 0);
    EXPECT_EQ(play.ident, nullptr);

    RemoteToneAdded tone;
    EXPECT_TRUE(w.Read(R"({"ident":"t","selected":"true"})", &tone));
    EXPECT_STREQ(tone.ident, "t");
    EXPECT_FALSE(tone.selected);

    RemoteDeviceOf named;
    EXPECT_FALSE(w.Read(R"({"mt":"MediaIoDeviceFailed"})", &named));
    EXPECT_FALSE(w.Read(R"({"mt":"MediaIoDeviceFailed","deviceId":5})", &named));
    EXPECT_TRUE(w.Read(R"({"mt":"MediaIoDeviceFailed","deviceId":"d"})", &named));
    EXPECT_FALSE(w.Read("not json", &named));
}

}  // namespace
