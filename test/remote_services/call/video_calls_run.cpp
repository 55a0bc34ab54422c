#include "test/remote_services/call/video_calls_run.h"

#include <chrono>
#include <thread>

#include "media/media_names.h"
#include "test/interop/media/session/aiortc_peer.h"
#include "test/remote_services/call/call_harness.h"
#include "test/remote_services/call/call_run.h"
#include "test/video/viewed_pictures.h"

namespace {

using Clock = std::chrono::steady_clock;

// The cameras run at 10 pictures a second in a call: a counter step is 100 ms of their time.
constexpr double cameraFrameMs = 100;
constexpr long frozenMs = 1000;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// A peer that decodes the pictures after a loss before the next key frame (aiortc) shows them
// damaged: counters that do not read, or read wrong. Kept are the readable ones that continue the
// sequence: above the last kept and not above the next readable one (a misread spike).
std::vector<ViewedPicture> Plausible(const std::vector<ViewedPicture>& all)
{
    std::vector<ViewedPicture> kept;
    for (size_t i = 0; i < all.size(); i++) {
        if (all[i].counter < 0 || (!kept.empty() && all[i].counter <= kept.back().counter)) continue;
        size_t next = i + 1;
        while (next < all.size() && all[next].counter < 0) next++;
        if (next < all.size() && all[next].counter < all[i].counter) continue;
        kept.push_back(all[i]);
    }
    return kept;
}

// One call; false when a step did not happen (why in *failure).
bool OneCall(CallHarness* call, AiortcPeer* peer, const VideoCallsPlan& plan, const std::string& camera, int n,
             VideoCallsOutcome::Call* out, std::string* failure)
{
    const int ms = plan.patienceMs;
    // Each call's replies are read from its own start: its media and channel have the ids of the last.
    call->Poll();
    call->messages.clear();
    call->StartVideo(plan.exclude);
    if (!call->WaitFor("MediaIoQueryDevicesResult", ms)) {
        *failure = "no camera list (MediaIoQueryDevicesResult)";
        return false;
    }
    if (out->cameraFirst) call->StartCamera(camera, 640, 360);
    call->OpenVideoChannel(out->coder);
    if (!out->cameraFirst) call->StartCamera(camera, 640, 360);
    if (!call->WaitFor("MediaInitializeComplete", ms)) {
        *failure = "no MediaInitializeComplete";
        return false;
    }
    const std::string lumas = plan.dir + "/lumas-" + std::to_string(n + 1);
    if (!call->Negotiate(peer, out->coder, failure, 1, R"(, "lumas": )" + AiortcPeer::Quote(lumas) + plan.peerOptions)) return false;
    if (!call->Connected(ms, failure, 1)) return false;
    Clock::time_point connected = Clock::now();

    auto end = connected + std::chrono::milliseconds(ms);
    std::vector<ViewedPicture> pictures;
    while ((pictures = ReadLumas(lumas)).empty() && Clock::now() < end) {
        peer->Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!pictures.empty()) {
        out->firstPictureSeconds = Seconds(connected);
        Clock::time_point first = Clock::now();
        if (plan.watch) plan.watch(peer, n);
        std::this_thread::sleep_until(first + std::chrono::milliseconds(plan.watchMs));
        // Half the camera's pictures of the watch (10 a second); a peer that hands over its
        // pictures late (Chromium's reader on a loaded machine) is waited for.
        const size_t least = (size_t)(plan.watchMs / 100 / (plan.lossy ? 4 : 2));
        auto read = [&] { return plan.lossy ? Plausible(ReadLumas(lumas)) : ReadLumas(lumas); };
        for (auto until = Clock::now() + std::chrono::milliseconds(ms);
             (pictures = read()).size() < least && Clock::now() < until;) {
            peer->Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ViewedRun run = ViewedRunOf(pictures, 0, (size_t)-1, cameraFrameMs);
        out->seen = run.Text();
        out->longestFrozenMs = run.longestFrozenMs;
        const bool readable = run.inOrder && !run.unreadable;
        if (run.count < least || !readable || (!plan.lossy && run.longestFrozenMs > frozenMs))
            out->failure = "the camera's pictures: " + run.Text();
    } else {
        out->failure = "no picture at the peer in " + std::to_string(ms) + " ms after connected";
    }
    call->StopCamera(camera);
    call->HangUpVideo();
    if (!call->WaitFor("MediaCloseComplete", ms)) {
        *failure = "no MediaCloseComplete after the hang-up";
        return false;
    }
    return true;
}

}  // namespace

VideoCallsOutcome RunVideoCallsInARow(CallHarness* call, AiortcPeer* peer, const VideoCallsPlan& plan)
{
    VideoCallsOutcome out;
    auto step = [&plan](const std::string& what) {
        if (plan.progress) plan.progress(what);
    };
    if (!CallGreeted(call, peer, plan.patienceMs, step, &out.failure)) return out;
    // The camera list of the first call names the camera of all.
    call->StartVideo(plan.exclude);
    if (!call->WaitFor("MediaIoQueryDevicesResult", plan.patienceMs) || call->Cameras().empty()) {
        out.failure = "no camera listed";
        return out;
    }
    const std::string camera = call->Cameras()[0];
    call->CloseVideo();
    if (!call->WaitFor("MediaCloseComplete", plan.patienceMs)) {
        out.failure = "the listing media did not close";
        return out;
    }
    for (int n = 0; n < plan.calls; n++) {
        VideoCallsOutcome::Call c;
        c.coder = n % 2 ? CODEC_H264 : CODEC_VP8;
        c.cameraFirst = (n + 1) / 2 % 2 == 0;
        if (n > 0) {
            peer->Request(R"({"op": "fresh"})");
            AiortcEvent ready;
            if (!peer->Wait("ready", &ready, plan.patienceMs)) {
                out.failure = "the peer took no fresh connection before call " + std::to_string(n + 1);
                return out;
            }
        }
        step("call " + std::to_string(n + 1) + ": " + (c.coder == CODEC_VP8 ? "VP8" : "H.264") + ", camera " +
             (c.cameraFirst ? "before" : "after") + " the channel");
        std::string failure;
        bool done = OneCall(call, peer, plan, camera, n, &c, &failure);
        out.calls.push_back(c);
        if (!done) {
            out.failure = "call " + std::to_string(n + 1) + ": " + failure + CallPeerStates(peer);
            return out;
        }
        step("call " + std::to_string(n + 1) + ": first picture " + std::to_string(c.firstPictureSeconds) +
             " s after connected; " + c.seen + (c.failure.empty() ? "" : "; FAILED: " + c.failure));
    }
    return out;
}
