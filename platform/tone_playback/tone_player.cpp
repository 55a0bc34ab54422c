#include <strings.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/coreaudio/audio_toolbox.h"
#include "platform/tone_playback/tone_files.h"
#include "platform/tone_playback/tone_playback.h"
#include "platform/tone_playback/tone_playback_testing.h"

namespace {

// One sound on one output unit. The samples do not change while the unit runs; only the read
// position moves, on the unit's I/O thread.
struct Sound {
    std::string path;
    std::vector<float> samples;
    bool loop = false;
    std::atomic<size_t> position{0};
    AudioUnit unit = nullptr;
};

std::mutex soundLock;  // the shell's calls may come from any thread
std::unique_ptr<Sound> current;

OSStatus Render(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                AudioBufferList* data)
{
    Sound* s = (Sound*)refCon;
    float* out = (float*)data->mBuffers[0].mData;
    size_t pos = s->position.load();
    for (UInt32 i = 0; i < frames; i++) {
        if (pos >= s->samples.size() && s->loop) pos = 0;
        out[i] = pos < s->samples.size() ? s->samples[pos++] : 0.0f;
    }
    s->position.store(pos);
    return 0;
}

AudioDeviceID DeviceForUid(const char* uid)
{
    AudioDeviceID device = kAudioObjectUnknown;
    if (!uid || !*uid) {
        UInt32 size = sizeof(device);
        AudioObjectPropertyAddress a = {kAudioHardwarePropertyDefaultOutputDevice, kAudioObjectPropertyScopeGlobal,
                                        kAudioObjectPropertyElementMain};
        if (AudioObjectGetPropertyData(kAudioObjectSystemObject, &a, 0, nullptr, &size, &device) != 0) return 0;
        return device;
    }
    CFStringRef s = CFStringCreateWithCString(kCFAllocatorDefault, uid, kCFStringEncodingUTF8);
    if (!s) return 0;
    UInt32 size = sizeof(device);
    AudioObjectPropertyAddress a = {kAudioHardwarePropertyTranslateUIDToDevice, kAudioObjectPropertyScopeGlobal,
                                    kAudioObjectPropertyElementMain};
    if (AudioObjectGetPropertyData(kAudioObjectSystemObject, &a, sizeof(s), &s, &size, &device) != 0) device = 0;
    CFRelease(s);
    return device;
}

// The device's own rate: the output unit does not convert rates.
double DeviceRate(AudioDeviceID device)
{
    Float64 rate = 0;
    UInt32 size = sizeof(rate);
    AudioObjectPropertyAddress a = {kAudioDevicePropertyNominalSampleRate, kAudioObjectPropertyScopeGlobal,
                                    kAudioObjectPropertyElementMain};
    if (AudioObjectGetPropertyData(device, &a, 0, nullptr, &size, &rate) != 0) return 0;
    return rate;
}

// Linear interpolation is enough for tones that a loudspeaker plays once more.
std::vector<float> Resampled(const std::vector<float>& in, double from, double to)
{
    if (from == to) return in;
    size_t n = (size_t)((double)in.size() * to / from);
    std::vector<float> out(n);
    for (size_t i = 0; i < n; i++) {
        double x = (double)i * from / to;
        size_t k = (size_t)x;
        double f = x - (double)k;
        float a = in[k], b = k + 1 < in.size() ? in[k + 1] : in[k];
        out[i] = (float)(a + (b - a) * f);
    }
    return out;
}

bool StartUnit(Sound* s, AudioDeviceID device, double rate)
{
    AudioComponentDescription d = {kAudioUnitType_Output, kAudioUnitSubType_HALOutput, kAudioUnitManufacturer_Apple, 0, 0};
    AudioComponent c = AudioComponentFindNext(nullptr, &d);
    if (!c || AudioComponentInstanceNew(c, &s->unit) != 0) return false;
    AudioStreamBasicDescription f = {rate, kAudioFormatLinearPCM, kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked, 4, 1, 4, 1, 32, 0};
    AURenderCallbackStruct cb = {Render, s};
    return AudioUnitSetProperty(s->unit, kAudioOutputUnitProperty_CurrentDevice, kAudioUnitScope_Global, 0, &device,
                                sizeof(device)) == 0 &&
           AudioUnitSetProperty(s->unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, &f, sizeof(f)) == 0 &&
           AudioUnitSetProperty(s->unit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, &cb,
                                sizeof(cb)) == 0 &&
           AudioUnitInitialize(s->unit) == 0 && AudioOutputUnitStart(s->unit) == 0;
}

void StopLocked()
{
    if (!current) return;
    if (current->unit) {
        AudioOutputUnitStop(current->unit);
        AudioComponentInstanceDispose(current->unit);
    }
    current.reset();
}

// The file a name stands for: a file URL's path, the file whose title is the name, or with no
// name the first file of the folder.
std::string Resolve(const char* folder, const char* name)
{
    if (name && strncasecmp(name, "file://", 7) == 0) {
        std::string path;
        for (const char* p = name + 7; *p; p++) {
            unsigned v;
            if (p[0] == '%' && p[1] && p[2] && sscanf(p + 1, "%2x", &v) == 1) {
                path += (char)v;
                p += 2;
            } else {
                path += *p;
            }
        }
        return path;
    }
    for (const ToneFile& f : ToneFiles(folder))
        if (!name || f.title == name) return f.path;
    return std::string();
}

void Play(const char* folder, const char* outputDeviceId, const char* name, bool loop)
{
    std::lock_guard<std::mutex> g(soundLock);
    StopLocked();
    auto s = std::make_unique<Sound>();
    s->path = Resolve(folder, name);
    s->loop = loop;
    double rate = 0;
    if (s->path.empty() || !DecodeToneFile(s->path, &s->samples, &rate)) return;
    AudioDeviceID device = DeviceForUid(outputDeviceId);
    double deviceRate = device ? DeviceRate(device) : 0;
    if (deviceRate <= 0) return;
    s->samples = Resampled(s->samples, rate, deviceRate);
    Sound* sound = s.get();
    current = std::move(s);
    if (!StartUnit(sound, device, deviceRate)) StopLocked();
}

}  // namespace

void ringtone_play_ringtone(const char* outputDeviceId, const char* name)
{
    Play("Ringtones", outputDeviceId, name, true);
}

void ringtone_play_notification_tone(const char* outputDeviceId, const char* name)
{
    Play("NotificationTones", outputDeviceId, name, false);
}

void ringtone_stop()
{
    std::lock_guard<std::mutex> g(soundLock);
    StopLocked();
}

TonePlaying TonePlaybackNow()
{
    std::lock_guard<std::mutex> g(soundLock);
    TonePlaying now;
    if (current) {
        now.playing = true;
        now.path = current->path;
        now.loop = current->loop;
    }
    return now;
}
