// The real-time threads' work of the call audio device per 10-ms I/O cycle (the capture callback
// writing the capture ring, the render callback reading the playback ring through the output
// converter), against the budget of 1 ms: per cycle run by hand, and the mean and worst cycle of
// a paced run (HUBLIO_PACED_SECONDS, 60 by default) on the simulated hardware's real-time thread.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "audio/coreaudio/audio_phone.h"
#include "platform/coreaudio/coreaudio_testing.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/loop/iomux.h"
#include "sdk/common/loop/timer.h"

namespace {

class BenchLog : public IInstanceLog {
public:
    const char* GetAppName() override { return "audio"; }
    const char* GetAppDomain() override { return ""; }
};

// Plays every captured frame back at half scale.
class Loopback : public UAudioPhone {
public:
    void AudioExec(IAudioExec*) override
    {
        for (int i = 0; i < 320; i++) phone->GetOutputFrame()[i] = (i16)(phone->GetInputFrame()[i] / 2);
    }
    IAudioPhone* phone = nullptr;
};

// A USB headset at 48 kHz: two HAL units and both converters.
AudioObjectID AddHeadset()
{
    CoreAudioSimReset();
    AudioObjectID usb = CoreAudioSimAddDevice(
        {"USB Headset", "usb-headset", "USB Headset:0b0e:0300", kAudioDeviceTransportTypeUSB, 1, 2, 48000});
    std::vector<float> tone;
    for (int i = 0; i < 48000; i++) tone.push_back(0.3f * (float)sin(2 * M_PI * 1000 * i / 48000.0));
    CoreAudioSimFeedMicrophone(usb, tone);
    return usb;
}

// Runs the loop for ms, then ends it.
class Stopper : public UTimer {
public:
    Stopper(IoMux* mux, unsigned ms) : mux(mux), timer(mux, this) { timer.Start(ms); }
    void TimerOnTimeout(ITimer*) override { mux->Shutdown(); }
    IoMux* mux;
    ITimer timer;
};

void RunLoop(IoMux* mux, unsigned ms)
{
    Stopper stop(mux, ms);
    mux->Run();
}

// The device on a loop of its own, playing its microphone back.
struct LoopbackPhone {
    LoopbackPhone() : mux(IoMux::Create(false, 0, false)), phone(IAudioPhone::Create(mux, &log, 160, nullptr, nullptr))
    {
        user.phone = phone;
        phone->SetUser(&user);
    }
    ~LoopbackPhone()
    {
        phone->StopDevice(nullptr);
        phone->Close();
        RunLoop(mux, 1100);
        delete phone;
        delete mux;
    }
    IoMux* mux;
    BenchLog log;
    Loopback user;
    IAudioPhone* phone;
};

void BM_IoCycleByHand(benchmark::State& state)
{
    AudioObjectID usb = AddHeadset();
    LoopbackPhone p;
    p.phone->StartDevice("usb-headset\nusb-headset", 0, 16000, 16000);
    RunLoop(p.mux, 50);  // the units are set up and the playback lead stands
    std::vector<float> block(480, 0.25f);
    for (auto _ : state) {
        state.PauseTiming();
        CoreAudioSimFeedMicrophone(usb, block);
        state.ResumeTiming();
        CoreAudioSimPumpFrames(480);
    }
    SimCycleStats s = CoreAudioSimCycleStats();
    state.counters["callbacks_us"] = s.meanSeconds * 1e6;
    state.counters["budget_share"] = s.meanSeconds / 1e-3;
}
BENCHMARK(BM_IoCycleByHand)->Unit(benchmark::kMicrosecond);

void BM_PacedWorstCycle(benchmark::State& state)
{
    const char* env = getenv("HUBLIO_PACED_SECONDS");
    unsigned seconds = env && atoi(env) > 0 ? (unsigned)atoi(env) : 60;
    for (auto _ : state) {
        AudioObjectID usb = AddHeadset();
        std::vector<float> tone(48000 * (seconds + 1), 0.25f);
        CoreAudioSimFeedMicrophone(usb, tone);
        LoopbackPhone p;
        CoreAudioSimSetClockMode(SimClockMode::Paced);
        p.phone->StartDevice("usb-headset\nusb-headset", 0, 16000, 16000);
        RunLoop(p.mux, seconds * 1000);
        SimCycleStats s = CoreAudioSimCycleStats();
        CoreAudioSimSetClockMode(SimClockMode::Manual);
        state.counters["cycles"] = (double)s.cycles;
        state.counters["mean_us"] = s.meanSeconds * 1e6;
        state.counters["worst_us"] = s.worstSeconds * 1e6;
        state.counters["worst_budget_share"] = s.worstSeconds / 1e-3;
    }
}
BENCHMARK(BM_PacedWorstCycle)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
