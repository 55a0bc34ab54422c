// The event loop against libuv: cross-thread posted calls (throughput and wake-up latency,
// against uv_async_send with a mutex-guarded queue) and timer churn (start, restart, cancel,
// fire).
#include <benchmark/benchmark.h>
#include <uv.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "sdk/common/loop/iomux.h"
#include "sdk/common/loop/timer.h"

namespace {

using Clock = std::chrono::steady_clock;

i64 NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

void WaitFor(std::atomic<i64>& counter, i64 target)
{
    while (counter.load(std::memory_order_acquire) < target) std::this_thread::yield();
}

void ReportLatency(benchmark::State& state, std::vector<i64>& samples)
{
    std::sort(samples.begin(), samples.end());
    if (samples.empty()) return;
    state.counters["p50_us"] = samples[samples.size() / 2] / 1000.0;
    state.counters["p99_us"] = samples[samples.size() * 99 / 100] / 1000.0;
}

// Posts batches of items from this thread and waits until the loop has run them all. Item has
// the counter and stamp pointers that the loop's handler updates.
template <class Item, class Post> void PostBatches(benchmark::State& state, Post post)
{
    const int batch = 10000;
    std::atomic<i64> done{0};
    std::vector<Item> items(batch);
    for (auto& i : items) i.counter = &done;
    i64 target = 0;
    for (auto _ : state) {
        for (auto& i : items) post(i);
        target += batch;
        WaitFor(done, target);
    }
    state.SetItemsProcessed(state.iterations() * batch);
}

// Posts one item to a loop asleep in poll() and measures until the loop has run it.
template <class Item, class Post> void PostWakeups(benchmark::State& state, Post post)
{
    std::atomic<i64> done{0};
    i64 ranAt = 0;
    Item item;
    item.counter = &done;
    item.stamp = &ranAt;
    std::vector<i64> samples;
    i64 target = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Let the loop fall asleep.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        state.ResumeTiming();
        i64 t0 = NowNs();
        post(item);
        WaitFor(done, ++target);
        samples.push_back(ranAt - t0);
    }
    ReportLatency(state, samples);
}

// ---- IoMux: a loop thread and a posting thread ----

class CountingCall : public UIoExec {
public:
    void IoExec(void* data) override
    {
        if (stamp) *stamp = NowNs();
        counter->fetch_add(1, std::memory_order_release);
    }
    std::atomic<i64>* counter = nullptr;
    i64* stamp = nullptr;
};

class IoMuxThread {
public:
    IoMuxThread()
    {
        std::atomic<bool> ready{false};
        thread = std::thread([&] {
            mux = IoMux::Create(false, 0, false);
            ready = true;
            mux->Run();
        });
        while (!ready) std::this_thread::yield();
    }
    ~IoMuxThread()
    {
        class Stop : public UIoExec {
        public:
            void IoExec(void* d) override { static_cast<IoMux*>(d)->Shutdown(); }
        } stop;
        mux->PostExecLocked(&stop, mux);
        thread.join();
        delete mux;
    }
    IoMux* mux = nullptr;
    std::thread thread;
};

void BM_IoMuxCrossThreadPost(benchmark::State& state)
{
    IoMuxThread loop;
    PostBatches<CountingCall>(state, [&](CountingCall& c) { loop.mux->PostExecLocked(&c, nullptr); });
}

void BM_IoMuxWakeupLatency(benchmark::State& state)
{
    IoMuxThread loop;
    PostWakeups<CountingCall>(state, [&](CountingCall& c) { loop.mux->PostExecLocked(&c, nullptr); });
}

// ---- libuv: uv_async_send with a mutex-guarded queue ----

struct UvItem {
    UvItem* next = nullptr;
    std::atomic<i64>* counter = nullptr;
    i64* stamp = nullptr;
};

class UvThread {
public:
    UvThread()
    {
        std::atomic<bool> ready{false};
        thread = std::thread([&] {
            uv_loop_init(&loop);
            uv_async_init(&loop, &async, OnAsync);
            async.data = this;
            ready = true;
            uv_run(&loop, UV_RUN_DEFAULT);
            uv_loop_close(&loop);
        });
        while (!ready) std::this_thread::yield();
    }
    ~UvThread()
    {
        stop = true;
        uv_async_send(&async);
        thread.join();
    }
    void Post(UvItem* item)
    {
        {
            std::lock_guard<std::mutex> g(mutex);
            item->next = nullptr;
            if (tail) tail->next = item;
            else head = item;
            tail = item;
        }
        uv_async_send(&async);
    }

private:
    static void OnAsync(uv_async_t* a)
    {
        UvThread* self = static_cast<UvThread*>(a->data);
        UvItem* list;
        {
            std::lock_guard<std::mutex> g(self->mutex);
            list = self->head;
            self->head = self->tail = nullptr;
        }
        while (list) {
            UvItem* next = list->next;
            if (list->stamp) *list->stamp = NowNs();
            list->counter->fetch_add(1, std::memory_order_release);
            list = next;
        }
        if (self->stop) uv_close((uv_handle_t*)&self->async, nullptr);
    }

    uv_loop_t loop;
    uv_async_t async;
    std::mutex mutex;
    UvItem* head = nullptr;
    UvItem* tail = nullptr;
    std::atomic<bool> stop{false};
    std::thread thread;
};

void BM_LibuvCrossThreadPost(benchmark::State& state)
{
    UvThread loop;
    PostBatches<UvItem>(state, [&](UvItem& i) { loop.Post(&i); });
}

void BM_LibuvWakeupLatency(benchmark::State& state)
{
    UvThread loop;
    PostWakeups<UvItem>(state, [&](UvItem& i) { loop.Post(&i); });
}

