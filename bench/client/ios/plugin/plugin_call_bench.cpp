// CPU per call-second of an established audio call (a video call, and an audio and video call
// against the same call with Chromium in hublioPlugin's place, below): the built hublioPlugin
// as a process (its simulated devices paced in real time, G.711 mu-law, DTLS-SRTP, one 20 ms
// packet each way) against the aiortc process that is the far end of the same call in the same
// run. Both are read from /proc/<pid>/stat (user + system time) over the same seconds of the
// call; "ratio" is hublioPlugin's CPU over aiortc's. The call is set up and checked (tone both
// ways) by the tests' call harness. Every camera runs at 30 pictures a second: hublioPlugin's
// simulated one offers that rate only (left to itself the program picks 10), Chromium's fake one
// is set to it; what the peer decoded per second is shown beside each figure.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "test/client/ios/plugin/plugin_call_setup.h"
#include "test/interop/media/session/aiortc_peer.h"
#include "test/interop/media/session/chromium_start.h"
#include "test/interop/process_cpu.h"
#include "test/remote_services/call/av_call_run.h"
#include "test/remote_services/call/call_harness.h"
#include "test/remote_services/call/call_run.h"
#include "test/remote_services/call/session_client.h"
#include "test/remote_services/call/video_call_run.h"

namespace {

constexpr double callSeconds = 10;
constexpr int cameraRate = 30;

PluginChild::Environment BenchEnvironment(const PluginChild& plugin, const char* address)
{
    PluginChild::Environment env = CallEnvironment(plugin, address);
    env.push_back({"HUBLIO_VIDEO_CAMERA_RATE", std::to_string(cameraRate)});
    return env;
}

// The pictures peer has decoded so far (0 before its video is there).
double DecodedPictures(AiortcPeer* peer)
{
    AiortcEvent e;
    peer->Request(R"({"op": "stats"})");
    return peer->Wait("stats", &e, 30000) ? atof(e["video.frames"].c_str()) : 0;
}

// The files of a call plan in hublioPlugin's folder: the speaker's recording; the peer's decoded
// pictures, the pictures it sends and hublioPlugin's view.
void ForPlugin(CallPlan* plan, const PluginChild& plugin)
{
    plan->speakerFile = SpeakerFile(plugin);
}

void ForPlugin(VideoCallPlan* plan, const PluginChild& plugin)
{
    plan->lumas = plugin.dir + "/lumas";
    plan->view = ViewFile(plugin);
    plan->peerPictures = plugin.dir + "/pattern.yuv";
}

// One call of plan through a fresh hublioPlugin against aiortc (play runs it), the CPU of both
// measured over callSeconds once it is established; its counters set, or the benchmark skipped.
template <class Plan, class Outcome>
bool MeasuredCall(benchmark::State& state, Plan plan, Outcome (*play)(CallHarness*, AiortcPeer*, const Plan&),
                  Outcome* outcome)
{
    PluginChild plugin;
    // Not 127.0.0.1x: the call leaves 127.0.0.1 alone, and exclusions match as prefixes.
    AiortcPeer aiortc("127.0.0.21");
    if (!plugin.Start(BenchEnvironment(plugin, "127.0.0.20")) || !plugin.WaitForSocket()) {
        state.SkipWithError("hublioPlugin did not start");
        return false;
    }
    SessionClient link;
    link.Connect(plugin.socketPath, 30000);
    CallHarness call(&link);
    ForPlugin(&plan, plugin);
    double pluginCpu = 0, aiortcCpu = 0, wall = 0, decoded = 0;
    plan.established = [&] {
        double d0 = DecodedPictures(&aiortc);
        double p0 = ProcessCpuSeconds(plugin.pid), a0 = ProcessCpuSeconds(aiortc.Pid());
        auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(callSeconds));
        pluginCpu = ProcessCpuSeconds(plugin.pid) - p0;
        aiortcCpu = ProcessCpuSeconds(aiortc.Pid()) - a0;
        wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        decoded = DecodedPictures(&aiortc) - d0;
    };
    *outcome = play(&call, &aiortc, plan);
    aiortc.Request(R"({"op": "close"})");
    if (!outcome->failure.empty() || wall <= 0) {
        state.SkipWithError(("the call failed: " + outcome->failure).c_str());
        return false;
    }
    state.SetIterationTime(wall);
    state.counters["plugin_cpu_per_call_s"] = pluginCpu / wall;
    state.counters["aiortc_cpu_per_call_s"] = aiortcCpu / wall;
    state.counters["ratio"] = aiortcCpu > 0 ? pluginCpu / aiortcCpu : 0;
    state.counters["setup_s"] = outcome->setupSeconds;
    // hublioPlugin's pictures aiortc decoded per second: the rate the call ran at.
    if (decoded > 0) state.counters["aiortc_decoded_per_s"] = decoded / wall;
    return true;
}

