// The core thread's start, run and stop against a double of the service host: the ordinary
// quit through "CPU/SHUTDOWN" and the stop hand-shake, the grace timer of a handler that stops
// late, and the fallback of a core that does not stop (100 waits of 20 ms, then SIGHUP).
#include "client/ios/core/main_thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "client/ios/core/ios_tables.h"
#include "client/ios/core/main_thread_testing.h"
#include "client/ios/ios_async/bridge_words.h"
#include "platform/app_bridge/app_delegate_testing.h"
#include "platform/log/platform_log.h"
#include "platform/main_queue/main_queue.h"
#include "platform/pthread_qos/pthread_qos_testing.h"
#include "sdk/common/loop/io_handlers.h"
#include "sdk/common/loop/iomux.h"

namespace {

enum class HostMode { StopsAtOnce, StopsAtGraceEnd, Hangs };

// The service host's double: one shutdown handler that stops as its mode says.
class HostDouble : public IShutdownHandler, public USignalHandler {
public:
    void Shutdown() override
    {
        shutdownAsked++;
        if (mode == HostMode::StopsAtOnce) mux->ShutdownComplete(this);
    }
    void ShutdownTimeout() override
    {
        graceEnded++;
        if (mode == HostMode::StopsAtGraceEnd) mux->ShutdownComplete(this);
    }
    void SignalReceived(int signal) override
    {
        if (signal != 1) return;
        hangups++;
        // Lets the test end the thread it left behind.
        mode = HostMode::StopsAtOnce;
        mux->Shutdown();
    }

    static int Run(IoMux* m, UAppClientMain* ui)
    {
        runs++;
        host.mux = m;
        m->AddShutdownHandler(&host);
        m->AddSignalHandler(&host);
        running = true;
        m->Run();
        running = false;
        return 0;
    }

    static HostDouble host;
    static std::atomic<int> runs;
    static std::atomic<bool> running;
    IoMux* mux = nullptr;
    HostMode mode = HostMode::StopsAtOnce;
    std::atomic<int> shutdownAsked{0}, graceEnded{0}, hangups{0};
};

HostDouble HostDouble::host;
std::atomic<int> HostDouble::runs{0};
std::atomic<bool> HostDouble::running{false};

// The main thread's receiver of the core's operations: keeps each as "name:text,text".
class FormsDouble : public UIosAsyncSignal {
public:
    void IosAsyncSignalHandler(IosAsync* async) override
    {
        while (async->Dequeue()) {}
    }
    void* IosAsyncGetIdObj(int id) override { return this; }
    IosAsyncMethod IosAsyncResolve(const char* selector) override
    {
        if (!strcmp(selector, "forms_set_forms_property:")) return Property;
        if (!strcmp(selector, "forms_add_localized_text:")) return Text;
        return nullptr;
    }
    static void Property(void* target, IosAsync* a)
    {
        char* key = a->GetString();
        char* value = a->GetString();
        static_cast<FormsDouble*>(target)->seen.push_back(std::string(key) + "=" + value);
        free(key);
        free(value);
    }
    static void Text(void* target, IosAsync* a)
    {
        char* text = a->GetString();
        static_cast<FormsDouble*>(target)->seen.push_back(text);
        free(text);
    }
    std::vector<std::string> seen;
};

bool LogHas(uint64_t from, const char* text)
{
    for (const PlatformLogMessage& m : PlatformLogRead(from))
        if (m.text.find(text) != std::string::npos) return true;
    return false;
}

class CoreThread : public ::testing::Test {
protected:
    void SetUp() override
    {
        MainThreadSetHost(HostDouble::Run);
        HostDouble::runs = 0;
        PlatformAppDelegateTakeCalls();
        logFrom = PlatformLogNextId();
    }

