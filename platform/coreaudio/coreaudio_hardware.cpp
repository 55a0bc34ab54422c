#include <cstring>

#include "platform/coreaudio/coreaudio_sim.h"

SimHardware& SimHardware::Get()
{
    // Never destroyed: listeners and units of objects that outlive main's return stay valid.
    static SimHardware* hardware = [] {
        SimHardware* made = new SimHardware;
        SimApplyEnvironment(*made);
        return made;
    }();
    return *hardware;
}

SimHardware::SimHardware()
{
    std::vector<SimAudioDevice> start = {
        {"USB Headset", "AppleUSBAudioEngine:Sim:USB Headset:1000:1", "USB Headset:0b0e:0300",
         kAudioDeviceTransportTypeUSB, 1, 2, 48000},
        {"Built-in Microphone", "BuiltInMicrophoneDevice", "", kAudioDeviceTransportTypeBuiltIn, 1, 0, 48000},
        {"Built-in Output", "BuiltInSpeakerDevice", "", kAudioDeviceTransportTypeBuiltIn, 0, 2, 48000},
    };
    for (const SimAudioDevice& d : start) devices.push_back({nextId++, d, {}, {}});
    defaultInput = devices[1].id;
    defaultOutput = devices[2].id;
}

OSStatus SimHardware::Enter(const char* function, UInt32 selector)
{
    std::lock_guard<std::mutex> g(lock);
    calls[function]++;
    for (auto it = failures.begin(); it != failures.end(); ++it) {
        if (it->function != function || (it->selector && it->selector != selector)) continue;
        if (it->skip) {
            it->skip--;
            continue;
        }
        OSStatus status = it->status;
        if (it->times > 0 && --it->times == 0) failures.erase(it);
        return status;
    }
    return 0;
}

SimDeviceState* SimHardware::Device(AudioObjectID id)
{
    for (SimDeviceState& d : devices)
        if (d.id == id) return &d;
    return nullptr;
}

void SimHardware::Notify(AudioObjectPropertySelector selector)
{
    std::lock_guard<std::mutex> calling(listenerLock);
    std::vector<SimListener> matching;
    {
        std::lock_guard<std::mutex> g(lock);
        for (const SimListener& l : listeners)
            if (l.object == kAudioObjectSystemObject &&
                (l.address.mSelector == selector || l.address.mSelector == kAudioObjectPropertySelectorWildcard))
                matching.push_back(l);
    }
    AudioObjectPropertyAddress address = {selector, kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMain};
    for (const SimListener& l : matching) l.proc(kAudioObjectSystemObject, 1, &address, l.clientData);
}
