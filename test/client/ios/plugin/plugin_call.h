#pragma once
// The audio call with aiortc through hublioPlugin as the end-to-end tests expect it.
#include <gtest/gtest.h>

#include <string>

#include "test/client/ios/plugin/plugin_call_setup.h"
#include "test/interop/media/session/aiortc_peer.h"
#include "test/remote_services/call/call_harness.h"
#include "test/remote_services/call/call_run.h"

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
