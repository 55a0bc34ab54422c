// The call-provider bridge: the core's reports and requests as the provider stand-in records
// them, and the user's actions on the provider as the core reads them from the event ring.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "client/ios/app/phone_ios_delegate.h"
#include "client/ios/shell/cx_uuid.h"
#include "platform/application/application_testing.h"
#include "platform/call_kit/call_kit_testing.h"
#include "platform/log/platform_log.h"
#include "platform/main_queue/main_queue.h"
#include "platform/tone_playback/tone_playback.h"
#include "test/client/ios/app/core_reader.h"
#include "test/client/ios/app/run_for.h"

namespace {

using Lines = std::vector<std::string>;

constexpr const char* ref1 = "00112233445566778899aabbccddeeff";
constexpr const char* ref2 = "ffeeddccbbaa99887766554433221100";

CxAction Action(CxActionKind kind, const char* ref)
{
    CxAction a;
    a.kind = kind;
    a.callUUID = *UUIDWithString(ref);
    return a;
}

class DelegateCallProvider : public ::testing::Test {
protected:
    void SetUp() override
    {
        running = std::filesystem::temp_directory_path() / ("cx-running-" + std::to_string(getpid()));
        setenv("HUBLIO_RUNNING_APPS", running.c_str(), 1);
        PlatformAppReset();
        PlatformMainQueueDrain();
        PlatformCxReset();
        delegate.ApplicationWillFinishLaunching();
        delegate.hooks.audioSessionWillDeactivate = [this] { deactivations++; };
        core.Take();
        logFrom = PlatformLogNextId();
    }
    void TearDown() override
    {
        PlatformMainQueueDrain();
        PlatformAppReset();
        PlatformCxReset();
        unsetenv("HUBLIO_RUNNING_APPS");
        std::filesystem::remove_all(running);
    }

    // The user acts on the provider; the action arrives on the main queue.
    void Perform(const CxAction& action)
    {
        PlatformCxPerform(action);
        PlatformMainQueueDrain();
    }
    Lines LogLines(const char* prefix)
    {
        Lines lines;
        for (const PlatformLogMessage& m : PlatformLogRead(logFrom))
            if (m.text.rfind(prefix, 0) == 0) lines.push_back(m.text);
        return lines;
    }

    std::filesystem::path running;
    uint64_t logFrom = 0;
    int deactivations = 0;
    PhoneIosDelegate delegate{PlatformApp()};
    CoreReader core;
};

}  // namespace

TEST_F(DelegateCallProvider, AnIncomingCallIsAnsweredHeldMutedAndEndedFromTheProvider)
{
    delegate.formsCxUse(true, nullptr, true, 2, 1);
    delegate.formsCxReportNewIncomingCall(ref1, "+49 (30) 123-45", "Alice", nullptr, nullptr, 1 | 2 | 4);
    PlatformMainQueueDrain();
    EXPECT_EQ(PlatformCxTakeRecords(),
              (Lines{"provider 'hublio' ringtone=silent_ringtone.mp3 icon=0 video=1 groups=2 perGroup=2 handles=1,2,3",
                     "delegate",
                     std::string("incoming ") + ref1 + " 2:+493012345 'Alice' video=1 dtmf=1 hold=1 group=1 ungroup=0"}));
    EXPECT_TRUE(core.Take().empty());

    struct Step {
        CxAction action;
        Lines events;
    };
    CxAction held = Action(CxActionKind::SetHeldCall, ref1);
    held.onHold = true;
    CxAction muted = Action(CxActionKind::SetMutedCall, ref1);
    muted.muted = true;
    CxAction dtmf = Action(CxActionKind::PlayDTMFCall, ref1);
    dtmf.digits = "1#";
    const Step steps[] = {
        {Action(CxActionKind::AnswerCall, ref1), {std::string("19:") + ref1}},
        {held, {std::string("21:") + ref1 + ",1"}},
        {held, {}},  // already held: nothing for the core
        {muted, {std::string("22:") + ref1 + ",1"}},
        {dtmf, {std::string("24:") + ref1 + ",1#"}},
        {Action(CxActionKind::EndCall, ref1), {std::string("20:") + ref1 + ",0"}},
    };
    for (const Step& s : steps) {
        Perform(s.action);
        EXPECT_EQ(core.Take(), s.events) << "step " << &s - steps;
        Lines records = PlatformCxTakeRecords();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].rfind("fulfil ", 0), 0u) << records[0];
    }
    EXPECT_EQ(LogLines("AUDIO configureAudioSession"), Lines{"AUDIO configureAudioSession 160 16000"});
    EXPECT_EQ(deactivations, 1) << "the last call ended";
    ASSERT_EQ(delegate.state.cxCalls.size(), 1u);
    EXPECT_TRUE(delegate.state.cxCalls[0]->released);
}

