// An incoming call through hublioPlugin's application, core thread and services running in this
// process, the in-session client's audio call with aiortc as its media. The core reports the call
// on its thread as a call service does; the delegate presents it on the call-provider stand-in;
// the user answers there and the answer reaches the core on the event ring; the audio device
// leaves the session to the provider and starts only once the system activates it, after which
// aiortc hears the microphone. Hold and mute reach the core; the user ends the call on the
// provider, the core takes the end, the device lets the session go and the provider's
// deactivation reaches it; the in-session client hangs up.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "client/ios/app/phone_ios_delegate.h"
#include "client/ios/core/main_thread.h"
#include "client/ios/ios_async/bridge_words.h"
#include "client/ios/plugin/plugin_services_factory.h"
#include "client/ios/shell/cx_uuid.h"
#include "platform/application/application.h"
#include "platform/call_kit/call_kit_testing.h"
#include "platform/documents/documents_dir.h"
#include "platform/log/platform_log.h"
#include "platform/main_queue/main_queue.h"
#include "sdk/common/loop/iomux.h"
#include "services/app_plugin_main.h"
#include "test/client/ios/plugin/log_order.h"
#include "test/client/ios/plugin/in_process_call.h"
#include "test/interop/media/session/aiortc_peer.h"
#include "test/remote_services/call/call_harness.h"
#include "test/remote_services/call/call_run.h"
#include "test/remote_services/call/call_tone.h"
#include "test/remote_services/call/session_client.h"

