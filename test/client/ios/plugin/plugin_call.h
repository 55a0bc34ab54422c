#pragma once
// hublioPlugin set up for an audio call with aiortc (the program test, the driver test, the
// benchmark): only a loopback address as its machine's interface, a microphone that plays the
// test tone and a speaker that records into its folder; and the call as the tests expect it.
#include <gtest/gtest.h>

#include <string>

#include "test/client/ios/plugin/plugin_child.h"
#include "test/interop/media/session/aiortc_peer.h"
#include "test/remote_services/call/call_harness.h"
#include "test/remote_services/call/call_run.h"
#include "test/remote_services/call/call_tone.h"

inline std::string SpeakerFile(const PluginChild& plugin)
{
    return plugin.dir + "/speaker.raw";
}

// The environment of a hublioPlugin whose media sees only address; writes the microphone's file.
inline PluginChild::Environment CallEnvironment(const PluginChild& plugin, const std::string& address)
{
    std::string microphone = plugin.dir + "/microphone.raw";
    // One second of the tone, a whole number of periods: it loops without a seam.
    WritePcm16File(microphone, ToneSamples(48000, 48000, 0.25));
    return {{"HUBLIO_LOCAL_ADDRESSES", "en0=" + address},
            {"HUBLIO_AUDIO_MICROPHONE", microphone},
            {"HUBLIO_AUDIO_SPEAKER", SpeakerFile(plugin)}};
}

// The whole call (RunCall) with aiortc, hublioPlugin's speaker checked; then aiortc closes.
inline void ExpectAudioCall(CallHarness* call, AiortcPeer* aiortc, const PluginChild& plugin)
{
    CallPlan plan;
    plan.speakerFile = SpeakerFile(plugin);
    CallOutcome outcome = RunCall(call, aiortc, plan);
    EXPECT_EQ(outcome.failure, "") << plugin.Log();
    EXPECT_GT(outcome.speakerToneShare, 0.5);
    EXPECT_FALSE(call->PasswordInReplies());
    aiortc->Request(R"({"op": "close"})");
    AiortcEvent closed;
    EXPECT_TRUE(aiortc->Wait("closed", &closed));
}
