#include <poll.h>

#include <cstring>

#include "audio/coreaudio/coreaudio_property.h"
#include "audio/coreaudio/ios_dsp.h"
#include "platform/app_bridge/ios_bridge.h"

namespace {

constexpr u32 bit30 = 1u << 30;
constexpr u32 bit31 = 1u << 31;

// The platform's audio-session release: nothing to release on this platform.
OSStatus ReleaseAudioSession()
{
    return 0;
}

void PollSleep(unsigned ms)
{
    poll(nullptr, 0, (int)ms);
}

void LogStatus(const char* fmt, OSStatus s)
{
    if (s) ios_printf(fmt, "AUDIO", (int)s);
}

}  // namespace

void (*ios_dsp_sleep)(unsigned ms) = PollSleep;

OSType ios_dsp::ChooseSubtype()
{
    ios_printf("%s update_dsp DefaultDevice", "AUDIO");
    AudioDeviceID defIn, defOut;
    LogStatus("%s couldn't get default input device %i", AudioDefaultDevice(true, &defIn));
    LogStatus("%s couldn't get default output device %i", AudioDefaultDevice(false, &defOut));
    std::string defInUid, defOutUid;
    bool haveIn = defIn && AudioStringProperty(defIn, kAudioDevicePropertyDeviceUID, kAudioObjectPropertyScopeGlobal, &defInUid);
    bool haveOut = defOut && AudioStringProperty(defOut, kAudioDevicePropertyDeviceUID, kAudioObjectPropertyScopeGlobal, &defOutUid);
    size_t lf = requestedId.find('\n');
    std::string in = requestedId.substr(0, lf);
    std::string out = lf == std::string::npos ? (haveOut ? defOutUid : requestedId) : requestedId.substr(lf + 1);
    if (in.empty() && haveIn) in = defInUid;
    if (out.empty() && haveOut) out = defOutUid;
    size_t i = 0;
    while (i < in.size() && i < out.size() && in[i] == out[i]) i++;
    bool hal = in.size() - i < 4 || (in.compare(i, std::string::npos, "input") == 0 &&
                                     out.compare(i, std::string::npos, "output") == 0);
    ios_printf("%s update_dsp Device %u %s\n%s", "AUDIO", hal ? 1u : 0u, in.c_str(), out.c_str());
    return hal ? kAudioUnitSubType_HALOutput : kAudioUnitSubType_VoiceProcessingIO;
}

void ios_dsp::StopWithHandshake()
{
    handshakeRequest.fetch_xor(bit30 | bit31, std::memory_order_release);
    unsigned j = 0;
    for (;; j++) {
        u32 x = handshakeAcknowledge.load(std::memory_order_acquire) ^ handshakeWaiter.load(std::memory_order_relaxed);
        if (j <= 23 && (x & (bit30 | bit31)) == (bit30 | bit31)) break;
        if (j >= 24 && j <= 55 && (x & bit31)) break;
        if (j >= 56) break;
        ios_dsp_sleep(5);
    }
    handshakeWaiter.fetch_xor(bit30 | bit31, std::memory_order_relaxed);
    ios_printf("%s update_dsp AudioOutputUnitStop %u", "AUDIO", j * 5);
}

void ios_dsp::JoinStartThread()
{
    if (!startThreadRunning) return;
    if (int e = pthread_join(startThread, nullptr)) ios_printf("%s couldn't stop audio start thread %s", "AUDIO", strerror(e));
    startThreadRunning = false;
    startThreadDone.store(false, std::memory_order_relaxed);
}

void ios_dsp::StartUnits(const char* mainFailure, const char* recordFailure)
{
    if (mainUnit) LogStatus(mainFailure, AudioOutputUnitStart(mainUnit));
    if (recordUnit) LogStatus(recordFailure, AudioOutputUnitStart(recordUnit));
}

void ios_dsp::StopUnits(const char* mainFailure, const char* recordFailure)
{
    if (mainUnit) LogStatus(mainFailure, AudioOutputUnitStop(mainUnit));
    if (recordUnit) LogStatus(recordFailure, AudioOutputUnitStop(recordUnit));
}

void ios_dsp::UninitializeUnits()
{
    if (mainUnit) LogStatus("%s couldn't uninitialize audio unit %i", AudioUnitUninitialize(mainUnit));
    if (recordUnit) LogStatus("%s couldn't uninitialize record audio unit %i", AudioUnitUninitialize(recordUnit));
}