void EstablishedCallCpu(benchmark::State& state)
{
    for (auto _ : state) {
        CallOutcome outcome;
        if (!MeasuredCall(state, CallPlan(), RunCall, &outcome)) return;
    }
}
BENCHMARK(EstablishedCallCpu)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

// The same for a video call: hublioPlugin's simulated camera at 640x360, 30 pictures a second,
// coded with VP8 and sent to aiortc, which decodes them and sends the camera pattern at 320x240
// back, which hublioPlugin decodes into its view. Also the video channel's set-up: from
// "CreateMedia" to connected, and from the channel's "Open" to aiortc's first decoded picture.
void EstablishedVideoCallCpu(benchmark::State& state)
{
    for (auto _ : state) {
        VideoCallOutcome outcome;
        if (!MeasuredCall(state, VideoCallPlan(), RunVideoCall, &outcome)) return;
        state.counters["first_picture_s"] = outcome.firstPictureSeconds;
    }
}
BENCHMARK(EstablishedVideoCallCpu)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

// hublioPlugin's CPU per call-second of the audio and video call, for the browser's run to compare.
double avCallPluginCpu = 0;

// The audio and the video call together (av_call_run.h): hublioPlugin's microphone (G.711
// mu-law, 20 ms packets) and camera (640x360, 30 pictures a second, VP8) each to an aiortc of its
// own, which send the tone and a grey 320x240 picture back (decoded into hublioPlugin's view).
// hublioPlugin's CPU per call-second (the simulated devices' work included: the camera draws its
// pattern pixel by pixel), both aiortc processes', the set-up (from the first "CreateMedia" to
// both media connected) and the lip-sync at aiortc.
void EstablishedAvCallCpu(benchmark::State& state)
{
    for (auto _ : state) {
        PluginChild plugin;
        AiortcPeer audio("127.0.0.22"), video("127.0.0.23");
        PluginChild::Environment env = BenchEnvironment(plugin, "127.0.0.20");
        env.push_back({"HUBLIO_AV_MARKS", AvMarksSetting()});
        if (!plugin.Start(env) || !plugin.WaitForSocket()) {
            state.SkipWithError("hublioPlugin did not start");
            return;
        }
        SessionClient link;
        link.Connect(plugin.socketPath, 30000);
        CallHarness call(&link);
        AvCallPlan plan;
        plan.audioMarks = plugin.dir + "/audio-marks";
        plan.videoMarks = plugin.dir + "/video-marks";
        plan.marks = 3;
        double pluginCpu = 0, peersCpu = 0, wall = 0, decoded = 0;
        plan.established = [&] {
            double d0 = DecodedPictures(&video);
            double p0 = ProcessCpuSeconds(plugin.pid), a0 = ProcessCpuSeconds(audio.Pid()) + ProcessCpuSeconds(video.Pid());
            auto start = std::chrono::steady_clock::now();
            std::this_thread::sleep_for(std::chrono::duration<double>(callSeconds));
            pluginCpu = ProcessCpuSeconds(plugin.pid) - p0;
            peersCpu = ProcessCpuSeconds(audio.Pid()) + ProcessCpuSeconds(video.Pid()) - a0;
            wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            decoded = DecodedPictures(&video) - d0;
        };
        AvCallOutcome outcome = RunAvCall(&call, &audio, &video, plan);
        audio.Request(R"({"op": "close"})");
        video.Request(R"({"op": "close"})");
        if (!outcome.failure.empty() || wall <= 0) {
            state.SkipWithError(("the call failed: " + outcome.failure).c_str());
            return;
        }
        state.SetIterationTime(wall);
        avCallPluginCpu = pluginCpu / wall;
        state.counters["plugin_cpu_per_call_s"] = avCallPluginCpu;
        state.counters["aiortc_cpu_per_call_s"] = peersCpu / wall;
        state.counters["setup_s"] = outcome.setupSeconds;
        state.counters["picture_minus_sound_ms"] = Median(outcome.offsets) * 1000;
        state.counters["aiortc_decoded_per_s"] = decoded / wall;
    }
}
BENCHMARK(EstablishedAvCallCpu)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

