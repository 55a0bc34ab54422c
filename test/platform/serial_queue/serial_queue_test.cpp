// The serial queue stand-in: blocks from several threads run one at a time on the queue's own
// thread, each thread's blocks in the order given; the end of the queue runs what is queued.
#include "platform/serial_queue/serial_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(SerialQueue, RunsBlocksOfSeveralThreadsOneAtATimeInTheirOrder)
{
    constexpr int producers = 4;
    constexpr int perProducer = 2000;
    std::vector<int> next(producers, 0);  // touched only by the queue's blocks
    std::atomic<int> running{0};
    std::atomic<int> overlaps{0}, outOfOrder{0}, onCaller{0};
    {
        PlatformSerialQueue queue("videoDispatchQueue");
        EXPECT_EQ(queue.Label(), "videoDispatchQueue");
        std::vector<std::thread> threads;
        for (int p = 0; p < producers; p++) {
            threads.emplace_back([&, p] {
                std::thread::id caller = std::this_thread::get_id();
                for (int i = 0; i < perProducer; i++) {
                    queue.Async([&, p, i, caller] {
                        if (running.fetch_add(1) != 0) overlaps++;
                        if (next[p] != i) outOfOrder++;
                        next[p] = i + 1;
                        if (std::this_thread::get_id() == caller) onCaller++;
                        running.fetch_sub(1);
                    });
                }
            });
        }
        for (std::thread& t : threads) t.join();
        // Blocks still queued run before the queue ends.
    }
    for (int p = 0; p < producers; p++) EXPECT_EQ(next[p], perProducer);
    EXPECT_EQ(overlaps, 0);
    EXPECT_EQ(outOfOrder, 0);
    EXPECT_EQ(onCaller, 0);
}

TEST(SerialQueue, SyncReturnsOnceTheBlocksQueuedBeforeItAndItselfHaveRun)
{
    PlatformSerialQueue queue("q");
    std::vector<int> ran;  // the queue's blocks write it; read once the queue is idle
    queue.Async([&] { ran.push_back(1); });
    queue.Async([&] { ran.push_back(2); });
    queue.Sync([&] {
        queue.Async([&] { ran.push_back(4); });  // a block may queue blocks
        ran.push_back(3);
    });
    int seenBy5 = 0;
    queue.Sync([&] {
        seenBy5 = static_cast<int>(ran.size());
        ran.push_back(5);
    });
    EXPECT_EQ(seenBy5, 4);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4, 5}));
}

}  // namespace
