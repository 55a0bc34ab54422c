#include <sched.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>

#include "audio/coreaudio/coreaudio_property.h"
#include "audio/coreaudio/ios_dsp.h"
#include "platform/app_bridge/ios_bridge.h"

namespace {

const unsigned rateTable[2] = {8000, 16000};

// The platform's audio-session set-up: nothing to set up on this platform.
OSStatus SetupAudioSession()
{
    return 0;
}

void LogStatus(const char* fmt, OSStatus s)
{
    if (s) ios_printf(fmt, "AUDIO", (int)s);
}

AudioStreamBasicDescription FloatFormat(double rate)
{
    return {rate, kAudioFormatLinearPCM, kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked | kAudioFormatFlagIsNonInterleaved,
            4, 1, 4, 1, 32, 0};
}

OSStatus SetU32(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, UInt32 value)
{
    return AudioUnitSetProperty(unit, id, scope, element, &value, sizeof(value));
}

OSStatus SetFormat(AudioUnit unit, AudioUnitScope scope, AudioUnitElement element, double rate)
{
    AudioStreamBasicDescription f = FloatFormat(rate);
    return AudioUnitSetProperty(unit, kAudioUnitProperty_StreamFormat, scope, element, &f, sizeof(f));
}

OSStatus NewConverter(double from, double to, AudioConverterRef* out)
{
    AudioStreamBasicDescription a = FloatFormat(from), b = FloatFormat(to);
    return AudioConverterNew(&a, &b, out);
}

// Makes the device of uid the system default of its direction; true when it changed it.
bool MakeDefault(const std::string& uid, bool input, AudioDeviceID current)
{
    if (uid.empty()) return false;
    AudioDeviceID d = AudioDeviceForUid(uid);
    if (!d || d == current) return false;
    OSStatus s = AudioHardwareSetProperty(
        input ? kAudioHardwarePropertyDefaultInputDevice : kAudioHardwarePropertyDefaultOutputDevice, sizeof(d), &d);
    LogStatus(input ? "%s couldn't set default input device %i" : "%s couldn't set default output device %i", s);
    return s == 0;
}

void RestoreDefault(bool input, AudioDeviceID d)
{
    AudioHardwareSetProperty(input ? kAudioHardwarePropertyDefaultInputDevice : kAudioHardwarePropertyDefaultOutputDevice,
                             sizeof(d), &d);
}

}  // namespace

void* ios_dsp::audio_thread(void* context)
{
    ios_dsp* dsp = (ios_dsp*)context;
    sched_param p = {};
    p.sched_priority = sched_get_priority_max(SCHED_FIFO);
    int e = pthread_setschedparam(pthread_self(), SCHED_FIFO, &p);
    if (e == EPERM) {
        if (setpriority(PRIO_PROCESS, 0, -20) != 0)
            ios_printf("%s setpriority() failed: %s, nevermind.", "audio_thread", strerror(errno));
    } else if (e) {
        ios_printf("%s: Set pthread_setschedparam failed: %s", "AUDIO", strerror(e));
    }
    dsp->setupAudioSession();
    dsp->startThreadDone.store(true, std::memory_order_release);
    return nullptr;
}

void ios_dsp::CreateUnits()
{
    ios_printf("%s update_dsp DefaultDevice", "AUDIO");
    AudioDeviceID defIn, defOut;
    AudioDefaultDevice(true, &defIn);
    AudioDefaultDevice(false, &defOut);
    AudioComponentDescription desc = {kAudioUnitType_Output, subtype, kAudioUnitManufacturer_Apple, 0, 0};
    AudioComponent component = AudioComponentFindNext(nullptr, &desc);
    size_t lf = currentId.find('\n');
    std::string in = currentId.substr(0, lf);
    std::string out = lf == std::string::npos ? "" : currentId.substr(lf + 1);
    // The voice-processing unit takes the system defaults of the moment it is made.
    bool inChanged = MakeDefault(in, true, defIn);
    bool outChanged = MakeDefault(out, false, defOut);
    ios_printf("%s update_dsp AudioComponentInstanceNew", "AUDIO");
    OSStatus s = component ? AudioComponentInstanceNew(component, &mainUnit) : kAudioHardwareUnspecifiedError;
    if (s) mainUnit = nullptr;
    LogStatus("%s couldn't create audio unit %i", s);
    if (subtype != kAudioUnitSubType_VoiceProcessingIO) {
        s = component ? AudioComponentInstanceNew(component, &recordUnit) : kAudioHardwareUnspecifiedError;
        if (s) recordUnit = nullptr;
        LogStatus("%s couldn't create record audio unit %i", s);
    }
    ios_printf("%s update_dsp DefaultDevice", "AUDIO");
    if (inChanged) RestoreDefault(true, defIn);
    if (outChanged) RestoreDefault(false, defOut);
}

