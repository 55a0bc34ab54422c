// Events per second from one producer to one consumer thread, and the wake-up latency of a
// single event (post, consumer wakes and runs it, producer sees it done), through the UI-to-core
// ring with its wake-up pipe, a mutex + condition-variable queue and a uv_async_send queue.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <unistd.h>
#include <uv.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "client/ios/ios_async/bridge_words.h"
#include "client/ios/ios_async/event_queue.h"
#include "client/ios/ios_async/main_requests.h"
#include "client/ios/ios_async/signal_pipe.h"

namespace {

std::atomic<u64> consumed{0};

void OnEvent(EventQueue* q)
{
    EventQueueGetInt(q);
    consumed.fetch_add(1, std::memory_order_release);
}

const tag_ios_event_handler table[] = {{OnEvent, "I"}, {nullptr, nullptr}};

class RingQueue : UMainRequests {
public:
    RingQueue() : ui(table, 1)
    {
        MainSignalPipeOpen();
        core = std::thread([this] { Run(); });
    }
    ~RingQueue()
    {
        stop = true;
        MainSignalPipeTaken();
        MainThreadWake();
        core.join();
        MainSignalPipeClose();
    }
    void Post(int v)
    {
        while (!ui.Enqueue(0, {IosArg::Int(v)})) std::this_thread::yield();
    }

private:
    void Run()
    {
        EventQueue queue;
        EventQueueInit(&queue, table, 1);
        pollfd pfd{MainSignalPipeReadFd(), POLLIN, 0};
        while (!stop) {
            poll(&pfd, 1, -1);
            byte b[64];
            while (read(pfd.fd, b, sizeof b) > 0) {}
            MainRequestTake(&queue, this);
        }
    }
    void MainNetworkReset() override {}
    void MainAudioSessionChange() override {}

    IosEvent ui;
    std::atomic<bool> stop{false};
    std::thread core;
};

class CondvarQueue {
public:
    CondvarQueue() : core([this] { Run(); }) {}
    ~CondvarQueue()
    {
        {
            std::lock_guard<std::mutex> g(lock);
            stop = true;
        }
        cv.notify_one();
        core.join();
    }
    void Post(int v)
    {
        {
            std::lock_guard<std::mutex> g(lock);
            items.push_back(v);
        }
        cv.notify_one();
    }

private:
    void Run()
    {
        std::deque<int> batch;
        std::unique_lock<std::mutex> g(lock);
        for (;;) {
            cv.wait(g, [this] { return stop || !items.empty(); });
            if (stop) return;
            batch.swap(items);
            g.unlock();
            for (size_t i = 0; i < batch.size(); i++) consumed.fetch_add(1, std::memory_order_release);
            batch.clear();
            g.lock();
        }
    }

    std::mutex lock;
    std::condition_variable cv;
    std::deque<int> items;
    bool stop = false;
    std::thread core;
};

class UvQueue {
public:
    UvQueue()
    {
        uv_loop_init(&loop);
        uv_async_init(&loop, &async, OnAsync);
        async.data = this;
        core = std::thread([this] { uv_run(&loop, UV_RUN_DEFAULT); });
    }
    ~UvQueue()
    {
        {
            std::lock_guard<std::mutex> g(lock);
            stop = true;
        }
        uv_async_send(&async);
        core.join();
        uv_loop_close(&loop);
    }
    void Post(int v)
    {
        {
            std::lock_guard<std::mutex> g(lock);
            items.push_back(v);
        }
        uv_async_send(&async);
    }

private:
    static void OnAsync(uv_async_t* a)
    {
        UvQueue* q = static_cast<UvQueue*>(a->data);
        std::deque<int> batch;
        bool end;
        {
            std::lock_guard<std::mutex> g(q->lock);
            batch.swap(q->items);
            end = q->stop;
        }
        for (size_t i = 0; i < batch.size(); i++) consumed.fetch_add(1, std::memory_order_release);
        if (end) uv_close(reinterpret_cast<uv_handle_t*>(a), nullptr);
    }

    uv_loop_t loop;
    uv_async_t async;
    std::mutex lock;
    std::deque<int> items;
    bool stop = false;
    std::thread core;
};

void WaitConsumed(u64 n)
{
    while (consumed.load(std::memory_order_acquire) < n) {}
}

template <typename Queue>
void Throughput(benchmark::State& state)
{
    Queue queue;
    consumed = 0;
    u64 posted = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; i++) queue.Post(i);
        posted += 1000;
    }
    WaitConsumed(posted);
    state.SetItemsProcessed(static_cast<int64_t>(posted));
}

template <typename Queue>
void WakeLatency(benchmark::State& state)
{
    Queue queue;
    consumed = 0;
    u64 posted = 0;
    for (auto _ : state) {
        queue.Post(1);
        WaitConsumed(++posted);
    }
}

BENCHMARK_TEMPLATE(Throughput, RingQueue)->UseRealTime();
BENCHMARK_TEMPLATE(Throughput, CondvarQueue)->UseRealTime();
BENCHMARK_TEMPLATE(Throughput, UvQueue)->UseRealTime();
BENCHMARK_TEMPLATE(WakeLatency, RingQueue)->UseRealTime();
BENCHMARK_TEMPLATE(WakeLatency, CondvarQueue)->UseRealTime();
BENCHMARK_TEMPLATE(WakeLatency, UvQueue)->UseRealTime();

}  // namespace