// The next event ev of peer, or a skipped benchmark saying what did not come.
bool Next(benchmark::State& state, AiortcPeer* peer, const std::string& ev, AiortcEvent* e, const char* who)
{
    if (peer->Wait(ev, e, 60000)) return true;
    state.SkipWithError((std::string(who) + " sent no " + ev).c_str());
    return false;
}

// The same call between headless Chromium in hublioPlugin's place (its fake microphone and
// camera at 640x360, 30 pictures a second, PCMU and VP8 alone) and one aiortc sending the tone and
// the grey picture back: the CPU per call-second of Chromium's own processes (not chromedriver's
// nor the driving script's), measured over the same seconds once aiortc decodes Chromium's
// pictures, with the page left alone meanwhile (the driving script reads no events then), and
// hublioPlugin's figure above over it ("plugin_to_chromium"). The set-up: from Chromium's offer
// to aiortc connected.
void ChromiumAvCallCpu(benchmark::State& state)
{
    for (auto _ : state) {
        std::unique_ptr<AiortcPeer> chromium(StartChromium("", "", {"--camera-fps", std::to_string(cameraRate)}));
        AiortcPeer aiortc("127.0.0.24");
        AiortcEvent e;
        aiortc.Request(R"({"op": "ready"})");
        if (!chromium || !Next(state, &aiortc, "ready", &e, "aiortc")) return;
        auto started = std::chrono::steady_clock::now();
        chromium->Request(R"({"op": "offer", "audio": true, "video": true})");
        if (!Next(state, chromium.get(), "sdp", &e, "Chromium")) return;
        aiortc.Request(R"({"op": "offered", "sdp": )" + AiortcPeer::Quote(e["sdp"]) + "}");
        if (!Next(state, &aiortc, "sdp", &e, "aiortc")) return;
        chromium->Request(R"({"op": "answer", "sdp": )" + AiortcPeer::Quote(e["sdp"]) + "}");
        do {
            if (!Next(state, &aiortc, "state", &e, "aiortc")) return;
        } while (e["state"] != "connected");
        double setup = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // Pictures flowing: the set-up of the channel is done.
        for (int tries = 0;; tries++) {
            aiortc.Request(R"({"op": "stats"})");
            if (!Next(state, &aiortc, "stats", &e, "aiortc")) return;
            if (atol(e["video.frames"].c_str()) >= 30) break;
            if (tries == 600) {
                state.SkipWithError("aiortc decoded fewer than 30 of Chromium's pictures in a minute");
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        long frames0 = atol(e["video.frames"].c_str());
        auto framesFrom = std::chrono::steady_clock::now();
        // The page is left alone for the measured seconds and a little more on both sides.
        chromium->Request(R"({"op": "quiet", "seconds": )" + std::to_string(callSeconds + 1) + "}");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        double c0 = ProcessTreeCpuSeconds(chromium->Pid(), "chromium"), a0 = ProcessCpuSeconds(aiortc.Pid());
        auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(callSeconds));
        double chromiumCpu = ProcessTreeCpuSeconds(chromium->Pid(), "chromium") - c0;
        double aiortcCpu = ProcessCpuSeconds(aiortc.Pid()) - a0;
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        aiortc.Request(R"({"op": "stats"})");
        if (!Next(state, &aiortc, "stats", &e, "aiortc")) return;
        AiortcEvent quiet;
        if (!Next(state, chromium.get(), "quiet", &quiet, "Chromium")) return;
        state.SetIterationTime(wall);
        state.counters["chromium_cpu_per_call_s"] = chromiumCpu / wall;
        state.counters["aiortc_cpu_per_call_s"] = aiortcCpu / wall;
        state.counters["plugin_to_chromium"] = chromiumCpu > 0 ? avCallPluginCpu / (chromiumCpu / wall) : 0;
        state.counters["setup_s"] = setup;
        // Chromium may lower its picture's size or rate on a busy machine: what it sent is shown.
        state.counters["aiortc_decoded_per_s"] =
            (double)(atol(e["video.frames"].c_str()) - frames0) /
            std::chrono::duration<double>(std::chrono::steady_clock::now() - framesFrom).count();
        state.counters["picture_width"] = atof(e["video.width"].c_str());
        chromium->Request(R"({"op": "close"})");
        aiortc.Request(R"({"op": "close"})");
    }
}
BENCHMARK(ChromiumAvCallCpu)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