// ---- Timer churn ----

struct NopUser : UTimer {
    void TimerOnTimeout(ITimer*) override { fired++; }
    i64 fired = 0;
};

std::vector<unsigned> Values(size_t n, unsigned maxMs, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<unsigned> v(n);
    for (auto& x : v) x = 1 + rng() % maxMs;
    return v;
}

// n timers of one loop, driven by hand; the benchmarks below use the same calls on both sides.
class IoMuxTimers {
public:
    explicit IoMuxTimers(size_t n) : mux(IoMux::Create(false, 0, false))
    {
        for (size_t i = 0; i < n; i++) timers.push_back(std::make_unique<ITimer>(mux, &user));
    }
    ~IoMuxTimers()
    {
        timers.clear();
        delete mux;
    }
    void Start(size_t i, unsigned ms) { timers[i]->Start(ms); }
    void Stop(size_t i) { timers[i]->Cancel(); }
    // Refresh the clock and fire what is due, as a loop pass does.
    void Pass()
    {
        mux->RefreshClock();
        mux->FireTimers();
    }
    i64 Fired() const { return user.fired; }

private:
    IoMux* mux;
    NopUser user;
    std::vector<std::unique_ptr<ITimer>> timers;
};

class UvTimers {
public:
    explicit UvTimers(size_t n) : timers(n)
    {
        uv_loop_init(&loop);
        for (auto& t : timers) {
            uv_timer_init(&loop, &t);
            t.data = this;
        }
    }
    ~UvTimers()
    {
        for (auto& t : timers) uv_close((uv_handle_t*)&t, nullptr);
        uv_run(&loop, UV_RUN_DEFAULT);
        uv_loop_close(&loop);
    }
    void Start(size_t i, unsigned ms) { uv_timer_start(&timers[i], OnTimer, ms, 0); }
    void Stop(size_t i) { uv_timer_stop(&timers[i]); }
    void Pass()
    {
        uv_update_time(&loop);
        uv_run(&loop, UV_RUN_NOWAIT);
    }
    i64 Fired() const { return fired; }

private:
    static void OnTimer(uv_timer_t* t) { static_cast<UvTimers*>(t->data)->fired++; }
    uv_loop_t loop;
    std::vector<uv_timer_t> timers;
    i64 fired = 0;
};

// Start every timer, restart each twice, cancel all: 4 operations per timer.
template <class Timers> void TimerStartRestartCancel(benchmark::State& state)
{
    size_t n = state.range(0);
    Timers timers(n);
    std::vector<unsigned> v = Values(3 * n, 100000, 1);
    for (auto _ : state) {
        for (size_t i = 0; i < n; i++) timers.Start(i, v[i]);
        for (size_t i = 0; i < n; i++) timers.Start(i, v[n + i]);
        for (size_t i = 0; i < n; i++) timers.Start(i, v[2 * n + i]);
        for (size_t i = 0; i < n; i++) timers.Stop(i);
    }
    state.SetItemsProcessed(state.iterations() * n * 4);
}

// Every timer restarted with one period, in turn, as keep-alive and time-out timers are.
template <class Timers> void TimerRestartSamePeriod(benchmark::State& state)
{
    const unsigned periodMs = 30000;
    size_t n = state.range(0);
    Timers timers(n);
    for (size_t i = 0; i < n; i++) timers.Start(i, periodMs);
    for (auto _ : state) {
        for (size_t i = 0; i < n; i++) timers.Start(i, periodMs);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// Start n timers due within 1..64 ms, wait until all are due (not timed), then fire them all in
// one pass. Timed: the starts and the firing pass.
template <class Timers> void TimerStartAndFire(benchmark::State& state)
{
    const unsigned spreadMs = 64;
    size_t n = state.range(0);
    Timers timers(n);
    std::vector<unsigned> v = Values(n, spreadMs, 2);
    for (auto _ : state) {
        timers.Pass();
        for (size_t i = 0; i < n; i++) timers.Start(i, v[i]);
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(spreadMs + 2));
        state.ResumeTiming();
        timers.Pass();
    }
    if (timers.Fired() != (i64)(state.iterations() * n)) state.SkipWithError("not all timers fired");
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_IoMuxTimerStartRestartCancel(benchmark::State& state)
{
    TimerStartRestartCancel<IoMuxTimers>(state);
}
void BM_LibuvTimerStartRestartCancel(benchmark::State& state)
{
    TimerStartRestartCancel<UvTimers>(state);
}
void BM_IoMuxTimerRestartSamePeriod(benchmark::State& state)
{
    TimerRestartSamePeriod<IoMuxTimers>(state);
}
void BM_LibuvTimerRestartSamePeriod(benchmark::State& state)
{
    TimerRestartSamePeriod<UvTimers>(state);
}
void BM_IoMuxTimerStartAndFire(benchmark::State& state)
{
    TimerStartAndFire<IoMuxTimers>(state);
}
void BM_LibuvTimerStartAndFire(benchmark::State& state)
{
    TimerStartAndFire<UvTimers>(state);
}

BENCHMARK(BM_IoMuxCrossThreadPost)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibuvCrossThreadPost)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IoMuxWakeupLatency)->UseRealTime()->Iterations(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibuvWakeupLatency)->UseRealTime()->Iterations(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IoMuxTimerStartRestartCancel)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibuvTimerStartRestartCancel)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IoMuxTimerRestartSamePeriod)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibuvTimerRestartSamePeriod)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IoMuxTimerStartAndFire)->Arg(10000)->Arg(100000)->Iterations(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibuvTimerStartAndFire)->Arg(10000)->Arg(100000)->Iterations(10)->Unit(benchmark::kMicrosecond);

}  // namespace
