#pragma once
// Two of our media sessions on 127.0.0.2 and 127.0.0.3 on one loop run, connected with ICE and
// DTLS-SRTP; a tick every 20 ms calls send while streaming is on and moves through the steps of
// a measurement. Every payload the second session receives goes to onRtp, uncopied.
// MeasureStreamCpu below runs one measurement of a stream's CPU.
#include <time.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/media/session/aiortc_bench_script.h"
#include "media/session/media_provider.h"
#include "platform/interfaces/interfaces_testing.h"
#include "sdk/common/loop/iomux.h"
#include "sdk/common/loop/timer.h"
#include "sdk/common/service/openssl_shared/ssl.h"
#include "sdk/common/socket/udpsocket_provider.h"
#include "test/media/session/media_config_copy.h"
#include "test/media/session/media_user.h"

inline double BenchCpuSeconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

inline double BenchWallSeconds()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

class MediaPair : public UTimer {
public:
    struct Step {
        std::function<bool()> until;
        std::function<void()> act;
    };

    // type: MediaType::Audio with PCMU, or MediaType::Video with coder through videoEndpoints.
    MediaPair(MediaType type, int coder, IMediaEndpointFactory* videoEndpoints = nullptr)
        : type(type), mux(IoMux::Create(false, 0, false)), tick(mux, this)
    {
        PlatformSetInterfaces({{"en0", "127.0.0.2"}, {"en1", "127.0.0.3"}});
        provider.reset(CreateMediaProvider({videoEndpoints}));
        for (Receiver& u : users) {
            u.audio = {coder};
            u.video = {coder};
            u.pair = this;
        }
    }
    ~MediaPair()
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
            users[i].onEvent = [this](IMedia* m, const std::string& e) { OnEvent(m, e); };
            media[i] = provider->CreateMedia(mux, &users[i], nullptr, ToInt(type));
            media[i]->Initialize(&udp, nullptr, contexts[i].get(), 44000, 44499, nullptr, nullptr, nullptr, nullptr,
                                 ToInt(type), false, false, false, false, 0, 0, nullptr, false, nullptr, true, nullptr,
                                 exclude[i], nullptr, nullptr, false, false, nullptr, nullptr, nullptr);
        }
        tick.Start(20);
        mux->Run();
        return next == steps.size();
    }

    // The sending session.
    IMedia* Sender() const { return media[0]; }

    bool streaming = false;
    int connected = 0;
    int closed = 0;
    size_t received = 0;
    std::function<void()> send;
    std::function<void(const byte* data, int len, u32 timestamp, i16 seqDiff, bool marker)> onRtp;

private:
    struct Receiver : RecordingMediaUser {
        void MediaRtpRecvResult(IMedia*, const byte* data, int len, u32 timestamp, i16 seqDiff, bool marker) override
        {
            pair->received++;
            if (pair->onRtp) pair->onRtp(data, len, timestamp, seqDiff, marker);
        }
        MediaPair* pair = nullptr;
    };

    void OnEvent(IMedia*, const std::string& e)
    {
        if (e == "init" && users[0].locals.size() == 1 && users[1].locals.size() == 1) {
            // The first controls ICE and is the DTLS server.
            media[0]->Connect(CopyMediaConfig(users[1].locals.back()), 0, 1);
            media[1]->Connect(CopyMediaConfig(users[0].locals.back()), 1, 2);
        }
        if (e == "connect null") connected++;
        if (e == "close") closed++;
    }

    void TimerOnTimeout(ITimer*) override
    {
        if (streaming && send) send();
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

    const MediaType type;
    IoMux* mux;
    ITimer tick;
    UDPSocketProvider udp;
    std::unique_ptr<IMediaProvider> provider;
    std::unique_ptr<ISSLSocketContext> contexts[2];
    Receiver users[2];
    IMedia* media[2] = {};
    std::vector<Step> steps;
    size_t next = 0;
    bool failed = false;
    int ticks = 0;
};

// The CPU seconds per second of a stream of the pair, above the same connected pair idle:
// connect, stream (settle 1 s, measure seconds), stop, idle (settle 0.5 s, measure seconds).
struct StreamFigures {
    double streaming = 0, idle = 0, seconds = 0;
    size_t packets = 0;  // received while measured
    size_t total = 0;    // received from the start to the end of the measurement
};

// measuring, if given, runs when the measured stretch begins.
inline bool MeasureStreamCpu(MediaPair& pair, double seconds, StreamFigures* out,
                             const std::function<void()>& measuring = nullptr)
{
    double cpu = 0, wall = 0;
    size_t first = 0;
    auto mark = [&] {
        cpu = BenchCpuSeconds();
        wall = BenchWallSeconds();
        first = pair.received;
    };
    auto after = [&](double s) { return [&wall, s] { return BenchWallSeconds() - wall >= s; }; };
    auto perSecond = [&] { return (BenchCpuSeconds() - cpu) / (BenchWallSeconds() - wall); };
    return pair.Run({
        {[&] { return pair.connected == 2; },
         [&] {
             pair.streaming = true;
             mark();
         }},
        {after(1),
         [&] {
             mark();
             if (measuring) measuring();
         }},  // settled
        {after(seconds),
         [&] {
             out->seconds = BenchWallSeconds() - wall;
             out->streaming = perSecond();
             out->packets = pair.received - first;
             out->total = pair.received;
             pair.streaming = false;
             mark();
         }},
        {after(0.5), mark},
        {after(seconds), [&] { out->idle = perSecond(); }},
    });
}

// The same figures of aiortc's pair by its peer script's bench mode (args from "--bench" on), and
// its whole result line; false when it did not stream.
inline bool AiortcStreamCpu(const std::vector<std::string>& args, StreamFigures* out, AiortcEvent* line = nullptr)
{
    AiortcEvent e = AiortcBench(args);
    if (!e.count("cpu_per_second_streaming")) return false;
    out->streaming = atof(e["cpu_per_second_streaming"].c_str());
    out->idle = atof(e["cpu_per_second_idle"].c_str());
    out->packets = out->total = (size_t)atol(e["packets_received"].c_str());
    out->seconds = e.count("seconds") ? atof(e["seconds"].c_str()) : 0;
    if (line) *line = e;
    return true;
}
