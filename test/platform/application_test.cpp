// The application stand-in: launch and its entry among the running applications, the run loop's
// delayed calls and main-queue calls, the termination request and its answers (now, cancel, later
// with a reply), SIGINT and SIGTERM taken by the loop as termination requests, and Exit.
#include "platform/application/application.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/application/application_testing.h"
#include "platform/main_queue/main_queue.h"

namespace {

class DelegateDouble : public UApplicationDelegate {
public:
    void ApplicationWillFinishLaunching() override { seen.push_back("willFinish"); }
    void ApplicationDidFinishLaunching() override
    {
        seen.push_back("didFinish");
        if (onLaunch) onLaunch();
    }
    void ApplicationDidBecomeActive() override { seen.push_back("active"); }
    ApplicationTerminateReply ApplicationShouldTerminate() override
    {
        seen.push_back("shouldTerminate");
        ApplicationTerminateReply r = replies.empty() ? ApplicationTerminateReply::Now : replies.front();
        if (!replies.empty()) replies.erase(replies.begin());
        return r;
    }
    void ApplicationWillTerminate() override { seen.push_back("willTerminate"); }

    std::vector<std::string> seen;
    std::vector<ApplicationTerminateReply> replies;
    std::function<void()> onLaunch;
};

class Application : public ::testing::Test {
protected:
    void SetUp() override
    {
        char dirTemplate[] = "/tmp/running-XXXXXX";
        ASSERT_TRUE(mkdtemp(dirTemplate));
        running = dirTemplate;
        setenv("HUBLIO_RUNNING_APPS", (running + "/apps").c_str(), 1);
        PlatformAppReset();
        app->SetDelegate(&delegate);
    }
    void TearDown() override
    {
        PlatformAppReset();
        unsetenv("HUBLIO_RUNNING_APPS");
        std::filesystem::remove_all(running);
    }

    std::string running;
    IApplication* app = PlatformApp();
    DelegateDouble delegate;
};

TEST_F(Application, ATerminationAnsweredLaterEndsWithTheReply)
{
    delegate.replies = {ApplicationTerminateReply::Cancel, ApplicationTerminateReply::Later};
    std::string entry = running + "/apps/org.hublio.plugin", listed;
    delegate.onLaunch = [&] {
        std::ifstream(entry) >> listed;
        app->Activate();
        app->PerformAfterDelay(1, [this] { app->Terminate(); });  // cancelled by the delegate
        app->PerformAfterDelay(2, [this] {
            app->Terminate();  // answered later
            app->Terminate();  // a request waiting for its reply takes no second one
            PlatformMainQueueAsync([this] { app->ReplyToApplicationShouldTerminate(true); });
        });
    };
    EXPECT_EQ(app->Run(), 0);
    EXPECT_EQ(delegate.seen, (std::vector<std::string>{"willFinish", "didFinish", "active", "shouldTerminate",
                                                       "shouldTerminate", "willTerminate"}));
    EXPECT_EQ(listed, std::to_string(getpid())) << "listed among the running applications while it runs";
    EXPECT_FALSE(std::filesystem::exists(entry)) << "and no longer once it has ended";
}

TEST_F(Application, DelayedCallsRunInDueOrderAndACancelledOneNever)
{
    std::string order;
    delegate.onLaunch = [&] {
        app->PerformAfterDelay(30, [&] {
            order += "c";
            app->Exit(3);
        });
        uint64_t cancelled = app->PerformAfterDelay(5, [&] { order += "x"; });
        app->PerformAfterDelay(10, [&] { order += "b"; });
        app->PerformAfterDelay(0, [&] { order += "a"; });
        EXPECT_TRUE(app->CancelPerform(cancelled));
        EXPECT_FALSE(app->CancelPerform(cancelled));
    };
    EXPECT_EQ(app->Run(), 3) << "Exit ends the loop with its status, without asking the delegate";
    EXPECT_EQ(order, "abc");
    EXPECT_EQ(delegate.seen, (std::vector<std::string>{"willFinish", "didFinish"}));
}

// The signals are sent to this thread, which blocks them like every thread of the program.
TEST_F(Application, SigintAndSigtermBecomeTerminationRequests)
{
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        PlatformAppReset();
        app->SetDelegate(&delegate);
        delegate.seen.clear();
        app->TakeTerminationSignals();
        delegate.onLaunch = [sig] { pthread_kill(pthread_self(), sig); };
        EXPECT_EQ(app->Run(), 0);
        EXPECT_EQ(delegate.seen, (std::vector<std::string>{"willFinish", "didFinish", "shouldTerminate", "willTerminate"}));
    }
}

TEST_F(Application, AlertsAreKeptAndAnsweredInOrder)
{
    PlatformAppQueueAlertAnswer({1, true});
    AlertAnswer first = app->RunModalAlert({"Question ?", "More", {"No", "Yes"}, "Do not ask again"});
    AlertAnswer second = app->RunModalAlert({"Again ?", "", {"OK"}, ""});
    EXPECT_EQ(first.button, 1);
    EXPECT_TRUE(first.suppressed);
    EXPECT_EQ(second.button, 0);
    EXPECT_FALSE(second.suppressed);
    std::vector<AlertRequest> alerts = PlatformAppTakeAlerts();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"No", "Yes"}));
    EXPECT_EQ(alerts[1].message, "Again ?");
}

}  // namespace
