// The service host over doubles of its three services: what it creates in which order, the two
// remote-services instances, the trace flags from a remote message reaching the services and
// the UI, the UI's shutdown, and the order of deletion after the loop has ended.
#include <gtest/gtest.h>

#include "sdk/common/json/json.h"
#include "sdk/common/service/openssl_shared/tlssocket_provider.h"
#include "sdk/common/socket/client/client_socket_providers.h"
#include "sdk/common/socket/client/client_tcp_socket_provider.h"
#include "sdk/common/socket/client/client_ud_socket_provider.h"
#include "sdk/common/socket/client/client_udp_socket_provider.h"
#include "services/app_plugin_main.h"
#include "test/sdk/common/app_platform/recording_app_service.h"
#include "test/sdk/common/loop/loop_fixture.h"

struct MediaIoSettings {
    int value;
};

namespace {

using Events = std::vector<std::string>;

class HostedService : public IAppHostedService, public IInstanceLog {
public:
    HostedService(const char* name, Events* events) : name(name), events(events) { logFlags = 0x8001; }
    ~HostedService() override { events->push_back(std::string("delete ") + name); }
    IInstanceLog* ServiceLog() override { return this; }
    const char* GetAppName() override { return name; }
    const char* GetAppDomain() override { return ""; }
    const char* name;
    Events* events;
};

class RemoteInstance : public RecordingInstance, public IRemoteServices {
public:
    using RecordingInstance::RecordingInstance;
    void StartService() override { events->push_back(std::string("StartService ") + appName); }
    void SetRemoteServicesUser(URemoteServices* u) override
    {
        user = u;
        events->push_back(std::string("SetRemoteServicesUser ") + appName);
    }
    URemoteServices* user = nullptr;
};

class RemoteService : public RecordingAppService {
public:
    RemoteService(IoMux* mux, AppServiceArgs* args, Events* shared) : RecordingAppService(mux, nullptr, args), shared(shared) {}
    ~RemoteService() override { shared->push_back("delete remoteServices"); }
    AppInstance* CreateInstance(AppStartArgs* args) override { return new RemoteInstance(this, args, shared, mux, false); }
    Events* shared;
};

class Factory : public IAppServiceFactory {
public:
    ClientSocketProviders* CreateSocketProviders() override
    {
        events.push_back("sockets");
        return sockets = new ClientSocketProviders();
    }
    MediaIoSettings* CreateSettings() override
    {
        events.push_back("settings");
        return new MediaIoSettings{160};
    }
    void DeleteSettings(MediaIoSettings* s) override
    {
        events.push_back("delete settings " + std::to_string(s->value));
        delete s;
    }
    IAppHostedService* CreateMediaService(IoMux* mux, const AppSocketProviders& p, AppStartArgs* start,
                                          MediaIoSettings* settings) override
    {
        EXPECT_EQ(p.udp, sockets->udp);
        EXPECT_EQ(p.tcp, sockets->tcp);
        EXPECT_EQ(p.tls, sockets->tls);
        EXPECT_EQ(p.uds, sockets->uds);
        events.push_back(std::string("media ") + start->appName + " " + std::to_string(settings->value));
        return media = new HostedService("medialib", &events);
    }
    IAppHostedService* CreateRingerService(IoMux* mux, const AppSocketProviders& p, AppStartArgs* start,
                                           MediaIoSettings* settings) override
    {
        events.push_back(std::string("ringer ") + start->appName);
        return ringer = new HostedService("ringer", &events);
    }
    AppService* CreateRemoteServices(IoMux* mux, const AppSocketProviders& p, IAppHostedService* m, IAppHostedService* r,
                                     AppServiceArgs* service, const char* windowsPath, const char* citrixPath,
                                     ULauncherApi* launcher) override
    {
        EXPECT_EQ(m, media);
        EXPECT_EQ(r, ringer);
        EXPECT_EQ(std::string(citrixPath).substr(std::string(citrixPath).size() - 7), "/citrix");
        EXPECT_EQ(std::string(windowsPath).substr(std::string(windowsPath).size() - 8), "/windows");
        this->launcher = launcher;
        events.push_back(std::string("remote ") + service->appServiceID);
        return remote = new RemoteService(mux, service, &events);
    }
    IRemoteServices* RemoteServicesOf(AppInstance* instance) override { return static_cast<RemoteInstance*>(instance); }

