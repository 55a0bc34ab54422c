#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>

#include "platform/coreaudio/coreaudio_sim.h"

namespace {

constexpr size_t speakerKept = 48000 * 600;  // ten minutes at the highest simulated rate

struct CycleJob {
    SimUnitState* unit;
    bool input;
    AURenderCallbackStruct callback;
    UInt32 frames;
};

UInt32 FramesAt(double clientRate, const SimDeviceState* device, UInt32 frames, unsigned ms)
{
    if (frames) return frames;
    double rate = clientRate > 0 ? clientRate : device->desc.sampleRate;
    return (UInt32)(rate * ms / 1000);
}

void RaiseToRealTime()
{
    sched_param p = {};
    p.sched_priority = sched_get_priority_max(SCHED_FIFO);
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &p);  // without the privilege it stays as it is
}

}  // namespace

void SimHardware::RunCycle(UInt32 frames, unsigned ms)
{
    std::vector<CycleJob> jobs;
    {
        std::lock_guard<std::mutex> g(lock);
        for (SimUnitState* u : units) {
            if (!u->started) continue;
            const SimDeviceState* in = Device(u->CaptureDevice(*this));
            const SimDeviceState* out = Device(u->PlaybackDevice(*this));
            if (in && u->inputCallback.inputProc)
                jobs.push_back({u, true, u->inputCallback,
                                FramesAt(u->formats[kAudioUnitScope_Output][1].mSampleRate, in, frames, ms)});
            if (out && u->renderCallback.inputProc)
                jobs.push_back({u, false, u->renderCallback,
                                FramesAt(u->formats[kAudioUnitScope_Input][0].mSampleRate, out, frames, ms)});
        }
    }
    // Capture first, as a full-duplex device delivers its input before it asks for output.
    std::stable_partition(jobs.begin(), jobs.end(), [](const CycleJob& j) { return j.input; });
    double spent = 0;
    for (const CycleJob& j : jobs) {
        SimUnitState* u = j.unit;
        AudioUnitRenderActionFlags flags = 0;
        if (j.input) {
            {
                std::lock_guard<std::mutex> g(lock);
                u->inInputCallback = true;
            }
            auto began = std::chrono::steady_clock::now();
            j.callback.inputProc(j.callback.inputProcRefCon, &flags, &u->inputTime, 1, j.frames, nullptr);
            spent += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
            std::lock_guard<std::mutex> g(lock);
            u->inInputCallback = false;
            u->inputTime.mSampleTime += j.frames;
            continue;
        }
        u->outputBuffer.assign(j.frames, 0.0f);
        AudioBufferList list = {1, {{1, (UInt32)(j.frames * sizeof(float)), u->outputBuffer.data()}}};
        auto began = std::chrono::steady_clock::now();
        j.callback.inputProc(j.callback.inputProcRefCon, &flags, &u->outputTime, 0, j.frames, &list);
        spent += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        std::lock_guard<std::mutex> g(lock);
        u->outputTime.mSampleTime += j.frames;
        SimDeviceState* d = Device(u->PlaybackDevice(*this));
        if (!d) continue;
        UInt32 n = std::min<UInt32>(j.frames, list.mBuffers[0].mDataByteSize / sizeof(float));
        if (d->speaker.size() + n <= speakerKept) d->speaker.insert(d->speaker.end(), u->outputBuffer.begin(), u->outputBuffer.begin() + n);
        double rate = u->formats[kAudioUnitScope_Input][0].mSampleRate;
        Record(u->outputBuffer.data(), n, rate > 0 ? rate : d->desc.sampleRate);
    }
    if (jobs.empty()) return;
    std::lock_guard<std::mutex> g(lock);
    cycles++;
    cycleSeconds += spent;
    if (spent > worstCycleSeconds) worstCycleSeconds = spent;
}

void SimHardware::StopPacer()
{
    if (!pacer.joinable()) return;
    pacerStop = true;
    pacer.join();
    pacerStop = false;
}

void SimHardware::SetClockMode(SimClockMode to)
{
    StopPacer();
    mode = to;
    if (to != SimClockMode::Paced) return;
    pacer = std::thread([this] {
        RaiseToRealTime();
        auto next = std::chrono::steady_clock::now();
        while (!pacerStop) {
            next += std::chrono::milliseconds(10);
            std::this_thread::sleep_until(next);
            std::lock_guard<std::recursive_mutex> cycle(io);
            RunCycle(0, 10);
        }
    });
}

void CoreAudioSimSetClockMode(SimClockMode mode)
{
    SimHardware::Get().SetClockMode(mode);
}

void CoreAudioSimPump(unsigned ms)
{
    SimHardware& hw = SimHardware::Get();
    if (hw.mode != SimClockMode::Manual) return;
    std::lock_guard<std::recursive_mutex> cycle(hw.io);
    hw.RunCycle(0, ms);
}

void CoreAudioSimPumpFrames(UInt32 frames)
{
    SimHardware& hw = SimHardware::Get();
    if (hw.mode != SimClockMode::Manual || !frames) return;
    std::lock_guard<std::recursive_mutex> cycle(hw.io);
    hw.RunCycle(frames, 0);
}