TEST_F(DelegateCallProvider, HandlesFollowTheNumber)
{
    struct Case {
        const char* number;
        const char* handle;
    };
    const Case cases[] = {
        {"alice@example.org", "3:alice@example.org"},
        {"Alice Smith", "1:Alice Smith"},
        {"+49 (30) 123-45", "2:+493012345"},
        {nullptr, "2:"},
    };
    for (const Case& c : cases) {
        CxHandle h = PhoneIosDelegate::HandleOfNumber(c.number);
        EXPECT_EQ(std::to_string(h.type) + ":" + h.value, c.handle) << (c.number ? c.number : "null");
    }
}

TEST_F(DelegateCallProvider, WithoutTheProviderClassTheCoreIsToldDirectly)
{
    PlatformCxSetPresent(false);
    delegate.formsCxUse(true, nullptr, false, 1, 1);
    delegate.formsCxRequestStartCall(ref1, "+4930", "Bob", true);
    delegate.formsCxReportNewIncomingCall(ref2, "200", "Carol", nullptr, nullptr, 0);
    EXPECT_EQ(core.Take(), (Lines{std::string("18:") + ref1 + ",+4930,Bob,1", std::string("26:") + ref2}));
    EXPECT_TRUE(PlatformCxTakeRecords().empty());
    ASSERT_EQ(delegate.state.cxCalls.size(), 1u);
    EXPECT_EQ(stringWithUUID(delegate.state.cxCalls[0]->conf_id), ref2);
}

TEST_F(DelegateCallProvider, ACallAnsweredBeforeTheCoreReportedItIsAnsweredOnTheReport)
{
    delegate.formsCxUse(true, nullptr, false, 1, 1);
    // The provider knew the call first (a pushed call): no reference yet.
    ShellUuid pushed = *UUIDWithString(ref2);
    delegate.state.cxCalls.push_back(std::make_shared<CxCall>(pushed, std::nullopt, u"200", false, true));
    Perform(Action(CxActionKind::AnswerCall, ref2));
    EXPECT_TRUE(core.Take().empty()) << "the core does not know the call yet";
    EXPECT_TRUE(delegate.state.cxCalls[0]->accept);
    PlatformCxTakeRecords();

    delegate.formsCxReportNewIncomingCall(ref1, "200", "Dave", nullptr, nullptr, 0);
    EXPECT_EQ(core.Take(), Lines{std::string("19:") + ref1});
    EXPECT_EQ(PlatformCxTakeRecords(),
              Lines{std::string("updated ") + ref2 + " 2:200 'Dave' video=0 dtmf=0 hold=0 group=1 ungroup=0"});
    ASSERT_EQ(delegate.state.cxCalls.size(), 1u) << "the report updates the call, it makes no second";
    EXPECT_TRUE(delegate.state.cxCalls[0]->claimed);
}

TEST_F(DelegateCallProvider, ConfigurationKeepsTwoCallsPerGroupAtLeastAndStaysWhileACallIsUp)
{
    delegate.formsCxUse(true, nullptr, false, 1, 1);
    delegate.formsCxUse(true, nullptr, false, 3, 5);
    delegate.formsCxReportNewIncomingCall(ref1, "200", "", nullptr, nullptr, 0);
    delegate.formsCxUse(true, nullptr, true, 4, 4);
    Lines records = PlatformCxTakeRecords();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_NE(records[0].find(" perGroup=2 "), std::string::npos) << records[0];
    EXPECT_EQ(records[2].rfind("configuration ", 0), 0u);
    EXPECT_NE(records[2].find(" groups=3 perGroup=5 "), std::string::npos) << records[2];
    EXPECT_EQ(records[3].rfind("incoming ", 0), 0u) << "no configuration while the call is up";
    delegate.formsCxUse(false, nullptr, false, 0, 0);
    EXPECT_FALSE(delegate.cxProvider);
    EXPECT_FALSE(delegate.cxCallController);
}

TEST_F(DelegateCallProvider, ReleasedCallsAgeOut)
{
    struct Case {
        std::vector<int> releasedSecondsAgo;
        size_t kept;
    };
    const Case cases[] = {{{31, 5, 1}, 2}, {{29, 5, 1}, 3}, {{40, 35, 1}, 2}, {{50, 40}, 2}};
    for (const Case& c : cases) {
        delegate.state.cxCalls.clear();
        for (int ago : c.releasedSecondsAgo) {
            auto call = std::make_shared<CxCall>(ShellUuid{}, std::nullopt, std::nullopt, true, true);
            call->released_now();
            *call->release_time -= std::chrono::seconds(ago);
            delegate.state.cxCalls.push_back(call);
        }
        delegate.obsoleteCxCalls();
        EXPECT_EQ(delegate.state.cxCalls.size(), c.kept) << "case " << &c - cases;
    }
}