void ios_dsp::ConfigureUnits()
{
    unsigned captureRate = rateTable[currentRates[0]], playbackRate = rateTable[currentRates[1]];
    AudioUnit inputUnit = recordUnit ? recordUnit : mainUnit;
    ios_printf("%s update_dsp EnableIO", "AUDIO");
    if (inputUnit)
        LogStatus("%s couldn't enable audio unit input %i",
                  SetU32(inputUnit, kAudioOutputUnitProperty_EnableIO, kAudioUnitScope_Input, 1, 1));
    if (recordUnit)
        LogStatus("%s couldn't disable record audio unit output %i",
                  SetU32(recordUnit, kAudioOutputUnitProperty_EnableIO, kAudioUnitScope_Output, 0, 0));
    if (mainUnit)
        LogStatus("%s couldn't enable audio unit output %i",
                  SetU32(mainUnit, kAudioOutputUnitProperty_EnableIO, kAudioUnitScope_Output, 0, 1));

    AudioDeviceID captureDevice = 0, playbackDevice = 0;
    if (recordUnit) {
        AudioDefaultDevice(true, &captureDevice);
        AudioDefaultDevice(false, &playbackDevice);
        size_t lf = currentId.find('\n');
        std::string in = currentId.substr(0, lf);
        std::string out = lf == std::string::npos ? "" : currentId.substr(lf + 1);
        if (AudioDeviceID d = in.empty() ? 0 : AudioDeviceForUid(in)) {
            captureDevice = d;
            LogStatus("%s couldn't set input device %i",
                      AudioUnitSetProperty(recordUnit, kAudioOutputUnitProperty_CurrentDevice, kAudioUnitScope_Global, 1, &d,
                                           sizeof(d)));
        }
        if (AudioDeviceID d = out.empty() ? 0 : AudioDeviceForUid(out)) {
            playbackDevice = d;
            if (mainUnit)
                LogStatus("%s couldn't set output device %i",
                          AudioUnitSetProperty(mainUnit, kAudioOutputUnitProperty_CurrentDevice, kAudioUnitScope_Global, 0,
                                               &d, sizeof(d)));
        }
    }

    ios_printf("%s update_dsp StreamFormat", "AUDIO");
    // Converters made for earlier rates would convert at the wrong ratio; the units are stopped.
    if (inputConverter) LogStatus("%s couldn't dispose input audio converter %i", AudioConverterDispose(inputConverter));
    if (outputConverter) LogStatus("%s couldn't dispose output audio converter %i", AudioConverterDispose(outputConverter));
    inputConverter = outputConverter = nullptr;
    deviceCaptureRate = captureRate;
    devicePlaybackRate = playbackRate;
    if (recordUnit) {
        Float64 rate;
        AudioObjectPropertyAddress a = {kAudioDevicePropertyNominalSampleRate, kAudioObjectPropertyScopeGlobal,
                                        kAudioObjectPropertyElementMain};
        UInt32 size = sizeof(rate);
        OSStatus s = AudioObjectGetPropertyData(captureDevice, &a, 0, nullptr, &size, &rate);
        LogStatus("%s couldn't get input sample rate %i", s);
        if (!s && rate > 0) deviceCaptureRate = (u32)rate;
        size = sizeof(rate);
        s = AudioObjectGetPropertyData(playbackDevice, &a, 0, nullptr, &size, &rate);
        LogStatus("%s couldn't get output sample rate %i", s);
        if (!s && rate > 0) devicePlaybackRate = (u32)rate;
        ios_printf("%s update_dsp sample rate %u %u %u %u", "AUDIO", deviceCaptureRate, captureRate, playbackRate,
                   devicePlaybackRate);
    }
    if (mainUnit)
        LogStatus("%s couldn't configure audio unit output %i",
                  SetFormat(mainUnit, kAudioUnitScope_Output, 1, devicePlaybackRate));
    if (!recordUnit) {
        if (mainUnit)
            LogStatus("%s couldn't configure audio unit input %i",
                      SetFormat(mainUnit, kAudioUnitScope_Input, 0, deviceCaptureRate));
    } else {
        if (mainUnit)
            LogStatus("%s couldn't configure audio unit output %i",
                      SetFormat(mainUnit, kAudioUnitScope_Input, 0, devicePlaybackRate));
        if (playbackRate != devicePlaybackRate) {
            OSStatus s = NewConverter(playbackRate, devicePlaybackRate, &outputConverter);
            if (s) outputConverter = nullptr;
            LogStatus("%s couldn't create output audio converter %i", s);
        }
        OSStatus s = SetFormat(recordUnit, kAudioUnitScope_Output, 1, deviceCaptureRate);
        if (!s) s = SetFormat(recordUnit, kAudioUnitScope_Input, 0, deviceCaptureRate);
        LogStatus("%s couldn't configure audio unit input %i", s);
        if (captureRate != deviceCaptureRate) {
            s = NewConverter(deviceCaptureRate, captureRate, &inputConverter);
            if (s) inputConverter = nullptr;
            LogStatus("%s couldn't create input audio converter %i", s);
        }
    }
    if (!recordUnit && mainUnit) {
        UInt32 slice = captureRate / 8000 * 160;
        LogStatus("%s couldn't set slice on audio unit input %i",
                  SetU32(mainUnit, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, slice));
        UInt32 size = sizeof(slice);
        LogStatus("%s couldn't get slice on audio unit input %i",
                  AudioUnitGetProperty(mainUnit, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, &slice,
                                       &size));
    }
}

