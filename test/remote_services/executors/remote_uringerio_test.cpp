// The ringer executor behind the Citrix instance: the client's "IRingerIo" messages reach the
// ringer with their arguments, the ringer's events go back as "URingerIo" messages, and a lost
// relay stops the ringtone the client started.
#include <gtest/gtest.h>

#include "test/remote_services/remote_executor_fixture.h"

namespace {

using RemoteURingerIoTest = RemoteExecutorTest;

TEST_F(RemoteURingerIoTest, MessagesReachTheRinger)
{
    ExpectEach({
        {R"({"inf":"IRingerIo","mt":"QueryDevices"})", {"ringer AddDeviceIoUser", "ringer QueryDevices ctx"}},
        {R"({"inf":"IRingerIo","mt":"QueryRingtones"})", {"ringer AddDeviceIoUser", "ringer QueryRingtones ctx"}},
        {R"({"inf":"IRingerIo","mt":"QueryNotificationTones"})",
         {"ringer AddDeviceIoUser", "ringer QueryNotificationTones ctx"}},
        {R"({"inf":"IRingerIo","mt":"RingtoneStart","deviceId":"spk","deviceMode":3,"ident":"bell"})",
         {"ringer RingtoneStart spk 3 bell"}},
        {R"({"inf":"IRingerIo","mt":"RingtoneStop","deviceId":"spk"})", {"ringer RingtoneStop spk"}},
        {R"({"inf":"IRingerIo","mt":"NotificationTonePlay","deviceId":"spk","deviceMode":1,"ident":"ding"})",
         {"ringer NotificationTonePlay spk 1 ding"}},
        {R"({"inf":"IRingerIo","mt":"RingtoneStart"})", {"ringer RingtoneStart - 0 -"}},
        {R"({"inf":"IRingerIo","mt":"Ring"})", {}},
    });
    EXPECT_EQ(Replies(), Events{});
}

TEST_F(RemoteURingerIoTest, RingerEventsGoBackAsMessages)
{
    ASSERT_NE(ringerIo.deviceUser, nullptr) << "registered when the session side came";
    ASSERT_NE(ringerIo.ringtoneUser, nullptr);
    URingtone* tones = ringerIo.ringtoneUser;
    tones->RingerIoRingtoneAdded(&ringerIo, nullptr, "bell", "Bell", true);
    tones->RingerIoRingtoneRemoved(&ringerIo, nullptr, "bell", "Bell");
    tones->RingerIoQueryRingtonesResult(&ringerIo, nullptr);
    tones->RingerIoNotificationToneAdded(&ringerIo, nullptr, "ding", nullptr, false);
    tones->RingerIoNotificationToneRemoved(&ringerIo, nullptr, "ding", "Ding");
    tones->RingerIoQueryNotificationTonesResult(&ringerIo, nullptr);
    ringerIo.deviceUser->MediaIoDeviceAdded(&ringerIo, nullptr, "spk", 0, 4, "Speakers", false);
    ringerIo.deviceUser->MediaIoDeviceRemoved(&ringerIo, nullptr, "spk");
    ringerIo.deviceUser->MediaIoDeviceFailed(&ringerIo, nullptr, "spk");
    ringerIo.deviceUser->MediaIoQueryDevicesResult(&ringerIo, nullptr);
    Run();
    EXPECT_EQ(Replies(),
              Events({R"({"inf":"URingerIo","mt":"RingerIoRingtoneAdded","ident":"bell","title":"Bell","selected":true})",
                      R"({"inf":"URingerIo","mt":"RingerIoRingtoneRemoved","ident":"bell","title":"Bell"})",
                      R"({"inf":"URingerIo","mt":"RingerIoQueryRingtonesResult"})",
                      R"({"inf":"URingerIo","mt":"RingerIoNotificationToneAdded","ident":"ding","selected":false})",
                      R"({"inf":"URingerIo","mt":"RingerIoNotificationToneRemoved","ident":"ding","title":"Ding"})",
                      R"({"inf":"URingerIo","mt":"RingerIoQueryNotificationTonesResult"})",
                      R"({"inf":"URingerIo","mt":"MediaIoDeviceAdded","deviceId":"spk","deviceType":0,)"
                      R"("deviceCapabilities":4,"deviceName":"Speakers"})",
                      R"({"inf":"URingerIo","mt":"MediaIoDeviceRemoved","deviceId":"spk"})",
                      R"({"inf":"URingerIo","mt":"MediaIoDeviceFailed","deviceId":"spk"})",
                      R"({"inf":"URingerIo","mt":"MediaIoQueryDevicesResult"})"}));
}

TEST_F(RemoteURingerIoTest, LostRelayStopsTheLastRingtoneStarted)
{
    const Events unregistered = {"ringer RemoveDeviceIoUser", "ringer RemoveRingtoneUser"};
    struct Case {
        std::vector<const char*> texts;
        Events want;
    } cases[] = {
        {{R"({"inf":"IRingerIo","mt":"RingtoneStart","deviceId":"a","ident":"bell"})",
          R"({"inf":"IRingerIo","mt":"RingtoneStart","deviceId":"b","ident":"bell"})"},
         {"ringer RingtoneStop b", unregistered[0], unregistered[1]}},
        {{R"({"inf":"IRingerIo","mt":"RingtoneStart","deviceId":"c","ident":"bell"})",
          R"({"inf":"IRingerIo","mt":"RingtoneStop","deviceId":"c"})"},
         unregistered},
        // Nothing asked of the ringer since the last loss: nothing to undo.
        {{}, {}},
    };
    // The first loss also closes the relay connection; the instance keeps reading its socket,
    // so the cases follow one another.
    Recv(R"({"inf":"StaticVirtualChannel","mt":"hublioServerDisconnected"})");
    Take();
    for (const Case& c : cases) {
        for (const char* text : c.texts) Recv(text);
        Take();
        Recv(R"({"inf":"StaticVirtualChannel","mt":"hublioServerDisconnected"})");
        EXPECT_EQ(Take(), c.want) << (c.texts.empty() ? "nothing started" : c.texts[0]);
    }
}

}  // namespace