namespace {

using Clock = std::chrono::steady_clock;
using Lines = std::vector<std::string>;
constexpr auto patience = std::chrono::seconds(30);
constexpr const char* callRef = "0123456789abcdef0123456789abcdef";

PluginServicesFactory* theFactory = nullptr;
std::atomic<IoMux*> coreMux{nullptr};
std::atomic<UAppClientMain*> coreUi{nullptr};

int RunHost(IoMux* mux, UAppClientMain* ui)
{
    coreMux = mux;
    coreUi = ui;
    int status = AppPluginMain::Run(mux, ui, theFactory);
    coreUi = nullptr;
    coreMux = nullptr;
    return status;
}

// A call run on the core thread, as the core's own services make theirs.
class OnCore : public UIoExec {
public:
    explicit OnCore(std::function<void(UAppClientMain*)> call) : call(std::move(call)) {}
    void IoExec(void*) override
    {
        call(coreUi.load());
        done = true;
    }
    std::function<void(UAppClientMain*)> call;
    std::atomic<bool> done{false};
};

bool WaitUntil(const std::function<bool()>& done)
{
    for (auto end = Clock::now() + patience; Clock::now() < end;) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

u32 RingIndex(const std::atomic<u32>& word)
{
    return word.load() & mainRingMask;
}

u32 AudioSessionCounter(const std::atomic<u32>& word)
{
    return word.load() >> mainAudioSessionShift & mainCounterMask;
}

// The core has read every UI event, one at least since the request index was from.
bool CoreTookEvents(u32 from)
{
    u32 requested = RingIndex(MainRequestFlags);
    return requested != from && RingIndex(MainAckFlags) == requested;
}

// The core has taken every audio-session change, one at least since the counter was from.
bool CoreTookAudioSession(u32 from)
{
    u32 requested = AudioSessionCounter(MainRequestFlags);
    return requested != from && AudioSessionCounter(MainAckFlags) == requested;
}

// The provider's records since the last take that begin with prefix.
Lines RecordsStarting(const char* prefix, Lines* all)
{
    for (const std::string& r : PlatformCxTakeRecords()) all->push_back(r);
    Lines found;
    for (const std::string& r : *all)
        if (r.rfind(prefix, 0) == 0) found.push_back(r);
    return found;
}

std::string LogSince(uint64_t from)
{
    std::string text;
    for (const PlatformLogMessage& m : PlatformLogRead(from)) text += "\n" + m.text;
    return text;
}

CxAction Action(CxActionKind kind)
{
    CxAction a;
    a.kind = kind;
    a.callUUID = *UUIDWithString(callRef);
    return a;
}

// One user action on the provider, which must reach the core as a UI event. Empty on success.
std::string UserActs(const CxAction& action, const char* what)
{
    const u32 from = RingIndex(MainRequestFlags);
    PlatformCxPerform(action);
    if (!WaitUntil([from] { return CoreTookEvents(from); })) return std::string("the core did not take the ") + what;
    return "";
}

}  // namespace

TEST(PluginIncomingCall, PresentedAnsweredHeldMutedAndEndedFromTheProviderWithMediaFlowing)
{
    const std::string dir = PrepareInProcessCall("plugin-incoming", "127.0.0.8");
    ASSERT_FALSE(dir.empty()) << "no test folder";
    const std::string documents = dir + "/Documents";
    PlatformCxReset();
    AiortcPeer aiortc("127.0.0.9");

    IApplication* app = PlatformApp();
    PluginServicesFactory factory;
    theFactory = &factory;
    MainThreadSetHost(RunHost);
    PhoneIosDelegate delegate(app);
    app->SetDelegate(&delegate);

    const uint64_t logFrom = PlatformLogNextId();
    std::string failure;
    Lines records;
    // The in-session client's side and the user's; the first thing that did not happen, or empty.
    auto play = [&]() -> std::string {
        SessionClient link;
        if (!link.Connect(documents + "/citrix", 30000)) return "no socket";
        if (!WaitUntil([] { return coreMux.load() && coreUi.load(); })) return "the core thread did not start";
        // The core reports the call as its call service does. Left to the loop if it never runs.
        auto* report = new OnCore([](UAppClientMain* ui) {
            ui->CxUse(true, nullptr, false, 1, 2);
            ui->CxReportNewIncomingCall(callRef, "+49 30 1234", "Alice", nullptr, nullptr, false, false, true, false,
                                        false);
        });
        coreMux.load()->PostExecLocked(report, nullptr);
        if (!WaitUntil([&] { return !RecordsStarting("incoming ", &records).empty(); }))
            return "the call provider was not told of the incoming call";
        if (WaitUntil([report] { return report->done.load(); })) delete report;
        std::string why = UserActs(Action(CxActionKind::AnswerCall), "answer");
        if (!why.empty()) return why;
        // The system activates the call's audio session once the answer is fulfilled.
        u32 from = AudioSessionCounter(MainRequestFlags);
        PlatformCxActivateAudioSession(true);
        if (!WaitUntil([from] { return CoreTookAudioSession(from); }))
            return "the core did not take the audio session's activation";

        CallHarness call(&link);
        CallPlan plan;
        plan.exclude = "127.0.0.1";
        plan.established = [&] {
            CxAction held = Action(CxActionKind::SetHeldCall);
            held.onHold = true;
            CxAction muted = Action(CxActionKind::SetMutedCall);
            muted.muted = true;
            why = UserActs(held, "hold");
            if (why.empty()) why = UserActs(muted, "mute");
            if (!why.empty()) return;
            const u32 before = AudioSessionCounter(MainRequestFlags);
            why = UserActs(Action(CxActionKind::EndCall), "end");
            if (why.empty() && !WaitUntil([before] { return CoreTookAudioSession(before); }))
                why = "the core did not take the audio session's release";
            PlatformCxActivateAudioSession(false);
        };
        std::string callFailure = RunCall(&call, &aiortc, plan).failure;
        if (!why.empty()) return why;
        return callFailure.empty() ? "" : "the call: " + callFailure;
    };
    std::thread client([&] {
        failure = play();
        PlatformMainQueueAsync([app] { app->Terminate(); });
    });
    int status = app->Run();
    client.join();
    app->SetDelegate(nullptr);
    aiortc.Request(R"({"op": "close"})");
    RecordsStarting("", &records);

    EXPECT_EQ(status, 0);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(RecordsStarting("incoming ", &records),
              Lines{std::string("incoming ") + callRef + " 2:+49301234 'Alice' video=0 dtmf=0 hold=1 group=1 ungroup=0"});
    EXPECT_EQ(RecordsStarting("fulfil ", &records).size(), 4u) << "answer, hold, mute and end fulfilled";
    const std::string log = LogSince(logFrom);
    // The provider's steps, the shell's and the audio device's (its update on the core thread:
    // off to on once the session is active, on to off once it is let go).
    const std::string ref = callRef;
    EXPECT_EQ(MissingInOrder(log, {"CallKit incoming " + ref, "AUDIO configureAudioSession 160 16000",
                                   "CallKit fulfil answer " + ref, "cxDidActivateAudioSession",
                                   "AUDIO update_dsp(0) 01", "CallKit fulfil held " + ref + " 1",
                                   "CallKit fulfil muted " + ref + " 1", "AUDIO audioSessionWillDeactivate",
                                   "AUDIO update_dsp(0) 10", "CallKit fulfil end " + ref,
                                   "cxDidDeactivateAudioSession"}),
              "")
        << "missing or out of order\n"
        << log;
    EXPECT_TRUE(delegate.state.cxCalls.size() == 1 && delegate.state.cxCalls[0]->released) << "one call, released";
    PlatformCxReset();
    SetDocumentsDirectory(nullptr);
    std::filesystem::remove_all(dir);
}
