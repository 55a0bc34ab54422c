#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/av_marks/av_marks.h"
#include "platform/coreaudio/coreaudio_sim.h"

struct OpaqueAudioComponent {
    OSType subType;
};

namespace {

OpaqueAudioComponent components[] = {{kAudioUnitSubType_HALOutput}, {kAudioUnitSubType_DefaultOutput},
                                     {kAudioUnitSubType_VoiceProcessingIO}};

SimUnitState* State(AudioUnit unit)
{
    return (SimUnitState*)unit;
}

bool Known(SimHardware& hw, AudioUnit unit)
{
    return unit && std::find(hw.units.begin(), hw.units.end(), State(unit)) != hw.units.end();
}

bool ScopeOk(AudioUnitScope scope, AudioUnitElement element)
{
    return scope <= kAudioUnitScope_Output && element <= 1;
}

template <class T> bool Fetch(const void* data, UInt32 size, T* out)
{
    if (!data || size != sizeof(T)) return false;
    memcpy(out, data, sizeof(T));
    return true;
}

}  // namespace

AudioObjectID SimUnitState::CaptureDevice(const SimHardware& hw) const
{
    if (!enableInput) return 0;
    return inputDevice ? inputDevice : hw.defaultInput;
}

AudioObjectID SimUnitState::PlaybackDevice(const SimHardware& hw) const
{
    if (!enableOutput) return 0;
    return outputDevice ? outputDevice : hw.defaultOutput;
}

AudioComponent AudioComponentFindNext(AudioComponent inComponent, const AudioComponentDescription* inDesc)
{
    SimHardware& hw = SimHardware::Get();
    if (hw.Enter("AudioComponentFindNext", inDesc ? inDesc->componentSubType : 0) || !inDesc) return nullptr;
    if (inDesc->componentType && inDesc->componentType != kAudioUnitType_Output) return nullptr;
    if (inDesc->componentManufacturer && inDesc->componentManufacturer != kAudioUnitManufacturer_Apple) return nullptr;
    size_t first = 0;
    for (size_t i = 0; i < std::size(components); i++)
        if (&components[i] == inComponent) first = i + 1;
    for (size_t i = first; i < std::size(components); i++)
        if (!inDesc->componentSubType || inDesc->componentSubType == components[i].subType) return &components[i];
    return nullptr;
}

OSStatus AudioComponentInstanceNew(AudioComponent inComponent, AudioComponentInstance* outInstance)
{
    SimHardware& hw = SimHardware::Get();
    if (OSStatus forced = hw.Enter("AudioComponentInstanceNew", inComponent ? inComponent->subType : 0)) return forced;
    if (!inComponent || !outInstance) return kAudio_ParamError;
    SimUnitState* unit = new SimUnitState;
    unit->subType = inComponent->subType;
    bool voice = unit->subType == kAudioUnitSubType_VoiceProcessingIO;
    unit->enableInput = voice ? 1 : 0;
    std::lock_guard<std::mutex> g(hw.lock);
    if (voice) {
        // The voice-processing unit binds the system defaults of the moment it is made.
        unit->inputDevice = hw.defaultInput;
        unit->outputDevice = hw.defaultOutput;
    }
    hw.units.push_back(unit);
    *outInstance = (AudioComponentInstance)unit;
    return 0;
}

OSStatus AudioComponentInstanceDispose(AudioComponentInstance inInstance)
{
    SimHardware& hw = SimHardware::Get();
    if (OSStatus forced = hw.Enter("AudioComponentInstanceDispose", 0)) return forced;
    std::lock_guard<std::recursive_mutex> cycle(hw.io);
    std::lock_guard<std::mutex> g(hw.lock);
    if (!Known(hw, inInstance)) return kAudio_ParamError;
    hw.units.erase(std::find(hw.units.begin(), hw.units.end(), State(inInstance)));
    delete State(inInstance);
    return 0;
}

