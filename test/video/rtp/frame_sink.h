#pragma once
// Collects the frames a depacketizer hands on.
#include <vector>

#include "video/rtp/depacketizer.h"

struct FrameSink : UDepacketizer {
    struct Frame {
        std::vector<byte> data;
        u32 timestamp;
        bool afterGap;
    };
    void FrameComplete(const byte* data, int len, u32 timestamp, bool afterGap) override
    {
        frames.push_back({std::vector<byte>(data, data + len), timestamp, afterGap});
    }
    std::vector<Frame> frames;
};
