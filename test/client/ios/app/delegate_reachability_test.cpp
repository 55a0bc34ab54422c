// The delegate's network reachability (what the core is told, the address it compares, the
// one-shot timer's end), the signalling-state entry points, the headset SDK service start and
// the audio session's deactivation.
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "client/ios/app/phone_ios_delegate.h"
#include "client/ios/ios_async/bridge_words.h"
#include "platform/application/application_testing.h"
#include "platform/interfaces/interfaces_testing.h"
#include "platform/log/platform_log.h"
#include "platform/main_queue/main_queue.h"
#include "platform/reachability/reachability_testing.h"

namespace {

class DelegateReachability : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlatformAppReset();
        PlatformMainQueueDrain();
        ReachabilityReset();
        PlatformSetInterfaces({{"wlan0", "192.168.1.5"}});
        logFrom = PlatformLogNextId();
        delegate.hooks.updateNoMediaCall = [this] { noMediaCalls++; };
        delegate.hooks.stopPolling = [this] { pollingStops++; };
        delegate.hooks.audioSessionWillDeactivate = [this] { deactivations++; };
    }
    void TearDown() override
    {
        PlatformUseRealInterfaces();
        ReachabilityReset();
        PlatformMainQueueDrain();
        PlatformAppReset();
    }

    std::vector<std::string> Lines()
    {
        std::vector<std::string> lines;
        // The monitor stand-in's own lines aside.
        for (const PlatformLogMessage& m : PlatformLogRead(logFrom))
            if (m.text.rfind("Network reachability", 0) != 0) lines.push_back(m.text);
        logFrom = PlatformLogNextId();
        return lines;
    }
    static u32 ConnectivityPosts() { return MainRequestFlags.load() >> mainConnectivityShift & mainCounterMask; }

    uint64_t logFrom = 0;
    int noMediaCalls = 0, pollingStops = 0, deactivations = 0;
    PhoneIosDelegate delegate{PlatformApp()};
};

// The application object with the delays asked of PerformAfterDelay recorded.
class DelayRecordingApp : public IApplication {
public:
    void SetDelegate(UApplicationDelegate* d) override { app->SetDelegate(d); }
    UApplicationDelegate* Delegate() override { return app->Delegate(); }
    void TakeTerminationSignals() override { app->TakeTerminationSignals(); }
    int Run() override { return app->Run(); }
    void Terminate() override { app->Terminate(); }
    void ReplyToApplicationShouldTerminate(bool terminate) override { app->ReplyToApplicationShouldTerminate(terminate); }
    void Exit(int status) override { app->Exit(status); }
    uint64_t PerformAfterDelay(unsigned ms, std::function<void()> call) override
    {
        delays.push_back(ms);
        return app->PerformAfterDelay(ms, std::move(call));
    }
    bool CancelPerform(uint64_t id) override { return app->CancelPerform(id); }
    void Activate() override { app->Activate(); }
    void Deactivate() override { app->Deactivate(); }
    bool IsActive() override { return app->IsActive(); }
    void Hide() override { app->Hide(); }
    void Unhide() override { app->Unhide(); }
    ActivationPolicy GetActivationPolicy() override { return app->GetActivationPolicy(); }
    void SetActivationPolicy(ActivationPolicy policy) override { app->SetActivationPolicy(policy); }
    AlertAnswer RunModalAlert(const AlertRequest& alert) override { return app->RunModalAlert(alert); }
    void DeliverNotification(const std::string& identifier, const std::string& title, const std::string& text) override
    {
        app->DeliverNotification(identifier, title, text);
    }
    void RemoveNotification(const std::string& identifier) override { app->RemoveNotification(identifier); }
    std::string LaunchUserNotification() override { return app->LaunchUserNotification(); }
    void PostDistributedNotification(const std::string& name, const std::string& object) override
    {
        app->PostDistributedNotification(name, object);
    }

    std::vector<unsigned> delays;

private:
    IApplication* app = PlatformApp();
};

}  // namespace

