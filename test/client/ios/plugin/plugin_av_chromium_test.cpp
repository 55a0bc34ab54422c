// Lip-sync as Chromium plays an audio and video call through the running hublioPlugin (PCMU and
// VP8, the simulated camera at 640x360 and the microphone's tone): Chromium takes both media in
// one connection, each on its own transport, as tracks of one stream, so that it aligns them by
// the sender reports (RFC 3550 6.4.1). Its inbound statistics estimate, for each track, the
// sender's wall-clock time of what it plays now (estimatedPlayoutTimestamp, from the reports):
// sampled together, sound minus picture is how far apart they play; within 80 ms of each other.
// Measured in the optimised build: -53 and -57 ms (the median over 30 samples, each within about
// one picture of it). Under the sanitizers hublioPlugin's picture way runs several times slower
// and its timing varies with it: there the bound is 200 ms (measured +78 ms).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "test/client/ios/plugin/plugin_call.h"
#include "test/interop/media/session/chromium_start.h"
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

TEST(PluginAvChromium, SoundAndPicturePlayTogether)
{
    PluginChild plugin;
    std::unique_ptr<AiortcPeer> chromium(StartChromium(""));
    ASSERT_NE(chromium, nullptr);
    ASSERT_TRUE(plugin.Start(CallEnvironment(plugin, "127.0.0.57", false)));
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
    ASSERT_TRUE(call.Negotiate(chromium.get(), CODEC_G711U, &why, 0, R"(, "stream": "hublio")")) << why;
    ASSERT_TRUE(call.Negotiate(chromium.get(), CODEC_VP8, &why, 1, R"(, "stream": "hublio", "add": true)")) << why;
    ASSERT_TRUE(call.Connected(ms, &why, 0) && call.Connected(ms, &why, 1)) << why;
    step("both connected; sampling Chromium's playout of each track");

    // Reports every 5 s, and Chromium's alignment settles over a few seconds after the first.
    std::this_thread::sleep_for(std::chrono::seconds(10));
    std::vector<double> offsets;
    for (auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
         offsets.size() < 30 && std::chrono::steady_clock::now() < end;) {
        chromium->Request(std::string(R"({"op": "call", "expr": )") + AiortcPeer::Quote(kOffset) + "}");
        AiortcEvent e;
        ASSERT_TRUE(chromium->Wait("result", &e)) << "Chromium's statistics did not come";
        if (!e["value"].empty()) offsets.push_back(std::atof(e["value"].c_str()));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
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
