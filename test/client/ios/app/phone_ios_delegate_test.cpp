// The delegate's life cycle with the real core thread around a double of the service host: the
// launch, a termination request answered through "CPU/SHUTDOWN" and the core's reset, the 2.0 s
// fallback for a core that does not answer, a shutdown the core asks for, and the question
// whether to stay active after the window closes.
#include "client/ios/app/phone_ios_delegate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "client/ios/core/main_thread.h"
#include "client/ios/core/main_thread_testing.h"
#include "client/ios/ios_async/bridge_words.h"
#include "platform/application/application_testing.h"
#include "platform/documents/documents_dir.h"
#include "platform/log/platform_log.h"
#include "platform/main_queue/main_queue.h"
#include "sdk/common/loop/io_handlers.h"
#include "sdk/common/loop/iomux.h"
#include "services/app_plugin_main.h"
#include "test/client/ios/app/core_reader.h"

namespace {

enum class HostMode { StopsAtOnce, Hangs, AsksToQuit };

// The service host's double: one shutdown handler; a hang-up lets a hanging host go.
class HostDouble : public IShutdownHandler, public USignalHandler {
public:
    void Shutdown() override
    {
        if (mode != HostMode::Hangs) mux->ShutdownComplete(this);
    }
    void ShutdownTimeout() override {}
    void SignalReceived(int signal) override
    {
        if (signal != 1) return;
        mode = HostMode::StopsAtOnce;
        mux->Shutdown();
    }

    static int Run(IoMux* m, UAppClientMain* ui)
    {
        host.mux = m;
        m->AddShutdownHandler(&host);
        m->AddSignalHandler(&host);
        if (host.mode == HostMode::AsksToQuit) ui->Shutdown();
        running = true;
        m->Run();
        running = false;
        return 0;
    }

    static HostDouble host;
    static std::atomic<bool> running;
    IoMux* mux = nullptr;
    std::atomic<HostMode> mode{HostMode::StopsAtOnce};
};

HostDouble HostDouble::host;
std::atomic<bool> HostDouble::running{false};

class DelegateLifeCycle : public ::testing::Test {
protected:
    void SetUp() override
    {
        char dirTemplate[] = "/tmp/delegate-XXXXXX";
        ASSERT_TRUE(mkdtemp(dirTemplate));
        documents = std::string(dirTemplate) + "/Documents";
        SetDocumentsDirectory(documents.c_str());
        setenv("HUBLIO_RUNNING_APPS", (std::string(dirTemplate) + "/running").c_str(), 1);
        PlatformAppReset();
        PlatformMainQueueDrain();
        MainThreadSetHost(HostDouble::Run);
        logFrom = PlatformLogNextId();
    }
    void TearDown() override
    {
        // A core left behind by the fallback ends before the next test starts one.
        while (HostDouble::running || MainCoreDone() || MainStopPending())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        PlatformMainQueueDrain();
        PlatformAppReset();
        SetDocumentsDirectory(nullptr);
        unsetenv("HUBLIO_RUNNING_APPS");
        std::filesystem::remove_all(std::filesystem::path(documents).parent_path());
    }

    // Runs the application; once the core's loop runs, then calls act.
    int Run(std::function<void()> act)
    {
        std::function<void()> poll = [this, act, &poll] {
            if (HostDouble::running) act();
            else app->PerformAfterDelay(5, poll);
        };
        app->PerformAfterDelay(0, poll);
        app->SetDelegate(&delegate);
        return app->Run();
    }

    // The lines of the life cycle the delegate logged, in order.
    std::vector<std::string> Lines()
    {
        static const char* const kept[] = {"applicationWillFinishLaunching", "didFinishLaunching",
                                           "applicationDidBecomeActive", "applicationShouldTerminate",
                                           "shutdown_no_response_runnable", "onResetNotify", "Client iOS shutdown done",
                                           "applicationWillTerminate"};
        std::vector<std::string> lines;
        for (const PlatformLogMessage& m : PlatformLogRead(logFrom))
            for (const char* k : kept)
                if (m.text.rfind(k, 0) == 0) lines.push_back(k);
        return lines;
    }

