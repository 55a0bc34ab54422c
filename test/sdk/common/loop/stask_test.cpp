#include "sdk/common/loop/stask.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "sdk/common/loop/iomux.h"
#include "sdk/common/loop/stask_threads.h"
#include "test/sdk/common/loop/loop_test_util.h"

namespace {

// A task whose body the test supplies; it runs on the worker thread.
class FnTask : public STask {
public:
    FnTask(STaskContext* ctx, std::function<void(FnTask*)> body) : STask(ctx), fn(std::move(body)) {}
    void SStart() override
    {
        workerThreads.push_back(std::this_thread::get_id());
        fn(this);
    }
    std::function<void(FnTask*)> fn;
    std::vector<std::thread::id> workerThreads;  // written by the body, read after completion
};

// Records the callbacks on the loop thread.
class Recorder : public UTask {
public:
    void TaskComplete(ITask* task) override
    {
        events.push_back("complete");
        completed++;
        if (onComplete) onComplete(task);
    }
    void TaskFailed(ITask* task) override
    {
        events.push_back("failed");
        if (onFailed) onFailed(task);
    }
    void TaskProgress(ITask* task, unsigned value) override
    {
        events.push_back("progress " + std::to_string(value));
        if (onProgress) onProgress(task);
    }
    std::vector<std::string> events;
    int completed = 0;
    std::function<void(ITask*)> onComplete, onFailed, onProgress;
};

class STaskTest : public testing::Test {
protected:
    void SetUp() override
    {
        mux = IoMux::Create(false, 0, false);
        context = new STaskContext(mux);
        watchdog = new Watchdog(mux, 60);
    }
    void TearDown() override
    {
        delete watchdog;
        delete context;
        delete mux;
    }
    IoMux* mux = nullptr;
    STaskContext* context = nullptr;
    Watchdog* watchdog = nullptr;
};

int Count(vstd::list<STaskThread>& l)
{
    int n = 0;
    for (STaskThread* t = l.first; t; t = t->next) n++;
    return n;
}

TEST_F(STaskTest, ProgressInOrderBeforeCompletion)
{
    Recorder user;
    FnTask task(context, [](FnTask* t) {
        t->Progress(1);
        t->Progress(2);
        t->Progress(3);
        t->Complete();
    });
    user.onComplete = [&](ITask*) { mux->Shutdown(); };
    task.Start(&user);
    mux->Run();
    EXPECT_EQ(user.events, (std::vector<std::string>{"progress 1", "progress 2", "progress 3", "complete"}));
    EXPECT_EQ(task.thread, nullptr);
    EXPECT_EQ(Count(context->idle), 1);
    EXPECT_EQ(Count(context->busy), 0);
}

// Two tasks running at once get two threads; after both complete, the next two starts reuse
// them, and a task started again runs its body again.
TEST_F(STaskTest, ConcurrentTasksGetTheirOwnThreadsWhichAreReused)
{
    Recorder user;
    std::latch together(2);
    auto body = [&](FnTask* t) {
        if (t->workerThreads.size() == 1) together.arrive_and_wait();  // first round: both at once
        t->Complete();
    };
    FnTask a(context, body), b(context, body);
    std::vector<STaskThread*> firstThreads;
    int round = 0;
    user.onComplete = [&](ITask*) {
        if (user.completed % 2) return;
        if (++round == 1) {
            ASSERT_EQ(Count(context->idle), 2);
            for (STaskThread* t = context->idle.first; t; t = t->next) firstThreads.push_back(t);
            a.Start(&user);
            b.Start(&user);
            EXPECT_EQ(Count(context->idle), 0);
            EXPECT_EQ(Count(context->busy), 2);
            // Reused in idle order: the one idle longest first.
            EXPECT_EQ(a.thread, firstThreads[0]);
            EXPECT_EQ(b.thread, firstThreads[1]);
        }
        else mux->Shutdown();
    };
    a.Start(&user);
    b.Start(&user);
    EXPECT_NE(a.thread, b.thread);
    mux->Run();
    EXPECT_EQ(user.completed, 4);
    ASSERT_EQ(a.workerThreads.size(), 2u);
    ASSERT_EQ(b.workerThreads.size(), 2u);
    EXPECT_NE(a.workerThreads[0], b.workerThreads[0]);
    EXPECT_EQ(Count(context->idle), 2);
}

// A body that serves a queue sleeps in Wait until the loop thread signals it.
TEST_F(STaskTest, WaitAndSignal)
{
    Recorder user;
    std::atomic<int> stage{0};
    FnTask task(context, [&](FnTask* t) {
        t->Progress(1);
        t->thread->Wait();
        stage = 2;
        t->Complete();
    });
    user.onComplete = [&](ITask*) { mux->Shutdown(); };
    // Signalled a little after the body has started, so that the body really sleeps in Wait.
    FnTimer later(mux, [&](FnTimer*) {
        EXPECT_EQ(stage.load(), 0);
        task.thread->Signal();
    });
    user.onProgress = [&](ITask*) { later.Start(30); };
    task.Start(&user);
    mux->Run();
    EXPECT_EQ(stage.load(), 2);
    EXPECT_EQ(user.events, (std::vector<std::string>{"progress 1", "complete"}));
}

// The owner queues work and signals right after Start, before the body has even begun: the
// body's Wait must still return, on a new thread as on a reused one.
TEST_F(STaskTest, SignalRightAfterStartIsKept)
{
    Recorder user;
    FnTask task(context, [](FnTask* t) {
        t->thread->Wait();
        t->Complete();
    });
    int rounds = 0;
    // A lost signal would leave the body asleep: report it and wake the body.
    FnTimer lost(mux, [&](FnTimer*) {
        ADD_FAILURE() << "signal lost in round " << rounds;
        task.thread->Signal();
    });
    auto round = [&] {
        rounds++;
        task.Start(&user);
        task.thread->Signal();
        lost.Start(2000);
    };
    user.onComplete = [&](ITask*) {
        lost.Cancel();
        if (rounds < 5) round();
        else mux->Shutdown();
    };
    round();
    mux->Run();
    EXPECT_EQ(user.completed, 5);
}

// A signal that arrives after the body's last Wait belongs to that body: the worker must not
// take it as a request to run the body again.
TEST_F(STaskTest, LateSignalDoesNotRunBodyAgain)
{
    Recorder user;
    std::atomic<int> runs{0};
    std::atomic<bool> gate{false};
    FnTask task(context, [&](FnTask* t) {
        if (++runs > 1) return;  // a second run would be the fault; keep it harmless
        t->Progress(1);
        t->thread->Wait();
        t->Progress(2);
        while (!gate) std::this_thread::yield();
        t->Complete();
    });
    user.onProgress = [&](ITask* t) {
        task.thread->Signal();  // the second one comes after the body's only Wait
        if (user.events.back() == "progress 2") gate = true;
    };
    // A second run would start at once; give it time to show.
    FnTimer settle(mux, [&](FnTimer*) { mux->Shutdown(); });
    user.onComplete = [&](ITask*) { settle.Start(100); };
    task.Start(&user);
    mux->Run();
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(user.events, (std::vector<std::string>{"progress 1", "progress 2", "complete"}));
}

TEST_F(STaskTest, DestroyingContextJoinsIdleThreads)
{
    Recorder user;
    std::atomic<int> bodies{0};
    std::vector<std::unique_ptr<FnTask>> tasks;
    std::latch all(3);
    for (int i = 0; i < 3; i++)
        tasks.push_back(std::make_unique<FnTask>(context, [&](FnTask* t) {
            bodies++;
            all.arrive_and_wait();
            t->Complete();
        }));
    user.onComplete = [&](ITask*) {
        if (user.completed == 3) mux->Shutdown();
    };
    for (auto& t : tasks) t->Start(&user);
    mux->Run();
    EXPECT_EQ(Count(context->idle), 3);
    tasks.clear();
    delete context;  // joins the three threads
    context = nullptr;
    EXPECT_EQ(bodies.load(), 3);
}

TEST(STaskDeathTest, DeletingBusyTaskOrContextAsserts)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            IoMux* mux = IoMux::Create(false, 0, false);
            STaskContext ctx(mux);
            Recorder user;
            // The body stays inside and never touches the task again, so only the
            // assertion can end the process.
            std::atomic<bool> entered{false};
            FnTask* task = new FnTask(&ctx, [&](FnTask*) {
                entered = true;
                for (;;) pause();
            });
            task->Start(&user);
            while (!entered) std::this_thread::yield();
            delete task;
        },
        "ASSERT: STask::~STask deleted without waiting for complete or failed");
    EXPECT_DEATH(
        {
            IoMux* mux = IoMux::Create(false, 0, false);
            STaskContext* ctx = new STaskContext(mux);
            Recorder user;
            FnTask task(ctx, [](FnTask* t) { t->Complete(); });
            task.Start(&user);
            delete ctx;
        },
        "ASSERT: STaskContext still busy threads");
    EXPECT_DEATH(STaskLinuxThread(nullptr), "ASSERT: STaskLinuxThread::STaskLinuxThread no user");
}

