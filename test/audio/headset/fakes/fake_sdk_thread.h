#pragma once
// The thread of a fake vendor library: its callbacks run there, one after another, as a real SDK
// would run them on a thread of its own.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class FakeSdkThread {
public:
    ~FakeSdkThread()
    {
        {
            std::lock_guard<std::mutex> lock(m);
            stop = true;
        }
        cv.notify_all();
        if (thread.joinable()) thread.join();
    }
    void Post(std::function<void()> f)
    {
        std::lock_guard<std::mutex> lock(m);
        if (!thread.joinable()) thread = std::thread([this] { Run(); });
        work.push_back(std::move(f));
        cv.notify_all();
    }
    // Returns once everything posted so far has run.
    void Idle()
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [this] { return work.empty() && !busy; });
    }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(m);
        for (;;) {
            cv.wait(lock, [this] { return stop || !work.empty(); });
            if (work.empty()) return;
            std::function<void()> f = std::move(work.front());
            work.pop_front();
            busy = true;
            lock.unlock();
            f();
            lock.lock();
            busy = false;
            cv.notify_all();
        }
    }

    std::mutex m;
    std::condition_variable cv;
    std::deque<std::function<void()>> work;
    bool busy = false;
    bool stop = false;
    std::thread thread;
};
