#pragma once
// The audio and video calls with a far peer through hublioPlugin as the end-to-end tests expect
// them.
#include <gtest/gtest.h>

#include <string>

#include "test/client/ios/plugin/plugin_call_setup.h"
#include "test/interop/media/session/aiortc_peer.h"
#include "test/remote_services/call/call_harness.h"
#include "test/remote_services/call/call_run.h"
#include "test/remote_services/call/video_call_run.h"

// Under AddressSanitizer the camera's coding lags: the timing bounds of the calls are wider.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HUBLIO_SLOW_PICTURES 1
#endif
#endif

// The longest freeze a far peer may see while 3 % of the packets are lost; the sanitizers' slower
// pictures stretch it.
#ifdef HUBLIO_SLOW_PICTURES
constexpr long lossyFrozenMs = 2000;
#else
constexpr long lossyFrozenMs = 1000;
#endif

// The whole call (RunCall) with aiortc, hublioPlugin's speaker checked; then aiortc closes.
inline void ExpectAudioCall(CallHarness* call, AiortcPeer* aiortc, const PluginChild& plugin, int coder = CODEC_G711U)
{
    CallPlan plan;
    plan.speakerFile = SpeakerFile(plugin);
    plan.coder = coder;
    CallOutcome outcome = RunCall(call, aiortc, plan);
    EXPECT_EQ(outcome.failure, "") << plugin.Log();
    EXPECT_GT(outcome.speakerToneShare, 0.5);
    EXPECT_FALSE(call->PasswordInReplies());
    aiortc->Request(R"({"op": "close"})");
    AiortcEvent closed;
    EXPECT_TRUE(aiortc->Wait("closed", &closed));
}

// The whole video call (RunVideoCall) with peer, whose decoded pictures go to a file in
// hublioPlugin's folder; with aiortcPattern aiortc sends the camera pattern, whose counters
// hublioPlugin's view shows (CallEnvironment with its view). Then the peer closes.
inline void ExpectVideoCall(CallHarness* call, AiortcPeer* peer, const PluginChild& plugin, int coder = CODEC_VP8,
                            bool aiortcPattern = true)
{
    VideoCallPlan plan;
    plan.lumas = plugin.dir + "/lumas";
    if (aiortcPattern) {
        plan.view = ViewFile(plugin);
        plan.peerPictures = plugin.dir + "/pattern.yuv";
    }
    plan.coder = coder;
    plan.progress = [](const std::string& what) { printf("video call: %s\n", what.c_str()); };
    VideoCallOutcome outcome = RunVideoCall(call, peer, plan);
    EXPECT_EQ(outcome.failure, "") << outcome.seen << "\n" << plugin.Log();
    printf("set-up %.3f s, first picture at the peer %.3f s after the channel opened; %s\n", outcome.setupSeconds,
           outcome.firstPictureSeconds, outcome.seen.c_str());
    EXPECT_FALSE(call->PasswordInReplies());
    peer->Request(R"({"op": "close"})");
    AiortcEvent closed;
    EXPECT_TRUE(peer->Wait("closed", &closed));
}
