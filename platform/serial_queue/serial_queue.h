#pragma once
// Stand-in for a serial dispatch queue (the camera and transcoding work's "videoDispatchQueue"):
// blocks given from any thread run one at a time, in the order given, on the queue's own thread.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class PlatformSerialQueue {
public:
    explicit PlatformSerialQueue(const char* label);
    // Runs the blocks still queued, then ends the queue's thread. Not from a block of the queue.
    ~PlatformSerialQueue();

    // Queues the block and returns at once.
    void Async(std::function<void()> block);
    // Queues the block and returns once it has run. Not from a block of the same queue, which
    // would wait for itself.
    void Sync(std::function<void()> block);
    const std::string& Label() const { return label; }

private:
    void Run();

    const std::string label;
    std::mutex lock;
    std::condition_variable queued;
    std::deque<std::function<void()>> blocks;
    bool ending = false;
    std::thread thread;
};
