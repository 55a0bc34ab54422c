#include <strings.h>
#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/coreaudio/audio_toolbox.h"
#include "platform/log/platform_log.h"
#include "platform/tone_playback/tone_files.h"
#include "platform/tone_playback/tone_playback.h"
#include "platform/tone_playback/tone_playback_testing.h"

namespace {

// One sound on one output unit. The samples do not change while the unit runs; only the read
// position moves, on the unit's I/O thread.
struct ToneSound {
    std::string path;
    std::vector<float> samples;
    bool loop = false;
    std::atomic<size_t> position{0};
    AudioUnit unit = nullptr;
};

// The system-sound service's one tone: its id (0 when none), its file, and whether the
// completion replays it.
struct SystemSound {
    UInt32 id = 0;
    std::string path;
    bool completion = false;
};

}  // namespace

struct IosPhone {
    std::unique_ptr<ToneSound> ringtoneSound;
    std::atomic<bool> audioSessionActivated{false};
};

namespace {

// A tone file larger than this is refused: a ringtone is seconds long, and a huge file would
// hold its decoder and its memory for long.
constexpr off_t maxToneFileBytes = 32 * 1024 * 1024;

// A tone waiting for its file to be decoded; it plays only while its generation is current.
struct ToneRequest {
    unsigned generation = 0;
    std::string path;
    std::string uid;
    bool loop = false;
};

std::mutex soundLock;  // the ringer's calls and the system-sound completion come from other threads
IosPhone phone;
SystemSound systemSound;
UInt32 lastSystemSoundId = 0;
unsigned alertSounds = 0;
unsigned generation = 0;  // moves on with every stop: a decode in flight then plays nothing
std::unique_ptr<ToneRequest> pending;
std::condition_variable pendingChanged;

OSStatus Render(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                AudioBufferList* data)
{
    ToneSound* s = (ToneSound*)refCon;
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
    CFStringRef s = CFStringCreateWithCString(kCFAllocatorDefault, uid, kCFStringEncodingUTF8);
    if (!s) return 0;
    UInt32 size = sizeof(device);
    AudioObjectPropertyAddress a = {kAudioHardwarePropertyTranslateUIDToDevice, kAudioObjectPropertyScopeGlobal,
                                    kAudioObjectPropertyElementMain};
    if (AudioObjectGetPropertyData(kAudioObjectSystemObject, &a, sizeof(s), &s, &size, &device) != 0) device = 0;
    CFRelease(s);
    return device;
}

// The UID of the system's alert output device; empty when there is none.
std::string AlertDeviceUid()
{
    AudioDeviceID device = kAudioObjectUnknown;
    UInt32 size = sizeof(device);
    AudioObjectPropertyAddress a = {kAudioHardwarePropertyDefaultSystemOutputDevice, kAudioObjectPropertyScopeGlobal,
                                    kAudioObjectPropertyElementMain};
    if (AudioObjectGetPropertyData(kAudioObjectSystemObject, &a, 0, nullptr, &size, &device) != 0 || !device)
        return std::string();
    CFStringRef uid = nullptr;
    size = sizeof(uid);
    a = {kAudioDevicePropertyDeviceUID, kAudioObjectPropertyScopeOutput, kAudioObjectPropertyElementMain};
    if (AudioObjectGetPropertyData(device, &a, 0, nullptr, &size, &uid) != 0 || !uid) return std::string();
    std::vector<char> text(CFStringGetMaximumSizeForEncoding(CFStringGetLength(uid), kCFStringEncodingUTF8) + 1);
    bool ok = CFStringGetCString(uid, text.data(), (CFIndex)text.size(), kCFStringEncodingUTF8);
    CFRelease(uid);
    return ok ? std::string(text.data()) : std::string();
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

bool StartUnit(ToneSound* s, AudioDeviceID device, double rate)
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
    generation++;
    pending.reset();
    pendingChanged.notify_all();
    if (systemSound.id) {
        PlatformLog("Stopping ringtone");
        systemSound = SystemSound{};
    }
    std::unique_ptr<ToneSound>& sound = phone.ringtoneSound;
    if (!sound) return;
    if (sound->unit) {
        AudioOutputUnitStop(sound->unit);
        AudioComponentInstanceDispose(sound->unit);
    }
    sound.reset();
}

// The file a name stands for: a file URL's path as it is, else the first file whose title is the
// name (any file without a name) among the user's files, then among the bundle's.
std::string Resolve(const char* folder, const char* name)
{
    if (name && strncasecmp(name, "file://", 7) == 0) return name + 7;
    for (const ToneFile& f : ToneFiles(folder))
        if (!name || f.title == name) return f.path;
    for (const ToneFile& f : BundleToneFiles(folder))
        if (!name || f.title == name) return f.path;
    return std::string();
}

// Only a regular file of bounded size is read: a FIFO or a device would block its reader, a
// huge file would take long.
bool AcceptableToneFile(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        PlatformLog("Tone file %s is not a regular file", path.c_str());
        return false;
    }
    if (st.st_size > maxToneFileBytes) {
        PlatformLog("Tone file %s is too large (%lld bytes)", path.c_str(), (long long)st.st_size);
        return false;
    }
    return true;
}

