// An audio call through the running hublioPlugin with each codec a call takes besides G.711
// mu-law: aiortc answers with only that codec (G.722 through ffmpeg's coder and G.729 through
// bcg729 added to it), hears the microphone's tone and plays its own at the speaker.
#include <gtest/gtest.h>

#include <string>

#include "test/client/ios/plugin/plugin_call.h"
#include "test/remote_services/call/session_client.h"

namespace {

class PluginCodecs : public ::testing::TestWithParam<const char*> {};

TEST_P(PluginCodecs, AudioBothWaysWithAiortc)
{
    int coder = CallCoder(GetParam());
    ASSERT_NE(coder, 0);
    PluginChild plugin;
    AiortcPeer aiortc("127.0.0.7");
    ASSERT_TRUE(plugin.Start(CallEnvironment(plugin, "127.0.0.6")));
    ASSERT_TRUE(plugin.WaitForSocket()) << plugin.Log();
    SessionClient link;
    ASSERT_TRUE(link.Connect(plugin.socketPath, 30000));
    CallHarness call(&link);
    ExpectAudioCall(&call, &aiortc, plugin, coder);
}

INSTANTIATE_TEST_SUITE_P(EachCodec, PluginCodecs, ::testing::Values("pcma", "g722", "g729", "opus"));

}  // namespace
