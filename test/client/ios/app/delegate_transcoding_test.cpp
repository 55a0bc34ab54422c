// The delegate's transcoding sessions: the first frame of a slot makes its session, whose result
// reaches the core as event 12; an empty frame ends the session and tells the core with an event
// 12 of zeros, also for a slot that never had a session.
#include "client/ios/app/phone_ios_delegate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/application/application_testing.h"
#include "platform/main_queue/main_queue.h"
#include "test/client/ios/app/core_reader.h"
#include "video/transcoding/transcoding_session.h"

namespace {

using Lines = std::vector<std::string>;

TEST(DelegateTranscoding, ASlotsSessionLivesFromItsFirstFrameToTheEmptyOne)
{
    PlatformAppReset();
    PlatformMainQueueDrain();
    CoreReader core(true);
    PhoneIosDelegate delegate{PlatformApp()};
    delegate.init_system();
    core.Take();

    const int w = 64, h = 48;
    const u32 size = w * h * 3 / 2;
    byte* frame = (byte*)malloc(size);
    memset(frame, 0x80, size);
    const u32 rateAndQuantizers = 400u << 16 | 4u << 4 | 63u << 10;
    delegate.formsVideoTranscode(7, 3000, 3000, -1, frame, size, w, h, w, rateAndQuantizers, TRANSCODING_RAW,
                                 TRANSCODING_VP8);
    ASSERT_EQ(delegate.transcodingSessions.size(), 1u);
    EXPECT_EQ(delegate.transcodingSessions[0]->SessionID(), 7);

    Lines heard;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (heard.empty() && std::chrono::steady_clock::now() < deadline) {
        delegate.videoDispatchQueue->Sync([] {});
        PlatformMainQueueDrain();
        heard = core.Take();
        if (heard.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(heard.size(), 1u) << "no VP8 frame of session 7 within 10 s";
    // Session, timestamp, duration, sequence difference, offset, length, the data, size, stride,
    // key-frame flag.
    std::string prefix = "12:7,3000,3000,-1,0,";
    ASSERT_EQ(heard[0].rfind(prefix, 0), 0u) << heard[0];
    std::string length = heard[0].substr(prefix.size(), heard[0].find(',', prefix.size()) - prefix.size());
    EXPECT_GT(std::stoul(length), 0u);
    EXPECT_EQ(heard[0].substr(prefix.size()), length + "," + length + ",64,48,64,1");

    const std::string ended = ",0,0,0,0,0,0,0,0,0,0";
    delegate.formsVideoTranscode(7, 0, 0, 0, nullptr, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_TRUE(delegate.transcodingSessions.empty());
    delegate.formsVideoTranscode(9, 0, 0, 0, nullptr, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(core.Take(), (Lines{"12:7" + ended, "12:9" + ended}));
}

}  // namespace