void ios_dsp::setupAudioSession()
{
    if (!sessionConfigured) {
        handshakeRequest = 0;
        handshakeRenderCopy = 0;
        handshakeAcknowledge = 0;
        handshakeWaiter = 0;
        if (!externallyManaged) {
            ios_printf("%s setupAudioSession %i %i", "AUDIO", 160, (int)rateTable[currentRates[0]]);
            LogStatus("%s couldn't setup audio session %i", SetupAudioSession());
        }
        sessionConfigured = true;
        sessionHeld = true;
    }
    if (!mainUnit) CreateUnits();
    ConfigureUnits();
    playback.Zero();
    scratchList.mNumberBuffers = 1;
    scratchList.mBuffers[0] = {1, sizeof(scratch), scratch};
    AURenderCallbackStruct in = {CaptureCallback, this}, out = {RenderCallback, this};
    if (AudioUnit inputUnit = recordUnit ? recordUnit : mainUnit)
        LogStatus("%s couldn't set input callback on audio unit %i",
                  AudioUnitSetProperty(inputUnit, kAudioOutputUnitProperty_SetInputCallback, kAudioUnitScope_Global, 1, &in,
                                       sizeof(in)));
    if (mainUnit)
        LogStatus("%s couldn't set callback on audio unit %i",
                  AudioUnitSetProperty(mainUnit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, &out,
                                       sizeof(out)));
    ios_printf("%s update_dsp AudioUnitInitialize", "AUDIO");
    if (mainUnit) LogStatus("%s couldn't initialize audio unit %i", AudioUnitInitialize(mainUnit));
    if (recordUnit) LogStatus("%s couldn't initialize record audio unit %i", AudioUnitInitialize(recordUnit));
    ios_printf("%s update_dsp AudioOutputUnitStart", "AUDIO");
    StartUnits("%s couldn't start audio unit %i", "%s couldn't start record audio unit %i");
    ios_printf("%s update_dsp AudioOutputUnitStop", "AUDIO");
    StopUnits("%s couldn't cycle audio unit %i", "%s couldn't cycle record audio unit %i");
    ios_printf("%s update_dsp AudioOutputUnitStart", "AUDIO");
    StartUnits("%s couldn't recycle audio unit %i", "%s couldn't recycle record audio unit %i");
    ios_printf("%s update_dsp done", "AUDIO");
    watchdog = 0;
}
