#include "audio/coreaudio/sample_ring.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(SampleRing, WrapsAndMeasuresDistances)
{
    SampleRing<8> ring;
    float in[6] = {1, 2, 3, 4, 5, 6}, out[6] = {};
    EXPECT_EQ(ring.Write(5, in, 6), 3u);
    EXPECT_EQ(ring.Read(5, out, 6), 3u);
    EXPECT_EQ(std::vector<float>(out, out + 6), std::vector<float>(in, in + 6));
    EXPECT_EQ(SampleRing<8>::Distance(5, 3), 6u);
    EXPECT_EQ(SampleRing<8>::Distance(3, 3), 0u);
    ring.Zero();
    ring.Read(0, out, 6);
    EXPECT_EQ(std::vector<float>(out, out + 6), std::vector<float>(6, 0.0f));
}

// One producer and one consumer on their own threads, as the capture callback and the frame
// clock are: the consumer takes only what the producer published and sees it in order.
TEST(SampleRing, ProducerAndConsumerThreadsHandOverInOrder)
{
    SampleRing<5760> ring;
    constexpr u32 total = 200000;
    std::thread producer([&] {
        float block[160];
        u32 next = 0;
        while (next < total) {
            u32 w = ring.writeIndex.load(std::memory_order_relaxed);
            u32 room = 5760 - 1 - SampleRing<5760>::Distance(ring.readIndex.load(std::memory_order_acquire), w);
            u32 n = std::min<u32>({room, 160, total - next});
            for (u32 i = 0; i < n; i++) block[i] = (float)(next + i);
            ring.writeIndex.store(ring.Write(w, block, n), std::memory_order_release);
            next += n;
            if (!n) std::this_thread::yield();
        }
    });
    u32 expected = 0;
    bool inOrder = true;
    float block[320];
    while (expected < total) {
        u32 r = ring.readIndex.load(std::memory_order_relaxed);
        u32 n = std::min<u32>(320, SampleRing<5760>::Distance(r, ring.writeIndex.load(std::memory_order_acquire)));
        r = ring.Read(r, block, n);
        for (u32 i = 0; i < n; i++) inOrder = inOrder && block[i] == (float)expected++;
        ring.readIndex.store(r, std::memory_order_release);
        if (!n) std::this_thread::yield();
    }
    producer.join();
    EXPECT_TRUE(inOrder);
}

}  // namespace
