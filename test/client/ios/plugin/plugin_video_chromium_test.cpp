// The video call through the running hublioPlugin (plugin_video_call_test) with headless
// Chromium as the far peer: Chromium decodes the simulated camera's counters in order, also after
// the camera switch; a stopped camera's pictures stop; the session's own coded pictures sent as
// raw frames reach Chromium (in VP8); the hang-up closes the media. In VP8, and in H.264, which
// Debian's Chromium offers (packetization mode 1). hublioPlugin has no render view here:
// its decoding of Chromium's camera at 640x360 competes with its own camera's coding for the
// transcoding thread, which a loaded machine under the sanitizers does not carry.
#include <gtest/gtest.h>

#include <memory>

#include "test/client/ios/plugin/plugin_call.h"
#include "test/interop/media/session/chromium_start.h"
#include "test/remote_services/call/session_client.h"

namespace {

class PluginVideoChromium : public testing::TestWithParam<int> {};

TEST_P(PluginVideoChromium, CameraPicturesReachChromium)
{
    PluginChild plugin;
    std::unique_ptr<AiortcPeer> chromium(StartChromium(""));
    ASSERT_NE(chromium, nullptr);
    ASSERT_TRUE(plugin.Start(CallEnvironment(plugin, "127.0.0.40", false)));
    ASSERT_TRUE(plugin.WaitForSocket()) << plugin.Log();
    SessionClient link;
    ASSERT_TRUE(link.Connect(plugin.socketPath, 30000));
    CallHarness call(&link);
    ExpectVideoCall(&call, chromium.get(), plugin, GetParam(), false);
}

INSTANTIATE_TEST_SUITE_P(Coders, PluginVideoChromium, testing::Values(CODEC_VP8, CODEC_H264));

}  // namespace
