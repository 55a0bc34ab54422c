#pragma once
// A loop with a hand-moved clock and a recorder of the transcode requests that the transcoder
// slots send, for the tests of the encoders, decoders and slots.
#include <gtest/gtest.h>

#include <vector>

#include "sdk/common/log/instance_log.h"
#include "sdk/common/loop/iomux.h"
#include "sdk/common/loop/iomux_clock.h"
#include "video/video_transcoder.h"

struct ManualClock : IIoMuxClock {
    long ms = 1000000;
    void Sample(long* s, long* m) override
    {
        *s = ms / 1000;
        *m = ms % 1000;
    }
};

struct Request {
    int slot;
    u32 timestamp;
    int seqDiff;
    std::vector<byte> data;
    bool hasData;
    u32 width, height, stride, flags;
    int from, to;
};

struct RequestLog : UVideoTranscodeRequests {
    void VideoTranscode(int slot, u32 timestamp, u32, int seqDiff, const void* data, u32 len, u32 width, u32 height,
                        u32 stride, u32 flags, int from, int to) override
    {
        const byte* p = (const byte*)data;
        requests.push_back({slot, timestamp, seqDiff, p ? std::vector<byte>(p, p + len) : std::vector<byte>(),
                            data != nullptr, width, height, stride, flags, from, to});
    }
    std::vector<Request> requests;
};

struct VideoLog : IInstanceLog {
    const char* GetAppName() override { return "video"; }
    const char* GetAppDomain() override { return ""; }
};

class CoderTest : public testing::Test {
protected:
    void SetUp() override
    {
        mux = IoMux::Create(false, 0, false);
        mux->SetClock(&clock);
        VideoTranscoderSetRequests(&log);
    }
    void TearDown() override
    {
        VideoTranscoderSetRequests(nullptr);
        EXPECT_FALSE(mux->HasQueuedCalls());
        delete mux;
    }
    void Pass(unsigned ms)
    {
        clock.ms += ms;
        mux->RefreshClock();
        mux->FireTimers();
        mux->RunExecs();
    }
    // The end request of slot is answered as the main-thread side does.
    void AnswerEnd(int slot) { VideoTranscoderResult(slot, 0, 0, 0, 0, nullptr, 0, 0, 0, 0); }

    ManualClock clock;
    IoMux* mux = nullptr;
    RequestLog log;
    VideoLog instanceLog;
};
