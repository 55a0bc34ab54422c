#include "sdk/common/loop/timer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <time.h>
#include <vector>

#include "sdk/common/loop/iomux.h"
#include "test/sdk/common/loop/loop_test_util.h"

namespace {

// Timers driven by hand: the test moves the fake clock, then does what a loop pass does.
class TimerTest : public testing::Test {
protected:
    void SetUp() override
    {
        mux = IoMux::Create(false, 0, false);
        mux->SetClock(&clock);
    }
    void TearDown() override
    {
        timers.clear();
        delete mux;
    }
    // Advance the clock and fire what became due, as one loop pass does.
    void Pass(u64 ms)
    {
        clock.Advance(ms);
        mux->RefreshClock();
        mux->FireTimers();
    }
    FnTimer* MakeTimer(const std::string& name, std::function<void(FnTimer*)> extra = nullptr)
    {
        timers.push_back(std::make_unique<FnTimer>(mux, [this, name, extra](FnTimer* t) {
            EXPECT_FALSE(t->IsRunning());
            fired.push_back(name);
            if (extra) extra(t);
        }));
        return timers.back().get();
    }

    FakeClock clock;
    IoMux* mux = nullptr;
    std::vector<std::unique_ptr<FnTimer>> timers;
    std::vector<std::string> fired;
};

TEST_F(TimerTest, ExpireInOrderOfExpiry)
{
    MakeTimer("c")->Start(30);
    MakeTimer("a")->Start(10);
    MakeTimer("d")->Start(600);
    MakeTimer("b")->Start(20);
    Pass(9);
    EXPECT_TRUE(fired.empty());
    Pass(1);
    EXPECT_EQ(fired, (std::vector<std::string>{"a"}));
    Pass(100);
    EXPECT_EQ(fired, (std::vector<std::string>{"a", "b", "c"}));
    Pass(489);
    EXPECT_EQ(fired.size(), 3u);
    Pass(1);
    EXPECT_EQ(fired, (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST_F(TimerTest, EqualKeysStartedInCallbackFireInStartOrder)
{
    FnTimer* x = MakeTimer("x");
    FnTimer* y = MakeTimer("y");
    FnTimer* z = MakeTimer("z");
    MakeTimer("starter", [&](FnTimer*) {
        x->Start(50);
        y->Start(50);
        z->Start(50);
    })->Start(10);
    Pass(10);
    Pass(50);
    EXPECT_EQ(fired, (std::vector<std::string>{"starter", "x", "y", "z"}));

    // Again, cancelling the first of the three: the other two keep their order.
    fired.clear();
    timers[3]->fn = [&](FnTimer*) {
        x->Start(50);
        y->Start(50);
        z->Start(50);
        x->Cancel();
    };
    timers[3]->Start(10);
    Pass(10);
    Pass(50);
    EXPECT_EQ(fired, (std::vector<std::string>{"y", "z"}));
}

TEST_F(TimerTest, RestartQueuesBehindEqualKeys)
{
    FnTimer* a = MakeTimer("a");
    FnTimer* b = MakeTimer("b");
    FnTimer* c = MakeTimer("c");
    a->Start(100);
    b->Start(100);
    c->Start(100);
    a->Start(100);  // same clock sample: same key, now behind b and c
    EXPECT_TRUE(a->IsRunning());
    Pass(100);
    EXPECT_EQ(fired, (std::vector<std::string>{"b", "c", "a"}));

    // Cancelling the indexed (first) timer of a key hands the index to the next one.
    fired.clear();
    a->Start(40);
    b->Start(40);
    c->Start(70);
    a->Cancel();
    b->Start(70);
    Pass(69);
    EXPECT_TRUE(fired.empty());
    Pass(1);
    EXPECT_EQ(fired, (std::vector<std::string>{"c", "b"}));
}

TEST_F(TimerTest, PeriodRestartedInCallbackDoesNotDrift)
{
    int count = 0;
    MakeTimer("p", [&](FnTimer* t) {
        count++;
        t->Start(20);
    })->Start(20);
    // The loop was late: 120 ms in one FireTimers call give six expiries.
    Pass(120);
    EXPECT_EQ(count, 6);
    // And the period stays on its grid: 20 ms later exactly one more.
    Pass(19);
    EXPECT_EQ(count, 6);
    Pass(1);
    EXPECT_EQ(count, 7);
}

// A callback that restarts its timer with 0 ms must not keep FireTimers spinning: the restart
// fires in the next pass (and that pass does not sleep).
TEST_F(TimerTest, ZeroRestartInCallbackWaitsForNextPass)
{
    int count = 0;
    FnTimer* t = MakeTimer("z", [&](FnTimer* self) {
        if (++count < 5) self->Start(0);
    });
    FnTimer* later = MakeTimer("later");
    t->Start(10);
    later->Start(10);
    Pass(10);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(fired, (std::vector<std::string>{"z", "later"}));
    for (int i = 2; i <= 5; i++) {
        Pass(1);
        EXPECT_EQ(count, i);
    }
    Pass(1);
    EXPECT_EQ(count, 5);
    EXPECT_FALSE(t->IsRunning());
}

TEST_F(TimerTest, CancelAndDestroy)
{
    FnTimer* a = MakeTimer("a");
    a->Start(10);
    a->Cancel();
    a->Cancel();  // not running: nothing
    EXPECT_FALSE(a->IsRunning());
    {
        FnTimer running(mux, [&](FnTimer*) { fired.push_back("destroyed"); });
        running.Start(10);
        FnTimer stopped(mux, [&](FnTimer*) { fired.push_back("stopped"); });
    }
    MakeTimer("b")->Start(10);
    Pass(10);
    EXPECT_EQ(fired, (std::vector<std::string>{"b"}));
}

TEST_F(TimerTest, HugeValueIsLoweredAndLogged)
{
    FnTimer* huge = MakeTimer("huge");
    FnTimer* day = MakeTimer("day");
    testing::internal::CaptureStderr();
    huge->Start(0xFFFFFFFFu);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("started with a very high value:4294967295, lowering value to:2147483647"), std::string::npos) << log;
    day->Start(86400000);
    Pass(86400000);
    EXPECT_EQ(fired, (std::vector<std::string>{"day"}));
    Pass(0x7FFFFFFFu - 86400000u - 1);
    EXPECT_EQ(fired.size(), 1u);
    Pass(1);  // about 24.8 days after the start
    EXPECT_EQ(fired, (std::vector<std::string>{"day", "huge"}));
}

TEST_F(TimerTest, TimerBaseWrapsAround)
{
    // Run the timer base up to just below 2^32 with no timer pending.
    Pass(0x7FFFFFF8u);
    Pass(0x7FFFFFF8u);  // base now 0xFFFFFFF0
    FnTimer* a = MakeTimer("a");
    FnTimer* b = MakeTimer("b");
    FnTimer* c = MakeTimer("c");
    FnTimer* d = MakeTimer("d");
    c->Start(40);  // past the wrap
    a->Start(5);   // before it
    d->Start(40);  // same key as c, after the wrap
    b->Start(16);  // exactly at the wrap (key 0)
    Pass(5);
    EXPECT_EQ(fired, (std::vector<std::string>{"a"}));
    Pass(11);
    EXPECT_EQ(fired, (std::vector<std::string>{"a", "b"}));
    Pass(23);
    EXPECT_EQ(fired.size(), 2u);
    Pass(1);
    EXPECT_EQ(fired, (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST_F(TimerTest, BackwardClockStepFiresNothingUntilCaughtUp)
{
    MakeTimer("a")->Start(100);
    clock.now -= 50;
    mux->RefreshClock();
    mux->FireTimers();
    Pass(120);  // net +70
    EXPECT_TRUE(fired.empty());
    Pass(30);
    EXPECT_EQ(fired, (std::vector<std::string>{"a"}));
}

// Timers measure intervals: a step of the wall clock (time set by hand or by a time service)
// must neither fire them all at once nor hold them back for the size of the step. Stepping the
// wall clock needs privileges a test must not use, so check that the loop does not read it.
TEST(TimerClock, SystemClockIsNotTheWallClock)
{
    auto monotonicMs = [] {
        struct timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return (i64)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
    };
    i64 before = monotonicMs();
    long s = 0, ms = 0;
    IoMuxSystemClock()->Sample(&s, &ms);
    i64 after = monotonicMs();
    i64 sampled = (i64)s * 1000 + ms;
    EXPECT_GE(sampled, before);
    EXPECT_LE(sampled, after);
    EXPECT_GE(ms, 0);
    EXPECT_LT(ms, 1000);
}

// Random starts, restarts, cancels and clock moves against a model that orders by expiry time,
// then by start order.
TEST_F(TimerTest, RandomisedAgainstModel)
{
    struct Model {
        u64 expiry;
        u64 seq;
    };
    const int n = 300;
    std::map<int, Model> running;  // timer index -> model
    std::vector<int> firedIdx;
    std::vector<std::unique_ptr<FnTimer>> ts;
    for (int i = 0; i < n; i++)
        ts.push_back(std::make_unique<FnTimer>(mux, [&firedIdx, i](FnTimer*) { firedIdx.push_back(i); }));
    std::mt19937 rng(7);
    u64 now = 0, seq = 0;
    for (int step = 0; step < 20000; step++) {
        int i = (int)(rng() % n);
        unsigned r = rng() % 100;
        if (r < 55) {
            // Values cluster so that equal keys are common.
            unsigned ms = rng() % 2 ? (rng() % 8) * 100 : rng() % 3000;
            ts[i]->Start(ms);
            running[i] = Model{now + ms, seq++};
        }
        else if (r < 70) {
            ts[i]->Cancel();
            running.erase(i);
        }
        else {
            u64 step_ms = rng() % 400;
            now += step_ms;
            firedIdx.clear();
            Pass(step_ms);
            // Nothing fires in a pass in which no time was counted.
            std::vector<std::pair<Model, int>> due;
            for (auto& [idx, m] : running)
                if (step_ms > 0 && m.expiry <= now) due.push_back({m, idx});
            std::sort(due.begin(), due.end(), [](auto& x, auto& y) {
                return x.first.expiry != y.first.expiry ? x.first.expiry < y.first.expiry : x.first.seq < y.first.seq;
            });
            std::vector<int> expected;
            for (auto& d : due) {
                expected.push_back(d.second);
                running.erase(d.second);
            }
            ASSERT_EQ(firedIdx, expected) << "step " << step;
        }
        for (int k = 0; k < n; k++) ASSERT_EQ(ts[k]->IsRunning(), running.count(k) == 1);
    }
    ts.clear();
}

}  // namespace
