#include <cstddef>
#include <cstring>

#include "platform/coreaudio/coreaudio_sim.h"

namespace {

bool IsScope(AudioObjectPropertyScope s)
{
    return s == kAudioObjectPropertyScopeGlobal || s == kAudioObjectPropertyScopeInput ||
           s == kAudioObjectPropertyScopeOutput;
}

UInt32 StreamConfigurationSize(UInt32 channels)
{
    return (UInt32)offsetof(AudioBufferList, mBuffers) + (channels ? (UInt32)sizeof(AudioBuffer) : 0);
}

// One property value as bytes, or a status. A CFStringRef value is created for the caller.
struct Value {
    OSStatus status = 0;
    std::vector<unsigned char> bytes;
    std::string text;
    bool isText = false;
};

template <class T> Value Plain(const T& v)
{
    Value out;
    out.bytes.resize(sizeof(T));
    memcpy(out.bytes.data(), &v, sizeof(T));
    return out;
}

Value Text(const std::string& s)
{
    Value out;
    out.isText = true;
    out.text = s;
    out.bytes.resize(sizeof(CFStringRef));
    return out;
}

Value Failed(OSStatus status)
{
    Value out;
    out.status = status;
    return out;
}

Value SystemValue(SimHardware& hw, const AudioObjectPropertyAddress& a, UInt32 qualifierSize, const void* qualifier)
{
    switch (a.mSelector) {
    case kAudioHardwarePropertyDevices: {
        Value out;
        for (const SimDeviceState& d : hw.devices) {
            size_t at = out.bytes.size();
            out.bytes.resize(at + sizeof(AudioObjectID));
            memcpy(out.bytes.data() + at, &d.id, sizeof(AudioObjectID));
        }
        return out;
    }
    case kAudioHardwarePropertyDefaultInputDevice: return Plain(hw.defaultInput);
    case kAudioHardwarePropertyDefaultOutputDevice: return Plain(hw.defaultOutput);
    // Alert sounds go where the default output goes: the simulation has one output choice.
    case kAudioHardwarePropertyDefaultSystemOutputDevice: return Plain(hw.defaultOutput);
    case kAudioHardwarePropertyTranslateUIDToDevice: {
        if (qualifierSize != sizeof(CFStringRef) || !qualifier) return Failed(kAudioHardwareBadPropertySizeError);
        CFStringRef uid = *(const CFStringRef*)qualifier;
        char text[512];
        AudioObjectID found = kAudioObjectUnknown;
        if (uid && CFStringGetCString(uid, text, sizeof(text), kCFStringEncodingUTF8))
            for (const SimDeviceState& d : hw.devices)
                if (d.desc.uid == text) found = d.id;
        return Plain(found);
    }
    default: return Failed(kAudioHardwareUnknownPropertyError);
    }
}

Value DeviceValue(const SimDeviceState& d, const AudioObjectPropertyAddress& a)
{
    const SimAudioDevice& s = d.desc;
    switch (a.mSelector) {
    case kAudioObjectPropertyName:
        if (s.name.empty()) return Failed(kAudioHardwareUnknownPropertyError);
        return Text(s.name);
    case kAudioDevicePropertyDeviceUID: return Text(s.uid);
    case kAudioDevicePropertyModelUID:
        if (s.modelUid.empty()) return Failed(kAudioHardwareUnknownPropertyError);
        return Text(s.modelUid);
    case kAudioDevicePropertyTransportType: return Plain(s.transport);
    case kAudioDevicePropertyNominalSampleRate: return Plain(s.sampleRate);
    case kAudioDevicePropertyStreamConfiguration: {
        if (a.mScope != kAudioObjectPropertyScopeInput && a.mScope != kAudioObjectPropertyScopeOutput)
            return Failed(kAudioHardwareUnknownPropertyError);
        UInt32 channels = a.mScope == kAudioObjectPropertyScopeInput ? s.inputChannels : s.outputChannels;
        Value out;
        out.bytes.assign(StreamConfigurationSize(channels), 0);
        AudioBufferList* list = (AudioBufferList*)out.bytes.data();
        list->mNumberBuffers = channels ? 1 : 0;
        if (channels) list->mBuffers[0].mNumberChannels = channels;
        return out;
    }
    default: return Failed(kAudioHardwareUnknownPropertyError);
    }
}

Value Read(SimHardware& hw, AudioObjectID object, const AudioObjectPropertyAddress* a, UInt32 qualifierSize,
           const void* qualifier)
{
    if (!a || !IsScope(a->mScope)) return Failed(kAudio_ParamError);
    std::lock_guard<std::mutex> g(hw.lock);
    if (object == kAudioObjectSystemObject) return SystemValue(hw, *a, qualifierSize, qualifier);
    const SimDeviceState* d = hw.Device(object);
    if (!d) return Failed(kAudioHardwareBadObjectError);
    return DeviceValue(*d, *a);
}

}  // namespace

OSStatus AudioObjectGetPropertyDataSize(AudioObjectID inObjectID, const AudioObjectPropertyAddress* inAddress,
                                        UInt32 inQualifierDataSize, const void* inQualifierData, UInt32* outDataSize)
{
    SimHardware& hw = SimHardware::Get();
    if (OSStatus forced = hw.Enter("AudioObjectGetPropertyDataSize", inAddress ? inAddress->mSelector : 0)) return forced;
    if (!outDataSize) return kAudio_ParamError;
    Value v = Read(hw, inObjectID, inAddress, inQualifierDataSize, inQualifierData);
    if (v.status) return v.status;
    *outDataSize = (UInt32)v.bytes.size();
    return 0;
}