OSStatus AudioUnitSetProperty(AudioUnit inUnit, AudioUnitPropertyID inID, AudioUnitScope inScope,
                              AudioUnitElement inElement, const void* inData, UInt32 inDataSize)
{
    SimHardware& hw = SimHardware::Get();
    if (OSStatus forced = hw.Enter("AudioUnitSetProperty", inID)) return forced;
    std::lock_guard<std::recursive_mutex> cycle(hw.io);
    std::lock_guard<std::mutex> g(hw.lock);
    if (!Known(hw, inUnit)) return kAudio_ParamError;
    if (!ScopeOk(inScope, inElement)) return kAudioUnitErr_InvalidScope;
    SimUnitState* u = State(inUnit);
    bool voice = u->subType == kAudioUnitSubType_VoiceProcessingIO;
    switch (inID) {
    case kAudioUnitProperty_StreamFormat: {
        AudioStreamBasicDescription f;
        if (!Fetch(inData, inDataSize, &f)) return kAudio_ParamError;
        if (u->initialized) return kAudioUnitErr_Initialized;
        if (f.mFormatID != kAudioFormatLinearPCM || f.mChannelsPerFrame != 1 || f.mSampleRate <= 0 ||
            !(f.mFormatFlags & kAudioFormatFlagIsFloat) || f.mBitsPerChannel != 32)
            return kAudioUnitErr_FormatNotSupported;
        u->formats[inScope][inElement] = f;
        return 0;
    }
    case kAudioOutputUnitProperty_EnableIO: {
        UInt32 on;
        if (!Fetch(inData, inDataSize, &on)) return kAudio_ParamError;
        if (u->initialized) return kAudioUnitErr_Initialized;
        if (inElement == 1 && inScope == kAudioUnitScope_Input) u->enableInput = on ? 1 : 0;
        else if (inElement == 0 && inScope == kAudioUnitScope_Output) u->enableOutput = on ? 1 : 0;
        else return kAudioUnitErr_InvalidProperty;
        return 0;
    }
    case kAudioOutputUnitProperty_CurrentDevice: {
        AudioDeviceID d;
        if (!Fetch(inData, inDataSize, &d)) return kAudio_ParamError;
        if (voice) return kAudioUnitErr_InvalidProperty;
        if (u->initialized) return kAudioUnitErr_Initialized;
        if (!hw.Device(d)) return kAudioHardwareBadDeviceError;
        (inElement == 1 ? u->inputDevice : u->outputDevice) = d;
        return 0;
    }
    case kAudioUnitProperty_MaximumFramesPerSlice: {
        UInt32 n;
        if (!Fetch(inData, inDataSize, &n) || n == 0) return kAudio_ParamError;
        u->maxFrames = n;
        return 0;
    }
    case kAudioOutputUnitProperty_SetInputCallback:
    case kAudioUnitProperty_SetRenderCallback: {
        AURenderCallbackStruct cb;
        if (!Fetch(inData, inDataSize, &cb)) return kAudio_ParamError;
        (inID == kAudioUnitProperty_SetRenderCallback ? u->renderCallback : u->inputCallback) = cb;
        return 0;
    }
    default: return kAudioUnitErr_InvalidProperty;
    }
}

OSStatus AudioUnitGetProperty(AudioUnit inUnit, AudioUnitPropertyID inID, AudioUnitScope inScope,
                              AudioUnitElement inElement, void* outData, UInt32* ioDataSize)
{
    SimHardware& hw = SimHardware::Get();
    if (OSStatus forced = hw.Enter("AudioUnitGetProperty", inID)) return forced;
    std::lock_guard<std::mutex> g(hw.lock);
    if (!Known(hw, inUnit) || !outData || !ioDataSize) return kAudio_ParamError;
    if (!ScopeOk(inScope, inElement)) return kAudioUnitErr_InvalidScope;
    SimUnitState* u = State(inUnit);
    auto put = [&](const auto& v) {
        if (*ioDataSize < sizeof(v)) return kAudio_ParamError;
        memcpy(outData, &v, sizeof(v));
        *ioDataSize = sizeof(v);
        return (OSStatus)0;
    };
    switch (inID) {
    case kAudioUnitProperty_StreamFormat: return put(u->formats[inScope][inElement]);
    case kAudioUnitProperty_MaximumFramesPerSlice: return put(u->maxFrames);
    case kAudioOutputUnitProperty_EnableIO: return put(inElement == 1 ? u->enableInput : u->enableOutput);
    case kAudioOutputUnitProperty_CurrentDevice:
        return put(inElement == 1 ? u->CaptureDevice(hw) : u->PlaybackDevice(hw));
    default: return kAudioUnitErr_InvalidProperty;
    }
}

