#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "sdk/common/loop/iomux.h"
#include "test/sdk/common/loop/loop_test_util.h"

namespace {

class PostTest : public testing::Test {
protected:
    void SetUp() override { mux = IoMux::Create(false, 0, false); }
    void TearDown() override { delete mux; }
    IoMux* mux = nullptr;
};

TEST_F(PostTest, RepeatedPostsRunInOrderAndCancelDropsAll)
{
    std::vector<intptr_t> got;
    Call a([&](void* d) { got.push_back((intptr_t)d); });
    Call b([&](void* d) { got.push_back(100 + (intptr_t)d); });
    mux->PostExec(&a, (void*)1);
    mux->PostExec(&b, (void*)1);
    mux->PostExec(&a, (void*)2);
    mux->PostExec(&a, (void*)3);
    mux->RunExecs();
    EXPECT_EQ(got, (std::vector<intptr_t>{1, 101, 2, 3}));

    got.clear();
    mux->PostExec(&a, (void*)1);
    mux->PostExec(&a, (void*)2);
    mux->PostExec(&b, (void*)3);
    mux->PostExec(&a, (void*)4);
    mux->CancelExec(&a);
    EXPECT_FALSE(a.IsQueued());
    mux->RunExecs();
    EXPECT_EQ(got, (std::vector<intptr_t>{103}));
}

TEST_F(PostTest, DestroyedObjectsLeaveQueueAndBatch)
{
    std::vector<int> got;
    auto doomed = std::make_unique<Call>([&](void*) { got.push_back(-1); });
    mux->PostExec(doomed.get(), nullptr);
    mux->PostExec(doomed.get(), nullptr);
    doomed.reset();
    mux->RunExecs();
    EXPECT_TRUE(got.empty());

    // Destroyed by an earlier call of the same batch: does not run.
    auto victim = std::make_unique<Call>([&](void*) { got.push_back(2); });
    Call killer([&](void*) {
        got.push_back(1);
        victim.reset();
    });
    mux->PostExec(&killer, nullptr);
    mux->PostExec(victim.get(), nullptr);
    mux->PostExec(victim.get(), nullptr);
    mux->RunExecs();
    EXPECT_EQ(got, (std::vector<int>{1}));
}

// Posted from inside a call: runs in the next pass, and that pass does not sleep.
TEST_F(PostTest, PostFromCallRunsNextPassWithoutSleeping)
{
    PassRecorder passes;
    mux->SetMainLoopExtension(&passes);
    Watchdog watchdog(mux, 20);
    std::vector<int> ranInPass;
    Call second([&](void*) {
        ranInPass.push_back((int)passes.timeouts.size());
        mux->Shutdown();
    });
    Call first([&](void*) {
        ranInPass.push_back((int)passes.timeouts.size());
        mux->PostExec(&second, nullptr);
    });
    mux->PostExec(&first, nullptr);
    mux->Run();
    EXPECT_EQ(ranInPass, (std::vector<int>{1, 2}));
    ASSERT_GE(passes.timeouts.size(), 2u);
    EXPECT_EQ(passes.timeouts[0], 0);
    EXPECT_EQ(passes.timeouts[1], 0);
}

// Several threads post while the loop runs: every post runs once, in the order in which the
// posters took the lock, including repeated posts of one shared object.
TEST_F(PostTest, CrossThreadPostsRunInPostingOrder)
{
    const int threads = 4, perThread = 2000;
    Watchdog watchdog(mux, 60);
    std::vector<intptr_t> seen;
    int total = threads * perThread * 2;
    Call* shared = nullptr;
    auto record = [&](void* d) {
        seen.push_back((intptr_t)d);
        if ((int)seen.size() == total) mux->Shutdown();
    };
    shared = new Call(record);
    std::vector<std::unique_ptr<Call>> own;
    for (int t = 0; t < threads; t++) own.push_back(std::make_unique<Call>(record));
    intptr_t sequence = 0;  // guarded by the loop lock
    std::vector<std::thread> posters;
    for (int t = 0; t < threads; t++) {
        posters.emplace_back([&, t] {
            for (int i = 0; i < perThread; i++) {
                for (Call* c : {own[t].get(), shared}) {
                    mux->Lock();
                    mux->PostExec(c, (void*)sequence++);
                    mux->Unlock();
                }
            }
        });
    }
    mux->Run();
    for (auto& p : posters) p.join();
    ASSERT_EQ((int)seen.size(), total);
    for (int i = 0; i < total; i++) ASSERT_EQ(seen[i], i);
    delete shared;
}

// Bursts of PostExecLocked from several threads while the loop runs: every post runs once, each
// thread's in its posting order, and no call runs while another thread holds the lock.
TEST_F(PostTest, PostLockedBurstsRunOnceInOrderAndExcludeHolders)
{
    const int threads = 3, perThread = 20000;
    Watchdog watchdog(mux, 60);
    std::atomic<bool> holderInside{false};
    std::vector<std::vector<intptr_t>> seen(threads);
    int ran = 0;
    std::vector<std::unique_ptr<Call>> calls;
    for (int t = 0; t < threads; t++)
        calls.push_back(std::make_unique<Call>([&, t](void* d) {
            EXPECT_FALSE(holderInside.load());
            seen[t].push_back((intptr_t)d);
            if (++ran == threads * perThread) mux->Shutdown();
        }));
    std::vector<std::thread> posters;
    for (int t = 0; t < threads; t++)
        posters.emplace_back([&, t] {
            for (int i = 0; i < perThread; i++) mux->PostExecLocked(calls[t].get(), (void*)(intptr_t)i);
        });
    // A thread that holds the lock for a while keeps the loop's calls out meanwhile.
    std::thread holder([&] {
        for (int i = 0; i < 20; i++) {
            mux->Lock();
            holderInside = true;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            holderInside = false;
            mux->Unlock();
        }
    });
    mux->Run();
    for (auto& p : posters) p.join();
    holder.join();
    for (int t = 0; t < threads; t++) {
        ASSERT_EQ((int)seen[t].size(), perThread);
        for (int i = 0; i < perThread; i++) ASSERT_EQ(seen[t][i], i);
    }
}

// A loop asleep without limit wakes for a post from another thread.
TEST_F(PostTest, PostLockedWakesSleepingLoop)
{
    Watchdog watchdog(mux, 20);
    PassRecorder passes;
    bool ran = false;
    Call c([&](void*) {
        ran = true;
        mux->Shutdown();
    });
    std::thread poster;
    passes.onPass = [&](int pass) {
        if (pass == 1) poster = std::thread([&] { mux->PostExecLocked(&c, nullptr); });
    };
    mux->SetMainLoopExtension(&passes);
    watchdog.Cancel();  // the first pass must sleep without limit
    mux->Run();
    poster.join();
    EXPECT_TRUE(ran);
    EXPECT_EQ(passes.timeouts[0], -1);
}

// A timer started from another thread under the lock wakes a loop asleep without limit and
// counts from a fresh clock sample.
TEST_F(PostTest, TimerStartedFromOtherThreadWakesLoop)
{
    PassRecorder passes;
    std::thread starter;
    std::chrono::steady_clock::time_point startedAt, firedAt;
    FnTimer t(mux, [&](FnTimer*) {
        firedAt = std::chrono::steady_clock::now();
        mux->Shutdown();
    });
    passes.onPass = [&](int pass) {
        if (pass == 1)
            starter = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                startedAt = std::chrono::steady_clock::now();
                t.StartLocked(20);
            });
    };
    mux->SetMainLoopExtension(&passes);
    mux->Run();
    starter.join();
    EXPECT_EQ(passes.timeouts[0], -1);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(firedAt - startedAt).count();
    EXPECT_GE(ms, 18);  // not shortened by the 30 ms the loop slept before the start
    EXPECT_LT(ms, 2000);
}