    std::string documents;
    uint64_t logFrom = 0;
    IApplication* app = PlatformApp();
    PhoneIosDelegate delegate{PlatformApp()};
};

TEST_F(DelegateLifeCycle, ATerminationRequestQuitsThroughTheCoresShutdown)
{
    HostDouble::host.mode = HostMode::StopsAtOnce;
    EXPECT_EQ(Run([this] { app->Terminate(); }), 0);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"applicationWillFinishLaunching", "didFinishLaunching",
                                                 "applicationDidBecomeActive", "applicationShouldTerminate",
                                                 "onResetNotify", "Client iOS shutdown done",
                                                 "applicationWillTerminate"}));
    EXPECT_TRUE(MainThreadLastStop().joined);
    EXPECT_FALSE(MainThreadLastStop().signalled);
    EXPECT_TRUE(delegate.state.isShutdown);
    EXPECT_TRUE(delegate.state.uiStarted);
    EXPECT_EQ(delegate.forms->localized_texts.size(), 3u) << "the core's form texts arrived";
    for (const char* folder : {"Downloads", "Ringtones", "NotificationTones"})
        EXPECT_TRUE(std::filesystem::is_directory(documents + "/" + folder)) << folder;
    EXPECT_EQ(delegate.state.defaultTunesData, "<tunes></tunes>");
}

TEST_F(DelegateLifeCycle, ACoreThatDoesNotAnswerIsStoppedByTheFallback)
{
    HostDouble::host.mode = HostMode::Hangs;
    EXPECT_EQ(Run([this] { app->Terminate(); }), 0);
    std::vector<std::string> lines = Lines();
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[3], "applicationShouldTerminate");
    EXPECT_EQ(lines[4], "shutdown_no_response_runnable");
    EXPECT_EQ(lines.back(), "applicationWillTerminate");
    EXPECT_TRUE(MainThreadLastStop().signalled) << "the core was waited for, then signalled";
}

TEST_F(DelegateLifeCycle, AShutdownTheCoreAsksForEndsWithoutATerminationRequest)
{
    HostDouble::host.mode = HostMode::AsksToQuit;
    EXPECT_EQ(Run([] {}), 0);
    std::vector<std::string> lines = Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "onResetNotify"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "applicationShouldTerminate"), 0);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "applicationWillTerminate"), 0);
    EXPECT_FALSE(delegate.state.applicationTermination);
}

TEST_F(DelegateLifeCycle, StayingActiveAfterCloseIsAskedUntilTheUserSaysNotToAskAgain)
{
    delegate.ApplicationWillFinishLaunching();
    CoreReader core;
    PlatformAppQueueAlertAnswer({1, false});  // "Yes"
    PlatformAppQueueAlertAnswer({0, true});   // "No", do not ask again
    EXPECT_TRUE(delegate.hideApplication());
    EXPECT_EQ(app->GetActivationPolicy(), ActivationPolicy::Prohibited) << "no Dock icon while staying active";
    EXPECT_FALSE(delegate.hideApplication());
    EXPECT_FALSE(delegate.hideApplication()) << "not asked again";
    EXPECT_EQ(PlatformAppTakeAlerts().size(), 2u);
    EXPECT_EQ(core.Take(), (std::vector<std::string>{
                               "1:PHONE/ACTIVE-AFTER-CLOSE=1", "1:PHONE/ACTIVE-AFTER-CLOSE-ASKED=0",
                               "1:PHONE/ACTIVE-AFTER-CLOSE=0", "1:PHONE/ACTIVE-AFTER-CLOSE-ASKED=1"}));
    delegate.unhideApplication();
    EXPECT_EQ(app->GetActivationPolicy(), ActivationPolicy::Regular);
}

}  // namespace
