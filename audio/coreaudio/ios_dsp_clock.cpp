#include <cstring>

#include "audio/coreaudio/ios_dsp.h"
#include "platform/app_bridge/ios_bridge.h"

namespace {

const unsigned rateTable[2] = {8000, 16000};

// Captured audio goes to the audio service at half scale, as everything it handles (playback is
// doubled on the way out, the channel doubles before coding): a float of 1.0 is 16384. Overs
// saturate at the half-scale limits, so that the doubling downstream cannot wrap either.
i16 ToSample(float x)
{
    double v = (double)x * 16384.0 + 0.5;
    if (v >= 16383.0) return 16383;
    if (v <= -16384.0) return -16384;
    return (i16)(int)v;
}

i16 Doubled(i16 s)
{
    if (s < -16384) return -32768;
    if (s >= 16384) return 32767;
    return (i16)(2 * s);
}

void LogFailure(const char* fmt, ios_dsp* dsp, u32 count, i32 status, u32 a, u32 b, u32* logged)
{
    if (count == *logged) return;
    ios_printf(fmt, "AUDIO", (int)status, a, b, count - *logged);
    *logged = count;
}

}  // namespace

void ios_dsp::TimerOnTimeout(ios_dsp_process_timer*)
{
    FrameClock();
    if (!closing) processTimer.Start(frameSamples8k / 8);
}

void ios_dsp::LogCallbackFailures()
{
    CallbackFailure* f = &recordFailure;
    LogFailure("%s couldn't record audio %i %u %u (%u times)", this, f->count.load(std::memory_order_acquire),
               f->status.load(std::memory_order_relaxed), f->first.load(std::memory_order_relaxed),
               f->second.load(std::memory_order_relaxed), &f->logged);
    f = &convertFailure;
    LogFailure("%s couldn't convert output audio %i %u %u (%u times)", this, f->count.load(std::memory_order_acquire),
               f->status.load(std::memory_order_relaxed), f->first.load(std::memory_order_relaxed),
               f->second.load(std::memory_order_relaxed), &f->logged);
}

void ios_dsp::FrameClock()
{
    if (startThreadRunning) {
        // The start thread sets up units, converters and rates: leave them alone until it ends.
        if (!startThreadDone.load(std::memory_order_acquire)) return;
        JoinStartThread();
    }
    LogCallbackFailures();
    u32 captureRate = rateTable[currentRates[0]], playbackRate = rateTable[currentRates[1]];
    u32 inCount = frameSamples8k * (captureRate / 8000);
    u32 outCount = frameSamples8k * (playbackRate / 8000);
    u32 available = SampleRing<captureRingSize>::Distance(capture.readIndex.load(std::memory_order_relaxed),
                                                          capture.writeIndex.load(std::memory_order_acquire));
    u32 converted = (u32)((u64)available * captureRate / deviceCaptureRate);
    u32 n = converted / inCount;
    u32 produce = n * outCount;

    // Keep the playback lead at 120 ms: cut it when it grew, re-establish it when the render
    // callback passed the writer. A catch-up of more than that keeps only the newest audio.
    u32 lead = (playbackRate / 8000) * maxFrameSamples;
    u32 r = playback.readIndex.load(std::memory_order_acquire);
    u32 w = playback.writeIndex.load(std::memory_order_relaxed);
    u32 fill = SampleRing<playbackRingSize>::Distance(r, w);
    if ((i64)fill > (i64)lead - (i64)produce) {
        ios_printf("%s adjust %u", "AUDIO", fill);
        w = (u32)(((u64)r + lead + (u64)playbackRingSize * (produce / playbackRingSize + 1) - produce) % playbackRingSize);
        playback.writeIndex.store(w, std::memory_order_release);
    }

    for (u32 i = 0; i < n && !closing; i++) {
        u32 seen = playback.readIndex.load(std::memory_order_acquire);
        if (seen != lastSeenPlaybackRead) {
            lastSeenPlaybackRead = seen;
            watchdog = watchdogDisarmed;
        }
        if (!TakeCapture(inCount)) break;
        RunFrame(outCount);
    }
    WatchdogTick();
}

bool ios_dsp::TakeCapture(u32 inCount)
{
    if (inputConverter) {
        UInt32 got = inCount;
        AudioBufferList list = {1, {{1, inCount * (UInt32)sizeof(float), convertBuffer}}};
        OSStatus s = AudioConverterFillComplexBuffer(inputConverter, CaptureRingProc, this, &got, &list, nullptr);
        if (s || got != inCount) {
            ios_printf("%s couldn't convert input audio %i %u %u", "AUDIO", (int)s, got, inCount);
            if (s) got = 0;
            memset(convertBuffer + got, 0, (inCount - got) * sizeof(float));
        }
    } else {
        u32 r = capture.Read(capture.readIndex.load(std::memory_order_relaxed), convertBuffer, inCount);
        capture.readIndex.store(r, std::memory_order_release);
    }
    for (u32 i = 0; i < inCount; i++) inputFrame[i] = ToSample(convertBuffer[i]);
    return true;
}

void ios_dsp::RunFrame(u32 outCount)
{
    memset(outputFrame, 0, sizeof(outputFrame));
    if (user) user->AudioExec(this);
    float out[maxFrameSamples];
    for (u32 i = 0; i < outCount; i++) out[i] = Doubled(outputFrame[i]) / 32768.0f;
    u32 w = playback.Write(playback.writeIndex.load(std::memory_order_relaxed), out, outCount);
    playback.writeIndex.store(w, std::memory_order_release);
}

void ios_dsp::WatchdogTick()
{
    u32 w = watchdog.load();
    if (w >= watchdogDisarmed) return;
    if (w + frameSamples8k <= watchdogDisarmed - 1) {
        watchdog = w + frameSamples8k;
        return;
    }
    ios_printf("%s audio start watchdog triggered", "AUDIO");
    playback.Zero();
    JoinStartThread();
    UninitializeUnits();
    DisposeUnits();
    watchdog = watchdogDisarmed;
    update_dsp(false);
}
