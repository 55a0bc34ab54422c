#include "platform/serial_queue/serial_queue.h"

PlatformSerialQueue::PlatformSerialQueue(const char* label) : label(label ? label : "")
{
    thread = std::thread([this] { Run(); });
}

PlatformSerialQueue::~PlatformSerialQueue()
{
    {
        std::lock_guard<std::mutex> g(lock);
        ending = true;
    }
    queued.notify_one();
    thread.join();
}

void PlatformSerialQueue::Async(std::function<void()> block)
{
    {
        std::lock_guard<std::mutex> g(lock);
        blocks.push_back(std::move(block));
    }
    queued.notify_one();
}

void PlatformSerialQueue::Sync(std::function<void()> block)
{
    std::mutex doneLock;
    std::condition_variable doneSignal;
    bool done = false;
    Async([&] {
        block();
        std::lock_guard<std::mutex> g(doneLock);
        done = true;
        doneSignal.notify_one();
    });
    std::unique_lock<std::mutex> g(doneLock);
    doneSignal.wait(g, [&] { return done; });
}

void PlatformSerialQueue::Run()
{
    std::unique_lock<std::mutex> g(lock);
    for (;;) {
        queued.wait(g, [this] { return ending || !blocks.empty(); });
        if (blocks.empty()) return;
        std::function<void()> block = std::move(blocks.front());
        blocks.pop_front();
        // A block may queue more blocks.
        g.unlock();
        block();
        g.lock();
    }
}