TEST_F(DelegateCallProvider, FailedRequestsAreLoggedAndReported)
{
    delegate.formsCxUse(true, nullptr, false, 1, 1);
    delegate.formsCxReportNewIncomingCall(ref1, "200", "", nullptr, nullptr, 0);
    PlatformMainQueueDrain();
    PlatformCxTakeRecords();

    // The held state already asked for sends nothing.
    delegate.formsCxRequestSetHeldCall(ref1, false);
    EXPECT_TRUE(PlatformCxTakeRecords().empty());

    struct Case {
        std::function<void()> request;
        const char* domain;
        int code;
        Lines events;
    };
    const Case cases[] = {
        {[&] { delegate.formsCxRequestSetHeldCall(ref1, true); }, "", 2,
         {"0:cxRequestSetHeldCall failed Error Domain= Code=2", std::string("25:") + ref1 + ",3"}},
        {[&] { delegate.formsCxRequestSetMutedCall(ref1, true); }, "", 1,
         {"0:cxRequestSetMutedCall failed Error Domain= Code=1"}},
        {[&] { delegate.formsCxRequestPlayDTMF(ref1, "5"); }, "other", 3,
         {"0:cxRequestPlayDTMFCall failed Error Domain=other Code=3", std::string("25:") + ref1 + ",1"}},
        {[&] { delegate.formsCxRequestStartCall(ref2, "300", "", false); }, "", 5,
         {"0:cxRequestStartCall failed Error Domain= Code=5"}},
        {[&] { delegate.formsCxRequestStartCall(ref2, "300", "", false); }, "", 4,
         {"0:cxRequestStartCall failed Error Domain= Code=4", std::string("20:") + ref2 + ",5"}},
        {[&] { delegate.formsCxRequestEndCall(ref1); }, "", 3,
         {"0:cxRequestEndCall failed Error Domain= Code=3", std::string("25:") + ref1 + ",4"}},
    };
    for (const Case& c : cases) {
        PlatformCxFailNextTransaction({c.domain, c.code});
        c.request();
        PlatformMainQueueDrain();
        EXPECT_EQ(core.Take(), c.events) << "case " << &c - cases;
        EXPECT_EQ(PlatformCxTakeRecords().size(), 1u) << "case " << &c - cases;
    }
    EXPECT_EQ(delegate.state.cxCalls.size(), 1u) << "failed start requests add no call";

    delegate.formsCxRequestStartCall(ref2, "+49 30 1", "Eve", true);
    PlatformMainQueueDrain();
    EXPECT_EQ(PlatformCxTakeRecords(), Lines{std::string("transaction start ") + ref2 + " 2:+49301 'Eve' video=1"});
    ASSERT_EQ(delegate.state.cxCalls.size(), 2u);
    EXPECT_FALSE(delegate.state.cxCalls[1]->incoming);
}

TEST_F(DelegateCallProvider, AnEndIsReportedNoEarlierThanTwoSecondsAfterTheCallBegan)
{
    delegate.formsCxUse(true, nullptr, false, 1, 1);
    delegate.formsCxReportNewIncomingCall(ref1, "200", "", nullptr, nullptr, 0);
    delegate.formsCxReportNewIncomingCall(ref2, "300", "", nullptr, nullptr, 0);
    delegate.state.cxCalls[1]->create_time = *delegate.state.cxCalls[1]->create_time - std::chrono::seconds(3);
    PlatformMainQueueDrain();
    PlatformCxTakeRecords();
    core.Take();

    delegate.formsCxReportCallEnded(ref1, 3);
    delegate.formsCxReportCallEnded(ref2, 99);
    EXPECT_EQ(PlatformCxTakeRecords(), Lines{std::string("ended ") + ref2 + " 2"}) << "the older call ends at once";
    EXPECT_EQ(core.Take(), Lines{std::string("0:cxReportCallEnded ") + ref2 + " RemoteEnded"});
    auto start = std::chrono::steady_clock::now();
    RunMainLoopFor(2300);
    EXPECT_EQ(PlatformCxTakeRecords(), Lines{std::string("ended ") + ref1 + " 3"});
    EXPECT_EQ(core.Take(), Lines{std::string("0:cxReportCallEnded delayed ") + ref1 + " Unanswered"});
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
}

