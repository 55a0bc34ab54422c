#pragma once
// The main thread's run loop: waits on the main queue's wake-up descriptor, a signal descriptor
// for SIGINT and SIGTERM, and the earliest delayed call; runs what is due.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>

class MainRunLoop {
public:
    MainRunLoop();
    ~MainRunLoop();
    MainRunLoop(const MainRunLoop&) = delete;
    MainRunLoop& operator=(const MainRunLoop&) = delete;

    // Blocks SIGINT and SIGTERM in the calling thread and opens the signal descriptor.
    void TakeSignals();
    // Runs until Stop; onSignal is called on the loop for each SIGINT or SIGTERM taken.
    void Run(const std::function<void(int)>& onSignal);
    void Stop() { stopped = true; }

    uint64_t After(unsigned ms, std::function<void()> call);
    bool Cancel(uint64_t id);
    void Clear();

private:
    using Clock = std::chrono::steady_clock;
    int TimeoutMs() const;
    void RunDue();

    int signalFd;
    bool stopped;
    uint64_t nextId;
    // Ordered by due time, then by id, so that calls due together run in the order scheduled.
    std::map<std::pair<Clock::time_point, uint64_t>, std::function<void()>> timers;
};