// With no thread to be had, the task ends with TaskFailed on the loop thread. Threads are
// denied by running the child as an unprivileged user limited to its one process.
TEST(STaskThreadFailure, TaskFailsWhenNoThreadCanBeCreated)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root to drop to a user with a process limit";
    fflush(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        struct rlimit one = {1, 1};
        if (setgid(65534) != 0 || setuid(65534) != 0 || setrlimit(RLIMIT_NPROC, &one) != 0) _exit(10);
        IoMux* mux = IoMux::Create(false, 0, false);
        STaskContext ctx(mux);
        Recorder user;
        bool bodyRan = false;
        FnTask task(&ctx, [&](FnTask* t) {
            bodyRan = true;
            t->Complete();
        });
        user.onFailed = [&](ITask*) { mux->Shutdown(); };
        user.onComplete = [&](ITask*) { mux->Shutdown(); };
        task.Start(&user);
        bool failedLater = user.events.empty();  // delivered from the loop, not inside Start
        mux->Run();
        int result = 0;
        if (user.events != std::vector<std::string>{"failed"}) result |= 1;
        if (bodyRan) result |= 2;
        if (task.thread) result |= 4;
        if (!failedLater) result |= 8;
        delete mux;
        _exit(result);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The adapter routes callbacks to member functions and keeps the failed flag.
class Owner {
public:
    void Done(FnTask* t) { log.push_back("done"); }
    void Failed(FnTask* t) { log.push_back("failed"); }
    void Progress(FnTask* t, unsigned v) { log.push_back("progress " + std::to_string(v)); }
    std::vector<std::string> log;
};

TEST(UTaskTemplate, RoutesToOwnerAndSetsFailedFlag)
{
    Owner owner;
    UTaskTemplate<Owner, FnTask> full(&owner, &Owner::Done, &Owner::Failed, &Owner::Progress);
    FnTask task(nullptr, nullptr);
    full.TaskFailed(&task);
    EXPECT_EQ(task.failed, 1);
    full.TaskProgress(&task, 7);
    full.TaskComplete(&task);
    EXPECT_EQ(task.failed, 0);
    EXPECT_EQ(owner.log, (std::vector<std::string>{"failed", "progress 7", "done"}));

    UTaskTemplate<Owner, FnTask> onlyDone(&owner, &Owner::Done);
    onlyDone.TaskProgress(&task, 1);  // no handler: nothing
    EXPECT_EQ(owner.log.size(), 3u);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(onlyDone.TaskFailed(&task), "ASSERT: taskFailed undefined");
    UTaskTemplate<Owner, FnTask> none(&owner, nullptr);
    EXPECT_DEATH(none.TaskComplete(&task), "ASSERT: taskComplete undefined");
}

// The ITask defaults: without a user a failure completes with the failed flag set.
TEST(ITaskDefaults, FailedWithoutUserCompletes)
{
    FnTask task(nullptr, nullptr);
    task.TaskFailed();
    EXPECT_EQ(task.done, 1);
    EXPECT_EQ(task.failed, 1);
    Recorder user;
    FnTask other(nullptr, nullptr);
    other.user = &user;
    other.TaskProgress(4);
    other.TaskFailed();
    other.TaskComplete();
    EXPECT_EQ(user.events, (std::vector<std::string>{"progress 4", "failed", "complete"}));
    other.Stop();
    EXPECT_EQ(other.stop, 1);
}

}  // namespace
