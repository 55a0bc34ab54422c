// The platform's video channels tell the application of the first one made and the last one
// gone, whatever the order they go in; the media service's parts make them.
#include "client/ios/video_channel/ios_video_io_channel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/ios/plugin/ios_media_parts.h"
#include "media_io/media_io_settings.h"
#include "platform/app_bridge/app_delegate_testing.h"
#include "platform/application/application_testing.h"
#include "platform/main_queue/main_queue.h"
#include "sdk/common/loop/iomux.h"
#include "video/io/video_io.h"

namespace {

std::vector<std::string> DelegateCalls()
{
    PlatformMainQueueDrain();
    return PlatformAppDelegateTakeCalls();
}

}  // namespace

TEST(IosVideoIoChannel, FirstMadeAndLastGoneReachTheApplication)
{
    PlatformAppReset();
    DelegateCalls();
    // Each step makes a channel (+) or destroys the one at that position of the living ones (-n).
    struct Case {
        std::vector<int> steps;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {{+1, +1, -0, -0}, {"onVideoStart_:", "onVideoEnd_:"}},
        {{+1, +1, -1, -0}, {"onVideoStart_:", "onVideoEnd_:"}},
        {{+1, -0, +1, -0}, {"onVideoStart_:", "onVideoEnd_:", "onVideoStart_:", "onVideoEnd_:"}},
        {{+1, +1, +1, -1, -1, +1, -0, -0}, {"onVideoStart_:", "onVideoEnd_:"}},
    };
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<IosVideoIoChannel>> living;
        for (int step : c.steps)
            if (step > 0) living.emplace_back(IosVideoIoChannel::Create(nullptr, nullptr, nullptr, nullptr));
            else living.erase(living.begin() + -step);
        EXPECT_EQ(DelegateCalls(), c.calls);
    }
    PlatformAppReset();
}

TEST(IosVideoIoChannel, TheMediaServiceGetsThePlatformChannel)
{
    PlatformAppReset();
    DelegateCalls();
    std::unique_ptr<IoMux> mux(IoMux::Create(false, 64, false));
    MediaIoSettings settings;
    settings.remoteDevices = true;  // no cameras needed
    IosMediaParts parts;
    std::unique_ptr<IVideoIo> io(parts.CreateVideoIo(mux.get(), nullptr, &settings));
    ASSERT_NE(io, nullptr);
    std::unique_ptr<IVideoIoChannel> channel(parts.CreateVideoChannel(mux.get(), io.get(), nullptr, nullptr));
    EXPECT_NE(dynamic_cast<IosVideoIoChannel*>(channel.get()), nullptr);
    EXPECT_EQ(parts.CreateVideoChannel(mux.get(), nullptr, nullptr, nullptr), nullptr);
    channel.reset();
    EXPECT_EQ(DelegateCalls(), (std::vector<std::string>{"onVideoStart_:", "onVideoEnd_:"}));
    PlatformAppReset();
}
