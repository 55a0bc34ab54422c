// The media service: which websockets become sessions, the order of its shutdown, and the
// device events it routes to the sessions they address.
#include <gtest/gtest.h>

#include "test/services/media/media_service_fixture.h"

namespace {

using Texts = std::vector<std::string>;

TEST_F(MediaServiceTest, PathsMakeSessionsOfTheirKindOrAreRefused)
{
    Start();
    struct Case {
        const char* path;
        int type;  // -1: refused
        const char* logged;
    } cases[] = {
        {"/audio", AppClientMedia::AUDIO, nullptr},
        {"/video", AppClientMedia::VIDEO, "video initialize"},
        {"/appsharing", AppClientMedia::APPSHARING, "sharing initialize"},
        {"/appsharing/42/", AppClientMedia::APPSHARING_CONTAINER, "sharing add container none 42 7"},
        {"/appsharing/42", -1, "plugin cancel 18"},
        {"/appsharing/", -1, "plugin cancel 18"},
        {"/audio/", -1, "plugin cancel 18"},
        {"/phone", -1, "plugin cancel 18"},
    };
    for (const Case& c : cases) {
        log.clear();
        MediaClient* client = Open(c.path);
        EXPECT_EQ(client ? client->session->Type() : -1, c.type) << c.path;
        EXPECT_EQ(log, c.logged ? CallLog{c.logged} : CallLog{}) << c.path;
    }
    log.clear();
    service->WebserverPluginHttpListenResult(plugins.plugin, 1, "/");
    EXPECT_EQ(log, CallLog{"plugin cancel 16"});
}

TEST_F(MediaServiceTest, AMissingDeviceServiceRefusesItsPath)
{
    parts.withVideo = false;
    Start();
    EXPECT_EQ(Open("/video"), nullptr);
    EXPECT_EQ(log, CallLog{"plugin cancel 18"});
}

TEST_F(MediaServiceTest, ShutdownWaitsForTheSessionsThenClosesSharingVideoAudio)
{
    parts.doubleAudio = true;
    Start();
    MediaClient* audio = Open("/audio");
    service->Shutdown();
    EXPECT_EQ(log, CallLog{"plugin close"});
    log.clear();
    Close(audio);
    // Services no session used are given their users first, so that their close completes.
    EXPECT_EQ(log, (CallLog{"sharing initialize", "sharing close", "video initialize", "video close", "audio close"}));
    EXPECT_EQ(service->AudioIo(), nullptr);
}

TEST_F(MediaServiceTest, WithRemoteDevicesNoAudioDeviceIsMade)
{
    settings.remoteDevices = 1;
    Start();
    EXPECT_EQ(parts.phone, nullptr);
    EXPECT_NE(service->AudioIo(), nullptr);
}

TEST_F(MediaServiceTest, AQueryIsAnsweredToItsSessionAndAHotPlugToAll)
{
    Start();
    MediaClient* a = Open("/audio");
    MediaClient* b = Open("/audio");
    MediaClient* v = Open("/video");
    ASSERT_TRUE(a->Send(R"({"mt":"QueryDevices","src":"q1","app":"phone"})"));
    parts.phone->DeliverList();
    EXPECT_EQ(a->Take(), (Texts{
                             R"({"mt":"AddMediaDevice","src":"q1","device":"mic","type":"Handset","capabilities":1,"name":"Microphone"})",
                             R"({"mt":"AddMediaDevice","src":"q1","device":"usb","type":"Headset","capabilities":7,"name":"USB Headset"})",
                             R"({"mt":"QueryDevicesResult","src":"q1"})"}));
    EXPECT_TRUE(b->Take().empty());
    parts.phone->devices.push_back({"bt", "Speaker", 3, 2});
    parts.phone->DeliverUnsolicited();
    // An unsolicited list carries no src and goes to every session of the service.
    Texts list = a->Take();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2], R"({"mt":"AddMediaDevice","device":"bt","type":"Handsfree","capabilities":2,"name":"Speaker"})");
    EXPECT_EQ(b->Take(), list);
    EXPECT_TRUE(v->Take().empty());  // not a device of its service
}