// The background task's timer: 13 s while the network is up, 1 s while it is down; each start
// replaces the running timer.
TEST_F(DelegateReachability, TheTimerWaitsLongerWhileTheNetworkIsUp)
{
    DelayRecordingApp app;
    PhoneIosDelegate recorded{&app};
    struct Case {
        NetworkStatus status;
        unsigned ms;
    };
    for (const Case& c : {Case{NetworkStatus::ReachableViaWiFi, 13000}, Case{NetworkStatus::NotReachable, 1000},
                          Case{NetworkStatus::ReachableViaWWAN, 13000}}) {
        SCOPED_TRACE(c.ms);
        ReachabilitySetStatus(c.status);
        recorded.state.connectivityUp = c.status != NetworkStatus::NotReachable;
        app.delays.clear();
        recorded.startReachabilityTask();
        EXPECT_EQ(app.delays, std::vector<unsigned>{c.ms});
    }
    recorded.stopReachabilityTask();
}

TEST_F(DelegateReachability, ChangesReachTheCoreOnceTheUiHasStarted)
{
    delegate.startReachabilityTask();
    ASSERT_TRUE(delegate.internetReachability);
    EXPECT_EQ(ReachabilityStartedMonitors(), 1);
    Lines();

    // Before the UI start the core is not told.
    u32 posts = ConnectivityPosts();
    ReachabilitySetStatus(NetworkStatus::ReachableViaWWAN);
    delegate.reachabilityChanged(delegate.internetReachability.get());
    EXPECT_EQ(ConnectivityPosts(), posts);
    EXPECT_EQ(noMediaCalls, 0);
    EXPECT_EQ(Lines(), std::vector<std::string>{"updateInterfaceWithReachability 0->1 0 192.168.1.5"});

    delegate.state.uiStarted = true;
    struct Step {
        NetworkStatus status;
        std::vector<PlatformInterface> interfaces;
        const char* line;
        bool up;
    };
    const Step steps[] = {
        {NetworkStatus::ReachableViaWWAN, {{"wlan0", "192.168.1.5"}}, "updateInterfaceWithReachability 1->1 0 192.168.1.5", true},
        {NetworkStatus::NotReachable, {}, "updateInterfaceWithReachability 1->0 0 0.0.0.0", false},
        {NetworkStatus::ReachableViaWiFi, {{"eth2", "10.9.8.7"}}, "updateInterfaceWithReachability 0->1 1 10.9.8.7", true},
    };
    for (const Step& s : steps) {
        posts = ConnectivityPosts();
        int calls = noMediaCalls;
        PlatformSetInterfaces(s.interfaces);
        ReachabilitySetStatus(s.status);
        delegate.reachabilityChanged(delegate.internetReachability.get());
        EXPECT_EQ(Lines(), std::vector<std::string>{s.line});
        EXPECT_EQ(delegate.state.connectivityUp, s.up);
        EXPECT_EQ(ConnectivityPosts(), (posts + 1) & mainCounterMask) << s.line;
        EXPECT_EQ(noMediaCalls, calls + 1);
    }

    // The 1-second poll: only a changed address makes an update (the interface gone: 0.0.0.0).
    delegate.pollReachability();
    EXPECT_TRUE(Lines().empty());
    PlatformSetInterfaces({});
    delegate.pollReachability();
    EXPECT_EQ(Lines(), std::vector<std::string>{"updateInterfaceWithReachability 1->1 1 0.0.0.0"});
    EXPECT_EQ(delegate.state.reachability_ip_address, 0u);
}

TEST_F(DelegateReachability, TimerEndsPollingUnlessACallIsPresented)
{
    delegate.reachabilityTaskTimeout();
    EXPECT_EQ(Lines(), std::vector<std::string>{"reachability background timeout"});
    EXPECT_EQ(pollingStops, 1);

    delegate.state.callPresentation = true;
    delegate.startReachabilityTask();
    Lines();
    delegate.reachabilityTaskTimeout();
    EXPECT_EQ(Lines(), std::vector<std::string>{"updateInterfaceWithReachability 0->1 1 192.168.1.5"});
    EXPECT_EQ(pollingStops, 1);

    delegate.stopReachabilityTask();
    EXPECT_EQ(Lines(), std::vector<std::string>{"reachability background stop"});
}

