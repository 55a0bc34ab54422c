// Video calls through the running hublioPlugin with headless Chromium as the far peer, in VP8 and
// then H.264 (RunVideoCallsInARow), while 3 % of the RTP packets hublioPlugin sends are lost on
// the way (udp_loss_shim, preloaded into it): Chromium asks for the packets it lost (NACK) and for
// key frames (PLI), and its picture stays frozen for less than a second at a time (two under the
// sanitizers). Printed: the longest freeze, Chromium's own counts (NACKs, PLIs, freezes) and the
// times from a PLI to the next key frame it decodes (its statistics read every 20 ms).
// HUBLIO_LOSS_WATCH_MS sets how long the calls are watched (8 s; by hand 30 s for figures).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "test/client/ios/plugin/plugin_call.h"
#include "test/interop/media/session/chromium_start.h"
#include "test/remote_services/call/session_client.h"
#include "test/remote_services/call/video_calls_run.h"

namespace {

// Starts reading Chromium's video inbound statistics every 20 ms for ms, in the page's
// background (a request to the page must end within WebDriver's 30 s); window.lossWatch becomes
// "nacks plis freezes freezeMs; delays" with the seconds from each PLI (first seen) to the next
// rise of the key frames decoded.
std::string StartWatch(int ms)
{
    return "(window.lossWatch = (async () => { let pending = null, last = null, delays = [], s = null; const end = "
           "performance.now() + " + std::to_string(ms) +
           "; while (performance.now() < end) { (await pc.getStats()).forEach(x => { if (x.type === 'inbound-rtp' "
           "&& x.kind === 'video') s = x; }); const t = performance.now(); if (s && last) { if (s.pliCount > "
           "last.pliCount && pending === null) pending = t; if (s.keyFramesDecoded > last.keyFramesDecoded && "
           "pending !== null) { delays.push(((t - pending) / 1000).toFixed(3)); pending = null; } } if (s) last = s; "
           "await new Promise(f => setTimeout(f, 20)); } return s ? [s.nackCount, s.pliCount, s.freezeCount, "
           "Math.round(s.totalFreezesDuration * 1000)].join(' ') + '; ' + delays.join(' ') : 'no statistics'; "
           "})(), 'started')";
}

TEST(PluginVideoLossChromium, PicturesRecoverWithinASecondWhenThreePercentOfThePacketsAreLost)
{
    std::unique_ptr<AiortcPeer> chromium(StartChromium(""));
    ASSERT_NE(chromium, nullptr);
    PluginChild plugin;
    auto env = CallEnvironment(plugin, "127.0.0.58", false);
    env.push_back({"LD_PRELOAD", HUBLIO_LOSS_SHIM});
    env.push_back({"HUBLIO_TEST_LOSS", "0.03"});
    env.push_back({"HUBLIO_TEST_LOSS_LOG", plugin.dir + "/dropped"});
    // The shim comes before a sanitizer's runtime (without one the setting is not read).
    const char* asan = getenv("ASAN_OPTIONS");
    env.push_back({"ASAN_OPTIONS", std::string(asan ? asan : "") + (asan ? ":" : "") + "verify_asan_link_order=0"});
    ASSERT_TRUE(plugin.Start(env));
    ASSERT_TRUE(plugin.WaitForSocket()) << plugin.Log();
    SessionClient link;
    ASSERT_TRUE(link.Connect(plugin.socketPath, 30000));
    CallHarness call(&link);
    VideoCallsPlan plan;
    plan.dir = plugin.dir;
    plan.calls = 2;
    plan.lossy = true;
    plan.watchMs = getenv("HUBLIO_LOSS_WATCH_MS") ? atoi(getenv("HUBLIO_LOSS_WATCH_MS")) : 8000;
    std::string chromiumSaw[2];
    plan.watch = [&](AiortcPeer* peer, int n) {
        const int ms = plan.watchMs - 1000;
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms + 200);
        peer->Request(std::string(R"({"op": "call", "expr": )") + AiortcPeer::Quote(StartWatch(ms)) + "}");
        AiortcEvent e;
        if (!peer->Wait("result", &e)) return;
        while (std::chrono::steady_clock::now() < end) {
            peer->Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        peer->Request(R"({"op": "call", "expr": "window.lossWatch"})");
        if (peer->Wait("result", &e)) chromiumSaw[n] = e["value"];
    };
    plan.progress = [](const std::string& what) { printf("video call: %s\n", what.c_str()); };
    VideoCallsOutcome out = RunVideoCallsInARow(&call, chromium.get(), plan);
    EXPECT_EQ(out.failure, "") << plugin.Log();
    for (size_t n = 0; n < out.calls.size(); n++) {
        const char* coder = n ? "H.264" : "VP8";
        printf("%s with 3 %% loss for %d ms: %s\n", coder, plan.watchMs, out.calls[n].seen.c_str());
        printf("%s: Chromium's NACKs, PLIs, freezes, freeze ms; seconds from PLI to key frame: %s\n", coder,
               chromiumSaw[n].c_str());
        EXPECT_EQ(out.calls[n].failure, "") << coder;
        EXPECT_NE(chromiumSaw[n], "") << coder << ": Chromium's statistics did not come";
        EXPECT_LT(out.calls[n].longestFrozenMs, lossyFrozenMs) << coder << ": frozen too long under loss";
    }
    chromium->Request(R"({"op": "close"})");
    AiortcEvent closed;
    EXPECT_TRUE(chromium->Wait("closed", &closed));
}

}  // namespace
