// Video calls in a row on one running hublioPlugin (RunVideoCallsInARow): VP8 and H.264 in turn,
// the camera started before the call's channel in half of them, with headless Chromium and with
// aiortc as the far peer. Every call's pictures reach the peer, in order and without a frozen
// stretch, also when the camera ran before the channel with the last call's coder. Four calls
// (each coder both ways); HUBLIO_VIDEO_CALLS=n makes n calls (by hand, for figures).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "test/client/ios/plugin/plugin_call.h"
#include "test/interop/media/session/chromium_start.h"
#include "test/remote_services/call/session_client.h"
#include "test/remote_services/call/video_calls_run.h"

namespace {

void ExpectCallsInARow(AiortcPeer* peer, const std::string& address)
{
    PluginChild plugin;
    ASSERT_TRUE(plugin.Start(CallEnvironment(plugin, address, false)));
    ASSERT_TRUE(plugin.WaitForSocket()) << plugin.Log();
    SessionClient link;
    ASSERT_TRUE(link.Connect(plugin.socketPath, 30000));
    CallHarness call(&link);
    VideoCallsPlan plan;
    plan.dir = plugin.dir;
    if (const char* n = getenv("HUBLIO_VIDEO_CALLS")) plan.calls = atoi(n);
    if (plan.calls > 4) plan.watchMs = 10000;
    plan.progress = [](const std::string& what) { printf("video calls: %s\n", what.c_str()); };
    VideoCallsOutcome out = RunVideoCallsInARow(&call, peer, plan);
    EXPECT_EQ(out.failure, "") << plugin.Log();
    for (size_t n = 0; n < out.calls.size(); n++) {
        const VideoCallsOutcome::Call& c = out.calls[n];
        EXPECT_EQ(c.failure, "") << "call " << n + 1 << (c.coder == CODEC_VP8 ? " VP8" : " H.264") << ", camera "
                                 << (c.cameraFirst ? "before" : "after") << " the channel";
        printf("call %zu %s camera %s: first picture %.3f s after connected; %s\n", n + 1,
               c.coder == CODEC_VP8 ? "VP8" : "H.264", c.cameraFirst ? "before" : "after", c.firstPictureSeconds,
               c.seen.c_str());
    }
    peer->Request(R"({"op": "close"})");
    AiortcEvent closed;
    EXPECT_TRUE(peer->Wait("closed", &closed));
}

TEST(PluginVideoCalls, EveryCallInARowShowsItsPicturesInChromium)
{
    std::unique_ptr<AiortcPeer> chromium(StartChromium(""));
    ASSERT_NE(chromium, nullptr);
    ExpectCallsInARow(chromium.get(), "127.0.0.42");
}

TEST(PluginVideoCalls, EveryCallInARowShowsItsPicturesInAiortc)
{
    AiortcPeer aiortc("127.0.0.45");
    ExpectCallsInARow(&aiortc, "127.0.0.44");
}

}  // namespace
