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

#include "sdk/common/iomux.h"
#include "sdk/common/timer.h"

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
    const int batch = 10000;
    std::atomic<i64> done{0};
    std::vector<CountingCall> calls(batch);
    for (auto& c : calls) c.counter = &done;
    IoMuxThread loop;
    i64 target = 0;
    for (auto _ : state) {
        for (auto& c : calls) loop.mux->PostExecLocked(&c, nullptr);
        target += batch;
        WaitFor(done, target);
    }
    state.SetItemsProcessed(state.iterations() * batch);
}

void BM_IoMuxWakeupLatency(benchmark::State& state)
{
    std::atomic<i64> done{0};
    i64 ranAt = 0;
    CountingCall call;
    call.counter = &done;
    call.stamp = &ranAt;
    IoMuxThread loop;
    std::vector<i64> samples;
    i64 target = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Let the loop fall asleep in poll().
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        state.ResumeTiming();
        i64 t0 = NowNs();
        loop.mux->PostExecLocked(&call, nullptr);
        WaitFor(done, ++target);
        samples.push_back(ranAt - t0);
    }
    ReportLatency(state, samples);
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
    const int batch = 10000;
    std::atomic<i64> done{0};
    std::vector<UvItem> items(batch);
    for (auto& i : items) i.counter = &done;
    UvThread loop;
    i64 target = 0;
    for (auto _ : state) {
        for (auto& i : items) loop.Post(&i);
        target += batch;
        WaitFor(done, target);
    }
    state.SetItemsProcessed(state.iterations() * batch);
}

void BM_LibuvWakeupLatency(benchmark::State& state)
{
    std::atomic<i64> done{0};
    i64 ranAt = 0;
    UvItem item;
    item.counter = &done;
    item.stamp = &ranAt;
    UvThread loop;
    std::vector<i64> samples;
    i64 target = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        state.ResumeTiming();
        i64 t0 = NowNs();
        loop.Post(&item);
        WaitFor(done, ++target);
        samples.push_back(ranAt - t0);
    }
    ReportLatency(state, samples);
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

// Start every timer, restart each twice, cancel all: 4 operations per timer.
void BM_IoMuxTimerStartRestartCancel(benchmark::State& state)
{
    size_t n = state.range(0);
    IoMux* mux = IoMux::Create(false, 0, false);
    NopUser user;
    std::vector<std::unique_ptr<ITimer>> timers;
    for (size_t i = 0; i < n; i++) timers.push_back(std::make_unique<ITimer>(mux, &user));
    std::vector<unsigned> v = Values(3 * n, 100000, 1);
    for (auto _ : state) {
        for (size_t i = 0; i < n; i++) timers[i]->Start(v[i]);
        for (size_t i = 0; i < n; i++) timers[i]->Start(v[n + i]);
        for (size_t i = 0; i < n; i++) timers[i]->Start(v[2 * n + i]);
        for (size_t i = 0; i < n; i++) timers[i]->Cancel();
    }
    state.SetItemsProcessed(state.iterations() * n * 4);
    timers.clear();
    delete mux;
}

void BM_LibuvTimerStartRestartCancel(benchmark::State& state)
{
    size_t n = state.range(0);
    uv_loop_t loop;
    uv_loop_init(&loop);
    std::vector<uv_timer_t> timers(n);
    for (auto& t : timers) uv_timer_init(&loop, &t);
    std::vector<unsigned> v = Values(3 * n, 100000, 1);
    auto cb = [](uv_timer_t*) {};
    for (auto _ : state) {
        for (size_t i = 0; i < n; i++) uv_timer_start(&timers[i], cb, v[i], 0);
        for (size_t i = 0; i < n; i++) uv_timer_start(&timers[i], cb, v[n + i], 0);
        for (size_t i = 0; i < n; i++) uv_timer_start(&timers[i], cb, v[2 * n + i], 0);
        for (size_t i = 0; i < n; i++) uv_timer_stop(&timers[i]);
    }
    state.SetItemsProcessed(state.iterations() * n * 4);
    for (auto& t : timers) uv_close((uv_handle_t*)&t, nullptr);
    uv_run(&loop, UV_RUN_DEFAULT);
    uv_loop_close(&loop);
}

