// The network going away and coming back during an audio call, with hublioPlugin's application,
// core thread and services running in this process: the reachability monitor reports the loss
// while the application is in the background, and its return as the application becomes active
// again; the delegate posts both connectivity changes, which the core acknowledges, and the
// activation has the core shut its sockets and bind them again, after which aiortc hears the
// microphone's tone again and the call hangs up cleanly.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "client/ios/app/phone_ios_delegate.h"
#include "client/ios/core/main_thread.h"
#include "client/ios/ios_async/bridge_words.h"
#include "client/ios/plugin/plugin_services_factory.h"
#include "platform/application/application.h"
#include "platform/documents/documents_dir.h"
#include "platform/log/platform_log.h"
#include "platform/main_queue/main_queue.h"
#include "platform/reachability/reachability_testing.h"
#include "services/app_plugin_main.h"
#include "test/client/ios/plugin/in_process_call.h"
#include "test/interop/media/session/aiortc_peer.h"
#include "test/remote_services/call/call_harness.h"
#include "test/remote_services/call/call_run.h"
#include "test/remote_services/call/call_tone.h"
#include "test/remote_services/call/session_client.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto patience = std::chrono::seconds(30);

PluginServicesFactory* theFactory = nullptr;

int RunHost(IoMux* mux, UAppClientMain* ui)
{
    return AppPluginMain::Run(mux, ui, theFactory);
}

bool WaitUntil(const std::function<bool()>& done)
{
    for (auto end = Clock::now() + patience; Clock::now() < end;) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

u32 Connectivity(const std::atomic<u32>& word)
{
    return word.load() >> mainConnectivityShift & mainCounterMask;
}

bool Logged(uint64_t from, const std::string& prefix)
{
    for (const PlatformLogMessage& m : PlatformLogRead(from))
        if (m.text.rfind(prefix, 0) == 0) return true;
    return false;
}

}  // namespace

TEST(PluginNetwork, CallRecoversWhenTheNetworkGoesAndComesBack)
{
    const std::string dir = PrepareInProcessCall("plugin-network", "127.0.0.6");
    ASSERT_FALSE(dir.empty()) << "no test folder";
    const std::string documents = dir + "/Documents";
    ReachabilityReset();
    AiortcPeer aiortc("127.0.0.7");

    IApplication* app = PlatformApp();
    PluginServicesFactory factory;
    theFactory = &factory;
    MainThreadSetHost(RunHost);
    PhoneIosDelegate delegate(app);
    app->SetDelegate(&delegate);

    std::string failure, afterReset;
    bool connectivityAcknowledged = false, rebound = false, heardAgain = false;
    uint64_t logFrom = PlatformLogNextId();
    std::thread client([&] {
        SessionClient link;
        if (!link.Connect(documents + "/citrix", 30000)) {
            failure = "no socket";
        } else {
            CallHarness call(&link);
            CallPlan plan;
            plan.exclude = "127.0.0.1";
            plan.established = [&] {
                const u32 resetAck = MainAckFlags.load() & mainNetworkResetBit;
                PlatformMainQueueAsync([] { ReachabilitySetStatus(NetworkStatus::NotReachable); });
                app->Deactivate();
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                PlatformMainQueueAsync([] { ReachabilitySetStatus(NetworkStatus::ReachableViaWiFi); });
                app->Activate();
                rebound = WaitUntil([&] { return (MainAckFlags.load() & mainNetworkResetBit) != resetAck; });
                connectivityAcknowledged =
                    WaitUntil([] { return Connectivity(MainAckFlags) == Connectivity(MainRequestFlags); });
                // The statistics since the rebind must carry the tone again.
                HeardByAiortc(&aiortc, 0, &afterReset);
                heardAgain = WaitUntil([&] { return HeardByAiortc(&aiortc, 0, &afterReset); });
            };
            failure = RunCall(&call, &aiortc, plan).failure;
        }
        PlatformMainQueueAsync([app] { app->Terminate(); });
    });
    int status = app->Run();
    client.join();
    app->SetDelegate(nullptr);
    aiortc.Request(R"({"op": "close"})");

    EXPECT_EQ(status, 0);
    EXPECT_EQ(failure, "");
    EXPECT_TRUE(Logged(logFrom, "updateInterfaceWithReachability 1->0 0")) << "the loss did not reach the delegate";
    EXPECT_TRUE(Logged(logFrom, "updateInterfaceWithReachability 0->1 1")) << "the return did not reach the delegate";
    EXPECT_TRUE(connectivityAcknowledged) << "the core did not take the connectivity changes";
    EXPECT_TRUE(rebound) << "the core did not rebind its sockets at the activation";
    EXPECT_TRUE(heardAgain) << "after the rebind: " << afterReset;
    SetDocumentsDirectory(nullptr);
    std::filesystem::remove_all(dir);
}
