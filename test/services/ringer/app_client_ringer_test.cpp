#include <string>
#include <vector>

#include "media_io/media_io_settings.h"
#include "sdk/common/app_platform/app_service_args.h"
#include "services/ringer/app_client_ringer.h"
#include "services/ringer/app_client_ringer_session.h"
#include "test/audio/ringer/ringer_fixture.h"
#include "test/sdk/common/logged_lines.h"
#include "test/services/websocket/test_session.h"

namespace {

// The web server's side: a plug-in that records what the service does with it.
class TestPlugin : public IWebserverPlugin {
public:
    explicit TestPlugin(std::vector<std::string>* calls) : calls(calls) {}
    ~TestPlugin() override { calls->push_back("deleted"); }
    void Listen(const char*, const char*) override { calls->push_back("listen"); }
    void Cancel(int code) override { calls->push_back("cancel " + std::to_string(code)); }
    void WebsocketAccept(UWebsocket* user) override { accepted = user; }
    void Close() override { calls->push_back("close"); }
    std::vector<std::string>* calls;
    UWebsocket* accepted = nullptr;
};

class TestPluginProvider : public IWebserverPluginProvider {
public:
    IWebserverPlugin* Create(IoMux*, ISocketProvider*, UWebserverPlugin* u, const char* webserver, const char* path,
                             IInstanceLog*) override
    {
        calls.push_back(std::string("create ") + webserver + " " + path);
        user = u;
        return plugin = new TestPlugin(&calls);
    }
    std::vector<std::string> Take() { return std::move(calls); }
    std::vector<std::string> calls;
    UWebserverPlugin* user = nullptr;
    TestPlugin* plugin = nullptr;
};

class AppClientRingerTest : public RingerTest {
protected:
    void Start()
    {
        start.appName = "ringer";
        start.appPassword = "secret";
        start.webserver = "webserver";
        start.webserverPath = "/ringer";
        RingtoneListsBuild();
        service = new AppClientRinger(mux, &provider, nullptr, &start, &settings);
        EXPECT_EQ(provider.Take(), (std::vector<std::string>{"create webserver /ringer", "listen"}));
    }
    // A logged-in session of the service with its websocket's record, offered by the plug-in.
    TestWebsocket* Connect(WebsocketRecord* record)
    {
        provider.plugin->accepted = nullptr;
        service->WebserverWebsocketListenResult(provider.plugin, "/ringer", "localhost", "https://app.example");
        auto* session = static_cast<AppWebsocket*>(provider.plugin->accepted);
        EXPECT_NE(session, nullptr);
        TestWebsocket* ws = new TestWebsocket(mux, session, record);
        session->WebsocketConnectComplete(ws);
        EXPECT_TRUE(LogIn(ws, record));
        record->sent.clear();
        return ws;
    }
    void TearDown() override
    {
        if (service) {
            for (TestWebsocket* ws : open) ws->Close();
            Drain();
            service->Shutdown();
            Drain();
            EXPECT_EQ(service->RingerIo(), nullptr);
            if (provider.plugin) service->WebserverPluginClose(provider.plugin, 0, true);
            delete service;
        }
        RingerTest::TearDown();
    }
    static std::vector<std::string> Texts(WebsocketRecord& r)
    {
        std::vector<std::string> out;
        for (const auto& f : r.sent) out.push_back(f.data);
        r.sent.clear();
        return out;
    }

