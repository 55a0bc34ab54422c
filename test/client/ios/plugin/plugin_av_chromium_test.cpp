// Lip-sync as Chromium plays an audio and video call through the running hublioPlugin (PCMU and
// VP8, the simulated camera at 640x360 and the microphone's tone): Chromium takes both media in
// one connection, each on its own transport, as tracks of one stream, so that it aligns them by
// the sender reports (RFC 3550 6.4.1). Its inbound statistics estimate, for each track, the
// sender's wall-clock time of what it plays now (estimatedPlayoutTimestamp, from the reports):
// sampled together, sound minus picture is how far apart they play; within 80 ms of each other.
// Measured in the optimised build: -53 and -57 ms (the median over 30 samples, each within about
// one picture of it). With HUBLIO_AV_CHROMIUM_MARKS set (by hand), hublioPlugin runs with sync
// marks and the page also notes when Chromium plays each flash and each burst (StartMarks), a
// figure that does not rest on the reports. Under the sanitizers hublioPlugin's picture way runs several times slower
// and its timing varies with it: there the bound is 200 ms (measured +78 ms).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "test/client/ios/plugin/plugin_call.h"
#include "test/interop/media/session/chromium_start.h"
#include "test/remote_services/call/av_call_run.h"
#include "test/remote_services/call/session_client.h"