// Every timer restarted with one period, in turn, as keep-alive and time-out timers are.
const unsigned samePeriodMs = 30000;

void BM_IoMuxTimerRestartSamePeriod(benchmark::State& state)
{
    size_t n = state.range(0);
    IoMux* mux = IoMux::Create(false, 0, false);
    NopUser user;
    std::vector<std::unique_ptr<ITimer>> timers;
    for (size_t i = 0; i < n; i++) timers.push_back(std::make_unique<ITimer>(mux, &user));
    for (size_t i = 0; i < n; i++) timers[i]->Start(samePeriodMs);
    for (auto _ : state) {
        for (size_t i = 0; i < n; i++) timers[i]->Start(samePeriodMs);
    }
    state.SetItemsProcessed(state.iterations() * n);
    timers.clear();
    delete mux;
}

void BM_LibuvTimerRestartSamePeriod(benchmark::State& state)
{
    size_t n = state.range(0);
    uv_loop_t loop;
    uv_loop_init(&loop);
    std::vector<uv_timer_t> timers(n);
    auto cb = [](uv_timer_t*) {};
    for (auto& t : timers) uv_timer_init(&loop, &t);
    for (size_t i = 0; i < n; i++) uv_timer_start(&timers[i], cb, samePeriodMs, 0);
    for (auto _ : state) {
        for (size_t i = 0; i < n; i++) uv_timer_start(&timers[i], cb, samePeriodMs, 0);
    }
    state.SetItemsProcessed(state.iterations() * n);
    for (auto& t : timers) uv_close((uv_handle_t*)&t, nullptr);
    uv_run(&loop, UV_RUN_DEFAULT);
    uv_loop_close(&loop);
}

// Start n timers due within 1..64 ms, wait until all are due (not timed), then fire them all in
// one pass. Timed: the starts and the firing pass.
const unsigned fireSpreadMs = 64;

void BM_IoMuxTimerStartAndFire(benchmark::State& state)
{
    size_t n = state.range(0);
    IoMux* mux = IoMux::Create(false, 0, false);
    NopUser user;
    std::vector<std::unique_ptr<ITimer>> timers;
    for (size_t i = 0; i < n; i++) timers.push_back(std::make_unique<ITimer>(mux, &user));
    std::vector<unsigned> v = Values(n, fireSpreadMs, 2);
    for (auto _ : state) {
        mux->RefreshClock();
        mux->FireTimers();
        for (size_t i = 0; i < n; i++) timers[i]->Start(v[i]);
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(fireSpreadMs + 2));
        state.ResumeTiming();
        mux->RefreshClock();
        mux->FireTimers();
    }
    if (user.fired != (i64)(state.iterations() * n)) state.SkipWithError("not all timers fired");
    state.SetItemsProcessed(state.iterations() * n);
    timers.clear();
    delete mux;
}

void BM_LibuvTimerStartAndFire(benchmark::State& state)
{
    size_t n = state.range(0);
    uv_loop_t loop;
    uv_loop_init(&loop);
    std::vector<uv_timer_t> timers(n);
    static i64 fired;
    fired = 0;
    for (auto& t : timers) uv_timer_init(&loop, &t);
    std::vector<unsigned> v = Values(n, fireSpreadMs, 2);
    auto cb = [](uv_timer_t*) { fired++; };
    for (auto _ : state) {
        uv_update_time(&loop);
        for (size_t i = 0; i < n; i++) uv_timer_start(&timers[i], cb, v[i], 0);
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(fireSpreadMs + 2));
        state.ResumeTiming();
        uv_run(&loop, UV_RUN_NOWAIT);
    }
    if (fired != (i64)(state.iterations() * n)) state.SkipWithError("not all timers fired");
    state.SetItemsProcessed(state.iterations() * n);
    for (auto& t : timers) uv_close((uv_handle_t*)&t, nullptr);
    uv_run(&loop, UV_RUN_DEFAULT);
    uv_loop_close(&loop);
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