OSStatus AudioObjectGetPropertyData(AudioObjectID inObjectID, const AudioObjectPropertyAddress* inAddress,
                                    UInt32 inQualifierDataSize, const void* inQualifierData, UInt32* ioDataSize,
                                    void* outData)
{
    SimHardware& hw = SimHardware::Get();
    if (OSStatus forced = hw.Enter("AudioObjectGetPropertyData", inAddress ? inAddress->mSelector : 0)) return forced;
    if (!ioDataSize || !outData) return kAudio_ParamError;
    Value v = Read(hw, inObjectID, inAddress, inQualifierDataSize, inQualifierData);
    if (v.status) return v.status;
    if (v.isText) {
        if (*ioDataSize < sizeof(CFStringRef)) return kAudioHardwareBadPropertySizeError;
        CFStringRef s = CFStringCreateWithCString(kCFAllocatorDefault, v.text.c_str(), kCFStringEncodingUTF8);
        memcpy(outData, &s, sizeof(s));
        *ioDataSize = sizeof(CFStringRef);
        return 0;
    }
    // Arrays may be read in part (whole elements), as the platform allows; scalars must fit.
    UInt32 n = (UInt32)v.bytes.size();
    if (*ioDataSize < n) {
        if (inAddress->mSelector != kAudioHardwarePropertyDevices) return kAudioHardwareBadPropertySizeError;
        n = *ioDataSize / sizeof(AudioObjectID) * sizeof(AudioObjectID);
    }
    memcpy(outData, v.bytes.data(), n);
    *ioDataSize = n;
    return 0;
}

OSStatus AudioObjectSetPropertyData(AudioObjectID inObjectID, const AudioObjectPropertyAddress* inAddress,
                                    UInt32 inQualifierDataSize, const void* inQualifierData, UInt32 inDataSize,
                                    const void* inData)
{
    SimHardware& hw = SimHardware::Get();
    if (OSStatus forced = hw.Enter("AudioObjectSetPropertyData", inAddress ? inAddress->mSelector : 0)) return forced;
    if (!inAddress || !inData) return kAudio_ParamError;
    if (inObjectID != kAudioObjectSystemObject) return kAudioHardwareIllegalOperationError;
    bool input = inAddress->mSelector == kAudioHardwarePropertyDefaultInputDevice;
    if (!input && inAddress->mSelector != kAudioHardwarePropertyDefaultOutputDevice)
        return kAudioHardwareIllegalOperationError;
    if (inDataSize != sizeof(AudioObjectID)) return kAudioHardwareBadPropertySizeError;
    AudioObjectID id;
    memcpy(&id, inData, sizeof(id));
    {
        std::lock_guard<std::mutex> g(hw.lock);
        const SimDeviceState* d = hw.Device(id);
        if (!d || (input ? d->desc.inputChannels : d->desc.outputChannels) == 0) return kAudioHardwareBadDeviceError;
        AudioObjectID& slot = input ? hw.defaultInput : hw.defaultOutput;
        if (slot == id) return 0;
        slot = id;
    }
    hw.Notify(inAddress->mSelector);
    return 0;
}

OSStatus AudioObjectAddPropertyListener(AudioObjectID inObjectID, const AudioObjectPropertyAddress* inAddress,
                                        AudioObjectPropertyListenerProc inListener, void* inClientData)
{
    SimHardware& hw = SimHardware::Get();
    if (OSStatus forced = hw.Enter("AudioObjectAddPropertyListener", inAddress ? inAddress->mSelector : 0)) return forced;
    if (!inAddress || !inListener) return kAudio_ParamError;
    std::lock_guard<std::mutex> g(hw.lock);
    hw.listeners.push_back({inObjectID, *inAddress, inListener, inClientData});
    return 0;
}

OSStatus AudioObjectRemovePropertyListener(AudioObjectID inObjectID, const AudioObjectPropertyAddress* inAddress,
                                           AudioObjectPropertyListenerProc inListener, void* inClientData)
{
    SimHardware& hw = SimHardware::Get();
    if (OSStatus forced = hw.Enter("AudioObjectRemovePropertyListener", inAddress ? inAddress->mSelector : 0))
        return forced;
    if (!inAddress) return kAudio_ParamError;
    std::lock_guard<std::mutex> calling(hw.listenerLock);
    std::lock_guard<std::mutex> g(hw.lock);
    for (auto it = hw.listeners.begin(); it != hw.listeners.end(); ++it) {
        if (it->object == inObjectID && it->address.mSelector == inAddress->mSelector && it->proc == inListener &&
            it->clientData == inClientData) {
            hw.listeners.erase(it);
            return 0;
        }
    }
    return kAudioHardwareIllegalOperationError;
}

OSStatus AudioHardwareGetProperty(AudioHardwarePropertyID inPropertyID, UInt32* ioPropertyDataSize, void* outPropertyData)
{
    AudioObjectPropertyAddress a = {inPropertyID, kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMain};
    return AudioObjectGetPropertyData(kAudioObjectSystemObject, &a, 0, nullptr, ioPropertyDataSize, outPropertyData);
}

OSStatus AudioHardwareSetProperty(AudioHardwarePropertyID inPropertyID, UInt32 inPropertyDataSize,
                                  const void* inPropertyData)
{
    AudioObjectPropertyAddress a = {inPropertyID, kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMain};
    return AudioObjectSetPropertyData(kAudioObjectSystemObject, &a, 0, nullptr, inPropertyDataSize, inPropertyData);
}
