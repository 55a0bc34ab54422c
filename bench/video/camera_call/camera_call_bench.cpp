// CallCpu/*: one video call of our media service (its camera at 640x360 and 30 pictures a second
// -> capture -> VP8 -> SRTP, and the peer's stream received and handed on to the browser's view,
// which decodes it) against the peer as the far end; over 10 s of the connected call, the CPU
// seconds per second of our process (every thread) and of the peer's own processes (aiortc's
// script; Chromium's browser processes, not chromedriver's nor the driving script's, which reads
// no events from the page meanwhile), and their ratio.
// Each side makes a 640x360 picture 30 times a second, codes it in VP8, sends it over SRTP and
// decodes the other side's. Ours codes at libvpx's speed 0 (the product's, which lets coding fill
// the frame interval); aiortc_same_speed runs aiortc at 0 too, aiortc_own_speed at its own -6;
// Chromium codes at its own speed, its fake camera set to 30 pictures a second. Our process does more besides: the simulated camera drawing its pattern (a real camera
// costs nothing there), the two SRTP streams to the web client's browser and that browser
// stand-in itself (its two sessions and its decoder). aiortc sends moving stripes (rows cut from
// one strip, next to nothing to make), Chromium its fake camera.
#include <benchmark/benchmark.h>
#include <time.h>

#include <cstdio>
#include <string>
#include <vector>

#include "test/interop/process_cpu.h"
#include "test/interop/video/camera_call/camera_peer_fixture.h"

namespace {

double CpuSeconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

class BenchCall : public CameraPeerCallTest {
public:
    std::vector<AiortcEvent> Stats()
    {
        std::vector<AiortcEvent> out;
        for (AiortcEvent& e : peer->seen)
            if (e["ev"] == "stats") out.push_back(e);
        return out;
    }
    double decodedWall = 1;
    void TestBody() override {}
    // Ours and the peer's CPU seconds per second over seconds of the call; false when it did not run.
    bool Measure(bool chromium, int peerSpeed, double seconds, double* ours, double* theirs, double* pictures)
    {
        SetUp();
        // The built-in camera with one format that runs at 30 pictures a second only.
        SimulatedCameraModel camera = SimulatedBuiltInCamera();
        camera.presets = {AVCaptureSessionPreset640x480};
        camera.formats = {{640, 480, {{30, 30}}}};
        SimulatedCameraConnect(camera);
        if (chromium) peer.reset(StartChromium("", "", {"--camera-fps", "30"}));
        else {
            std::vector<std::string> argv = AiortcPeer::Command("127.0.0.3", false);
            argv.insert(argv.end(), {"--vp8-speed", std::to_string(peerSpeed)});
            peer = std::make_unique<AiortcPeer>(argv);
        }
        // Chromium's own processes only.
        const std::string peerProcesses = chromium ? "chromium" : "";
        movingPicture = !chromium;
        double cpu0 = 0, peer0 = 0, wall0 = 0;
        // The peer reads no pictures back here: its CPU is the call's.
        std::vector<CameraCallStep> s = SetUpPeerCall(false);
        s.push_back({"3 s of the connected call", [&] {
                         if (!wall0) wall0 = CameraCallNowMs() / 1000.0;
                         return CameraCallNowMs() / 1000.0 - wall0 >= 3;
                     },
                     [&] {
                         cpu0 = CpuSeconds();
                         peer0 = ProcessTreeCpuSeconds(peer->Pid(), peerProcesses);
                         wall0 = CameraCallNowMs() / 1000.0;
                         peer->Request(R"({"op": "stats"})");
                         if (chromium) peer->Request(R"({"op": "quiet", "seconds": )" + std::to_string(seconds) + "}");
                     }});
        s.push_back({"the measured time", [&] { return CameraCallNowMs() / 1000.0 - wall0 >= seconds; }, [&] {
                         double wall = CameraCallNowMs() / 1000.0 - wall0;
                         *ours = (CpuSeconds() - cpu0) / wall;
                         *theirs = (ProcessTreeCpuSeconds(peer->Pid(), peerProcesses) - peer0) / wall;
                         peer->Request(R"({"op": "stats"})");
                         decodedWall = wall;
                     }});
        s.push_back({"the peer's statistics", [&] { return Stats().size() >= 2; }, [] {}});
        bool ok = Call(s, {&a}) && peer;
        if (ok) {
            std::vector<AiortcEvent> st = Stats();
            const char* frames = chromium ? "inbound-rtp.framesDecoded" : "video.frames";
            *pictures = (atof(st[1][frames].c_str()) - atof(st[0][frames].c_str())) / decodedWall;
        }
        TearDown();
        return ok;
    }
};

// libvpx's speed of our VP8 coder for a camera.
constexpr int ourSpeed = 0;

// peerSpeed: aiortc's libvpx speed (Chromium keeps its own).
void CallCpu(benchmark::State& state, bool chromium, int peerSpeed)
{
    double ours = 0, theirs = 0, pictures = 0;
    for (auto _ : state) {
        BenchCall call;
        if (!call.Measure(chromium, peerSpeed, 10, &ours, &theirs, &pictures)) {
            state.SkipWithError("the call did not run");
            return;
        }
    }
    state.counters["ours_cpu_per_s"] = ours;
    state.counters["peer_cpu_per_s"] = theirs;
    state.counters["ours_to_peer"] = theirs > 0 ? ours / theirs : 0;
    // Our pictures the peer decoded per second: the call ran at the camera's rate.
    state.counters["peer_decoded_per_s"] = pictures;
    state.counters["ours_vp8_speed"] = ourSpeed;
    if (!chromium) state.counters["peer_vp8_speed"] = peerSpeed;
}

BENCHMARK_CAPTURE(CallCpu, aiortc_same_speed, false, ourSpeed)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(CallCpu, aiortc_own_speed, false, -6)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(CallCpu, chromium, true, 0)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
