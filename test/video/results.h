#pragma once
// Collects the results of transcoding sessions on the (test's) main queue.
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/main_queue/main_queue.h"
#include "video/transcoding/transcoding_session.h"

struct TranscodeResults : UTranscodingEvents {
    struct Result {
        int session;
        u32 timestamp;
        u32 duration;
        i16 seqDiff;
        std::vector<byte> data;
        u32 width;
        u32 height;
        u32 stride;
        u32 flags;
    };
    void TranscodeResult(int session, u32 timestamp, u32 duration, i16 seqDiff, byte* data, u32 len, u32 width,
                         u32 height, u32 stride, u32 flags) override
    {
        results.push_back({session, timestamp, duration, seqDiff, std::vector<byte>(data, data + len), width, height,
                           stride, flags});
        free(data);
    }
    // Drains the main queue until n results are there or 20 s passed.
    bool WaitFor(size_t n)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (results.size() < n && std::chrono::steady_clock::now() < end) {
            if (!PlatformMainQueueDrain()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return results.size() >= n;
    }
    std::vector<Result> results;
};
