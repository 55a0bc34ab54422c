#include "test/remote_services/call/av_call_run.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>
#include <thread>

#include "test/interop/media/session/aiortc_peer.h"
#include "test/remote_services/call/call_harness.h"
#include "test/remote_services/call/call_run.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double period = avMarkPeriodMs / 1000.0;

// Both clocks are the machine's CLOCK_MONOTONIC: the peers' time.monotonic() and our steady clock.
double Now()
{
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

// The onsets in a peer's marks file after since: for audio, the arrival of a frame with a loud
// sample after one without, plus that sample's place in the frame (where a player that plays
// each frame as it comes would sound it); for video, the arrival of a flashed picture after one
// that was not.
std::vector<double> Onsets(const std::string& path, char kind, double since)
{
    std::vector<double> out;
    std::ifstream in(path);
    std::string line;
    bool before = true;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        char k = 0;
        double t = 0, value = 0;
        if (!(fields >> k >> t >> value) || k != kind) continue;
        bool on = kind == 'a' ? value >= 0 : value > avFlashLuma;
        if (on && !before && t >= since) out.push_back(kind == 'a' ? t + value : t);
        before = on;
    }
    return out;
}

// Each flash with the burst nearest to it (within half a period), as offsets and latencies.
void Pair(const std::vector<double>& bursts, const std::vector<double>& flashes, AvCallOutcome* out)
{
    out->offsets.clear();
    out->audioLatencies.clear();
    out->videoLatencies.clear();
    for (double flash : flashes) {
        auto nearest = std::min_element(bursts.begin(), bursts.end(), [flash](double a, double b) {
            return std::fabs(a - flash) < std::fabs(b - flash);
        });
        if (nearest == bursts.end() || std::fabs(*nearest - flash) >= period / 2) continue;
        // Both arrive well within a period of their mark.
        double mark = std::floor(*nearest / period) * period;
        out->offsets.push_back(flash - *nearest);
        out->audioLatencies.push_back(*nearest - mark);
        out->videoLatencies.push_back(flash - mark);
    }
}

std::string Ms(double seconds)
{
    return std::to_string((long)std::lround(seconds * 1000));
}

AvCallOutcome Call(CallHarness* call, AiortcPeer* audioPeer, AiortcPeer* videoPeer, const AvCallPlan& plan)
{
    AvCallOutcome out;
    const int ms = plan.patienceMs;
    auto step = [&plan](const std::string& what) {
        if (plan.progress) plan.progress(what);
    };
    if (!CallGreeted(call, audioPeer, ms, step, &out.failure)) return out;
    videoPeer->Request(R"({"op": "ready"})");
    AiortcEvent ready;
    if (!videoPeer->Wait("ready", &ready, ms)) {
        out.failure = "the video peer did not start";
        return out;
    }

    step("peers started; starting the audio and the video media, asking for the cameras");
    Clock::time_point started = Clock::now();
    call->StartCall(plan.coder, plan.exclude);
    call->StartVideo(plan.exclude);
    if (!call->WaitFor("MediaIoQueryDevicesResult", ms) || call->Cameras().empty()) {
        out.failure = "no camera listed";
        return out;
    }
    call->StartCamera(call->Cameras()[0], plan.width, plan.height);
    call->OpenVideoChannel(plan.videoCoder);
    if (!call->WaitForMedia("MediaInitializeComplete", 0, ms) || !call->WaitForMedia("MediaInitializeComplete", 1, ms)) {
        out.failure = "no MediaInitializeComplete of both media";
        return out;
    }
    step("both media initialized; negotiating each with its peer");
    auto options = [](const std::string& marks, const std::string& plain) {
        std::string o = R"(, "marks": )" + AiortcPeer::Quote(marks);
        if (!plain.empty()) o += R"(, "plain": )" + AiortcPeer::Quote(plain);
        return o;
    };
    if (!call->Negotiate(audioPeer, plan.coder, &out.failure, 0, options(plan.audioMarks, plan.audioPlain)) ||
        !call->Negotiate(videoPeer, plan.videoCoder, &out.failure, 1, options(plan.videoMarks, plan.videoPlain)))
        return out;
    if (!call->Connected(ms, &out.failure, 0) || !call->Connected(ms, &out.failure, 1)) return out;
    out.setupSeconds = std::chrono::duration<double>(Clock::now() - started).count();
    if (plan.established) plan.established();

    // The first marks pass while the first key frame and the peers' buffers settle.
    const double since = Now() + 2 * period;
    step("both connected; waiting for " + std::to_string(plan.marks) + " flashes with their bursts");
    for (double end = Now() + ms / 1000.0;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        audioPeer->Poll();
        videoPeer->Poll();
        std::vector<double> bursts = Onsets(plan.audioMarks, 'a', since - period),
                            flashes = Onsets(plan.videoMarks, 'v', since);
        Pair(bursts, flashes, &out);
        if (out.offsets.size() >= (size_t)plan.marks) break;
        if (Now() >= end) {
            out.failure = "only " + std::to_string(out.offsets.size()) + " flashes paired with bursts (" +
                          std::to_string(bursts.size()) + " bursts, " + std::to_string(flashes.size()) +
                          " flashes at the peers)";
            return out;
        }
    }
    step("marks measured: " + out.Text() + "; hanging up");
    call->CloseVideo();
    call->HangUp();
    if (!call->WaitForMedia("MediaCloseComplete", 0, ms) || !call->WaitForMedia("MediaCloseComplete", 1, ms))
        out.failure = "no MediaCloseComplete of both media after the hang-up";
    else step("closed");
    return out;
}

}  // namespace

std::string AvMarksSetting()
{
    return std::to_string(avMarkPeriodMs) + ":" + std::to_string(avMarkLengthMs);
}

double Median(std::vector<double> values)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string AvCallOutcome::Text() const
{
    if (offsets.empty()) return "no mark paired";
    auto [low, high] = std::minmax_element(offsets.begin(), offsets.end());
    std::string each;
    for (size_t i = 0; i < offsets.size(); i++)
        each += (each.empty() ? "" : ", ") + Ms(offsets[i]) + " (" + Ms(audioLatencies[i]) + "/" +
                Ms(videoLatencies[i]) + ")";
    return "picture minus sound " + Ms(Median(offsets)) + " ms median over " + std::to_string(offsets.size()) +
           " marks (" + Ms(*low) + ".." + Ms(*high) + " ms; each with the burst's/flash's arrival after the mark: " +
           each + "); after the mark the burst arrives in " +
           Ms(Median(audioLatencies)) + " ms, the flash in " + Ms(Median(videoLatencies)) + " ms";
}

AvCallOutcome RunAvCall(CallHarness* call, AiortcPeer* audioPeer, AiortcPeer* videoPeer, const AvCallPlan& plan)
{
    AvCallOutcome out = Call(call, audioPeer, videoPeer, plan);
    if (!out.failure.empty()) out.failure += CallPeerStates(audioPeer) + CallPeerStates(videoPeer);
    return out;
}
