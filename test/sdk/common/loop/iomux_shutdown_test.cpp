#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "sdk/common/loop/iomux.h"
#include "test/sdk/common/loop/loop_test_util.h"

namespace {

// A shutdown handler whose behaviour the test chooses.
class Handler : public IShutdownHandler {
public:
    Handler(IoMux* iomux, std::string handlerName, std::vector<std::string>* eventLog)
        : mux(iomux), name(std::move(handlerName)), log(eventLog)
    {
    }
    void Shutdown() override
    {
        log->push_back(name + ".Shutdown");
        if (onShutdown) onShutdown();
    }
    void ShutdownTimeout() override
    {
        log->push_back(name + ".Timeout");
        if (onTimeout) onTimeout();
    }
    void Complete() { mux->ShutdownComplete(this); }
    IoMux* mux;
    std::string name;
    std::vector<std::string>* log;
    std::function<void()> onShutdown, onTimeout;
};

class ShutdownTest : public testing::Test {
protected:
    void SetUp() override { mux = IoMux::Create(false, 0, false); }
    void TearDown() override { delete mux; }
    IoMux* mux = nullptr;
    std::vector<std::string> log;
};

TEST_F(ShutdownTest, NoHandlerEndsAfterCurrentPass)
{
    Watchdog watchdog(mux, 20);
    bool laterCallRan = false;
    Call later([&](void*) { laterCallRan = true; });
    Call stop([&](void*) { mux->Shutdown(); });
    mux->PostExec(&stop, nullptr);
    mux->PostExec(&later, nullptr);  // same batch: still runs
    mux->Run();
    EXPECT_TRUE(laterCallRan);
}

// Handlers completing at once, later (on a timer) and never on their own: the grace timer's
// ShutdownTimeout does not stop the loop; it ends only when the last handler completes.
TEST_F(ShutdownTest, HandlersAtOnceLaterAndNever)
{
    Watchdog watchdog(mux, 20);
    Handler now(mux, "now", &log), later(mux, "later", &log), never(mux, "never", &log);
    now.onShutdown = [&] { now.Complete(); };
    FnTimer laterTimer(mux, [&](FnTimer*) {
        log.push_back("later.Complete");
        later.Complete();
    });
    later.onShutdown = [&] { laterTimer.Start(20); };
    // Released two passes after the grace time: a call posted by a posted call runs in the
    // next pass, which only happens if the timeout did not stop the loop.
    Call releaseNever([&](void*) {
        log.push_back("never.Complete");
        never.Complete();
    });
    Call nextPass([&](void*) { mux->PostExec(&releaseNever, nullptr); });
    never.onTimeout = [&] { mux->PostExec(&nextPass, nullptr); };
    FnTimer grace(mux, [&](FnTimer*) { mux->ShutdownTimeout(); });
    mux->AddShutdownHandler(&now);
    mux->AddShutdownHandler(&later);
    mux->AddShutdownHandler(&never);
    Call start([&](void*) {
        mux->Shutdown();
        grace.Start(60);
    });
    mux->PostExec(&start, nullptr);
    mux->Run();
    EXPECT_EQ(log, (std::vector<std::string>{"now.Shutdown", "later.Shutdown", "never.Shutdown", "later.Complete",
                                             "never.Timeout", "never.Complete"}));
}

// Completing inside Shutdown or ShutdownTimeout, or completing another handler, does not
// disturb the walk over the list; a handler registered twice is asked twice and leaves with
// one completion.
TEST_F(ShutdownTest, CompletionsDuringWalks)
{
    Watchdog watchdog(mux, 20);
    Handler a(mux, "a", &log), b(mux, "b", &log), c(mux, "c", &log), d(mux, "d", &log);
    a.onTimeout = [&] { a.Complete(); };
    b.onShutdown = [&] { b.Complete(); };
    c.onShutdown = [&] { d.Complete(); };  // removes a later entry during the walk
    c.onTimeout = [&] { c.Complete(); };
    mux->AddShutdownHandler(&a);
    mux->AddShutdownHandler(&b);
    mux->AddShutdownHandler(&c);
    mux->AddShutdownHandler(&d);
    mux->AddShutdownHandler(&a);
    Call start([&](void*) {
        mux->Shutdown();
        mux->ShutdownTimeout();
    });
    mux->PostExec(&start, nullptr);
    mux->Run();
    EXPECT_EQ(log, (std::vector<std::string>{"a.Shutdown", "b.Shutdown", "c.Shutdown", "a.Shutdown", "a.Timeout",
                                             "c.Timeout"}));
}

// A handler added after the shutdown began is not asked to shut down, but the loop waits for it.
TEST_F(ShutdownTest, HandlerAddedLateIsWaitedFor)
{
    Watchdog watchdog(mux, 20);
    Handler early(mux, "early", &log), late(mux, "late", &log);
    FnTimer releaseEarly(mux, [&](FnTimer*) {
        log.push_back("early.Complete");
        early.Complete();
    });
    FnTimer releaseLate(mux, [&](FnTimer*) {
        log.push_back("late.Complete");
        late.Complete();
    });
    early.onShutdown = [&] { releaseEarly.Start(10); };
    mux->AddShutdownHandler(&early);
    Call start([&](void*) {
        mux->Shutdown();
        mux->AddShutdownHandler(&late);
        releaseLate.Start(40);
    });
    mux->PostExec(&start, nullptr);
    mux->Run();
    EXPECT_EQ(log, (std::vector<std::string>{"early.Shutdown", "early.Complete", "late.Complete"}));
}

// The main-loop extension sees one call per pass with that pass's timeout.
TEST_F(ShutdownTest, ExtensionSeesEveryPassTimeout)
{
    Watchdog watchdog(mux, 20);
    watchdog.Cancel();
    PassRecorder passes;
    FnTimer t(mux, [&](FnTimer*) { mux->Shutdown(); });
    t.Start(100);
    Call kick([&](void*) {});
    mux->PostExec(&kick, nullptr);
    mux->SetMainLoopExtension(&passes);
    mux->Run();
    ASSERT_GE(passes.timeouts.size(), 2u);
    EXPECT_EQ(passes.timeouts[0], 0);  // a call pending
    EXPECT_GE(passes.timeouts[1], 0);  // up to the timer, less what has passed since its start
    EXPECT_LE(passes.timeouts[1], 100);
}

// Signals in a child process: the child reports failures through its exit code.
class SignalRecorder : public USignalHandler {
public:
    void SignalReceived(int signal) override { got.push_back(signal); }
    std::vector<int> got;
};

void MarkHandler(int) {}

int SignalChildBody()
{
    struct sigaction mark = {};
    mark.sa_handler = MarkHandler;
    sigaction(SIGTERM, &mark, nullptr);
    signal(SIGPIPE, SIG_IGN);

    IoMux* mux = IoMux::Create(false, 0, true);
    std::vector<std::string> log;
    Handler h(mux, "h", &log);
    h.onShutdown = [&] { h.Complete(); };
    mux->AddShutdownHandler(&h);
    SignalRecorder rec;
    mux->AddSignalHandler(&rec);
    mux->AddSignalHandler(&rec);
    PassRecorder passes;
    mux->SetMainLoopExtension(&passes);
    int step = 0;
    int pipeWokenPass = 0;
    FnTimer send(mux, [&](FnTimer* t) {
        switch (step++) {
        case 0: kill(getpid(), SIGHUP); break;
        case 1: kill(getpid(), SIGUSR1); break;
        case 2:
            // The loop sleeps without limit; SIGPIPE alone must wake it.
            pipeWokenPass = (int)passes.timeouts.size();
            kill(getpid(), SIGPIPE);
            return;
        }
        t->Start(5);
    });
    // The pass after the SIGPIPE wake-up: a signal also wakes a poll() that was told to wait
    // without limit.
    passes.onPass = [&](int pass) {
        if (pipeWokenPass && pass == pipeWokenPass + 2) kill(getpid(), SIGTERM);
    };
    send.Start(5);
    mux->Run();

    int failures = 0;
    if (log != std::vector<std::string>{"h.Shutdown"}) failures |= 1;
    if (rec.got != std::vector<int>{1, 1, 30, 30}) failures |= 2;
    struct sigaction now = {};
    sigaction(SIGTERM, nullptr, &now);
    if (now.sa_handler != MarkHandler) failures |= 4;  // restored to what it was
    sigaction(SIGPIPE, nullptr, &now);
    if (now.sa_handler != SIG_IGN) failures |= 8;
    if (!pipeWokenPass) failures |= 16;
    delete mux;
    return failures;
}

TEST(IoMuxSignals, InForkedChild)
{
    fflush(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) _exit(SignalChildBody());
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A loop created without process signals leaves the dispositions alone.
TEST(IoMuxSignals, LoopWithoutProcessSignals)
{
    fflush(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        signal(SIGUSR1, SIG_IGN);
        IoMux* mux = IoMux::Create(false, 0, false);
        int failures = 0;
        Call check([&](void*) {
            struct sigaction now = {};
            sigaction(SIGUSR1, nullptr, &now);
            if (now.sa_handler != SIG_IGN) failures = 1;
            mux->Shutdown();
        });
        mux->PostExec(&check, nullptr);
        mux->Run();
        delete mux;
        _exit(failures);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