OSStatus AudioUnitInitialize(AudioUnit inUnit)
{
    SimHardware& hw = SimHardware::Get();
    if (OSStatus forced = hw.Enter("AudioUnitInitialize", 0)) return forced;
    std::lock_guard<std::recursive_mutex> cycle(hw.io);
    std::lock_guard<std::mutex> g(hw.lock);
    if (!Known(hw, inUnit)) return kAudio_ParamError;
    SimUnitState* u = State(inUnit);
    if (u->subType == kAudioUnitSubType_HALOutput) {
        // The HAL unit does not convert: its client formats must run at the devices' rates.
        const SimDeviceState* in = hw.Device(u->CaptureDevice(hw));
        const SimDeviceState* out = hw.Device(u->PlaybackDevice(hw));
        double inRate = u->formats[kAudioUnitScope_Output][1].mSampleRate;
        double outRate = u->formats[kAudioUnitScope_Input][0].mSampleRate;
        if (u->enableInput && in && inRate && inRate != in->desc.sampleRate) return kAudioUnitErr_FormatNotSupported;
        if (u->enableOutput && out && outRate && outRate != out->desc.sampleRate)
            return kAudioUnitErr_FormatNotSupported;
    }
    u->initialized = true;
    return 0;
}

OSStatus AudioUnitUninitialize(AudioUnit inUnit)
{
    SimHardware& hw = SimHardware::Get();
    if (OSStatus forced = hw.Enter("AudioUnitUninitialize", 0)) return forced;
    std::lock_guard<std::recursive_mutex> cycle(hw.io);
    std::lock_guard<std::mutex> g(hw.lock);
    if (!Known(hw, inUnit)) return kAudio_ParamError;
    State(inUnit)->initialized = false;
    State(inUnit)->started = false;
    return 0;
}

OSStatus AudioOutputUnitStart(AudioUnit ci)
{
    SimHardware& hw = SimHardware::Get();
    if (OSStatus forced = hw.Enter("AudioOutputUnitStart", 0)) return forced;
    std::lock_guard<std::recursive_mutex> cycle(hw.io);
    std::lock_guard<std::mutex> g(hw.lock);
    if (!Known(hw, ci)) return kAudio_ParamError;
    if (!State(ci)->initialized) return kAudioUnitErr_Uninitialized;
    State(ci)->started = true;
    return 0;
}

OSStatus AudioOutputUnitStop(AudioUnit ci)
{
    SimHardware& hw = SimHardware::Get();
    if (OSStatus forced = hw.Enter("AudioOutputUnitStop", 0)) return forced;
    std::lock_guard<std::recursive_mutex> cycle(hw.io);
    std::lock_guard<std::mutex> g(hw.lock);
    if (!Known(hw, ci)) return kAudio_ParamError;
    State(ci)->started = false;
    return 0;
}

OSStatus AudioUnitRender(AudioUnit inUnit, AudioUnitRenderActionFlags* ioActionFlags, const AudioTimeStamp* inTimeStamp,
                         UInt32 inOutputBusNumber, UInt32 inNumberFrames, AudioBufferList* ioData)
{
    SimHardware& hw = SimHardware::Get();
    if (OSStatus forced = hw.Enter("AudioUnitRender", 0)) return forced;
    std::lock_guard<std::mutex> g(hw.lock);
    hw.renderSizes.push_back(inNumberFrames);
    if (!Known(hw, inUnit) || !ioData) return kAudio_ParamError;
    SimUnitState* u = State(inUnit);
    if (!u->inInputCallback || inOutputBusNumber != 1) return kAudioUnitErr_CannotDoInCurrentContext;
    if (inNumberFrames > u->maxFrames) return kAudioUnitErr_TooManyFramesToProcess;
    SimDeviceState* d = hw.Device(u->CaptureDevice(hw));
    for (UInt32 b = 0; b < ioData->mNumberBuffers; b++) {
        AudioBuffer& buf = ioData->mBuffers[b];
        if (buf.mDataByteSize < inNumberFrames * sizeof(float) || !buf.mData) return kAudio_ParamError;
    }
    // The cycle's samples were captured up to now: the last one now, each before it a sample's
    // time earlier (what the sync marks go by).
    const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    for (UInt32 i = 0; i < inNumberFrames; i++) {
        float s = 0;
        if (d && !d->microphone.empty()) {
            s = d->microphone.front();
            d->microphone.pop_front();
        } else if (d) {
            double rate = u->formats[kAudioUnitScope_Output][1].mSampleRate;
            if (rate <= 0) rate = d->desc.sampleRate;
            s = hw.MicrophoneLoop(rate);
            if (AvMarksSet() && !AvMarkAt(now - (int64_t)((double)(inNumberFrames - 1 - i) * 1e9 / rate))) s = 0;
        }
        for (UInt32 b = 0; b < ioData->mNumberBuffers; b++) ((float*)ioData->mBuffers[b].mData)[i] = s;
    }
    for (UInt32 b = 0; b < ioData->mNumberBuffers; b++) ioData->mBuffers[b].mDataByteSize = inNumberFrames * sizeof(float);
    return 0;
}