TEST_F(MediaServiceTest, ASessionClosedDuringItsQueryGetsNothingAndLeavesNothingBehind)
{
    Start();
    MediaClient* a = Open("/audio");
    MediaClient* b = Open("/audio");
    ASSERT_TRUE(a->Send(R"({"mt":"QueryDevices","src":"q1","app":"phone"})"));
    ASSERT_TRUE(a->Send(R"({"mt":"QueryDevices","src":"q2","app":"phone"})"));  // the first context is let go
    Close(a);
    EXPECT_TRUE(a->record.closed);
    parts.phone->DeliverList();  // answers with the context of the gone session
    EXPECT_TRUE(b->Take().empty());
}

TEST_F(MediaServiceTest, HookEventsGoToTheAudioSessions)
{
    Start();
    MediaClient* a = Open("/audio");
    MediaClient* v = Open("/video");
    parts.phone->user->HookKeyReceived("usb", 0x93);
    parts.phone->user->HookKeyReceived("usb", 0x42);
    parts.phone->user->HookDeviceMsg("usb", "HookDeviceBusy");
    EXPECT_EQ(a->Take(), (Texts{R"({"mt":"HookKeyReceived","device":"usb","key":"OFFHOOK"})",
                                R"({"mt":"HookKeyReceived","device":"usb"})",
                                R"({"mt":"HookDeviceBusy","device":"usb"})"}));
    EXPECT_TRUE(v->Take().empty());
}

TEST_F(MediaServiceTest, ApplicationsReachVideoAndSharingSessionsWithEncryptedNames)
{
    Start();
    MediaClient* a = Open("/audio");
    MediaClient* v = Open("/video");
    MediaClient* s = Open("/appsharing");
    parts.sharing->user->AddAppSharingApplication(7, "Editor", nullptr, "hw1", "icon", "thumb", true);
    for (MediaClient* c : {v, s}) {
        Texts t = c->Take();
        ASSERT_EQ(t.size(), 1u);
        EXPECT_EQ(JsonField(t[0], "mt"), "AddAppSharingApplication");
        EXPECT_EQ(JsonField(t[0], "id"), "7");
        EXPECT_EQ(JsonField(t[0], "desktop"), "true");
        EXPECT_EQ(JsonField(t[0], "hwId"), "hw1");
        std::string seed = JsonField(t[0], "nameSeed");
        EXPECT_EQ(seed.size(), 16u);
        char name[64];
        c->session->AppWebsocketDecrypt(seed.c_str(), JsonField(t[0], "nameEncrypted").c_str(), name, sizeof(name));
        EXPECT_STREQ(name, "Editor");
        EXPECT_EQ(JsonField(t[0], "descEncrypted"), "");  // no description: the empty text
        EXPECT_NE(JsonField(t[0], "descSeed"), seed);
    }
    EXPECT_TRUE(a->Take().empty());
    parts.sharing->user->RemoveAppSharingApplication(7);
    parts.sharing->user->RequestAppSharingControl(5);
    EXPECT_EQ(v->Take(), Texts{R"({"mt":"RemoveAppSharingApplication","id":7})"});
    EXPECT_EQ(s->Take(), (Texts{R"({"mt":"RemoveAppSharingApplication","id":7})",
                                R"({"mt":"RequestAppSharingControl","userId":5})"}));
    log.clear();
    Close(s);
    EXPECT_EQ(log, (CallLog{"sharing unshare all", "sharing unsubscribe"}));
}

TEST_F(MediaServiceTest, AViewerSessionCarriesSharingDataBothWays)
{
    Start();
    MediaClient* sharing = Open("/appsharing");
    ASSERT_TRUE(sharing->Send(R"({"mt":"AllocChannel","channel":"42","type":"RemoteRtp"})"));
    log.clear();
    MediaClient* viewer = Open("/appsharing/42/");
    ASSERT_TRUE(viewer->Send("frame-up", false));
    parts.sharing->user->MediaIoAppSharingContainerSend("frame-down", 10, 0, viewer->session, false,
                                                        AppClientMedia::APPSHARING_CONTAINER);
    parts.sharing->user->MediaIoAppSharingContainerSend("lost", 4, 0, sharing->session, false,
                                                        AppClientMedia::APPSHARING_CONTAINER);
    EXPECT_EQ(log, (CallLog{"sharing add container session 42 7", "sharing signaling frame-up"}));
    ASSERT_EQ(viewer->record.sent.size(), 1u);
    EXPECT_EQ(viewer->record.sent[0].data, "frame-down");
    EXPECT_FALSE(viewer->record.sent[0].text);
    EXPECT_TRUE(sharing->Take().empty());
    log.clear();
    Close(viewer);
    EXPECT_EQ(log, CallLog{"sharing remove container 7"});
}

}  // namespace
