// Call presentation and the audio route as the call audio device reports them: the hook and
// route flags after each report, and the on-hook lines the core gets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/ios/app/phone_ios_delegate.h"
#include "platform/application/application_testing.h"
#include "platform/main_queue/main_queue.h"
#include "platform/workspace/workspace_testing.h"
#include "test/client/ios/app/core_reader.h"

namespace {

using Lines = std::vector<std::string>;

class DelegatePresentation : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlatformAppReset();
        PlatformMainQueueDrain();
        delegate.ApplicationWillFinishLaunching();
        delegate.hooks.startReachabilityTask = [this] { reachabilityTasks++; };
        core.Take();
    }
    void TearDown() override
    {
        PlatformMainQueueDrain();
        PlatformAppReset();
    }

    // The flags as letters: P presenting, O off hook, S speakerphone switched, H headset
    // switched, E speakerphone enabled, M muted, D DTMF, L locked presentation, R restricted use.
    std::string Flags() const
    {
        const DelegateState& s = delegate.state;
        std::string f;
        f += s.callPresentation ? "P" : "";
        f += s.hookstateOffhook ? "O" : "";
        f += s.speakerphoneSwitched ? "S" : "";
        f += s.headsetSwitched ? "H" : "";
        f += s.speakerphoneEnabled ? "E" : "";
        f += s.microphoneMuted ? "M" : "";
        f += s.dtmfActive ? "D" : "";
        f += s.lockedPresentation ? "L" : "";
        f += s.restrictedUse ? "R" : "";
        return f;
    }

    int reachabilityTasks = 0;
    PhoneIosDelegate delegate{PlatformApp()};
    CoreReader core;
};

}  // namespace

TEST_F(DelegatePresentation, ReportsMoveTheHookState)
{
    struct Step {
        const char* report;
        std::string flags;
        Lines core;
    };
    const Step steps[] = {
        {"onCallPresentationStart_:", "P", {}},
        {"onCallPresentationStart_:", "P", {}},  // the second start only clears the switched flags
        {"onSpeakerphoneStart_:", "OS", {}},
        {"onHeadsetStart_:", "OH", {}},          // the headset takes over from the speakerphone
        {"onSpeakerphoneStart_:", "OS", {}},
        {"onHandsetEnd_:", "OS", {}},            // the speakerphone keeps the hook off
        {"onHeadsetEnd_:", "OS", {}},            // no headset: nothing at all
        {"onSpeakerphoneEnd_:", "", {"0:onSpeakerphoneEnd: ONHOOK"}},
        {"onHandsetStart_:", "O", {}},
        {"onCallPresentationStart_:", "P", {"0:onCallPresentationStart: ONHOOK"}},
        {"onCallPresentationEnd_:", "", {}},
        {"onCallPresentationEnd_:", "", {}},
        {"onHeadsetStart_:", "OH", {}},
        {"onHeadsetEnd_:", "", {"0:onHeadsetEnd: ONHOOK"}},
        {"onHandsetStart_:", "O", {}},
        {"onHandsetEnd_:", "", {"0:onHandsetEnd: ONHOOK"}},
    };
    for (const Step& s : steps) {
        delegate.ApplicationPerform(s.report, nullptr);
        EXPECT_EQ(Flags(), s.flags) << "after " << s.report << " (step " << &s - steps << ")";
        EXPECT_EQ(core.Take(), s.core) << s.report;
    }
    EXPECT_EQ(reachabilityTasks, 2) << "each presentation from idle starts the reachability task";
}

TEST_F(DelegatePresentation, GoingOnHookEndsMuteDtmfAndTheLoudspeaker)
{
    delegate.ApplicationPerform("onHandsetStart_:", nullptr);
    delegate.state.speakerphoneEnabled = delegate.state.microphoneMuted = delegate.state.dtmfActive = true;
    delegate.ApplicationPerform("onCallPresentationStart_:", nullptr);
    EXPECT_EQ(Flags(), "P");
    delegate.ApplicationPerform("onHandsetStart_:", nullptr);
    delegate.state.speakerphoneEnabled = delegate.state.microphoneMuted = delegate.state.dtmfActive = true;
    delegate.ApplicationPerform("onHandsetEnd_:", nullptr);
    EXPECT_EQ(Flags(), "");
}

TEST_F(DelegatePresentation, EndsWithoutTheirStartChangeLittle)
{
    delegate.state.lockedPresentation = true;
    delegate.state.restrictedUse = true;
    delegate.ApplicationPerform("onCallPresentationEnd_:", nullptr);
    EXPECT_FALSE(delegate.state.lockedPresentation);
    EXPECT_TRUE(delegate.state.restrictedUse) << "a presentation end without a start only unlocks";
    delegate.ApplicationPerform("onHeadsetEnd_:", nullptr);
    EXPECT_TRUE(delegate.state.restrictedUse) << "a headset end without a start changes nothing";
    delegate.ApplicationPerform("onHandsetEnd_:", nullptr);
    EXPECT_FALSE(delegate.state.restrictedUse) << "no call or message to display";
}

TEST_F(DelegatePresentation, VideoAndAudioFocus)
{
    delegate.ApplicationPerform("onVideoStart_:", nullptr);
    EXPECT_TRUE(delegate.state.videoUp);
    delegate.ApplicationPerform("onVideoEnd_:", nullptr);
    EXPECT_FALSE(delegate.state.videoUp);
    for (const char* m : {"audioFocusLoss_:", "audioFocusLoss_:", "audioFocusGain_:", "audioFocusGain_:"})
        delegate.ApplicationPerform(m, nullptr);
    EXPECT_EQ(core.Take(), (Lines{"1:PHONE/AUDIO-FOCUS-LOSS=1", "1:PHONE/AUDIO-FOCUS-LOSS=0"}));
}

TEST_F(DelegatePresentation, ACoreThatEndsUnaskedRestartsTheApplication)
{
    WorkspaceTakeOpenedURLs();
    delegate.onResetNotify_();
    EXPECT_EQ(WorkspaceTakeOpenedURLs(), Lines{"hublio-restart:"});

    PhoneIosDelegate quitting{PlatformApp()};
    quitting.ApplicationWillFinishLaunching();
    quitting.state.isShutdown = true;
    quitting.onResetNotify_();
    EXPECT_TRUE(WorkspaceTakeOpenedURLs().empty()) << "after a quit request the application ends";
}

TEST_F(DelegatePresentation, PollingRunsOneChainAndReportsTheHeadsetGone)
{
    delegate.state.headsetEnabled = true;
    delegate.startPolling();
    EXPECT_EQ(core.Take(), Lines{"1:DSP/HEADSET-PLUGGED=0"}) << "this platform reports no headset";
    delegate.startPolling();
    EXPECT_TRUE(core.Take().empty());
    delegate.stopPolling();
    delegate.stopPolling();
}