TEST_F(DelegateCallProvider, UnclaimedCallsAreCheckedWithTheCoreThenEnded)
{
    delegate.formsCxUse(true, nullptr, false, 1, 1);
    ShellUuid id = *UUIDWithString(ref2);
    delegate.state.cxCalls.push_back(std::make_shared<CxCall>(id, UUIDWithString(ref1), u"200", false, true));
    PlatformCxTakeRecords();
    delegate.UnclaimedIncomingCallCheck();
    delegate.UnclaimedIncomingCallCheck();
    EXPECT_EQ(core.Take(), Lines{std::string("37:") + ref1}) << "checked once";
    RunMainLoopFor(2300);
    EXPECT_EQ(PlatformCxTakeRecords(), Lines{std::string("ended ") + ref2 + " 4"});
    EXPECT_TRUE(delegate.state.cxCalls[0]->released);
    EXPECT_EQ(deactivations, 1);
}

TEST_F(DelegateCallProvider, MicrophoneMuteAndAudioRouteFollowTheCall)
{
    delegate.formsCxUse(true, nullptr, false, 1, 1);
    delegate.formsCxReportNewIncomingCall(ref1, "200", "", nullptr, nullptr, 0);
    PlatformCxTakeRecords();
    delegate.ApplicationPerform("setMicrophoneMute_:", nullptr);
    delegate.ApplicationPerform("setMicrophoneMute_:", nullptr);
    delegate.ApplicationPerform("setMicrophoneUnmute_:", nullptr);
    EXPECT_EQ(PlatformCxTakeRecords(), (Lines{std::string("transaction muted ") + ref1 + " 1",
                                              std::string("transaction muted ") + ref1 + " 0"}));

    struct Case {
        const char* route;
        bool speakerphoneSwitched;
        Lines events;
        bool speakerphone, headset;
    };
    const Case cases[] = {
        {"Handsfree", false, {"1:DSP/AUDIO-DEVICES-UPDATED=", std::string("36:") + ref1 + ",Handsfree"}, true, false},
        {"Handset", false, {}, false, false},  // the loudspeaker was not switched on by the user
        {"Bluetooth", false, {"1:DSP/AUDIO-DEVICES-UPDATED=", std::string("36:") + ref1 + ",Bluetooth"}, false, true},
        {"Default", false, {"1:DSP/AUDIO-DEVICES-UPDATED=", std::string("36:") + ref1 + ",Default"}, false, false},
    };
    core.Take();
    for (const Case& c : cases) {
        delegate.state.speakerphoneSwitched = c.speakerphoneSwitched;
        delegate.performAudioRouteChanged_(std::nullopt, c.route);
        EXPECT_EQ(core.Take(), c.events) << c.route;
        EXPECT_EQ(delegate.state.speakerphoneEnabled, c.speakerphone) << c.route;
        EXPECT_EQ(delegate.state.headsetEnabled, c.headset) << c.route;
    }
}

TEST_F(DelegateCallProvider, TheAudioSessionFollowsTheProvider)
{
    delegate.formsCxUse(true, nullptr, false, 1, 1);
    PlatformCxActivateAudioSession(true);
    PlatformMainQueueDrain();
    EXPECT_TRUE(ios_audio_session_activated());
    PlatformCxActivateAudioSession(false);
    PlatformMainQueueDrain();
    EXPECT_FALSE(ios_audio_session_activated());
    EXPECT_EQ(LogLines("cxD"), (Lines{"cxDidActivateAudioSession", "cxDidDeactivateAudioSession"}));
    EXPECT_EQ(LogLines("AUDIO audioSessionWillDeactivate").size(), 1u);
}

TEST_F(DelegateCallProvider, ReferencesAreReadStrictly)
{
    delegate.formsCxUse(true, nullptr, false, 1, 1);
    PlatformCxTakeRecords();
    for (const char* bad : {"null", "", "00112233445566778899aabbccddeef", "00112233445566778899aabbccddeeff0",
                            "00112233445566778899aabbccddeefg"}) {
        delegate.formsCxReportNewIncomingCall(bad, "200", "", nullptr, nullptr, 0);
        delegate.formsCxReportCallEnded(bad, 2);
        delegate.formsCxRequestEndCall(bad);
    }
    delegate.formsCxReportNewIncomingCall(nullptr, "200", "", nullptr, nullptr, 0);
    EXPECT_TRUE(delegate.state.cxCalls.empty());
    EXPECT_TRUE(PlatformCxTakeRecords().empty());
    EXPECT_EQ(UUIDWithString("00112233445566778899AABBCCDDEEFF"), UUIDWithString(ref1));
}
