// Our media sessions against aiortc's baseline (python3-aiortc, through the peer script of the
// interop tests, two RTCPeerConnections in one Python process): StreamCpu/ours and
// StreamCpu/aiortc, the CPU that one 50-packet/s PCMU stream costs, sender and receiver
// together in one process (SRTP both ways, RTCP reports, ICE consent), as CPU seconds per second of stream above the same connected pair idle. aiortc also encodes and
// decodes the audio; our sessions carry payloads coded elsewhere. The set-up times of both are
// in media_connect_bench.cpp.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/media/session/aiortc_bench_script.h"
#include "media/session/media_provider.h"
#include "platform/interfaces/interfaces_testing.h"
#include "sdk/common/log/debug.h"
#include "sdk/common/loop/iomux.h"
#include "sdk/common/loop/timer.h"
#include "sdk/common/service/openssl_shared/ssl.h"
#include "sdk/common/socket/udpsocket_provider.h"
#include "test/media/session/media_config_copy.h"
#include "test/media/session/media_user.h"

namespace {

double CpuSeconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

double WallSeconds()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

// Two of our audio sessions on 127.0.0.2 and 127.0.0.3 on one loop run; a tick every 20 ms
// sends one PCMU frame from the first to the second while streaming is on, and moves through
// the steps of the measurement.
class OurPair : public UTimer {
public:
    struct Step {
        std::function<bool()> until;
        std::function<void()> act;
    };

    OurPair() : mux(IoMux::Create(false, 0, false)), tick(mux, this)
    {
        PlatformSetInterfaces({{"en0", "127.0.0.2"}, {"en1", "127.0.0.3"}});
        provider.reset(CreateMediaProvider());
    }
    ~OurPair()
    {
        for (IMedia* m : media) delete m;
        delete mux;
        PlatformUseRealInterfaces();
    }

    // Initializes and connects the sessions, runs the steps, closes; false when a step did not
    // come within 30 s.
    bool Run(std::vector<Step> measured)
    {
        steps = std::move(measured);
        steps.push_back({nullptr, [this] {
                             streaming = false;
                             for (IMedia* m : media) m->Close();
                         }});
        steps.push_back({[this] { return closed == 2; }, nullptr});
        const char* exclude[2] = {"127.0.0.3,127.0.0.1", "127.0.0.2,127.0.0.1"};
        for (int i = 0; i < 2; i++) {
            contexts[i].reset(GetSSLProvider()->CreateSSLSocketContext(nullptr));
            contexts[i]->SetDTLS(true);
            users[i].audio = {2};
            users[i].onEvent = [this](IMedia* m, const std::string& e) { OnEvent(m, e); };
            media[i] = provider->CreateMedia(mux, &users[i], nullptr, MEDIA_TYPE_AUDIO);
            media[i]->Initialize(&udp, nullptr, contexts[i].get(), 44000, 44499, nullptr, nullptr, nullptr, nullptr,
                                 MEDIA_TYPE_AUDIO, false, false, false, false, 0, 0, nullptr, false, nullptr, true,
                                 nullptr, exclude[i], nullptr, nullptr, false, false, nullptr, nullptr, nullptr);
        }
        tick.Start(20);
        mux->Run();
        return next == steps.size();
    }

    bool streaming = false;
    int connected = 0;
    int closed = 0;
    size_t received = 0;

private:
    void OnEvent(IMedia* m, const std::string& e)
    {
        if (e == "init" && users[0].locals.size() == 1 && users[1].locals.size() == 1) {
            // The first controls ICE and is the DTLS server.
            media[0]->Connect(CopyMediaConfig(users[1].locals.back()), 0, 1);
            media[1]->Connect(CopyMediaConfig(users[0].locals.back()), 1, 2);
        }
        if (e == "connect null") connected++;
        if (e == "close") closed++;
        if (e == "rtp") {
            received++;
            users[m == media[0] ? 0 : 1].rtp.clear();  // keep the recording from growing
        }
    }

    void TimerOnTimeout(ITimer*) override
    {
        if (streaming) {
            media[0]->RtpSend(frame, sizeof frame, timestamp, 0, 0, false);
            timestamp += 160;
        }
        while (next < steps.size() && (!steps[next].until || steps[next].until())) {
            if (steps[next].act) steps[next].act();
            next++;
        }
        if (next == steps.size() || ++ticks > 1500) {
            if (next < steps.size() && closed < 2) {
                // Out of time: close anyway, so that the sessions may be deleted.
                steps.resize(next);
                steps.push_back({nullptr, [this] { for (IMedia* m : media) m->Close(); }});
                steps.push_back({[this] { return closed == 2; }, nullptr});
                ticks = 0;
                failed = true;
            }
            else {
                if (failed) next = 0;
                mux->Shutdown();
                return;
            }
        }
        tick.Start(20);
    }

    IoMux* mux;
    ITimer tick;
    UDPSocketProvider udp;
    std::unique_ptr<IMediaProvider> provider;
    std::unique_ptr<ISSLSocketContext> contexts[2];
    RecordingMediaUser users[2];
    IMedia* media[2] = {};
    std::vector<Step> steps;
    size_t next = 0;
    bool failed = false;
    int ticks = 0;
    byte frame[160] = {};
    u32 timestamp = 0;
};

void StreamCpu(benchmark::State& state)
{
    Debug::Instance()->SetLogging(false);
    const double seconds = 3;
    for (auto _ : state) {
        double streaming = 0, idle = 0, packets = 0;
        if (state.range(0) == 0) {
            OurPair pair;
            double cpu = 0, wall = 0;
            auto mark = [&] {
                cpu = CpuSeconds();
                wall = WallSeconds();
            };
            auto after = [&](double s) { return [&wall, s] { return WallSeconds() - wall >= s; }; };
            auto perSecond = [&] { return (CpuSeconds() - cpu) / (WallSeconds() - wall); };
            bool ok = pair.Run({
                {[&] { return pair.connected == 2; },
                 [&] {
                     pair.streaming = true;
                     mark();
                 }},
                {after(1), mark},  // settled
                {after(seconds),
                 [&] {
                     streaming = perSecond();
                     packets = (double)pair.received;
                     pair.streaming = false;
                     mark();
                 }},
                {after(0.5), mark},
                {after(seconds), [&] { idle = perSecond(); }},
            });
            if (!ok) {
                state.SkipWithError("our sessions did not connect or close");
                break;
            }
        }
        else {
            AiortcEvent e = AiortcBench({"--bench", "stream", "--seconds", std::to_string((int)seconds)});
            if (!e.count("cpu_per_second_streaming")) {
                state.SkipWithError("aiortc did not stream");
                break;
            }
            streaming = atof(e["cpu_per_second_streaming"].c_str());
            idle = atof(e["cpu_per_second_idle"].c_str());
            packets = atof(e["packets_received"].c_str());
        }
        state.SetIterationTime(std::max(streaming - idle, 1e-9));
        state.counters["cpu_per_stream"] = streaming - idle;
        state.counters["cpu_idle_pair"] = idle;
        state.counters["packets_received"] = packets;
    }
}
// 0: ours; 1: aiortc. The time column is the CPU seconds per second of stream.
BENCHMARK(StreamCpu)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