    // The main thread's run loop until the delegate is told that the core's loop has ended.
    void RunMainQueueUntilReset()
    {
        for (;;) {
            PlatformMainQueueDrain();
            std::vector<std::string> calls = PlatformAppDelegateCalls();
            if (std::find(calls.begin(), calls.end(), "onResetNotify_:") != calls.end()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    void WaitUntilLoopRuns()
    {
        while (!HostDouble::running) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    IosEvent events{iosEventTable, iosEventCount};
    FormsDouble forms;
    IosAsync async{iosAsyncTable, iosAsyncCount, &forms};
    uint64_t logFrom = 0;
};

TEST_F(CoreThread, QuitThroughTheShutdownCommandEndsWithTheStopHandShake)
{
    HostDouble::host.mode = HostMode::StopsAtOnce;
    MainThreadStart();
    MainThreadStart();
    WaitUntilLoopRuns();
    ASSERT_TRUE(events.Enqueue(1, {IosArg::Text("CPU/SHUTDOWN"), IosArg::Text("")}));
    RunMainQueueUntilReset();
    MainThreadStop();

    EXPECT_EQ(HostDouble::runs, 1);
    MainStopReport stop = MainThreadLastStop();
    EXPECT_TRUE(stop.joined);
    EXPECT_FALSE(stop.signalled);
    EXPECT_LE(stop.waits, 60);  // the core polls the stop request once a second
    EXPECT_FALSE(MainCoreDone());
    EXPECT_FALSE(MainStopPending());
    EXPECT_EQ(HostDouble::host.graceEnded, 0);
    EXPECT_TRUE(LogHas(logFrom, "Client iOS shutdown done"));
    // ios_main greeted the forms with the three form texts and "create".
    ASSERT_GE(forms.seen.size(), 3u);
    EXPECT_EQ(forms.seen[0], "Phone account not enabled ! Click here to repair !");
}

// The core thread is asked for as user-initiated work; where the class is refused, that is
// logged and the core starts all the same.
TEST_F(CoreThread, StartsAsUserInitiatedWorkOrSaysWhyNot)
{
    for (int refusal : {0, EPERM}) {
        SCOPED_TRACE(refusal);
        HostDouble::host.mode = HostMode::StopsAtOnce;
        const int before = PthreadQosTestingLast().requests;
        PthreadQosTestingFail(refusal);
        const uint64_t from = PlatformLogNextId();
        MainThreadStart();
        PthreadQosTestingFail(0);
        WaitUntilLoopRuns();
        if (refusal) {
            EXPECT_TRUE(LogHas(from, "Set QOS class failed: Operation not permitted"));
        } else {
            PthreadQosRequest r = PthreadQosTestingLast();
            EXPECT_EQ(r.requests, before + 1);
            EXPECT_EQ(r.qos, QOS_CLASS_USER_INITIATED);
            EXPECT_EQ(r.relativePriority, 0);
            EXPECT_FALSE(LogHas(from, "Set QOS class failed"));
        }
        ASSERT_TRUE(events.Enqueue(1, {IosArg::Text("CPU/SHUTDOWN"), IosArg::Text("")}));
        RunMainQueueUntilReset();
        MainThreadStop();
        EXPECT_TRUE(MainThreadLastStop().joined);
    }
}

TEST_F(CoreThread, AHandlerThatStopsLateIsToldWhenTheGraceTimeEnds)
{
    HostDouble::host.mode = HostMode::StopsAtGraceEnd;
    int before = HostDouble::host.graceEnded;
    MainThreadStart();
    WaitUntilLoopRuns();
    ASSERT_TRUE(events.Enqueue(1, {IosArg::Text("CPU/SHUTDOWN"), IosArg::Text("")}));
    RunMainQueueUntilReset();
    MainThreadStop();
    EXPECT_EQ(HostDouble::host.graceEnded, before + 1);
    EXPECT_TRUE(MainThreadLastStop().joined);
}

TEST_F(CoreThread, ACoreThatDoesNotStopIsWaitedForAHundredTimesThenSignalled)
{
    HostDouble::host.mode = HostMode::Hangs;
    int before = HostDouble::host.hangups;
    MainThreadStart();
    WaitUntilLoopRuns();
    MainThreadStop();
    MainStopReport stop = MainThreadLastStop();
    EXPECT_EQ(stop.waits, 101);
    EXPECT_TRUE(stop.signalled);
    EXPECT_TRUE(LogHas(logFrom, "Client iOS shutdown done"));
    // The loop's own hang-up action took the signal; the double then lets the thread end.
    while (HostDouble::running) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(HostDouble::host.hangups, before + 1);
    while (MainCoreDone() || MainStopPending()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(CoreThreadStop, WithoutAStartedThreadOnlyClosesThePipes)
{
    uint64_t from = PlatformLogNextId();
    MainThreadStop();
    EXPECT_FALSE(LogHas(from, "Client iOS shutdown"));
    EXPECT_EQ(MainThreadLastStop().waits, 0);
}

TEST(CoreThreadHangSignal, EndsTheProcessWithALogLine)
{
    EXPECT_DEATH(MainHangSignalHandler(1), "hang-up signal 1");
}

}  // namespace