    AppStartArgs start;
    MediaIoSettings settings;
    TestPluginProvider provider;
    AppClientRinger* service = nullptr;
    std::vector<TestWebsocket*> open;
    // What the websockets record; it outlives them, and the test body too (closes come at the end).
    WebsocketRecord ra, rb, r;
};

TEST_F(AppClientRingerTest, ListsAnswerTheQueryingSessionAndTheEndGoesToAll)
{
    MakeTone("Ringtones", "Bells & Whistles.caf", 440);
    AudioObjectID speakers = AddOutput("Speakers", "speakers", kAudioDeviceTransportTypeBuiltIn);
    CoreAudioSimSetDefaultOutput(speakers);
    Start();
    TestWebsocket* a = Connect(&ra);
    TestWebsocket* b = Connect(&rb);
    open = {a, b};

    ASSERT_TRUE(a->Deliver(R"({"mt":"QueryDevices","src":"q1","app":"phone"})"));
    Drain();
    EXPECT_EQ(Texts(ra), (std::vector<std::string>{
                             R"({"mt":"AddRingerDevice","src":"q1","device":"speakers","type":"RingerSpeaker","capabilities":0,"name":"Speakers"})",
                             R"({"mt":"QueryDevicesResult","src":"q1"})"}));
    EXPECT_EQ(Texts(rb), (std::vector<std::string>{R"({"mt":"QueryDevicesResult","src":"q1"})"}));

    ASSERT_TRUE(a->Deliver(R"({"mt":"QueryRingtones","src":"q2","app":"phone"})"));
    ASSERT_TRUE(a->Deliver(R"({"mt":"QueryNotificationTones","src":"q3","app":"phone"})"));
    Drain();
    EXPECT_EQ(Texts(ra), (std::vector<std::string>{
                             R"({"mt":"AddRingtone","src":"q2","ident":"Bells & Whistles.caf","title":"Bells & Whistles"})",
                             R"({"mt":"QueryRingtonesResult","src":"q2"})"}));  // notification tones: no message
    EXPECT_EQ(Texts(rb), (std::vector<std::string>{R"({"mt":"QueryRingtonesResult","src":"q2"})"}));
}

TEST_F(AppClientRingerTest, RingingRequestsReachTheDevice)
{
    MakeTone("Ringtones", "chime.wav", 880);
    AudioObjectID speakers = AddOutput("Speakers", "speakers", kAudioDeviceTransportTypeBuiltIn);
    AudioObjectID usb = AddOutput("USB", "usb");
    CoreAudioSimSetDefaultOutput(speakers);
    Start();
    TestWebsocket* ws = Connect(&r);
    open = {ws};
    ASSERT_TRUE(ws->Deliver(R"({"mt":"StartRinging","device":"usb","mode":"WithBaseStation","ringtone":"chime.wav"})"));
    EXPECT_GT(Amplitude(Play(usb, 200), 880, rate), 0.4);
    ASSERT_TRUE(ws->Deliver(R"({"mt":"StopRinging","device":"usb"})"));
    EXPECT_TRUE(Play(usb, 100).empty());
    EXPECT_TRUE(Texts(r).empty());  // ringing has no answer
}

TEST_F(AppClientRingerTest, WithRemoteDevicesRingingIsDropped)
{
    MakeTone("Ringtones", "chime.wav", 880);
    AudioObjectID speakers = AddOutput("Speakers", "speakers", kAudioDeviceTransportTypeBuiltIn);
    CoreAudioSimSetDefaultOutput(speakers);
    settings.remoteDevices = 1;
    Start();
    TestWebsocket* ws = Connect(&r);
    open = {ws};
    ASSERT_TRUE(ws->Deliver(R"({"mt":"StartRinging","device":"speakers","ringtone":"chime.wav"})"));
    EXPECT_TRUE(Play(speakers, 100).empty());
    EXPECT_EQ(mux->RegisteredDescriptors(), 0);  // no ringer device, no hot-plug pipe
}

// The remote client's going and an explicit refresh both re-read the devices for every session;
// the refresh drops the mirrored remote devices first.
TEST_F(AppClientRingerTest, DeviceListsReadAgain)
{
    AudioObjectID speakers = AddOutput("Speakers", "speakers", kAudioDeviceTransportTypeBuiltIn);
    CoreAudioSimSetDefaultOutput(speakers);
    Start();
    TestWebsocket* a = Connect(&ra);
    TestWebsocket* b = Connect(&rb);
    open = {a, b};
    const std::string added = R"({"mt":"AddRingerDevice","device":"speakers","type":"RingerSpeaker","capabilities":0,"name":"Speakers"})";
    const std::string remote = R"({"mt":"AddRingerDevice","device":"far","type":"RingerBaseStation","capabilities":0,"name":"Far"})";
    service->RemoteClientConnected();
    Drain();
    EXPECT_TRUE(Texts(ra).empty());
    service->RemoteClientDisconnected();
    Drain();
    for (WebsocketRecord* rec : {&ra, &rb}) EXPECT_EQ(Texts(*rec), (std::vector<std::string>{added}));

    service->RingerIo()->RemoteMediaIoDeviceAdded("far", 65, 0, "Far");
    service->RingerIo()->RemoteMediaIoQueryDevicesResult();
    for (WebsocketRecord* rec : {&ra, &rb}) EXPECT_EQ(Texts(*rec), (std::vector<std::string>{added, remote}));
    service->RefreshDevices(true);
    Drain();
    for (WebsocketRecord* rec : {&ra, &rb})
        EXPECT_EQ(Texts(*rec), (std::vector<std::string>{R"({"mt":"RemoveRingerDevice","device":"far"})", added}));
}

// What the service host's factory makes: the service as a hosted service, whose RingerIo goes
// to the remote-services service.
TEST_F(AppClientRingerTest, MadeForTheServiceHost)
{
    start.appName = "ringer";
    start.logFlags = 0x3;
    AppSocketProviders providers = {};
    IAppHostedService* hosted = AppClientRinger::CreateService(mux, providers, &start, &settings);
    service = static_cast<AppClientRinger*>(hosted);
    EXPECT_STREQ(hosted->ServiceLog()->GetAppName(), "ringer");
    EXPECT_EQ(hosted->ServiceLog()->logFlags, 0x3u);
    EXPECT_NE(AppClientRinger::RingerIoOf(hosted), nullptr);
    EXPECT_EQ(AppClientRinger::RingerIoOf(hosted), service->RingerIo());
    EXPECT_EQ(AppClientRinger::RingerIoOf(nullptr), nullptr);
}

TEST_F(AppClientRingerTest, PlainHttpIsRefused)
{
    Start();
    service->WebserverPluginHttpListenResult(provider.plugin, 1, "/ringer");
    service->WebserverPluginRequest(provider.plugin, "/ringer/x");
    EXPECT_EQ(provider.Take(), (std::vector<std::string>{"cancel 16", "cancel 16"}));
}

// The service completes its shutdown once the last session, the RingerIo and the plug-in have
// gone, in whatever order they go.
TEST_F(AppClientRingerTest, ShutdownWaitsForTheSessionsAndThePlugIn)
{
    start.logFlags = 1;
    Start();
    TestWebsocket* ws = Connect(&r);
    LoggedLines lines;
    auto completed = [&] {
        lines.Take();
        mux->ShutdownTimeout();  // reaches only handlers that have not completed
        for (const std::string& l : lines.Take())
            if (l.find("AppClientRinger") != std::string::npos && l.find("::ShutdownTimeout") != std::string::npos)
                return false;
        return true;
    };
    service->Shutdown();
    Drain();
    EXPECT_EQ(provider.Take(), (std::vector<std::string>{"close"}));
    EXPECT_NE(service->RingerIo(), nullptr);  // a session is open
    ws->Close();
    Drain();
    EXPECT_TRUE(r.closed);
    EXPECT_EQ(service->RingerIo(), nullptr);
    EXPECT_FALSE(completed());  // the plug-in has not closed yet
    // A websocket the plug-in still offers is refused: no RingerIo is left to lend it.
    provider.plugin->accepted = nullptr;
    service->WebserverWebsocketListenResult(provider.plugin, "/ringer", "localhost", "");
    EXPECT_EQ(provider.plugin->accepted, nullptr);
    EXPECT_EQ(provider.Take(), (std::vector<std::string>{"cancel 18"}));
    service->WebserverPluginClose(provider.plugin, 0, false);
    EXPECT_FALSE(completed());
    service->WebserverPluginClose(provider.plugin, 0, true);
    provider.plugin = nullptr;
    EXPECT_EQ(provider.Take(), (std::vector<std::string>{"deleted"}));
    EXPECT_TRUE(completed());
}

}  // namespace
