// CPU per call-second of an established audio call (a video call below): the built hublioPlugin
// as a process (its simulated devices paced in real time, G.711 mu-law, DTLS-SRTP, one 20 ms
// packet each way) against the aiortc process that is the far end of the same call in the same
// run. Both are read from /proc/<pid>/stat (user + system time) over the same seconds of the
// call; "ratio" is hublioPlugin's CPU over aiortc's. The call is set up and checked (tone both
// ways) by the tests' call harness.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "test/client/ios/plugin/plugin_call_setup.h"
#include "test/interop/media/session/aiortc_peer.h"
#include "test/remote_services/call/call_harness.h"
#include "test/remote_services/call/call_run.h"
#include "test/remote_services/call/session_client.h"
#include "test/remote_services/call/video_call_run.h"

namespace {

constexpr double callSeconds = 10;

// User and system seconds the process has used; negative when it cannot be read.
double CpuSeconds(pid_t pid)
{
    std::string stat = ReadTextFile("/proc/" + std::to_string(pid) + "/stat");
    size_t at = stat.rfind(')');
    if (at == std::string::npos) return -1;
    // After the name: fields 3 to 13, then utime (14) and stime (15) in clock ticks.
    const char* p = stat.c_str() + at + 2;
    for (int field = 3; field < 14 && *p; field++) p = strchr(p, ' ') ? strchr(p, ' ') + 1 : "";
    char* end = nullptr;
    double user = strtod(p, &end);
    double system = strtod(end, nullptr);
    return (user + system) / (double)sysconf(_SC_CLK_TCK);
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
    if (!plugin.Start(CallEnvironment(plugin, "127.0.0.20")) || !plugin.WaitForSocket()) {
        state.SkipWithError("hublioPlugin did not start");
        return false;
    }
    SessionClient link;
    link.Connect(plugin.socketPath, 30000);
    CallHarness call(&link);
    ForPlugin(&plan, plugin);
    double pluginCpu = 0, aiortcCpu = 0, wall = 0;
    plan.established = [&] {
        double p0 = CpuSeconds(plugin.pid), a0 = CpuSeconds(aiortc.Pid());
        auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(callSeconds));
        pluginCpu = CpuSeconds(plugin.pid) - p0;
        aiortcCpu = CpuSeconds(aiortc.Pid()) - a0;
        wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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

}  // namespace