void ios_dsp::DisposeUnits()
{
    if (mainUnit) LogStatus("%s couldn't dispose audio unit %i", AudioComponentInstanceDispose(mainUnit));
    if (recordUnit) LogStatus("%s couldn't dispose record audio unit %i", AudioComponentInstanceDispose(recordUnit));
    // The converters go after the units, whose callbacks use them.
    if (inputConverter) LogStatus("%s couldn't dispose input audio converter %i", AudioConverterDispose(inputConverter));
    if (outputConverter) LogStatus("%s couldn't dispose output audio converter %i", AudioConverterDispose(outputConverter));
    mainUnit = recordUnit = nullptr;
    inputConverter = outputConverter = nullptr;
}

void ios_dsp::ReleaseUnits()
{
    JoinStartThread();
    if (!mainUnit && !recordUnit && !inputConverter && !outputConverter) return;
    StopUnits("%s couldn't stop audio unit %i", "%s couldn't stop record audio unit %i");
    UninitializeUnits();
    DisposeUnits();
    watchdog = watchdogDisarmed;
}

void ios_dsp::update_dsp(bool force)
{
    if (startThreadRunning) {
        playback.Zero();
        JoinStartThread();
    }
    OSType chosen = ChooseSubtype();
    bool nowActive = ((handset || handsfree || headset) && !externallyManaged) || activated;
    bool captureChanged = requestedRates[0] != currentRates[0];
    bool playbackChanged = requestedRates[1] != currentRates[1];
    ios_printf("%s update_dsp(%i) %i%i %i %i %i", "AUDIO", force, active, nowActive, 0, captureChanged, playbackChanged);
    bool ratesChanged = captureChanged || playbackChanged;
    bool idChanged = requestedId != currentId;
    bool changed = nowActive != active || ratesChanged || idChanged || force;
    if (changed) {
        if (mainUnit) {
            playback.Zero();
            StopWithHandshake();
            StopUnits("%s couldn't stop audio unit %i", "%s couldn't stop record audio unit %i");
            if (!nowActive || ratesChanged || idChanged) {
                ios_printf("%s update_dsp AudioUnitUninitialize", "AUDIO");
                UninitializeUnits();
            }
            if (!nowActive || chosen != subtype) {
                ios_printf("%s update_dsp AudioComponentInstanceDispose", "AUDIO");
                DisposeUnits();
            }
            watchdog = watchdogDisarmed;
        }
        if (!nowActive && sessionConfigured) {
            if (!externallyManaged) {
                ios_printf("%s update_dsp releaseAudioSession", "AUDIO");
                LogStatus("%s couldn't release audio session %i", ReleaseAudioSession());
            }
            sessionConfigured = false;
            sessionHeld = false;
        }
        ios_printf("%s update_dsp done", "AUDIO");
    }
    currentId = requestedId;
    subtype = chosen;
    currentRates[0] = requestedRates[0];
    currentRates[1] = requestedRates[1];
    if (nowActive) {
        if (!sessionConfigured || !mainUnit || ratesChanged || idChanged) {
            if (pthread_create(&startThread, nullptr, audio_thread, this) == 0) {
                startThreadRunning = true;
                active = true;
                return;
            }
            ios_printf("%s Cannot start audio_start_thread", "AUDIO");
        }
        if (mainUnit && !changed) {
            // nothing to do
        } else if (!mainUnit || ratesChanged || idChanged) {
            setupAudioSession();
        } else {
            playback.Zero();
            ios_printf("%s update_dsp AudioOutputUnitStart", "AUDIO");
            StartUnits("%s couldn't start audio unit %i", "%s couldn't start record audio unit %i");
            watchdog = 0;
            ios_printf("%s update_dsp done", "AUDIO");
        }
    }
    active = nowActive;
}

void ios_dsp::Pause()
{
    JoinStartThread();
    if (!mainUnit) return;
    StopUnits("%s couldn't pause audio unit %i", "%s couldn't pause record audio unit %i");
    handshakeAcknowledge.fetch_xor(bit30 | bit31, std::memory_order_release);
}

void ios_dsp::Restart()
{
    JoinStartThread();
    if (!mainUnit) return;
    StartUnits("%s couldn't restart audio unit %i", "%s couldn't restart record audio unit %i");
    handshakeAcknowledge.fetch_xor(bit30 | bit31, std::memory_order_release);
}
