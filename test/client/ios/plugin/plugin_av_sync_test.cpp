// Lip-sync of an audio and video call through the running hublioPlugin: started with sync marks,
// its camera flashes and its microphone sounds a burst of the tone at the start of every second;
// the test plays the in-session client with the call's audio (G.711 mu-law, 20 ms packets) and
// video (VP8, 640x360 at 30 pictures a second), each media negotiated with its own aiortc. At the
// peers every flash arrives with its burst.
//
// The bound on the median over the marks, picture minus sound: from 80 ms early to 150 ms late.
// Measured in the optimised builds: from +15 to +95 ms from run to run, most marks of a run
// within 20 ms of their median, now and then one off by up to 90 ms (hence the median). The
// sound arrives 110 ms after its mark: the 10 ms device cycle, the 20 ms packet and aiortc's four
// packets held before it plays the first. The picture arrives 130 to 200 ms after: hublioPlugin
// hands it to RTP about 65 ms after the mark (up to 33 ms of that waiting for the first picture
// captured in the mark; its RTP timestamp is taken there), and aiortc takes about 100 ms from
// there to a decoded picture, for every picture (it holds one until the next begins, then
// decodes it on a thread of its own). aiortc plays what arrives without lip-sync of its own: the
// figure is what hublioPlugin's timing gives a simple player. Under the sanitizers the picture's
// way (the simulated camera's drawing, the conversion) runs instrumented and several times
// slower: there the bound on the late side is 500 ms.
#include <gtest/gtest.h>

#include <string>

#include "test/client/ios/plugin/plugin_call.h"
#include "test/remote_services/call/av_call_run.h"
#include "test/remote_services/call/session_client.h"

namespace {

constexpr double earlySeconds = -0.080;
#ifdef HUBLIO_SLOW_PICTURES
constexpr double lateSeconds = 0.500;
#else
constexpr double lateSeconds = 0.150;
#endif

TEST(PluginAvCall, FlashArrivesWithItsBurst)
{
    PluginChild plugin;
    AiortcPeer audio("127.0.0.51"), video("127.0.0.52");
    PluginChild::Environment env = CallEnvironment(plugin, "127.0.0.50", false);
    env.push_back({"HUBLIO_AV_MARKS", AvMarksSetting()});
    ASSERT_TRUE(plugin.Start(env));
    ASSERT_TRUE(plugin.WaitForSocket()) << plugin.Log();
    SessionClient link;
    ASSERT_TRUE(link.Connect(plugin.socketPath, 30000));
    CallHarness call(&link);
    AvCallPlan plan;
    plan.audioMarks = plugin.dir + "/audio-marks";
    plan.videoMarks = plugin.dir + "/video-marks";
    plan.progress = [](const std::string& what) { printf("av call: %s\n", what.c_str()); };
    AvCallOutcome outcome = RunAvCall(&call, &audio, &video, plan);
    ASSERT_EQ(outcome.failure, "") << plugin.Log();
    printf("set-up %.3f s; %s\n", outcome.setupSeconds, outcome.Text().c_str());
    EXPECT_GE(Median(outcome.offsets), earlySeconds) << outcome.Text();
    EXPECT_LE(Median(outcome.offsets), lateSeconds) << outcome.Text();
    for (AiortcPeer* peer : {&audio, &video}) {
        peer->Request(R"({"op": "close"})");
        AiortcEvent closed;
        EXPECT_TRUE(peer->Wait("closed", &closed));
    }
}

}  // namespace