namespace {

#ifdef HUBLIO_SLOW_PICTURES
constexpr double boundMs = 200;
#else
constexpr double boundMs = 80;
#endif

// Sound minus picture in ms of the sender's clock, empty before both tracks have reports.
const char kOffset[] =
    "pc.getStats().then(r => { let a = null, v = null; r.forEach(s => { if (s.type === 'inbound-rtp' && "
    "s.estimatedPlayoutTimestamp) { if (s.kind === 'audio') a = s.estimatedPlayoutTimestamp; else v = "
    "s.estimatedPlayoutTimestamp; } }); return a !== null && v !== null ? String(a - v) : ''; })";

// Starts noting, for ms, when Chromium plays each flash of the marks (the played video element's
// pictures, at their expected display time) and each burst (the audio track through Web Audio, at
// its output time), both on the page's clock; window.avMarks becomes the offsets in ms of each
// flash minus the burst nearest to it (within half a period), space-separated.
std::string StartMarks(int ms)
{
    return "(window.avMarks = (async () => { const v = document.querySelector('video'); "
           "const a = pc.getReceivers().map(r => r.track).find(t => t.kind === 'audio'); "
           "const flashes = [], bursts = []; let lit = false, loud = false; "
           "const canvas = new OffscreenCanvas(64, 36), g = canvas.getContext('2d', {willReadFrequently: true}); "
           "const onFrame = (now, meta) => { g.drawImage(v, 0, 0, 64, 36); const d = g.getImageData(0, 0, 64, 9).data; "
           "let sum = 0; for (let i = 0; i < d.length; i += 4) "
           "sum += 0.299 * d[i] + 0.587 * d[i + 1] + 0.114 * d[i + 2]; "
           "const on = sum / (d.length / 4) > " + std::to_string(avFlashLuma) + "; if (on && !lit) "
           "flashes.push(meta.expectedDisplayTime); lit = on; v.requestVideoFrameCallback(onFrame); }; "
           "v.requestVideoFrameCallback(onFrame); "
           "const ctx = new AudioContext(); await ctx.resume(); "
           "const src = ctx.createMediaStreamSource(new MediaStream([a])); "
           "const node = ctx.createScriptProcessor(256, 1, 1); node.onaudioprocess = e => { const x = "
           "e.inputBuffer.getChannelData(0); let at = -1; for (let i = 0; i < x.length; i++) if (Math.abs(x[i]) > "
           "1 / 16) { at = i; break; } const on = at >= 0; if (on && !loud) { const t = ctx.getOutputTimestamp(); "
           "bursts.push(t.performanceTime + (e.playbackTime + at / ctx.sampleRate - t.contextTime) * 1000); } "
           "loud = on; }; "
           "src.connect(node); node.connect(ctx.destination); "
           "await new Promise(f => setTimeout(f, " + std::to_string(ms) + ")); node.disconnect(); await ctx.close(); "
           "return flashes.map(f => { let best = null; for (const b of bursts) if (best === null || Math.abs(b - f) < "
           "Math.abs(best - f)) best = b; return best !== null && Math.abs(best - f) < " +
           std::to_string(avMarkPeriodMs / 2) +
           " ? (f - best).toFixed(0) : null; }).filter(x => x !== null).join(' '); "
           "})(), 'started')";
}

TEST(PluginAvChromium, SoundAndPicturePlayTogether)
{
    PluginChild plugin;
    std::unique_ptr<AiortcPeer> chromium(StartChromium(""));
    ASSERT_NE(chromium, nullptr);
    PluginChild::Environment env = CallEnvironment(plugin, "127.0.0.57", false);
    // By hand only: the flashes' large pictures change the picture's timing the estimates see.
    const bool marked = getenv("HUBLIO_AV_CHROMIUM_MARKS") != nullptr;
    if (marked) env.push_back({"HUBLIO_AV_MARKS", AvMarksSetting()});
    ASSERT_TRUE(plugin.Start(env));
    ASSERT_TRUE(plugin.WaitForSocket()) << plugin.Log();
    SessionClient link;
    ASSERT_TRUE(link.Connect(plugin.socketPath, 30000));
    CallHarness call(&link);
    const int ms = 60000;
    std::string why;
    auto step = [](const std::string& what) { printf("av chromium: %s\n", what.c_str()); };
    ASSERT_TRUE(CallGreeted(&call, chromium.get(), ms, step, &why)) << why;
    call.StartCall(CODEC_G711U, "127.0.0.1");
    call.StartVideo("127.0.0.1");
    ASSERT_TRUE(call.WaitFor("MediaIoQueryDevicesResult", ms) && !call.Cameras().empty()) << "no camera listed";
    call.StartCamera(call.Cameras()[0], 640, 360);
    call.OpenVideoChannel(CODEC_VP8);
    ASSERT_TRUE(call.WaitForMedia("MediaInitializeComplete", 0, ms) && call.WaitForMedia("MediaInitializeComplete", 1, ms));
    // The picture is added to the call once its sound is connected, as a user adds the camera.
    ASSERT_TRUE(call.Negotiate(chromium.get(), CODEC_G711U, &why, 0, R"(, "stream": "hublio")")) << why;
    ASSERT_TRUE(call.Connected(ms, &why, 0)) << why;
    ASSERT_TRUE(call.Negotiate(chromium.get(), CODEC_VP8, &why, 1, R"(, "stream": "hublio", "add": true)")) << why;
    ASSERT_TRUE(call.Connected(ms, &why, 1)) << why;
    step("both connected; sampling Chromium's playout of each track");

    // Reports every 5 s, and Chromium's alignment settles over a few seconds after the first.
    std::this_thread::sleep_for(std::chrono::seconds(10));
    const int marksMs = 16000;
    AiortcEvent e;
    if (marked) {
        chromium->Request(std::string(R"({"op": "call", "expr": )") + AiortcPeer::Quote(StartMarks(marksMs)) + "}");
        ASSERT_TRUE(chromium->Wait("result", &e)) << "the page did not start noting the marks";
    }
    auto marksEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(marksMs + 500);
    std::vector<double> offsets;
    for (auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
         offsets.size() < 30 && std::chrono::steady_clock::now() < end;) {
        chromium->Request(std::string(R"({"op": "call", "expr": )") + AiortcPeer::Quote(kOffset) + "}");
        ASSERT_TRUE(chromium->Wait("result", &e)) << "Chromium's statistics did not come";
        if (!e["value"].empty()) offsets.push_back(std::atof(e["value"].c_str()));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    if (marked) {
        std::this_thread::sleep_until(marksEnd);
        chromium->Request(R"({"op": "call", "expr": "window.avMarks"})");
        ASSERT_TRUE(chromium->Wait("result", &e)) << "the marks Chromium played did not come";
        std::vector<double> marks;
        std::istringstream played(e["value"]);
        for (double d; played >> d;) marks.push_back(d);
        std::sort(marks.begin(), marks.end());
        printf("picture minus sound of the marks as Chromium plays them: %s\n",
               marks.empty() ? "none paired"
                             : ("median " + std::to_string((int)marks[marks.size() / 2]) + " ms over " +
                                std::to_string(marks.size()) + " marks (" + std::to_string((int)marks.front()) + ".." +
                                std::to_string((int)marks.back()) + " ms)").c_str());
        // A figure only: Web Audio takes the track through a buffer of its own, which delays the sound
        // it notes by an amount of Chromium's.
        EXPECT_GE(marks.size(), 8u) << "flashes paired with bursts: " << e["value"];
    }

    ASSERT_GE(offsets.size(), 30u) << "Chromium estimated the playout of both tracks " << offsets.size() << " times";
    std::vector<double> sorted = offsets;
    std::sort(sorted.begin(), sorted.end());
    double median = sorted[sorted.size() / 2];
    printf("sound minus picture as Chromium plays them: median %+.0f ms over %zu samples (%+.0f..%+.0f ms)\n", median,
           sorted.size(), sorted.front(), sorted.back());
    EXPECT_LE(std::abs(median), boundMs);

    call.CloseVideo();
    call.HangUp();
    EXPECT_TRUE(call.WaitForMedia("MediaCloseComplete", 0, ms) && call.WaitForMedia("MediaCloseComplete", 1, ms));
    chromium->Request(R"({"op": "close"})");
    AiortcEvent closed;
    EXPECT_TRUE(chromium->Wait("closed", &closed));
}

} // namespace