TEST_F(DelegateReachability, SignallingState)
{
    delegate.state.connectivityUp = true;
    delegate.onSignallingConnected_();
    delegate.onSignallingConnected_();
    EXPECT_TRUE(delegate.state.signallingConnected);
    delegate.onSignallingDisconnected_();
    delegate.onSignallingDisconnected_();
    EXPECT_FALSE(delegate.state.signallingConnected);
    delegate.state.connectivityUp = false;
    delegate.onSignallingConnected_();
    delegate.onSignallingDisconnected_();
    delegate.state.callPresentation = true;
    delegate.onRegistrationCheckConfirm_();
    delegate.state.callPresentation = false;
    delegate.onRegistrationCheckConfirm_();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Signalling connected", "Signalling connected",
                                                 "Signalling disconnected", "Signalling disconnected",
                                                 "Signalling connected", "Signalling disconnected",
                                                 "reachability background stop", "Registration check confirm",
                                                 "Registration check confirm", "reachability background stop"}));
}

TEST_F(DelegateReachability, AudioSessionDeactivatesOnceEveryCallIsReleased)
{
    delegate.audioSessionMayDeactivate();
    EXPECT_EQ(deactivations, 1);
    auto a = std::make_shared<CxCall>(ShellUuid{}, ShellUuid{}, u"1", false, true);
    auto b = std::make_shared<CxCall>(ShellUuid{}, ShellUuid{}, u"2", false, false);
    delegate.state.cxCalls = {a, b};
    a->released_now();
    delegate.audioSessionMayDeactivate();
    EXPECT_EQ(deactivations, 1);
    b->released_now();
    delegate.audioSessionMayDeactivate();
    EXPECT_EQ(deactivations, 2);
}

TEST_F(DelegateReachability, HeadsetServiceStartsWithItsPathAsOneArgumentAndNoShell)
{
    char dirTemplate[] = "/tmp/hublio-senncom-XXXXXX";
    ASSERT_TRUE(mkdtemp(dirTemplate));
    // A folder name a shell would act on.
    std::string support = std::string(dirTemplate) + "/it's \"$(touch pwned)\" `touch pwned2`";
    ASSERT_EQ(mkdir(support.c_str(), 0700), 0);
    setenv("HUBLIO_APPLICATION_SUPPORT", support.c_str(), 1);
    std::string out = std::string(dirTemplate) + "/argv";

    delegate.launchSenncomSDK_();
    EXPECT_EQ(Lines(), std::vector<std::string>{"SenncomSDK does not exist path=" + support +
                                                "/Sennheiser/SenncomSDK/launchSecomSDK"});

    struct Case {
        const char* program;
        bool executable;
        const char* line;
    };
    const Case cases[] = {
        {"/EPOS/SenncomSDK/launchSecomSDK", false, "Launch SenncomSDK failed Permission denied path="},
        {"/EPOS/SenncomSDK/launchSecomSDK", true, "Launch SenncomSDK suceeded"},
        {"/Sennheiser/SenncomSDK/LaunchSecomSDK", true, "Launch SenncomSDK suceeded"},
    };
    for (const Case& c : cases) {
        std::string path = support + c.program;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << "#!/bin/sh\nprintf '%s|%s' \"$0\" \"$#\" > '" << out << "'\n";
        chmod(path.c_str(), c.executable ? 0700 : 0600);
        unlink(out.c_str());
        delegate.launchSenncomSDK_();
        std::string line = Lines().at(0);
        EXPECT_EQ(line.rfind(c.line, 0), 0u) << line;
        if (!c.executable) {
            EXPECT_EQ(line, c.line + path);
            continue;
        }
        std::string argv;
        for (int i = 0; i < 500 && argv.empty(); i++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::ifstream in(out);
            std::getline(in, argv);
        }
        EXPECT_EQ(argv, path + "|0") << "the SDK did not start within 5 s, or not with its path alone";
    }
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    EXPECT_FALSE(std::filesystem::exists(std::string(dirTemplate) + "/pwned"));
    unsetenv("HUBLIO_APPLICATION_SUPPORT");
    std::filesystem::remove_all(dirTemplate);
}
