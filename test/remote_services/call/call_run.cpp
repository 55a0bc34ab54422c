#include "test/remote_services/call/call_run.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <thread>

#include "test/interop/media/session/aiortc_peer.h"
#include "test/remote_services/call/call_harness.h"
#include "test/remote_services/call/call_tone.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double speakerRate = 48000;
constexpr int packetsHeard = 50;  // a second of aiortc's 20 ms packets

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// The bytes the speaker file holds (0 for none).
uintmax_t FileBytes(const std::string& file)
{
    std::error_code error;
    uintmax_t size = std::filesystem::file_size(file, error);
    return error ? 0 : size;
}

// The tone in the last second the speaker played, loud enough not to be noise. The file is
// appended to: what it held before the call (held bytes) is an earlier run's sound.
double SpeakerTone(const std::string& file, uintmax_t held)
{
    if (FileBytes(file) < held + 2 * (uintmax_t)speakerRate) return 0;
    std::vector<float> last = ReadPcm16Tail(file, (size_t)speakerRate);
    if (last.size() < (size_t)speakerRate || Power(last) < 1e-3) return 0;
    return ToneShare(last, speakerRate);
}

CallOutcome Call(CallHarness* call, AiortcPeer* aiortc, const CallPlan& plan)
{
    CallOutcome out;
    int ms = plan.patienceMs;
    auto step = [&plan](const std::string& what) {
        if (plan.progress) plan.progress(what);
    };
    if (!CallGreeted(call, aiortc, ms, step, &out.failure)) return out;
    step("aiortc started; starting the call (CreateMedia); waiting for MediaInitializeComplete");
    Clock::time_point started = Clock::now();
    const uintmax_t speakerHeld = plan.speakerFile.empty() ? 0 : FileBytes(plan.speakerFile);
    call->StartCall(plan.coder, plan.exclude);
    if (!call->WaitFor("MediaInitializeComplete", ms)) {
        out.failure = "no MediaInitializeComplete";
        return out;
    }
    step("media initialized; negotiating with aiortc");
    if (!call->Negotiate(aiortc, plan.coder, &out.failure)) return out;
    step("aiortc answered; waiting for MediaConnectResult");
    if (!call->Connected(ms, &out.failure)) return out;
    out.setupSeconds = Seconds(started);

    step("connected; waiting for audio both ways");
    Clock::time_point flowing = Clock::now();
    bool heard = false;
    for (;;) {
        if (!heard) heard = HeardByAiortc(aiortc, packetsHeard, &out.heard);
        if (!plan.speakerFile.empty()) out.speakerToneShare = SpeakerTone(plan.speakerFile, speakerHeld);
        if (heard && (plan.speakerFile.empty() || out.speakerToneShare > 0.5)) break;
        if (!call->Gone().empty()) {
            out.failure = "the call ended while waiting for audio both ways";
            return out;
        }
        if (Seconds(flowing) * 1000 > ms) {
            out.failure = heard ? "no tone at hublioPlugin's speaker (tone share " +
                                      std::to_string(out.speakerToneShare) + ")"
                                : "aiortc heard no tone: " + out.heard;
            return out;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    step("audio flows both ways");
    if (plan.established) plan.established();
    if (!call->Gone().empty()) {
        out.failure = "the call broke off while it stayed up";
        return out;
    }

    step("hanging up; waiting for MediaCloseComplete");
    call->HangUp();
    if (!call->WaitFor("MediaCloseComplete", ms)) out.failure = "no MediaCloseComplete after the hang-up";
    else step("closed");
    return out;
}

}  // namespace

int CallCoder(const std::string& name)
{
    static const struct {
        const char* name;
        int coder;
    } codecs[] = {{"pcmu", CODEC_G711U}, {"g711u", CODEC_G711U}, {"pcma", CODEC_G711A}, {"g711a", CODEC_G711A},
                  {"g722", CODEC_G722},  {"g729", CODEC_G729},   {"opus", CODEC_OPUS_WB}};
    for (const auto& c : codecs)
        if (name == c.name) return c.coder;
    return 0;
}

bool CallGreeted(CallHarness* call, AiortcPeer* aiortc, int ms, const std::function<void(const std::string&)>& step,
                 std::string* failure)
{
    step("announcing the session; waiting for hublioPlugin's greeting");
    call->Announce();
    // hublioPlugin greets on connecting and again for the session's arrival.
    if (!call->WaitFor("hublioDllConnected", ms) ||
        !call->WaitFor("hublioDllConnected", ms, (size_t)call->Find("hublioDllConnected") + 1)) {
        *failure = "hublioPlugin did not greet the session";
        // It serves one client at a time and closes any other at once.
        if (call->Find("hublioDllConnected") < 0 && !call->Gone().empty())
            *failure += ": it closed the connection at once, as it does while another client (a relay driver or "
                        "another hublio_call) holds its socket";
        return false;
    }
    // aiortc's Python start-up is no part of the set-up: it answers once before "CreateMedia".
    step("greeted; waiting for aiortc to start");
    aiortc->Request(R"({"op": "ready"})");
    AiortcEvent ready;
    if (!aiortc->Wait("ready", &ready, ms)) {
        *failure = "aiortc did not start";
        return false;
    }
    return true;
}

std::string CallPeerStates(AiortcPeer* aiortc)
{
    aiortc->Poll();
    std::string states = " (aiortc:";
    for (const AiortcEvent& e : aiortc->seen)
        if (e.count("state")) states += " " + e.at("state");
    return states + ")";
}

CallOutcome RunCall(CallHarness* call, AiortcPeer* aiortc, const CallPlan& plan)
{
    CallOutcome out = Call(call, aiortc, plan);
    if (out.failure.empty()) return out;
    const std::string gone = call->Gone();
    if (!gone.empty()) out.failure = gone + ": " + out.failure;
    out.failure += CallPeerStates(aiortc);
    return out;
}
