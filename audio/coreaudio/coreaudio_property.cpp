#include "audio/coreaudio/coreaudio_property.h"

#include <vector>

bool AudioStringProperty(AudioObjectID object, AudioObjectPropertySelector selector, AudioObjectPropertyScope scope,
                         std::string* out)
{
    AudioObjectPropertyAddress a = {selector, scope, kAudioObjectPropertyElementMain};
    CFStringRef s = nullptr;
    UInt32 size = sizeof(s);
    if (AudioObjectGetPropertyData(object, &a, 0, nullptr, &size, &s) || !s) return false;
    std::vector<char> text(CFStringGetMaximumSizeForEncoding(CFStringGetLength(s), kCFStringEncodingUTF8) + 1);
    bool ok = CFStringGetCString(s, text.data(), (CFIndex)text.size(), kCFStringEncodingUTF8);
    CFRelease(s);
    if (ok) *out = text.data();
    return ok;
}

bool AudioU32Property(AudioObjectID object, AudioObjectPropertySelector selector, AudioObjectPropertyScope scope,
                      UInt32* out)
{
    AudioObjectPropertyAddress a = {selector, scope, kAudioObjectPropertyElementMain};
    UInt32 size = sizeof(*out);
    return AudioObjectGetPropertyData(object, &a, 0, nullptr, &size, out) == 0 && size == sizeof(*out);
}

UInt32 AudioChannelCount(AudioObjectID device, AudioObjectPropertyScope scope)
{
    AudioObjectPropertyAddress a = {kAudioDevicePropertyStreamConfiguration, scope, kAudioObjectPropertyElementMain};
    UInt32 size = 0;
    if (AudioObjectGetPropertyDataSize(device, &a, 0, nullptr, &size) || size < sizeof(UInt32)) return 0;
    std::vector<unsigned char> bytes(size);
    if (AudioObjectGetPropertyData(device, &a, 0, nullptr, &size, bytes.data())) return 0;
    const AudioBufferList* list = (const AudioBufferList*)bytes.data();
    UInt32 buffers = (size - sizeof(UInt32)) / sizeof(AudioBuffer);
    if (list->mNumberBuffers < buffers) buffers = list->mNumberBuffers;
    UInt32 channels = 0;
    for (UInt32 i = 0; i < buffers; i++) channels += list->mBuffers[i].mNumberChannels;
    return channels;
}

OSStatus AudioDefaultDevice(bool input, AudioDeviceID* device)
{
    UInt32 size = sizeof(*device);
    *device = 0;
    OSStatus s = AudioHardwareGetProperty(
        input ? kAudioHardwarePropertyDefaultInputDevice : kAudioHardwarePropertyDefaultOutputDevice, &size, device);
    if (s) *device = 0;
    return s;
}

AudioDeviceID AudioDeviceForUid(const std::string& uid)
{
    CFStringRef s = CFStringCreateWithCString(kCFAllocatorDefault, uid.c_str(), kCFStringEncodingUTF8);
    if (!s) return kAudioObjectUnknown;
    AudioObjectPropertyAddress a = {kAudioHardwarePropertyTranslateUIDToDevice, kAudioObjectPropertyScopeGlobal,
                                    kAudioObjectPropertyElementMain};
    AudioDeviceID device = kAudioObjectUnknown;
    UInt32 size = sizeof(device);
    if (AudioObjectGetPropertyData(kAudioObjectSystemObject, &a, sizeof(s), &s, &size, &device)) device = kAudioObjectUnknown;
    CFRelease(s);
    return device;
}
