// A video call through the running hublioPlugin: started with a temporary HOME and only a
// loopback address as its machine's interface, its simulated cameras showing their counter
// pattern; the test plays the in-session client on its socket, which lists the cameras, starts
// one with its local encoder and opens the video channel of the call's video media, with aiortc
// as the far peer. aiortc reads the camera's counters back in order, also after a camera switch;
// a stopped camera's pictures stop; the session's own coded pictures sent as raw frames reach
// aiortc; the hang-up closes the media. In VP8, and in H.264 with aiortc answering that alone
// (the session's own pictures are VP8: that call goes without them).
#include <gtest/gtest.h>

#include <string>

#include "test/client/ios/plugin/plugin_call.h"
#include "test/remote_services/call/session_client.h"

namespace {

class PluginVideoCall : public testing::TestWithParam<int> {};

TEST_P(PluginVideoCall, CameraPicturesReachAiortc)
{
    PluginChild plugin;
    AiortcPeer aiortc("127.0.0.9");
    ASSERT_TRUE(plugin.Start(CallEnvironment(plugin, "127.0.0.8")));
    ASSERT_TRUE(plugin.WaitForSocket()) << plugin.Log();
    SessionClient link;
    ASSERT_TRUE(link.Connect(plugin.socketPath, 30000));
    CallHarness call(&link);
    ExpectVideoCall(&call, &aiortc, plugin, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Coders, PluginVideoCall, testing::Values(CODEC_VP8, CODEC_H264));

}  // namespace
