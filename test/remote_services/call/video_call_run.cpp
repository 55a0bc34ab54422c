#include "test/remote_services/call/video_call_run.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/camera_pattern/camera_pattern.h"
#include "test/interop/media/session/aiortc_peer.h"
#include "test/remote_services/call/call_harness.h"
#include "test/remote_services/call/call_run.h"
#include "test/remote_services/call/pattern_vp8.h"
#include "test/video/viewed_pictures.h"

namespace {

using Clock = std::chrono::steady_clock;

// The simulated cameras run at 30 frames a second; a stretch of their time longer than a second
// that no picture showed is a frozen picture.
constexpr double cameraFrameMs = 1000.0 / 30;
constexpr long frozenMs = 1000;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// A good stretch: at least least pictures, their counters read and rising, none frozen.
bool Good(const ViewedRun& r, size_t least)
{
    return r.count >= least && r.inOrder && r.unreadable == 0 && r.longestFrozenMs <= frozenMs;
}

ViewedRun RunOf(const std::vector<ViewedPicture>& p, size_t from)
{
    return ViewedRunOf(p, from, (size_t)-1, cameraFrameMs);
}

// The index of the first picture from `from` on whose counter lies in [low, high); the end when none.
size_t FirstIn(const std::vector<ViewedPicture>& p, size_t from, long low, long high)
{
    for (size_t i = from; i < p.size(); i++)
        if (p[i].counter >= low && p[i].counter < high) return i;
    return p.size();
}

// The peer's pictures: ten seconds of the camera pattern at 320x240, I420.
bool WritePatternPictures(const std::string& path)
{
    const int width = 320, height = 240, count = 300;
    std::vector<byte> picture((size_t)(width * height * 3 / 2));
    byte* y = picture.data();
    byte* cb = y + width * height;
    byte* cr = cb + width * height / 4;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (int n = 0; n < count && out; n++) {
        CameraPatternDrawI420(y, width, cb, cr, width / 2, width, height, (u32)n);
        out.write((const char*)picture.data(), (std::streamsize)picture.size());
    }
    return (bool)out;
}

VideoCallOutcome Call(CallHarness* call, AiortcPeer* peer, const VideoCallPlan& plan)
{
    VideoCallOutcome out;
    const int ms = plan.patienceMs;
    auto step = [&plan](const std::string& what) {
        if (plan.progress) plan.progress(what);
    };
    const size_t least = (size_t)plan.pictures;
    // Waits until check holds, looking at the peer's pictures every 100 ms.
    auto waitPictures = [&](const std::function<bool(const std::vector<ViewedPicture>&)>& check) {
        auto end = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            peer->Poll();
            if (check(ReadLumas(plan.lumas))) return true;
            if (Clock::now() >= end || !call->Gone().empty()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    };
    if (!CallGreeted(call, peer, ms, step, &out.failure)) return out;

    step("peer started; starting the video media (CreateMedia) and asking for the cameras");
    Clock::time_point started = Clock::now();
    call->StartVideo(plan.exclude);
    if (!call->WaitFor("MediaIoQueryDevicesResult", ms)) {
        out.failure = "no camera list (MediaIoQueryDevicesResult)";
        return out;
    }
    std::vector<std::string> cameras = call->Cameras();
    if (cameras.size() < 2) {
        out.failure = "fewer than two cameras listed: " + std::to_string(cameras.size());
        return out;
    }
    step("cameras listed; starting " + cameras[0] + " and the video channel");
    call->StartCamera(cameras[0], plan.width, plan.height);
    call->OpenVideoChannel(plan.coder);
    Clock::time_point opened = Clock::now();
    if (!call->WaitFor("MediaInitializeComplete", ms)) {
        out.failure = "no MediaInitializeComplete";
        return out;
    }
    step("media initialized; negotiating with the peer");
    std::string more = R"(, "lumas": )" + AiortcPeer::Quote(plan.lumas);
    if (!plan.peerPictures.empty()) {
        if (!WritePatternPictures(plan.peerPictures)) {
            out.failure = "cannot write the peer's pictures to " + plan.peerPictures;
            return out;
        }
        more += R"(, "pictures": )" + AiortcPeer::Quote(plan.peerPictures);
    }
    if (!call->Negotiate(peer, plan.coder, &out.failure, 1, more)) return out;
    step("the peer answered; waiting for MediaConnectResult");
    if (!call->Connected(ms, &out.failure)) return out;
    out.setupSeconds = Seconds(started);

    step("connected; waiting for " + std::to_string(least) + " of the camera's pictures at the peer");
    bool first = false;
    if (!waitPictures([&](const std::vector<ViewedPicture>& c) {
            if (!first && !c.empty()) {
                first = true;
                out.firstPictureSeconds = Seconds(opened);
            }
            return c.size() >= least;
        })) {
        out.failure = "the peer decoded fewer than " + std::to_string(least) + " pictures: " +
                      RunOf(ReadLumas(plan.lumas), 0).Text();
        return out;
    }
    std::vector<ViewedPicture> counters = ReadLumas(plan.lumas);
    ViewedRun camera = RunOf(counters, 0);
    out.seen = "first camera: " + camera.Text();
    if (!Good(camera, least)) {
        out.failure = "the first camera's pictures: " + camera.Text();
        return out;
    }
    if (plan.established) plan.established();

    if (!plan.view.empty()) {
        step("waiting for " + std::to_string(least) + " of the peer's pictures in hublioPlugin's view");
        // The peer's pictures run from the first again after the last: the latest stretch since
        // the counters fell back is judged.
        auto since = [](const std::vector<ViewedPicture>& p) {
            size_t from = 0;
            for (size_t i = 1; i < p.size(); i++)
                if (p[i].counter >= 0 && p[i - 1].counter >= 0 && p[i].counter < p[i - 1].counter) from = i;
            return from;
        };
        std::vector<ViewedPicture> pictures = ReadLumas(plan.view);
        auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (pictures.size() < since(pictures) + least && Clock::now() < end && call->Gone().empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            pictures = ReadLumas(plan.view);
        }
        const size_t last = pictures.size() > least ? pictures.size() - least : 0;
        ViewedRun view = RunOf(pictures, std::max(since(pictures), last));
        out.seen += "; the peer's in hublioPlugin's view: " + view.Text();
        const bool good = plan.peerPictures.empty() ? view.count >= least : Good(view, least);
        if (!good) {
            out.failure = "the peer's pictures in hublioPlugin's view: " + view.Text();
            return out;
        }
    }

    // The switch: the second camera's counters run from its own start, below the first camera's
    // by then; its stretch begins where the counters fall back. The first camera's pictures may
    // go on arriving for a while after the switch (a peer that reads its pictures late).
    step("switching to " + cameras[1]);
    size_t mark = counters.size();
    call->StopCamera(cameras[0]);
    call->StartCamera(cameras[1], plan.width, plan.height);
    size_t switched = counters.size();
    if (!waitPictures([&](const std::vector<ViewedPicture>& c) {
            long last = camera.last;
            for (switched = mark; switched < c.size(); switched++) {
                if (c[switched].counter < 0) continue;
                if (c[switched].counter < last) break;
                last = c[switched].counter;
            }
            return c.size() >= switched + least;
        })) {
        out.failure = "after the switch the peer decoded too few pictures: " +
                      RunOf(ReadLumas(plan.lumas), mark).Text();
        return out;
    }
    counters = ReadLumas(plan.lumas);
    ViewedRun second = RunOf(counters, switched);
    out.seen += "; second camera: " + second.Text();
    if (!Good(second, least)) {
        out.failure = "the second camera's pictures: " + second.Text();
        return out;
    }

    step("stopping the camera mid-call");
    call->StopCamera(cameras[1]);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // A peer that reads its pictures late (Chromium's reader on a loaded machine) still shows
    // those it holds: the pictures must stop within the patience, for a whole second.
    size_t stopped = ReadLumas(plan.lumas).size(), later = stopped;
    for (auto end = Clock::now() + std::chrono::milliseconds(ms);;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        later = ReadLumas(plan.lumas).size();
        if (later == stopped) break;
        if (Clock::now() >= end) {
            out.failure = "pictures still came after the camera stopped: " + std::to_string(later - stopped) +
                          " in the last second";
            return out;
        }
        stopped = later;
    }
    out.seen += "; after the stop no picture in a second";

    // The session's own pictures are coded with libvpx here: a call in another coder goes without.
    auto sentOwn = [&] {
        step("sending the session's own pictures as raw frames");
        const int raw = 90;
        std::vector<std::vector<byte>> frames = PatternVp8Frames(plan.width, plan.height, videoCallRawCounterBase, raw);
        if (frames.size() != (size_t)raw) {
            out.failure = "the session's pictures did not encode";
            return false;
        }
        Clock::time_point pace = Clock::now();
        for (int n = 0; n < raw; n++) {
            call->SendVideoFrame(frames[(size_t)n].data(), frames[(size_t)n].size(), 90000u + (u32)n * 3000, 3000);
            pace += std::chrono::milliseconds(33);
            std::this_thread::sleep_until(pace);
        }
        const long low = videoCallRawCounterBase, high = low + raw;
        size_t own = stopped;
        if (!waitPictures([&](const std::vector<ViewedPicture>& c) {
                own = FirstIn(c, stopped, low, high);
                return c.size() >= own + least;
            })) {
            out.failure = "the session's own pictures did not reach the peer: " +
                          RunOf(ReadLumas(plan.lumas), stopped).Text();
            return false;
        }
        counters = ReadLumas(plan.lumas);
        ViewedRun sent = RunOf(counters, own);
        out.seen += "; the session's own: " + sent.Text();
        if (!Good(sent, least) || sent.first < low || sent.last >= high) {
            out.failure = "the session's own pictures: " + sent.Text();
            return false;
        }
        return true;
    };
    if (plan.coder == CODEC_VP8 && !sentOwn()) return out;

    step("hanging up; waiting for MediaCloseComplete");
    call->HangUpVideo();
    if (!call->WaitFor("MediaCloseComplete", ms)) out.failure = "no MediaCloseComplete after the hang-up";
    else step("closed");
    return out;
}

}  // namespace

VideoCallOutcome RunVideoCall(CallHarness* call, AiortcPeer* peer, const VideoCallPlan& plan)
{
    VideoCallOutcome out = Call(call, peer, plan);
    if (out.failure.empty()) return out;
    const std::string gone = call->Gone();
    if (!gone.empty()) out.failure = gone + ": " + out.failure;
    out.failure += CallPeerStates(peer);
    // What the peer's receiver counted tells a loss on the way from pictures it dropped itself.
    peer->Request(R"({"op": "stats"})");
    AiortcEvent s;
    if (peer->Wait("stats", &s, 10000)) {
        out.failure += "; " + std::to_string(ReadLumas(plan.lumas).size()) + " pictures in all; the peer's receiver:";
        for (const auto& [name, value] : s)
            if (name.rfind("inbound-rtp.", 0) == 0) out.failure += " " + name.substr(12) + "=" + value;
    }
    return out;
}
