#pragma once
// A video endpoint on a loop whose clock the test moves, talking to a recording channel.
#include <gtest/gtest.h>

#include <memory>

#include "media/media_names.h"
#include "sdk/common/loop/iomux.h"
#include "test/sdk/common/loop/loop_test_util.h"
#include "test/video/rtp/endpoint_channel.h"
#include "video/rtp/video_endpoint.h"

class EndpointTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mux = IoMux::Create(false, 0, false);
        mux->SetClock(&clock);
    }
    void TearDown() override
    {
        ep.reset();
        delete mux;
    }
    void Make(int coder) { ep = std::make_unique<VideoEndpoint>(mux, coder, &ch, nullptr); }
    // Moves the clock in steps of 10 ms, firing what expires.
    void Pass(unsigned ms)
    {
        for (unsigned done = 0; done < ms; done += 10) {
            clock.Advance(10);
            mux->RefreshClock();
            mux->FireTimers();
        }
    }

    FakeClock clock;
    IoMux* mux = nullptr;
    EndpointChannel ch;
    std::unique_ptr<VideoEndpoint> ep;
};