// A loop built on one thread may run on another: the lock taken by the constructing thread is
// released by the running one.
TEST(LoopThreads, BuiltOnOneThreadRunOnAnother)
{
    IoMux* mux = IoMux::Create(false, 0, false);
    std::atomic<int> ran{0};
    Call c([&](void*) {
        ran++;
        mux->Shutdown();
    });
    mux->PostExec(&c, nullptr);
    std::thread runner([&] { mux->Run(); });
    runner.join();
    EXPECT_EQ(ran.load(), 1);
    // After Run the lock is free for any thread.
    std::thread other([&] { mux->PostExecLocked(&c, nullptr); });
    other.join();
    mux->CancelExec(&c);
    delete mux;
}

struct TagA {};
struct TagB {};
class TwoCalls : public UIoExecSubclass<TagA>, public UIoExecSubclass<TagB> {
public:
    using UIoExecSubclass<TagA>::IoExec;
    using UIoExecSubclass<TagB>::IoExec;
    void IoExec(TagA*, void* d) override { log.push_back("A" + std::to_string((intptr_t)d)); }
    void IoExec(TagB*, void* d) override { log.push_back("B" + std::to_string((intptr_t)d)); }
    std::vector<std::string> log;
};

TEST_F(PostTest, SubclassTagsAreIndependentCalls)
{
    TwoCalls t;
    mux->PostExec(static_cast<UIoExecSubclass<TagA>*>(&t), (void*)1);
    mux->PostExec(static_cast<UIoExecSubclass<TagB>*>(&t), (void*)2);
    mux->PostExec(static_cast<UIoExecSubclass<TagA>*>(&t), (void*)3);
    mux->CancelExec(static_cast<UIoExecSubclass<TagB>*>(&t));
    mux->RunExecs();
    EXPECT_EQ(t.log, (std::vector<std::string>{"A1", "A3"}));
}

TEST(PostDeathTest, AnchorNeverRuns)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    UIoExecAnchor anchor;
    EXPECT_DEATH(static_cast<UIoExec&>(anchor).IoExec(nullptr), "ASSERT: UIoExec::IoExec not implemented");
}

}  // namespace
