// A video call through the running hublioPlugin with aiortc as the far peer, in VP8 and then
// H.264 (RunVideoCallsInARow): aiortc's picture loss indications, sent a second apart, are each
// answered with a key frame before the next (not only by the refresh every 5 s); and with 3 % of
// the video packets into aiortc lost (before SRTP, as on the network), its pictures go on, frozen
// for less than a second at a time (two under the sanitizers). The times from each request to its
// key frame and the longest freeze under loss are printed. HUBLIO_LOSS_WATCH_MS sets how long the
// lossy calls are watched (6 s; by hand 30 s for figures).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "test/client/ios/plugin/plugin_call.h"
#include "test/remote_services/call/session_client.h"
#include "test/remote_services/call/video_calls_run.h"

namespace {

struct Feedback {
    int requests = 0;
    std::vector<double> answers;  // seconds from a request to its key frame
};

VideoCallsOutcome RunCalls(const std::string& address, AiortcPeer* peer, VideoCallsPlan plan)
{
    PluginChild plugin;
    EXPECT_TRUE(plugin.Start(CallEnvironment(plugin, address, false)));
    EXPECT_TRUE(plugin.WaitForSocket()) << plugin.Log();
    SessionClient link;
    EXPECT_TRUE(link.Connect(plugin.socketPath, 30000));
    CallHarness call(&link);
    plan.dir = plugin.dir;
    plan.calls = 2;
    plan.progress = [](const std::string& what) { printf("video call: %s\n", what.c_str()); };
    VideoCallsOutcome out = RunVideoCallsInARow(&call, peer, plan);
    EXPECT_EQ(out.failure, "") << plugin.Log();
    peer->Request(R"({"op": "close"})");
    AiortcEvent closed;
    EXPECT_TRUE(peer->Wait("closed", &closed));
    return out;
}

TEST(PluginVideoFeedback, EachPictureLossIndicationIsAnsweredWithAKeyFrame)
{
    AiortcPeer aiortc("127.0.0.47");
    Feedback feedback[2];
    VideoCallsPlan plan;
    const int requests = 6;
    plan.watchMs = requests * 1000 + 2000;
    // A request a second, whatever came: the peer reports the first key frame after each (a later
    // request replaces one not yet answered), so a key frame only from the refresh every 5 s
    // leaves requests unanswered.
    plan.watch = [&](AiortcPeer* peer, int n) {
        Feedback& f = feedback[n];
        peer->Poll();
        const size_t from = peer->seen.size();
        auto next = std::chrono::steady_clock::now();
        for (int i = 0; i < requests; i++) {
            peer->Request(n ? R"({"op": "pli", "codec": "h264"})" : R"({"op": "pli", "codec": "vp8"})");
            f.requests++;
            next += std::chrono::milliseconds(1000);
            std::this_thread::sleep_until(next);
        }
        peer->Poll();
        for (size_t i = from; i < peer->seen.size(); i++)
            if (peer->seen[i]["ev"] == "keyframe") f.answers.push_back(atof(peer->seen[i]["after"].c_str()));
    };
    VideoCallsOutcome out = RunCalls("127.0.0.46", &aiortc, plan);
    for (size_t n = 0; n < out.calls.size(); n++) {
        const Feedback& f = feedback[n];
        std::vector<double> a = f.answers;
        std::sort(a.begin(), a.end());
        printf("%s: %d requests a second apart, %zu answered; from request to key frame: median %.3f s, longest "
               "%.3f s\n", n ? "H.264" : "VP8", f.requests, a.size(), a.empty() ? -1 : a[a.size() / 2],
               a.empty() ? -1 : a.back());
        EXPECT_EQ(out.calls[n].failure, "");
        EXPECT_EQ((int)a.size(), f.requests)
            << (n ? "H.264" : "VP8") << ": requests without a key frame before the next";
    }
}

TEST(PluginVideoFeedback, PicturesGoOnWhenThreePercentOfThePacketsAreLost)
{
    AiortcPeer aiortc("127.0.0.49");
    VideoCallsPlan plan;
    plan.peerOptions = R"(, "loss": 0.03)";
    plan.watchMs = getenv("HUBLIO_LOSS_WATCH_MS") ? atoi(getenv("HUBLIO_LOSS_WATCH_MS")) : 6000;
    plan.lossy = true;
    VideoCallsOutcome out = RunCalls("127.0.0.48", &aiortc, plan);
    for (size_t n = 0; n < out.calls.size(); n++) {
        printf("%s with 3 %% loss for %d ms: %s\n", n ? "H.264" : "VP8", plan.watchMs, out.calls[n].seen.c_str());
        EXPECT_EQ(out.calls[n].failure, "") << (n ? "H.264" : "VP8");
        // The peer asks for what it lost (NACK) and gets it at once; a lost packet sent again is
        // asked for again with the next gap.
        EXPECT_LT(out.calls[n].longestFrozenMs, lossyFrozenMs)
            << (n ? "H.264" : "VP8") << ": frozen too long under loss";
    }
}

}  // namespace