// A sound object on the device's output unit from decoded samples; stays unset when the device
// fails.
void PlaySound(std::unique_ptr<ToneSound> s, double rate, const std::string& uid)
{
    AudioDeviceID device = DeviceForUid(uid.c_str());
    double deviceRate = device ? DeviceRate(device) : 0;
    if (deviceRate <= 0) {
        PlatformLog("Tone output device %s not found", uid.c_str());
        return;
    }
    s->samples = Resampled(s->samples, rate, deviceRate);
    ToneSound* sound = s.get();
    phone.ringtoneSound = std::move(s);
    if (!StartUnit(sound, device, deviceRate)) StopLocked();
}

// Decodes the pending tone's file off the caller's thread (the ringer calls from the core
// thread, which must keep serving), then plays it unless it was stopped or replaced meanwhile.
class ToneDecoder {
public:
    ~ToneDecoder()
    {
        {
            std::lock_guard<std::mutex> g(soundLock);
            ending = true;
            pendingChanged.notify_all();
        }
        if (worker.joinable()) worker.join();
    }
    // Lock held.
    void Wake()
    {
        if (!worker.joinable()) worker = std::thread([this] { Run(); });
        pendingChanged.notify_all();
    }
    // Lock held: whether a decode runs.
    bool Busy() const { return decoding; }

private:
    void Run()
    {
        std::unique_lock<std::mutex> g(soundLock);
        for (;;) {
            pendingChanged.wait(g, [this] { return ending || pending; });
            if (ending) return;
            ToneRequest r = *pending;
            decoding = true;
            g.unlock();
            auto s = std::make_unique<ToneSound>();
            s->path = r.path;
            s->loop = r.loop;
            double rate = 0;
            bool decoded = DecodeToneFile(r.path, &s->samples, &rate);
            g.lock();
            decoding = false;
            if (r.generation == generation) {
                pending.reset();
                if (decoded) PlaySound(std::move(s), rate, r.uid);
                else PlatformLog("Tone file %s cannot be decoded", r.path.c_str());
            }
            pendingChanged.notify_all();
        }
    }

    std::thread worker;
    bool ending = false;
    bool decoding = false;
};

// After the state it uses, so that it ends first.
ToneDecoder decoder;

int Play(const char* outputDeviceUid, const char* name, int alert, bool notification)
{
    std::lock_guard<std::mutex> g(soundLock);
    StopLocked();
    std::string path = Resolve(notification ? "NotificationTones" : "Ringtones", name);
    if (path.empty()) {
        PlatformLog("Tone %s not found, alert sound", name ? name : "(none)");
        alertSounds++;
        return 0;
    }
    PlatformLog("%s %d %d \"%s\"", notification ? "Playing notification tone" : "Starting ringtone", alert, 0,
                path.c_str());
    // A device the caller names is played on even when the system has no alert device.
    std::string uid = outputDeviceUid && *outputDeviceUid ? outputDeviceUid : AlertDeviceUid();
    if (!AcceptableToneFile(path)) return 0;
    if (!uid.empty()) {
        pending = std::make_unique<ToneRequest>(ToneRequest{generation, path, uid, !notification});
        decoder.Wake();
        return 0;
    }
    systemSound.id = ++lastSystemSoundId;
    systemSound.path = path;
    systemSound.completion = !notification;
    return 0;
}

}  // namespace

int ringtone_play_ringtone(const char* outputDeviceUid, const char* name, int alert)
{
    return Play(outputDeviceUid, name, alert, false);
}

int ringtone_play_notification_tone(const char* outputDeviceUid, const char* name, int alert)
{
    return Play(outputDeviceUid, name, alert, true);
}

int ringtone_stop()
{
    std::lock_guard<std::mutex> g(soundLock);
    StopLocked();
    return 0;
}

IosPhone* IosPhoneShared()
{
    return &phone;
}

void ios_set_audio_session_activated(bool activated)
{
    phone.audioSessionActivated.store(activated);
}

bool ios_audio_session_activated()
{
    return phone.audioSessionActivated.load();
}

void TonePlaybackSystemSoundFinished()
{
    std::lock_guard<std::mutex> g(soundLock);
    PlatformLog("AudioServicesSystemSoundCompletionProc %u %u", (unsigned)systemSound.id, 0u);
    // A notification tone's sound is played once; a ringtone's again until it is stopped.
    if (systemSound.id && !systemSound.completion) systemSound = SystemSound{};
}

TonePlaying TonePlaybackNow()
{
    std::lock_guard<std::mutex> g(soundLock);
    TonePlaying now;
    if (pending) {
        now.playing = true;
        now.path = pending->path;
        now.loop = pending->loop;
    }
    else if (phone.ringtoneSound) {
        now.playing = true;
        now.path = phone.ringtoneSound->path;
        now.loop = phone.ringtoneSound->loop;
    }
    else if (systemSound.id) {
        now.playing = now.systemSound = true;
        now.path = systemSound.path;
        now.loop = systemSound.completion;
    }
    return now;
}

unsigned TonePlaybackAlertSounds()
{
    std::lock_guard<std::mutex> g(soundLock);
    return alertSounds;
}

bool TonePlaybackSettle(unsigned ms)
{
    std::unique_lock<std::mutex> g(soundLock);
    return pendingChanged.wait_for(g, std::chrono::milliseconds(ms), [] { return !pending && !decoder.Busy(); });
}