    Events events;
    ClientSocketProviders* sockets = nullptr;  // owned by the host
    HostedService* media = nullptr;
    HostedService* ringer = nullptr;
    RemoteService* remote = nullptr;
    ULauncherApi* launcher = nullptr;
};

class Ui : public UAppClientMain {
public:
    void LogFlagsChanged(TraceFlagRegistry* registry, const char* appName, const char* appDomain, u64 flags,
                         u8 disableHexdumps, UDebugLogFlags* source) override
    {
        told.push_back(flags);
        anyServiceFlags = registry->AnyServiceFlags();
    }
    void Shutdown() override { shutdowns++; }
    std::vector<u64> told;
    bool anyServiceFlags = false;
    int shutdowns = 0;
};

class AppPluginMainTest : public LoopTest {
protected:
    // A message of the remote services, as RemoteServices hands it on.
    void Remote(const char* text)
    {
        std::string copy = text;
        auto msg = std::make_unique<json_io>(copy.data());
        ASSERT_TRUE(msg->decode());
        static_cast<RemoteInstance*>(factory.remote->FindInstance("remoteCitrixServices", ""))
            ->user->Message("UserOptions", msg.get(), msg->get_first(json_io::OBJECT, json_io::NONE));
    }
    Factory factory;
    Ui ui;
};

TEST_F(AppPluginMainTest, CreatesTheServicesAndStartsBothRemoteInstances)
{
    AppPluginMain host(mux, &ui, &factory);
    EXPECT_EQ(theAppClientMain, &ui);
    EXPECT_EQ(factory.events, (Events{"sockets", "settings", "media medialib 160", "ringer ringer", "remote remoteServices",
                                      "start remoteServices@", "cert remoteServices@ none", "StartService remoteServices",
                                      "SetRemoteServicesUser remoteServices", "start remoteCitrixServices@",
                                      "cert remoteCitrixServices@ none", "StartService remoteCitrixServices",
                                      "SetRemoteServicesUser remoteCitrixServices"}));
    // The registry set every service to the global flags (0) and told the UI at once.
    EXPECT_EQ(factory.media->logFlags, 0u);
    EXPECT_EQ(factory.remote->FindInstance("remoteServices", "")->logFlags, 0u);
    EXPECT_EQ(ui.told, (std::vector<u64>{0}));
    factory.launcher->Shutdown();
    EXPECT_EQ(ui.shutdowns, 1);
    factory.remote->AppStop("remoteServices", "");
    factory.remote->AppStop("remoteCitrixServices", "");
}

// "logFlags" in any remote message sets the global flags of every service when its value is a
// hexadecimal number; anything else leaves them.
TEST_F(AppPluginMainTest, LogFlagsOfARemoteMessageReachServicesAndUi)
{
    AppPluginMain host(mux, &ui, &factory);
    struct {
        const char* msg;
        u64 flags;  // the flags afterwards
    } cases[] = {
        {R"({"logFlags":{"value":"1f"},"pbx":true})", 0x1f},
        {R"({"logFlags":{"value":"FFFFFFFFFFFFFFFF"}})", ~0ull},
        {R"({"logFlags":{"value":"0"}})", 0},
        {R"({"logFlags":{"value":"0x8000"}})", 0x8000},
        {R"({"logFlags":{}})", 0x8000},
        {R"({"logFlags":{"value":12}})", 0x8000},
        {R"({"logFlags":{"value":"zz"}})", 0x8000},
        {R"({"logFlags":{"value":"-1"}})", 0x8000},
        {R"({"logFlags":{"value":""}})", 0x8000},
        {R"({"logFlags":{"value":"10000000000000000"}})", 0x8000},
        {R"({"other":{"value":"1"}})", 0x8000},
        {R"({"logFlags":{"value":"0"}})", 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.msg);
        Remote(c.msg);
        EXPECT_EQ(host.Registry()->flags, c.flags);
        EXPECT_EQ(factory.media->logFlags, c.flags);
        EXPECT_EQ(factory.ringer->logFlags, c.flags);
        EXPECT_EQ(factory.remote->logFlags, c.flags);
        EXPECT_EQ(factory.remote->FindInstance("remoteCitrixServices", "")->logFlags, c.flags);
        EXPECT_EQ(ui.told.back(), c.flags);
        EXPECT_EQ(ui.anyServiceFlags, c.flags != 0);
    }
    EXPECT_EQ(ui.told.size(), 6u);  // at once, then the five values that set flags
    factory.remote->AppStop("remoteServices", "");
    factory.remote->AppStop("remoteCitrixServices", "");
}

// Run: the loop runs until its shutdown has stopped every instance; then the remote services,
// the ringer and the media service are deleted, and the settings last.
TEST_F(AppPluginMainTest, RunEndsWithTheLoopAndDeletesInOrder)
{
    struct Stop : UIoExec {
        IoMux* mux;
        bool sawHost = false;
        void IoExec(void* data) override
        {
            sawHost = theAppPluginMain != nullptr;
            AppPluginMain::NetworkDown();
            AppPluginMain::NetworkUp();
            mux->Shutdown();
        }
    } stop;
    stop.mux = mux;
    mux->PostExec(&stop, nullptr);
    EXPECT_EQ(AppPluginMain::Run(mux, &ui, &factory), 0);
    EXPECT_TRUE(stop.sawHost);
    EXPECT_EQ(theAppPluginMain, nullptr);
    Events tail(factory.events.end() - 6, factory.events.end());
    EXPECT_EQ(tail, (Events{"stop remoteCitrixServices@ flags 0", "stop remoteServices@ flags 0", "delete remoteServices",
                            "delete ringer", "delete medialib", "delete settings 160"}));
}

}
